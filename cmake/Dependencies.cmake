# The libraries that cmake/setup.sh prepares in the build tree.

set(_jpeg ${TRIVOLUX_DEPS}/libjpeg)

# An archive of the libjpeg-turbo build as an imported target; a missing one stops the
# configuration with what to run.
function(trivolux_import_jpeg_archive target archive what)
  if(NOT EXISTS ${_jpeg}/lib/${archive})
    message(FATAL_ERROR "${what} is not built at ${_jpeg}: run cmake/setup.sh (./dev build does)")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${_jpeg}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${_jpeg}/include)
endfunction()

trivolux_import_jpeg_archive(JPEG::jpeg libjpeg.a libjpeg-turbo)
# TurboJPEG (the package writer's lossless transforms). Its archive holds a libjpeg of
# its own, built from the same sources as libjpeg.a, so either serves the jpeg_ calls.
trivolux_import_jpeg_archive(JPEG::turbojpeg libturbojpeg.a TurboJPEG)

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
