# The tests of the Windows build, as Windows programs under Wine. GoogleTest is built from
# Debian's source with the same compiler; each test program is one CTest test (a Wine start
# per test case would cost more than the cases), run through cmake/wine-run.sh in a Wine
# prefix the run makes for itself in the build folder.

set(TALLY_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source (Debian: googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TALLY_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

find_program(TALLY_WINE wine)
set(TALLY_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(TALLY_WINE_RUN sh ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${TALLY_WINE_PREFIX})

# The core's tests that hold on every platform. Those about POSIX calls, descriptors,
# signals, mounts and Linux permissions stay in the Linux build; so do those whose
# expected paths are written with "/" (tests/win32 has their Windows tables), and
# AskAheadBounds (its questions wait microseconds, where Windows sleeps a millisecond or
# not at all).
set(TALLY_PORTABLE_TESTS
  app/ErrorTrapTest.cpp
  app/ReportFoldTest.cpp
  batch/BatchOptionsTest.cpp
  check/CheckRunTest.cpp
  lists/ListEditingTest.cpp
  lists/FilesListDragTest.cpp
  lists/ListFormatDialogTest.cpp
  platform/PathStoreTest.cpp
  platform/QuestionPoolTest.cpp
  samples/ScramblingTest.cpp
)
# Tests of the Windows side itself.
file(GLOB TALLY_WINDOWS_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/*Test.cpp)
list(TRANSFORM TALLY_PORTABLE_TESTS PREPEND ${PROJECT_SOURCE_DIR}/tests/)

add_test(NAME wine_prefix COMMAND ${TALLY_WINE_RUN} --make)
add_test(NAME wine_stop COMMAND ${TALLY_WINE_RUN} --stop)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# The tests' temporary trees, made through the wide calls.
add_library(tally_test_support STATIC tests/support/TempTreeWindows.cpp)
target_include_directories(tally_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tally_test_support PUBLIC tally_core GTest::gtest)

function(tally_wine_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tally_test_support GTest::gtest_main)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${TALLY_WINE_RUN}")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
endfunction()

tally_wine_test(portable_tests ${TALLY_PORTABLE_TESTS})
target_link_libraries(portable_tests PRIVATE tally_batch)
if(TALLY_WINDOWS_TESTS)
  tally_wine_test(windows_tests ${TALLY_WINDOWS_TESTS})
  target_link_libraries(windows_tests PRIVATE tally_batch)
  target_compile_definitions(windows_tests PRIVATE TALLY_CHECK_EXE="$<TARGET_FILE:tally-check>")
  add_dependencies(windows_tests tally-check)
endif()

# The zip of the program folder holds the programs with their own files beside them, and
# no DLL: each program is one .exe.
find_program(TALLY_UNZIP unzip)
if(TALLY_UNZIP)
  set(TALLY_ZIP_CHECK ${CMAKE_BINARY_DIR}/zip-check)
  add_test(NAME windows_zip COMMAND sh -c "\
cpack -G ZIP -B '${TALLY_ZIP_CHECK}' >/dev/null && \
unzip -Z1 '${TALLY_ZIP_CHECK}/${TALLY_ZIP_NAME}.zip' | sed 's|^${TALLY_ZIP_NAME}/||' > '${TALLY_ZIP_CHECK}/names' && \
for name in tally-check.exe HAND-M.CUR drag.ico x/o.cjs t/ 'Samples/Sample File List.txt' \
  'Samples/Sample Folder List.txt' 'Samples/Sample Notes.txt'; do \
  grep -Fxq \"$name\" '${TALLY_ZIP_CHECK}/names' || { echo \"missing: $name\"; exit 1; }; done && \
! grep -i '[.]dll$' '${TALLY_ZIP_CHECK}/names'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 300)
endif()

# How list files are decoded holds everywhere; on Windows it is also what every list goes
# through.
target_sources(portable_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/lists/ListTextDecodingTest.cpp)
