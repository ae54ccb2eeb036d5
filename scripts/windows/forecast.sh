# Step forecast: tavo-forecast.exe under Wine on the real stations and the
# agency's Shift-JIS samples. Output goes to files inside Windows' own shell
# (Wine cannot ask a Linux redirection which file it is). The import's
# summary must be what the files hold, counted here with awk:
#   real-seattle-2012-2015.csv   1461 days, 35.6 to -1.6 °C
#   real-newyork-2012-2015.csv   1461 days, 37.8 to -7.7 °C
#   jma-daily-max-combined.csv    731 days, 37.3 to 1.7 °C (as data.csv in the
#                                 current folder, the default)
# and the forecast 366 lines from the given day on.
# shellcheck shell=bash

windows_path() { echo "Z:${1//\//\\}"; }

# forecast_case FOLDER CSV SUMMARY: runs tavo-forecast.exe in FOLDER on CSV
# (empty: the folder's data.csv, the default) and checks its output. Each
# case has a folder of its own: Wine may hold the last one's files a moment.
forecast_case() {
  local folder=$1 csv=$2 summary=$3 exe
  exe=$(windows_path "$build/program/app/tavo-forecast.exe")
  # One word an argument: Wine quotes those with blanks as cmd expects, and
  # would escape quotes of our own in a way cmd does not read.
  local command=(cmd /c cd /d "$(windows_path "$folder")" "&&" "$exe" --from 2016-01-01 --seed 1)
  [[ -z $csv ]] || command+=("$(windows_path "$csv")")
  command+=(">" out.csv "2>" err.txt)
  local status=0
  (cd "$folder" && "$wine_run" "${command[@]}") || status=$?
  local name=${csv##*/}
  name=${name:-data.csv}
  local lines first last
  lines=$(wc -l <"$folder/out.csv") first=$(head -n 1 "$folder/out.csv") last=$(tail -n 1 "$folder/out.csv")
  if ((status != 0)) || ! grep -q "^$summary" "$folder/err.txt" || ((lines != 366)) ||
    [[ $first != 2016-01-01,* || $last != 2016-12-31,* ]]; then
    say "  $name: FAILED (status $status, $lines lines, $first ... $last); its standard error:"
    sed 's/^/    /' "$folder/err.txt"
    return 1
  fi
  say "  $name: $(head -n 1 "$folder/err.txt"); 366 days, $first ... $last"
}

step_forecast() {
  ensure_wine_prefix
  local fixtures="$root/tests/fixtures" work status=0
  work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-forecast.XXXXXX")
  mkdir "$work/seattle" "$work/newyork" "$work/agency"
  forecast_case "$work/seattle" "$fixtures/real-seattle-2012-2015.csv" \
    "1461 records, highest 35.6 °C, lowest -1.6 °C, from 2012-01-01 to 2015-12-31" || status=1
  forecast_case "$work/newyork" "$fixtures/real-newyork-2012-2015.csv" \
    "1461 records, highest 37.8 °C, lowest -7.7 °C, from 2012-01-01 to 2015-12-31" || status=1
  cp "$fixtures/jma-daily-max-combined.csv" "$work/agency/data.csv"
  forecast_case "$work/agency" "" \
    "731 records, highest 37.3 °C, lowest 1.7 °C, from 2024-01-01 to 2025-12-31" || status=1
  rm -rf "$work"
  return "$status"
}
