# What Cantorix installs and packages (through cmake/install.cmake's functions), the documents
# the build generates, and the packages (CPack):
#   build/release/packages/cantorix_<version>_amd64.deb      the system layout under /usr
#   build/release/packages/Cantorix-<version>-windows.zip    the windows component of the two
#                                                            mingw builds and of this one
# `./run package` makes both; `./run test` checks them (tests/package/check.sh).
#
# Plug-in formats: each format's product is wired here with one line (see cantorix_install_plugin
# in cmake/install.cmake); the packages then carry it with no further change. The same lines in
# the mingw builds put the Windows binaries into the zip. A format a build does not make (LV2 on
# Windows, VST 3 and CLAP in the 32-bit build) has no target there.

# ---- Products -----------------------------------------------------------------------------------
cantorix_install_plugin(KIND vst2 TARGET cantorix_vst)
if(TARGET cantorix_lv2)
  cantorix_install_plugin(KIND lv2 TARGET cantorix_lv2 BUNDLE $<TARGET_FILE_DIR:cantorix_lv2_dsp>)
endif()
if(TARGET cantorix_vst3)
  if(CANTORIX_WINDOWS)
    cantorix_install_plugin(KIND vst3 TARGET cantorix_vst3)
  else()
    cantorix_install_plugin(KIND vst3 TARGET cantorix_vst3_bundle BUNDLE ${CANTORIX_VST3_BUNDLE})
  endif()
endif()
if(TARGET cantorix_clap)
  cantorix_install_plugin(KIND clap TARGET cantorix_clap)
endif()
if(CANTORIX_WINDOWS)
  # Each Windows binary's version resource (its file properties), from the project's version.
  foreach(format vst:VST_2 vst3:VST_3 clap:CLAP)
    string(REGEX REPLACE ":.*" "" target cantorix_${format})
    string(REGEX REPLACE ".*:" "" CANTORIX_FORMAT_NAME ${format})
    string(REPLACE "_" " " CANTORIX_FORMAT_NAME ${CANTORIX_FORMAT_NAME})
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    get_target_property(suffix ${target} SUFFIX)
    if(NOT suffix)
      set(suffix .dll)
    endif()
    set(CANTORIX_DLL_NAME ${name}${suffix})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/cantorix_version.rc.in
      ${CMAKE_BINARY_DIR}/generated/${target}_version.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/${target}_version.rc)
  endforeach()
  # One validator per width: a 32-bit program loads only the 32-bit DLL, a 64-bit one only the
  # 64-bit DLL; each checks the DLL of its width beside it by default.
  if(TARGET cantorix-validate)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      cantorix_install_program(TARGET cantorix-validate WINDOWS_NAME cantorix-validate64.exe)
    else()
      cantorix_install_program(TARGET cantorix-validate WINDOWS_NAME cantorix-validate.exe)
    endif()
  endif()
  return()
endif()
if(TARGET cantorix)
  cantorix_install_program(TARGET cantorix)
endif()

# ---- Documents ----------------------------------------------------------------------------------
# build/<dir>/docs: manual.md beside the panel picture it shows, the man page, the changelog.
# Not in sanitizer or fuzzing builds (which are never installed).
if(CANTORIX_SANITIZE OR CANTORIX_FUZZ OR NOT TARGET cantorix OR NOT TARGET cantorix_vst)
  return()
endif()
set(docs ${CMAKE_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${docs})
configure_file(${CMAKE_SOURCE_DIR}/docs/manual.md ${docs}/manual.md COPYONLY)

# The panel picture: the editor's own headless snapshot, with a scale chosen so that the keyboard
# shows one. Drawn by the target that holds the snapshot (today the edit verb of cantorix).
set(CANTORIX_SNAPSHOT_COMMAND $<TARGET_FILE:cantorix> edit --snapshot)
add_custom_command(OUTPUT ${docs}/cantorix-panel.png
  COMMAND ${CANTORIX_SNAPSHOT_COMMAND} ${docs}/cantorix-panel.png --quiet
    --plugin $<TARGET_FILE:cantorix_vst> --set "Scale#1=MINOR" --set Key=A
  DEPENDS cantorix cantorix_vst
  COMMENT "Drawing the panel picture of the manual"
  VERBATIM)

# The man page, from `cantorix --help` and `--version` (help2man), with docs/cantorix.h2m for
# the sections a help text has not (files, see also).
find_program(CANTORIX_HELP2MAN help2man)
if(NOT CANTORIX_HELP2MAN)
  message(FATAL_ERROR "the man page needs help2man (./run deps installs it)")
endif()
add_custom_command(OUTPUT ${docs}/cantorix.1.gz
  COMMAND ${CANTORIX_HELP2MAN} --no-info --section 1
    --name "command-line host of the Cantorix pitch corrector"
    --source "Cantorix ${PROJECT_VERSION}" --manual "Cantorix"
    --include ${CMAKE_SOURCE_DIR}/docs/cantorix.h2m
    --output ${docs}/cantorix.1 $<TARGET_FILE:cantorix>
  COMMAND gzip -9nf ${docs}/cantorix.1
  DEPENDS cantorix ${CMAKE_SOURCE_DIR}/docs/cantorix.h2m
  COMMENT "Writing the man page cantorix(1)"
  VERBATIM)

# The changelog (Debian's format, as a native package's /usr/share/doc/cantorix/changelog.gz).
configure_file(${CMAKE_SOURCE_DIR}/docs/changelog.in ${docs}/changelog @ONLY)
add_custom_command(OUTPUT ${docs}/changelog.gz
  COMMAND gzip -9nkf ${docs}/changelog
  DEPENDS ${docs}/changelog
  VERBATIM)

add_custom_target(cantorix_docs ALL
  DEPENDS ${docs}/cantorix-panel.png ${docs}/cantorix.1.gz ${docs}/changelog.gz)
# docs/ keeps a copy of the picture, for the manual's link in the source tree: the drawn one.
add_test(NAME docs_panel_picture
  COMMAND ${CMAKE_COMMAND} -DCOMMITTED=${CMAKE_SOURCE_DIR}/docs/cantorix-panel.png
    -DDRAWN=${docs}/cantorix-panel.png -P ${CMAKE_SOURCE_DIR}/tests/layout/check_panel_picture.cmake)

cantorix_install_doc(KIND man FILES ${docs}/cantorix.1.gz)
cantorix_install_doc(KIND doc FILES
  ${CMAKE_SOURCE_DIR}/docs/manual.md ${docs}/cantorix-panel.png ${docs}/changelog.gz
  ${CMAKE_SOURCE_DIR}/docs/copyright)

# The Windows archive's own files.
configure_file(${CMAKE_SOURCE_DIR}/docs/README-windows.txt ${docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${docs}/README.txt ${docs}/LICENSE.txt DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
# The manual with its picture beside it, as its link wants it.
install(FILES ${CMAKE_SOURCE_DIR}/docs/manual.md ${docs}/cantorix-panel.png
  DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)

# ---- Packages (CPack) ---------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME cantorix)
set(CPACK_PACKAGE_VENDOR "Velmora Professional")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time pitch corrector for a monophonic voice")
# (Lines of at most 79 characters, as Debian's control files want them.)
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Cantorix tracks the pitch of a sung or spoken voice and moves it to the nearest"
  "note of a key and scale, of a user scale, or to the note played on a MIDI"
  "keyboard, by an adjustable amount and with an adjustable glide."
  ""
  "This package holds the plug-in for Linux hosts as VST 2, LV2, VST 3 and CLAP,"
  "with its editor; the command-line host cantorix, which renders, analyses and"
  "checks audio files through the plug-in; and the user manual.")
set(CPACK_PACKAGE_CONTACT "Velmora Professional <cantorix@velmora.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Each generator packages its own components (cmake/cpack_generator.cmake chooses by generator):
# the Debian package this build's system layout, the zip the windows component of the mingw
# builds (CANTORIX_WIN32_BUILD, CANTORIX_WIN64_BUILD, which ./run names) and of this build.
set(CPACK_CANTORIX_DEB_PROJECTS ${CMAKE_BINARY_DIR} Cantorix system /)
set(CPACK_CANTORIX_ZIP_PROJECTS "")
foreach(bits 32 64)
  if(CANTORIX_WIN${bits}_BUILD)
    list(APPEND CPACK_CANTORIX_ZIP_PROJECTS ${CANTORIX_WIN${bits}_BUILD} Cantorix windows /)
  endif()
endforeach()
set(CPACK_GENERATOR DEB)
if(CPACK_CANTORIX_ZIP_PROJECTS)
  list(APPEND CPACK_CANTORIX_ZIP_PROJECTS ${CMAKE_BINARY_DIR} Cantorix windows /)
  list(APPEND CPACK_GENERATOR ZIP)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator.cmake)
include(CPack)

# What tests/package/check.sh needs to know of this build.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package_check.env CONTENT
"VERSION='${PROJECT_VERSION}'
CANTORIX='$<TARGET_FILE:cantorix>'
PLUGIN='$<TARGET_FILE:cantorix_vst>'
PACKAGES='${CPACK_OUTPUT_FILE_PREFIX}'
")
