#!/usr/bin/env bash
# Checks a Windows build of the plug-in under Wine against the Linux build:
#   1. the DLL's export table holds `main` alone, and it imports no compiler runtime DLL;
#   2. the Windows test host loads it (LoadLibrary, GetProcAddress("main")), checks its identity
#      and parameters, and renders the test signal;
#   3. the parameter listing equals the Linux one, and the render differs from the Linux render
#      of the same input by at most 1e-4 in any sample (the largest difference is printed).
# Usage: wine_check.sh OBJDUMP WIN_HOST.exe PLUGIN.dll LINUX_HOST PLUGIN.so WORKDIR
set -euo pipefail
source "$(dirname "$0")/../common/wine_env.sh"
objdump=$1 win_host=$2 dll=$3 linux_host=$4 so=$5 work=$6
limit=1e-4

wine_require_files "$win_host" "$dll" "$linux_host" "$so"
wine_choose "$win_host"
wine_fresh_dir "$work"

# 1. Exports and imports.
pe_check "$objdump" "$dll" "$work/objdump.txt" main DLL

# 2. The Windows render, in a throwaway prefix.
cp "$win_host" "$work/host.exe"
cp "$dll" "$work/plugin.dll"
wine_prefix_start "$work"
wine_run "$work" host.exe render plugin.dll win.raw win-params.txt \
  || fail "the Windows host failed (exit $?)"

# 3. The Linux render of the same input, and the comparison.
"$linux_host" render "$so" "$work/linux.raw" "$work/linux-params.txt" || fail "the Linux host failed"
tr -d '\r' < "$work/win-params.txt" > "$work/win-params.unix.txt"
diff "$work/linux-params.txt" "$work/win-params.unix.txt" || fail "parameter listings differ"
wine_compare "$linux_host" "$work/linux.raw" "$work/win.raw" "$limit" "renders differ by more than $limit"
echo "PASS"
