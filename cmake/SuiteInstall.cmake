# What `cmake --install` and the Debian package put where (Linux builds):
#
#   bin/suitehost                  the command-line host
#   lib/suite/libsuite_platform.so the platform stand-in the host and the plug-ins share
#   lib/suite/plugins/             the nine plug-in libraries, their descriptions, shaders
#   lib/suite/lv2bridge/           the LV2 bridge's two libraries (what `suitehost lv2` copies)
#   lib/lv2/<name>.lv2/            the example LV2 bundles (component "lv2")
#
# Every library finds the others relative to itself ($ORIGIN): nothing names
# the build tree. Components: "host" (the first four), "lv2" (the bundles
# under the prefix, where the package puts them: /usr/lib/lv2), and, left
# out of a plain install, "lv2-home": the bundles into your ~/.lv2, for hosts
# to find without root (`cmake --install build --component lv2-home`).

set(SUITE_INSTALL_LIB "lib/suite")

install(TARGETS suitehost RUNTIME DESTINATION bin COMPONENT host)
set_target_properties(suitehost PROPERTIES INSTALL_RPATH "$ORIGIN/../${SUITE_INSTALL_LIB}")
install(TARGETS platform LIBRARY DESTINATION "${SUITE_INSTALL_LIB}" COMPONENT host)

get_property(suite_v3 GLOBAL PROPERTY SUITE_DELIVERABLES_V3)
get_property(suite_v2 GLOBAL PROPERTY SUITE_DELIVERABLES_V2)
foreach(plugin IN LISTS suite_v3 suite_v2)
  set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${plugin} LIBRARY DESTINATION "${SUITE_INSTALL_LIB}/plugins" COMPONENT host)
endforeach()
install(DIRECTORY "${SUITE_PLUGIN_DIR}/" DESTINATION "${SUITE_INSTALL_LIB}/plugins" COMPONENT host
  FILES_MATCHING PATTERN "*.json" PATTERN "*.vert" PATTERN "*.frag")

install(TARGETS lv2bridge_dsp lv2bridge_ui LIBRARY DESTINATION "${SUITE_INSTALL_LIB}/lv2bridge" COMPONENT host)
# `suitehost lv2` copies the platform library from beside the bridge's.
install(CODE "file(CREATE_LINK ../libsuite_platform.so
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SUITE_INSTALL_LIB}/lv2bridge/libsuite_platform.so\" SYMBOLIC)" COMPONENT host)

# The bundles, as `suitehost lv2` wrote them (their binaries stripped by an
# install/strip or a package, as install(TARGETS) strips the others).
set(SUITE_INSTALL_LV2DIR "lib/lv2" CACHE STRING "Where the LV2 bundles go, under the prefix (component lv2)")
function(suite_install_bundles component destination)
  install(CODE "if(NOT EXISTS \"${SUITE_LV2_DIR}/meridian-eq.lv2/manifest.ttl\")
  message(FATAL_ERROR \"the LV2 bundles are not built: cmake --build ${CMAKE_BINARY_DIR} --target lv2_bundles\")
endif()" COMPONENT ${component} ${ARGN})
  install(DIRECTORY "${SUITE_LV2_DIR}/" DESTINATION "${destination}" USE_SOURCE_PERMISSIONS COMPONENT ${component} ${ARGN}
    PATTERN ".*.part-*" EXCLUDE)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  file(GLOB_RECURSE binaries \"\$ENV{DESTDIR}${destination}/*.so\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/*.so\")
  foreach(binary IN LISTS binaries)
    if(NOT IS_SYMLINK \"\${binary}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\")
    endif()
  endforeach()
endif()" COMPONENT ${component} ${ARGN})
endfunction()
suite_install_bundles(lv2 "${SUITE_INSTALL_LV2DIR}")
suite_install_bundles(lv2-home "$ENV{HOME}/.lv2" EXCLUDE_FROM_ALL)
