# Installing the program the way Linux desktop software is installed, and packaging it
# for Debian as two packages: tally-check (the command, its manual page and completions;
# no Qt, no X) and lorvane-tally-desk (the window, which recommends tally-check).
#
#   <prefix>/lib/lorvane-tally-desk/   the window's executable with its own files beside
#                                      it (HAND-M.CUR, drag.ico, x/, Samples/, t/): its
#                                      application path
#   <prefix>/bin/lorvane-tally-desk    a symbolic link to it; Qt resolves the link, so the
#                                      application path stays the folder above
#   <prefix>/bin/tally-check           needs nothing beside it
#   <prefix>/share/applications/       the desktop entry, so that menus list the program
#   <prefix>/share/icons/hicolor/      the icon, in the folder of its size
#   <prefix>/share/man/man1/           the manual pages of both commands, compressed
#   <prefix>/share/bash-completion/, zsh/, fish/
#                                      tally-check's completion for the three shells
#   <prefix>/share/doc/tally-check/, lorvane-tally-desk/
#                                      each package's copyright file and Debian changelog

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
# Every file belongs to one package's component: tally-check's or the window's (desk).
install(TARGETS lorvane-tally-desk RUNTIME DESTINATION ${TALLY_INSTALL_APPDIR} COMPONENT desk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/program/ DESTINATION ${TALLY_INSTALL_APPDIR}
  COMPONENT desk PATTERN .keep EXCLUDE)
install(TARGETS tally-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tally-check)
# A stripped install (the packages: CPACK_STRIP_FILES) also drops the compilers' .comment
# notes, as Debian's dh_strip does; strip alone keeps them.
find_program(TALLY_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
foreach(program tally-check lorvane-tally-desk)
  if(program STREQUAL tally-check)
    set(dir ${CMAKE_INSTALL_BINDIR})
    set(component tally-check)
  else()
    set(dir ${TALLY_INSTALL_APPDIR})
    set(component desk)
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${TALLY_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${program}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy could not drop the .comment section of ${program}\")
      endif()
    endif()" COMPONENT ${component})
endforeach()

# The link is made in the build folder and installed as a link; its target is relative,
# so the tree works under any prefix and inside a package.
file(RELATIVE_PATH tally_link_target "/p/${CMAKE_INSTALL_BINDIR}"
     "/p/${TALLY_INSTALL_APPDIR}/lorvane-tally-desk")
set(tally_link ${PROJECT_BINARY_DIR}/install-links/lorvane-tally-desk)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-links)
file(CREATE_LINK ${tally_link_target} ${tally_link} SYMBOLIC)
install(FILES ${tally_link} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desk)

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/lorvane-tally-desk.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desk)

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
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${width}x${width}/apps COMPONENT desk)
  else()
    install(FILES ${png} RENAME lorvane-tally-desk.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps COMPONENT desk)
  endif()
endforeach()

# The Debian changelog names the package's version and release date: the manual pages carry
# that date, and the package that version.
set(tally_changelog ${PROJECT_SOURCE_DIR}/docs/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tally_changelog})
file(READ ${tally_changelog} tally_changelog_text)
if(NOT tally_changelog_text MATCHES "^lorvane-tally-desk \\(([^)]+)-([^)-]+)\\)")
  message(FATAL_ERROR "${tally_changelog} does not begin with a lorvane-tally-desk entry")
endif()
set(TALLY_DEBIAN_UPSTREAM ${CMAKE_MATCH_1})
set(TALLY_DEBIAN_RELEASE ${CMAKE_MATCH_2})
if(NOT TALLY_DEBIAN_UPSTREAM STREQUAL PROJECT_VERSION)
  message(WARNING "${tally_changelog} begins with version ${TALLY_DEBIAN_UPSTREAM}, the project "
                  "is ${PROJECT_VERSION}: add an entry for it")
endif()
if(NOT tally_changelog_text MATCHES "\n -- [^\n]*>  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) ")
  message(FATAL_ERROR "${tally_changelog}: no date in the first entry's trailer line")
endif()
set(tally_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND tally_months ${CMAKE_MATCH_2} tally_month)
math(EXPR tally_month "${tally_month} + 1")
string(LENGTH "${tally_month}" tally_month_digits)
string(LENGTH "${CMAKE_MATCH_1}" tally_day_digits)
if(tally_month_digits EQUAL 1)
  set(tally_month 0${tally_month})
endif()
set(tally_day ${CMAKE_MATCH_1})
if(tally_day_digits EQUAL 1)
  set(tally_day 0${tally_day})
endif()
set(TALLY_MAN_DATE "${CMAKE_MATCH_3}-${tally_month}-${tally_day}")

# The manual pages and the changelog are installed compressed, as Debian wants them; gzip -n
# leaves out the name and time, so the same sources give the same bytes.
find_program(TALLY_GZIP gzip REQUIRED)
set(tally_doc_dir ${PROJECT_BINARY_DIR}/doc)
set(tally_man_pages)
foreach(page tally-check lorvane-tally-desk)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1.in ${tally_doc_dir}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${tally_doc_dir}/${page}.1.gz
    COMMAND ${TALLY_GZIP} -9nkf ${page}.1
    DEPENDS ${tally_doc_dir}/${page}.1
    WORKING_DIRECTORY ${tally_doc_dir}
    COMMENT "Compressing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND tally_man_pages ${tally_doc_dir}/${page}.1.gz)
endforeach()
configure_file(${tally_changelog} ${tally_doc_dir}/changelog.Debian COPYONLY)
add_custom_command(OUTPUT ${tally_doc_dir}/changelog.Debian.gz
  COMMAND ${TALLY_GZIP} -9nkf changelog.Debian
  DEPENDS ${tally_doc_dir}/changelog.Debian
  WORKING_DIRECTORY ${tally_doc_dir}
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(installed_docs ALL DEPENDS ${tally_man_pages} ${tally_doc_dir}/changelog.Debian.gz)

install(FILES ${tally_doc_dir}/tally-check.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT tally-check)
install(FILES ${tally_doc_dir}/lorvane-tally-desk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT desk)
# Each package has its own folder under doc/ with the copyright file, and, only in the
# package (a plain `cmake --install` leaves these components out), its changelog and the
# lintian findings it answers for.
foreach(package tally-check lorvane-tally-desk)
  if(package STREQUAL tally-check)
    set(component tally-check)
  else()
    set(component desk)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${tally_doc_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component}-debian EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/${package}.lintian-overrides RENAME ${package}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    COMPONENT ${component}-debian EXCLUDE_FROM_ALL)
endforeach()

# Shell completion for tally-check, where each shell looks for the completion of a command
# it meets (bash-completion loads it on first use).
set(tally_completion ${PROJECT_SOURCE_DIR}/resources/completion)
install(FILES ${tally_completion}/bash/tally-check
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tally-check)
install(FILES ${tally_completion}/zsh/_tally-check
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT tally-check)
install(FILES ${tally_completion}/fish/tally-check.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT tally-check)

# The Debian packages: `cpack -G DEB` in the build folder makes both.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvane-tally-desk)
set(CPACK_PACKAGE_VENDOR Quorvanta)
set(CPACK_PACKAGE_CONTACT "Quorvanta <support@quorvanta.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL tally-check tally-check-debian desk desk-debian)
foreach(component tally-check tally-check-debian desk desk-debian)
  string(TOUPPER ${component} name)
  if(component MATCHES "^tally-check")
    set(CPACK_COMPONENT_${name}_GROUP check)
  else()
    set(CPACK_COMPONENT_${name}_GROUP desk)
  endif()
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision, as in the changelog: the packages are built apart from their source.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TALLY_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorvanta.example/")
find_program(TALLY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALLY_DPKG_SHLIBDEPS)
  # Versioned dependencies on the libraries each package's executables link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_CHECK_PACKAGE_DEPENDS "libstdc++6, libc6")
  set(CPACK_DEBIAN_DESK_PACKAGE_DEPENDS
      "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libstdc++6, libc6")
endif()

# Lines of at most 80 characters, as the packages' control files want them; the first
# line is the synopsis.
set(CPACK_DEBIAN_CHECK_PACKAGE_NAME tally-check)
set(CPACK_DEBIAN_CHECK_DESCRIPTION [[tell which paths of a list of files and folders exist
tally-check tells which files and folders of a long list exist, for scripts and
servers without a display. It reads plain-text lists (CR LF, LF- or
NUL-terminated, also from pipes), walks folder trees, tests every path, and
writes the paths that exist, those that do not, and those the file system could
not tell about. Lists range from a few paths up to millions, on local disks and
network shares alike.

It runs the same check as the Lorvane Tally Desk window, without Qt or X.]])

set(CPACK_DEBIAN_DESK_PACKAGE_NAME lorvane-tally-desk)
set(CPACK_DEBIAN_DESK_DESCRIPTION [[tell which files and folders of a path list exist, in a window
Lorvane Tally Desk for Marked Path Lists tells which files and folders of a
long list exist. Its window builds a Files list and a Folders list from file
dialogs, folder trees, drag and drop and plain-text list files, tests every
path, and saves the paths that exist and those that do not as text files.
Lists range from a few paths up to millions.

The same check for scripts and servers is in the package tally-check.]])
# The window asks for Arial by name; Liberation Sans has the same metrics, so the fixed
# layout fits. Qt's Wayland platform lets the window run natively in a Wayland session
# rather than through XWayland.
set(CPACK_DEBIAN_DESK_PACKAGE_RECOMMENDS "tally-check (= ${PROJECT_VERSION}-${TALLY_DEBIAN_RELEASE}), fonts-liberation, qt6-wayland")
include(CPack)
