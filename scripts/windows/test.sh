# Step test: every test program of the Windows build under Wine, on the
# off-screen platform; the reasons of every skip are listed after.
# shellcheck shell=bash

step_test() {
  ensure_wine_prefix
  local status=0
  QT_QPA_PLATFORM=offscreen run_logged "tests under Wine" "$logs/ctest.log" \
    ctest --test-dir "$build/program" --verbose -j "$jobs" || status=$?
  grep -aE '^[0-9]+% tests passed|^Total Test time|^ +[0-9]+ - .*\((Failed|Timeout|Not Run|Subprocess)' "$logs/ctest.log" |
    sed 's/^ */  /' || true
  # What did not run, and why, as each test program says it.
  local skips
  skips=$(grep -aE '^[0-9]+: SKIP +: ' "$logs/ctest.log" | sed -E 's/^[0-9]+: SKIP +: //' | sort -u || true)
  if [[ -n $skips ]]; then
    say "  skipped under Wine ($(wc -l <<<"$skips")):"
    sed 's/^/    /' <<<"$skips"
  fi
  return "$status"
}
