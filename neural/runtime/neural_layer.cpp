#include "neural/runtime/neural_layer.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads up to count floats of a raw chunk; a short chunk leaves the rest.
bool ReadFloats(LSDFReader* reader, const LSDFChunk& chunk, float* out, uint64_t count)
{
    if (!out)
        return true;
    uint64_t want = std::min<uint64_t>(chunk.length, count * sizeof(float));
    return reader->ReadInto(chunk, out, want) == want;
}

bool ReadOneFloat(LSDFReader* reader, const LSDFChunk& chunk, float* out)
{
    if (chunk.length < sizeof(float))
        return true;
    return reader->ReadInto(chunk, out, sizeof(float)) == sizeof(float);
}

} // namespace

// ---- units -------------------------------------------------------------

bool NeuralUnit::Save(LSDFWriter*)
{
    return true;
}

int NeuralUnit::Load(LSDFReader* reader, const LSDFChunk& chunk)
{
    LSDFChunkIterator it;
    if (!reader->BeginChildren(&it, chunk))
        return reader->Usable() ? kNeuralOk : kNeuralFailed;
    do {
        if (!LoadChild(reader, it.Current()))
            return kNeuralFailed;
    } while (it.Next());
    return reader->Usable() ? kNeuralOk : kNeuralFailed;
}

NeuralWeightedUnit::NeuralWeightedUnit(uint64_t count) : weightCount(count)
{
    if (count > 0)
        weights.Allocate(count);
}

bool NeuralWeightedUnit::Save(LSDFWriter* writer)
{
    writer->WriteFloat(kNeuralBiasChunk, bias, -1);
    return writer->WriteRaw(kNeuralWeightsChunk, weights.Get(), weights.Count() * sizeof(float), -1);
}

bool NeuralWeightedUnit::LoadChild(LSDFReader* reader, const LSDFChunk& chunk)
{
    if (chunk.id == kNeuralWeightsChunk)
        return ReadFloats(reader, chunk, weights.Get(), weights.Count());
    if (chunk.id == kNeuralBiasChunk)
        return ReadOneFloat(reader, chunk, &bias);
    return true;
}

void NeuralWeightedUnit::Randomize()
{
    float* w = weights.Get();
    for (uint64_t i = 0; i < weights.Count(); ++i)
        w[i] = 2.0f * NeuralRandom() - 1.0f;
    bias = 0.0f;
}

void NeuralConnectedUnit::Randomize()
{
    const float scale = inputSize ? std::sqrt(6.0f / (2.0f * float(inputSize))) : 0.0f;
    float* w = weights.Get();
    for (uint64_t i = 0; i < weights.Count(); ++i)
        w[i] = (2.0f * NeuralRandom() - 1.0f) * scale;
    bias = 0.0f;
}

void NeuralDenseUnit::Forward()
{
    const uint64_t inDim = weightCount;
    const float* w = weights.Get();
    if (inDim == 0 || inDim > inputSize || !input || !w || !output)
        return;
    const uint64_t rows = inputSize / inDim;
    for (uint64_t r = 0; r < rows; ++r) {
        const float* x = input + r * inDim;
        float sum = 0.0f;
        for (uint64_t j = 0; j < inDim; ++j)
            sum += x[j] * w[j];
        sum += bias;
        output[r * stride] = gelu_ ? Gelu(sum) : sum;
    }
}

void NeuralConv1DGeluUnit::Forward()
{
    const float* w = weights.Get();
    if (stride == 0 || !input || !w || !output || length + 2 * pad < kernel)
        return;
    const uint64_t outLen = (length - kernel + 2 * pad) / stride + 1;
    for (uint64_t o = 0; o < outLen; ++o) {
        const int64_t s = int64_t(o * stride) - int64_t(pad);
        float sum = 0.0f;
        for (uint64_t c = 0; c < channels; ++c)
            for (uint64_t j = 0; j < kernel; ++j) {
                const int64_t t = s + int64_t(j);
                if (t < 0 || t >= int64_t(length))
                    continue;
                const uint64_t at = c * length + uint64_t(t);
                if (at >= inputSize)
                    continue;
                sum += w[c * kernel + j] * input[at];
            }
        output[o] = sum + bias;
    }
    for (uint64_t o = 0; o < outLen; ++o)
        output[o] = Gelu(output[o]);
}

uint64_t NeuralConv2DBaseUnit::OutHeight() const
{
    if (stride == 0 || height + 2 * pad < kernel)
        return 0;
    return (height - kernel + 2 * pad) / stride + 1;
}

uint64_t NeuralConv2DBaseUnit::OutWidth() const
{
    if (stride == 0 || width + 2 * pad < kernel)
        return 0;
    return (width - kernel + 2 * pad) / stride + 1;
}

void NeuralConv2DBaseUnit::Convolve()
{
    const float* w = weights.Get();
    const uint64_t oh = OutHeight(), ow = OutWidth();
    if (!input || !w || !output || oh == 0 || ow == 0 || groups == 0)
        return;
    uint64_t first = 0, count = channels;
    if (groups >= 2) {
        count = channels / groups;
        first = groupIndex * count;
    }
    // The weights hold count × kernel × kernel values; a unit built smaller reads none past them.
    if (count * kernel * kernel > weightCount)
        return;
    const uint64_t plane = height * width;
    // Outputs whose taps all lie inside the image, in blocks computed side by
    // side: each sum still runs over channels, rows and columns in order.
    constexpr uint64_t kBlock = 8;
    const bool allInside = (first + count) * plane <= inputSize;
    const uint64_t oxLo = (pad + stride - 1) / stride;
    const uint64_t oxHi = std::min(ow, width + pad >= kernel ? (width + pad - kernel) / stride + 1 : 0);
    for (uint64_t oy = 0; oy < oh; ++oy) {
        // Kernel rows whose input row lies inside the image.
        const int64_t top = int64_t(oy * stride) - int64_t(pad);
        const uint64_t kyFirst = uint64_t(std::max<int64_t>(0, -top));
        const uint64_t kyEnd = uint64_t(std::clamp<int64_t>(int64_t(height) - top, 0, int64_t(kernel)));
        for (uint64_t ox = 0; ox < ow;) {
            const int64_t left = int64_t(ox * stride) - int64_t(pad);
            if (allInside && ox >= oxLo && ox + kBlock <= oxHi) {
                float sums[kBlock] = {};
                for (uint64_t c = 0; c < count; ++c) {
                    const float* wc = w + c * kernel * kernel;
                    const float* channel = input + (first + c) * plane + left;
                    for (uint64_t ky = kyFirst; ky < kyEnd; ++ky) {
                        const float* row = channel + uint64_t(top + int64_t(ky)) * width;
                        for (uint64_t kx = 0; kx < kernel; ++kx) {
                            const float wv = wc[ky * kernel + kx];
                            const float* p = row + kx;
                            for (uint64_t j = 0; j < kBlock; ++j)
                                sums[j] += wv * p[j * stride];
                        }
                    }
                }
                for (uint64_t j = 0; j < kBlock; ++j)
                    output[oy * ow + ox + j] = sums[j] + bias;
                ox += kBlock;
                continue;
            }
            const uint64_t kxFirst = uint64_t(std::max<int64_t>(0, -left));
            const uint64_t kxEnd = uint64_t(std::clamp<int64_t>(int64_t(width) - left, 0, int64_t(kernel)));
            float sum = 0.0f;
            for (uint64_t c = 0; c < count; ++c) {
                const uint64_t channelStart = (first + c) * plane;
                // Taps at or past inputSize count as zero; whole planes inside skip the test.
                const bool inside = channelStart + plane <= inputSize;
                const float* wc = w + c * kernel * kernel;
                for (uint64_t ky = kyFirst; ky < kyEnd; ++ky) {
                    const uint64_t rowStart = channelStart + uint64_t(top + int64_t(ky)) * width;
                    for (uint64_t kx = kxFirst; kx < kxEnd; ++kx) {
                        const uint64_t at = rowStart + uint64_t(left + int64_t(kx));
                        if (!inside && at >= inputSize)
                            continue;
                        sum += wc[ky * kernel + kx] * input[at];
                    }
                }
            }
            output[oy * ow + ox] = sum + bias;
            ++ox;
        }
    }
}

void NeuralConv2DUnit::Forward()
{
    Convolve();
    const uint64_t n = OutHeight() * OutWidth();
    if (!output || n == 0 || !input || !weights.Get())
        return;
    if (!training) {
        const float inv = runningVariance > 0.0f ? 1.0f / std::sqrt(runningVariance) : 1.0f;
        for (uint64_t i = 0; i < n; ++i)
            output[i] = std::max(0.0f, (output[i] - runningMean) * inv * gamma + beta);
        return;
    }
    float sum = 0.0f;
    for (uint64_t i = 0; i < n; ++i)
        sum += output[i];
    const float mean = sum / float(n);
    float d = 0.0f;
    for (uint64_t i = 0; i < n; ++i)
        d += (output[i] - mean) * (output[i] - mean);
    runningMean = momentum * mean + (1.0f - momentum) * runningMean;
    if (n <= 1)
        return;
    runningVariance = momentum * d / float(n - 1) + (1.0f - momentum) * runningVariance;
    const float v = d / float(n);
    const float inv = v > 0.0f ? 1.0f / std::sqrt(v) : 1.0f;
    for (uint64_t i = 0; i < n; ++i)
        output[i] = std::max(0.0f, (output[i] - mean) * inv * gamma + beta);
}

bool NeuralConv2DUnit::Save(LSDFWriter* writer)
{
    NeuralWeightedUnit::Save(writer);
    writer->WriteFloat(kNeuralRunningMeanChunk, runningMean, -1);
    writer->WriteFloat(kNeuralRunningVarianceChunk, runningVariance, -1);
    writer->WriteFloat(kNeuralBatchGammaChunk, gamma, -1);
    return writer->WriteFloat(kNeuralBatchBetaChunk, beta, -1);
}

bool NeuralConv2DUnit::LoadChild(LSDFReader* reader, const LSDFChunk& chunk)
{
    switch (chunk.id) {
    case kNeuralRunningMeanChunk:
        return ReadOneFloat(reader, chunk, &runningMean);
    case kNeuralRunningVarianceChunk:
        return ReadOneFloat(reader, chunk, &runningVariance);
    case kNeuralBatchGammaChunk:
        return ReadOneFloat(reader, chunk, &gamma);
    case kNeuralBatchBetaChunk:
        return ReadOneFloat(reader, chunk, &beta);
    default:
        return NeuralConv2DBaseUnit::LoadChild(reader, chunk);
    }
}

void NeuralConv2DSigmoidUnit::Forward()
{
    Convolve();
    const uint64_t n = OutHeight() * OutWidth();
    if (!output || !input || !weights.Get())
        return;
    for (uint64_t i = 0; i < n; ++i)
        output[i] = 1.0f / (1.0f + std::exp(-output[i]));
}

void NeuralLayerNormUnit::Forward()
{
    if (!input || !output || !gamma || !beta)
        return;
    const uint64_t n = width;
    if (n > 0) {
        float sum = 0.0f, sumsq = 0.0f;
        for (uint64_t i = 0; i < n; ++i) {
            sum += input[i];
            sumsq += input[i] * input[i];
        }
        const float count = float(n);
        mean = sum / count;
        variance = (sumsq - sum * sum / count) / count;
    }
    const float v = variance + epsilon;
    const float inv = v > 0.0f ? 1.0f / std::sqrt(v) : 1.0f;
    for (uint64_t k = 0; k < n; ++k)
        output[k] = (input[k] - mean) * inv * gamma[k] + beta[k];
}

bool NeuralLayerNormUnit::Save(LSDFWriter* writer)
{
    const uint64_t bytes = gamma && beta ? width * sizeof(float) : 0;
    writer->WriteRaw(kNeuralBiasChunk, beta, bytes, -1);
    return writer->WriteRaw(kNeuralWeightsChunk, gamma, bytes, -1);
}

bool NeuralLayerNormUnit::LoadChild(LSDFReader* reader, const LSDFChunk& chunk)
{
    if (chunk.id == kNeuralWeightsChunk)
        return ReadFloats(reader, chunk, gamma, width);
    if (chunk.id == kNeuralBiasChunk)
        return ReadFloats(reader, chunk, beta, width);
    return true;
}

void NeuralAvgPoolUnit::Forward()
{
    if (!input || !output || poolHeight == 0 || poolWidth == 0)
        return;
    const uint64_t oh = height / poolHeight, ow = width / poolWidth;
    const float area = float(poolHeight * poolWidth);
    for (uint64_t c = 0; c < channels; ++c)
        for (uint64_t oy = 0; oy < oh; ++oy)
            for (uint64_t ox = 0; ox < ow; ++ox) {
                float sum = 0.0f;
                for (uint64_t y = oy * poolHeight; y < oy * poolHeight + poolHeight; ++y)
                    for (uint64_t x = ox * poolWidth; x < ox * poolWidth + poolWidth; ++x)
                        sum += input[(c * height + y) * width + x];
                output[(c * oh + oy) * ow + ox] = sum / area;
            }
}

namespace {

// Align-corners source position of output index i: the two neighbours and
// their weights; equal neighbours take the whole weight on the first.
struct BilinearTap
{
    uint64_t i0, i1;
    float w0, w1;
};

BilinearTap Tap(uint64_t i, float scale, uint64_t inSize)
{
    const float f = float(i) * scale;
    BilinearTap t;
    // Rounding can put the last position a hair past the last input.
    t.i0 = std::min<uint64_t>(uint64_t(std::floor(f)), inSize - 1);
    t.i1 = std::min<uint64_t>(uint64_t(std::ceil(f)), inSize - 1);
    if (t.i0 == t.i1) {
        t.w0 = 1.0f;
        t.w1 = 0.0f;
    } else {
        t.w1 = f - float(t.i0);
        t.w0 = float(t.i1) - f;
    }
    return t;
}

} // namespace

void NeuralBilinearUnit::Forward()
{
    if (!input || !output || outHeight < inHeight || outWidth < inWidth || inHeight == 0 || inWidth == 0)
        return;
    const float sy = outHeight >= 2 ? float(inHeight - 1) / float(outHeight - 1) : 0.0f;
    const float sx = outWidth >= 2 ? float(inWidth - 1) / float(outWidth - 1) : 0.0f;
    for (uint64_t c = 0; c < channels; ++c) {
        const float* in = input + c * inHeight * inWidth;
        float* out = output + c * outHeight * outWidth;
        for (uint64_t y = 0; y < outHeight; ++y) {
            const BilinearTap ty = Tap(y, sy, inHeight);
            const float* r0 = in + ty.i0 * inWidth;
            const float* r1 = in + ty.i1 * inWidth;
            for (uint64_t x = 0; x < outWidth; ++x) {
                const BilinearTap tx = Tap(x, sx, inWidth);
                out[y * outWidth + x] = ty.w0 * tx.w0 * r0[tx.i0] + ty.w1 * tx.w0 * r1[tx.i0] +
                                        ty.w0 * tx.w1 * r0[tx.i1] + ty.w1 * tx.w1 * r1[tx.i1];
            }
        }
    }
}

void NeuralConcatUnit::Forward()
{
    if (!output)
        return;
    float* at = output;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i])
            memcpy(at, inputs[i], sizes[i] * sizeof(float));
        at += sizes[i];
    }
}

// ---- layers ------------------------------------------------------------

bool NeuralLayer::AllocateOutput(uint64_t size)
{
    outputSize = size;
    return output.Allocate(size);
}

bool NeuralLayer::CanWire(const float* array, uint64_t size, uint64_t needed) const
{
    if (units.empty())
        return false;
    for (const auto& unit : units)
        if (!unit)
            return false;
    return !array || size >= needed;
}

bool NeuralLayer::SetInput(float*, uint64_t)
{
    return false;
}

void NeuralLayer::TakeInputFrom(NeuralLayer* previous)
{
    input = previous ? previous->GetOutput() : nullptr;
    inputSize = previous ? previous->outputSize : 0;
}

bool NeuralLayer::ShareInput(float* array, uint64_t size)
{
    if (!CanWire(array, size, inputSize))
        return false;
    input = array;
    for (auto& unit : units)
        unit->SetSharedInput(array);
    return true;
}

bool NeuralLayer::SetOutput(float*, uint64_t)
{
    return false;
}

bool NeuralLayer::PlaceOutputs(float* array, uint64_t size, uint64_t step)
{
    if (!CanWire(array, size, outputSize))
        return false;
    for (uint64_t i = 0; i < units.size(); ++i)
        units[i]->output = array ? array + i * step : nullptr;
    return true;
}

void NeuralLayer::Forward()
{
    for (auto& unit : units)
        if (unit)
            unit->Forward();
}

bool NeuralLayer::Save(LSDFWriter* writer)
{
    for (auto& unit : units) {
        writer->BeginContainer(kNeuralUnitChunk);
        if (unit)
            unit->Save(writer);
        writer->EndContainer(kNeuralUnitChunk);
    }
    return writer->Usable();
}

int NeuralLayer::Load(LSDFReader* reader, const LSDFChunk& chunk)
{
    if (units.empty())
        return kNeuralFailed;
    LSDFChunkIterator it;
    if (!reader->BeginChildren(&it, chunk))
        return reader->Usable() ? kNeuralOk : kNeuralFailed;
    size_t next = 0;
    do {
        if (it.Current().id != kNeuralUnitChunk)
            continue;
        if (next >= units.size() || !units[next])
            return kNeuralFailed;
        int result = units[next++]->Load(reader, it.Current());
        if (result != kNeuralOk)
            return result;
    } while (it.Next());
    return reader->Usable() ? kNeuralOk : kNeuralFailed;
}

void NeuralLayer::SetWeights(const float* values, uint32_t& position)
{
    for (auto& unit : units) {
        auto* weighted = dynamic_cast<NeuralWeightedUnit*>(unit.get());
        if (!weighted)
            continue;
        if (weighted->weights.Get())
            memcpy(weighted->weights.Get(), values + position, weighted->weightCount * sizeof(float));
        position += uint32_t(weighted->weightCount);
        weighted->bias = 0.0f;
    }
}

void NeuralLayer::SetBiases(const float* values)
{
    for (size_t i = 0; i < units.size(); ++i)
        if (auto* weighted = dynamic_cast<NeuralWeightedUnit*>(units[i].get()))
            weighted->bias = values[i];
}

void NeuralLayer::Randomize()
{
    for (auto& unit : units)
        if (unit)
            unit->Randomize();
}

bool NeuralLayer::IsComplete() const
{
    if (units.empty() || !output.Get())
        return false;
    for (const auto& unit : units)
        if (!unit || !unit->IsComplete())
            return false;
    return true;
}

NeuralDenseLayer::NeuralDenseLayer(float* in, uint64_t size, uint64_t unitCount, uint64_t rows, bool gelu)
{
    input = in;
    inputSize = size;
    Build(unitCount, rows, gelu);
}

NeuralDenseLayer::NeuralDenseLayer(NeuralLayer* previous, uint64_t unitCount, uint64_t rows, bool gelu)
{
    TakeInputFrom(previous);
    Build(unitCount, rows, gelu);
}

void NeuralDenseLayer::Build(uint64_t unitCount, uint64_t rows, bool gelu)
{
    if (unitCount == 0 || rows == 0 || rows > inputSize || inputSize % rows != 0)
        return;
    AllocateOutput(rows * unitCount);
    for (uint64_t i = 0; i < unitCount; ++i) {
        auto unit = std::make_unique<NeuralDenseUnit>(inputSize / rows, gelu);
        unit->inputSize = inputSize;
        unit->input = input;
        unit->stride = unitCount;
        unit->output = output.Get() ? output.Get() + i : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralDenseLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralDenseLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 1);
}

NeuralConv1DGeluLayer::NeuralConv1DGeluLayer(float* in, uint64_t unitCount, uint64_t channels, uint64_t length,
                                             uint64_t kernel, uint64_t stride, uint64_t pad)
{
    input = in;
    inputSize = channels * length;
    if (unitCount == 0 || channels == 0 || stride == 0 || length + 2 * pad < kernel)
        return;
    const uint64_t outLen = (length - kernel + 2 * pad) / stride + 1;
    AllocateOutput(unitCount * outLen);
    for (uint64_t i = 0; i < unitCount; ++i) {
        auto unit = std::make_unique<NeuralConv1DGeluUnit>(channels * kernel);
        unit->inputSize = inputSize;
        unit->input = in;
        unit->channels = channels;
        unit->length = length;
        unit->kernel = kernel;
        unit->stride = stride;
        unit->pad = pad;
        unit->output = output.Get() ? output.Get() + i * outLen : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralConv1DGeluLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralConv1DGeluLayer::SetOutput(float* array, uint64_t size)
{
    if (units.empty())
        return false;
    return PlaceOutputs(array, size, outputSize / units.size());
}

NeuralLayerNorm::NeuralLayerNorm(float* in, uint64_t size, uint64_t rowWidth) : width(rowWidth)
{
    input = in;
    inputSize = size;
    Build();
}

NeuralLayerNorm::NeuralLayerNorm(NeuralLayer* previous, uint64_t rowWidth) : width(rowWidth)
{
    TakeInputFrom(previous);
    Build();
}

void NeuralLayerNorm::Build()
{
    if (width == 0 || inputSize == 0 || inputSize % width != 0)
        return;
    if (gamma.Allocate(width))
        std::fill(gamma.Get(), gamma.Get() + width, 1.0f);
    beta.Allocate(width);
    AllocateOutput(inputSize);
    const uint64_t rows = inputSize / width;
    for (uint64_t i = 0; i < rows; ++i) {
        auto unit = std::make_unique<NeuralLayerNormUnit>(width, gamma.Get(), beta.Get());
        unit->input = input ? input + i * width : nullptr;
        unit->output = output.Get() ? output.Get() + i * width : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralLayerNorm::SetInput(float* array, uint64_t size)
{
    if (width == 0 || !CanWire(array, size, inputSize))
        return false;
    input = array;
    for (uint64_t i = 0; i < units.size(); ++i)
        Row(i)->input = array ? array + i * width : nullptr;
    return true;
}

bool NeuralLayerNorm::SetOutput(float* array, uint64_t size)
{
    if (width == 0)
        return false;
    return PlaceOutputs(array, size, width);
}

bool NeuralLayerNorm::Save(LSDFWriter* writer)
{
    if (units.empty() || !units[0])
        return writer->Usable();
    writer->BeginContainer(kNeuralUnitChunk);
    units[0]->Save(writer);
    writer->EndContainer(kNeuralUnitChunk);
    return writer->Usable();
}

int NeuralLayerNorm::Load(LSDFReader* reader, const LSDFChunk& chunk)
{
    return NeuralLayer::Load(reader, chunk);
}

bool NeuralLayerNorm::IsComplete() const
{
    return gamma.Get() && beta.Get() && NeuralLayer::IsComplete();
}

NeuralConv2DLayer::NeuralConv2DLayer(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels,
                                     uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride,
                                     uint64_t pad, NeuralConvKind kind)
    : NeuralConv2DLayer(previous ? previous->GetOutput() : nullptr, previous ? previous->outputSize : 0,
                        outChannels, inChannels, height, width, kernel, stride, pad, kind)
{
}

NeuralConv2DLayer::NeuralConv2DLayer(float* in, uint64_t size, uint64_t outChannels, uint64_t inChannels,
                                     uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride,
                                     uint64_t pad, NeuralConvKind kind)
{
    input = in;
    inputSize = size;
    if (outChannels == 0 || inChannels == 0 || stride == 0 || height + 2 * pad < kernel ||
        width + 2 * pad < kernel)
        return;
    outHeight = (height - kernel + 2 * pad) / stride + 1;
    outWidth = (width - kernel + 2 * pad) / stride + 1;
    const uint64_t plane = outHeight * outWidth;
    AllocateOutput(outChannels * plane);
    const uint64_t weightCount = inChannels * kernel * kernel;
    for (uint64_t i = 0; i < outChannels; ++i) {
        std::unique_ptr<NeuralConv2DBaseUnit> unit;
        if (kind == NeuralConvKind::kBatchNormRelu)
            unit = std::make_unique<NeuralConv2DUnit>(weightCount);
        else if (kind == NeuralConvKind::kSigmoid)
            unit = std::make_unique<NeuralConv2DSigmoidUnit>(weightCount);
        else
            unit = std::make_unique<NeuralConv2DLinearUnit>(weightCount);
        unit->inputSize = inputSize;
        unit->input = input;
        unit->channels = inChannels;
        unit->height = height;
        unit->width = width;
        unit->kernel = kernel;
        unit->stride = stride;
        unit->pad = pad;
        unit->output = output.Get() ? output.Get() + i * plane : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralConv2DLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralConv2DLayer::SetOutput(float* array, uint64_t size)
{
    if (units.empty() || outputSize % units.size() != 0)
        return false;
    return PlaceOutputs(array, size, outputSize / units.size());
}

NeuralPoolLayer::NeuralPoolLayer(NeuralLayer* previous, uint64_t channels, uint64_t height, uint64_t width,
                                 uint64_t poolHeight, uint64_t poolWidth)
{
    TakeInputFrom(previous);
    if (poolHeight == 0 || poolWidth == 0 || channels * height * width > inputSize)
        return;
    AllocateOutput(channels * (height / poolHeight) * (width / poolWidth));
    auto unit = std::make_unique<NeuralAvgPoolUnit>();
    unit->input = input;
    unit->channels = channels;
    unit->height = height;
    unit->width = width;
    unit->poolHeight = poolHeight;
    unit->poolWidth = poolWidth;
    unit->output = output.Get();
    units.push_back(std::move(unit));
}

bool NeuralPoolLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralPoolLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 0);
}

NeuralResizeLayer::NeuralResizeLayer(NeuralLayer* previous, uint64_t channels, uint64_t inHeight,
                                     uint64_t inWidth, uint64_t outHeight, uint64_t outWidth)
{
    TakeInputFrom(previous);
    outputSize = channels * outHeight * outWidth;
    if (outHeight < inHeight || outWidth < inWidth || channels * inHeight * inWidth > inputSize)
        return;
    AllocateOutput(outputSize);
    auto unit = std::make_unique<NeuralBilinearUnit>();
    unit->input = input;
    unit->channels = channels;
    unit->inHeight = inHeight;
    unit->inWidth = inWidth;
    unit->outHeight = outHeight;
    unit->outWidth = outWidth;
    unit->output = output.Get();
    units.push_back(std::move(unit));
}

bool NeuralResizeLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralResizeLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 0);
}

NeuralConcatLayer::NeuralConcatLayer(const std::vector<NeuralLayer*>& inputs)
{
    auto unit = std::make_unique<NeuralConcatUnit>();
    uint64_t total = 0;
    for (NeuralLayer* layer : inputs) {
        inputArrays.push_back(layer ? layer->GetOutput() : nullptr);
        inputSizes.push_back(layer ? layer->outputSize : 0);
        unit->inputs.push_back(inputArrays.back());
        unit->sizes.push_back(inputSizes.back());
        total += inputSizes.back();
    }
    inputSize = total;
    AllocateOutput(total);
    unit->output = output.Get();
    units.push_back(std::move(unit));
}

bool NeuralConcatLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 0);
}

bool NeuralConcatLayer::IsComplete() const
{
    for (const float* in : inputArrays)
        if (!in)
            return false;
    return NeuralLayer::IsComplete();
}
