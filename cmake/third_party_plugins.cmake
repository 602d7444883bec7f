# Third-party plug-ins that tests and benchmarks render through, found where the system keeps
# them rather than at one fixed path: the standard plug-in folders under each system prefix
# (/usr/local and /usr: lib/<format>, lib/<multiarch>/<format>, lib64/<format>), the user's own
# (~/.<format>), and failing those the files of the Debian package that ships it (dpkg -L).
# Each result is a cache entry that a developer may point at another plug-in; it reads NOTFOUND
# when none is installed (the tests that need it then fail or skip, as each says).
#
#   cantorix_find_plugin(VAR FILE_NAME FOLDER PACKAGE DOC)
#     FILE_NAME  the plug-in's file or bundle folder name (ZamEQ2.clap, ZamComp.vst3)
#     FOLDER     the format's folder name (vst, vst3, clap, lv2)
#     PACKAGE    the Debian package that ships it (listed in ./run's PACKAGES)
function(cantorix_find_plugin var name folder package doc)
  find_file(${var} NAMES ${name}
    HINTS $ENV{HOME}/.${folder}
    PATH_SUFFIXES lib/${folder} lib/${CMAKE_LIBRARY_ARCHITECTURE}/${folder} lib64/${folder}
    DOC "${doc}"
    NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_SYSTEM_ENVIRONMENT_PATH)
  if(EXISTS "${${var}}")
    return()
  endif()
  find_program(CANTORIX_DPKG dpkg)
  if(CANTORIX_DPKG)
    execute_process(COMMAND ${CANTORIX_DPKG} -L ${package}
      OUTPUT_VARIABLE files ERROR_QUIET RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      string(REPLACE "\n" ";" files "${files}")
      foreach(file IN LISTS files)
        get_filename_component(file_name "${file}" NAME)
        if(file_name STREQUAL name AND EXISTS "${file}")
          set(${var} "${file}" CACHE FILEPATH "${doc}" FORCE)
          return()
        endif()
      endforeach()
    endif()
  endif()
  message(STATUS "${name} (${package}) not found: the tests that render through it cannot run")
endfunction()
