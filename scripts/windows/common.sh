# What every step of scripts/windows-check shares: the cache's layout, the
# Wine environment and a runner that keeps long commands talking.
# shellcheck shell=bash

cache=${TAVO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavo-windows}
qt_version=6.4.2
qt_prefix="$cache/qt-$qt_version-mingw"
deps_prefix="$cache/deps"
build="$root/build-windows"
logs="$build/logs"
jobs=$(nproc)
mkdir -p "$cache" "$logs"

say() { echo "windows-check: $*"; }

# The last progress line a log holds: ninja's "[done/total]", ctest's
# "n/m Test", or the log's last line.
progress_of() {
  local line
  line=$(tail -c 65536 "$1" 2>/dev/null | tr '\r' '\n' | grep -aoE '^\[[0-9]+/[0-9]+\]' | tail -n 1 || true)
  [[ -n $line ]] || line=$(tail -c 65536 "$1" 2>/dev/null | tr '\r' '\n' | grep -aoE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: [^ ]+' | tail -n 1 | sed 's/^ *//' || true)
  [[ -n $line ]] || line=$(tail -n 1 "$1" 2>/dev/null | cut -c 1-100 || true)
  echo "${line:-working}"
}

# run_logged LABEL LOG COMMAND...: runs COMMAND with its output in LOG and
# prints LABEL with the log's progress every 9 s (so a line comes at least
# every 10 s); on failure the end of the log follows.
run_logged() {
  local label=$1 log=$2
  shift 2
  local start=$SECONDS last=$SECONDS pid status=0
  "$@" >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    if ((SECONDS - last >= 9)); then
      say "  $label: $(progress_of "$log") ($((SECONDS - start)) s)"
      last=$SECONDS
    fi
  done
  wait "$pid" || status=$?
  if ((status != 0)); then
    say "  $label FAILED (status $status); the end of $log:"
    tail -n 40 "$log" | sed 's/^/    /'
    return "$status"
  fi
  say "  $label: done ($((SECONDS - start)) s)"
}

# A stamp records what a cached build was made from; a different recipe
# builds again.
stamp_matches() { [[ -f $1 && $(cat "$1") == "$2" ]]; }

wine_run="$root/scripts/windows/wine-run"

# Wine makes its prefix (about 750 MB) on its first start.
ensure_wine_prefix() {
  [[ -f ${WINEPREFIX:-$cache/wineprefix}/system.reg ]] && return 0
  run_logged "making Wine's prefix" "$logs/wineboot.log" "$wine_run" wineboot -i
}

# Waits until Wine's server has ended (it stays a few seconds after its last
# program, longer than "wineserver -w" waits): a program started meanwhile
# joins that server, and with it the display it was started with, or none.
wine_settle() {
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  local i
  for i in $(seq 60); do
    pgrep -x wineserver64 >/dev/null || return 0
    sleep 0.5
  done
}
