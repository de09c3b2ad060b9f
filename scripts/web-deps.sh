#!/usr/bin/env bash
# Builds the C and C++ libraries of the browser build for WebAssembly from Debian's own source
# packages. Debian ships these only as native binaries, so the sources are fetched with
# `apt-get source` through a private apt configuration under the build tree (the system's apt
# sources stay untouched) and everything is cached there: a second run does nothing.
#
#   bash scripts/web-deps.sh BUILD_DIR     (installs into BUILD_DIR/deps/prefix)
set -euo pipefail

build_dir=$(realpath -m "${1:?usage: web-deps.sh BUILD_DIR}")
deps="$build_dir/deps"
prefix="$deps/prefix"
jobs=${PITLANE_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$deps/src" "$prefix" "$deps/log"

# The source packages, as Debian names them.
libraries=(zlib libpng1.6 libjpeg-turbo sqlite3 pugixml fmtlib bullet)

log() { echo "web-deps: $*" >&2; }

# --- a private apt that only knows Debian's source archive ------------------------------------
# The source archive answers at the address of the binary archive this machine already uses, so
# the deb-src entries are the system's own deb entries with another type.
setup_apt() {
  local apt="$deps/apt"
  mkdir -p "$apt/etc/sources.list.d" "$apt/etc/preferences.d" "$apt/lists/partial" \
    "$apt/cache/archives/partial"
  : >"$apt/etc/sources.list"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -e 's/^Types:.*$/Types: deb-src/' "$f" >"$apt/etc/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/etc/sources.list"
  done
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/etc/sources.list";
Dir::Etc::sourceparts "$apt/etc/sources.list.d";
Dir::Etc::preferencesparts "$apt/etc/preferences.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
CONF
  export APT_CONFIG="$apt/apt.conf"
  if [ ! -f "$apt/updated.stamp" ]; then
    log "reading the source package lists"
    apt-get update -q >"$deps/log/apt-update.log" 2>&1 || {
      cat "$deps/log/apt-update.log" >&2
      exit 1
    }
    touch "$apt/updated.stamp"
  fi
}

fetch() {
  local name=$1 dir="$deps/src/$1"
  if [ -f "$dir/.fetched" ]; then return; fi
  [ -n "${APT_CONFIG:-}" ] || setup_apt
  command -v dpkg-source >/dev/null || {
    log "dpkg-source is missing (apt-get install dpkg-dev)"
    exit 1
  }
  log "fetching the $name source package"
  rm -rf "$dir" && mkdir -p "$dir"
  # An update archive may list a newer source than it serves; the release's own then does.
  local release
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  (cd "$dir" && apt-get source -q "$name" >"$deps/log/fetch-$name.log" 2>&1) ||
    (cd "$dir" && rm -rf ./* && apt-get source -q -t "$release" "$name" >>"$deps/log/fetch-$name.log" 2>&1) || {
    cat "$deps/log/fetch-$name.log" >&2
    exit 1
  }
  touch "$dir/.fetched"
}

# The unpacked tree of a fetched package (the one folder apt-get source made).
tree_of() { find "$deps/src/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

cmake_build() {
  local name=$1 src=$2
  shift 2
  local bdir="$deps/build/$name"
  rm -rf "$bdir"
  emcmake cmake -S "$src" -B "$bdir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$deps/log/build-$name.log" 2>&1
  cmake --build "$bdir" -j "$jobs" >>"$deps/log/build-$name.log" 2>&1
  cmake --install "$bdir" >>"$deps/log/build-$name.log" 2>&1
}

build() {
  local name=$1 src
  src=$(tree_of "$name")
  log "building $name for wasm"
  case "$name" in
    zlib) build_zlib "$src" ;;
    libpng1.6)
      cmake_build "$name" "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" ;;
    libjpeg-turbo)
      # CMake's type-size probe misreads wasm objects here; wasm32's sizes are given instead.
      cmake_build "$name" "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
        -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 ;;
    sqlite3) build_sqlite "$src" ;;
    pugixml) cmake_build "$name" "$src" -DPUGIXML_BUILD_TESTS=OFF -DCMAKE_INSTALL_LIBDIR=lib ;;
    fmtlib) cmake_build "$name" "$src" -DFMT_TEST=OFF -DFMT_DOC=OFF -DCMAKE_INSTALL_LIBDIR=lib ;;
    bullet)
      cmake_build "$name" "$src" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
        -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
        -DCMAKE_INSTALL_LIBDIR=lib -DLIB_SUFFIX= ;;
  esac
}

# Debian's zlib tree lacks the Windows resources its CMake file lists; the library is a handful
# of C files, compiled here directly.
build_zlib() {
  local src=$1 bdir="$deps/build/zlib" f
  rm -rf "$bdir" && mkdir -p "$bdir" "$prefix/lib" "$prefix/include"
  [ -f "$src/zconf.h" ] || cp "$src/zconf.h.included" "$src/zconf.h"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
    trees uncompr zutil; do
    emcc -O2 -c "$src/$f.c" -o "$bdir/$f.o" -I"$src" -DHAVE_UNISTD_H >>"$deps/log/build-zlib.log" 2>&1
  done
  emar rcs "$prefix/lib/libz.a" "$bdir"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

# SQLite's source package is the full tree: its configure script writes the one-file
# amalgamation (with the host's compiler and tclsh), which is then compiled for wasm.
build_sqlite() {
  local src=$1 bdir="$deps/build/sqlite3"
  rm -rf "$bdir" && mkdir -p "$bdir"
  (cd "$bdir" && "$src/configure" --disable-tcl >"$deps/log/build-sqlite3.log" 2>&1 &&
    make sqlite3.c >>"$deps/log/build-sqlite3.log" 2>&1)
  # No threads in the page, no extension loading, a memory-backed temp store, and no WAL: the
  # page has no shared memory for its index; commits use the rollback journal instead.
  emcc -O2 -c "$bdir/sqlite3.c" -o "$bdir/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_TEMP_STORE=3 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_WAL >>"$deps/log/build-sqlite3.log" 2>&1
  mkdir -p "$prefix/lib" "$prefix/include"
  emar rcs "$prefix/lib/libsqlite3.a" "$bdir/sqlite3.o"
  cp "$bdir/sqlite3.h" "$bdir/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$bdir/sqlite3.h" "$prefix/include/"
}

only=("$@")
only=("${only[@]:1}")
[ ${#only[@]} -gt 0 ] || only=("${libraries[@]}")
for name in "${only[@]}"; do
  fetch "$name"
done
for name in "${only[@]}"; do
  stamp="$prefix/.built-$name"
  [ -f "$stamp" ] && continue
  build "$name" || {
    log "building $name failed; the end of its log:"
    tail -n 40 "$deps/log/build-$name.log" >&2
    exit 1
  }
  touch "$stamp"
done
