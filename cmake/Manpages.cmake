# Manual pages of ddhost and ddsim, made at build time by help2man from the programs' own --help
# and --version, so that the usage text is written once, in the program; gzipped as Debian keeps
# them. Without help2man (Debian package help2man) the pages are left out of build and install.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(STATUS "help2man not found: the manual pages of ddhost and ddsim are not built")
  return()
endif()

set(QBX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ddhost_MAN_NAME "the command-line and browser host of the QBXORV_Z110a0201 device-description component")
set(ddsim_MAN_NAME "a simulated HART radar level transmitter behind a HART-IP server")
set(pages)
foreach(program ddhost ddsim)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${QBX_MAN_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QBX_MAN_DIR}
    COMMAND ${HELP2MAN_EXECUTABLE} --no-info --section=1 --name=${${program}_MAN_NAME} --output=${page}
            $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program}
    COMMENT "Writing the manual page of ${program} from its --help"
    VERBATIM)
  list(APPEND pages ${page}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
