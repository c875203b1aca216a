# korvane_add_plugin(<target> SOURCES <files...> [LIBS <targets...>]
#                    [OUTPUT_NAME <file name without .so>] [OUTPUT_DIRECTORY <dir>] [NO_HOST])
# A plug-in library "<OUTPUT_NAME>.so" (default: the target's name) in
# OUTPUT_DIRECTORY (default: the build folder's Plugin/, which the program
# started from the build folder loads, and from which `korvane --demo` fills
# its data folder). It compiles against the host's headers (plugin/HostApi.h)
# and links the shared libraries; the host functions resolve against the
# program when it loads the library (the program exports them). NO_HOST
# leaves out the link to the korvane program, for plug-ins that tests load
# into a test program instead.
# The plug-ins of the build folder's Plugin/ are those that come with the
# program: they are listed in the global property KORVANE_PLUGINS, which the
# installation installs. Those of a folder of their own (tests) are not.
#
# Only what the plug-in marks for export leaves it: its inline functions and
# statics stay its own, so the library really goes at dlclose and never
# takes the place of a host symbol.
function(korvane_add_plugin target)
  cmake_parse_arguments(ARG "NO_HOST" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Plugin)
    set_property(GLOBAL APPEND PROPERTY KORVANE_PLUGINS ${target})
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE KorvanePluginApi ${ARG_LIBS})
  if(NOT ARG_NO_HOST)
    target_link_libraries(${target} PRIVATE Korvane)
  endif()
  korvane_target(${target})
endfunction()
