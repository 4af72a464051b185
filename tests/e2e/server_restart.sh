#!/usr/bin/env bash
# The sound server dies and comes back: lost_server.sh in its restart mode,
# under a name (and artefacts folder) of its own.
#   server_restart.sh PROGRAM
set -- "$1" restart
# shellcheck source=tests/e2e/lost_server.sh
source "$(dirname "$0")/lost_server.sh"
