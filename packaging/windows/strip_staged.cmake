# Run by CPack once it has staged the Windows install tree: strips the
# debugging sections of every program and DLL there. CPack strips the
# programs it built; the runtime DLLs (the compiler's, Qt's, libjpeg's) are
# installed as files, and debugging sections are most of their size
# (libstdc++'s 24 MB of 26). The players need none of them.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${CPACK_MOZAIKA_STRIP}" --strip-unneeded "${binary}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot strip ${binary}")
  endif()
endforeach()
