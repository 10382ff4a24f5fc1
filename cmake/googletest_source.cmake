# Finds the GoogleTest sources that Debian's googletest package installs, for
# a build whose compiler has no GoogleTest of its own (the Windows cross
# build). Sets QV_GOOGLETEST_SOURCE, the folder to add as a subdirectory.
find_path(QV_GOOGLETEST_SOURCE
  NAMES googletest/include/gtest/gtest.h googlemock/include/gmock/gmock.h
  PATHS /usr/src
  PATH_SUFFIXES googletest
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "GoogleTest sources (Debian package googletest)")
if(NOT QV_GOOGLETEST_SOURCE)
  message(FATAL_ERROR "GoogleTest sources not found: install the Debian "
                      "package googletest, or set QV_GOOGLETEST_SOURCE")
endif()
