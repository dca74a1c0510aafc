# The Windows build (cmake --preset windows): the core with the Win32 side of the platform,
# tally-check.exe, and the core's tests, run under Wine. Included by CMakeLists.txt once
# tally_core is defined, in place of everything Qt and Debian.

enable_language(RC)

# The core's sources less those made of POSIX calls, which src/platform/win32 stands in for.
set(TALLY_POSIX_ONLY_SOURCES
  src/platform/DescriptorBudget.cpp
  src/platform/FileReplacement.cpp
  src/platform/LargePageBuffer.cpp
  src/platform/PosixFileSystem.cpp
  src/platform/PosixFolderListing.cpp
  src/platform/PosixFolderLookup.cpp
  src/platform/PosixSystemCalls.cpp
  src/platform/PosixVolume.cpp
  src/platform/PosixSmallFile.cpp
  src/platform/SignalCleanup.cpp
)
get_target_property(tally_core_sources tally_core SOURCES)
list(REMOVE_ITEM tally_core_sources ${TALLY_POSIX_ONLY_SOURCES})
set_property(TARGET tally_core PROPERTY SOURCES ${tally_core_sources})
target_sources(tally_core PRIVATE
  src/platform/win32/HandleInputFile.cpp
  src/platform/win32/WideText.cpp
  src/platform/win32/Wildcards.cpp
  src/platform/win32/Win32DescriptorBudget.cpp
  src/platform/win32/Win32Errors.cpp
  src/platform/win32/Win32LargePageBuffer.cpp
  src/platform/win32/Win32SmallFile.cpp
  src/platform/win32/WindowsFileSystem.cpp
)
# Saving, list-file text, the console and the settings store on Windows.
target_sources(tally_core PRIVATE
  src/platform/win32/AnsiCodePage.cpp
  src/platform/win32/ConsoleControl.cpp
  src/platform/win32/ConsoleText.cpp
  src/platform/win32/RegistrySettingsStore.cpp
  src/platform/win32/WindowsFileReplacement.cpp
)
# Every Win32 call in its wide form; <windows.h> without the parts nobody uses, and
# without the min/max macros that break <algorithm>. Windows 10 is the oldest we run on.
target_compile_definitions(tally_core PUBLIC
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# The PE image's own hardening: address-space layout randomisation with high entropy,
# data execution prevention, and the stack protector.
target_compile_options(tally_core PUBLIC -fstack-protector-strong)
target_link_options(tally_core PUBLIC -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
  -fstack-protector-strong)

# The batch companion. StandardStreams and OutputIdentity have Windows twins.
add_library(tally_batch STATIC
  src/batch/BatchOptions.cpp
  src/batch/BatchRun.cpp
  src/batch/BatchServices.cpp
  src/batch/Console.cpp
  src/batch/OutputIdentity.cpp
  src/platform/win32/Win32OutputIdentity.cpp
  src/platform/win32/Win32StandardStreams.cpp
  src/platform/win32/WindowsBatchPlatform.cpp
)
target_link_libraries(tally_batch PUBLIC tally_core)
target_compile_definitions(tally_batch PRIVATE TALLY_VERSION="${PROJECT_VERSION}")

# Each program carries the manifest (visual styles, per-monitor DPI v2, long paths, the
# UTF-8 code page) and its version, from one resource script.
function(tally_windows_resources target description)
  set(TALLY_MANIFEST ${PROJECT_SOURCE_DIR}/resources/windows/LorvaneTallyDesk.manifest)
  set(TALLY_PROGRAM_NAME ${target})
  set(TALLY_PROGRAM_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY
    OBJECT_DEPENDS ${TALLY_MANIFEST})
endfunction()

add_executable(tally-check src/batch/main.cpp)
target_link_libraries(tally-check PRIVATE tally_batch)
# wmain: the arguments in UTF-16.
target_link_options(tally-check PRIVATE -municode)
tally_windows_resources(tally-check "Lorvane Tally Desk check for scripts")

# The program's own files stand beside the executables.
set(TALLY_PROGRAM_FILES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/resources/program)
add_custom_target(program_files ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${TALLY_PROGRAM_FILES_DIR} ${CMAKE_CURRENT_BINARY_DIR}
  COMMENT "Copying the program's own files beside the executable")
add_dependencies(tally-check program_files)

# The program folder as it is shipped: the programs with their own files beside them.
install(TARGETS tally-check RUNTIME DESTINATION .)
install(DIRECTORY ${TALLY_PROGRAM_FILES_DIR}/ DESTINATION . PATTERN .keep EXCLUDE)
set(CPACK_PACKAGE_NAME "LorvaneTallyDesk")
set(CPACK_PACKAGE_VENDOR "Quorvanta")
set(TALLY_ZIP_NAME "LorvaneTallyDesk-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_FILE_NAME ${TALLY_ZIP_NAME})
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(TALLY_BUILD_TESTS)
  enable_testing()
  include(cmake/WindowsTests.cmake)
endif()

# The check benchmark under Wine (bench/check-under-wine.sh runs it).
if(TALLY_BUILD_BENCH)
  add_executable(WineCheckBench bench/windows/WineCheckBench.cpp)
  target_compile_definitions(WineCheckBench PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_options(WineCheckBench PRIVATE -municode)
  add_dependencies(WineCheckBench tally-check)
endif()

# The window (lorvane-tally-desk.exe) and its installer, where they are built: they may use
# tally_windows_resources() for their manifest and tally_wine_test() for their tests.
include(cmake/WindowsWindow.cmake OPTIONAL)
