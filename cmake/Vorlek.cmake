# Options and helpers shared by every project target.

option(VORLEK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest package)")

# Project code only: third-party sources keep their own warnings.
function(vorlek_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(WIN32)
    # Sources are UTF-8; the programs hold their Polish texts as code page 1250 bytes.
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1250)
  endif()
endfunction()

option(VORLEK_FUZZ "Instrument for libFuzzer (clang) and build the fuzz targets" OFF)
if(VORLEK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VORLEK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(vorlek_setup_gtest)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endfunction()

include(GoogleTest)

# Under Wine a test process can vanish with exit code 0 (a stack that overflows): there a
# case passes only on GoogleTest's own word that it passed.
set(VORLEK_GTEST_PASSED)
if(CMAKE_CROSSCOMPILING)
  set(VORLEK_GTEST_PASSED PASS_REGULAR_EXPRESSION "PASSED  . 1 test.")
endif()

# vorlek_test(NAME SOURCES... LIBS ... [PROPERTIES ...] [TEST_FILTER filter]): one
# GoogleTest program; its cases (those the GoogleTest filter takes, when one is given)
# become ctest tests, each with the test PROPERTIES given.
function(vorlek_test name)
  cmake_parse_arguments(T "" "TEST_FILTER" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vorlek_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testbin)
  set(props TIMEOUT 300 ${VORLEK_GTEST_PASSED})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  list(APPEND props ${T_PROPERTIES})
  set(filter)
  if(T_TEST_FILTER)
    set(filter TEST_FILTER ${T_TEST_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${filter}
                       PROPERTIES ${props})
endfunction()
