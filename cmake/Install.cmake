# What `cmake --install` puts where (README, "Installing"): the programs in bin/, the object model
# and the in-memory host as versioned shared libraries in lib/ with their public headers under
# include/qbx/, the component in lib/qbx/components/ (registering it is the user's step:
# `ddhost register PATH`), the CMake package QBXHartComps and its pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QBX_COMPONENT_DIR ${CMAKE_INSTALL_LIBDIR}/qbx/components)
set(QBX_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/qbx)
set(QBX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QBXHartComps)
set(QBX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QBX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qbx)

# Run paths relative to each file, so that the installed tree works under any prefix, also when
# the package is unpacked somewhere else than /usr.
file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH component_to_lib /${QBX_COMPONENT_DIR} /${CMAKE_INSTALL_LIBDIR})
string(REGEX REPLACE "/$" "" component_to_lib ${component_to_lib})

# The libraries a host program compiles and links against, exported as the CMake package.
install(TARGETS qbxplatform QBXHartTypes QBXHartComps EXPORT QBXHartCompsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${QBX_INCLUDE_DIR})
target_compile_features(QBXHartTypes INTERFACE cxx_std_20)  # the headers need C++20

# Their public headers: what their layers offer (cmake/Layers.cmake), under the same paths.
foreach(layer qbxplatform QBXHartTypes QBXHartComps)
  set(folder ${CMAKE_BINARY_DIR}/layers/${layer})
  file(GLOB_RECURSE headers RELATIVE ${folder} ${folder}/*.h)
  foreach(header IN LISTS headers)
    file(REAL_PATH ${folder}/${header} source)
    get_filename_component(subfolder ${header} DIRECTORY)
    install(FILES ${source} DESTINATION ${QBX_INCLUDE_DIR}/${subfolder})
  endforeach()
endforeach()

# The component, where hosts look for components; it finds the object model one folder pair up.
set_target_properties(QBXORV_Z110a0201 PROPERTIES INSTALL_RPATH "$ORIGIN/${component_to_lib}")
install(TARGETS QBXORV_Z110a0201 LIBRARY DESTINATION ${QBX_COMPONENT_DIR})

foreach(program ddhost ddsim)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# find_package(QBXHartComps CONFIG): the imported targets QBXHartComps::QBXHartComps (the in-memory
# host), QBXHartComps::QBXHartTypes (the interfaces) and QBXHartComps::qbxplatform, and the
# variable QBXHartComps_COMPONENT_DIR.
install(EXPORT QBXHartCompsTargets NAMESPACE QBXHartComps:: DESTINATION ${QBX_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QBXHartCompsConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/QBXHartCompsConfig.cmake
                              INSTALL_DESTINATION ${QBX_CMAKE_DIR} PATH_VARS QBX_COMPONENT_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/QBXHartCompsConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/QBXHartCompsConfig.cmake
              ${CMAKE_BINARY_DIR}/package/QBXHartCompsConfigVersion.cmake
        DESTINATION ${QBX_CMAKE_DIR})

# pkg-config QBXHartComps: the prefix is found from the file's own place, like the run paths.
file(RELATIVE_PATH pkgconfig_to_prefix /${QBX_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" pkgconfig_to_prefix ${pkgconfig_to_prefix})
configure_file(${CMAKE_CURRENT_LIST_DIR}/QBXHartComps.pc.in ${CMAKE_BINARY_DIR}/package/QBXHartComps.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/QBXHartComps.pc DESTINATION ${QBX_PKGCONFIG_DIR})

# The example an integrator starts from, and the project's texts.
install(FILES ${CMAKE_SOURCE_DIR}/examples/minimal-host/main.cpp ${CMAKE_SOURCE_DIR}/examples/minimal-host/CMakeLists.txt
              ${CMAKE_SOURCE_DIR}/examples/minimal-host/Makefile
        DESTINATION ${QBX_DOC_DIR}/examples/minimal-host)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION ${QBX_DOC_DIR})
