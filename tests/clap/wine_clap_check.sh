#!/usr/bin/env bash
# Checks the 64-bit Windows Cantorix.clap under Wine:
#   1. its export table holds clap_entry alone, and it imports no compiler runtime DLL;
#   2. the Windows build of cantorix_clap_render renders the same input, values and MIDI through
#      it and through Cantorix64.dll: the two must be equal sample for sample;
#   3. the Windows CLAP render differs from the Linux CLAP render by at most 1e-4 in any sample
#      (the systems' math libraries differ in the last bits; the largest difference is printed).
# Usage: wine_clap_check.sh OBJDUMP WIN_RENDER.exe WIN.clap WIN_VST2.dll LINUX_RENDER LINUX.clap
#        LINUX_VST2.so WORKDIR [EVENT...]
set -euo pipefail
source "$(dirname "$0")/../common/wine_env.sh"
objdump=$1 win_render=$2 win_clap=$3 win_vst2=$4 linux_render=$5 linux_clap=$6 linux_vst2=$7 work=$8
shift 8
limit=1e-4

wine_require_files "$win_render" "$win_clap" "$win_vst2" "$linux_render" "$linux_clap" "$linux_vst2"
wine_choose "$win_render"
wine_fresh_dir "$work"

# 1. Exports and imports.
pe_check "$objdump" "$win_clap" "$work/objdump.txt" clap_entry module

# 2. The Windows renders, in a throwaway prefix.
cp "$win_render" "$work/render.exe"
cp "$win_clap" "$work/Cantorix.clap"
cp "$win_vst2" "$work/Cantorix64.dll"
wine_prefix_start "$work"
wine_run "$work" render.exe render Cantorix.clap Cantorix64.dll win "$@" \
  || fail "the Windows CLAP render differs from the Windows VST 2 render (or failed)"

# 3. Against the Linux render.
"$linux_render" render "$linux_clap" "$linux_vst2" "$work/linux" "$@" || fail "the Linux render failed"
wine_compare "$linux_render" "$work/linux-clap.raw" "$work/win-clap.raw" "$limit" \
  "the Windows and Linux CLAP renders differ by more than $limit"
echo "PASS"
