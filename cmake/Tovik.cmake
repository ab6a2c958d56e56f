# Helpers that give every subsystem the same shape: one OBJECT library per source folder,
# one GoogleTest executable per test folder.

set(TOVIK_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
set(TOVIK_PLATFORM_ROOT ${PROJECT_SOURCE_DIR}/platform)

add_library(tovik_options INTERFACE)
target_include_directories(tovik_options INTERFACE ${TOVIK_SOURCE_ROOT} ${TOVIK_PLATFORM_ROOT})
target_compile_options(tovik_options INTERFACE -Wall -Wextra $<$<BOOL:${TOVIK_WERROR}>:-Werror>)
target_link_libraries(tovik_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
if(TOVIK_SANITIZE)
  target_compile_options(tovik_options INTERFACE -fsanitize=${TOVIK_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(tovik_options INTERFACE -fsanitize=${TOVIK_SANITIZE})
endif()

# tovik_add_library(<folder> [LIBS <targets>...])
# Builds src/<folder> (or platform/<folder> for platform layers, named platform/...) into the
# OBJECT library tovik_<folder with '/' replaced by '_'>. Sources are found by glob so that
# adding a file needs no edit here.
function(tovik_add_library folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  string(REPLACE "/" "_" name "tovik_${folder}")
  if(folder MATCHES "^platform/")
    set(dir ${PROJECT_SOURCE_DIR}/${folder})
  else()
    set(dir ${TOVIK_SOURCE_ROOT}/${folder})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT sources)
    # A subsystem whose first sources are still to come builds as an empty object library.
    set(sources ${PROJECT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC tovik_options ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY TOVIK_OBJECT_LIBRARIES ${name})
endfunction()

# tovik_add_tests(<folder> [LABELS <labels>...])
# One test executable for tests/<folder>, linked against the whole shared library.
function(tovik_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  string(REPLACE "/" "_" name "tovik_${folder}_tests")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE tovik tovik_test_support GTest::gtest GTest::gmock)
  add_test(NAME ${folder} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${folder} PROPERTIES
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "TOVIK_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
