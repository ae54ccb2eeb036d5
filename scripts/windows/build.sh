# Step build: the whole program for Windows (without the web engine), its
# tests included, in build-windows/program. ctest runs the tests under Wine.
# shellcheck shell=bash

program_build="$build/program"

step_build() {
  run_logged "configure" "$logs/program-configure.log" \
    cmake -S "$root" -B "$program_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$cache/mingw-w64.cmake" \
    "-DTAVO_WINDOWS_PREFIXES=$qt_prefix;$deps_prefix" "-DCMAKE_PREFIX_PATH=$qt_prefix;$deps_prefix" \
    -DCMAKE_BUILD_TYPE=Release -DTAVO_WEB_ENGINE=OFF -DTAVO_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run"
  run_logged "build" "$logs/program-build.log" cmake --build "$program_build" -j "$jobs"
  local warnings
  warnings=$(grep -c 'warning:' "$logs/program-build.log" || true)
  say "  $warnings compiler warnings (the log: $logs/program-build.log)"
}
