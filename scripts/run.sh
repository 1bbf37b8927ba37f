#!/usr/bin/env bash
# Builds Velmara and starts it with the engine database built from data/engines.json.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/velmara "$@"
