#!/usr/bin/env bash
# A first start with fresh settings (open, save as, exit) copies every
# shipped default into the shared folder and registers its file type in the
# MIME database without one sync of those files, counted by strace: they are
# the program's own, made again at will, and each sync waited behind a busy
# disk (the first window waited for the copies). The settings the run writes
# stay synced; the syncs of the whole run are printed.
#   first_start_syncs_test.sh KLANGOR_BINARY
set -euo pipefail
binary=$1
if ! command -v strace >/dev/null; then
  if [[ ${CI:-} == true ]]; then
    echo "missing strace: install strace (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  echo "strace is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME"
sox -n -r 44100 -c 1 -b 16 "$work/a.wav" synth 1 sine 440
strace -f -y -e trace=fsync,fdatasync -o "$work/syncs" "$binary" "$work/a.wav" -saveas "$work/o.wav" -exit
status=0
if [[ $(sox --i -s "$work/o.wav" 2>/dev/null) != 44100 ]]; then
  echo "the save as wrote no 44,100-sample o.wav" >&2
  status=1
fi
# The first start did its copies: every shipped file is in the shared folder.
install=$(dirname "$binary")/resources/install
shared=$XDG_DATA_HOME/klangor/Shared
copies=0
while IFS= read -r -d '' file; do
  rel=${file#"$install"/}
  [[ $rel == presets/* ]] && rel=en/$rel
  [[ $rel == "en/presets/Old Male.ecf" ]] && rel="en/presets/Old Man.ecf" # renamed on the way
  if ! cmp -s "$file" "$shared/$rel"; then
    echo "$shared/$rel is not the shipped ${file#"$install"/}" >&2
    status=1
  fi
  copies=$((copies + 1))
done < <(find "$install" -type f -print0)
if ((copies < 50)); then
  echo "only $copies shipped files in $install" >&2
  status=1
fi
calls() { grep -E '^[0-9]+ +(fsync|fdatasync)\(' "$work/syncs" | grep -cE "$1" || true; }
total=$(calls '\(')
copies_and_types="<($shared/(en/)?presets/|$shared/sounds/|$XDG_DATA_HOME/mime/)"
own=$(calls "$copies_and_types")
echo "$total syncs in a first start that copied $copies shipped files, $own of them of the copies or the MIME database"
if ((own > 0)); then
  grep -E "$copies_and_types" "$work/syncs" >&2
  echo "a first start synced $own of its copies and MIME database files" >&2
  status=1
fi
exit "$status"
