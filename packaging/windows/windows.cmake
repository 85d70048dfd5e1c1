# The game on Windows: beside the programs, the DLLs they need and Qt's
# Windows platform plugin; two packages through CPack, an NSIS installer
# (mozaika-<version>-setup.exe) and a portable zip. The installer leaves a mark
# beside the programs, so that the installed game plays in the player's
# folder; the zip has none and plays where it is unpacked.

set(windows_prefix "${MOZAIKA_WINDOWS_PREFIX}")
if(NOT windows_prefix)
  get_filename_component(windows_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
endif()
# Where the compiler keeps its own runtime DLLs.
set(compiler_runtime "")
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(found "${found}" DIRECTORY)
  list(APPEND compiler_runtime "${found}")
endforeach()
find_program(MOZAIKA_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump objdump REQUIRED)
set(platform_plugin "${windows_prefix}/plugins/platforms/qwindows.dll")
if(NOT EXISTS "${platform_plugin}")
  message(FATAL_ERROR "Qt's Windows platform plugin is not in ${windows_prefix}/plugins/platforms")
endif()

install(FILES "${platform_plugin}" DESTINATION ${MOZAIKA_PROGRAM_DIR}/platforms)
# Only what the programs and the plugin import, read from their import
# tables when installing.
install(CODE "
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows/runtime_dlls.cmake\")
  mozaika_runtime_dlls(dlls OBJDUMP \"${MOZAIKA_OBJDUMP}\"
    FILES \"$<TARGET_FILE:mozaika>\" \"$<TARGET_FILE:mozaika-pictures>\" \"${platform_plugin}\"
    DIRECTORIES \"${windows_prefix}/bin\" ${compiler_runtime})
  file(INSTALL \${dlls} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${MOZAIKA_PROGRAM_DIR}\")")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES copyright DESTINATION . RENAME COPYRIGHT.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME mozaika)
set(CPACK_PACKAGE_VENDOR "Mozaika developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Мозаика: picture mosaic puzzle game")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Mozaika")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Mozaika")
set(CPACK_PACKAGE_EXECUTABLES mozaika "Мозаика")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
# Each package's file name; the zip unpacks into a folder of its name.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package_names.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"NSIS\")
  set(CPACK_PACKAGE_FILE_NAME \"mozaika-${PROJECT_VERSION}-setup\")
else()
  set(CPACK_PACKAGE_FILE_NAME \"mozaika-${PROJECT_VERSION}-portable\")
endif()
")

set(install_mark "${MOZAIKA_INSTALL_MARK}")
string(REPLACE "/" "\\\\" install_mark "${install_mark}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Мозаика")
set(CPACK_NSIS_DISPLAY_NAME "Мозаика")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_INSTALLED_ICON_NAME "mozaika.exe")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/${app_id}.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/icons/${app_id}.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer for the 64-bit game (it runs where the game runs), with
# the Russian names of the installer and its shortcuts in Unicode.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "FileOpen $0 \\\"$INSTDIR\\\\${install_mark}\\\" w\n  FileClose $0")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Delete \\\"$INSTDIR\\\\${install_mark}\\\"")
include(CPack)
