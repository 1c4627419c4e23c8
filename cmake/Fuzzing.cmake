# libFuzzer targets for the parsers of outside input (clang only). With
# PELLORAY_BUILD_FUZZERS on, every target is built with coverage and the
# address and undefined-behaviour sanitizers, so the fuzzers see and check the
# library code too; fuzzers live in fuzz/<folder>/ and are declared there with
# pelloray_fuzzer. Programs go to build/fuzz/.
option(PELLORAY_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)

if(PELLORAY_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELLORAY_BUILD_FUZZERS needs clang (CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(pelloray_fuzzer name)
  cmake_parse_arguments(FUZZER "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${FUZZER_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZER_LIBRARIES} pelloray::warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
