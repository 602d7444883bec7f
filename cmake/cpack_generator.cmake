# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE, set in cmake/package.cmake): which
# builds and components each package holds, and its file name.
if(CPACK_GENERATOR STREQUAL "DEB")
  # cantorix_<version>_amd64.deb: the system layout under /usr.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_CANTORIX_DEB_PROJECTS}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Without the ldconfig scripts CPack adds for the plug-ins below /usr/lib.
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_without_ldconfig.cmake)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # Cantorix-<version>-windows.zip: one folder of that name with the Windows files.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_CANTORIX_ZIP_PROJECTS}")
  set(CPACK_PACKAGE_FILE_NAME "Cantorix-${CPACK_PACKAGE_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES OFF)
endif()
