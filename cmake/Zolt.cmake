# Shared build settings and helpers for every module, tool, test and benchmark.

# Doubles must round exactly as written: no fused multiply-add, SSE2 arithmetic.
set(ZOLT_COMMON_FLAGS -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  list(APPEND ZOLT_COMMON_FLAGS -msse2 -mfpmath=sse)
endif()
if(ZOLT_WERROR)
  list(APPEND ZOLT_COMMON_FLAGS -Werror)
endif()
if(ZOLT_SANITIZE)
  list(APPEND ZOLT_COMMON_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZOLT_TSAN)
  list(APPEND ZOLT_COMMON_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The fuzz build instruments every library for coverage and checks memory and undefined
# behaviour everywhere; the fuzz targets themselves link the fuzzer's driver.
if(ZOLT_FUZZ)
  list(APPEND ZOLT_COMMON_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# The page's build: the POSIX calls WASI leaves out are declared for every file.
if(ZOLT_WEB)
  list(APPEND ZOLT_COMMON_FLAGS -include ${CMAKE_SOURCE_DIR}/src/platform/web/posix_compat.h)
endif()
add_compile_options(${ZOLT_COMMON_FLAGS})

set(ZOLT_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

# zolt_library(NAME SOURCES... DEPENDS libs...): one static library per module.
function(zolt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ZOLT_SOURCE_ROOT})
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
endfunction()

# zolt_test(NAME SOURCES... DEPENDS libs...): a GoogleTest program registered with CTest.
# Tests run in their own build folder; ZOLT_TEST_DATA points at tests/data in the source tree.
# XDG_DATA_HOME points at a folder that is never made, so no user's data joins a test's.
# LABELS: CTest labels of its tests (make test TSAN=1 runs those labelled render).
# LOCK: a resource its tests hold one at a time (tests that write the same file of the build).
function(zolt_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/reader_env.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  # Models are read by the reader child.
  if(TARGET zolt-reader)
    add_dependencies(${name} zolt-reader)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZOLT_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ZOLT_RUN_DIR="${ZOLT_RUN_DIR}"
    ZOLT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  set(labels "")
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  if(ARG_LOCK)
    list(APPEND labels RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One value a property: the discovered tests' properties are a flat list, so a value
    # holding a semicolon would be cut in two.
    PROPERTIES ENVIRONMENT "ZOLT_VIDEO=headless"
    ENVIRONMENT_MODIFICATION "XDG_DATA_HOME=set:${CMAKE_BINARY_DIR}/no-user-data" ${labels})
endfunction()

# zolt_bench(NAME SOURCES... DEPENDS libs...): a Google Benchmark program run by `make bench`.
function(zolt_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE ZOLT_RUN_DIR="${ZOLT_RUN_DIR}")
  set_property(GLOBAL APPEND PROPERTY ZOLT_BENCHMARKS ${name})
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt.
function(zolt_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
