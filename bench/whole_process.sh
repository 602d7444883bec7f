#!/usr/bin/env bash
# Whole-process cost of `cantorix render` against a plain copy of the same file by sox: CPU time
# (user + system) of each process on a 60-second, 44.1 kHz, mono, 16-bit voice file, in
# alternating runs; prints each median and their ratio. Also the host's own share: a render
# through the tests' pass-through fixture, which does no signal processing.
#   bench/whole_process.sh [BUILD_DIR] [RUNS]      (default build/release, 7 runs)
# Needs sox. Pin it to a core for steadier figures: taskset -c 3 bench/whole_process.sh
set -euo pipefail
build=${1:-build/release}
runs=${2:-7}
cantorix=$build/cantorix
plugin=$build/bin/Cantorix.so
[ -f "$plugin" ] || plugin=$build/Cantorix.so
fixture=$(ls -t "$build"/tests/*/plugins/fixture-good.so 2>/dev/null | head -1 || true)
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo's sung phrase, repeated to a minute.
"$cantorix" demo --out "$work/demo" >/dev/null
sox "$work/demo/demo-input.wav" -r 44100 -c 1 -b 16 "$work/in.wav" repeat 40 trim 0 60
soxi -D "$work/in.wav" | awk '{printf "input: %.1f s\n", $1}'

TIMEFORMAT='%U %S'
cpu() {  # cpu COMMAND...: prints user+system seconds of the command
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{printf "%.4f\n", $1 + $2}' <<<"$t"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

: >"$work/copy" >"$work/render" >"$work/host"
for ((i = 0; i < runs; ++i)); do
  rm -f "$work/out.wav"; cpu sox "$work/in.wav" "$work/out.wav" >>"$work/copy"
  rm -f "$work/out.wav"; cpu "$cantorix" render "$work/in.wav" "$work/out.wav" --plugin "$plugin" --quiet >>"$work/render"
  if [ -n "$fixture" ]; then
    rm -f "$work/out.wav"; cpu "$cantorix" render "$work/in.wav" "$work/out.wav" --plugin "$fixture" --quiet >>"$work/host"
  fi
done
copy=$(median <"$work/copy")
render=$(median <"$work/render")
echo "sox copy:          ${copy} s CPU (median of $runs)"
echo "cantorix render:   ${render} s CPU"
if [ -n "$fixture" ]; then
  host=$(median <"$work/host")
  echo "host alone:        ${host} s CPU (pass-through plug-in)"
fi
awk -v r="$render" -v c="$copy" 'BEGIN {printf "render / copy:     %.2f\n", r / c}'
