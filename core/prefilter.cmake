# The keyword prefilter of the core rule listeners.
target_sources(KorvaneCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/KeywordPrefilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KeywordPrefilterAutomaton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/KeywordPrefilterRegex.cpp)
