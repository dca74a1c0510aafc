# Installing the program the way Linux desktop software is installed, and packaging it
# for Debian.
#
#   <prefix>/lib/lorvane-tally-desk/   the window's executable with its own files beside
#                                      it (HAND-M.CUR, drag.ico, x/, Samples/, t/): its
#                                      application path
#   <prefix>/bin/lorvane-tally-desk    a symbolic link to it; Qt resolves the link, so the
#                                      application path stays the folder above
#   <prefix>/bin/tally-check           needs nothing beside it
#   <prefix>/share/applications/       the desktop entry, so that menus list the program
#   <prefix>/share/icons/hicolor/      the icon, in the folder of its size

include(GNUInstallDirs)

set(TALLY_INSTALL_APPDIR "lib/lorvane-tally-desk" CACHE STRING
    "Folder under the prefix that holds the window and its own files")
foreach(dir TALLY_INSTALL_APPDIR CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, so the installed link works")
  endif()
endforeach()

# Both link only system libraries, so an installed copy needs no run path of its own.
set_target_properties(lorvane-tally-desk tally-check PROPERTIES INSTALL_RPATH "")
install(TARGETS lorvane-tally-desk RUNTIME DESTINATION ${TALLY_INSTALL_APPDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/program/ DESTINATION ${TALLY_INSTALL_APPDIR}
  PATTERN .keep EXCLUDE)
install(TARGETS tally-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The link is made in the build folder and installed as a link; its target is relative,
# so the tree works under any prefix and inside a package.
file(RELATIVE_PATH tally_link_target "/p/${CMAKE_INSTALL_BINDIR}"
     "/p/${TALLY_INSTALL_APPDIR}/lorvane-tally-desk")
set(tally_link ${PROJECT_BINARY_DIR}/install-links/lorvane-tally-desk)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-links)
file(CREATE_LINK ${tally_link_target} ${tally_link} SYMBOLIC)
install(FILES ${tally_link} DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/lorvane-tally-desk.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Every square PNG directly under resources/ or anywhere under resources/icons/ is the icon
# at its size, installed in the hicolor folder of that size (read from the image itself);
# a size that theme does not list goes to the pixmaps fallback. No PNG, no icon: the
# desktop then shows its generic one.
set(tally_icon_sizes 16 22 24 32 48 64 96 128 192 256 512)
file(GLOB tally_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.png)
file(GLOB_RECURSE tally_nested_icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/*.png)
list(APPEND tally_icons ${tally_nested_icons})
foreach(png IN LISTS tally_icons)
  file(READ ${png} header LIMIT 24 HEX)
  string(LENGTH "${header}" header_length)
  if(header_length LESS 48)
    continue()
  endif()
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(WARNING "${png} is not a PNG image; not installed as the icon")
    continue()
  endif()
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL height)
    message(WARNING "${png} is not square (${width}x${height}); not installed as the icon")
  elseif(width IN_LIST tally_icon_sizes)
    install(FILES ${png} RENAME lorvane-tally-desk.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${width}x${width}/apps)
  else()
    install(FILES ${png} RENAME lorvane-tally-desk.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
  endif()
endforeach()

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvane-tally-desk)
set(CPACK_PACKAGE_VENDOR Quorvanta)
set(CPACK_PACKAGE_CONTACT "Quorvanta <support@quorvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell which files and folders of a path list exist")
set(CPACK_PACKAGE_DESCRIPTION
    "Lorvane Tally Desk for Marked Path Lists builds a Files list and a Folders list \
from file dialogs, folder trees, drag and drop and plain-text list files, tests every path, \
and saves the paths that exist and those that do not as text files. The package also holds \
tally-check, the same check for scripts and servers without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorvanta.example/")
# The window asks for Arial by name; Liberation Sans has the same metrics, so the fixed
# layout fits.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
find_program(TALLY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALLY_DPKG_SHLIBDEPS)
  # Versioned dependencies on the Qt, C++ and C libraries the executables link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libstdc++6, libc6")
endif()
include(CPack)
