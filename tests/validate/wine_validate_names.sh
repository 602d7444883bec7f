#!/usr/bin/env bash
# The Windows validators by their archive names, under Wine: each one's help names itself and
# the DLL of its width, and pointed at the DLL of the other width it says which validator loads it.
#   wine_validate_names.sh VALIDATE32.exe VALIDATE64.exe Cantorix.dll Cantorix64.dll WORKDIR
set -euo pipefail
# shellcheck source=../common/wine_env.sh
source "$(dirname "$0")/../common/wine_env.sh"
exe32=$1 exe64=$2 dll32=$3 dll64=$4 work=$5
wine_require_files "$exe32" "$exe64" "$dll32" "$dll64"
wine_choose "$exe32"
wine_fresh_dir "$work" run
cp "$exe32" "$work/run/cantorix-validate.exe"
cp "$exe64" "$work/run/cantorix-validate64.exe"
cp "$dll32" "$dll64" "$work/run/"
wine_prefix_start "$work"

# Output goes to a file: a fresh prefix's background processes inherit the descriptors and would
# keep a pipe of $(...) open.
run_to() {  # run_to FILE PROGRAM [ARG...]: the status of PROGRAM; FILE has its output
  local file=$1 status=0
  shift
  wine_run "$work/run" "$@" >"$file" 2>&1 || status=$?
  return "$status"
}
expect_in() {  # expect_in TEXT WANTED WHAT
  grep -qF -- "$2" <<<"$1" || fail "$3: no \"$2\" in: $1"
}
for pair in cantorix-validate.exe:Cantorix.dll:Cantorix64.dll:64:cantorix-validate64.exe \
    cantorix-validate64.exe:Cantorix64.dll:Cantorix.dll:32:cantorix-validate.exe; do
  IFS=: read -r exe own other bits right <<<"$pair"
  run_to "$work/help.txt" "$exe" --help || fail "$exe --help failed"
  help=$(tr -d '\r' <"$work/help.txt")
  expect_in "$help" "Usage: $exe [--plugin PATH]" "$exe --help"
  expect_in "$help" "(default: $own in this program's folder)" "$exe --help"
  ! grep -q "cantorix validate\|Cantorix\.so" <<<"$help" || fail "$exe --help names the Linux tools: $help"
  if run_to "$work/load.txt" "$exe" --plugin "$other" --test load; then fail "$exe loaded $other"; fi
  out=$(tr -d '\r' <"$work/load.txt")
  expect_in "$out" "$other: not a loadable plug-in binary (this is a $bits-bit DLL: use $right)" "$exe on $other"
done
echo "PASS: the validators name themselves and the validator of the other width"
