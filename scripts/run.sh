#!/usr/bin/env bash
# The run command:
#   bash scripts/run.sh
# Installs what is missing, builds the screensaver for Windows and runs it full screen under
# Wine (on an Xvfb display of its own when DISPLAY is unset), saves a screenshot of the running
# screensaver, then ends it with a key press, as a user would.
# Settings from the environment:
#   VELLMORA_RUN_SECONDS  how long it runs before the screenshot (default 15)
#   VELLMORA_SCREENSHOT   where the screenshot goes (default build/vellmora-screenshot.png)
#   VELLMORA_SET_SEED     a fixed order of the camera sets (default: from the clock)
# With --docs it also writes the README's picture, docs/screenshot.png (the sunset from the
# jetty: seed 7, 35 seconds in).
set -euo pipefail
docs=0
if [ "${1:-}" = --docs ]; then
  docs=1
  export VELLMORA_SET_SEED=${VELLMORA_SET_SEED:-7}
  VELLMORA_RUN_SECONDS=${VELLMORA_RUN_SECONDS:-35}
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${VELLMORA_RUN_SECONDS:-15}
shot=${VELLMORA_SCREENSHOT:-$root/build/vellmora-screenshot.png}

bash scripts/install-deps.sh
bash scripts/build-thirdparty.sh

source scripts/wine-env.sh
source scripts/end-saver.sh
trap qyx_wine_stop EXIT
# The build runs its tools under Wine, so the harness stands before it.
qyx_wine_start

cmake -G Ninja -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/windows --target vellmora

program=$(find build/windows -name vellmora.scr -print -quit)
[ -n "$program" ] || { echo "vellmora.scr was not built"; exit 1; }

echo "Running $program /s for $seconds s"
wine "$program" /s &
saver=$!
sleep "$seconds"
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
echo "Screenshot: $shot"
if [ $docs = 1 ]; then
  mkdir -p docs
  convert "$shot" -resize 640x -colors 256 -strip PNG8:docs/screenshot.png
  echo "README picture: docs/screenshot.png"
fi
# Any key ends the screensaver.
qyx_end_saver "$saver" || true
log=$(find "$WINEPREFIX/drive_c/users" -name QyxLog.txt -print -quit 2>/dev/null || true)
[ -n "$log" ] && echo "Log: $log"
