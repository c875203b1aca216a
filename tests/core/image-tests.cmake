# The picture condition, the picture list of an item and the picture cache;
# downloads come from a picture server of the test's own on 127.0.0.1 or
# from forumsim.
korvane_add_test(core_image_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ImageUrlsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageConditionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageCacheTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageForumsimTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScanPicturesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PerceptualHashTest.cpp
  LIBS KorvaneCore ForumSim PkgConfig::HTTPLIB)
