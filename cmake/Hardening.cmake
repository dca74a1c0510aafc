# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): fortified functions, the stack protector, a
# read-only relocation table bound at start (relro, bindnow), control-flow protection and
# format checks. They apply to every target, so the packages, the tests and the
# benchmarks run the same code. The build type keeps choosing optimisation and debug
# information, and -D_FORTIFY_SOURCE, which needs optimisation, is left out of Debug.

option(TALLY_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(TALLY_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TALLY_HARDENING)
  return()
endif()
if(NOT TALLY_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (Debian: dpkg-dev): built without hardening flags")
  return()
endif()

function(tally_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TALLY_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # What the build type and the source folder decide stays theirs.
  list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

tally_buildflags(CPPFLAGS tally_cppflags)
tally_buildflags(CXXFLAGS tally_cxxflags)
tally_buildflags(LDFLAGS tally_ldflags)
foreach(flag IN LISTS tally_cppflags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(${tally_cxxflags})
add_link_options(${tally_ldflags})
message(STATUS "Hardening: ${tally_cppflags} ${tally_cxxflags} ${tally_ldflags}")
