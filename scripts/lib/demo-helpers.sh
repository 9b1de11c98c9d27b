# Helper functions for scripts/demo: headings, short listings, the background processes the demo
# starts (each recorded so that the exit trap stops it), the sandboxes whose product service it
# must stop, the log, and driving the wizard on a display.
# Sourced by scripts/demo; expects $sandbox and $shots (the screenshot folder) to be set, and
# ZAVRO_ROOT to name the machine the log functions read.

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
# The processes running a program from inside a sandbox (the installed product service, the
# product's window): the installation starts them detached, so they are found by their program.
sandbox_processes() {
  local root=$1 entry exe
  for entry in /proc/[0-9]*; do
    exe=$(readlink "$entry/exe" 2>/dev/null) || continue
    case $exe in "$root"/*) echo "${entry#/proc/}" ;; esac
  done
}
# Records a sandbox (ZAVRO_ROOT) whose installed programs the exit trap must stop.
demo_roots=()
remember_root() { demo_roots+=("$1"); }
stop_sandbox_processes() {
  local pid
  for pid in $(sandbox_processes "$1"); do stop_pid "$pid"; done
}
# The exit trap: stops what the installations started in each sandbox, then every recorded
# process, the newest first, and looks in the sandboxes once more for a service that a product
# installer, running on its own when its setup program was stopped, started in between.
stop_everything() {
  local i root
  for root in "${demo_roots[@]}"; do stop_sandbox_processes "$root"; done
  for ((i = ${#demo_pids[@]} - 1; i >= 0; i--)); do stop_pid "${demo_pids[i]}"; done
  for root in "${demo_roots[@]}"; do stop_sandbox_processes "$root"; done
  wait 2>/dev/null || true
}

# Starts a private D-Bus for the product service and exports ZAVRO_SERVICE_BUS. FILE-PREFIX
# names the files that keep its address and pid.
start_bus() {
  local prefix=$1
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$prefix.address" 4>"$prefix.pid"
  remember_pid "$(head -n1 "$prefix.pid")"
  ZAVRO_SERVICE_BUS=$(head -n1 "$prefix.address")
  export ZAVRO_SERVICE_BUS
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
# The setup program's log on the machine ZAVRO_ROOT names.
log_file() { echo "$ZAVRO_ROOT/home/.local/share/Ostrel Software/AntiMalware/Logs/InstallZAVRO.csv"; }
# The messages of the log ("Context: Message"), one a line, as UTF-8.
log_messages() {
  [ -f "$(log_file)" ] || return 0
  iconv -f UTF-16LE -t UTF-8 "$(log_file)" | tr -d '\r\357\273\277' | cut -f7- | tr '\t' ' '
}
# mark_log remembers how long the log is; log_since prints the messages written after that.
log_mark=0
mark_log() { log_mark=$(log_messages | wc -l); }
log_since() { log_messages | tail -n +"$((log_mark + 1))"; }
# Whether the wizard has shown page ID since the mark ("Showing page ID" in the log).
page_shown() { log_since | grep -q "TStackedDialog::Activate: Showing page $1\$"; }
# The page changes since the mark, one page id a line, the one showing now last.
page_changes() { log_since | sed -n 's/^TStackedDialog::Activate: Showing page \([0-9]*\)$/\1/p'; }
current_page() { page_changes | tail -n1; }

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
# Takes a screenshot into build/demo/NAME.png and prints its path: of the whole display on Xvfb,
# of the window $shot_window names when the demo runs on a real display.
shot_window=root
shot() {
  local file=$shots/$1.png
  sleep 0.7 # let the page finish painting
  import -window "$shot_window" "$file" 2>/dev/null || import -window root "$file"
  echo "   screenshot: $file"
}

# ---- files ----------------------------------------------------------------------------------
# A folder as an indented tree with the size of each file.
tree_of() {
  # Sorted with "/" before every other character, so that a folder's entries follow it at once.
  (cd "$1" && find . -mindepth 1 | tr / '\001' | LC_ALL=C sort | tr '\001' / | while read -r path; do
    local depth name
    depth=$(($(tr -cd / <<<"$path" | wc -c) - 1))
    name=${path##*/}
    if [ -d "$path" ]; then
      printf '%*s%s/\n' $((depth * 2)) '' "$name"
    else
      printf '%*s%-*s %10d bytes\n' $((depth * 2)) '' $((36 - depth * 2)) "$name" "$(stat -c %s "$path")"
    fi
  done)
}
# Sends keys to the focused window, as a user typing.
keys() { xdotool key --delay 150 "$@"; }
