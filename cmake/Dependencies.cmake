# The libraries that cmake/setup.sh prepares in the build tree.

set(_jpeg ${TRIVOLUX_DEPS}/libjpeg)
if(NOT EXISTS ${_jpeg}/lib/libjpeg.a)
  message(FATAL_ERROR "libjpeg-turbo is not built at ${_jpeg}: run cmake/setup.sh (./dev build does)")
endif()
add_library(JPEG::jpeg STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::jpeg PROPERTIES
  IMPORTED_LOCATION ${_jpeg}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${_jpeg}/include)
# TurboJPEG (the package writer's lossless transforms). Its archive holds a libjpeg of
# its own, built from the same sources as libjpeg.a, so either serves the jpeg_ calls.
if(NOT EXISTS ${_jpeg}/lib/libturbojpeg.a)
  message(FATAL_ERROR "TurboJPEG is not built at ${_jpeg}: run cmake/setup.sh (./dev build does)")
endif()
add_library(JPEG::turbojpeg STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::turbojpeg PROPERTIES
  IMPORTED_LOCATION ${_jpeg}/lib/libturbojpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${_jpeg}/include)

# GoogleTest from the sources of Debian's googletest package, built with our toolchain.
set(GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources missing at ${GOOGLETEST_SOURCE}: apt-get install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

find_program(WINE_PROGRAM NAMES wine REQUIRED)
# Debian's interpreter, which has python3-pytest (another python3 may come first on PATH).
find_program(TEST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
