#!/usr/bin/env bash
# Checks a Windows build of the plug-in under Wine against the Linux build:
#   1. the DLL's export table holds `main` alone, and it imports no compiler runtime DLL;
#   2. the Windows test host loads it (LoadLibrary, GetProcAddress("main")), checks its identity
#      and parameters, and renders the test signal;
#   3. the parameter listing equals the Linux one, and the render differs from the Linux render
#      of the same input by at most 1e-4 in any sample (the largest difference is printed).
# Usage: wine_check.sh OBJDUMP WIN_HOST.exe PLUGIN.dll LINUX_HOST PLUGIN.so WORKDIR
set -euo pipefail
objdump=$1 win_host=$2 dll=$3 linux_host=$4 so=$5 work=$6
limit=1e-4

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$win_host" "$dll" "$linux_host" "$so"; do
  [ -f "$f" ] || fail "missing $f"
done
command -v wine >/dev/null || fail "wine is not installed"

rm -rf "$work"
mkdir -p "$work"

# 1. Exports and imports.
"$objdump" -p "$dll" > "$work/objdump.txt"
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF; next} on {on=0}' \
  "$work/objdump.txt")
echo "exports: $(echo $exports)"
[ "$exports" = "main" ] || fail "the export table must hold main alone, holds: $exports"
imports=$(awk '/DLL Name:/ {print tolower($3)}' "$work/objdump.txt" | sort -u)
echo "imports: $(echo $imports)"
if grep -Eq 'libgcc|libstdc|libwinpthread' <<<"$imports"; then
  fail "the DLL needs a compiler runtime DLL"
fi

# 2. The Windows render, in a throwaway prefix.
cp "$win_host" "$work/host.exe"
cp "$dll" "$work/plugin.dll"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
(cd "$work" && wine host.exe render plugin.dll win.raw win-params.txt) \
  || fail "the Windows host failed (exit $?)"

# 3. The Linux render of the same input, and the comparison.
"$linux_host" render "$so" "$work/linux.raw" "$work/linux-params.txt" || fail "the Linux host failed"
tr -d '\r' < "$work/win-params.txt" > "$work/win-params.unix.txt"
diff "$work/linux-params.txt" "$work/win-params.unix.txt" || fail "parameter listings differ"
"$linux_host" compare "$work/linux.raw" "$work/win.raw" "$limit" || fail "renders differ by more than $limit"
echo "PASS"
