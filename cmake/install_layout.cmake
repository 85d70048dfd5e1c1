# Where everything is installed, for the install rules (packaging/) and for the
# programs, which find their data from where they are (startup/). On Linux as
# Debian lays out a small game: the programs where it keeps games, the data
# under share/mozaika, documents under share/doc/mozaika. On Windows
# everything in one folder, which the installer marks as installed (the
# portable zip is not).
include(GNUInstallDirs)
if(WIN32)
  set(MOZAIKA_PROGRAM_DIR "." CACHE PATH "Folder of the programs, under the prefix")
  set(MOZAIKA_DATA_DIR "." CACHE PATH "Folder of the picture library, under the prefix")
  set(MOZAIKA_INSTALL_MARK "mozaika.installed" CACHE STRING "What the installer leaves beside the data")
else()
  set(MOZAIKA_PROGRAM_DIR "games" CACHE PATH "Folder of the programs, under the prefix")
  set(MOZAIKA_DATA_DIR "${CMAKE_INSTALL_DATADIR}/mozaika" CACHE PATH "Folder of the picture library, under the prefix")
  set(MOZAIKA_INSTALL_MARK "Images" CACHE STRING "What an installed data folder holds")
endif()
file(RELATIVE_PATH MOZAIKA_DATA_FROM_PROGRAM "${CMAKE_INSTALL_PREFIX}/${MOZAIKA_PROGRAM_DIR}"
     "${CMAKE_INSTALL_PREFIX}/${MOZAIKA_DATA_DIR}")
if(MOZAIKA_DATA_FROM_PROGRAM STREQUAL "")
  set(MOZAIKA_DATA_FROM_PROGRAM ".")
endif()
