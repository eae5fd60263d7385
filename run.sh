#!/usr/bin/env bash
# Installs what is missing, builds and starts Klangor with the given arguments.
set -euo pipefail
# Files are named from the caller's folder: make them absolute before leaving it.
args=()
for arg in "$@"; do
  if [[ "$arg" != /* && "$arg" != -* && -e "$arg" ]]; then
    arg="$PWD/$arg"
  fi
  args+=("$arg")
done
cd "$(dirname "$0")"
bash scripts/install-deps.sh
build=$(bash scripts/build.sh | tail -n 1)
exec "$build/klangor" "${args[@]}"
