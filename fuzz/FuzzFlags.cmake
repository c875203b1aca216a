# The fuzzing build: every library is instrumented for libFuzzer's coverage
# feedback and runs under AddressSanitizer and UndefinedBehaviorSanitizer;
# only the harnesses link libFuzzer itself (and its main).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KORVANE_FUZZ needs clang++ (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(KORVANE_SANITIZE OR KORVANE_TSAN)
  message(FATAL_ERROR "KORVANE_FUZZ brings its own sanitizers; leave KORVANE_SANITIZE and KORVANE_TSAN off")
endif()

set(KORVANE_FUZZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${KORVANE_FUZZ_SANITIZERS} -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined
                    -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/ubsan-ignore.txt)
add_link_options(-fsanitize=${KORVANE_FUZZ_SANITIZERS})
