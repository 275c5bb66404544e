# One version for everything: project(... VERSION) gives the shared libraries their VERSION and
# SONAME (the major number), the package its version, and ddhost and ddsim their --version
# through the generated header "qbx/Version.h".
set(QBX_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${QBX_GENERATED_INCLUDE}/qbx/Version.h @ONLY)

foreach(library qbxplatform QBXHartComps)
  set_target_properties(${library} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endforeach()
foreach(program ddhost ddsim)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${QBX_GENERATED_INCLUDE})
  endif()
endforeach()
