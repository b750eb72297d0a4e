# The browser build's toolchain: Debian's emscripten, with the libraries that
# scripts/web/build-deps.sh built from Debian's source packages in
# GIANTS_WEB_PREFIX (and this folder's package files) as the only places
# packages are found.
#
#   cmake -S . -B build/web-build/game -G Ninja -DCMAKE_TOOLCHAIN_FILE=web/toolchain.cmake \
#         -DGIANTS_WEB_PREFIX=build/web-build/deps/prefix -DGIANTS_WEB_OUT=build/web
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Handed on to CMake's own test projects, which read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GIANTS_WEB_PREFIX)
if(NOT GIANTS_WEB_PREFIX)
  message(FATAL_ERROR "the browser build needs -DGIANTS_WEB_PREFIX=<the libraries' prefix> (make web sets it)")
endif()
get_filename_component(GIANTS_WEB_PREFIX "${GIANTS_WEB_PREFIX}" ABSOLUTE)
set(GIANTS_WEB_PREFIX "${GIANTS_WEB_PREFIX}" CACHE PATH "Prefix of the libraries built for the browser" FORCE)

list(PREPEND CMAKE_FIND_ROOT_PATH "${GIANTS_WEB_PREFIX}" "${CMAKE_CURRENT_LIST_DIR}/cmake")
list(PREPEND CMAKE_PREFIX_PATH "${GIANTS_WEB_PREFIX}" "${CMAKE_CURRENT_LIST_DIR}/cmake")
# pkg-config reads the built libraries' .pc files, and the stand-ins the browser build writes.
set(ENV{PKG_CONFIG_LIBDIR} "${GIANTS_WEB_PREFIX}/lib/pkgconfig:${GIANTS_WEB_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Stand-ins the sources expect of the desktop: <coroutine> and the
# floating-point half of <charconv> for this libc++,
# and <epoxy/gl.h> (with its package file) for the OpenGL ES 3.0 header.
set(_compat "${GIANTS_WEB_PREFIX}/include/giants-compat")
configure_file("${CMAKE_CURRENT_LIST_DIR}/compat/coroutine" "${_compat}/coroutine" COPYONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/compat/charconv" "${_compat}/charconv" COPYONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/compat/epoxy-gl.h.in" "${_compat}/epoxy/gl.h" COPYONLY)
file(WRITE "${GIANTS_WEB_PREFIX}/share/pkgconfig/epoxy.pc"
     "Name: epoxy\nDescription: OpenGL ES 3.0 through emscripten (a stand-in)\nVersion: 1.5\nLibs:\nCflags:\n")

# One shared, threaded memory for the program and its workers: every object is built with -pthread.
# Exceptions are caught (JSON parsing, the file system) as on the desktop.
set(CMAKE_C_FLAGS_INIT "-pthread -isystem ${_compat}")
# The compatibility header's coroutines are the experimental ones, which clang 14 reports as deprecated.
# A routine that awaits another hands over to it directly (symmetric transfer),
# which WebAssembly does with tail calls (Chromium 112, Firefox 121, Safari 18.2 on).
set(CMAKE_CXX_FLAGS_INIT "-pthread -fexceptions -mtail-call -isystem ${_compat} -Wno-deprecated-experimental-coroutine")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pthread -fexceptions -mtail-call")

# Desktop sources whose browser side is a *Browser.cpp file in the same folder (cmake/Giants.cmake).
set(GIANTS_DESKTOP_ONLY_SOURCES
  platform/web/WebRequest.cpp
  platform/services/ProcessLauncher.cpp)
# SDL2_mixer's own package names its static target only; this folder's wrapper adds the usual name.
set(SDL2_mixer_DIR "${CMAKE_CURRENT_LIST_DIR}/cmake/SDL2_mixer" CACHE PATH "" FORCE)
