# The fuzz build (option KORVEL_FUZZ; scripts/fuzz configures it in build-fuzz/
# with clang). Included before the sources, so every project library is built
# with libFuzzer's coverage and the address and undefined-behaviour sanitizers.
#
# A target is one file fuzz/<name>_fuzz.cpp defining LLVMFuzzerTestOneInput,
# registered in fuzz/CMakeLists.txt by one line:
#
#   korvel_fuzz_target(<name> SOURCES <name>_fuzz.cpp LIBS <project libraries...>)
#
# It becomes build-fuzz/fuzz/bin/<name>, seeded from fuzz/corpus/<name>/. The
# shared set-up (fuzz/support/FuzzSupport.h) runs before the first input: an
# offscreen QApplication, a private home, scripted dialogs, a silent log.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KORVEL_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14); scripts/fuzz configures it")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# Programs of this tree other than the targets (the tests, when built) need the runtimes too.
add_link_options(-fsanitize=address,undefined)

set(KORVEL_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KORVEL_FUZZ_BIN_DIR ${CMAKE_BINARY_DIR}/fuzz/bin)

# An object library, not a static one: libFuzzer refers to LLVMFuzzerInitialize
# only weakly, which would not pull it out of an archive.
add_library(korvel_fuzz_support OBJECT ${KORVEL_FUZZ_DIR}/support/FuzzSupport.cpp)
target_include_directories(korvel_fuzz_support PUBLIC ${KORVEL_FUZZ_DIR}/support)
target_compile_definitions(korvel_fuzz_support PRIVATE KORVEL_FUZZ_RESOURCES="${PROJECT_SOURCE_DIR}/resources"
  PUBLIC KORVEL_FUZZ_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
target_link_libraries(korvel_fuzz_support PUBLIC korvel_core_widgets korvel_platform_widgets Qt6::Widgets)

add_custom_target(korvel_fuzz)

function(korvel_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SOURCES)
    message(FATAL_ERROR "korvel_fuzz_target(${name}): no SOURCES")
  endif()
  set(target ${name}_fuzz)
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE korvel_fuzz_support ${F_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${KORVEL_FUZZ_BIN_DIR})
  add_dependencies(korvel_fuzz ${target})
  if(NOT IS_DIRECTORY ${KORVEL_FUZZ_DIR}/corpus/${name})
    message(WARNING "Fuzz target ${name} has no seeds in fuzz/corpus/${name}/")
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVEL_FUZZ_TARGETS ${name})
endfunction()

# build-fuzz/fuzz/targets.txt: the registered targets, one a line, for scripts/fuzz.
function(korvel_fuzz_write_target_list)
  get_property(names GLOBAL PROPERTY KORVEL_FUZZ_TARGETS)
  list(JOIN names "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
endfunction()
