#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_mixer, Bullet,
# Recast/Detour, SQLite, Dear ImGui, stb) with Debian's emscripten, from
# Debian's source packages, into DEPS_DIR/prefix. Each library is built once
# per build tree: a stamp file marks it done, so a second run costs nothing.
# Emscripten's ports download their sources and are not used.
#
#   scripts/web/build-deps.sh DEPS_DIR
set -euo pipefail

DEPS_DIR=$(realpath -m "${1:?usage: build-deps.sh DEPS_DIR}")
JOBS=${JOBS:-$(nproc)}
SRC=$DEPS_DIR/src
BUILD=$DEPS_DIR/build
PREFIX=$DEPS_DIR/prefix
mkdir -p "$SRC" "$BUILD" "$PREFIX/include" "$PREFIX/lib/pkgconfig"

# Emscripten's JavaScript optimizer needs Debian's node modules (acorn) when
# the node on the PATH is not Debian's.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Every object shares the one threaded memory: all of it is compiled with -pthread.
WEB_CFLAGS="-O2 -pthread"

log() { echo "web-deps: $*"; }

# The source of Debian package $1, unpacked once into $SRC/$1 (upstream tree).
fetch() {
    local pkg=$1 dir=$SRC/$1
    if [ -f "$dir/.unpacked" ]; then return; fi
    rm -rf "$dir" "$SRC/dl-$pkg"
    mkdir -p "$SRC/dl-$pkg"
    log "fetching the Debian source package $pkg"
    (cd "$SRC/dl-$pkg" && apt-get source --download-only -q "$pkg" >/dev/null) || {
        echo "web-deps: apt-get source $pkg failed (is there a deb-src entry? scripts/web/install-deps.sh adds one)" >&2
        exit 1
    }
    mkdir -p "$dir"
    local orig
    orig=$(ls "$SRC/dl-$pkg"/*.orig.tar.* | grep -v -- '-www' | head -1)
    tar -xf "$orig" -C "$dir" --strip-components=1
    rm -rf "$SRC/dl-$pkg"
    touch "$dir/.unpacked"
}

done_stamp() { [ -f "$BUILD/$1.done" ]; }
mark_done() { touch "$BUILD/$1.done"; }

cmake_lib() { # name srcdir [cmake args...]
    local name=$1 src=$2
    shift 2
    emcmake cmake -S "$src" -B "$BUILD/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DCMAKE_C_FLAGS="$WEB_CFLAGS" -DCMAKE_CXX_FLAGS="$WEB_CFLAGS" -DBUILD_SHARED_LIBS=OFF "$@" >"$BUILD/$name.configure.log" 2>&1 || {
        tail -30 "$BUILD/$name.configure.log" >&2
        exit 1
    }
    cmake --build "$BUILD/$name" -j "$JOBS" >"$BUILD/$name.build.log" 2>&1 || {
        tail -30 "$BUILD/$name.build.log" >&2
        exit 1
    }
    cmake --install "$BUILD/$name" >>"$BUILD/$name.build.log" 2>&1
}

# Compiles the listed sources (relative to $2) in parallel into lib$1.a.
archive() { # name srcdir cflags sources...
    local name=$1 src=$2 flags=$3
    shift 3
    local out=$BUILD/$name
    mkdir -p "$out"
    printf '%s\n' "$@" | xargs -P "$JOBS" -I{} sh -c \
        'f={}; o="'"$out"'/$(echo "$f" | tr / _).o"; case "$f" in *.c) c=emcc;; *) c=em++;; esac; $c '"$WEB_CFLAGS $flags"' -c "'"$src"'/$f" -o "$o"' \
        || exit 1
    rm -f "$PREFIX/lib/lib$name.a"
    emar rcs "$PREFIX/lib/lib$name.a" "$out"/*.o
}

# --- SDL2 ---------------------------------------------------------------------
if ! done_stamp sdl2; then
    fetch libsdl2
    log "building SDL2"
    cmake_lib sdl2 "$SRC/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=ON \
        -DSDL_PTHREADS=ON
    mark_done sdl2
fi

# --- SDL2_mixer (WAV only: the game's clips are WAV) --------------------------
if ! done_stamp sdl2-mixer; then
    fetch libsdl2-mixer
    log "building SDL2_mixer"
    cmake_lib sdl2-mixer "$SRC/libsdl2-mixer" -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DSDL2MIXER_DEPS_SHARED=OFF \
        -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
        -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF \
        -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON
    mark_done sdl2-mixer
fi

# --- Bullet (single precision, the collision and dynamics libraries) -----------
if ! done_stamp bullet; then
    fetch bullet
    log "building Bullet"
    cmake_lib bullet "$SRC/bullet" -DBUILD_BULLET3=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
        -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF \
        -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF
    mark_done bullet
fi

# --- Recast/Detour (headers under recastnavigation/, as Debian lays them out) --
if ! done_stamp recast; then
    fetch recastnavigation
    log "building Recast/Detour"
    r=$SRC/recastnavigation
    mkdir -p "$PREFIX/include/recastnavigation"
    cp "$r"/Recast/Include/*.h "$r"/Detour/Include/*.h "$r"/DetourCrowd/Include/*.h "$PREFIX/include/recastnavigation/"
    inc="-I$r/Recast/Include -I$r/Detour/Include -I$r/DetourCrowd/Include"
    archive Recast "$r" "$inc" $(cd "$r" && ls Recast/Source/*.cpp)
    archive Detour "$r" "$inc" $(cd "$r" && ls Detour/Source/*.cpp)
    archive DetourCrowd "$r" "$inc" $(cd "$r" && ls DetourCrowd/Source/*.cpp)
    mark_done recast
fi

# --- SQLite (the amalgamation is made from the source tree with the host's cc and tclsh) --
if ! done_stamp sqlite; then
    fetch sqlite3
    log "building SQLite"
    s=$BUILD/sqlite-host
    mkdir -p "$s"
    if [ ! -f "$s/sqlite3.c" ]; then
        (cd "$s" && "$SRC/sqlite3/configure" --disable-tcl >"$BUILD/sqlite.configure.log" 2>&1 &&
            make sqlite3.c >"$BUILD/sqlite.build.log" 2>&1) || {
            tail -30 "$BUILD/sqlite.configure.log" "$BUILD/sqlite.build.log" >&2
            exit 1
        }
    fi
    # No write-ahead log in the browser: it needs shared memory between processes.
    archive sqlite3 "$s" "-DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_DQS=0" sqlite3.c
    cp "$s/sqlite3.h" "$s/sqlite3ext.h" "$PREFIX/include/"
    cat >"$PREFIX/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$PREFIX
Name: sqlite3
Description: SQLite built for the browser
Version: 3.40.1
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
PC
    mark_done sqlite
fi

# --- stb (the implementations Debian's libstb carries) --------------------------
if ! done_stamp stb; then
    log "building stb"
    mkdir -p "$BUILD/stb-src"
    cat >"$BUILD/stb-src/stb.c" <<'C'
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
C
    mkdir -p "$PREFIX/include/stb"
    cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h /usr/include/stb/stb_truetype.h \
        /usr/include/stb/stb_rect_pack.h /usr/include/stb/stb_textedit.h "$PREFIX/include/stb/"
    archive stb "$BUILD/stb-src" "-I$PREFIX/include" stb.c
    cat >"$PREFIX/lib/pkgconfig/stb.pc" <<PC
prefix=$PREFIX
Name: stb
Description: stb built for the browser
Version: 0.0
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include/stb
PC
    mark_done stb
fi

# --- Dear ImGui with its SDL2 and OpenGL ES 3 backends --------------------------
if ! done_stamp imgui; then
    fetch imgui
    log "building Dear ImGui"
    i=$SRC/imgui
    mkdir -p "$PREFIX/include/imgui/backends"
    cp "$i"/*.h "$PREFIX/include/imgui/"
    cp "$i"/backends/imgui_impl_sdl.h "$i"/backends/imgui_impl_opengl3.h "$i"/backends/imgui_impl_opengl3_loader.h \
        "$PREFIX/include/imgui/backends/"
    archive imgui "$i" "-I$i -I$PREFIX/include/SDL2 -DIMGUI_IMPL_OPENGL_ES3" \
        imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
        backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp
    cat >"$PREFIX/lib/pkgconfig/imgui.pc" <<PC
prefix=$PREFIX
Name: imgui
Description: Dear ImGui built for the browser
Version: 1.86
Libs: -L\${prefix}/lib -limgui
Cflags: -I\${prefix}/include/imgui -DIMGUI_IMPL_OPENGL_ES3
PC
    mark_done imgui
fi

# --- Header-only libraries: the host's copies (GLM, nlohmann-json) ---------------
if ! done_stamp headers; then
    for d in glm nlohmann; do
        rm -rf "$PREFIX/include/$d"
        cp -r "/usr/include/$d" "$PREFIX/include/$d"
    done
    mark_done headers
fi

log "libraries ready in $PREFIX"
