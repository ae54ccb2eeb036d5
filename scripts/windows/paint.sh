# Step paint: tavo.exe under Wine on Xvfb, with Qt's Windows platform: it
# must reach its first paint and end cleanly, and a second start is shot for
# docs/tab-forecast-windows.png.
# shellcheck shell=bash

screenshot="$root/docs/tab-forecast-windows.png"

# paint_program EXE FOLDER [SHOT]: EXE started in FOLDER (its data.csv
# folder) on a new Xvfb display, to its first paint and out; with SHOT again,
# for a screenshot into SHOT. Nothing on its standard input: Wine waits for
# a terminal's.
paint_program() {
  local exe=$1 folder=$2 shot=${3:-}
  # A server of Wine's that is still up from a program without a display
  # would take this one's windows too.
  wine_settle
  xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    set -euo pipefail
    wine_run=$1 exe=$2 folder=$3 shot=$4
    cd "$folder"
    TAVO_QUIT_AFTER_FIRST_PAINT=1 timeout 120 "$wine_run" "$exe" || { echo "no clean first paint (status $?)"; exit 1; }
    echo "first paint reached, status 0"
    [[ -n $shot ]] || exit 0
    "$wine_run" "$exe" & pid=$!
    id=""
    for _ in $(seq 120); do
      id=$(xwininfo -root -tree 2>/dev/null | awk "/\"tavoF\"/ {print \$1; exit}")
      [[ -n $id ]] && break
      sleep 0.5
    done
    [[ -n $id ]] || { echo "no window named tavoF"; kill $pid; exit 1; }
    # The set-up behind the first frame, and Wine putting it on the screen.
    sleep 4
    import -window "$id" "png:$shot"
    "$wine_run" taskkill /f /im "$(basename "$exe")" >/dev/null 2>&1 || kill $pid
    wait $pid || true
  ' paint "$wine_run" "$exe" "$folder" "$shot" </dev/null
}

step_paint() {
  ensure_wine_prefix
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/tavo-paint.XXXXXX")
  local status=0
  run_logged "tavo.exe on Xvfb" "$logs/paint.log" \
    paint_program "$build/program/app/tavo.exe" "$folder" "$screenshot.new" || status=$?
  rm -rf "$folder"
  ((status == 0)) || return "$status"
  grep -a "first paint" "$logs/paint.log" | sed 's/^/  /'
  # A window of one colour is no paint.
  local colours
  colours=$(convert "$screenshot.new" -format %k info:)
  say "  screenshot: $(identify -format '%wx%h' "$screenshot.new"), $colours colours"
  if ((colours < 16)); then
    say "  the window shows almost nothing ($colours colours)"
    return 1
  fi
  mv "$screenshot.new" "$screenshot"
  say "  saved $screenshot"
}
