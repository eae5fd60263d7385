#!/usr/bin/env bash
# Makes a seed corpus of AIFF and AIFC files with sox and ffmpeg (and a few
# odd ones by hand) in a temporary folder and runs the AIFF reader's fuzz
# target over it.
#   run_aiff_corpus.sh <fuzz binary> libfuzzer|driver [runs]
set -euo pipefail
bin=$1
mode=$2
runs=${3:-20000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/klangor-aiff-corpus-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/corpus"
c=$dir/corpus

synth() { sox -V1 -n -r "$1" -c "$2" "${@:3}" synth 0.02 sine 440 whitenoise; }
synth 8000 1 -b 8 "$c/s8.aiff"
synth 44100 2 -b 16 --comment "a comment" "$c/s16.aiff"
synth 48000 2 -b 24 "$c/s24.aiff"
synth 22050 1 -b 32 "$c/s32.aiff"
synth 16000 3 -e floating-point -b 32 "$c/fl32.aifc"
for codec in pcm_s16le pcm_f64be pcm_alaw pcm_mulaw; do
  ffmpeg -nostdin -v error -i "$c/s16.aiff" -c:a "$codec" -f aiff "$c/$codec.aifc"
done
# "SSND" before "COMM", and an odd-sized annotation with its pad byte.
printf 'FORM\x00\x00\x00\x34AIFFSSND\x00\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x02COMM\x00\x00\x00\x12\x00\x01\x00\x00\x00\x02\x00\x10\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00' >"$c/ssnd_first.aif"
printf 'FORM\x00\x00\x00\x3aAIFFANNO\x00\x00\x00\x03abc\x00COMM\x00\x00\x00\x12\x00\x01\x00\x00\x00\x01\x00\x10\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00SSND\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x7f\xff' >"$c/anno.aif"

# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len=4096 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
