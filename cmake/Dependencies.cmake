# The libraries that cmake/setup.sh prepares in the build tree.

set(_jpeg ${TRIVOLUX_DEPS}/libjpeg)
if(NOT EXISTS ${_jpeg}/lib/libjpeg.a)
  message(FATAL_ERROR "libjpeg-turbo is not built at ${_jpeg}: run cmake/setup.sh (./dev build does)")
endif()
add_library(JPEG::jpeg STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::jpeg PROPERTIES
  IMPORTED_LOCATION ${_jpeg}/lib/libjpeg.a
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
# The system's Python, which Debian's python3-pytest belongs to, before any other on PATH.
unset(PYTHON3 CACHE)  # build trees configured before may hold another one
find_program(PYTHON3 NAMES python3 HINTS /usr/bin NO_CACHE REQUIRED)
