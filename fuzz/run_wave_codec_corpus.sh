#!/usr/bin/env bash
# Makes a seed corpus of IMA ADPCM and GSM 6.10 WAV files with sox, plus
# copies with their sizes, block sizes and step indexes made hostile (python),
# in a temporary folder, and runs the WAV codec target over it.
#   run_wave_codec_corpus.sh <fuzz binary> libfuzzer|driver [runs]
set -euo pipefail
bin=$1
mode=$2
runs=${3:-3000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/klangor-wave-codec-corpus-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/corpus"
c=$dir/corpus

synth() { sox -V1 -n -r "$1" -c "$2" -e "$3" "$4" synth 0.05 sine 440 whitenoise; }
synth 8000 1 ima-adpcm "$c/ima_8k.wav"
synth 22050 1 ima-adpcm "$c/ima_22k.wav"
synth 44100 1 ima-adpcm "$c/ima_44k.wav"
synth 8000 2 ima-adpcm "$c/ima_stereo.wav"
synth 8000 1 gsm-full-rate "$c/gsm_8k.wav"
synth 16000 1 gsm-full-rate "$c/gsm_16k.wav"

python3 - "$c" <<'PY'
import os, struct, sys

folder = sys.argv[1]

def chunks(b):
    at, found = 12, {}
    while at + 8 <= len(b):
        cid, n = b[at:at + 4], struct.unpack("<I", b[at + 4:at + 8])[0]
        found[bytes(cid)] = at
        if cid == b"data":
            break
        at += 8 + n + (n & 1)
    return found

def put(name, b):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(b))

for src in ("ima_8k", "gsm_8k"):
    b = bytearray(open(os.path.join(folder, src + ".wav"), "rb").read())
    where = chunks(b)
    fmt, data = where[b"fmt "] + 8, where[b"data"]
    size = struct.unpack("<I", b[data + 4:data + 8])[0]
    # Still being written: both sizes are placeholders.
    g = bytearray(b); g[4:8] = struct.pack("<I", 0xFFFFFFFF); g[data + 4:data + 8] = struct.pack("<I", 0xFFFFFFFF)
    put(src + "_growing.wav", g)
    # A finished file that claims far more than it holds.
    m = bytearray(b); m[data + 4:data + 8] = struct.pack("<I", 0x7FFFFFFF)
    put(src + "_claims_more.wav", m)
    # Cut inside a block.
    put(src + "_cut.wav", b[:data + 8 + size // 2 + 3])
    # Block sizes at and past the limits.
    for align in (0, 1, 5, 32768, 32769, 65535):
        a = bytearray(b); a[fmt + 12:fmt + 14] = struct.pack("<H", align)
        put("%s_align_%d.wav" % (src, align), a)
    if src.startswith("ima"):
        # Step indexes past the table in every block header, and a first sample at the extreme.
        s = bytearray(b)
        for at in range(data + 8, len(s) - 3, 256):
            s[at:at + 4] = bytes([0x00, 0x80, 0xFF, 0x00])
        put(src + "_bad_steps.wav", s)
    else:
        # Units no encoder makes, which drove the decoder far past full scale.
        o = bytearray(b[:data + 8]) + b"\xff" * size
        put(src + "_all_ones.wav", o)
PY

# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len=4096 -malloc_limit_mb=256 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
