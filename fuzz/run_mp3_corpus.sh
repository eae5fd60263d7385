#!/usr/bin/env bash
# Makes a seed corpus of MP3 files with sox and lame (and a few damaged ones)
# in a temporary folder and runs the MP3 set-up's fuzz target over it.
#   run_mp3_corpus.sh <fuzz binary> libfuzzer|driver [runs]
set -euo pipefail
bin=$1
mode=$2
runs=${3:-20000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/klangor-mp3-corpus-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/corpus"
c=$dir/corpus

# Short tones keep the seeds a few frames long.
sox -V1 -n -r 44100 -c 2 -b 16 "$dir/s44.wav" synth 0.1 sine 440 whitenoise
sox -V1 -n -r 22050 -c 1 -b 16 "$dir/m22.wav" synth 0.1 sine 440
sox -V1 -n -r 8000 -c 1 -b 16 "$dir/m8.wav" synth 0.1 sine 440
lame --quiet -b 128 "$dir/s44.wav" "$c/cbr.mp3"
lame --quiet -b 128 -t "$dir/s44.wav" "$c/cbr_notag.mp3"
lame --quiet -V2 "$dir/s44.wav" "$c/vbr.mp3"
lame --quiet -V2 -p "$dir/s44.wav" "$c/vbr_crc.mp3"
lame --quiet -b 64 "$dir/m22.wav" "$c/mpeg2_mono.mp3"
lame --quiet -b 16 "$dir/m8.wav" "$c/mpeg25.mp3"
lame --quiet -b 96 --tt title --ta artist --add-id3v2 --id3v1-only "$dir/s44.wav" "$c/id3v1.mp3"
lame --quiet -b 96 --tt title --ta artist --id3v2-only "$dir/s44.wav" "$c/id3v2.mp3"
# Two ID3v2 tags in a row, and a frame count far beyond the file.
{ printf 'ID3\x03\x00\x00\x00\x00\x00\x05hello'; cat "$c/id3v2.mp3"; } >"$c/two_id3.mp3"
python3 - "$c/vbr.mp3" "$c/xing_huge.mp3" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read())
at = b.find(b'Xing')
if at >= 0:
    b[at + 8:at + 12] = b'\x7f\xff\xff\xff'
open(sys.argv[2], 'wb').write(b)
PY
head -c 300 "$c/cbr.mp3" >"$c/truncated.mp3"
# Free format, and untagged files joined across bit rates and channel modes.
lame --quiet --freeformat -b 400 "$dir/s44.wav" "$c/free400.mp3"
lame --quiet --freeformat -b 40 "$dir/m22.wav" "$c/free40.mp3"
lame --quiet -b 64 --resample 44.1 -t "$dir/s44.wav" "$dir/j64.mp3"
lame --quiet -b 256 -t "$dir/s44.wav" "$dir/j256.mp3"
lame --quiet -b 96 -m m -t "$dir/s44.wav" "$dir/jmono.mp3"
cat "$dir/j64.mp3" "$dir/j256.mp3" >"$c/joined_rates.mp3"
cat "$dir/jmono.mp3" "$dir/j256.mp3" "$dir/jmono.mp3" >"$c/joined_modes.mp3"
# The outside compliance streams, when the shared folder sits beside the checkout (or
# beside the folder of a worktree one level deeper).
conformance=${KLANGOR_CONFORMANCE_DIR:-$(dirname "$0")/../../shared/conformance}/mp3
[[ -d $conformance || -n ${KLANGOR_CONFORMANCE_DIR:-} ]] || conformance=$(dirname "$0")/../../../shared/conformance/mp3
if [[ -d $conformance ]]; then
  for f in "$conformance"/*.bit; do
    head -c 8192 "$f" >"$c/$(basename "$f" .bit).mp3"
  done
fi

# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len=8192 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
