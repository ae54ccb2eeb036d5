# Step package: the folder users run (the programs, the DLLs they need, Qt's
# Windows platform plugin and Japanese texts), as a zip and as an NSIS
# installer; then the installer under Wine: a silent install, the installed
# program to its first paint with nothing from the build machine, a silent
# uninstall that leaves nothing.
# shellcheck shell=bash

version=$(sed -n 's/^project(tavo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
package_dir="$build/package"
dist_name="tavo-$version-windows-x64"
dist="$package_dir/$dist_name"

# Where the DLLs of the folder come from: Qt's and MinGW's runtime.
dll_sources=("$qt_prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)

# Copies into the folder every DLL that its programs and plugins load, found
# among dll_sources; the system's own DLLs are not there.
copy_dlls() {
  local again=1 file dll dir
  while ((again)); do
    again=0
    while IFS= read -r file; do
      while IFS= read -r dll; do
        [[ -e $dist/$dll ]] && continue
        for dir in "${dll_sources[@]}"; do
          if [[ -f $dir/$dll ]]; then
            cp "$dir/$dll" "$dist/"
            again=1
            break
          fi
        done
      done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done < <(find "$dist" -iname '*.exe' -o -iname '*.dll')
  done
}

make_folder() {
  rm -rf "$package_dir" && mkdir -p "$dist/plugins/platforms" "$dist/translations" "$dist/licenses"
  cp "$build/program/app/tavo.exe" "$build/program/app/tavo-forecast.exe" "$dist/"
  cp "$qt_prefix/plugins/platforms/qwindows.dll" "$dist/plugins/platforms/"
  copy_dlls
  find "$dist" -iname '*.exe' -o -iname '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
  cp /usr/share/qt6/translations/qtbase_ja.qm "$dist/translations/"
  cp "$root/packaging/windows/qt.conf" "$dist/"
  cp "$root/packaging/windows/LICENSES.txt" "$dist/licenses/README.txt"
  sed -n '/^License: MIT$/,$p' "$root/packaging/copyright" | sed '1d; s/^ //; s/^\.$//' >"$dist/licenses/tavo-MIT.txt"
  cp "$cache/src/qtbase/LICENSES/LGPL-3.0-only.txt" "$dist/licenses/Qt-LGPL-3.0-only.txt"
  cp "$cache/src/qtcharts/LICENSES/GPL-3.0-only.txt" "$dist/licenses/Qt-GPL-3.0-only.txt"
  local l
  for l in BSD-3-Clause MIT BSL-1.0 Apache-2.0; do
    cp "$cache/src/qtbase/LICENSES/$l.txt" "$dist/licenses/Qt-third-party-$l.txt"
  done
  cp "$cache/src/fann/COPYING.txt" "$dist/licenses/FANN-LGPL-2.1.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$dist/licenses/MinGW-w64.txt"
  # Windows' own editors read CRLF.
  find "$dist" -name '*.txt' -o -name qt.conf | xargs sed -i 's/\r*$/\r/'
}

# The NSIS lists of the folder's files: what to install, what to remove.
write_file_lists() {
  local dir file
  : >"$package_dir/install.nsh"
  : >"$package_dir/uninstall.nsh"
  while IFS= read -r dir; do
    echo "SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\"" >>"$package_dir/install.nsh"
    while IFS= read -r file; do
      echo "File \"${dist}/${dir:+$dir/}$file\"" >>"$package_dir/install.nsh"
      echo "Delete \"\$INSTDIR\\${dir:+${dir//\//\\}\\}$file\"" >>"$package_dir/uninstall.nsh"
    done < <(find "$dist/$dir" -maxdepth 1 -type f -printf '%f\n' | sort)
  done < <(cd "$dist" && find . -type d | sed 's|^\./\?||' | sort)
  # Folders deepest first, each only when empty.
  while IFS= read -r dir; do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\"" >>"$package_dir/uninstall.nsh"
  done < <(cd "$dist" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r)
  echo 'SetOutPath "$INSTDIR"' >>"$package_dir/install.nsh"
}

# The installer under Wine: install, first paint, uninstall, nothing left.
check_installer() {
  local setup=$1
  local local_app_data appdata
  local_app_data=$("$wine_run" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
  appdata=$("$wine_run" cmd /c 'echo %APPDATA%' | tr -d '\r')
  local installed shortcut
  installed=$("$wine_run" winepath -u "$local_app_data\\Programs\\tavo" 2>/dev/null | tr -d '\r')
  shortcut=$("$wine_run" winepath -u "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\tavo 気温予測.lnk" 2>/dev/null | tr -d '\r')
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tavo'
  [[ -n $installed && -n $shortcut ]] || { say "  cannot find the user's folders in Wine"; return 1; }

  local started=$SECONDS
  "$wine_run" "$setup" /S
  local took=$((SECONDS - started))
  wine_settle
  [[ -f $installed/tavo.exe && -f $installed/uninstall.exe ]] || { say "  the installer put no tavo.exe into $installed"; return 1; }
  [[ -f $shortcut ]] || { say "  no Start menu entry $shortcut"; return 1; }
  "$wine_run" reg query "$key" /v DisplayName >/dev/null || { say "  no uninstall entry $key"; return 1; }
  say "  installed silently in $took s: $(du -sh "$installed" | cut -f1) in $installed, Start menu entry, uninstall entry"

  local folder status=0
  folder=$(mktemp -d "${TMPDIR:-/tmp}/tavo-installed.XXXXXX")
  TAVO_WINE_BARE=1 run_logged "the installed tavo.exe on Xvfb" "$logs/installed-paint.log" \
    paint_program "$installed/tavo.exe" "$folder" "" || status=$?
  rm -rf "$folder"
  ((status == 0)) || return 1
  say "  the installed tavo.exe reached its first paint (only its own folder's DLLs)"

  "$wine_run" "$installed/uninstall.exe" /S
  # The uninstaller goes on in a copy of itself.
  wine_settle
  local left=()
  [[ -e $installed ]] && left+=("$installed: $(find "$installed" | head -n 5 | tr '\n' ' ')")
  [[ -e $shortcut ]] && left+=("$shortcut")
  "$wine_run" reg query "$key" >/dev/null 2>&1 && left+=("$key")
  if ((${#left[@]})); then
    say "  the uninstaller left: ${left[*]}"
    return 1
  fi
  say "  uninstalled silently: no folder, no Start menu entry, no uninstall entry left"
}

step_package() {
  ensure_wine_prefix
  make_folder
  write_file_lists
  local zip="$package_dir/$dist_name.zip" setup="$package_dir/tavo-$version-setup-x64.exe"
  (cd "$package_dir" && zip -qr -9 "$zip" "$dist_name")
  run_logged "installer (makensis)" "$logs/makensis.log" \
    makensis -V2 -DVERSION="$version" -DICON="$root/app/icons/tavo.ico" -DOUTFILE="$setup" \
    -DFILES="$package_dir/install.nsh" -DUNFILES="$package_dir/uninstall.nsh" "$root/packaging/windows/tavo.nsi"
  mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1000000 }'; }
  say "  folder: $(du -sb "$dist" | awk '{ printf "%.1f MB", $1 / 1000000 }') in $(find "$dist" -type f | wc -l) files ($dist)"
  say "  zip: $(mib "$zip") ($zip)"
  say "  installer: $(mib "$setup") ($setup)"
  check_installer "$setup"
}
