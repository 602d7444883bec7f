#!/usr/bin/env bash
# The Windows module's editor view under Wine, on an Xvfb of its own: the Windows test host opens
# the view and the VST 2 DLL's editor into two windows and compares them (vst3_host editor).
# Usage: wine_vst3_editor.sh HOST.exe BUNDLE CANTORIX64.dll WORKDIR
set -euo pipefail
source "$(dirname "$0")/../common/wine_env.sh"
host=$1 bundle=$2 dll=$3 work=$4
module=$bundle/Contents/x86_64-win/Cantorix.vst3

wine_require_files "$host" "$module" "$dll"
wine_choose "$host"
wine_fresh_dir "$work" Cantorix.vst3/Contents/x86_64-win
cp "$host" "$work/host.exe"
cp "$module" "$work/Cantorix.vst3/Contents/x86_64-win/Cantorix.vst3"
cp "$dll" "$work/Cantorix64.dll"

xvfb_start "$work" 1024x768x24
wine_prefix_start "$work"
wine_run "$work" host.exe editor Cantorix.vst3 Cantorix64.dll || fail "the Windows host failed"
echo "PASS"
