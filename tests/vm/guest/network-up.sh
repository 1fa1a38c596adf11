#!/bin/bash
# Builds the test network and starts its servers, for a person who wants to look around:
#   tests/vm/run-guest --shell tests/vm/guest/network-up.sh
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=topology.sh
source "$here/topology.sh"
topology_up || { show_logs; exit 1; }
