#!/usr/bin/env bash
# tests/sandboxed.sh ends the X server it started however the server takes
# its termination request: a server that ends at once, one that misses the
# first request (as Xvfb does when it comes just before it goes to sleep
# waiting for clients) and one that never answers it. Each time the script
# returns its command's status in good time and leaves no server running.
# The servers are stand-ins found first on PATH: a real one cannot be made to
# miss the request on purpose.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { printf '%s\n' "$1" >&2; exit 1; }

# name, termination requests the stand-in needs, most seconds the script may take
cases=(
  "ends-at-once 1 5"
  "misses-the-first 2 8"
  "never-ends 1000000 30"
)
for row in "${cases[@]}"; do
  read -r name needed limit <<<"$row"
  bin="$work/$name"
  mkdir -p "$bin"
  cat >"$bin/Xvfb" <<SERVER
#!/usr/bin/env bash
echo \$\$ >"$bin/pid"
terms=0
trap 'terms=\$((terms + 1)); if ((terms >= $needed)); then exit 0; fi' TERM
# A display number, once it "accepts clients".
echo 77 >&3
exec 3>&-
while :; do
  sleep 0.05 &
  wait \$! || true
done
SERVER
  chmod +x "$bin/Xvfb"
  start=$(date +%s)
  status=0
  PATH="$bin:$PATH" timeout 120 bash "$checkout/tests/sandboxed.sh" --display sh -c 'exit 3' || status=$?
  took=$(($(date +%s) - start))
  [[ $status == 3 ]] || fail "$name: the script answered $status, not its command's 3 (124: it hung)"
  ((took <= limit)) || fail "$name: the script took ${took}s, more than ${limit}s"
  [[ -s "$bin/pid" ]] || fail "$name: the stand-in server never started"
  pid=$(<"$bin/pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "$name: the server ($pid) still ran after the script ended"
  fi
  echo "$name: ended in ${took}s"
done
