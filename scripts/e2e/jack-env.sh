# shellcheck shell=bash
# A private JACK server for tests, on the dummy driver. Source this file
# from bash.
#
#   jack_env_isolate SCRIPT [ARGS...]
#       Runs SCRIPT again (exec) in a mount namespace of its own with a
#       private /dev/shm, so that the server it starts shares nothing with
#       any other JACK server: jackd keeps its registry of servers, its
#       shared memory and its sockets in /dev/shm, and while other servers
#       (other tests', the desktop's) start and stop beside it, clients of
#       one fail with another's bookkeeping ("NotifyAddClient new_client
#       fails", "Cannot create new client"). Call it first thing, before
#       anything is started; every process of the test runs inside. As root
#       a mount namespace, else one in a user namespace; where neither can
#       be made, the machine's /dev/shm is shared as before.
#   jack_env_start [--rate HZ] [--keep-log DIR]
#       Starts jackd (no real-time scheduling, dummy driver, two capture and
#       two playback ports, HZ: 44100) under a server name of this shell's
#       own, exported as JACK_DEFAULT_SERVER, so that every JACK client
#       started from this shell uses it and no other. Also points the sound
#       server's protocol at a socket where nothing listens, so that a
#       program finds JACK and nothing else. With --keep-log the server's
#       own account of its clients is kept as DIR/jackd.log when it ends.
#   jack_env_play_tone HZ PORT
#       Plays a sine of HZ into PORT (jack_metro with beats of 3 s, each
#       sounding for all but its last 50 ms).
#   jack_env_stop
#       Ends what jack_env_start started. Runs by itself when the shell
#       exits (scripts/cleanup.sh), after what was started later (the
#       clients).
# Needs jackd2 (jackd, jack_wait, jack_connect, jack_metro).

JACK_ENV_DIR=
_jack_env_pid=
_jack_env_client_pid=
_jack_env_keep_log=
# shellcheck source=scripts/cleanup.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cleanup.sh"

jack_env_isolate() {
  [[ -z ${JACK_ENV_ISOLATED:-} ]] || return 0
  local how=(--mount)
  ((EUID == 0)) || how=(--user --map-root-user --mount)
  if ! unshare "${how[@]}" sh -c 'mount -t tmpfs tmpfs /dev/shm' 2>/dev/null; then
    echo "jack-env: no private /dev/shm here (unshare ${how[*]} failed); sharing the machine's" >&2
    return 0
  fi
  export JACK_ENV_ISOLATED=1
  exec unshare "${how[@]}" bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$@"' bash "$@"
}

jack_env_start() {
  local rate=44100
  while (($#)); do
    case "$1" in
      --rate) rate=$2; shift 2 ;;
      --keep-log) _jack_env_keep_log=$2; shift 2 ;;
      *) echo "jack_env_start: unknown option $1" >&2; return 2 ;;
    esac
  done
  JACK_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/fretlume-jack.XXXXXX") || return 1
  chmod 0700 "$JACK_ENV_DIR"
  cleanup_push jack_env_stop

  export JACK_DEFAULT_SERVER=fretlume-test-${JACK_ENV_DIR##*.}
  export XDG_RUNTIME_DIR=$JACK_ENV_DIR
  export PULSE_SERVER=unix:$JACK_ENV_DIR/nothing-here
  printf 'autospawn = no\n' >"$JACK_ENV_DIR/client.conf"
  export PULSE_CLIENTCONFIG=$JACK_ENV_DIR/client.conf

  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 1024 -C 2 -P 2 \
    >"$JACK_ENV_DIR/jackd.log" 2>&1 &
  _jack_env_pid=$!
  if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
    echo "jack-env: jackd did not start" >&2
    cat "$JACK_ENV_DIR/jackd.log" >&2
    jack_env_stop
    return 1
  fi
}

jack_env_play_tone() {
  local hz=$1 port=$2 i
  # One beat every 3 s, sounding for all but the last 50 ms of it.
  jack_metro -n fretlume-tone -f "$hz" -b 20 -D 2950 -a 1 -d 1 -A 0.1 >"$JACK_ENV_DIR/tone.log" 2>&1 &
  _jack_env_client_pid=$!
  for ((i = 0; i < 100; i++)); do
    jack_connect fretlume-tone:20_bpm "$port" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

jack_env_stop() {
  local pid
  for pid in $_jack_env_client_pid $_jack_env_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  _jack_env_client_pid=
  _jack_env_pid=
  if [[ -n $JACK_ENV_DIR && -d $JACK_ENV_DIR ]]; then
    if [[ -n $_jack_env_keep_log && -d $_jack_env_keep_log ]]; then
      cp "$JACK_ENV_DIR/jackd.log" "$_jack_env_keep_log/jackd.log" 2>/dev/null || true
    fi
    rm -rf "$JACK_ENV_DIR"
  fi
  JACK_ENV_DIR=
}
