# The Debian package (`make package` in the build folder, or `make package` at the top): what
# cmake/Install.cmake installs, under /usr. Its dependencies are read from the programs and
# libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qbxorv-z110a0201)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QBX developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "HART radar level transmitter component with its host library, ddhost and ddsim")
set(CPACK_PACKAGE_DESCRIPTION
    "The device-description component QBXORV_Z110a0201.so of a HART radar level transmitter, the host\n\
library it is loaded with (in-memory host and object model, with headers, a CMake package and a\n\
pkg-config file), the command-line and browser host ddhost and the simulated device ddsim.\n\
Register the component once per user: ddhost register /usr/lib/qbx/components/QBXORV_Z110a0201.so")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
