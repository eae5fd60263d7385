#include "neural/runtime/neural_attention.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "neural/runtime/model_component.h"
#include "neural/runtime/neural_dense_gelu_layer.h"
#include "neural/runtime/neural_dense_layer.h"
#include "neural/runtime/neural_layer_norm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

bool SaveLayerChunk(LSDFWriter* writer, NeuralLayer* layer)
{
    writer->BeginContainer(kNeuralLayerChunk);
    layer->Save(writer);
    return writer->EndContainer(kNeuralLayerChunk);
}

void AddInPlace(float* to, const float* from, uint64_t count)
{
    if (!to || !from)
        return;
    for (uint64_t i = 0; i < count; ++i)
        to[i] += from[i];
}

} // namespace

// Walks the children of chunk: the k-th child is loaded into part k when its
// id is the one expected there, else that part stays unloaded.
int LoadByPosition(LTaskContext* task, LSDFReader* reader, const LSDFChunk& chunk,
                   const std::vector<PositionalPart>& parts, bool* allLoaded, bool cancelBetween)
{
    LSDFChunkIterator it;
    size_t position = 0;
    bool more = reader->BeginChildren(&it, chunk);
    for (; more && position < parts.size(); more = it.Next(), ++position) {
        if (cancelBetween && position > 0 && Cancelled(task))
            return kNeuralCancelled;
        const LSDFChunk child = it.Current();
        if (child.id != parts[position].id) {
            *allLoaded = false;
            continue;
        }
        int result = parts[position].load(child);
        if (result != kNeuralOk)
            return result;
    }
    if (position < parts.size())
        *allLoaded = false;
    return reader->Usable() ? kNeuralOk : kNeuralFailed;
}

// ---- attention ---------------------------------------------------------

NeuralAttention::NeuralAttention(float* in, const float* maskRows, uint64_t rowCount, uint64_t d, float* source,
                                 uint64_t sourceRows, bool cache, float* kCache, float* vCache)
    : width(d), rows(rowCount), keyRows(source ? sourceRows : 0), keySource(source), mask(maskRows),
      useCache(cache), keyCache(kCache), valueCache(vCache)
{
    query = std::make_unique<NeuralDenseLayer>(in, rows * width, width, rows);
    if (source) {
        key = std::make_unique<NeuralDenseLayer>(source, keyRows * width, width, keyRows);
        value = std::make_unique<NeuralDenseLayer>(source, keyRows * width, width, keyRows);
    } else {
        key = std::make_unique<NeuralDenseLayer>(in, rows * width, width, rows);
        value = std::make_unique<NeuralDenseLayer>(in, rows * width, width, rows);
    }
    attended.Allocate(rows * width);
    output = std::make_unique<NeuralDenseLayer>(attended.Get(), rows * width, width, rows);
}

bool NeuralAttention::IsComplete() const
{
    if (!query->IsComplete() || !key->IsComplete() || !value->IsComplete() || !output->IsComplete() ||
        !attended.Get() || heads == 0 || width % heads != 0)
        return false;
    return !useCache || (keyCache && valueCache);
}

void NeuralAttention::Attend(const float* q, uint64_t qRows, const float* k, const float* v, uint64_t keys,
                             const float* maskRows)
{
    const uint64_t hd = width / heads;
    if (!q || !k || !v || keys == 0 || qRows == 0 || hd == 0)
        return;
    NeuralArray qh(qRows * hd), kh(keys * hd), vt(hd * keys), scores(qRows * keys), out(qRows * hd);
    if (!qh.Get() || !kh.Get() || !vt.Get() || !scores.Get() || !out.Get())
        return;
    // Q and K each scaled by hd^(-1/4) give 1/√hd on their products.
    const float s = std::pow(float(hd), -0.25f);
    for (uint64_t h = 0; h < heads; ++h) {
        const uint64_t base = h * hd;
        for (uint64_t r = 0; r < qRows; ++r)
            for (uint64_t i = 0; i < hd; ++i)
                qh.Get()[r * hd + i] = q[r * width + base + i] * s;
        for (uint64_t j = 0; j < keys; ++j)
            for (uint64_t i = 0; i < hd; ++i) {
                kh.Get()[j * hd + i] = k[j * width + base + i] * s;
                vt.Get()[i * keys + j] = v[j * width + base + i];
            }
        float* S = scores.Get();
        MultiplyTransposed(qh.Get(), qRows, hd, kh.Get(), keys, S);
        if (maskRows)
            for (uint64_t r = 0; r < std::min(qRows, rows); ++r)
                for (uint64_t j = 0; j < std::min(keys, rows); ++j)
                    S[r * keys + j] += maskRows[r * kNeuralContext + j];
        for (uint64_t r = 0; r < qRows; ++r) {
            float* row = S + r * keys;
            float m = kNeuralMostNegative;
            for (uint64_t j = 0; j < keys; ++j)
                m = std::max(m, row[j]);
            float sum = 0.0f;
            for (uint64_t j = 0; j < keys; ++j) {
                row[j] = std::exp(row[j] - m);
                sum += row[j];
            }
            for (uint64_t j = 0; j < keys; ++j)
                row[j] /= sum;
        }
        MultiplyTransposed(S, qRows, keys, vt.Get(), hd, out.Get());
        for (uint64_t r = 0; r < qRows; ++r)
            memcpy(attended.Get() + r * width + base, out.Get() + r * hd, hd * sizeof(float));
    }
}

void NeuralAttention::Forward()
{
    if (!IsComplete())
        return;
    query->Forward();
    const bool cross = IsCross();
    // The encoder rows are projected once per window.
    if (!(cross && useCache && cachedRows > 0)) {
        key->Forward();
        value->Forward();
    }
    if (!useCache) {
        Attend(query->GetOutput(), rows, key->GetOutput(), value->GetOutput(), cross ? keyRows : rows, mask);
        output->Forward();
        return;
    }
    const uint64_t bytesPerRow = width * sizeof(float);
    if (cross) {
        // Its cache holds exactly keyRows rows, filled by the first call.
        if (cachedRows < keyRows) {
            memcpy(keyCache, key->GetOutput(), keyRows * bytesPerRow);
            memcpy(valueCache, value->GetOutput(), keyRows * bytesPerRow);
            cachedRows = keyRows;
        }
        Attend(query->GetOutput(), rows, keyCache, valueCache, keyRows, nullptr);
        output->Forward();
        return;
    }
    // A full cache (224 rows) computes nothing more; the output keeps its values.
    if (cachedRows + rows > kNeuralSelfCacheRows)
        return;
    memcpy(keyCache + cachedRows * width, key->GetOutput(), rows * bytesPerRow);
    memcpy(valueCache + cachedRows * width, value->GetOutput(), rows * bytesPerRow);
    cachedRows += rows;
    if (cachedRows == rows)
        Attend(query->GetOutput(), rows, key->GetOutput(), value->GetOutput(), rows, mask);
    else
        Attend(query->GetOutput(), rows, keyCache, valueCache, cachedRows, mask);
    output->Forward();
}

int NeuralAttention::Load(LTaskContext* task, LSDFReader* reader, const LSDFChunk& chunk, bool* allLoaded)
{
    std::vector<PositionalPart> parts;
    for (NeuralDenseLayer* layer : {query.get(), key.get(), value.get(), output.get()})
        parts.push_back({kNeuralLayerChunk, [=](const LSDFChunk& c) { return layer->Load(reader, c); }});
    return LoadByPosition(task, reader, chunk, parts, allLoaded, true);
}

bool NeuralAttention::Save(LSDFWriter* writer)
{
    writer->BeginContainer(kNeuralAttentionChunk);
    for (NeuralDenseLayer* layer : {query.get(), key.get(), value.get(), output.get()})
        SaveLayerChunk(writer, layer);
    return writer->EndContainer(kNeuralAttentionChunk);
}

void NeuralAttention::Randomize()
{
    for (NeuralDenseLayer* layer : {query.get(), key.get(), value.get(), output.get()})
        layer->Randomize();
}

// ---- transformer block -------------------------------------------------

NeuralTransformerBlock::NeuralTransformerBlock(float* in, const float* mask, uint64_t rowCount, bool hasCross,
                                               float* keySource, uint64_t keyRows, bool useCache, float* selfKey,
                                               float* selfValue, float* crossKey, float* crossValue)
    : input(in), rows(rowCount)
{
    norm1 = std::make_unique<NeuralLayerNorm>(in, rows * width, width);
    selfAttention = std::make_unique<NeuralAttention>(norm1->GetOutput(), mask, rows, width, nullptr, 0, useCache,
                                                      selfKey, selfValue);
    NeuralLayer* before = selfAttention->OutputLayer();
    if (hasCross) {
        norm2 = std::make_unique<NeuralLayerNorm>(before, width);
        crossAttention = std::make_unique<NeuralAttention>(norm2->GetOutput(), nullptr, rows, width, keySource,
                                                           keyRows, useCache, crossKey, crossValue);
        before = crossAttention->OutputLayer();
    }
    norm3 = std::make_unique<NeuralLayerNorm>(before, width);
    feedForward1 = std::make_unique<NeuralDenseGeluLayer>(norm3.get(), 4 * width, rows);
    feedForward2 = std::make_unique<NeuralDenseLayer>(feedForward1.get(), width, rows);
}

bool NeuralTransformerBlock::IsComplete() const
{
    if (!input || !norm1->IsComplete() || !selfAttention->IsComplete() || !norm3->IsComplete() ||
        !feedForward1->IsComplete() || !feedForward2->IsComplete())
        return false;
    return !crossAttention || (norm2->IsComplete() && crossAttention->IsComplete());
}

void NeuralTransformerBlock::Forward(LTaskContext* task)
{
    if (!IsComplete())
        return;
    const uint64_t n = rows * width;
    norm1->Forward();
    selfAttention->Forward();
    if (Cancelled(task))
        return;
    // Residual sums in place; the following norm reads the summed array.
    float* x = selfAttention->Output();
    AddInPlace(x, input, n);
    if (crossAttention) {
        norm2->Forward();
        crossAttention->Forward();
        AddInPlace(crossAttention->Output(), x, n);
        x = crossAttention->Output();
    }
    norm3->Forward();
    feedForward1->Forward();
    if (Cancelled(task))
        return;
    feedForward2->Forward();
    if (Cancelled(task))
        return;
    AddInPlace(feedForward2->GetOutput(), x, n);
}

int NeuralTransformerBlock::Load(LTaskContext* task, LSDFReader* reader, const LSDFChunk& chunk, bool* allLoaded)
{
    auto layerPart = [=](NeuralLayer* layer) {
        return PositionalPart{kNeuralLayerChunk, [=](const LSDFChunk& c) { return layer->Load(reader, c); }};
    };
    auto attentionPart = [=](NeuralAttention* attention) {
        return PositionalPart{kNeuralAttentionChunk,
                              [=](const LSDFChunk& c) { return attention->Load(task, reader, c, allLoaded); }};
    };
    std::vector<PositionalPart> parts = {attentionPart(selfAttention.get()), layerPart(norm1.get())};
    if (crossAttention) {
        parts.push_back(attentionPart(crossAttention.get()));
        parts.push_back(layerPart(norm2.get()));
    }
    parts.push_back(layerPart(feedForward1.get()));
    parts.push_back(layerPart(feedForward2.get()));
    parts.push_back(layerPart(norm3.get()));
    return LoadByPosition(task, reader, chunk, parts, allLoaded, false);
}

bool NeuralTransformerBlock::Save(LSDFWriter* writer)
{
    writer->BeginContainer(kNeuralBlockChunk);
    selfAttention->Save(writer);
    SaveLayerChunk(writer, norm1.get());
    if (crossAttention) {
        crossAttention->Save(writer);
        SaveLayerChunk(writer, norm2.get());
    }
    SaveLayerChunk(writer, feedForward1.get());
    SaveLayerChunk(writer, feedForward2.get());
    SaveLayerChunk(writer, norm3.get());
    return writer->EndContainer(kNeuralBlockChunk);
}

void NeuralTransformerBlock::Randomize()
{
    selfAttention->Randomize();
    if (crossAttention)
        crossAttention->Randomize();
    feedForward1->Randomize();
    feedForward2->Randomize();
}

// ---- text decoder ------------------------------------------------------

NeuralTextDecoder::NeuralTextDecoder(float* tokenValues, float* encoderOutput, uint64_t rowCount,
                                     float* const selfKey[4], float* const selfValue[4], float* const crossKey[4],
                                     float* const crossValue[4])
    : tokens(tokenValues), rows(rowCount)
{
    if (!tokenEmbedding.Allocate(kNeuralVocabulary * kNeuralWidth) ||
        !positionalEmbedding.Allocate(kNeuralContext * kNeuralWidth) || !mask.Allocate(kNeuralContext * kNeuralContext))
        return;
    for (uint64_t r = 0; r < kNeuralContext; ++r)
        for (uint64_t c = r + 1; c < kNeuralContext; ++c)
            mask.Get()[r * kNeuralContext + c] = kNeuralMostNegative;
    embedded.Allocate(rows * kNeuralWidth);
    float* in = embedded.Get();
    for (uint64_t b = 0; b < kNeuralBlocks; ++b) {
        blocks[b] = std::make_unique<NeuralTransformerBlock>(in, mask.Get(), rows, true, encoderOutput,
                                                             kNeuralEncoderRows, true, selfKey[b], selfValue[b],
                                                             crossKey[b], crossValue[b]);
        in = blocks[b]->Output();
    }
    finalNorm = std::make_unique<NeuralLayerNorm>(blocks[kNeuralBlocks - 1]->OutputLayer(), kNeuralWidth);
}

bool NeuralTextDecoder::IsComplete() const
{
    if (!tokens || rows == 0 || !embedded.Get() || !finalNorm || !finalNorm->IsComplete())
        return false;
    for (const auto& block : blocks)
        if (!block || !block->IsComplete())
            return false;
    return true;
}

void NeuralTextDecoder::Forward(LTaskContext* task, float* scores, uint64_t offset)
{
    if (!scores || !IsComplete() || offset + rows > kNeuralContext)
        return;
    for (uint64_t r = 0; r < rows; ++r)
        if (!(tokens[r] >= 0.0f && tokens[r] < float(kNeuralVocabulary)))
            return;
    for (uint64_t r = 0; r < rows; ++r) {
        const uint64_t t = uint64_t(tokens[r]);
        const float* te = tokenEmbedding.Get() + t * kNeuralWidth;
        const float* pe = positionalEmbedding.Get() + (offset + r) * kNeuralWidth;
        float* e = embedded.Get() + r * kNeuralWidth;
        for (uint64_t k = 0; k < kNeuralWidth; ++k)
            e[k] = te[k] + pe[k];
    }
    for (auto& block : blocks) {
        block->Forward(task);
        if (Cancelled(task))
            return;
    }
    finalNorm->Forward();
    if (Cancelled(task))
        return;
    // The output projection is the token embedding itself, without bias.
    MultiplyTransposed(finalNorm->GetOutput(), rows, kNeuralWidth, tokenEmbedding.Get(), kNeuralVocabulary, scores);
}

int NeuralTextDecoder::Read(LTaskContext* task, LSDFReader* reader)
{
    bool allLoaded = true;
    auto embeddingPart = [&](uint16_t id, NeuralArray* array) {
        return PositionalPart{id, [=](const LSDFChunk& c) {
                                  const uint64_t want = std::min<uint64_t>(c.length, array->Count() * sizeof(float));
                                  return reader->ReadInto(c, array->Get(), want) == want ? kNeuralOk : kNeuralFailed;
                              }};
    };
    std::vector<PositionalPart> parts = {embeddingPart(kNeuralTokenEmbeddingChunk, &tokenEmbedding),
                                         embeddingPart(kNeuralDecoderPositionsChunk, &positionalEmbedding)};
    for (auto& block : blocks) {
        NeuralTransformerBlock* b = block.get();
        parts.push_back({kNeuralBlockChunk, [&, b](const LSDFChunk& c) { return b->Load(task, reader, c, &allLoaded); }});
    }
    NeuralLayerNorm* norm = finalNorm.get();
    parts.push_back({kNeuralLayerChunk, [=](const LSDFChunk& c) { return norm->Load(reader, c); }});
    // The root is walked like a container: positions, not ids, decide.
    LSDFChunk rootChunk = reader->Root();
    int result = LoadByPosition(task, reader, rootChunk, parts, &allLoaded, false);
    if (result != kNeuralOk)
        return result;
    // A part left unloaded would decode from zero weights.
    return allLoaded ? kNeuralOk : kNeuralFailed;
}

int NeuralTextDecoder::LoadFromFile(LTaskContext* task, const char* path)
{
    if (!IsComplete())
        return kNeuralFailed;
    return ReadNeuralModelFile(task, path, [&](LSDFReader* reader) { return Read(task, reader); });
}

int NeuralTextDecoder::Load(LTaskContext* task)
{
    std::string folder;
    if (!InstallModelComponent(task, kDecoderComponentName, folder))
        return kNeuralFailed;
    const std::string path = JoinPath(folder.c_str(), kDecoderComponentName, ".nn");
    return LoadFromFile(task, path.c_str());
}

int NeuralTextDecoder::SaveToFile(LTaskContext* task, const char* path)
{
    if (!IsComplete())
        return kNeuralFailed;
    return WriteNeuralModelFile(task, path, [&](LSDFWriter* writer) {
        writer->WriteRaw(kNeuralTokenEmbeddingChunk, tokenEmbedding.Get(), tokenEmbedding.Count() * sizeof(float));
        writer->WriteRaw(kNeuralDecoderPositionsChunk, positionalEmbedding.Get(),
                         positionalEmbedding.Count() * sizeof(float));
        for (auto& block : blocks) {
            if (Cancelled(task))
                return kNeuralCancelled;
            block->Save(writer);
        }
        SaveLayerChunk(writer, finalNorm.get());
        return writer->Usable() ? kNeuralOk : kNeuralFailed;
    });
}

void NeuralTextDecoder::Randomize()
{
    for (NeuralArray* array : {&tokenEmbedding, &positionalEmbedding})
        for (uint64_t i = 0; i < array->Count(); ++i)
            array->Get()[i] = 2.0f * NeuralRandom() - 1.0f;
    for (auto& block : blocks)
        if (block)
            block->Randomize();
}
