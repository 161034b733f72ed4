#!/usr/bin/env bash
# The project's test command:
#   bash scripts/test.sh
# Installs what is missing, builds the three configurations and runs every test:
#   build/windows  mingw-w64 cross build; its tests run under Wine (scripts/wine-env.sh)
#   build/host     Linux g++ with AddressSanitizer and UndefinedBehaviorSanitizer
#   build/fuzz     clang++ 14 with libFuzzer: only the fuzz targets, their corpora replayed
# Exits non-zero when anything fails. Logs of each step are in build/logs.
# Settings from the environment:
#   VELLMORA_CACHE  third-party builds for mingw (default ~/.cache/vellmora)
#   QYX_JOBS        tests run at once in each configuration (default: the number of cores)
#   QYX_CONFIGS     the configurations to build and test (default "windows host fuzz")
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
started=$SECONDS
jobs=${QYX_JOBS:-$(nproc)}
configs=${QYX_CONFIGS:-windows host fuzz}
cache=${VELLMORA_CACHE:-${HOME:-/root}/.cache/vellmora}
export VELLMORA_CACHE=$cache
logs=$root/build/logs
mkdir -p "$logs"

section() { printf '\n==== %s (%ds)\n' "$*" $((SECONDS - started)); }
wants() { [[ " $configs " == *" $1 "* ]]; }

declare -A status
declare -A counts
failed=0
fail() {
  status[$1]="FAILED ($2)"
  failed=1
}

# Quiet steps: output to a log, printed when the step fails.
quiet() {
  local name=$1
  shift
  if ! "$@" >"$logs/$name.log" 2>&1; then
    tail -n 150 "$logs/$name.log"
    echo "(whole log: $logs/$name.log)"
    return 1
  fi
}

section "install-deps"
if ! bash scripts/install-deps.sh; then
  echo "install-deps.sh failed"
  exit 1
fi

if wants windows; then
  section "third-party for mingw"
  bash scripts/build-thirdparty.sh || fail windows "third-party"
fi

# The Wine harness: the display now, the prefix (about 20 s on a new build folder) in the
# background while the configurations build, the persistent wineserver before the tests.
source scripts/wine-env.sh
trap qyx_wine_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if wants windows && [ -z "${status[windows]:-}" ]; then
  qyx_wine_set_environment
  qyx_wine_start_display || fail windows "display"
  qyx_wine_init_prefix_async
fi

configure_and_build() {
  local name=$1
  shift
  section "configure $name"
  quiet "$name.configure" cmake -G Ninja -S . -B "build/$name" "$@" || { fail "$name" configure; return 1; }
  section "build $name"
  quiet "$name.build" cmake --build "build/$name" || { fail "$name" build; return 1; }
}

if wants windows && [ -z "${status[windows]:-}" ]; then
  configure_and_build windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQYX_THIRDPARTY_DIR="$cache/mingw"
fi
if wants host; then
  configure_and_build host -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug \
    -DQYX_SANITIZE=ON
fi
if wants fuzz; then
  configure_and_build fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
    -DQYX_FUZZ=ON
fi

# ctest in one configuration; NO_TESTS is ctest's --no-tests (error, or ignore where a
# configuration may have no tests yet).
run_tests() {
  local name=$1 no_tests=$2
  section "test $name"
  ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 300 --no-tests="$no_tests" 2>&1 \
    | tee "$logs/$name.test.log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$name.test.log" | tail -n 1)
  if [ -n "$line" ]; then
    local bad total
    bad=$(sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    counts[$name]="$((total - bad)) $bad"
  else
    # --no-tests=ignore prints nothing at all.
    counts[$name]="0 0"
    echo "no tests in $name"
  fi
  if [ "$rc" != 0 ]; then
    fail "$name" tests
  fi
}

if wants windows && [ -z "${status[windows]:-}" ]; then
  if qyx_wine_start; then
    run_tests windows error
  else
    fail windows "wine harness"
  fi
  qyx_wine_stop
fi
if wants host && [ -z "${status[host]:-}" ]; then
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} run_tests host error
fi
if wants fuzz && [ -z "${status[fuzz]:-}" ]; then
  run_tests fuzz ignore
fi

section "summary"
passed_total=0
failed_total=0
for name in $configs; do
  read -r p f <<<"${counts[$name]:-0 0}"
  passed_total=$((passed_total + p))
  failed_total=$((failed_total + f))
  if [ "${counts[$name]:-}" = "0 0" ] && [ -z "${status[$name]:-}" ]; then
    echo "$name: no tests"
  else
    echo "$name: $p passed, $f failed${status[$name]:+ - ${status[$name]}}"
  fi
done
echo "test.sh took $((SECONDS - started)) s"
echo "tests: $passed_total passed, $failed_total failed"
exit $failed
