#!/usr/bin/env bash
# Makes a seed corpus of small FLAC files with sox and flac (and a few damaged
# ones) in a temporary folder and runs the FLAC reader's fuzz target over it.
#   run_flac_corpus.sh <fuzz binary> libfuzzer|driver [runs]
set -euo pipefail
bin=$1
mode=$2
runs=${3:-3000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/klangor-flac-corpus-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/corpus"
c=$dir/corpus

# A few small blocks each, so mutations reach every frame and subframe kind.
sox -R -V1 -n -r 8000 -c 1 -b 16 "$dir/m16.wav" synth 0.05 sine 440
sox -R -V1 -n -r 8000 -c 2 -b 16 "$dir/s16.wav" synth 0.05 sine 440 pinknoise
sox -R -V1 -n -r 8000 -c 2 -b 24 "$dir/s24.wav" synth 0.05 sine 440 brownnoise
sox -R -V1 -n -r 8000 -c 1 -b 8 "$dir/m8.wav" synth 0.05 square 300
sox -R -V1 -n -r 8000 -c 3 -b 16 "$dir/c3.wav" synth 0.03 sine 440 whitenoise sine 90
flac -s -0 --blocksize=192 -o "$c/mono16_l0.flac" "$dir/m16.wav"
flac -s -5 --blocksize=192 --no-seektable --no-padding -o "$c/stereo16_l5.flac" "$dir/s16.wav"
flac -s -8 --blocksize=256 --no-padding -o "$c/stereo24_l8.flac" "$dir/s24.wav"
flac -s -5 --blocksize=192 --no-padding -o "$c/mono8.flac" "$dir/m8.wav"
flac -s -0 --blocksize=192 --channel-map=none --no-padding -o "$c/three.flac" "$dir/c3.wav"
# Two ID3v2 tags in front, a cut stream, and a length field far beyond the file.
{ printf 'ID3\x03\x00\x00\x00\x00\x00\x05hello'; printf 'ID3\x04\x00\x00\x00\x00\x00\x00'; cat "$c/mono16_l0.flac"; } >"$c/two_id3.flac"
head -c 300 "$c/stereo16_l5.flac" >"$c/truncated.flac"
python3 - "$c/stereo16_l5.flac" "$c/huge_length.flac" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read())
b[21] |= 0x0F
b[22:26] = b'\xff\xff\xff\xff'
open(sys.argv[2], 'wb').write(b)
PY

# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len=8192 -malloc_limit_mb=256 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
