# Read by cpack for each generator it runs. Each DEB's description begins
# with its own synopsis; CPackDeb would put the project's summary before
# it unless the summary is CPack's default.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
