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

# Depths other than 8/16/24 (WAVE_FORMAT_EXTENSIBLE inputs), high partition
# orders, and streams altered as found in the wild: STREAMINFO's total 0, no
# STREAMINFO, metadata before it, a bare frame start, variable-size frames
# numbered past 2^32 (7-byte numbers), a change of format part way (and
# back), unequal STREAMINFO block sizes, and header bytes inside a frame.
python3 - "$dir" <<'PY'
import math, struct, sys
d = sys.argv[1]
for bits, ch in ((12, 2), (20, 1), (32, 2), (4, 1)):
    cont = (bits + 7) // 8 * 8
    data = bytearray()
    for i in range(400):
        for c in range(ch):
            v = int(math.sin(i * 0.05 * (c + 1)) * ((1 << (bits - 1)) - 1) * 0.8) << (cont - bits)
            data += struct.pack('<B', (v + 128) & 0xFF) if cont == 8 else (v & ((1 << cont) - 1)).to_bytes(cont // 8, 'little')
    fmt = struct.pack('<HHIIHHHHI', 0xFFFE, ch, 8000, 8000 * ch * cont // 8, ch * cont // 8, cont, 22, bits, 0)
    fmt += bytes.fromhex('0100000000001000800000aa00389b71')
    body = b'WAVEfmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    open('%s/d%d.wav' % (d, bits), 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
for b in 12 20 32 4; do flac -s --lax -8 --blocksize=192 --no-padding -o "$c/depth$b.flac" "$dir/d$b.wav"; done
# The input that drove the 64-bit prediction past its range (found by this
# target under UBSan): two 8-byte runs spliced into depth32.flac's first frame.
python3 - "$c" <<'PY'
import sys
c = sys.argv[1]
b = open(c + '/depth32.flac', 'rb').read()
open(c + '/depth32_spliced.flac', 'wb').write(b[:533] + b'fmt \0\1\0\0' + b[533:628] + b'RIFF\2\0\0\0' + b[628:])
PY
flac -s --lax -8 -r 15 --blocksize=2048 --no-padding -o "$c/order15.flac" "$dir/s16.wav" 2>/dev/null ||
  flac -s --lax -8 -r 11 --blocksize=2048 --no-padding -o "$c/order15.flac" "$dir/s16.wav"
python3 - "$c" <<'PY'
import sys
c = sys.argv[1]
def crc8(b):
    r = 0
    for x in b:
        r ^= x
        for _ in range(8):
            r = ((r << 1) ^ 0x07) & 0xFF if r & 0x80 else (r << 1) & 0xFF
    return r
def crc16(b):
    r = 0
    for x in b:
        r ^= x << 8
        for _ in range(8):
            r = ((r << 1) ^ 0x8005) & 0xFFFF if r & 0x8000 else (r << 1) & 0xFFFF
    return r
def blocks(b):
    at, out = 4, []
    while True:
        n = int.from_bytes(b[at + 1:at + 4], 'big')
        out.append(bytearray(b[at:at + 4 + n]))
        last = b[at] & 0x80
        at += 4 + n
        if last:
            return out, at
def join(bl):
    out = bytearray(b'fLaC')
    for i, x in enumerate(bl):
        x[0] = (x[0] & 0x7F) | (0x80 if i == len(bl) - 1 else 0)
        out += x
    return out
def hlen(b, at):
    if at + 6 > len(b) or b[at] != 0xFF or (b[at + 1] & 0xFE) != 0xF8:
        return 0
    f = b[at + 4]
    n = 1 if f < 0x80 else next(k for k in range(8) if not f & (0x80 >> k)) if 0xC0 <= f < 0xFF else 0
    if not n:
        return 0
    sz, rt = b[at + 2] >> 4, b[at + 2] & 15
    h = 4 + n + {6: 1, 7: 2}.get(sz, 0) + (1 if rt == 12 else 2 if rt in (13, 14) else 0) + 1
    return h if at + h <= len(b) and crc8(b[at:at + h - 1]) == b[at + h - 1] else 0
def frames(b, at):
    out = []
    while at < len(b) and hlen(b, at):
        end = next((n for n in range(at + 8, len(b)) if hlen(b, n) and crc16(b[at:n]) == 0), len(b))
        out.append((at, end))
        at = end
    return out
def number(v):
    if v < 0x80:
        return bytes([v])
    n = 2
    while n < 7 and v >= 1 << (5 * n + 1):
        n += 1
    out = [((0xFF00 >> n) & 0xFF) | (v >> (6 * (n - 1)))]
    out += [0x80 | (v >> (6 * i) & 0x3F) for i in range(n - 2, -1, -1)]
    return bytes(out)
def renumber(b, f, num, variable):
    at, end = f
    h = hlen(b, at)
    first = b[at + 4]
    nb = 1 if first < 0x80 else next(k for k in range(8) if not first & (0x80 >> k))
    out = bytearray([0xFF, 0xF9 if variable else 0xF8]) + b[at + 2:at + 4] + number(num) + b[at + 4 + nb:at + h - 1]
    out.append(crc8(out))
    out += b[at + h:end - 2]
    return out + crc16(out).to_bytes(2, 'big')
src = bytearray(open(c + '/stereo16_l5.flac', 'rb').read())
bl, audio = blocks(src)
z = bytearray(src); z[21] &= 0xF0; z[22:26] = b'\0\0\0\0'
open(c + '/total0.flac', 'wb').write(z)
open(c + '/no_streaminfo.flac', 'wb').write(join(bl[1:]) + src[audio:] if len(bl) > 1 else b'fLaC' + src[audio:])
if len(bl) > 1:
    open(c + '/streaminfo_last.flac', 'wb').write(join(bl[1:] + bl[:1]) + src[audio:])
open(c + '/frame_start.flac', 'wb').write(src[audio:])
fr = frames(src, audio)
var = join([bytearray(bl[0])])
var[8:10] = (16).to_bytes(2, 'big')
n = (1 << 32) + 7
for f in fr:
    var += renumber(src, f, n, True)
    n += 192
open(c + '/variable_far.flac', 'wb').write(var)
other = bytearray(open(c + '/mono8.flac', 'rb').read())
_, audio2 = blocks(other)
mixed = bytearray(src)
for k, f in enumerate(frames(other, audio2)):
    mixed += renumber(other, f, len(fr) + k, False)
open(c + '/format_change.flac', 'wb').write(mixed)
# The first format back after the change, numbers continued.
n = len(fr) + len(frames(other, audio2))
for k, f in enumerate(fr):
    mixed += renumber(src, f, n + k, False)
open(c + '/format_change_back.flac', 'wb').write(mixed)
# STREAMINFO's block sizes unequal over fixed-size frames.
for name, at, v in (('max_block_larger', 10, 4608), ('min_block_smaller', 8, 16)):
    m = bytearray(src); m[at:at + 2] = v.to_bytes(2, 'big')
    open(c + '/' + name + '.flac', 'wb').write(m)
# Valid header bytes (44.1 kHz and 48 kHz mono, numbered 2000) inside the
# last frame, its CRC-16 made to hold again.
for name, code in (('header_in_last_frame', 0xC9), ('other_rate_header_in_last_frame', 0xCA)):
    at, end = fr[-1]
    fake = bytearray([0xFF, 0xF8, code, 0x08, 0xDF, 0x90]); fake.append(crc8(fake))
    mid = at + (end - at) // 2
    body = bytearray(src[at:mid]) + fake + src[mid + len(fake):end - 2]
    open(c + '/' + name + '.flac', 'wb').write(src[:at] + body + crc16(body).to_bytes(2, 'big'))
PY

# KLANGOR_LIBFUZZER_ARGS: further libFuzzer flags (scripts/fuzz_depth.sh passes its own).
if [[ $mode == libfuzzer ]]; then
  "$bin" -runs="$runs" -seed=1 -max_len=8192 -malloc_limit_mb=256 ${KLANGOR_LIBFUZZER_ARGS:-} "$dir/corpus"
else
  "$bin" --mutations "$runs" --seed 1 "$dir/corpus"
fi
