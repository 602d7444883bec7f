# shellcheck shell=bash
# What the Wine check scripts share; a script sources it after `set -euo pipefail` and keeps its
# own checks:
#   fail MESSAGE...               prints FAIL: MESSAGE and exits 1
#   wine_require_files FILE...    fails on the first missing file
#   wine_choose PROGRAM.exe       sets WINE to the loader for a Windows program of that width
#   wine_fresh_dir DIR [SUB...]   DIR emptied (made anew), with DIR/SUB made inside it
#   pe_check OBJDUMP FILE OUT EXPORTS WHAT
#                                 FILE's export table holds EXPORTS alone (names in sorted order,
#                                 one space apart) and it imports no compiler runtime DLL (WHAT
#                                 names it in the message); the objdump listing is kept as OUT
#   xvfb_start WORK SCREEN        an Xvfb of the script's own (WIDTHxHEIGHTxDEPTH), DISPLAY set
#   wine_prefix_start WORK        a throwaway prefix WORK/prefix and its wineserver, started with
#                                 the Xvfb's DISPLAY after xvfb_start, with no display otherwise
#   wine_run DIR PROGRAM [ARG...] PROGRAM run by $WINE in DIR
#   wine_compare TOOL A.raw B.raw LIMIT MESSAGE
#                                 TOOL compare (the test hosts' verb) or fail with MESSAGE
# On exit the wineserver is ended, the prefix removed and the Xvfb stopped.

fail() { echo "FAIL: $*" >&2; exit 1; }

wine_require_files() {
  local f
  for f in "$@"; do
    [ -f "$f" ] || fail "missing $f"
  done
}

# `wine` runs Windows programs of both widths; where only the 64-bit loader is installed, it is
# named wine64 and runs only 64-bit ones. The width is the PE header's machine field (at the
# offset that the DOS header holds at 0x3c, after the 4-byte signature): 8664 is x86-64.
pe_machine() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tx2 -j$((offset + 4)) -N2 "$1" | tr -d ' '
}
wine_choose() {
  if command -v wine >/dev/null; then
    WINE=wine
  elif [ "$(pe_machine "$1")" = 8664 ] && command -v wine64 >/dev/null; then
    WINE=wine64
  else
    fail "wine is not installed"
  fi
}

wine_fresh_dir() {
  local dir=$1 sub
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  for sub in "$@"; do
    mkdir -p "$dir/$sub"
  done
}

pe_check() {
  local objdump=$1 file=$2 out=$3 expected=$4 what=$5 exports imports
  "$objdump" -p "$file" > "$out"
  exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF; next} on {on=0}' \
    "$out" | sort | paste -sd ' ' -)
  echo "exports: $exports"
  [ "$exports" = "$expected" ] || fail "the export table must hold $expected alone, holds: $exports"
  imports=$(awk '/DLL Name:/ {print tolower($3)}' "$out" | sort -u)
  echo "imports: $(paste -sd ' ' - <<<"$imports")"
  if grep -Eq 'libgcc|libstdc|libwinpthread' <<<"$imports"; then
    fail "the $what needs a compiler runtime DLL"
  fi
}

wine_env_prefix=""
wine_env_xvfb_pid=""
wine_env_cleanup() {
  if [ -n "$wine_env_prefix" ]; then
    WINEPREFIX=$wine_env_prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$wine_env_prefix"
  fi
  if [ -n "$wine_env_xvfb_pid" ]; then
    kill "$wine_env_xvfb_pid" 2>/dev/null || true
  fi
}
trap wine_env_cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor it is given.
xvfb_start() {
  local work=$1 screen=$2
  command -v Xvfb >/dev/null || fail "Xvfb is not installed"
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  wine_env_xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
}

wine_prefix_start() {
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  [ -n "$wine_env_xvfb_pid" ] || unset DISPLAY
  wine_env_prefix=$WINEPREFIX
  mkdir -p "$WINEPREFIX"
  wineserver -p  # started only now, with the display settled
}

wine_run() {
  local dir=$1
  shift
  (cd "$dir" && "$WINE" "$@")
}

wine_compare() {
  local tool=$1 a=$2 b=$3 limit=$4
  shift 4
  "$tool" compare "$a" "$b" "$limit" || fail "$@"
}
