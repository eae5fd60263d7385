#!/usr/bin/python3
"""Recomputes the runtime's networks with numpy from the model files the
tests save, as an outside reference for their outputs.

  oracle.py separation MODEL INPUT OUTPUT
      MODEL holds the 25 layer chunks of the separation network; INPUT is
      1 x 1024 x 128 float32; OUTPUT gets the 1024 x 128 mask.
  oracle.py block MODEL PROMPT STEP ENCODER OUTPUT
      MODEL holds one decoder transformer block (chunk 2008); PROMPT is
      3 x 384 rows run with the causal mask, STEP one more row that attends
      over the prompt's keys and its own; ENCODER is 1500 x 384. OUTPUT gets
      the 3 prompt rows and then the step row.
  oracle.py encoder MODEL MEL OUTPUT
      MODEL is a speech encoder file (2000, 2000, four 2008, 2000, 2009);
      MEL is 80 x 3000 float32, band-major; OUTPUT gets the 1500 x 384 rows.

Everything is computed in float64 from the file's float32 values.
"""

import struct
import sys

import numpy as np

WIDTH, HEADS = 384, 6


def children(buf, start, end):
    pos = start
    while pos < end:
        cid, ctype, length = struct.unpack_from("<HHQ", buf, pos)
        yield cid, ctype, pos + 12, length
        pos += 12 + length


def read_model(path):
    buf = open(path, "rb").read()
    magic, version, ftype, flags = struct.unpack_from("<4sHIH", buf, 0)
    if magic != b"lsdf" or version != 1 or ftype != 45 or flags != 1:
        sys.exit("not a model file: %r %d %d %d" % (magic, version, ftype, flags))
    if buf[-4:] != b"lsdf":
        sys.exit("no trailer")
    rid, rtype, rlen = struct.unpack_from("<HHQ", buf, 12)
    assert rid == 0 and rtype == 0
    return buf, list(children(buf, 24, 24 + rlen))


def unit(buf, chunk):
    """The parameters of one 2001 chunk: id -> float64 array."""
    _, _, start, length = chunk
    out = {}
    for cid, ctype, s, n in children(buf, start, start + length):
        out[cid] = np.frombuffer(buf, dtype="<f4", count=n // 4, offset=s).astype(np.float64)
    return out


def layer_units(buf, chunk):
    cid, _, start, length = chunk
    assert cid == 2000, cid
    return [unit(buf, c) for c in children(buf, start, start + length) if c[0] == 2001]


# ---- separation network ----------------------------------------------------

def conv(x, units, kernel, stride, pad, kind):
    c, h, w = x.shape
    weights = np.stack([u[1006].reshape(c, kernel, kernel) for u in units])
    bias = np.array([u[1007][0] for u in units])
    xp = np.pad(x, ((0, 0), (pad, pad), (pad, pad)))
    ho = (h - kernel + 2 * pad) // stride + 1
    wo = (w - kernel + 2 * pad) // stride + 1
    out = np.zeros((len(units), ho, wo))
    for ky in range(kernel):
        for kx in range(kernel):
            patch = xp[:, ky:ky + stride * (ho - 1) + 1:stride, kx:kx + stride * (wo - 1) + 1:stride]
            out += np.einsum("oc,chw->ohw", weights[:, :, ky, kx], patch)
    out += bias[:, None, None]
    if kind == "bn":
        mean = np.array([u[1101][0] for u in units])[:, None, None]
        var = np.array([u[1102][0] for u in units])[:, None, None]
        gamma = np.array([u[1103][0] for u in units])[:, None, None]
        beta = np.array([u[1104][0] for u in units])[:, None, None]
        inv = np.where(var > 0, 1 / np.sqrt(np.where(var > 0, var, 1)), 1.0)
        out = np.maximum(0, (out - mean) * inv * gamma + beta)
    elif kind == "sigmoid":
        out = 1 / (1 + np.exp(-out))
    return out


def resize(x, oh, ow):
    """Align-corners bilinear sampling; an input of height 1 broadcasts."""
    c, h, w = x.shape

    def taps(n_out, n_in):
        s = (n_in - 1) / (n_out - 1) if n_out >= 2 else 0.0
        f = np.arange(n_out) * s
        i0 = np.minimum(np.floor(f).astype(int), n_in - 1)
        i1 = np.minimum(np.ceil(f).astype(int), n_in - 1)
        w1 = np.where(i0 == i1, 0.0, f - i0)
        return i0, i1, 1 - w1

    y0, y1, wy0 = taps(oh, h)
    x0, x1, wx0 = taps(ow, w)
    wy0, wx0 = wy0[:, None], wx0[None, :]
    wy1, wx1 = 1 - wy0, 1 - wx0
    g = lambda ys, xs: x[:, ys][:, :, xs]
    return wy0 * wx0 * g(y0, x0) + wy1 * wx0 * g(y1, x0) + wy0 * wx1 * g(y0, x1) + wy1 * wx1 * g(y1, x1)


def separation(model, inp, outp):
    buf, chunks = read_model(model)
    layers = [layer_units(buf, c) for c in chunks if c[0] == 2000]
    if len(layers) != 25:
        sys.exit("expected 25 layers, found %d" % len(layers))
    L = [None] + layers  # 1-based as in the table
    x = np.fromfile(inp, dtype="<f4").astype(np.float64).reshape(1, 1024, 128)
    o = {}
    o[1] = conv(x, L[1], 3, 1, 1, "bn")
    o[2] = conv(o[1], L[2], 3, 2, 1, "bn")
    o[3] = conv(o[2], L[3], 3, 1, 1, "bn")
    o[4] = conv(o[3], L[4], 3, 2, 1, "bn")
    o[5] = conv(o[4], L[5], 3, 1, 1, "bn")
    o[6] = conv(o[5], L[6], 3, 2, 1, "bn")
    o[7] = o[6].reshape(64, 1, 128, 16).mean(axis=2)
    o[8] = conv(o[7], L[8], 1, 1, 0, "bn")
    o[9] = resize(o[8], 128, 16)
    o[10] = conv(o[6], L[10], 1, 1, 0, "bn")
    o[11] = conv(o[6], L[11], 3, 1, 1, "linear")
    o[12] = conv(o[11], L[12], 1, 1, 0, "bn")
    o[13] = np.concatenate([o[9], o[10], o[12]])
    o[14] = conv(o[13], L[14], 1, 1, 0, "bn")
    o[15] = resize(o[14], 256, 32)
    o[16] = np.concatenate([o[15], o[5]])
    o[17] = conv(o[16], L[17], 3, 1, 1, "bn")
    o[18] = resize(o[17], 512, 64)
    o[19] = np.concatenate([o[18], o[3]])
    o[20] = conv(o[19], L[20], 3, 1, 1, "bn")
    o[21] = resize(o[20], 1024, 128)
    o[22] = np.concatenate([o[21], o[1]])
    o[23] = conv(o[22], L[23], 3, 1, 1, "bn")
    o[24] = conv(o[23], L[24], 3, 1, 1, "bn")
    o[25] = conv(o[24], L[25], 1, 1, 0, "sigmoid")
    o[25].astype("<f4").tofile(outp)


# ---- decoder block -----------------------------------------------------------

def erf_as(z):
    """Abramowitz and Stegun 7.1.25, the approximation the models use."""
    t = 1 / (1 + 0.47047 * np.abs(z))
    e = 1 - (0.3480242 * t - 0.0958798 * t ** 2 + 0.7478556 * t ** 3) * np.exp(-z * z)
    return np.where(z > 0, e, -e)


def gelu(x):
    return 0.5 * x * (1 + erf_as(x * 0.7071067811865476))


class Dense:
    def __init__(self, units):
        self.w = np.stack([u[1006] for u in units])
        self.b = np.array([u[1007][0] for u in units])

    def __call__(self, x):
        return x @ self.w.T + self.b


class Norm:
    def __init__(self, units):
        self.gamma, self.beta = units[0][1006], units[0][1007]

    def __call__(self, x):
        mean = x.mean(axis=1, keepdims=True)
        var = ((x - mean) ** 2).mean(axis=1, keepdims=True)
        return (x - mean) / np.sqrt(var + 1e-5) * self.gamma + self.beta


def attention_parts(buf, chunk):
    cid, _, start, length = chunk
    assert cid == 2007, cid
    return [Dense(layer_units(buf, c)) for c in children(buf, start, start + length)]


def attend(q, k, v, mask):
    hd = WIDTH // HEADS
    s = hd ** -0.25
    out = np.zeros_like(q)
    for h in range(HEADS):
        sl = slice(h * hd, (h + 1) * hd)
        scores = (q[:, sl] * s) @ (k[:, sl] * s).T
        if mask is not None:
            scores = scores + mask
        scores = scores - scores.max(axis=1, keepdims=True)
        p = np.exp(scores)
        p /= p.sum(axis=1, keepdims=True)
        out[:, sl] = p @ v[:, sl]
    return out


def block(model, prompt_path, step_path, encoder_path, outp):
    buf, chunks = read_model(model)
    (cid, _, start, length), = [c for c in chunks]
    assert cid == 2008
    parts = list(children(buf, start, start + length))
    self_q, self_k, self_v, self_o = attention_parts(buf, parts[0])
    norm1 = Norm(layer_units(buf, parts[1]))
    cross_q, cross_k, cross_v, cross_o = attention_parts(buf, parts[2])
    norm2 = Norm(layer_units(buf, parts[3]))
    ff1 = Dense(layer_units(buf, parts[4]))
    ff2 = Dense(layer_units(buf, parts[5]))
    norm3 = Norm(layer_units(buf, parts[6]))

    load = lambda p, rows: np.fromfile(p, dtype="<f4").astype(np.float64).reshape(rows, WIDTH)
    prompt, step, enc = load(prompt_path, 3), load(step_path, 1), load(encoder_path, 1500)
    ck, cv = cross_k(enc), cross_v(enc)
    keys, values = np.zeros((0, WIDTH)), np.zeros((0, WIDTH))
    outputs = []
    for x, causal in ((prompt, True), (step, False)):
        n1 = norm1(x)
        keys = np.vstack([keys, self_k(n1)])
        values = np.vstack([values, self_v(n1)])
        mask = None
        if causal:
            mask = np.triu(np.full((len(x), len(x)), -3.4028235e38), 1)
        sa = self_o(attend(self_q(n1), keys, values, mask)) + x
        ca = cross_o(attend(cross_q(norm2(sa)), ck, cv, None)) + sa
        outputs.append(ff2(gelu(ff1(norm3(ca)))) + ca)
    np.vstack(outputs).astype("<f4").tofile(outp)


# ---- speech encoder ----------------------------------------------------------

def conv1d_gelu(x, units, stride):
    """x is channels x length; kernel 3, padding 1."""
    channels, length = x.shape
    out_len = (length - 3 + 2) // stride + 1
    padded = np.pad(x, ((0, 0), (1, 1)))
    w = np.stack([u[1006].reshape(channels, 3) for u in units])
    b = np.array([u[1007][0] for u in units])
    out = np.zeros((len(units), out_len))
    for j in range(3):
        out += w[:, :, j] @ padded[:, j:j + stride * (out_len - 1) + 1:stride]
    return gelu(out + b[:, None])


def encoder(model, mel_path, outp):
    buf, chunks = read_model(model)
    assert [c[0] for c in chunks] == [2000, 2000, 2008, 2008, 2008, 2008, 2000, 2009], [c[0] for c in chunks]
    mel = np.fromfile(mel_path, dtype="<f4").astype(np.float64).reshape(80, 3000)
    x = conv1d_gelu(mel, layer_units(buf, chunks[0]), 1)
    x = conv1d_gelu(x, layer_units(buf, chunks[1]), 2)
    _, _, start, length = chunks[7]
    positions = np.frombuffer(buf, dtype="<f4", count=1500 * WIDTH, offset=start).astype(np.float64)
    x = x.T + positions.reshape(1500, WIDTH)
    for cid, _, start, length in chunks[2:6]:
        parts = list(children(buf, start, start + length))
        q, k, v, o = attention_parts(buf, parts[0])
        norm1 = Norm(layer_units(buf, parts[1]))
        ff1, ff2 = Dense(layer_units(buf, parts[2])), Dense(layer_units(buf, parts[3]))
        norm3 = Norm(layer_units(buf, parts[4]))
        n1 = norm1(x)
        sa = o(attend(q(n1), k(n1), v(n1), None)) + x
        x = ff2(gelu(ff1(norm3(sa)))) + sa
    Norm(layer_units(buf, chunks[6]))(x).astype("<f4").tofile(outp)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "separation":
        separation(*sys.argv[2:])
    elif len(sys.argv) == 7 and sys.argv[1] == "block":
        block(*sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "encoder":
        encoder(*sys.argv[2:])
    else:
        sys.exit(__doc__)
