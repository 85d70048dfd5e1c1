# The game on Windows: beside the programs, the DLLs they need and Qt's
# Windows platform plugin; two packages (windows_packages), an installer from
# our own template (NSIS.template.in) and a portable zip. The installer leaves a mark
# beside the programs, so that the installed game plays in the player's
# folder; the zip has none and plays where it is unpacked.

set(windows_prefix "${MOZAIKA_WINDOWS_PREFIX}") # from the toolchain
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

install(TARGETS mozaika-helper RUNTIME DESTINATION ${MOZAIKA_PROGRAM_DIR})
# Qt's own words in Russian (file dialogs, standard buttons): the same file
# on every system, from Debian's Qt translations.
find_file(MOZAIKA_QT_RUSSIAN qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES "${MOZAIKA_QT_RUSSIAN}" DESTINATION ${MOZAIKA_PROGRAM_DIR}/translations)
install(FILES "${platform_plugin}" DESTINATION ${MOZAIKA_PROGRAM_DIR}/platforms)
# Only what the programs and the plugin import, read from their import
# tables when installing.
install(CODE "
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows/runtime_dlls.cmake\")
  mozaika_runtime_dlls(dlls OBJDUMP \"${MOZAIKA_OBJDUMP}\"
    FILES \"$<TARGET_FILE:mozaika>\" \"$<TARGET_FILE:mozaika-pictures>\" \"$<TARGET_FILE:mozaika-pictures-gui>\"
          \"$<TARGET_FILE:mozaika-helper>\"
          \"${platform_plugin}\"
    DIRECTORIES \"${windows_prefix}/bin\" ${compiler_runtime})
  file(INSTALL \${dlls} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${MOZAIKA_PROGRAM_DIR}\")")
# The text files as Notepad reads them on every Windows: UTF-8 with a byte
# order mark and CR LF line ends; the credits with a Russian summary first.
string(ASCII 239 187 191 byte_order_mark)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${CMAKE_CURRENT_SOURCE_DIR}/windows/credits-ru.txt ${CMAKE_CURRENT_SOURCE_DIR}/copyright
             ${CMAKE_CURRENT_SOURCE_DIR}/windows/readme-ru.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windows/credits-ru.txt credits_ru)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/copyright credits)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windows/readme-ru.txt readme_ru)
foreach(text licence credits_ru credits readme_ru)
  string(REPLACE "\r\n" "\n" ${text} "${${text}}")
  string(REPLACE "\n" "\r\n" ${text} "${${text}}")
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt "${licence}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/COPYRIGHT.txt "${byte_order_mark}${credits_ru}${credits}")
# Which of the four programs to start, in Russian, for the zip above all.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/Прочтите.txt" "${byte_order_mark}${readme_ru}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/COPYRIGHT.txt
              "${CMAKE_CURRENT_BINARY_DIR}/Прочтите.txt" DESTINATION .)

# The two packages, made by CPack from the installed tree: a portable zip
# (ZIP) and the installer (NSIS, from our own template NSIS.template.in).
# Every program and DLL is stripped of its debugging sections: CPack strips
# the programs; the runtime DLLs, installed as files, are stripped by
# strip_staged.cmake once CPack has staged them.
find_program(MOZAIKA_MAKENSIS NAMES makensis REQUIRED)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME mozaika)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${MOZAIKA_PUBLISHER}")
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/windows/strip_staged.cmake)
set(CPACK_MOZAIKA_STRIP ${CMAKE_STRIP})
# Each generator's file name (mozaika-<version>-portable.zip, -setup.exe).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/package_names.cmake)
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(CPACK_NSIS_EXECUTABLE ${MOZAIKA_MAKENSIS})
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -V2)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/org.mozaika.Mozaika.ico)
set(CPACK_NSIS_MUI_UNIICON ${CPACK_NSIS_MUI_ICON})
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer-side.bmp)
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP})
set(CPACK_MOZAIKA_TITLE ${MOZAIKA_TITLE})
string(REPLACE "/" "\\" CPACK_MOZAIKA_INSTALL_MARK "${MOZAIKA_INSTALL_MARK}")
include(CPack)

add_custom_target(windows_packages
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${PROJECT_BINARY_DIR}/package -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/package_sizes.cmake
  DEPENDS mozaika mozaika-pictures mozaika-pictures-gui mozaika-helper
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  VERBATIM)
