#!/usr/bin/env bash
# The speed figures: builds the host programs optimised (-O2, no sanitizers) in build/bench
# and runs the benchmarks, each printing its own figures:
#   bash scripts/bench.sh [rar|image|stream ...]   (default: all)
# rar_bench compares the RAR reader with unar and libdeflate, image_codec_bench the image
# codecs with their plain decoders and tjbench, stream_bench the object stream's loads and paths.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
which=${*:-rar image stream}

cmake -G Ninja -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
targets=()
for name in $which; do
  case $name in
    rar) targets+=(rar_bench) ;;
    image) targets+=(image_codec_bench) ;;
    stream) targets+=(stream_bench) ;;
    *) echo "unknown benchmark: $name"; exit 1 ;;
  esac
done
cmake --build build/bench --target "${targets[@]}"
for target in "${targets[@]}"; do
  program=$(find build/bench -type f -name "$target" -perm -u+x -print -quit)
  echo "==== $target"
  # From the build folder: tjbench leaves its decoded picture where it runs.
  (cd build/bench && "$root/$program")
done
