# Installing Cantorix: the version header, the two install layouts and the one function through
# which every product is installed and packaged.
#
# Layouts, each an install component of the native (Linux) build:
#   user     the default of `cmake --install` and of `./run install`: under the user's home
#            (CMAKE_INSTALL_PREFIX defaults to $HOME), where hosts look without configuration:
#              .vst/Cantorix.so, .lv2/, .vst3/, .clap/, .local/bin/,
#              .local/share/man/man1/, .local/share/doc/cantorix/
#            (~/.vst is the VST 2 folder that REAPER, Bitwig Studio, Carla, Qtractor and Zrythm
#            scan by default; a second copy or link in ~/.lxvst would be listed twice by hosts that
#            scan both. Ardour's default VST 2 path has no folder in the home at all: it finds
#            the LV2 and VST 3 bundles of this layout, or ~/.vst once the user adds it.)
#   system   `./run install --prefix DIR` or `--system` (/usr/local), `cmake --install BUILD
#            --component system --prefix DIR`, and the Debian package (prefix /usr):
#              lib/vst, lib/lv2, lib/vst3, lib/clap, bin, share/man/man1, share/doc/cantorix
# and one component of every build:
#   windows  the Windows archive: the mingw builds install their binaries into it (flat, the
#            bundles as folders), the native build the README and the licence; cmake/package.cmake
#            gathers the three builds into Cantorix-<version>-windows.zip.
# The system and windows components are excluded from a plain `cmake --install`.
#
# Every install writes the build's install_manifest_<component>.txt; `./run install` keeps it in
# the install root and `./run uninstall` removes exactly the files listed there.

# ---- The version header -------------------------------------------------------------------------
set(CANTORIX_COPYRIGHT "Copyright (c) 2026 Velmora Professional")
set(CANTORIX_LICENSE "MIT")

# ---- Destinations, relative to the install prefix ----------------------------------------------
set(CANTORIX_USER_DIR_vst2 .vst)
set(CANTORIX_USER_DIR_lv2 .lv2)
set(CANTORIX_USER_DIR_vst3 .vst3)
set(CANTORIX_USER_DIR_clap .clap)
set(CANTORIX_USER_DIR_bin .local/bin)
set(CANTORIX_USER_DIR_man .local/share/man)
set(CANTORIX_USER_DIR_doc .local/share/doc/cantorix)

set(CANTORIX_SYSTEM_DIR_vst2 lib/vst)
set(CANTORIX_SYSTEM_DIR_lv2 lib/lv2)
set(CANTORIX_SYSTEM_DIR_vst3 lib/vst3)
set(CANTORIX_SYSTEM_DIR_clap lib/clap)
set(CANTORIX_SYSTEM_DIR_bin bin)
set(CANTORIX_SYSTEM_DIR_man share/man)
set(CANTORIX_SYSTEM_DIR_doc share/doc/cantorix)

# The default prefix is the home folder (of whoever configures first), also in a build folder
# that was configured before this default existed (still CMake's own /usr/local, never chosen).
if(NOT CANTORIX_WINDOWS AND DEFINED ENV{HOME} AND (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR
    (NOT DEFINED CACHE{CANTORIX_INSTALL_PREFIX_CHOSEN} AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")))
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH
    "Install prefix: the user's home for the default (user) layout" FORCE)
endif()
set(CANTORIX_INSTALL_PREFIX_CHOSEN ON CACHE INTERNAL "the install prefix has been defaulted once")

# The installed host finds the installed VST 2 binary from its own folder.
set(CANTORIX_PLUGIN_DIRS_FROM_BIN "")
foreach(layout SYSTEM USER)
  file(RELATIVE_PATH rel /prefix/${CANTORIX_${layout}_DIR_bin} /prefix/${CANTORIX_${layout}_DIR_vst2})
  string(APPEND CANTORIX_PLUGIN_DIRS_FROM_BIN "\"${rel}/\", ")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/cantorix_version.h.in
  ${CMAKE_BINARY_DIR}/generated/cantorix_version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

# ---- The one function ---------------------------------------------------------------------------
# cantorix_install_plugin(KIND vst2|lv2|vst3|clap TARGET <target> [BUNDLE <folder>])
#
# Installs one plug-in format's product into both layouts (native build) or into the Windows
# archive (mingw builds); the Debian package and the zip pick it up from there, nothing else is
# needed. A single binary (VST 2, CLAP) is given by its TARGET. A bundle (LV2, VST 3) is a folder
# of the build, given as BUNDLE (a path or a generator expression, e.g.
# "$<TARGET_FILE_DIR:cantorix_lv2>" for a folder that holds the binary itself); it is installed
# as that folder with all it holds, TARGET being the target that builds it.
#   cantorix_install_plugin(KIND vst2 TARGET cantorix_vst)
#   cantorix_install_plugin(KIND clap TARGET cantorix_clap)
#   cantorix_install_plugin(KIND lv2  TARGET cantorix_lv2  BUNDLE $<TARGET_FILE_DIR:cantorix_lv2_dsp>)
#   cantorix_install_plugin(KIND vst3 TARGET cantorix_vst3_bundle BUNDLE ${CANTORIX_VST3_BUNDLE})
# Native build: <user dir>/<name> and <system dir>/<name> (the table above). Windows builds:
# <name> at the top of the archive; a VST 3 module given without BUNDLE goes into
# Cantorix.vst3/Contents/x86_64-win/ there. Plug-in binaries are installed without the execute bit.
function(cantorix_install_plugin)
  cmake_parse_arguments(P "" "KIND;TARGET;BUNDLE" "" ${ARGN})
  if(NOT P_KIND MATCHES "^(vst2|lv2|vst3|clap)$")
    message(FATAL_ERROR "cantorix_install_plugin: KIND must be vst2, lv2, vst3 or clap, not '${P_KIND}'")
  endif()
  if(NOT TARGET "${P_TARGET}")
    message(FATAL_ERROR "cantorix_install_plugin: '${P_TARGET}' is not a target")
  endif()
  set(data_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  if(CANTORIX_WINDOWS)
    if(P_BUNDLE)
      install(DIRECTORY "${P_BUNDLE}" DESTINATION . COMPONENT windows
        FILE_PERMISSIONS ${data_permissions})
    elseif(P_KIND STREQUAL "vst3")
      # The mingw build makes the module alone: the archive holds it in its bundle.
      install(FILES "$<TARGET_FILE:${P_TARGET}>" DESTINATION Cantorix.vst3/Contents/x86_64-win
        COMPONENT windows PERMISSIONS ${data_permissions})
    else()
      install(FILES "$<TARGET_FILE:${P_TARGET}>" DESTINATION . COMPONENT windows
        PERMISSIONS ${data_permissions})
    endif()
    return()
  endif()

  foreach(layout USER SYSTEM)
    set(dest ${CANTORIX_${layout}_DIR_${P_KIND}})
    string(TOLOWER ${layout} component)
    set(exclude "")
    if(layout STREQUAL "SYSTEM")
      set(exclude EXCLUDE_FROM_ALL)
    endif()
    if(P_BUNDLE)
      # A bundle's Windows modules (Contents/x86_64-win of the VST 3 bundle) go to the Windows
      # archive only.
      install(DIRECTORY "${P_BUNDLE}" DESTINATION ${dest} COMPONENT ${component} ${exclude}
        FILE_PERMISSIONS ${data_permissions} PATTERN "*-win" EXCLUDE)
      # A folder's binaries are stripped as a target's are (cmake --install --strip, CPack).
      install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
          get_filename_component(_name \"${P_BUNDLE}\" NAME)
          file(GLOB_RECURSE _binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dest}/\${_name}/*.so\")
          foreach(_binary IN LISTS _binaries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_binary}\"
              RESULT_VARIABLE _rc)
            if(NOT _rc EQUAL 0)
              message(FATAL_ERROR \"could not strip \${_binary}\")
            endif()
          endforeach()
        endif()" COMPONENT ${component} ${exclude})
    else()
      install(TARGETS ${P_TARGET} LIBRARY DESTINATION ${dest} PERMISSIONS ${data_permissions}
        COMPONENT ${component} ${exclude})
    endif()
  endforeach()

endfunction()

# cantorix_install_program(TARGET <target> [WINDOWS_NAME <file name>])
# A program: bin/ of both layouts (native build) or the top of the Windows archive, under
# WINDOWS_NAME when given.
function(cantorix_install_program)
  cmake_parse_arguments(P "" "TARGET;WINDOWS_NAME" "" ${ARGN})
  if(NOT TARGET "${P_TARGET}")
    message(FATAL_ERROR "cantorix_install_program: '${P_TARGET}' is not a target")
  endif()
  if(CANTORIX_WINDOWS)
    set(rename "")
    if(P_WINDOWS_NAME)
      set(rename RENAME ${P_WINDOWS_NAME})
    endif()
    install(PROGRAMS "$<TARGET_FILE:${P_TARGET}>" DESTINATION . ${rename} COMPONENT windows)
    return()
  endif()
  install(TARGETS ${P_TARGET} RUNTIME DESTINATION ${CANTORIX_USER_DIR_bin} COMPONENT user)
  install(TARGETS ${P_TARGET} RUNTIME DESTINATION ${CANTORIX_SYSTEM_DIR_bin} COMPONENT system
    EXCLUDE_FROM_ALL)
endfunction()

# cantorix_install_doc(KIND man|doc FILES <file>...)
# Documents of the native build: man pages (already compressed, into man/man1) or the manual and
# its files (into doc/cantorix) of both layouts.
function(cantorix_install_doc)
  cmake_parse_arguments(P "" "KIND" "FILES" ${ARGN})
  foreach(layout USER SYSTEM)
    string(TOLOWER ${layout} component)
    set(exclude "")
    if(layout STREQUAL "SYSTEM")
      set(exclude EXCLUDE_FROM_ALL)
    endif()
    if(P_KIND STREQUAL "man")
      set(dest ${CANTORIX_${layout}_DIR_man}/man1)
    else()
      set(dest ${CANTORIX_${layout}_DIR_doc})
    endif()
    install(FILES ${P_FILES} DESTINATION ${dest} COMPONENT ${component} ${exclude})
  endforeach()
endfunction()
