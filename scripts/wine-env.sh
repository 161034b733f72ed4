# Wine harness for the windows configuration's tests. Source it, then call one of:
#
#   qyx_wine_start  - the whole harness for a run of many programs: environment, display,
#                     prefix, and one persistent wineserver (a program start then costs about
#                     0.1 s instead of 3.4 s); stops everything it started on EXIT.
#   qyx_wine_env    - environment, display and prefix only, for one program on its own
#                     (scripts/wine-run.sh outside a harness); also stops what it started on EXIT.
#
# The prefix is the project's own, build/wineprefix, initialised once with wineboot -i. An
# Xvfb display (1024x768x24, Mesa's software GL, which Wine's Direct3D needs) is started only
# when DISPLAY is unset. Whatever was started is stopped by its own process id.

qyx_wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qyx_wine_xvfb_pid=
qyx_wine_server_pid=
qyx_wine_display_file=
qyx_wine_init_pid=

qyx_wine_log() { echo "wine-harness: $*" >&2; }

qyx_wine_set_environment() {
  export WINEPREFIX=$qyx_wine_root/build/wineprefix
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko install prompts, and no desktop entries written for the test programs.
  # No debugger either: a crashing program then ends at once with its exception code as its
  # exit status, where the AeDebug debugger (winedbg) would wait on a crash dialog nobody
  # answers and hold up the whole test run.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  export LIBGL_ALWAYS_SOFTWARE=1
}

qyx_wine_start_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  command -v Xvfb >/dev/null || { qyx_wine_log "Xvfb is not installed"; return 1; }
  # Xvfb picks a free display number itself and writes it to the file once it accepts clients.
  qyx_wine_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$qyx_wine_display_file" \
    </dev/null >/dev/null 2>&1 &
  qyx_wine_xvfb_pid=$!
  local i number=
  for i in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$qyx_wine_display_file")
    [ -n "$number" ] && break
    kill -0 "$qyx_wine_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$number" ]; then
    qyx_wine_log "Xvfb did not start"
    return 1
  fi
  export DISPLAY=:$number
  qyx_wine_log "Xvfb on $DISPLAY (pid $qyx_wine_xvfb_pid)"
}

# Creates the prefix once; a marker file says it was completed. Runs under a lock so that
# parallel programs started outside the harness do not initialise it twice.
qyx_wine_init_prefix() {
  mkdir -p "$qyx_wine_root/build"
  local lock
  exec {lock}>"$qyx_wine_root/build/wineprefix.lock"
  flock "$lock"
  if [ ! -f "$WINEPREFIX/.qyx-ready" ]; then
    qyx_wine_log "initialising $WINEPREFIX (once, about 20 s)"
    rm -rf "$WINEPREFIX"
    # wineserver -w waits until the prefix's own server has written the registry and exited.
    # The lock's descriptor is not handed to wineboot and the services it leaves running.
    if ! wineboot -i </dev/null >/dev/null 2>&1 {lock}>&- || ! wineserver -w {lock}>&-; then
      qyx_wine_log "wineboot -i failed"
      flock -u "$lock"
      exec {lock}>&-
      return 1
    fi
    # Without a window manager, Wine waits about 2 s on every destroyed managed window;
    # unmanaged windows go at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1 {lock}>&-
    wineserver -w {lock}>&-
    touch "$WINEPREFIX/.qyx-ready"
  fi
  flock -u "$lock"
  exec {lock}>&-
}

# Starts qyx_wine_init_prefix in the background when the prefix is new; qyx_wine_start then
# waits for it (the prefix lock), so the build and the initialisation overlap.
qyx_wine_init_prefix_async() {
  [ -f "$WINEPREFIX/.qyx-ready" ] && return 0
  qyx_wine_init_prefix &
  qyx_wine_init_pid=$!
}

qyx_wine_start_server() {
  # wineserver -k0 sends signal 0: it only asks whether a server runs for the prefix.
  if wineserver -k0 2>/dev/null; then
    qyx_wine_log "a wineserver already runs for $WINEPREFIX; sharing it"
    return 0
  fi
  wineserver -f -p </dev/null >/dev/null 2>&1 &
  qyx_wine_server_pid=$!
  local i up=0
  for i in $(seq 1 100); do
    if wineserver -k0 2>/dev/null; then
      up=1
      break
    fi
    kill -0 "$qyx_wine_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ $up = 0 ]; then
    qyx_wine_log "wineserver did not start"
    return 1
  fi
  # The first program of a server session starts the prefix's services; start them now, with
  # no terminal or pipe of the caller's, rather than in the first test.
  wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
  qyx_wine_log "wineserver -p (pid $qyx_wine_server_pid)"
}

qyx_wine_stop() {
  if [ -n "$qyx_wine_init_pid" ]; then
    kill "$qyx_wine_init_pid" 2>/dev/null || true
    wait "$qyx_wine_init_pid" 2>/dev/null || true
    qyx_wine_init_pid=
    if [ ! -f "$WINEPREFIX/.qyx-ready" ]; then
      # Stopped while the prefix was being made: end wineboot and its server; the prefix has
      # no marker, so the next run makes it again.
      WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    fi
  fi
  if [ -n "$qyx_wine_server_pid" ]; then
    WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    local i
    for i in $(seq 1 50); do
      kill -0 "$qyx_wine_server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$qyx_wine_server_pid" 2>/dev/null || true
    wait "$qyx_wine_server_pid" 2>/dev/null || true
    qyx_wine_server_pid=
  fi
  if [ -n "$qyx_wine_xvfb_pid" ]; then
    kill "$qyx_wine_xvfb_pid" 2>/dev/null || true
    wait "$qyx_wine_xvfb_pid" 2>/dev/null || true
    qyx_wine_xvfb_pid=
    unset DISPLAY
  fi
  if [ -n "$qyx_wine_display_file" ]; then
    rm -f "$qyx_wine_display_file"
    qyx_wine_display_file=
  fi
  unset QYX_WINE_HARNESS
}

qyx_wine_env() {
  trap qyx_wine_stop EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  qyx_wine_set_environment
  qyx_wine_start_display || return 1
  qyx_wine_init_prefix || return 1
}

qyx_wine_start() {
  if [ -n "$qyx_wine_init_pid" ]; then
    wait "$qyx_wine_init_pid" || return 1
    qyx_wine_init_pid=
  fi
  qyx_wine_env || return 1
  qyx_wine_start_server || return 1
  export QYX_WINE_HARNESS=1
}
