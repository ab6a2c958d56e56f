# Helpers that give every subsystem the same shape: one OBJECT library per source folder,
# one GoogleTest executable per test folder.

set(TOVIK_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
set(TOVIK_PLATFORM_ROOT ${PROJECT_SOURCE_DIR}/platform)

add_library(tovik_options INTERFACE)
target_include_directories(tovik_options INTERFACE ${TOVIK_SOURCE_ROOT} ${TOVIK_PLATFORM_ROOT})
target_compile_options(tovik_options INTERFACE -Wall -Wextra $<$<BOOL:${TOVIK_WERROR}>:-Werror>)
# GCC marks the static variables of inline functions and templates as process-wide unique
# symbols, and a library that defines one can never be unloaded: a host that closes the plug-in
# library and opens it again would keep the old copy, its statics included.
target_compile_options(tovik_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
target_link_libraries(tovik_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
# Every source compiles with -pthread, as those using the libraries whose flags carry it (GLib's)
# already did (this C library needs no flag to link threads, so Threads::Threads carries none):
# one set of language options for all, which shared precompiled headers need.
target_compile_options(tovik_options INTERFACE -pthread)
# GCC's type-based devirtualization (GCC 12 at least) turns a virtual call on a data member's
# virtual base into a call of nothing when the enclosing object's constructor first calls a
# function on that base's members (a capture object set up in its holder's constructor): the
# optimised build then jumps through a null pointer. Clang and unoptimised builds are right.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tovik_options INTERFACE -fno-devirtualize)
endif()
# Clang's -Wall also flags a member that hides a base class's virtual overloads; GCC's does not.
# The descriptions' typed copies (Assign of a parameter, a bus, a product beside the base's) and
# the widgets' opacity in double beside the light widgets' float hide on purpose: both compilers
# judge the code by the same warnings.
target_compile_options(tovik_options INTERFACE $<$<CXX_COMPILER_ID:Clang>:-Wno-overloaded-virtual>)
if(TOVIK_SANITIZE)
  target_compile_options(tovik_options INTERFACE -fsanitize=${TOVIK_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(tovik_options INTERFACE -fsanitize=${TOVIK_SANITIZE})
endif()
# Clang links ThreadSanitizer's runtime whole into each program, its C++ part (operator new and
# delete) included, so a program that replaces those functions (the tests that count
# allocations) fails to link, and no flag leaves out that part alone. The programs here link the
# runtime themselves: its core whole, ahead of their objects, as Clang does (its interceptors,
# defined weak there, keep the test support's own lock functions out of the programs that do not
# use them), and its C++ part last, as an ordinary archive: a program's own allocation functions
# are taken and the runtime's only where a program has none, as with GCC's shared runtime.
# Libraries never carry the runtime.
if(TOVIK_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  foreach(part tsan tsan_cxx)
    set(name libclang_rt.${part}-${CMAKE_SYSTEM_PROCESSOR}.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE ${part} OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${${part}}")
      message(FATAL_ERROR "ThreadSanitizer's runtime ${name} was not found")
    endif()
  endforeach()
  string(REPLACE "<OBJECTS>"
         "-fno-sanitize-link-runtime -Wl,--whole-archive \"${tsan}\" -Wl,--no-whole-archive \"-Wl,--dynamic-list=${tsan}.syms\" <OBJECTS>"
         CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")
  string(APPEND CMAKE_CXX_LINK_EXECUTABLE " \"${tsan_cxx}\" \"-Wl,--dynamic-list=${tsan_cxx}.syms\""
         " -Wl,--no-as-needed -lpthread -lrt -lm -ldl")
endif()

# The default linker spends most of a test executable's link in its single-threaded symbol
# resolution: lld links the same sanitizer-instrumented objects three to four times faster, which
# adds up over the test executables of every pass. It is used wherever the toolchain has it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TOVIK_HAVE_LLD)
option(TOVIK_LLD "Link with lld" ${TOVIK_HAVE_LLD})
if(TOVIK_LLD)
  target_link_options(tovik_options INTERFACE -fuse-ld=lld)
endif()

# A clean build spends a good part of its time parsing the same standard headers again for every
# file: with TOVIK_PCH, the targets of three sources or more parse them once (CI's Clang build sets
# it; an incremental build gains little and a compiler cache handles precompiled headers poorly).
# The targets that compile alike share one precompiled header (made by the first of them, the
# others wait for it): making one costs about what two files save, and the project has some sixty
# such targets in four kinds. Targets made outside the functions below (the host program's, the
# test support, the validation suite) call tovik_precompile_common_headers too.
# Optimised, GCC 12 reports false array bounds in std::string's inlined copies when those headers
# come precompiled: there only the targets compiled without optimisation use them.
option(TOVIK_PCH "Precompile the common standard headers of the larger targets" OFF)
function(tovik_precompile_common_headers target header)
  list(LENGTH ARGN count)
  get_target_property(unoptimised ${target} TOVIK_UNOPTIMISED)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^Rel" AND NOT unoptimised)
    return()
  endif()
  if(TOVIK_PCH AND count GREATER_EQUAL 3)
    set_property(TARGET ${target} PROPERTY TOVIK_PCH_HEADER ${header})
    set_property(GLOBAL APPEND PROPERTY TOVIK_PCH_TARGETS ${target})
  endif()
endfunction()

# Runs once every target is made (options such as -ffp-contract=off are added after a library's
# target is): a precompiled header serves only the compiles whose language options match its own,
# so targets share one when they include the same header, are executables or not (position
# independent executables or code) and carry the same options and symbol visibility of their own.
# The definitions of a target may differ: none of them reaches the standard headers or gtest.
function(tovik_share_precompiled_headers)
  get_property(targets GLOBAL PROPERTY TOVIK_PCH_TARGETS)
  foreach(target IN LISTS targets)
    set(kind "")
    foreach(property TOVIK_PCH_HEADER TYPE COMPILE_OPTIONS CXX_VISIBILITY_PRESET
                     VISIBILITY_INLINES_HIDDEN)
      get_target_property(value ${target} ${property})
      if(property STREQUAL "TYPE" AND NOT value STREQUAL "EXECUTABLE")
        set(value "CODE")
      endif()
      string(APPEND kind "${property}=${value};")
    endforeach()
    string(MD5 kind "${kind}")
    get_property(owner GLOBAL PROPERTY TOVIK_PCH_OWNER_${kind})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      get_target_property(header ${target} TOVIK_PCH_HEADER)
      target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
      set_property(GLOBAL PROPERTY TOVIK_PCH_OWNER_${kind} ${target})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tovik_share_precompiled_headers)

# Unity builds: with TOVIK_UNITY, every target made after this point compiles its sources in
# batches of TOVIK_UNITY_BATCH_SIZE files, each batch one translation unit that includes them in
# turn, so the project's and the libraries' headers are parsed once per batch instead of once per
# file (CI's clean builds set it; an incremental build recompiles a whole batch for one file, so
# the dev preset leaves it off). CMake leaves out by itself the files that carry their own compile
# options (the generated formula recognizers). The test executables batch too (they are more
# files than the libraries, each parsing gtest and the headers under test).
#
# Files of one batch share one translation unit: two names at file scope that are local to their
# files (static functions and variables, anonymous namespaces, file-local macros, using
# directives) may clash, or one file may silently call the other's helper. Give such a name a
# name of its own where it is the project's code (a using-directive reaches the files after it
# even from inside an anonymous namespace: name what is used instead). Where that is not possible (generated code, a
# file that defines macros for what it includes), take the file out of the batches, in the
# CMakeLists.txt that makes its target:
#   set_source_files_properties(<file> TARGET_DIRECTORY <target>
#     PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# and a whole target with set_target_properties(<target> PROPERTIES UNITY_BUILD OFF).
# Every preset compiles file by file unless told otherwise (a build folder's cache keeps no batch
# setting from an earlier run): CI's clean builds batch, and check that every batched source
# compiles on its own as well (scripts/sources-alone.py).
option(TOVIK_UNITY "Compile the sources of each target in batches (clean builds)" OFF)
# Large batches pay: each batch generates code again for the inline functions and templates its
# files use, so fewer batches compile less (a library of 70 files: 122 s at 8 per batch, 52 s at 32).
set(TOVIK_UNITY_BATCH_SIZE 32 CACHE STRING "Source files per batch of a unity build")
set(CMAKE_UNITY_BUILD ${TOVIK_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TOVIK_UNITY_BATCH_SIZE})
# Only the test programs' sources in batches (tests/CMakeLists.txt), the product's file by file:
# CI's sanitizer build, where the product's sources compile as the README's builds do and the
# test sources' code, generated once per batch, costs less than their second parse alone.
option(TOVIK_UNITY_TESTS "Compile the sources of the test programs in batches" OFF)
# GCC flags a class with linkage whose base or member has a type local to a file, except where
# that file is the one being compiled: in a batch no source file is, so it would flag what a
# build file by file accepts.
if((TOVIK_UNITY OR TOVIK_UNITY_TESTS) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tovik_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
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
  tovik_precompile_common_headers(${name} Common.h ${sources})
  set_property(GLOBAL APPEND PROPERTY TOVIK_OBJECT_LIBRARIES ${name})
  set_property(TARGET ${name} PROPERTY TOVIK_LIBS ${ARG_LIBS})
endfunction()

# The object libraries that <libs> need, themselves included, lowest last: an executable that
# links object libraries directly must name every one whose objects it needs.
function(tovik_object_closure out)
  get_property(objects GLOBAL PROPERTY TOVIK_OBJECT_LIBRARIES)
  set(closure "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST closure OR NOT lib IN_LIST objects)
      continue()
    endif()
    list(APPEND closure ${lib})
    get_property(libs TARGET ${lib} PROPERTY TOVIK_LIBS)
    list(APPEND pending ${libs})
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# tovik_stage_data_folder(<target> <folder>)
# The custom target <target> lays out the product's data folder at <folder>, as an installation
# has it: the factory presets, the files of resources/ with their layout (the about skin), and the
# factory skins as apps/skin-images stages them with their drawn images. The skins' images are
# drawn by a program over the library, so the library cannot wait for them: whatever loads a data
# folder depends on its target. The library's folder is one; a program that links the object
# libraries itself (the ThreadSanitizer build) has its instances read the one beside the program.
function(tovik_stage_data_folder target folder)
  file(GLOB presets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/products/wahplugin/Presets/*.preset)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/resources
    ${PROJECT_SOURCE_DIR}/resources/*)
  list(FILTER files EXCLUDE REGEX "^Skins/")
  set(copies)
  foreach(file IN LISTS files)
    add_custom_command(OUTPUT "${folder}/${file}"
      COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/resources/${file}" "${folder}/${file}"
      DEPENDS "${PROJECT_SOURCE_DIR}/resources/${file}"
      VERBATIM)
    list(APPEND copies "${folder}/${file}")
  endforeach()
  foreach(file IN LISTS presets)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT "${folder}/Presets/${name}"
      COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${folder}/Presets/${name}"
      DEPENDS "${file}"
      VERBATIM)
    list(APPEND copies "${folder}/Presets/${name}")
  endforeach()
  set(staged_skins "${TOVIK_RESOURCES_BINARY_DIR}/Skins")
  set(skins_placed "${PROJECT_BINARY_DIR}/CMakeFiles/${target}_skins.stamp")
  add_custom_command(OUTPUT ${skins_placed}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${folder}/Skins"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${staged_skins}" "${folder}/Skins"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${folder}/Skins/images.stamp"
    COMMAND ${CMAKE_COMMAND} -E touch ${skins_placed}
    DEPENDS "${staged_skins}/images.stamp" tovik_skin_resources
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${copies} ${skins_placed})
endfunction()

# Seconds a test executable may run before CTest stops it: a hang fails at once instead of
# running into CI's limit. Every test gets it (tests added by hand name it too).
set(TOVIK_TEST_TIMEOUT 300)
# The suites that load a whole plug-in library many times (the host program's, the validation
# suite's) or open whole editors, skins and hosted plug-ins again and again (the
# plug-in hosting's, the wah editor's, the scripting's, the skin elements'): under the sanitizers
# on busy cores they take four minutes and more.
set(TOVIK_LONG_TEST_TIMEOUT 900)

# An optimised build checks the libraries as they ship; the tests' own code (fixtures, reference
# computations, comparisons) need not be optimised for that. CI's optimised pass compiles it
# without optimisation, which takes half the time and keeps the libraries' code as it ships.
option(TOVIK_OPTIMISE_TESTS "Optimise the test programs' own code in optimised builds" ON)

# tovik_add_module(<name> <source> LIBS <targets>... SYMBOLS <version script>)
# One of the library's optional modules (platform/system/OpenedOnceModule.h): <name>.so beside
# the library, built from <source> alone and linked against LIBS, exporting only what the version
# script names. It needs no symbol of the library (only virtual calls cross), so it loads the
# same beside the library as beside a program that links the object libraries itself.
function(tovik_add_module name source)
  cmake_parse_arguments(ARG "" "SYMBOLS" "LIBS" ${ARGN})
  add_library(${name} MODULE ${source})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PRIVATE tovik_options ${ARG_LIBS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${ARG_SYMBOLS}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_SYMBOLS})
  # A symbol of the library left unresolved would fail only when a host loads the module; the
  # sanitizers' runtimes come with the program, so only the other builds can check it at link
  # time.
  if(NOT TOVIK_SANITIZE)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# tovik_copy_beside(<program> <target>)
# Builds <target> before <program> and copies its file into the program's folder: what the
# library finds beside the module that holds its code, it then finds beside a program linked
# from the object libraries.
function(tovik_copy_beside program target)
  add_dependencies(${program} ${target})
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
            $<TARGET_FILE_DIR:${program}>)
endfunction()

# tovik_test_program(<target>)
# Makes <target> a test program: it gets the sanitizers' defaults of tests/support/
# SanitizerDefaults.cpp, whatever options the run sets.
function(tovik_test_program target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  if(NOT TOVIK_OPTIMISE_TESTS AND CMAKE_BUILD_TYPE MATCHES "^Rel")
    target_compile_options(${target} PRIVATE -O0)
    set_target_properties(${target} PROPERTIES TOVIK_UNOPTIMISED TRUE)
  endif()
endfunction()

# tovik_add_tests(<folder> [DRAWS_TEXT] [LABELS <labels>...] [TSAN_LINK <object libraries>...]
#                  [TSAN_SOURCES <files>...] [ENVIRONMENT <name=value>...]
#                  [EXCLUDE <sub-folders>...])
# One test executable for tests/<folder>, linked against the whole shared library. Under
# ThreadSanitizer an executable that names TSAN_LINK links only those object libraries and the
# ones below them, so that the second build compiles no more than its tests need; one that names
# TSAN_SOURCES (files under tests/<folder>) compiles only those there: where the code under test
# starts no thread of its own, only the tests that start threads can race. ENVIRONMENT is
# set for its CTest entries beside TOVIK_TEST_DATA. An executable that DRAWS_TEXT sees only the
# fonts and rendering options of tests/support/fonts.conf, the same on every machine. EXCLUDE
# leaves out sub-folders that are test executables of their own.
function(tovik_add_tests folder)
  cmake_parse_arguments(ARG "DRAWS_TEXT" "" "LABELS;TSAN_LINK;TSAN_SOURCES;ENVIRONMENT;EXCLUDE"
                        ${ARGN})
  string(REPLACE "/" "_" name "tovik_${folder}_tests")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(ARG_TSAN_SOURCES AND TOVIK_SANITIZE MATCHES "thread")
    list(TRANSFORM ARG_TSAN_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/tests/${folder}/
         OUTPUT_VARIABLE sources)
  endif()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${folder}/${excluded}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  tovik_test_program(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  tovik_precompile_common_headers(${name} Tests.h ${sources})
  if(ARG_TSAN_LINK AND TOVIK_SANITIZE MATCHES "thread")
    tovik_object_closure(libs ${ARG_TSAN_LINK})
  else()
    set(libs tovik)
  endif()
  target_link_libraries(${name} PRIVATE ${libs} tovik_test_support GTest::gtest GTest::gmock)
  # The script engine looks for its check program beside the module that holds its code: linked
  # from object libraries, that is the test executable, which gets a copy of its own. The skin
  # reader opens its XML parser module from the same folder, the LoadURL action its HTTP
  # transport module.
  if(ARG_TSAN_LINK AND TOVIK_SANITIZE MATCHES "thread")
    foreach(user_and_file tovik_scripting:tovik-script-check tovik_appengine_skin:tovik-xml
                          tovik_appengine_actions:tovik-net)
      string(REPLACE ":" ";" user_and_file ${user_and_file})
      list(GET user_and_file 0 user)
      list(GET user_and_file 1 file)
      if(user IN_LIST libs)
        tovik_copy_beside(${name} ${file})
      endif()
    endforeach()
  endif()
  set(environment "TOVIK_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" ${ARG_ENVIRONMENT})
  if(ARG_DRAWS_TEXT)
    list(APPEND environment "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/support/fonts.conf")
  endif()
  set_property(TARGET ${name} PROPERTY TOVIK_TEST_LABELS "${ARG_LABELS}")
  set_property(TARGET ${name} PROPERTY TOVIK_TEST_ENVIRONMENT "${environment}")
  add_test(NAME ${folder} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${folder} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT ${TOVIK_TEST_TIMEOUT}
    ENVIRONMENT "${environment}")
endfunction()

# tovik_add_test_entry(<folder> <entry> [ARGS <arguments>...] [ENVIRONMENT <name=value>...])
# Another CTest entry, <folder>/<entry>, running the test executable of tests/<folder> with more
# arguments (a gtest filter) and environment, with that executable's labels and environment.
function(tovik_add_test_entry folder entry)
  cmake_parse_arguments(ARG "" "" "ARGS;ENVIRONMENT" ${ARGN})
  string(REPLACE "/" "_" name "tovik_${folder}_tests")
  if(NOT TARGET ${name})
    return()
  endif()
  get_property(labels TARGET ${name} PROPERTY TOVIK_TEST_LABELS)
  get_property(environment TARGET ${name} PROPERTY TOVIK_TEST_ENVIRONMENT)
  add_test(NAME ${folder}/${entry} COMMAND ${name} --gtest_brief=1 ${ARG_ARGS})
  set_tests_properties(${folder}/${entry} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${TOVIK_TEST_TIMEOUT}
    ENVIRONMENT "${environment};${ARG_ENVIRONMENT}")
endfunction()
