#!/usr/bin/env bash
# Makes a seed corpus of WAV files with sox (and a few malformed ones by hand)
# in a temporary folder and runs the WAV reader's fuzz target over it.
#   run_wave_corpus.sh <fuzz binary> libfuzzer|driver [runs]
set -euo pipefail
bin=$1
mode=$2
runs=${3:-20000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/klangor-wave-corpus-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/corpus"
c=$dir/corpus

synth() { sox -V1 -n -r "$1" -c "$2" "${@:3}" synth 0.02 sine 440 whitenoise; }
synth 8000 1 -e unsigned-integer -b 8 "$c/u8.wav"
synth 44100 2 -e signed-integer -b 16 "$c/s16.wav"
synth 48000 2 -e signed-integer -b 24 "$c/s24_ext.wav"
synth 22050 1 -e signed-integer -b 32 "$c/s32_ext.wav"
synth 16000 3 -e floating-point -b 32 "$c/f32.wav"
synth 8000 1 -e floating-point -b 64 "$c/f64.wav"
synth 8000 1 -e a-law "$c/alaw.wav"
synth 8000 2 -e u-law "$c/ulaw.wav"
synth 48000 6 -e signed-integer -b 16 "$c/six.wav"
synth 8000 1 -e ima-adpcm "$c/ima.wav"
synth 8000 1 -e gsm-full-rate "$c/gsm.wav"
# Two "data" chunks back to back, and a header still marked as being recorded.
printf 'RIFF\x34\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x04\x00\x00\x00\x01\x00\x02\x00data\x04\x00\x00\x00\x03\x00\x04\x00' >"$c/two_data.wav"
printf 'RIFF\xff\xff\xff\xffWAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\xd9\xff\xff\xff\x00\x01\x00\x02' >"$c/growing.wav"

# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len=4096 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
