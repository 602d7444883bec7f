#!/usr/bin/env bash
# The Windows DLL's editor under Wine: starts an Xvfb of its own, starts the wineserver with that
# display, runs the 32-bit Windows test host (it opens the editor into a window of its own and
# captures it), and checks the screenshot against the headless panel.
# Usage: wine_editor_check.sh HOST.exe PLUGIN.dll CHECK_TOOL HEADLESS.png WORKDIR [KEEP.png]
# The screenshot is kept as WORKDIR/wine_screenshot.png; with CANTORIX_BLESS_GOLDEN=1 it is also
# copied to KEEP.png (the reviewable copy in the source tree).
set -euo pipefail
source "$(dirname "$0")/../common/wine_env.sh"
host_exe=$1 dll=$2 check=$3 headless=$4 work=$5 keep=${6:-}

wine_require_files "$host_exe" "$dll" "$check" "$headless"
wine_choose "$host_exe"
wine_fresh_dir "$work"
cp "$host_exe" "$work/host.exe"
cp "$dll" "$work/plugin.dll"

xvfb_start "$work" 800x600x24
wine_prefix_start "$work"
wine_run "$work" host.exe plugin.dll shot.ppm || fail "the Windows host failed"
"$check" "$work/shot.ppm" "$headless" "$work/wine_screenshot.png"
if [ -n "$keep" ] && [ -n "${CANTORIX_BLESS_GOLDEN:-}" ] && [ "${CANTORIX_BLESS_GOLDEN}" != 0 ]; then
  cp "$work/wine_screenshot.png" "$keep"
  echo "kept $keep"
fi
echo "PASS"
