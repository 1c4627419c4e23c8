# libFuzzer targets for the parsers of outside input (clang only). With
# PELLORAY_BUILD_FUZZERS on, every target is built with coverage and, unless
# PELLORAY_SANITIZE says otherwise, the address and undefined-behaviour
# sanitizers, so the fuzzers see and check the library code too. Fuzzers live
# in fuzz/<folder>/ (and beside the tests of their area) and are declared with
# pelloray_fuzzer; programs go to build/fuzz/.
option(PELLORAY_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)
set(PELLORAY_FUZZ_SECONDS 30 CACHE STRING "How long each fuzzer's smoke test fuzzes after its corpus")

if(PELLORAY_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELLORAY_BUILD_FUZZERS needs clang (CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# pelloray_fuzzer(<name> SOURCES <file>... LIBRARIES <target>... [CORPUS <folder>...])
# A fuzzer program, and with CORPUS its smoke test Fuzz.<name> (label fuzz):
# every input of the corpus, then PELLORAY_FUZZ_SECONDS of fuzzing. What the
# fuzzing finds is kept in build/fuzz/<name>.corpus and crashes in
# build/fuzz/<name>.crashes/, so the next run starts from there.
function(pelloray_fuzzer name)
  cmake_parse_arguments(FUZZER "" "" "SOURCES;LIBRARIES;CORPUS" ${ARGN})
  add_executable(${name} ${FUZZER_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZER_LIBRARIES} pelloray::warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(FUZZER_CORPUS AND PELLORAY_BUILD_TESTS)
    set(found ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus)
    set(crashes ${CMAKE_BINARY_DIR}/fuzz/${name}.crashes)
    file(MAKE_DIRECTORY ${found} ${crashes})
    add_test(NAME Fuzz.${name}
      COMMAND ${name} -max_total_time=${PELLORAY_FUZZ_SECONDS} -timeout=10 -artifact_prefix=${crashes}/
              ${found} ${FUZZER_CORPUS})
    math(EXPR limit "${PELLORAY_FUZZ_SECONDS} + 120")
    set_tests_properties(Fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
  endif()
endfunction()
