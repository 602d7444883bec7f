# Run by cpack after it has made the Debian package (CPACK_POST_BUILD_SCRIPTS, set in
# cmake/cpack_generator.cmake). CPack adds postinst and postrm scripts that call ldconfig to
# every package with a shared object in or just below /usr/lib; the plug-ins there (lib/vst,
# lib/clap) are loaded by hosts, not by the dynamic linker, so the package needs no such
# scripts (lintian: maintscript-calls-ldconfig). The package is rebuilt without them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  foreach(script postinst postrm)
    set(file "${tree}/DEBIAN/${script}")
    if(EXISTS "${file}")
      file(STRINGS "${file}" lines)
      # Only scripts that do nothing but call ldconfig (as CPack writes them) are dropped.
      list(FILTER lines EXCLUDE REGEX "^(#!.*|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
      if(lines)
        message(FATAL_ERROR "${package}: ${script} does more than call ldconfig: ${lines}")
      endif()
      file(REMOVE "${file}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not rebuild ${package}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
