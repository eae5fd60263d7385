#!/usr/bin/env bash
# ./run.sh started from another folder hands over the files its caller named.
# The real run.sh runs in a stand-in checkout whose scripts build nothing and
# whose "klangor" prints the arguments it was given, one per line.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/co/scripts" "$work/co/build" "$work/caller/sub"
cp "$checkout/run.sh" "$work/co/run.sh"
printf '#!/usr/bin/env bash\n' >"$work/co/scripts/install-deps.sh"
printf '#!/usr/bin/env bash\necho build\n' >"$work/co/scripts/build.sh"
printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@"\n' >"$work/co/build/klangor"
chmod +x "$work/co/build/klangor"
touch "$work/caller/some.wav" "$work/caller/sub/other.flac" "$work/caller/with space.wav"
# The same names inside the checkout: the wrong files run.sh must not pick.
touch "$work/co/some.wav"

got=$(cd "$work/caller" && ../co/run.sh some.wav sub/other.flac "with space.wav" /abs/given.wav -exe Mode)
want=$(printf '%s\n' "$work/caller/some.wav" "$work/caller/sub/other.flac" "$work/caller/with space.wav" \
  /abs/given.wav -exe Mode)
if [[ "$got" != "$want" ]]; then
  printf 'run.sh handed over:\n%s\nexpected:\n%s\n' "$got" "$want" >&2
  exit 1
fi
# No arguments stay no arguments.
got=$(cd "$work/caller" && ../co/run.sh)
if [[ -n "$got" ]]; then
  printf 'run.sh without files handed over: %s\n' "$got" >&2
  exit 1
fi
echo "run.sh hands over the caller's files"
