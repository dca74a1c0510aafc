# The window on Windows' own controls (lorvane-tally-desk.exe), its tests under Wine and
# Xvfb, and the installer. Included at the end of cmake/Windows.cmake, where tally_core,
# tally-check, program_files and the tests' GoogleTest are defined.

add_library(tally_win32_window STATIC
  src/app/win32/Win32MainWindow.cpp
  src/app/win32/Win32WindowPointer.cpp
  src/platform/win32/Win32Accessibility.cpp
  src/platform/win32/Win32CommonDialog.cpp
  src/platform/win32/Win32DropTarget.cpp
  src/platform/win32/Win32FolderBrowser.cpp
  src/platform/win32/Win32ListPointer.cpp
  src/platform/win32/Win32ListView.cpp
  src/platform/win32/Win32MessageBox.cpp
  src/platform/win32/Win32Shell.cpp
  src/platform/win32/Win32Yield.cpp
)
target_link_libraries(tally_win32_window PUBLIC tally_core
  comctl32 comdlg32 ole32 oleacc oleaut32 shell32 shlwapi uuid gdi32 user32)

# The application icon, packed from the same images as the Linux icon.
set(TALLY_ICON_IMAGES)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND TALLY_ICON_IMAGES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/lorvane-tally-desk.png)
endforeach()
find_program(TALLY_PYTHON3 python3 REQUIRED)
set(TALLY_WINDOW_ICON ${CMAKE_CURRENT_BINARY_DIR}/lorvane-tally-desk.ico)
add_custom_command(OUTPUT ${TALLY_WINDOW_ICON}
  COMMAND ${TALLY_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/make_windows_icon.py ${TALLY_WINDOW_ICON} ${TALLY_ICON_IMAGES}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_windows_icon.py ${TALLY_ICON_IMAGES}
  COMMENT "Packing the application icon")
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/window-icon.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/window-icon.rc @ONLY)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/window-icon.rc APPEND PROPERTY OBJECT_DEPENDS ${TALLY_WINDOW_ICON})

add_executable(lorvane-tally-desk WIN32 src/app/win32/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/window-icon.rc)
target_link_libraries(lorvane-tally-desk PRIVATE tally_win32_window)
# wWinMain: the command line in UTF-16.
target_link_options(lorvane-tally-desk PRIVATE -municode)
tally_windows_resources(lorvane-tally-desk "Lorvane Tally Desk for Marked Path Lists")
add_dependencies(lorvane-tally-desk program_files)
# In the zip of the program folder beside tally-check.exe.
install(TARGETS lorvane-tally-desk RUNTIME DESTINATION .)

# The installer: lorvane-tally-desk-VERSION-setup.exe, the version from the Debian
# changelog's first entry, as the Linux packages take it.
file(READ ${PROJECT_SOURCE_DIR}/docs/debian/changelog tally_changelog_text)
if(NOT tally_changelog_text MATCHES "^lorvane-tally-desk \\(([^)]+)-[^)-]+\\)")
  message(FATAL_ERROR "docs/debian/changelog does not begin with a lorvane-tally-desk entry")
endif()
set(TALLY_RELEASE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/debian/changelog)

find_program(TALLY_MAKENSIS makensis)
if(TALLY_MAKENSIS)
  # Every file the installer puts in the program folder, and the same to remove by name.
  file(GLOB_RECURSE tally_program_files RELATIVE ${TALLY_PROGRAM_FILES_DIR} ${TALLY_PROGRAM_FILES_DIR}/*)
  set(tally_installed lorvane-tally-desk.exe tally-check.exe ${tally_program_files})
  list(SORT tally_installed)
  set(tally_install_list "")
  set(tally_remove_list "")
  set(tally_folders "")
  foreach(file ${tally_installed})
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${file}" NAME)
    string(REPLACE "/" "\\" windows_folder "${folder}")
    string(REPLACE "/" "\\" windows_file "${file}")
    string(APPEND tally_install_list "SetOutPath \"$INSTDIR\\${windows_folder}\"\nFile \"/oname=${name}\" \"${CMAKE_CURRENT_BINARY_DIR}/${file}\"\n")
    string(APPEND tally_remove_list "Delete \"$INSTDIR\\${windows_file}\"\n")
    # Each folder with all the folders above it, deepest first when removed.
    while(folder AND NOT folder IN_LIST tally_folders)
      list(APPEND tally_folders "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(SORT tally_folders)
  list(REVERSE tally_folders)
  foreach(folder ${tally_folders})
    string(REPLACE "/" "\\" windows_folder "${folder}")
    string(APPEND tally_remove_list "RMDir \"$INSTDIR\\${windows_folder}\"\n")
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/installer-files.nsh "${tally_install_list}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/installer-removals.nsh "${tally_remove_list}")

  set(TALLY_INSTALLER ${CMAKE_CURRENT_BINARY_DIR}/lorvane-tally-desk-${TALLY_RELEASE}-setup.exe)
  add_custom_command(OUTPUT ${TALLY_INSTALLER}
    COMMAND ${TALLY_MAKENSIS} -V2 -INPUTCHARSET UTF8
      -DVERSION=${TALLY_RELEASE}
      -DPROGRAM_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -DOUTFILE=${TALLY_INSTALLER}
      -DINSTALL_LIST=${CMAKE_CURRENT_BINARY_DIR}/installer-files.nsh
      -DREMOVE_LIST=${CMAKE_CURRENT_BINARY_DIR}/installer-removals.nsh
      ${PROJECT_SOURCE_DIR}/resources/windows/installer.nsi
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/windows/installer.nsi lorvane-tally-desk tally-check program_files
      ${TALLY_WINDOW_ICON}
    COMMENT "Building the installer with makensis")
  add_custom_target(installer ALL DEPENDS ${TALLY_INSTALLER})
endif()

if(TALLY_BUILD_TESTS)
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsWindowTests.cmake)
endif()
