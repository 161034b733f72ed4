# Engine libraries are object libraries: every class registers itself during static
# initialisation, and a static archive would drop the object files that nothing names.
set_property(GLOBAL PROPERTY QYX_ENGINE_LIBRARIES "")

# qyx_engine_library(name sources...)
function(qyx_engine_library name)
  add_library(${name} OBJECT ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  qyx_optimise(${name})
  set_property(GLOBAL APPEND PROPERTY QYX_ENGINE_LIBRARIES ${name})
endfunction()

# Links every engine library defined so far into target (objects of an object library only
# reach the targets that name it directly).
function(qyx_link_engine target)
  get_property(libs GLOBAL PROPERTY QYX_ENGINE_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# Seconds a test may run before ctest ends it as failed: a test program that hangs (a dialog,
# a debugger, a lost device) must not hold up the whole run.
set(QYX_TEST_TIMEOUT 300 CACHE STRING "Time limit of every test, in seconds")

# qyx_add_test_command(name command args...): add_test with the time limit; every test of the
# tree is added through it (tests/harness checks that none is without a limit).
function(qyx_add_test_command name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${QYX_TEST_TIMEOUT})
endfunction()

# qyx_add_test(name sources...): one GoogleTest executable, run by ctest as one test
# (under Wine each process start is the cost, so a folder's cases share one process).
function(qyx_add_test name)
  add_executable(${name} ${ARGN})
  qyx_link_engine(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock qyx_test_main)
  qyx_add_test_command(${name} ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QYX_SOURCE_DIR=${CMAKE_SOURCE_DIR};QYX_BINARY_DIR=${CMAKE_BINARY_DIR};QYX_SHARED_DIR=${CMAKE_SOURCE_DIR}/../shared")
  # The engine's start loads the audio library from the program's resource "BASS" 108, so
  # every Windows test program carries the built library.
  if(WIN32 AND TARGET qyxaudio)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}AudioLibrary.rc)
    file(WRITE ${script} "108 BASS \"${QYX_AUDIO_DLL}\"\n")
    set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${QYX_AUDIO_DLL})
    target_sources(${name} PRIVATE ${script})
    add_dependencies(${name} qyxaudio)
  endif()
endfunction()

# qyx_add_fuzzer(name sources...): a libFuzzer target with its kept corpus in
# tests/fuzz/corpus/<name>, replayed by ctest as a regression test with leak detection on
# (QYX_FUZZ_REPLAY_FLAGS and QYX_FUZZ_REPLAY_ENVIRONMENT below).
function(qyx_add_fuzzer name)
  if(NOT QYX_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARGN})
  qyx_link_engine(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  qyx_add_test_command(${name} ${name} ${QYX_FUZZ_REPLAY_FLAGS} ${corpus})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QYX_FUZZ_REPLAY_ENVIRONMENT}")
endfunction()

# A replay runs every input once; a leaked object fails it like a crash does.
set(QYX_FUZZ_REPLAY_FLAGS -runs=0 -detect_leaks=1)
set(QYX_FUZZ_REPLAY_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")

# qyx_folder_sources(out [WIN32_ONLY files...]): every .cpp of the current folder; files
# listed after WIN32_ONLY call Win32 directly and are left out of the host and fuzz builds.
function(qyx_folder_sources out)
  cmake_parse_arguments(ARG "" "" "WIN32_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT WIN32)
    foreach(file ${ARG_WIN32_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# qyx_folder_tests(name): one test executable of every *Tests.cpp in the current folder;
# files named *Win32Tests.cpp are built for Windows only.
function(qyx_folder_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "Win32Tests\\.cpp$")
  endif()
  qyx_add_test(${name} ${sources})
endfunction()
