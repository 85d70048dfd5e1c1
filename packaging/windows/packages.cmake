# Makes the two Windows packages from an installed copy of the build, every
# program and DLL stripped of its debugging sections:
#   mozaika-<version>-portable.zip  unpack anywhere and play there
#   mozaika-<version>-setup.exe     the installer (installer.nsi.in)
# Run by the windows_packages target:
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DVERSION=<version> -DSTRIP=<strip>
#         -DMAKENSIS=<makensis> -DINSTALL_MARK=<mark> -P packages.cmake
# Prints each package's path and size; the installer's path last.
cmake_minimum_required(VERSION 3.22)
foreach(needed BUILD SOURCE VERSION TITLE STRIP MAKENSIS INSTALL_MARK)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "packages.cmake needs -D${needed}=...")
  endif()
endforeach()

set(out "${BUILD}/package")
set(portable_name "mozaika-${VERSION}-portable")
set(stage "${out}/${portable_name}")
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${stage}"
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Cannot install the build into ${stage}")
endif()

# Debugging sections are most of a MinGW runtime DLL's size (libstdc++'s 24
# MB of 26); the players need none of them.
file(GLOB_RECURSE binaries "${stage}/*.exe" "${stage}/*.dll")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${STRIP}" --strip-unneeded "${binary}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot strip ${binary}")
  endif()
endforeach()

# The portable zip: the folder itself, without the installer's mark.
set(zip "${out}/${portable_name}.zip")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip "${portable_name}"
                WORKING_DIRECTORY "${out}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Cannot make ${zip}")
endif()

# The installer's lists: each file put in place, and taken away again, the
# folders last and deepest first.
file(GLOB_RECURSE files RELATIVE "${stage}" "${stage}/*")
list(SORT files)
set(install_lines "")
set(uninstall_lines "")
set(folders "")
set(bytes 0)
set(current_folder "-")
foreach(relative IN LISTS files)
  get_filename_component(folder "${relative}" DIRECTORY)
  string(REPLACE "/" "\\" windows_relative "${relative}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT folder STREQUAL current_folder)
    string(APPEND install_lines "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    set(current_folder "${folder}")
    while(folder AND NOT folder IN_LIST folders)
      list(APPEND folders "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endif()
  string(APPEND install_lines "File \"${stage}/${relative}\"\n")
  string(APPEND uninstall_lines "Delete \"$INSTDIR\\${windows_relative}\"\n")
  file(SIZE "${stage}/${relative}" size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()
set(INSTALL_FILES "${out}/install-files.nsh")
set(UNINSTALL_FILES "${out}/uninstall-files.nsh")
file(WRITE "${INSTALL_FILES}" "${install_lines}")
file(WRITE "${UNINSTALL_FILES}" "${uninstall_lines}")

math(EXPR ESTIMATED_SIZE_KB "(${bytes} + 1023) / 1024")
math(EXPR SIZE_MB "(${bytes} + 524288) / 1048576")
set(OUTFILE "${out}/mozaika-${VERSION}-setup.exe")
set(ICON "${SOURCE}/packaging/icons/org.mozaika.Mozaika.ico")
set(SIDE_BITMAP "${SOURCE}/packaging/windows/installer-side.bmp")
set(LICENSE "${SOURCE}/LICENSE")
string(REPLACE "/" "\\" INSTALL_MARK "${INSTALL_MARK}")
configure_file("${SOURCE}/packaging/windows/installer.nsi.in" "${out}/installer.nsi" @ONLY)
execute_process(COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 "${out}/installer.nsi" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "makensis could not make the installer")
endif()

foreach(package "${zip}" "${OUTFILE}")
  file(SIZE "${package}" size)
  math(EXPR tenths "${size} * 10 / 1048576")
  math(EXPR whole "${tenths} / 10")
  math(EXPR tenth "${tenths} % 10")
  message("${package} (${whole}.${tenth} MB)")
endforeach()
