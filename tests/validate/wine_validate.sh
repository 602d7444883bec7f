#!/usr/bin/env bash
# Runs the validator's Windows build on a Windows DLL under Wine, in a throwaway prefix, under
# Xvfb when it is there (for the editor test):
#   wine_validate.sh VALIDATOR.exe PLUGIN.dll WORKDIR [validator options...]
set -euo pipefail
if [ -z "${WINE_VALIDATE_INNER:-}" ]; then
  exe=$1 dll=$2 work=$3
  command -v wine >/dev/null || { echo "FAIL: wine is not installed" >&2; exit 1; }
  rm -rf "$work"
  mkdir -p "$work/prefix"
  cp "$exe" "$work/validate.exe"
  cp "$dll" "$work/$(basename "$dll")"
  export WINE_VALIDATE_INNER=1
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a bash "$0" "$@"
  fi
  unset DISPLAY
  exec bash "$0" "$@"
fi

# Inside the display (or without one): a wineserver started here, so that it sees the display.
exe=$1 dll=$2 work=$3
shift 3
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT
wineserver -p
cd "$work"
wine validate.exe --plugin "$(basename "$dll")" "$@"
