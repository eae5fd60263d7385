#!/usr/bin/env bash
# Installs what is missing, builds and starts Klangor with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
build=$(bash scripts/build.sh | tail -n 1)
exec "$build/klangor" "$@"
