# Shared build settings and the helper that turns a subsystem folder into
# one static library, its Qt ui library and their test programs.

set(LHP_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports impossible overlaps in inlined std::string concatenation
  # at -O2 and above (a known false positive of that release).
  list(APPEND LHP_WARNINGS -Wno-restrict)
endif()
if(LHP_WERROR)
  list(APPEND LHP_WARNINGS -Werror)
endif()

# Debug info of line tables only (-g1, after the build type's -g): the
# file:line of a sanitizer's or a debugger's back trace, at a fraction of
# the compile and link time of full debug info. The test command's trees
# are built so.
option(LHP_LINE_TABLES "Debug info of line tables only" OFF)
if(LHP_LINE_TABLES)
  add_compile_options(-g1)
endif()

# Linking with LLVM's lld: about half the link time of the system linker
# for the large test programs. The test command's trees link so.
option(LHP_LLD "Link with lld" OFF)
if(LHP_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(LHP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Position-dependent programs: the sanitizers' metadata and the coverage
  # tables of a fuzz build leave a large test program over a million
  # relative relocations, which a position-independent one applies again
  # in every start (every test case is a process of its own).
  add_link_options(-no-pie)
endif()

if(LHP_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Coverage for the fuzz targets reaches into the libraries they call.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Unity builds: the files of a test program compiled a batch at a time
# (one translation unit for several files), so that the gtest, standard and
# project headers are parsed once a batch instead of once a file. Names in
# the anonymous namespaces of one program's files must then differ; a file
# that keeps a clashing name is listed in lhp_unity_skip().
option(LHP_UNITY "Compile the test programs in unity batches" ON)
set(LHP_UNITY_BATCH 8 CACHE STRING "Source files in one unity batch")

# lhp_fast_build(<target>): the target in unity batches (LHP_UNITY).
function(lhp_fast_build target)
  if(LHP_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LHP_UNITY_BATCH})
  endif()
endfunction()

# lhp_unity_skip(<files...>): files of this folder compiled on their own
# (each keeps a helper whose name another file of its target also uses).
function(lhp_unity_skip)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The optimisation of the test programs' own files, when it should differ
# from the build type's (empty: the build type's). The libraries and the
# benchmarks keep the build type's, as users build them; the test command
# compiles the test files at -O1, a fifth less compile time than -O3.
set(LHP_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag of the test programs' files (empty: the build type's)")

# lhp_test_build(<target> [NO_UNITY]): a test program's build settings:
# unity batches unless NO_UNITY, and LHP_TEST_OPTIMIZE. (Precompiled gtest
# headers were tried: GCC 12 then reports false array bounds inside the
# standard headers.)
function(lhp_test_build target)
  cmake_parse_arguments(T "NO_UNITY" "" "" ${ARGN})
  if(NOT T_NO_UNITY)
    lhp_fast_build(${target})
  endif()
  if(LHP_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${LHP_TEST_OPTIMIZE})
  endif()
endfunction()

if(LHP_UI)
  find_package(Qt6 COMPONENTS Core Gui Widgets PrintSupport Test QUIET)
  if(NOT Qt6_FOUND)
    message(STATUS "Qt 6 not found: building without the user interface")
    set(LHP_UI OFF)
  endif()
endif()

# lhp_library(NAME <target> [DEPS <libs...>] [EXCLUDE <subdirs...>] [TEST_DEPS <libs...>])
#
# Sources are every *.cpp below the folder except *_test.cpp, the ui/ folder
# and the excluded subfolders. Tests are the *_test.cpp files, in one program
# <target>_tests. A ui/ folder becomes <target>_ui, linked with Qt Widgets,
# with its own test program <target>_ui_tests run on the offscreen platform.
function(lhp_library)
  cmake_parse_arguments(L "" "NAME" "DEPS;EXCLUDE;TEST_DEPS;UI_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE all_cpp CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(srcs "")
  set(tests "")
  set(ui_srcs "")
  set(ui_tests "")
  foreach(f ${all_cpp})
    file(RELATIVE_PATH rel ${dir} ${f})
    set(skip FALSE)
    foreach(ex ${L_EXCLUDE})
      if(rel MATCHES "^${ex}/")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    if(rel MATCHES "(^|/)ui/")
      if(rel MATCHES "_test\\.cpp$")
        list(APPEND ui_tests ${f})
      else()
        list(APPEND ui_srcs ${f})
      endif()
    elseif(rel MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    else()
      list(APPEND srcs ${f})
    endif()
  endforeach()

  add_library(${L_NAME} STATIC ${srcs})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${L_NAME} PRIVATE ${LHP_WARNINGS})
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS})

  if(tests)
    add_executable(${L_NAME}_tests ${tests})
    target_compile_options(${L_NAME}_tests PRIVATE ${LHP_WARNINGS})
    target_link_libraries(${L_NAME}_tests PRIVATE ${L_NAME} ${L_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${L_NAME}_tests PRIVATE LHP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    lhp_test_build(${L_NAME}_tests)
    gtest_discover_tests(${L_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()

  if(ui_srcs AND LHP_UI)
    add_library(${L_NAME}_ui STATIC ${ui_srcs})
    set_target_properties(${L_NAME}_ui PROPERTIES AUTOMOC ON)
    target_compile_options(${L_NAME}_ui PRIVATE ${LHP_WARNINGS})
    target_link_libraries(${L_NAME}_ui PUBLIC ${L_NAME} ${L_UI_DEPS} Qt6::Widgets Qt6::PrintSupport)
    if(ui_tests)
      add_executable(${L_NAME}_ui_tests ${ui_tests})
      set_target_properties(${L_NAME}_ui_tests PROPERTIES AUTOMOC ON)
      target_compile_options(${L_NAME}_ui_tests PRIVATE ${LHP_WARNINGS})
      target_link_libraries(${L_NAME}_ui_tests PRIVATE ${L_NAME}_ui Qt6::Test GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${L_NAME}_ui_tests PRIVATE LHP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      # Each of these files keeps the arguments of its own Qt application.
      lhp_test_build(${L_NAME}_ui_tests NO_UNITY)
      gtest_discover_tests(${L_NAME}_ui_tests DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()
