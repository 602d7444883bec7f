#!/usr/bin/env bash
# The Windows module of Cantorix.vst3 under 64-bit Wine: its exports are the VST 3 entry points
# alone and it needs no compiler runtime DLL; then the Windows build of the test host runs every
# check of the Linux one on it, with Cantorix64.dll (the VST 2 binary) as the reference.
# Usage: wine_vst3_check.sh HOST.exe BUNDLE CANTORIX64.dll WORKDIR
set -euo pipefail
source "$(dirname "$0")/../common/wine_env.sh"
host=$1 bundle=$2 dll=$3 work=$4
module=$bundle/Contents/x86_64-win/Cantorix.vst3

wine_require_files "$host" "$module" "$dll"
wine_choose "$host"
wine_fresh_dir "$work" Cantorix.vst3/Contents/x86_64-win

pe_check x86_64-w64-mingw32-objdump "$module" "$work/objdump.txt" "ExitDll GetPluginFactory InitDll" module

cp "$host" "$work/host.exe"
cp "$module" "$work/Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3"
cp "$dll" "$work/Cantorix64.dll"
wine_prefix_start "$work"
wine_run "$work" host.exe check Cantorix.vst3 Cantorix64.dll || fail "the Windows host failed (exit $?)"
echo "PASS"
