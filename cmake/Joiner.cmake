# The joiner program that self-joining executables start with, and how a
# program carries it.
#
# Windows flavours build it from sfx/stub/ as kelvaros-joiner.exe; a program
# carries it as resource "BinaryFile" 141 (kelvaros_embed_joiner adds a
# generated resource script naming the built file). The native flavour cannot
# build a Windows program itself: it carries the file named by
# KELVAROS_JOINER_FILE (scripts/build.sh passes the i686 build's joiner),
# assembled into the program's read-only data; without one, self-joining
# splits are refused.
set(KELVAROS_JOINER_FILE "" CACHE FILEPATH
    "Native builds: the joiner program to carry (build/win32/kelvaros-joiner.exe)")

# kelvaros_embed_joiner(TARGET): TARGET carries the joiner program, and
# finds it with platform/embedded_joiner.h (the lookup that fits is built
# into TARGET). Defines KELVAROS_HAS_JOINER for TARGET when it does.
function(kelvaros_embed_joiner target)
  if(WIN32)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/embedded_joiner_win32.cpp)
  else()
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/posix/embedded_joiner_posix.cpp)
  endif()
  if(WIN32)
    set(joiner "${CMAKE_BINARY_DIR}/kelvaros-joiner.exe")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_joiner.rc")
    file(WRITE "${script}.in"
      "// Generated: the joiner program, byte for byte.\n141 BinaryFile \"${joiner}\"\n")
    configure_file("${script}.in" "${script}" COPYONLY)
    target_sources(${target} PRIVATE "${script}")
    set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${joiner}")
    add_dependencies(${target} kelvaros-joiner)
    target_compile_definitions(${target} PRIVATE KELVAROS_HAS_JOINER=1)
  elseif(KELVAROS_JOINER_FILE)
    if(NOT EXISTS "${KELVAROS_JOINER_FILE}")
      message(FATAL_ERROR "KELVAROS_JOINER_FILE: no file at ${KELVAROS_JOINER_FILE}")
    endif()
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_joiner.c")
    file(WRITE "${source}.in"
      "/* Generated: the joiner program, byte for byte, in read-only data. */\n"
      "__asm__(\".section .rodata\\n\"\n"
      "        \".balign 16\\n\"\n"
      "        \".global kelvaros_joiner_begin\\n\"\n"
      "        \"kelvaros_joiner_begin:\\n\"\n"
      "        \".incbin \\\"${KELVAROS_JOINER_FILE}\\\"\\n\"\n"
      "        \".global kelvaros_joiner_end\\n\"\n"
      "        \"kelvaros_joiner_end:\\n\"\n"
      "        \".previous\\n\");\n")
    configure_file("${source}.in" "${source}" COPYONLY)
    target_sources(${target} PRIVATE "${source}")
    set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${KELVAROS_JOINER_FILE}")
    target_compile_definitions(${target} PRIVATE KELVAROS_HAS_JOINER=1)
  endif()
endfunction()
