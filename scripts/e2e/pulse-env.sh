# shellcheck shell=bash
# A private sound server for tests, spoken to over the PulseAudio protocol:
# the PulseAudio daemon, or PipeWire with pipewire-pulse. Source this file
# from bash.
#
#   pulse_env_start [--rate HZ] [--channels N] [--server pulseaudio|pipewire]
#                   [--no-source] [--no-session-manager]
#       Starts a sound server of this shell's own (its own 0700 runtime
#       folder, its own configuration) with one null sink whose monitor is
#       the default source; the sink runs at HZ (44100) with N (2) channels.
#       --server pipewire starts pipewire, wireplumber and pipewire-pulse on a
#       private D-Bus session bus instead of the PulseAudio daemon, with the
#       graph at HZ; WirePlumber touches no device of the machine (no ALSA,
#       Bluetooth or camera monitor). --no-session-manager leaves WirePlumber
#       out, and with it the sink. --no-source (PulseAudio) loads only the
#       protocol: no sink, no source, no default source.
#       Exports XDG_RUNTIME_DIR, PULSE_SERVER and PULSE_CLIENTCONFIG,
#       so every client started from this shell talks to it and to nothing
#       else. A silent keep-alive stays connected until the end: an idle null
#       sink renders seconds ahead and starves a recorder that joins later.
#   pulse_env_add_sink NAME
#       Another null sink NAME at the same rate, resumed and kept alive, and a
#       remapped source NAME_in on its monitor: a source that is not a monitor.
#       Play into it with PULSE_ENV_FEED_SINK=NAME pulse_env_feed ..., which
#       leaves the other tones playing.
#   pulse_env_kill_session_manager
#       Kills WirePlumber with SIGKILL, as a crash would: what it linked
#       stays linked, and nothing new is linked any more.
#   pulse_env_set_default_source SOURCE
#       Makes SOURCE the server's default input, as a desktop's sound
#       settings do, and returns once the server says so.
#   pulse_env_feed SOX_EFFECTS...
#       Plays what `sox -n ... - SOX_EFFECTS...` makes into the sink, in place
#       of what was playing: `pulse_env_feed synth 600 sine 441 gain -6`, or
#       `pulse_env_feed synth 3 pluck E2`. Returns once the server plays it.
#       With PULSE_ENV_FEED_CHANNELS=2 the sound has two channels, one for
#       each of a stereo sink's: `synth 600 sine 84.79 sine 110` plays
#       84.79 Hz on the first and 110 Hz on the second.
#   pulse_env_quiet
#       Stops the tone; the keep-alive goes on.
#   pulse_env_kill_daemon
#       Kills the daemon with SIGKILL, as a crash would: no client is told.
#       The tone and the keep-alive lose their server and end; the folder,
#       the socket path and the exported variables stay.
#   pulse_env_restart_daemon [--no-source]
#       Starts a new daemon on the same socket path, with the same sink and
#       default source, and connects a new keep-alive; play a tone again
#       with pulse_env_feed. Kills the running daemon first, if any. With
#       --no-source the new daemon has only the protocol.
#   pulse_env_load_sink
#       Loads the null sink into a running PulseAudio daemon that has none,
#       makes its monitor the default source and connects the keep-alive.
#   pulse_env_daemon_pid
#       Prints the running daemon's process id.
#   pulse_env_stop
#       Ends everything pulse_env_start started and removes its folder. Runs by
#       itself when the shell exits (pushed onto scripts/cleanup.sh's stack).
#
# Variables: PULSE_ENV_DIR (the runtime folder, with the daemon's log in
# daemon.log), PULSE_ENV_SINK, PULSE_ENV_RATE, PULSE_ENV_CHANNELS.
# Needs pulseaudio, pulseaudio-utils (pactl, pacat) and sox; for PipeWire
# also pipewire, pipewire-pulse, wireplumber and dbus.

PULSE_ENV_SINK=fretlume_sink
# How far ahead the feeders keep the sink supplied. The lowest latency any
# client asks for sets how often the null sink renders, and so how often
# every recorder wakes up; 200 ms also rides out a loaded machine, where a
# 20 ms feeder starves and the sink plays short gaps of silence.
PULSE_ENV_FEED_LATENCY_MS=200
PULSE_ENV_DIR=
PULSE_ENV_RATE=
PULSE_ENV_CHANNELS=
_pulse_env_no_sm=
_pulse_env_daemon_pid=
# PipeWire: the bus, the graph and the session manager beside the daemon
# (pipewire-pulse, in _pulse_env_daemon_pid).
_pulse_env_pw_pids=()
_pulse_env_sm_pid=
_pulse_env_extra_keepalive_pids=()
_pulse_env_keepalive_pid=
_pulse_env_tone_pids=()
_pulse_env_tone_serial=0
# shellcheck source=scripts/cleanup.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cleanup.sh"

# Waits (up to about 10 s) until "$@" succeeds.
_pulse_env_wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

_pulse_env_fail() {
  echo "pulse-env: $*" >&2
  if [[ -n $PULSE_ENV_DIR && -f $PULSE_ENV_DIR/daemon.log ]]; then
    sed 's/^/pulse-env: daemon: /' "$PULSE_ENV_DIR/daemon.log" >&2
  fi
  pulse_env_stop
  return 1
}

# True once a client named $1 plays into the server.
_pulse_env_playing() {
  pactl list sink-inputs 2>/dev/null | grep -qF "application.name = \"$1\""
}

pulse_env_start() {
  local rate=44100 channels=2 server=pulseaudio no_source=
  _pulse_env_no_sm=
  while (($#)); do
    case "$1" in
      --rate) rate=$2; shift 2 ;;
      --channels) channels=$2; shift 2 ;;
      --server) server=$2; shift 2 ;;
      --no-source) no_source=1; shift ;;
      --no-session-manager) _pulse_env_no_sm=1; shift ;;
      *) echo "pulse_env_start: unknown option $1" >&2; return 2 ;;
    esac
  done
  if [[ -n $_pulse_env_daemon_pid ]]; then
    echo "pulse_env_start: already started" >&2
    return 1
  fi
  local tool tools=(pactl pacat sox pulseaudio)
  [[ $server == pipewire ]] && tools=(pactl pacat sox pipewire pipewire-pulse wireplumber dbus-daemon)
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "pulse-env: $tool is not installed" >&2; return 1; }
  done

  PULSE_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/fretlume-pulse.XXXXXX") || return 1
  chmod 0700 "$PULSE_ENV_DIR"
  mkdir -m 0700 "$PULSE_ENV_DIR/pulse"
  PULSE_ENV_RATE=$rate
  PULSE_ENV_CHANNELS=$channels
  cleanup_push pulse_env_stop

  export XDG_RUNTIME_DIR=$PULSE_ENV_DIR
  export PULSE_SERVER=unix:$PULSE_ENV_DIR/pulse/native
  # Clients must never start a daemon of their own when ours is gone.
  printf 'autospawn = no\n' >"$PULSE_ENV_DIR/client.conf"
  export PULSE_CLIENTCONFIG=$PULSE_ENV_DIR/client.conf

  if [[ $server == pipewire ]]; then
    _pulse_env_launch_pipewire
    return
  fi
  _pulse_env_write_script ${no_source:+--no-source}
  _pulse_env_launch
}

# Writes the daemon's start-up script: the protocol and, unless
# --no-source, the sink with its monitor as default source.
_pulse_env_write_script() {
  if [[ ${1:-} == --no-source ]]; then
    printf 'load-module module-native-protocol-unix socket=%s auth-anonymous=1\n' \
      "$PULSE_ENV_DIR/pulse/native" >"$PULSE_ENV_DIR/default.pa"
    return
  fi
  local rate=$PULSE_ENV_RATE channels=$PULSE_ENV_CHANNELS
  # The sink starts suspended; it is resumed once the keep-alive is connected.
  cat >"$PULSE_ENV_DIR/default.pa" <<EOF
load-module module-native-protocol-unix socket=$PULSE_ENV_DIR/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=$PULSE_ENV_SINK rate=$rate channels=$channels format=float32le sink_properties=device.description=Fretlume-test-sink
set-default-sink $PULSE_ENV_SINK
set-default-source $PULSE_ENV_SINK.monitor
suspend-sink $PULSE_ENV_SINK 1
EOF
}

# Starts the daemon on the start-up script in PULSE_ENV_DIR, connects the
# keep-alive and resumes the sink.
_pulse_env_launch() {
  # Root and D-Bus warnings in the log are harmless; without shared memory
  # there are no memfd errors. HOME keeps the daemon's cookie and state here.
  HOME=$PULSE_ENV_DIR pulseaudio -n -F "$PULSE_ENV_DIR/default.pa" --daemonize=no --exit-idle-time=-1 \
    --disable-shm=yes >>"$PULSE_ENV_DIR/daemon.log" 2>&1 &
  _pulse_env_daemon_pid=$!
  _pulse_env_wait_for pactl info || { _pulse_env_fail "the daemon did not start"; return 1; }
  # A daemon without a sink has nothing to keep alive.
  grep -q module-null-sink "$PULSE_ENV_DIR/default.pa" || return 0
  _pulse_env_keep_alive
}

# Connects the keep-alive to the sink and resumes it.
_pulse_env_keep_alive() {
  pacat --playback --device="$PULSE_ENV_SINK" --latency-msec="$PULSE_ENV_FEED_LATENCY_MS" --format=float32le --rate="$PULSE_ENV_RATE" \
    --channels=1 --client-name=fretlume-keepalive </dev/zero 2>>"$PULSE_ENV_DIR/feeder.log" &
  _pulse_env_keepalive_pid=$!
  _pulse_env_wait_for _pulse_env_playing fretlume-keepalive || { _pulse_env_fail "the keep-alive did not connect"; return 1; }
  pactl suspend-sink "$PULSE_ENV_SINK" 0 || { _pulse_env_fail "the sink did not resume"; return 1; }
}

# PipeWire as a desktop runs it, all of it private to this shell: its own
# session bus, configuration and state folders, the graph at
# PULSE_ENV_RATE, WirePlumber with every device monitor off, pipewire-pulse
# serving the protocol on the usual socket in the runtime folder. The sink
# is made through the protocol, as pactl does on a desktop.
_pulse_env_launch_pipewire() {
  local dir=$PULSE_ENV_DIR
  export XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
  mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_CONFIG_HOME/wireplumber/main.lua.d" \
    "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d" "$XDG_STATE_HOME"
  printf 'context.properties = {\n    default.clock.rate = %s\n    default.clock.allowed-rates = [ %s ]\n}\n' \
    "$PULSE_ENV_RATE" "$PULSE_ENV_RATE" >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/90-fretlume-test.conf"
  # No device of the machine is touched; Bluetooth's monitor also exits
  # where logind is missing, as in a container.
  printf 'alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n' \
    >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-fretlume-test.lua"
  printf 'bluez_monitor.enabled = false\n' >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-fretlume-test.lua"

  dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" >>"$dir/daemon.log" 2>&1 &
  _pulse_env_pw_pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
  _pulse_env_wait_for test -S "$dir/bus" || { _pulse_env_fail "the session bus did not start"; return 1; }
  pipewire >>"$dir/daemon.log" 2>&1 &
  _pulse_env_pw_pids+=($!)
  _pulse_env_wait_for test -S "$dir/pipewire-0" || { _pulse_env_fail "pipewire did not start"; return 1; }
  if [[ -z $_pulse_env_no_sm ]]; then
    wireplumber >>"$dir/daemon.log" 2>&1 &
    _pulse_env_sm_pid=$!
    _pulse_env_pw_pids+=($!)
  fi
  pipewire-pulse >>"$dir/daemon.log" 2>&1 &
  _pulse_env_daemon_pid=$!
  _pulse_env_wait_for pactl info || { _pulse_env_fail "pipewire-pulse did not start"; return 1; }
  [[ -z $_pulse_env_no_sm ]] || return 0
  pactl load-module module-null-sink sink_name="$PULSE_ENV_SINK" rate="$PULSE_ENV_RATE" \
    channels="$PULSE_ENV_CHANNELS" >/dev/null || { _pulse_env_fail "no sink"; return 1; }
  _pulse_env_wait_for _pulse_env_has source "$PULSE_ENV_SINK.monitor" ||
    { _pulse_env_fail "the sink's monitor did not appear"; return 1; }
  # The defaults live in the session manager's metadata, which WirePlumber
  # makes a while after pipewire-pulse answers (seconds on a loaded machine);
  # until then pipewire-pulse refuses to set one ("Not supported").
  _pulse_env_wait_for pactl set-default-sink "$PULSE_ENV_SINK" ||
    { _pulse_env_fail "no default sink: the session manager did not take one"; return 1; }
  pulse_env_set_default_source "$PULSE_ENV_SINK.monitor" || { _pulse_env_fail "no default source"; return 1; }
  _pulse_env_keep_alive
}

# True once the server lists a KIND (sink, source) named $2.
_pulse_env_has() {
  pactl list short "$1s" 2>/dev/null | cut -f 2 | grep -qxF "$2"
}

pulse_env_set_default_source() {
  pactl set-default-source "$1" || return 1
  _pulse_env_wait_for _pulse_env_default_is "$1"
}

_pulse_env_default_is() {
  [[ $(pactl get-default-source 2>/dev/null) == "$1" ]]
}

pulse_env_add_sink() {
  local name=$1
  pactl load-module module-null-sink sink_name="$name" rate="$PULSE_ENV_RATE" channels="$PULSE_ENV_CHANNELS" \
    >/dev/null || return 1
  _pulse_env_wait_for _pulse_env_has sink "$name" || return 1
  # As the first sink: suspended until its keep-alive plays, or an idle null
  # sink renders ahead and its monitor's recorders hear the tone late.
  pactl suspend-sink "$name" 1 || return 1
  pacat --playback --device="$name" --latency-msec="$PULSE_ENV_FEED_LATENCY_MS" --format=float32le \
    --rate="$PULSE_ENV_RATE" --channels=1 --client-name="fretlume-keepalive-$name" </dev/zero \
    2>>"$PULSE_ENV_DIR/feeder.log" &
  _pulse_env_extra_keepalive_pids+=($!)
  _pulse_env_wait_for _pulse_env_playing "fretlume-keepalive-$name" || return 1
  pactl suspend-sink "$name" 0 || return 1
  pactl load-module module-remap-source source_name="${name}_in" master="$name.monitor" >/dev/null || return 1
  _pulse_env_wait_for _pulse_env_has source "${name}_in"
}

pulse_env_load_sink() {
  pactl load-module module-null-sink sink_name="$PULSE_ENV_SINK" rate="$PULSE_ENV_RATE" \
    channels="$PULSE_ENV_CHANNELS" >/dev/null || return 1
  pactl set-default-sink "$PULSE_ENV_SINK" || return 1
  pulse_env_set_default_source "$PULSE_ENV_SINK.monitor" || return 1
  _pulse_env_keep_alive
}

pulse_env_kill_session_manager() {
  [[ -n $_pulse_env_sm_pid ]] || { echo "pulse_env_kill_session_manager: none running" >&2; return 1; }
  kill -KILL "$_pulse_env_sm_pid" 2>/dev/null || true
  wait "$_pulse_env_sm_pid" 2>/dev/null || true
  _pulse_env_sm_pid=
}

pulse_env_daemon_pid() {
  [[ -n $_pulse_env_daemon_pid ]] && echo "$_pulse_env_daemon_pid"
}

pulse_env_kill_daemon() {
  if [[ -z $_pulse_env_daemon_pid ]]; then
    echo "pulse_env_kill_daemon: no daemon running" >&2
    return 1
  fi
  kill -KILL "$_pulse_env_daemon_pid" 2>/dev/null || true
  wait "$_pulse_env_daemon_pid" 2>/dev/null || true
  _pulse_env_daemon_pid=
  # Its clients see the socket close and end by themselves; reap them.
  pulse_env_quiet
  if [[ -n $_pulse_env_keepalive_pid ]]; then
    cleanup_end "$_pulse_env_keepalive_pid"
    _pulse_env_keepalive_pid=
  fi
  # The socket file stays behind; the next daemon replaces it.
}

pulse_env_restart_daemon() {
  if [[ -z $PULSE_ENV_DIR || ! -f $PULSE_ENV_DIR/default.pa ]]; then
    echo "pulse_env_restart_daemon: call pulse_env_start first" >&2
    return 1
  fi
  [[ -z $_pulse_env_daemon_pid ]] || pulse_env_kill_daemon
  _pulse_env_write_script "$@"
  _pulse_env_launch
}

pulse_env_feed() {
  if [[ -z $_pulse_env_daemon_pid ]]; then
    echo "pulse_env_feed: no daemon; call pulse_env_start first" >&2
    return 1
  fi
  # Into another sink, a tone plays beside what plays already.
  [[ -n ${PULSE_ENV_FEED_SINK:-} ]] || pulse_env_quiet
  _pulse_env_tone_serial=$((_pulse_env_tone_serial + 1))
  local name=fretlume-tone-$_pulse_env_tone_serial
  local fifo=$PULSE_ENV_DIR/$name
  mkfifo "$fifo"
  local channels=${PULSE_ENV_FEED_CHANNELS:-1}
  sox -q -n -t raw -e floating-point -b 32 -c "$channels" -r "$PULSE_ENV_RATE" - "$@" >"$fifo" \
    2>>"$PULSE_ENV_DIR/feeder.log" &
  _pulse_env_tone_pids+=($!)
  pacat --playback --device="${PULSE_ENV_FEED_SINK:-$PULSE_ENV_SINK}" --latency-msec="$PULSE_ENV_FEED_LATENCY_MS" \
    --format=float32le --rate="$PULSE_ENV_RATE" --channels="$channels" --client-name="$name" <"$fifo" \
    2>>"$PULSE_ENV_DIR/feeder.log" &
  _pulse_env_tone_pids+=($!)
  _pulse_env_wait_for _pulse_env_playing "$name" || {
    echo "pulse_env_feed: the tone did not connect" >&2
    cat "$PULSE_ENV_DIR/feeder.log" >&2
    return 1
  }
}

pulse_env_quiet() {
  if ((${#_pulse_env_tone_pids[@]})); then
    cleanup_end "${_pulse_env_tone_pids[@]}"
    _pulse_env_tone_pids=()
  fi
  if [[ -n $PULSE_ENV_DIR ]]; then
    rm -f "$PULSE_ENV_DIR"/fretlume-tone-* 2>/dev/null || true
  fi
}

pulse_env_stop() {
  pulse_env_quiet
  if [[ -n $_pulse_env_keepalive_pid ]]; then
    cleanup_end "$_pulse_env_keepalive_pid"
    _pulse_env_keepalive_pid=
  fi
  if ((${#_pulse_env_extra_keepalive_pids[@]})); then
    cleanup_end "${_pulse_env_extra_keepalive_pids[@]}"
    _pulse_env_extra_keepalive_pids=()
  fi
  if [[ -n $_pulse_env_daemon_pid ]]; then
    cleanup_end "$_pulse_env_daemon_pid"
    _pulse_env_daemon_pid=
  fi
  # The session manager before the graph, the bus last.
  local i
  for ((i = ${#_pulse_env_pw_pids[@]} - 1; i >= 0; i--)); do
    cleanup_end "${_pulse_env_pw_pids[i]}"
  done
  _pulse_env_pw_pids=()
  if [[ -n $PULSE_ENV_DIR && -d $PULSE_ENV_DIR ]]; then
    rm -rf "$PULSE_ENV_DIR"
  fi
  PULSE_ENV_DIR=
}
