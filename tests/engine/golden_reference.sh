#!/usr/bin/env bash
# By how much the engine's renders changed against a committed revision: builds that revision's
# engine tests in build/golden-ref (the tree from git archive, the sources only), has them write
# every row's render (CANTORIX_GOLDEN_DUMP), and reruns this tree's output-hash test against those
# samples (CANTORIX_GOLDEN_REFERENCE), so that each changed row names its first differing frame
# and its largest difference.
#
#   tests/engine/golden_reference.sh [REVISION [BUILD]]   REVISION defaults to HEAD; BUILD is this
#                                                         tree's build folder (build/release)
set -euo pipefail
ROOT=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)
REVISION=${1:-HEAD}
BUILD=${2:-$ROOT/build/release}
REF=$ROOT/build/golden-ref
JOBS=${JOBS:-6}

rm -rf "$REF/src" "$REF/samples"
mkdir -p "$REF/src" "$REF/samples"
git -C "$ROOT" archive "$REVISION" | tar -x -C "$REF/src"
cmake -S "$REF/src" -B "$REF/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$REF/build" -j "$JOBS" --target engine_tests >/dev/null
CANTORIX_GOLDEN_DUMP="$REF/samples" "$REF/build/tests/engine/engine_tests" \
  --gtest_filter='EngineOutputHashes.*' >/dev/null || true
if [ -z "$(ls -A "$REF/samples")" ]; then
  echo "$REVISION's engine tests wrote no samples (a revision from before CANTORIX_GOLDEN_DUMP)" >&2
  exit 2
fi
cmake --build "$BUILD" -j "$JOBS" --target engine_tests >/dev/null
CANTORIX_GOLDEN_REFERENCE="$REF/samples" "$BUILD/tests/engine/engine_tests" \
  --gtest_filter='EngineOutputHashes.*'
