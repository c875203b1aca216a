# The keyword prefilter of the rule listeners: its automaton, and the
# listeners' answers against trying every rule in order.
korvane_add_test(core_prefilter_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PrefilterAutomatonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrefilterDifferentialTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrefilterRegexTest.cpp
  LIBS KorvaneCore)
# The automaton is the core's own, not part of its interface.
target_include_directories(core_prefilter_tests PRIVATE ${CMAKE_SOURCE_DIR}/core/src)
