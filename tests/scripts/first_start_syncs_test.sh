#!/usr/bin/env bash
# A first start with fresh settings, counted by strace:
# - an unattended one (open, save as, exit) leaves the first-run steps to a
#   start with a person: it copies no shipped default, records no install,
#   and makes at most 20 syncs in all;
# - a person's first start copies every shipped default into the shared
#   folder and registers its file type in the MIME database without one sync
#   of those files: they are the program's own, made again at will, and each
#   sync waited behind a busy disk (the first window waited for the copies).
# The settings either run writes stay synced; each run's syncs are printed.
#   first_start_syncs_test.sh KLANGOR_BINARY
set -euo pipefail
binary=$1
for tool in strace xdotool; do
  if ! command -v "$tool" >/dev/null; then
    if [[ ${CI:-} == true ]]; then
      echo "missing $tool: install $tool (scripts/install-deps.sh installs it)" >&2
      exit 1
    fi
    echo "$tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
# LeakSanitizer cannot run under ptrace: a sanitizer build's runs leave it off.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
program=
cleanup() {
  [[ -n $program ]] && kill -KILL "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fresh() {
  export HOME=$work/$1 XDG_CONFIG_HOME=$work/$1/config XDG_DATA_HOME=$work/$1/data XDG_CACHE_HOME=$work/$1/cache
  mkdir -p "$HOME"
  shared=$XDG_DATA_HOME/klangor/Shared
}
calls() { grep -E '^[0-9]+ +(fsync|fdatasync)\(' "$1" | grep -cE "$2" || true; }
sox -n -r 44100 -c 1 -b 16 "$work/a.wav" synth 1 sine 440
status=0

fresh unattended
strace -f -y -e trace=fsync,fdatasync -o "$work/unattended.syncs" "$binary" "$work/a.wav" -saveas "$work/o.wav" -exit
if [[ $(sox --i -s "$work/o.wav" 2>/dev/null) != 44100 ]]; then
  echo "the save as wrote no 44,100-sample o.wav" >&2
  status=1
fi
total=$(calls "$work/unattended.syncs" '\(')
echo "$total syncs in an unattended first start"
if ((total > 20)); then
  echo "an unattended first start made $total syncs (at most 20)" >&2
  status=1
fi
left=$(find "$shared" -type f 2>/dev/null | head -n 3)
if [[ -n $left ]]; then
  echo "an unattended run copied the shipped defaults into $shared: $left" >&2
  status=1
fi
if grep -rqs InstallDate "$XDG_CONFIG_HOME"; then
  echo "an unattended run recorded the install: the next start with a person would skip its first-run steps" >&2
  status=1
fi

# A person's first start: the copies are in place while its main window shows.
fresh person
install=$(dirname "$binary")/resources/install
strace -f -y -e trace=fsync,fdatasync -o "$work/person.syncs" "$binary" &
program=$!
copied() {
  copies=0
  local file rel
  while IFS= read -r -d '' file; do
    rel=${file#"$install"/}
    [[ $rel == presets/* ]] && rel=en/$rel
    [[ $rel == "en/presets/Old Male.ecf" ]] && rel="en/presets/Old Man.ecf" # renamed on the way
    if ! cmp -s "$file" "$shared/$rel"; then
      missing="$shared/$rel is not the shipped ${file#"$install"/}"
      return 1
    fi
    copies=$((copies + 1))
  done < <(find "$install" -type f -print0)
}
deadline=$((SECONDS + 120))
until copied && xdotool search --onlyvisible --name '^Klangor$' >/dev/null 2>&1; do
  if ((SECONDS > deadline)) || ! kill -0 "$program" 2>/dev/null; then
    echo "no main window with every shipped default in place within 120 s: ${missing:-the window did not show}" >&2
    exit 1
  fi
  sleep 0.2
done
# The strace child is the program: it ends on a termination request as on a
# desktop's log-out.
pkill -TERM -P "$program" || true
wait "$program" || true
program=
if ((copies < 50)); then
  echo "only $copies shipped files in $install" >&2
  status=1
fi
total=$(calls "$work/person.syncs" '\(')
copies_and_types="<($shared/(en/)?presets/|$shared/sounds/|$XDG_DATA_HOME/mime/)"
own=$(calls "$work/person.syncs" "$copies_and_types")
echo "$total syncs in a person's first start that copied $copies shipped files, $own of them of the copies or the MIME database"
if ((own > 0)); then
  grep -E "$copies_and_types" "$work/person.syncs" >&2
  echo "a first start synced $own of its copies and MIME database files" >&2
  status=1
fi
exit "$status"
