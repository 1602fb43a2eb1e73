# The libraries that cmake/setup.sh prepares in the build tree.

# An archive that cmake/setup.sh cross-built into ${TRIVOLUX_DEPS}/${dir}, as an imported
# target linking the targets after it; a missing one stops the configuration with what to
# run.
function(trivolux_import_deps_archive target dir archive)
  set(root ${TRIVOLUX_DEPS}/${dir})
  if(NOT EXISTS ${root}/lib/${archive})
    message(FATAL_ERROR "${dir} is not built at ${root}: run cmake/setup.sh (./dev build does)")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${root}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${root}/include
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

trivolux_import_deps_archive(JPEG::jpeg libjpeg libjpeg.a)
# TurboJPEG (the package writer's lossless transforms). Its archive holds a libjpeg of
# its own, built from the same sources as libjpeg.a, so either serves the jpeg_ calls.
trivolux_import_deps_archive(JPEG::turbojpeg libjpeg libturbojpeg.a)

# The package writer's HEIC decoder (libheif, with libde265 built in) and WebP decoder.
trivolux_import_deps_archive(HEIF::de265 libde265 libde265.a)
trivolux_import_deps_archive(HEIF::heif libheif libheif.a HEIF::de265)
trivolux_import_deps_archive(WebP::webp libwebp libwebp.a)
trivolux_import_deps_archive(WebP::demux libwebp libwebpdemux.a WebP::webp)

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
