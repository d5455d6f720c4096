# The Debian package (cpack -G DEB, or `cmake --workflow --preset package`):
# everything `cmake --install` puts under the prefix, as /usr; its
# dependencies read from the libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quenby-suite")
set(CPACK_PACKAGE_VENDOR "Quenby Suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Meridian EQ and Dual Meter as LV2 plug-ins, and suitehost")
set(CPACK_PACKAGE_DESCRIPTION "Meridian EQ, a ten-band parametric equaliser with a live spectrum behind its curves \
(stereo and mono), and Dual Meter, a stereo level meter, as LV2 plug-ins with their own windows for any LV2 host \
(Ardour, jalv, ...); and suitehost, which runs the suite's modules in patches over sound files.")
set(CPACK_PACKAGE_CONTACT "Quenby Suite <suite@quenby.example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quenby.example.org/suite")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the package brings itself: the platform library, beside the
# host and in each bundle.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  "${CMAKE_BINARY_DIR}/platform" "${SUITE_LV2BRIDGE_DIR}")
# LV2 hosts: none required, the bundles work in any.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jalv, ardour, lilv-utils")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "share/doc/${CPACK_PACKAGE_NAME}" RENAME copyright COMPONENT host)
install(FILES "${CMAKE_SOURCE_DIR}/README.md" DESTINATION "share/doc/${CPACK_PACKAGE_NAME}" COMPONENT host)
include(CPack)
