/*
 * Normalises a block of floats row by row, with one gain and one bias array shared by the rows.
 * The layer owns these arrays and a default output buffer; the rows hold plain pointers into them.
 * Input must be set before computing, while output may stay on the layer's own buffer.
 */
#include "core/files/layer_norm.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <cmath>
#include <cstring>
#include <vector>

NeuralLayerNormRow::NeuralLayerNormRow(uint64_t length, float* gainArray, float* biasArray)
    : n(length), gain(gainArray), bias(biasArray)
{
}

float NeuralLayerNormRow::Compute()
{
    // Single precision throughout, in index order, so results match the
    // trained models bit for bit.
    if (n > 0) {
        // For the inputs 1 and 3, sum is 4 and sumsq is 10, so the mean is 2 and the variance (10
        // - 16 / 2) / 2 = 1.
        float sum = 0.0f;
        float sumsq = 0.0f;
        for (uint64_t i = 0; i < n; ++i) {
            sum += input[i];
            sumsq += input[i] * input[i];
        }
        float count = float(n);
        mean = sum / count;
        variance = (sumsq - sum * sum / count) / count;
    }
    float v = variance + epsilon;
    // Rounding can push the variance of nearly constant input slightly below zero, hence the test
    // before the square root.
    float scale = v > 0.0f ? 1.0f / std::sqrt(v) : 1.0f;
    for (uint64_t i = 0; i < n; ++i)
        output[i] = ((input[i] - mean) * scale) * gain[i] + bias[i];
    return scale;
}

NeuralLayerNorm::NeuralLayerNorm(uint64_t count, uint64_t length)
    : rowCount(count), totalValues(count * length), rowLength(length), gain(length, 1.0f), bias(length, 0.0f),
      outputLength(count * length)
{
    ownOutput.assign(totalValues, 0.0f);
    for (uint64_t i = 0; i < rowCount; ++i) {
        // Rows keep raw pointers, so gain, bias and ownOutput must not be resized while the rows
        // exist.
        rows.push_back(std::make_unique<NeuralLayerNormRow>(rowLength, gain.data(), bias.data()));
        rows.back()->output = ownOutput.data() + i * rowLength;
    }
}

bool NeuralLayerNorm::RowsReady() const
{
    if (rowLength == 0 || rows.size() != rowCount)
        return false;
    for (const auto& row : rows)
        if (!row)
            return false;
    return true;
}

// capacity counts floats, not bytes. A refused call changes nothing; null detaches the rows.
bool NeuralLayerNorm::SetInput(float* data, uint64_t capacity)
{
    if (!RowsReady())
        return false;
    if (data && totalValues > capacity)
        return false;
    input = data;
    for (uint64_t i = 0; i < rowCount; ++i)
        rows[i]->input = data ? data + i * rowLength : nullptr;
    return true;
}

bool NeuralLayerNorm::SetOutput(float* data, uint64_t capacity)
{
    if (!RowsReady())
        return false;
    if (data && outputLength > capacity)
        return false;
    for (uint64_t i = 0; i < rowCount; ++i)
        rows[i]->output = data ? data + i * rowLength : nullptr;
    return true;
}

void NeuralLayerNorm::Compute()
{
    for (auto& row : rows)
        row->Compute();
}

bool NeuralLayerNormRow::Save(LSDFWriter* writer)
{
    uint64_t bytes = n * sizeof(float);
    writer->WriteRaw(kLayerNormBiasChunk, bias, bytes, -1);
    return writer->WriteRaw(kLayerNormGainChunk, gain, bytes, -1);
}

// The arrays are shared, so loading through one row changes the weights of all rows in the layer.
bool NeuralLayerNormRow::Load(LSDFReader* reader, const LSDFChunk* parent)
{
    LSDFChunkIterator it;
    if (!reader->BeginChildren(&it, *parent))
        return reader->Usable();
    do {
        const LSDFChunk& chunk = it.Current();
        float* target = chunk.id == kLayerNormGainChunk   ? gain
                        : chunk.id == kLayerNormBiasChunk ? bias
                                                          : nullptr;
        if (!target)
            continue; // the iterator skips what we leave unread
        std::vector<uint8_t> data;
        if (!reader->ReadData(chunk, &data))
            return false;
        uint64_t bytes = n * sizeof(float);
        // Shorter data leaves the remaining values as they were; longer data is cut to the row
        // length.
        memcpy(target, data.data(), data.size() < bytes ? data.size() : bytes);
    } while (it.Next());
    return reader->Usable();
}
