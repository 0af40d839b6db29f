# kelvaros_manifest(TARGET): the Windows program TARGET carries its
# application manifest as resource 1 of type 24 (RT_MANIFEST), through a
# generated resource script naming the file: winui/program.manifest for a
# window program (WIN32_EXECUTABLE: DPI awareness, common controls 6),
# winui/console.manifest for a console program.
function(kelvaros_manifest target)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(window_program ${target} WIN32_EXECUTABLE)
  if(window_program)
    set(manifest "${CMAKE_SOURCE_DIR}/winui/program.manifest")
  else()
    set(manifest "${CMAKE_SOURCE_DIR}/winui/console.manifest")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc")
  file(WRITE "${script}.in"
    "// Generated: the application manifest.\n1 24 \"${manifest}\"\n")
  configure_file("${script}.in" "${script}" COPYONLY)
  target_sources(${target} PRIVATE "${script}")
  set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${manifest}")
endfunction()
