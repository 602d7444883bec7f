#!/usr/bin/env bash
# The analysis of `cantorix analyze` against aubio's yinfft pitch tracker (aubiopitch -p yinfft,
# from Debian's aubio-tools, a reference for speed only): CPU time (user + system) per second of
# audio on a long voice file, on one core and on all the process may use, in alternating runs;
# and the peak resident memory of the analysis on a short and on a long file, which should be
# about the same (the analysis streams).
#   bench/analysis_vs_aubio.sh [BUILD_DIR] [RUNS] [SECONDS]   (default build/release, 5 runs, 1000 s)
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
seconds=${3:-1000}
cantorix=$build/bin/cantorix
[ -x "$cantorix" ] || cantorix=$build/cantorix
for tool in sox aubiopitch /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (sox, aubio-tools, time)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cantorix" demo --out "$work/demo" --quiet >/dev/null
reps=$(( seconds / 6 + 1 ))
sox "$work/demo/demo-input.wav" -r 44100 -c 1 -b 16 "$work/long.wav" repeat "$reps" trim 0 "$seconds"
sox "$work/demo/demo-input.wav" -r 44100 -c 1 -b 16 "$work/short.wav" repeat 2 trim 0 10
echo "input: $seconds s and 10 s, 44.1 kHz mono 16-bit, the demo's sung phrase repeated"

TIMEFORMAT='%U %S'
cpu() {  # cpu COMMAND...: user+system seconds
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{printf "%.4f\n", $1 + $2}' <<<"$t"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
core=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
: >"$work/aubio" >"$work/aubio1" >"$work/ours" >"$work/ours1" >"$work/aubio220"
for ((i = 0; i < runs; ++i)); do
  cpu aubiopitch -p yinfft -i "$work/long.wav" >>"$work/aubio"
  cpu taskset -c "$core" aubiopitch -p yinfft -i "$work/long.wav" >>"$work/aubio1"
  cpu aubiopitch -p yinfft -H 220 -i "$work/long.wav" >>"$work/aubio220"
  cpu "$cantorix" analyze "$work/long.wav" >>"$work/ours"
  cpu taskset -c "$core" "$cantorix" analyze "$work/long.wav" >>"$work/ours1"
done
a=$(median <"$work/aubio"); a1=$(median <"$work/aubio1"); a220=$(median <"$work/aubio220")
o=$(median <"$work/ours"); o1=$(median <"$work/ours1")
per() { awk -v t="$1" -v s="$seconds" 'BEGIN {printf "%.2f ms per audio second", 1000 * t / s}'; }
echo "aubiopitch -p yinfft (hop 256):      $a s CPU, $(per "$a")"
echo "aubiopitch -p yinfft, one core:       $a1 s CPU, $(per "$a1")"
echo "aubiopitch -p yinfft -H 220:          $a220 s CPU, $(per "$a220") (our frame rate)"
echo "cantorix analyze (all cores):         $o s CPU, $(per "$o")"
echo "cantorix analyze, one core:           $o1 s CPU, $(per "$o1")"
awk -v o="$o" -v o1="$o1" -v a="$a" 'BEGIN {printf "ratio to aubio: %.2f (all cores), %.2f (one core)\n", o / a, o1 / a}'

rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "peak RSS, analyze to CSV: 10 s $(rss "$cantorix" analyze "$work/short.wav") KiB, $seconds s $(rss "$cantorix" analyze "$work/long.wav") KiB"
echo "peak RSS, analyze --midi --find-key: 10 s $(rss "$cantorix" analyze "$work/short.wav" --midi "$work/s.mid" --find-key --quiet) KiB," \
     "$seconds s $(rss "$cantorix" analyze "$work/long.wav" --midi "$work/l.mid" --find-key --quiet) KiB"
echo "threads under taskset -c $core: $(taskset -c "$core" bash -c "\"$cantorix\" analyze \"$work/long.wav\" >/dev/null & pid=\$!; sleep 1; ls /proc/\$pid/task | wc -l; wait \$pid")"
