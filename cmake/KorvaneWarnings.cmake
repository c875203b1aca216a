# Warnings and sanitizers shared by every target of the project.
add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# GCC 12 reports impossible overlaps inside libstdc++'s std::string operator+
# at -O3 (GCC bug 105329); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvane_warnings INTERFACE -Wno-restrict)
endif()
if(KORVANE_WERROR)
  target_compile_options(korvane_warnings INTERFACE -Werror)
endif()

if(KORVANE_SANITIZE)
  # The sanitizers' instrumentation makes GCC 12 report uninitialised reads
  # inside libstdc++ (std::regex's std::function members) that cannot happen.
  target_compile_options(korvane_warnings INTERFACE -Wno-maybe-uninitialized)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KORVANE_TSAN)
  target_compile_options(korvane_warnings INTERFACE -Wno-maybe-uninitialized)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# korvane_target(<target>): the common settings of one of our own targets.
function(korvane_target target)
  target_link_libraries(${target} PRIVATE korvane_warnings)
endfunction()
