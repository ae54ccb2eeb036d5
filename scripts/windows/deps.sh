# Step deps: Qt (Core, Gui, Widgets, Test, the Windows and off-screen
# platforms, Charts), SQLite and FANN for Windows, built once into the cache
# from the sources of the Debian release this machine runs.
# shellcheck shell=bash

src="$cache/src"

# Debian's source packages through a private apt configuration, so the
# system's own package lists stay as they are.
fetch_sources() {
  local apt="$cache/apt" codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$src"
  printf 'deb-src http://deb.debian.org/debian %s main\n' "$codename" "$codename-updates" >"$apt/sources.list"
  printf 'deb-src http://deb.debian.org/debian-security %s-security main\n' "$codename" >>"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root -qq)
  local want=(qt6-base libfann sqlite3) missing=() p
  for p in "${want[@]}"; do
    compgen -G "$src/${p}_*.dsc" >/dev/null || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  say "  fetching the sources of ${missing[*]} (Debian $codename)"
  apt-get "${opts[@]}" update
  (cd "$src" && apt-get "${opts[@]}" source --download-only "${missing[@]}")
}

# unpack PACKAGE DIR: the Debian source with Debian's patches applied.
unpack() {
  [[ -d $src/$2 ]] && return 0
  local dsc
  dsc=$(ls "$src/$1"_*.dsc | tail -n 1)
  # Its notes (the signature it cannot check: apt checked the archive's)
  # go to a log.
  dpkg-source -x "$dsc" "$src/$2.new" >"$logs/unpack-$2.log" 2>&1
  mv "$src/$2.new" "$src/$2"
}

toolchain="$cache/mingw-w64.cmake"

build_qtbase() {
  # The features the program and its tests use; the rest stays out to keep the
  # build short. OpenGL stays in: 6.4.2's Windows platform plugin does not
  # compile without it. Debian's source lacks the tablet header (wintab.h),
  # and the program takes no tablet input.
  local flags=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_icu=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_openssl=OFF -DFEATURE_pkg_config=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_opengl=ON -DFEATURE_opengl_desktop=ON -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF
  )
  local recipe
  recipe="$(ls "$src"/qt6-base_*.dsc) ${flags[*]} $(sha256sum "$toolchain" | cut -c 1-16)"
  stamp_matches "$qt_prefix/.qtbase-stamp" "$recipe" && { say "  qtbase: cached"; return 0; }
  unpack qt6-base qtbase
  rm -rf "$qt_prefix" "$cache/build/qtbase"
  run_logged "qtbase: configure" "$logs/qtbase-configure.log" \
    cmake -S "$src/qtbase" -B "$cache/build/qtbase" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${flags[@]}"
  run_logged "qtbase: build" "$logs/qtbase-build.log" nice cmake --build "$cache/build/qtbase" -j "$jobs"
  run_logged "qtbase: install" "$logs/qtbase-install.log" cmake --install "$cache/build/qtbase"
  echo "$recipe" >"$qt_prefix/.qtbase-stamp"
}

build_qtcharts() {
  local archive="$root/packaging/windows/qtcharts-everywhere-src-$qt_version.tar.xz" recipe
  recipe="$(sha256sum "$archive" | cut -c 1-16) $(cat "$qt_prefix/.qtbase-stamp")"
  stamp_matches "$qt_prefix/.qtcharts-stamp" "$recipe" && { say "  qtcharts: cached"; return 0; }
  (cd "$root/packaging/windows" && sha256sum --quiet -c SHA256SUMS)
  rm -rf "$src/qtcharts" "$cache/build/qtcharts"
  mkdir -p "$src/qtcharts"
  tar -xJf "$archive" -C "$src/qtcharts" --strip-components=1
  run_logged "qtcharts: configure" "$logs/qtcharts-configure.log" \
    cmake -S "$src/qtcharts" -B "$cache/build/qtcharts" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  run_logged "qtcharts: build" "$logs/qtcharts-build.log" nice cmake --build "$cache/build/qtcharts" -j "$jobs"
  run_logged "qtcharts: install" "$logs/qtcharts-install.log" cmake --install "$cache/build/qtcharts"
  echo "$recipe" >"$qt_prefix/.qtcharts-stamp"
}

# SQLite as one static library from its amalgamation, which the source tree
# makes with the host's compiler and tclsh.
build_sqlite() {
  local recipe
  recipe="$(ls "$src"/sqlite3_*.dsc) -O2"
  stamp_matches "$deps_prefix/.sqlite-stamp" "$recipe" && { say "  sqlite: cached"; return 0; }
  unpack sqlite3 sqlite
  local work="$cache/build/sqlite"
  rm -rf "$work" && mkdir -p "$work" "$deps_prefix/include" "$deps_prefix/lib"
  run_logged "sqlite: amalgamation" "$logs/sqlite-amalgamation.log" \
    bash -c "cd '$work' && '$src/sqlite/configure' --disable-tcl && make sqlite3.c"
  run_logged "sqlite: compile" "$logs/sqlite-compile.log" \
    bash -c "cd '$work' && x86_64-w64-mingw32-gcc-posix -O2 -c sqlite3.c -o sqlite3.o &&
      x86_64-w64-mingw32-ar rcs '$deps_prefix/lib/libsqlite3.a' sqlite3.o"
  cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$deps_prefix/include/"
  echo "$recipe" >"$deps_prefix/.sqlite-stamp"
}

# FANN's single-precision library as one static library: floatfann.c holds
# every part of the library. MinGW needs no import or export marks for it.
build_fann() {
  local recipe
  recipe="$(ls "$src"/libfann_*.dsc) -O2"
  stamp_matches "$deps_prefix/.fann-stamp" "$recipe" && { say "  fann: cached"; return 0; }
  unpack libfann fann
  local work="$cache/build/fann"
  rm -rf "$work" && mkdir -p "$work" "$deps_prefix/include" "$deps_prefix/lib"
  run_logged "fann: compile" "$logs/fann-compile.log" \
    bash -c "cd '$work' && x86_64-w64-mingw32-gcc-posix -O2 -I'$src/fann/src/include' -c '$src/fann/src/floatfann.c' -o floatfann.o &&
      x86_64-w64-mingw32-ar rcs '$deps_prefix/lib/libfloatfann.a' floatfann.o"
  cp "$src"/fann/src/include/*.h "$deps_prefix/include/"
  echo "$recipe" >"$deps_prefix/.fann-stamp"
}

step_deps() {
  cp "$root/packaging/windows/mingw-w64.cmake" "$toolchain.new"
  cmp -s "$toolchain.new" "$toolchain" 2>/dev/null || mv "$toolchain.new" "$toolchain"
  rm -f "$toolchain.new"
  fetch_sources
  local host_qt
  host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  if [[ $host_qt != "$qt_version"+* ]]; then
    say "  the host's Qt is $host_qt, this build expects $qt_version (the host's tools build Qt for Windows)"
    return 1
  fi
  build_sqlite && build_fann && build_qtbase && build_qtcharts
  # Qt's own Japanese texts (its dialogs), where Qt looks for them: the same
  # file on every system, from Debian's package of Qt's translations.
  mkdir -p "$qt_prefix/translations"
  cp /usr/share/qt6/translations/qtbase_ja.qm "$qt_prefix/translations/"
}
