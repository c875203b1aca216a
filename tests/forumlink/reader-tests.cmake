# Forum objects, service settings, the reader selector and the web reader.

# A stand-in plug-in: the singleton test loads it with dlopen. It is built
# with hidden symbols, the way a plug-in that exports only its entry points
# is, so a module keeping a private copy of an instance cannot go unnoticed.
add_library(forumlink_singleton_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/SingletonProbeModule.cpp)
target_link_libraries(forumlink_singleton_probe PRIVATE Forumlink)
target_compile_options(forumlink_singleton_probe PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
korvane_target(forumlink_singleton_probe)

korvane_add_test(forumlink_reader_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ObjectsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProxyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServiceSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SingletonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebLzlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebPostPageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebRealPagesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebRequestsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebThreadListTest.cpp
  LIBS Forumlink PkgConfig::HTTPLIB ${CMAKE_DL_LIBS})
target_compile_definitions(forumlink_reader_tests PRIVATE
  SINGLETON_PROBE_MODULE="$<TARGET_FILE_NAME:forumlink_singleton_probe>")
add_dependencies(forumlink_reader_tests forumlink_singleton_probe)
