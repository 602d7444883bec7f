#!/usr/bin/env bash
# The checks of installing and packaging, run by `./run test` after `./run package`'s packages are
# made: check.sh ROOT BUILD (the source folder and the native release build, whose
# package_check.env names the version, the built programs and the packages). One PASS or FAIL
# line per check; everything happens in a temporary folder (a home, a prefix, extracted packages).
#   user install     ./run install into a temporary home: every file where hosts look (VST 2,
#                    LV2, VST 3, CLAP), once (no second copy or link in ~/.lxvst), the installed
#                    cantorix loads the installed plug-in, lilv finds the LV2 bundle on its
#                    default path
#   reinstall        in place: files of the older install that the new one has not are removed;
#                    a manifest line outside the home is left alone
#   uninstall        exactly the listed files go, and the folders the install created; other
#                    plug-ins, folders that were there, a tampered line outside the home and a
#                    file of the home that is not Cantorix's stay
#   linked .lxvst    an older install's link in ~/.lxvst goes at the reinstall; ~/.lxvst that
#                    became a link to ~/.vst does not make the reinstall remove the binary by its
#                    older name
#   prefix install   --prefix DIR: the system layout; its cantorix finds its plug-in; uninstall
#   deb contents     the file list, the control fields, dependencies computed from the binaries
#   deb render       dpkg -x: the packaged cantorix renders through the packaged Cantorix.so
#   deb lintian      no error, no maintainer scripts (nothing for ldconfig)
#   zip contents     the Windows files (VST 2 DLLs, validators, CLAP, the VST 3 bundle), each binary
#                    of its width, the plug-in binaries' version resource, README, licence, and
#                    the manual with its picture
#   one version      project, package, cantorix --version and the plug-in's vendor version agree
set -uo pipefail

ROOT=$1
BUILD=$2
# shellcheck source=/dev/null
source "$BUILD/package_check.env"  # VERSION, CANTORIX, PLUGIN, PACKAGES
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

MAJOR=${VERSION%%.*}
DEB=$PACKAGES/cantorix_${VERSION}_amd64.deb
ZIP=$PACKAGES/Cantorix-${VERSION}-windows.zip

WHY=""
fail() { WHY="$*"; return 1; }
check() {  # check NAME FUNCTION: runs FUNCTION, prints PASS NAME or FAIL NAME: why
  local name=$1
  WHY=""
  if "$2" >"$T/$2.log" 2>&1; then
    echo "PASS $name"
  else
    echo "FAIL $name: ${WHY:-see below}"
    tail -40 "$T/$2.log" | sed 's/^/    /'
  fi
}
# run_verb HOME ARGS...: ./run with that home
run_verb() { local home=$1; shift; HOME=$home "$ROOT/run" "$@"; }
expect_file() { [ -f "$1" ] && [ ! -L "$1" ] || fail "missing file $1"; }
expect_gone() { [ ! -e "$1" ] && [ ! -L "$1" ] || fail "still there: $1"; }

LV2_FILES=(Cantorix.lv2/manifest.ttl Cantorix.lv2/cantorix.ttl Cantorix.lv2/cantorix-mono.ttl
  Cantorix.lv2/cantorix_dsp.so
  Cantorix.lv2/cantorix_ui.so)
VST3_FILE=Cantorix.vst3/Contents/x86_64-linux/Cantorix.so
USER_FILES=(.vst/Cantorix.so "${LV2_FILES[@]/#/.lv2/}" .vst3/$VST3_FILE .clap/Cantorix.clap
  .local/bin/cantorix .local/share/man/man1/cantorix.1.gz
  .local/share/doc/cantorix/manual.md .local/share/doc/cantorix/cantorix-panel.png
  .local/share/doc/cantorix/copyright .local/share/doc/cantorix/changelog.gz)
SYSTEM_FILES=(lib/vst/Cantorix.so "${LV2_FILES[@]/#/lib/lv2/}" lib/vst3/$VST3_FILE
  lib/clap/Cantorix.clap bin/cantorix share/man/man1/cantorix.1.gz
  share/doc/cantorix/manual.md share/doc/cantorix/cantorix-panel.png
  share/doc/cantorix/copyright share/doc/cantorix/changelog.gz)
# The Windows module of the VST 3 bundle belongs to the zip only.
no_windows_module() {
  [ -z "$(find "$1" -name '*-win' 2>/dev/null)" ] || fail "a Windows module under $1"
}

H=$T/home
user_install() {
  mkdir -p "$H/.vst" "$H/.clap" && echo other >"$H/.vst/Other.so"
  run_verb "$H" install || fail "./run install failed"
  local f
  for f in "${USER_FILES[@]}"; do expect_file "$H/$f" || return 1; done
  no_windows_module "$H" || return 1
  expect_gone "$H/.lxvst/Cantorix.so" || return 1
  [ -x "$H/.local/bin/cantorix" ] && [ ! -x "$H/.vst/Cantorix.so" ] || fail "modes"
  local man
  man=$(zcat "$H/.local/share/man/man1/cantorix.1.gz")
  grep -q '^\.TH CANTORIX' <<<"$man" || fail "man page"
  # A man page's shape: the synopsis, the verbs and each verb's options in sub-sections.
  grep -q '^\.SH SYNOPSIS' <<<"$man" && grep -q '^\.SS "Verbs:"' <<<"$man" &&
    grep -q '^\.SS "Options of render:"' <<<"$man" && grep -q '^\.SS "Common options:"' <<<"$man" ||
    fail "man page sections" || return 1
  local info
  info=$(cd "$T" && "$H/.local/bin/cantorix" info) || fail "installed cantorix info failed"
  grep -q "^Plug-in .*/\.vst/Cantorix.so" <<<"$info" || fail "did not load ~/.vst/Cantorix.so"
  # An LV2 host finds the bundle in ~/.lv2 without any setting (lilv's default path).
  local uri found
  uri=$(grep -B1 'a lv2:Plugin' "$H/.lv2/Cantorix.lv2/manifest.ttl" | head -1 | tr -d '<> ')
  found=$(HOME=$H env -u LV2_PATH lv2info "$uri" 2>&1)
  grep -q "Bundle: *file://$H/\.lv2/Cantorix\.lv2/" <<<"$found" ||
    fail "lilv does not find $uri in ~/.lv2"
}

reinstall() {
  local m=$H/.local/share/cantorix/install_manifest.txt
  echo old >"$H/.vst/Cantorix-old.so"
  mkdir -p "$T/outside" && echo keep >"$T/outside/keep"
  printf '%s\n' "$H/.vst/Cantorix-old.so" "$T/outside/keep" >>"$m"
  run_verb "$H" install || fail "second ./run install failed"
  expect_gone "$H/.vst/Cantorix-old.so" || return 1
  expect_file "$T/outside/keep" || return 1
  expect_file "$H/.vst/Cantorix.so" || return 1
  ! grep -q "Cantorix-old" "$m" || fail "old file still listed"
}

uninstall() {
  local m=$H/.local/share/cantorix/install_manifest.txt
  echo mine >"$H/.bashrc"
  printf '%s\n' "$T/outside/keep" "$H/.vst/../../outside/keep" "$H/.bashrc" >>"$m"
  if run_verb "$H" uninstall; then fail "uninstall did not report the refused lines"; return 1; fi
  local f
  for f in "${USER_FILES[@]}" .lxvst/Cantorix.so .local/share/cantorix/install_manifest.txt \
      .local/share/doc/cantorix .local/share/cantorix .lv2/Cantorix.lv2 .vst3/Cantorix.vst3; do
    expect_gone "$H/$f" || return 1
  done
  expect_file "$H/.vst/Other.so" && expect_file "$T/outside/keep" &&
    expect_file "$H/.bashrc" || return 1
  # The folders the install created go with it; those that were there before (.vst holding
  # another plug-in, an empty .clap) stay.
  for f in .lv2 .vst3 .lxvst .local; do expect_gone "$H/$f" || return 1; done
  [ -d "$H/.clap" ] || fail "the user's own empty ~/.clap is gone"
  run_verb "$H" uninstall || fail "a second uninstall should find nothing to do"
}

linked_lxvst() {
  local h=$T/home2 m=$T/home2/.local/share/cantorix/install_manifest.txt
  run_verb "$h" install || fail "./run install failed"
  # An older install linked the binary into ~/.lxvst: the reinstall removes that link.
  mkdir -p "$h/.lxvst" && ln -s "$h/.vst/Cantorix.so" "$h/.lxvst/Cantorix.so"
  printf '%s\n' "$h/.lxvst/Cantorix.so" >>"$m"
  run_verb "$h" install || fail "second ./run install failed"
  expect_gone "$h/.lxvst/Cantorix.so" || return 1
  expect_file "$h/.vst/Cantorix.so" || return 1
  # ~/.lxvst made a link to ~/.vst after such an install: the older install's
  # ~/.lxvst/Cantorix.so is now the new binary itself and must stay.
  rm -rf "$h/.lxvst" && ln -s .vst "$h/.lxvst"
  printf '%s\n' "$h/.lxvst/Cantorix.so" >>"$m"
  run_verb "$h" install || fail "third ./run install failed"
  expect_file "$h/.vst/Cantorix.so" || return 1
  run_verb "$h" uninstall || fail "uninstall failed"
  expect_gone "$h/.vst/Cantorix.so" || return 1
  [ -L "$h/.lxvst" ] || fail "the user's ~/.lxvst link is gone"
}

prefix_install() {
  local p=$T/prefix f
  run_verb "$H" install --prefix "$p" || fail "./run install --prefix failed"
  for f in "${SYSTEM_FILES[@]}"; do expect_file "$p/$f" || return 1; done
  expect_gone "$p/.vst" && expect_gone "$p/lib/lxvst" && no_windows_module "$p" || return 1
  grep -q "^Plug-in .*/lib/vst/Cantorix.so" <<<"$(cd "$T" && "$p/bin/cantorix" info)" ||
    fail "the prefix's cantorix did not load its plug-in"
  run_verb "$H" uninstall --prefix "$p" || fail "uninstall --prefix failed"
  [ -z "$(find "$p" -mindepth 1)" ] || fail "left: $(find "$p" -mindepth 1)"
}

deb_contents() {
  [ -f "$DEB" ] || fail "no $DEB"
  local list f
  list=$(dpkg-deb -c "$DEB" | awk '{print $NF}')
  for f in "${SYSTEM_FILES[@]}"; do
    grep -qx "\./usr/$f" <<<"$list" || fail "not in the package: /usr/$f" || return 1
  done
  [ -z "$(grep -v -e '^\./usr/' -e '^\./$' <<<"$list")" ] || fail "files outside /usr"
  ! grep -q -- '-win/' <<<"$list" || fail "a Windows module in the Debian package"
  [ "$(dpkg-deb -f "$DEB" Package)" = cantorix ] || fail "Package"
  [ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "Version"
  [ "$(dpkg-deb -f "$DEB" Section)" = sound ] || fail "Section"
  [ "$(dpkg-deb -f "$DEB" Architecture)" = amd64 ] || fail "Architecture"
  local deps
  deps=$(dpkg-deb -f "$DEB" Depends)
  for f in libc6 libstdc++6 libx11-6 libsndfile1 libsamplerate0; do
    grep -q "\b$f\b" <<<"$deps" || fail "Depends lacks $f: $deps" || return 1
  done
  grep -q 'MIT' <<<"$(dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/cantorix/copyright)" ||
    fail "the copyright file does not name the MIT licence"
}

deb_render() {
  local r=$T/debroot
  dpkg -x "$DEB" "$r" || fail "dpkg -x"
  local loaded
  loaded=$(cd "$T" && "$r/usr/bin/cantorix" info | grep '^Plug-in')
  [[ $loaded == *"$r/usr/"*"lib/vst/Cantorix.so "* ]] ||
    fail "the packaged cantorix did not load the packaged plug-in: $loaded"
  (cd "$T" && "$r/usr/bin/cantorix" demo --out "$T/demo") || fail "demo failed"
  (cd "$T" && "$r/usr/bin/cantorix" render "$T/demo/demo-input.wav" "$T/out.wav" \
    --set "Scale#1=MAJOR" --set Key=D) || fail "render failed"
  [ -s "$T/out.wav" ] || fail "no output"
}

deb_lintian() {
  local out
  out=$(lintian --tag-display-limit 0 "$DEB" 2>&1)
  printf '%s\n' "$out"
  ! grep -q '^E: ' <<<"$out" || fail "lintian: $(grep '^E: ' <<<"$out" | head -3 | tr '\n' ' ')"
  # No maintainer scripts: the plug-ins below /usr/lib are no libraries for ldconfig.
  ! grep -q 'maintscript-calls-ldconfig' <<<"$out" || fail "lintian: maintscript-calls-ldconfig"
  mkdir -p "$T/control" && dpkg-deb --control "$DEB" "$T/control" || fail "dpkg-deb --control"
  [ "$(ls "$T/control")" = "$(printf 'control\nmd5sums')" ] || fail "control files: $(ls "$T/control" | tr '\n' ' ')"
}

zip_contents() {
  [ -f "$ZIP" ] || fail "no $ZIP"
  local top=Cantorix-${VERSION}-windows f
  local list
  list=$(cmake -E tar tf "$ZIP")
  for f in Cantorix.dll Cantorix64.dll cantorix-validate.exe cantorix-validate64.exe README.txt \
      LICENSE.txt manual.md cantorix-panel.png Cantorix.clap \
      Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3; do
    grep -qx "$top/$f" <<<"$list" || fail "not in the zip: $f" || return 1
  done
  [ -z "$(grep -v "^$top/" <<<"$list")" ] || fail "files outside $top/"
  mkdir -p "$T/zip" && (cd "$T/zip" && cmake -E tar xf "$ZIP") || fail "unpacking"
  local d=$T/zip/$top
  for f in Cantorix.dll:pei-i386 cantorix-validate.exe:pei-i386 Cantorix64.dll:pei-x86-64 \
      cantorix-validate64.exe:pei-x86-64 Cantorix.clap:pei-x86-64 \
      Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3:pei-x86-64; do
    grep -q "file format ${f#*:}$" <<<"$(x86_64-w64-mingw32-objdump -f "$d/${f%%:*}")" ||
      fail "${f%%:*} is not ${f#*:}" || return 1
  done
  for f in Cantorix.dll Cantorix64.dll Cantorix.clap Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3; do
    grep -qx "$VERSION" <<<"$(strings -el "$d/$f")" || fail "$f carries no version $VERSION" || return 1
  done
  for f in Cantorix.dll Cantorix64.dll cantorix-validate.exe; do
    grep -q "$f" "$d/README.txt" || fail "README.txt does not name $f" || return 1
  done
  grep -q 'MIT' "$d/LICENSE.txt" || fail "LICENSE.txt" || return 1
  # The manual's picture is the one its link names; README.txt points at the manual beside it.
  grep -qF '](cantorix-panel.png)' "$d/manual.md" || fail "manual.md does not link cantorix-panel.png" || return 1
  grep -q 'manual.md in this folder' "$d/README.txt" && ! grep -q '/usr/share' "$d/README.txt" ||
    fail "README.txt does not point at the manual in the archive"
}

one_version() {
  local shown
  shown=$("$CANTORIX" --version | sed -n '1s/^cantorix //p')
  [ "$shown" = "$VERSION" ] || fail "project $VERSION, cantorix --version $shown"
  grep -q "MIT licence" <<<"$("$CANTORIX" --version)" || fail "cantorix --version names no licence"
  [ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "package version"
  grep -qE "^Version +$MAJOR \(plug-in\)" <<<"$(cd "$T" && "$CANTORIX" info --plugin "$PLUGIN")" ||
    fail "the plug-in's vendor version is not $MAJOR"
}

check "user install" user_install
check "reinstall in place" reinstall
check "uninstall" uninstall
check "linked .lxvst" linked_lxvst
check "prefix install" prefix_install
check "deb contents" deb_contents
check "deb render" deb_render
check "deb lintian" deb_lintian
check "zip contents" zip_contents
check "one version" one_version
