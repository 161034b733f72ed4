#!/usr/bin/env bash
# Runs the scene benchmark under Wine: bash tests/saver/bench/run-scene-bench.sh [BUILD]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=${1:-$root/build/windows}
program=$build/tests/saver/bench/scene_bench.exe
[ -f "$program" ] || { echo "missing $program (cmake --build $build --target scene_bench)"; exit 1; }
source "$root/scripts/wine-env.sh"
trap qyx_wine_stop EXIT
qyx_wine_start
# A first start warms the prefix and the disk cache; the second is measured.
VELLMORA_BENCH_SECONDS=0.1 wine "$program" >/dev/null 2>&1 || true
VELLMORA_BENCH_LAUNCH=$(date +%s%3N) wine "$program"
