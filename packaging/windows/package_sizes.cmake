# Prints the path and size of each Windows package in FOLDER, the installer's
# last:  cmake -DFOLDER=<folder> -P package_sizes.cmake
file(GLOB zips "${FOLDER}/*-portable.zip")
file(GLOB installers "${FOLDER}/*-setup.exe")
if(NOT zips OR NOT installers)
  message(FATAL_ERROR "CPack made no zip or no installer in ${FOLDER}")
endif()
foreach(package IN LISTS zips installers)
  file(SIZE "${package}" size)
  math(EXPR tenths "${size} * 10 / 1048576")
  math(EXPR whole "${tenths} / 10")
  math(EXPR tenth "${tenths} % 10")
  message("${package} (${whole}.${tenth} MB)")
endforeach()
