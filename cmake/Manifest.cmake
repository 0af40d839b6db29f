# kelvaros_manifest(TARGET): the Windows program TARGET carries the
# application manifest winui/program.manifest as resource 1 of type 24
# (RT_MANIFEST), through a generated resource script naming the file.
function(kelvaros_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(manifest "${CMAKE_SOURCE_DIR}/winui/program.manifest")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc")
  file(WRITE "${script}.in"
    "// Generated: the application manifest.\n1 24 \"${manifest}\"\n")
  configure_file("${script}.in" "${script}" COPYONLY)
  target_sources(${target} PRIVATE "${script}")
  set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${manifest}")
endfunction()
