# One Debian package, glarion_<version>_amd64.deb, with everything installed:
# the libraries, the headers and development files, the tool and its manual,
# the Python module.
# scripts/package builds it from the package preset (shared libraries,
# prefix /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glarion)
set(CPACK_PACKAGE_VENDOR "the glarion authors")
set(CPACK_PACKAGE_CONTACT "the glarion authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "The TGlarion component: a 24-bit bottom-up work buffer and its point,
compositing, kernel, geometric, morphological, median and colour-space
operations; the TSkarvo and TUrlLabel controls; the glarion command-line
tool, which runs the operations on image files; headers, CMake package and
pkg-config files for building against the libraries.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Depends from the libraries the binaries link (dpkg-shlibdeps); a shlibs
# file and the ldconfig trigger for the shared libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Building against the Qt parts needs Qt's development files; the Python
# module works on numpy arrays.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-base-dev, pkg-config, python3-numpy")
if(TARGET glarion_python)
  set(GLARION_PYTHON_PACKAGE_DIR ${CMAKE_INSTALL_PREFIX}/${GLARION_PYTHON_INSTALL_DIR}/glarion)
  configure_file(prerm.in ${CMAKE_CURRENT_BINARY_DIR}/deb/prerm @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/deb/prerm)
endif()
include(CPack)
