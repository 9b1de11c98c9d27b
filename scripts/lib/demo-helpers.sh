# Helper functions for scripts/demo: headings, short listings, the background processes the demo
# starts (each recorded so that the exit trap stops it) and driving the wizard on Xvfb.
# Sourced by scripts/demo; expects $sandbox and $shots (the screenshot folder) to be set.

# ---- output ---------------------------------------------------------------------------------
# Headings are bold on a terminal, plain in a file.
if [ -t 1 ]; then bold=$'\033[1m' plain=$'\033[0m'; else bold="" plain=""; fi
heading() { printf '\n%s== %s%s\n' "$bold" "$*" "$plain"; }
step() { printf '\n%s-- %s%s\n' "$bold" "$*" "$plain"; }
# Prints its input indented, at most N lines, and says how many were left out.
clip() {
  local max=${1:-12}
  awk -v max="$max" 'NR <= max { print "   " $0 } END { if (NR > max) printf "   ... (%d more lines)\n", NR - max }'
}

# ---- background processes -------------------------------------------------------------------
demo_pids=()
# Records a process the exit trap must stop.
remember_pid() { demo_pids+=("$1"); }
# Stops one process started by the demo, and waits until it is gone.
stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
# The exit trap: stops every recorded process, the newest first.
stop_everything() {
  local i
  for ((i = ${#demo_pids[@]} - 1; i >= 0; i--)); do stop_pid "${demo_pids[i]}"; done
  wait 2>/dev/null || true
}

# Waits up to SECONDS for a command to succeed.
wait_until() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# A free loopback TCP port.
free_port() {
  local candidate
  for candidate in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  echo "demo: no free loopback port" >&2
  return 1
}

# ---- the log --------------------------------------------------------------------------------
log_file() { echo "$sandbox/home/.local/share/Ostrel Software/AntiMalware/Logs/InstallZAVRO.csv"; }
# The messages of the log ("Context: Message"), one a line, as UTF-8.
log_messages() {
  [ -f "$(log_file)" ] || return 0
  iconv -f UTF-16LE -t UTF-8 "$(log_file)" | tr -d '\r\357\273\277' | cut -f7- | tr '\t' ' '
}

# ---- the display ----------------------------------------------------------------------------
# Starts Xvfb on a display it picks itself and exports DISPLAY.
start_xvfb() {
  local numberfile=$sandbox/xvfb.display
  : >"$numberfile"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$numberfile" >"$sandbox/xvfb.log" 2>&1 &
  remember_pid $!
  wait_until 20 test -s "$numberfile" || { echo "demo: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$numberfile")"
}

# The visible top-level windows of a process.
windows_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }
# Waits until the process shows COUNT visible windows (default 1); prints the newest.
wait_for_window() {
  local pid=$1 count=${2:-1} found
  for _ in $(seq 300); do
    found=$(windows_of "$pid")
    if [ -n "$found" ] && [ "$(wc -l <<<"$found")" -ge "$count" ]; then
      tail -n1 <<<"$found"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Takes a screenshot of the whole display into build/demo/NAME.png and prints its path.
shot() {
  local file=$shots/$1.png
  sleep 0.7 # let the page finish painting
  import -window root "$file"
  echo "   screenshot: $file"
}
# Sends keys to the focused window, as a user typing.
keys() { xdotool key --delay 150 "$@"; }
