# Each top folder is one static library built from every .cpp below it, so a
# new source file needs no CMake edit. Tests mirror the folder under tests/.
# FOLDER builds a library from a folder other than its name (a sub-folder that
# needs higher layers than its parent); EXCLUDE takes single files and, ending
# in '/', whole folders.

# Drops from the list named by var every file below root named by excludes.
function(klangor_exclude var root)
  set(files ${${var}})
  foreach(ex IN LISTS ARGN)
    if(ex MATCHES "/$")
      list(FILTER files EXCLUDE REGEX "^${root}/${ex}")
    else()
      list(REMOVE_ITEM files ${root}/${ex})
    endif()
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

function(klangor_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "LINKS;EXCLUDE" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.cpp ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.c)
  klangor_exclude(sources ${CMAKE_SOURCE_DIR}/${ARG_FOLDER} ${ARG_EXCLUDE})
  if(NOT sources)
    # Empty libraries still exist so the link graph is stated from day one.
    set(stub ${CMAKE_BINARY_DIR}/empty/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  set(extra_file ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/deps.cmake)
  if(EXISTS ${extra_file})
    # A library states its own system packages here (pkg-config targets and so on).
    include(${extra_file})
  endif()
endfunction()

# Registers the tests of one binary folder by folder: each test is named
# "<folder>/<Suite>.<Test>" (e.g. "platform/runloop/RunLoop.NestedRun"), so
# `ctest -R runloop` or `ctest -R core` picks a folder.
function(klangor_discover target sources labels)
  set(by_dir "")
  foreach(src IN LISTS sources)
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
    file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z0-9_]+")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z0-9_]+).*" "\\1" suite "${line}")
      string(MAKE_C_IDENTIFIER "${rel}" key)
      list(APPEND suites_${key} ${suite})
      list(APPEND by_dir ${rel})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES by_dir)
  foreach(rel IN LISTS by_dir)
    string(MAKE_C_IDENTIFIER "${rel}" key)
    set(suites ${suites_${key}})
    list(REMOVE_DUPLICATES suites)
    set(filter "")
    foreach(suite IN LISTS suites)
      # Parameterised and typed suites carry an instantiation prefix.
      list(APPEND filter "${suite}.*" "*/${suite}.*" "${suite}/*")
    endforeach()
    list(JOIN filter ":" filter)
    set(extra "")
    # These install the speech components under one machine-wide semaphore
    # and check its value: two of them at once see each other's hold.
    if(rel MATCHES "^(neural/speech|app/components)$")
      set(extra RESOURCE_LOCK speech_components_semaphore)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         TEST_PREFIX "${rel}/" TEST_FILTER "${filter}"
                         PROPERTIES LABELS "${labels}" ${extra})
  endforeach()
endfunction()

# How a test program is compiled. The test code itself at KLANGOR_TEST_OPTIMIZE
# (-Og: well under half the compile time -O2 takes for gtest's macros, and
# still fast enough for the loops a test runs; the libraries under test keep
# the build type's flags), and every test file with tests/precompiled.h read
# once for all test programs instead of once per file. The one precompiled
# header is made by the first test program and used by the rest, whose flags
# are the same (GCC says so with -Winvalid-pch when they are not). The app's
# test programs, most of whose files build on the main window, share one
# that adds its header (tests/app/app_precompiled.h).
function(klangor_test_build target lib)
  target_compile_options(${target} PRIVATE ${KLANGOR_TEST_OPTIMIZE})
  set(header [["precompiled.h"]])
  set(key KLANGOR_TEST_PCH_HOME)
  if(lib STREQUAL "app")
    set(header [["tests/app/app_precompiled.h"]])
    set(key KLANGOR_APP_TEST_PCH_HOME)
  endif()
  get_property(pch_home GLOBAL PROPERTY ${key})
  if(pch_home)
    target_precompile_headers(${target} REUSE_FROM ${pch_home})
  else()
    target_precompile_headers(${target} PRIVATE ${header})
    set_property(GLOBAL PROPERTY ${key} ${target})
  endif()
  klangor_pch_exceptions(${target})
  klangor_pch_launcher(${target})
endfunction()

# ccache for a target with a precompiled header (cmake/ccache-pch.sh).
function(klangor_pch_launcher target)
  if(CCACHE_PROGRAM)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "sh;${CMAKE_SOURCE_DIR}/cmake/ccache-pch.sh;${CCACHE_PROGRAM}")
  endif()
endfunction()

# Files built without their target's precompiled header: one with options of
# its own (-O3, -mavx2: the header was made with the target's), and one that
# reads the compiler's date or time, as ccache takes a compile with the header
# as ignoring those macros (cmake/ccache-pch.sh) and would hand back a stale
# date. Called once every source's options are set.
function(klangor_pch_exceptions target)
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    get_source_file_property(own ${src} COMPILE_OPTIONS)
    file(STRINGS ${src} stamps REGEX "__DATE__|__TIME__|__TIMESTAMP__")
    if(own OR stamps)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The libraries' precompiled headers, once all of them and their sources'
# options are set: the standard headers most of their files include
# (cmake/library_precompiled.h), made once and used by every library, whose
# flags are the same; the app library's own adds the main window's header,
# and its files that do not include that header go without.
function(klangor_precompile_libraries)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;MAIN_WINDOW" ${ARGN})
  set(home "")
  foreach(lib IN LISTS ARG_LIBRARIES)
    if(home)
      target_precompile_headers(${lib} REUSE_FROM ${home})
    else()
      target_precompile_headers(${lib} PRIVATE [["cmake/library_precompiled.h"]])
      set(home ${lib})
    endif()
    klangor_pch_exceptions(${lib})
    klangor_pch_launcher(${lib})
  endforeach()
  foreach(lib IN LISTS ARG_MAIN_WINDOW)
    target_precompile_headers(${lib} PRIVATE [["cmake/app_precompiled.h"]])
    klangor_pch_exceptions(${lib})
    klangor_pch_launcher(${lib})
    get_target_property(sources ${lib} SOURCES)
    foreach(src IN LISTS sources)
      file(STRINGS ${src} includes REGEX "^#include \"app/mainwindow/main_dialog\.h\"")
      if(NOT includes)
        set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# tests/<lib>/**/*_test.cpp -> <lib>_tests; *_gui_test.cpp -> <lib>_gui_tests,
# labelled "gui" so ./test.sh runs them under a virtual X display;
# *_large_test.cpp -> <lib>_large_tests, labelled "large": tests that need
# gigabytes of disk or minutes, which ./test.sh skips and developers run by
# hand (ctest -L large).
# FOLDER and EXCLUDE as for klangor_library, below tests/.
function(klangor_tests name)
  cmake_parse_arguments(ARG "" "FOLDER" "EXCLUDE" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  set(root ${CMAKE_SOURCE_DIR}/tests/${ARG_FOLDER})
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS ${root}/*_test.cpp)
  file(GLOB_RECURSE helpers CONFIGURE_DEPENDS ${root}/*_helper.cpp)
  klangor_exclude(all_tests ${root} ${ARG_EXCLUDE})
  klangor_exclude(helpers ${root} ${ARG_EXCLUDE})
  set(gui_tests ${all_tests})
  list(FILTER gui_tests INCLUDE REGEX "_gui_test\\.cpp$")
  set(large_tests ${all_tests})
  list(FILTER large_tests INCLUDE REGEX "_large_test\\.cpp$")
  set(plain_tests ${all_tests})
  list(FILTER plain_tests EXCLUDE REGEX "_(gui|large)_test\\.cpp$")
  foreach(kind plain gui large)
    if(kind STREQUAL "plain")
      set(target ${name}_tests)
      set(labels ${name})
    elseif(kind STREQUAL "large")
      set(target ${name}_large_tests)
      set(labels "large;${name}")
    else()
      set(target ${name}_gui_tests)
      set(labels "gui;${name}")
    endif()
    if(${kind}_tests)
      add_executable(${target} ${${kind}_tests} ${helpers} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
      target_link_libraries(${target} PRIVATE ${name} GTest::gtest GTest::gmock)
      target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      klangor_test_build(${target} ${name})
      # ctest starts each test through the sandbox (a fresh HOME and XDG
      # folders), a GUI test with an X server of its own besides.
      if(kind STREQUAL "gui")
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KLANGOR_SANDBOXED};--display")
      else()
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KLANGOR_SANDBOXED}")
      endif()
      klangor_discover(${target} "${${kind}_tests}" "${labels}")
    endif()
  endforeach()
endfunction()
