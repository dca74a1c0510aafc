# The window's tests under Wine on an Xvfb screen of their own (cmake/wine-desktop-run.sh),
# in a Wine prefix of their own so that the core's tests and these never share a
# wineserver; one at a time, since they share that prefix and its scale setting.

set(TALLY_WINDOW_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-window)
set(TALLY_DESKTOP_RUN sh ${PROJECT_SOURCE_DIR}/cmake/wine-desktop-run.sh ${TALLY_WINDOW_PREFIX})

# The window in the test's own process, driven by the system's input and its controls.
add_executable(window_tests tests/win32window/Win32MainWindowTest.cpp tests/win32window/Win32PlatformTextTest.cpp
  tests/app/LayoutGrowthTest.cpp)
target_link_libraries(window_tests PRIVATE tally_win32_window GTest::gtest_main)
target_include_directories(window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
tally_windows_resources(window_tests "Lorvane Tally Desk window tests")
add_dependencies(window_tests tally-check program_files)
add_test(NAME window_tests COMMAND ${TALLY_DESKTOP_RUN} 96 $<TARGET_FILE:window_tests> --gtest_brief=1)

# The program itself as a person starts it: the real boxes, keys and clicks by xdotool,
# screenshots at 96 and 144 dpi into build-windows/window-shots/.
foreach(dpi 96 144)
  add_test(NAME window_desktop_${dpi}dpi
    COMMAND ${TALLY_DESKTOP_RUN} ${dpi} --sh ${PROJECT_SOURCE_DIR}/tests/win32window/desktop-test.sh
      $<TARGET_FILE:lorvane-tally-desk> ${CMAKE_BINARY_DIR}/window-shots)
endforeach()

set(tally_window_tests window_tests window_desktop_96dpi window_desktop_144dpi)
if(TALLY_MAKENSIS)
  # A silent install and uninstall, and what each leaves.
  add_test(NAME installer_silent
    COMMAND ${TALLY_DESKTOP_RUN} 96 --sh ${PROJECT_SOURCE_DIR}/tests/win32window/installer-test.sh
      ${TALLY_INSTALLER} ${CMAKE_BINARY_DIR}/installer-files.nsh)
  list(APPEND tally_window_tests installer_silent)
endif()
set_tests_properties(${tally_window_tests} PROPERTIES RESOURCE_LOCK wine_window_prefix TIMEOUT 900)
