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
# Two ID3v2 tags in a row, two tagged files joined, and a frame count far
# beyond the file.
{ printf 'ID3\x03\x00\x00\x00\x00\x00\x05hello'; cat "$c/id3v2.mp3"; } >"$c/two_id3.mp3"
cat "$c/id3v2.mp3" "$c/id3v2.mp3" >"$c/tagged_join.mp3"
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
# Free-format frames past 1,440 bytes of main data, the longest at 32 kHz.
lame --quiet --freeformat -b 450 "$dir/s44.wav" "$c/free450.mp3"
lame --quiet --freeformat -b 640 --resample 32 "$dir/s44.wav" "$c/free640_32k.mp3"
lame --quiet -b 64 --resample 44.1 -t "$dir/s44.wav" "$dir/j64.mp3"
lame --quiet -b 256 -t "$dir/s44.wav" "$dir/j256.mp3"
lame --quiet -b 96 -m m -t "$dir/s44.wav" "$dir/jmono.mp3"
cat "$dir/j64.mp3" "$dir/j256.mp3" >"$c/joined_rates.mp3"
cat "$dir/jmono.mp3" "$dir/j256.mp3" "$dir/jmono.mp3" >"$c/joined_modes.mp3"
# Damaged, joined over junk and cut at the start: a header with bit-rate
# index 15, ID3v1 and APE tags and random bytes between joined files, side
# information with window switching and block type 0, a cut inside a frame
# (with junk before it), and half a frame before a whole stream.
lame --quiet -b 128 -t --id3v1-only --tt x "$dir/s44.wav" "$dir/v1.mp3"
lame --quiet -b 128 -t --nores "$dir/s44.wav" "$dir/nores.mp3"
python3 - "$c" "$dir" <<'PY'
import random, struct, sys
c, d = sys.argv[1], sys.argv[2]
rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
def frames(b):
    out, at = [], 0
    while at + 4 <= len(b):
        if b[at] == 0xFF and b[at + 1] & 0xE0 == 0xE0 and 0 < b[at + 2] >> 4 < 15 and (b[at + 2] >> 2 & 3) == 0:
            n = 144000 * rates[b[at + 2] >> 4] // 44100 + (b[at + 2] >> 1 & 1)
            out.append(at)
            at += n
        else:
            at += 1
    return out
rnd = random.Random(5)
junk = lambda n: bytes(rnd.randrange(256) for _ in range(n))
plain = open(c + '/cbr_notag.mp3', 'rb').read()
f = frames(plain)
bad = bytearray(plain); bad[f[3] + 2] |= 0xF0
open(c + '/bitrate15.mp3', 'wb').write(bad)
v1 = open(d + '/v1.mp3', 'rb').read()
open(c + '/id3v1_join.mp3', 'wb').write(v1 + v1)
item = struct.pack('<II', 1, 0) + b'Title\0x'
ape = lambda h: b'APETAGEX' + struct.pack('<IIII', 2000, len(item) + 32, 1, 0x80000000 | (0x20000000 if h else 0)) + bytes(8)
open(c + '/ape_junk_join.mp3', 'wb').write(plain + ape(True) + item + ape(False) + junk(500) + plain)
nores = bytearray(open(d + '/nores.mp3', 'rb').read())
g = frames(nores)
bit = 9 + 3 + 8 + 12 + 9 + 8 + 4
at = g[2] + 4 + bit // 8
nores[at] |= 0x80 >> (bit % 8)
for k in (bit + 1, bit + 2):
    nores[g[2] + 4 + k // 8] &= ~(0x80 >> (k % 8)) & 0xFF
open(c + '/block_type_0.mp3', 'wb').write(nores)
cut = plain[f[2] + (f[3] - f[2]) // 2:]
open(c + '/cut_start.mp3', 'wb').write(cut)
open(c + '/junk_cut_start.mp3', 'wb').write(junk(300) + cut)
open(c + '/half_frame_first.mp3', 'wb').write(plain[f[2]:f[2] + (f[3] - f[2]) // 2] + plain)
# Side information out of range in frame 2 (granule 0, first channel):
# big_values 300, and part2_3_length 120 bits past its data.
def field(b, at, bit, width, value):
    for k in range(width):
        pos = at + 4 + (bit + k) // 8
        mask = 0x80 >> ((bit + k) % 8)
        b[pos] = (b[pos] | mask) if value >> (width - 1 - k) & 1 else (b[pos] & ~mask & 0xFF)
def get(b, at, bit, width):
    return sum(((b[at + 4 + (bit + k) // 8] >> (7 - (bit + k) % 8)) & 1) << (width - 1 - k) for k in range(width))
big = bytearray(plain); field(big, f[2], 9 + 3 + 8 + 12, 9, 300)
open(c + '/big_values_300.mp3', 'wb').write(big)
longer = bytearray(plain); field(longer, f[2], 9 + 3 + 8, 12, min(4095, get(plain, f[2], 9 + 3 + 8, 12) + 120))
open(c + '/part2_3_length_past_data.mp3', 'wb').write(longer)
PY
# Frames assembled bit by bit (mono, 44.1 kHz, 128 kbit/s, big values with
# table 1) with side information out of range: big_values 300 over 100
# pairs of data in granule 0 of frame 1 and granule 1 of frame 4; and
# part2_3_length 120 and 37 bits past granule 0's data (frames 1 and 4),
# 3000 bits past the main data in granule 1 of frame 7.
python3 - "$c" <<'PY'
import random, sys
c = sys.argv[1]
rnd = random.Random(9)
pair = {(0, 0): '1', (1, 0): '01', (1, 1): '000', (0, 1): '001'}
class Bits:
    def __init__(self):
        self.s = ''
    def put(self, value, width):
        self.s += format(value, '0%db' % width) if width else ''
def granule_data(pairs):
    w = Bits()
    for _ in range(pairs):
        x, y = rnd.randrange(-1, 2), rnd.randrange(-1, 2)
        w.s += pair[(abs(x), abs(y))]
        for v in (x, y):
            if v:
                w.put(v < 0, 1)
    return w.s
def frame(big=(None, None), extra=(0, 0), count1=(0, 0)):
    data = [granule_data(100), granule_data(100)]
    side = Bits()
    side.put(0, 9); side.put(0, 5); side.put(0, 4)
    for gr in range(2):
        side.put(min(4095, len(data[gr]) + extra[gr]), 12)
        side.put(big[gr] if big[gr] is not None else 100, 9)
        side.put(178, 8); side.put(0, 4); side.put(0, 1)
        for _ in range(3):
            side.put(1, 5)
        side.put(7, 4); side.put(7, 3); side.put(0, 1); side.put(0, 1); side.put(count1[gr], 1)
    bits = side.s + data[0] + data[1]
    bits += '0' * (-len(bits) % 8)
    body = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    out = bytes([0xFF, 0xFB, 0x90, 0xC0]) + body
    return out + bytes(417 - len(out))
big = b''.join(frame(big=(300, None)) if i == 1 else frame(big=(None, 300)) if i == 4 else frame() for i in range(12))
open(c + '/handmade_big_values_300.mp3', 'wb').write(big)
past = b''.join(frame(extra=(120, 0)) if i == 1 else frame(extra=(37, 0), count1=(1, 1)) if i == 4 else
                frame(extra=(0, 3000)) if i == 7 else frame() for i in range(12))
open(c + '/handmade_part2_3_length_past_granule.mp3', 'wb').write(past)
PY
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
