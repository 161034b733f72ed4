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
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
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
if wants host || wants fuzz; then
  # The host and fuzz builds compile the Ogg Vorbis decoder from its Debian sources.
  section "third-party sources"
  bash scripts/build-thirdparty.sh --sources || { echo "build-thirdparty.sh --sources failed"; exit 1; }
fi

# The Wine harness: the display now, the prefix (about 20 s on a new build folder) in the
# background while the configurations build, the persistent wineserver before the tests.
source scripts/wine-env.sh
# Stops the tests still running (when the script is interrupted) and the harness.
declare -A test_pids
stop_all() {
  local pid
  for pid in "${test_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  qyx_wine_stop
}
trap stop_all EXIT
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

# ctest in one configuration, in the background: the three configurations' tests run at the
# same time (their slowest programs then overlap), and each one's output is printed when all
# are done. NO_TESTS is ctest's --no-tests: error, or ignore where a configuration may have no
# tests yet.
start_tests() {
  local name=$1 no_tests=$2
  ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 300 --no-tests="$no_tests" \
    >"$logs/$name.test.log" 2>&1 </dev/null &
  test_pids[$name]=$!
}

finish_tests() {
  local name=$1 rc=0
  wait "${test_pids[$name]}" || rc=$?
  unset "test_pids[$name]"
  section "test $name"
  cat "$logs/$name.test.log"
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

section "tests"
ran=()
if wants windows && [ -z "${status[windows]:-}" ]; then
  if qyx_wine_start; then
    trap stop_all EXIT # qyx_wine_start set its own
    start_tests windows error
    ran+=(windows)
  else
    fail windows "wine harness"
  fi
fi
if wants host && [ -z "${status[host]:-}" ]; then
  start_tests host error
  ran+=(host)
fi
if wants fuzz && [ -z "${status[fuzz]:-}" ]; then
  start_tests fuzz ignore
  ran+=(fuzz)
fi
for name in "${ran[@]}"; do
  finish_tests "$name"
done
stop_all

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
