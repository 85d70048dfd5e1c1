# The publisher, as a program's properties and «Приложения и возможности»
# show it.
set(MOZAIKA_PUBLISHER "Разработчики «Мозаики»")

# Gives a Windows program its icon, its manifest and its version resource.
#   mozaika_windows_resources(<target> <description>)
function(mozaika_windows_resources target description)
  set(MOZAIKA_PROGRAM ${target})
  set(MOZAIKA_DESCRIPTION "${description}")
  set(MOZAIKA_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/org.mozaika.Mozaika.ico")
  set(MOZAIKA_MANIFEST "${PROJECT_SOURCE_DIR}/packaging/windows/mozaika.manifest")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()
