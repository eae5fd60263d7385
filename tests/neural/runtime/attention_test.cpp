/*
 * Runs attention, the transformer block and the text decoder on seeded random weights and compares
 * their outputs, cache contents and row counts with known results. Keys and values live in buffers
 * owned by the tests, while the count of filled rows lives in each attention object. A second
 * object can therefore continue where a first one stopped, but only once its cachedRows is set by
 * hand. The block test also sends the same weights and inputs through an external reference, and
 * the decoder tests cover cancellation, refused input and loading from model files.
 */
#include "neural/runtime/neural_attention.h"
#include "neural/runtime/neural_dense_layer.h"
#include "neural/runtime/neural_dense_unit.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "neural/runtime/model_component.h"
#include "neural_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t D = kNeuralWidth;

// Entry (r, c) is 0 for c <= r and the most negative float above the diagonal, so query row r can
// weigh keys 0 to r only. Row 1, for example, is open at columns 0 and 1 and blocked from column 2
// on.
std::vector<float> CausalMask()
{
    std::vector<float> mask(kNeuralContext * kNeuralContext, 0.0f);
    for (uint64_t r = 0; r < kNeuralContext; ++r)
        for (uint64_t c = r + 1; c < kNeuralContext; ++c)
            mask[r * kNeuralContext + c] = -3.4028235e38f;
    return mask;
}

// The four layers draw from one generator in this fixed order, so changing the order changes the
// weights that a given seed produces.
void FillAttention(NeuralAttention& a, std::mt19937& rng)
{
    for (NeuralDenseLayer* layer : {a.query.get(), a.key.get(), a.value.get(), a.output.get()})
        FillLayer(*layer, rng);
}

// Cross attention and each of the norms may be null and are then skipped without drawing from the
// generator. The other parts must exist, since they are dereferenced unchecked.
void FillBlock(NeuralTransformerBlock& b, std::mt19937& rng)
{
    FillAttention(*b.selfAttention, rng);
    if (b.crossAttention)
        FillAttention(*b.crossAttention, rng);
    for (NeuralLayerNorm* norm : {b.norm1.get(), b.norm2.get(), b.norm3.get()})
        if (norm)
            FillNorm(*norm, rng);
    FillLayer(*b.feedForward1, rng);
    FillLayer(*b.feedForward2, rng);
}

// Caches of one block as the speech engine keeps them.
struct BlockCaches
{
    // Self caches are sized by the rows that can accumulate over steps, cross caches by the fixed
    // number of encoder rows. Each row is D floats.
    std::vector<float> selfKey = std::vector<float>(kNeuralSelfCacheRows * D);
    std::vector<float> selfValue = std::vector<float>(kNeuralSelfCacheRows * D);
    std::vector<float> crossKey = std::vector<float>(kNeuralEncoderRows * D);
    std::vector<float> crossValue = std::vector<float>(kNeuralEncoderRows * D);
};

// The caches are members so that several attentions built in one test can share them. SetUp draws
// the three input rows first, and weights filled later continue the same random sequence.
class SelfAttentionTest : public testing::Test
{
protected:
    void SetUp() override { FillUniform(rng_, input_.data(), input_.size(), -1, 1); }
    std::mt19937 rng_{11};
    std::vector<float> mask_ = CausalMask();
    std::vector<float> input_ = std::vector<float>(3 * D);
    std::vector<float> keys_ = std::vector<float>(kNeuralSelfCacheRows * D);
    std::vector<float> values_ = std::vector<float>(kNeuralSelfCacheRows * D);
};

} // namespace

TEST_F(SelfAttentionTest, CausalMaskLeavesTokenZeroWithItselfOnly)
{
    // With no source rows (nullptr, 0) the keys and values are projected from the input itself.
    NeuralAttention attention(input_.data(), mask_.data(), 3, D, nullptr, 0, true, keys_.data(), values_.data());
    ASSERT_TRUE(attention.IsComplete());
    FillAttention(attention, rng_);
    attention.Forward();
    EXPECT_EQ(attention.cachedRows, 3u);
    // Row 0 scores key 1 at the most negative float: its softmax weight is 0,
    // so row 0 of every head is value row 0 exactly.
    const float* v = attention.value->GetOutput();
    // The attended rows are read here instead of Output() because the output layer's weights would
    // mix the values and hide the exact match.
    const float* out = attention.attended.Get();
    for (uint64_t i = 0; i < D; ++i)
        ASSERT_EQ(out[i], v[i]) << i;
    // Differences are counted, not demanded for every element, because a single mixed value may
    // round to the same float.
    int differs = 0;
    for (uint64_t i = 0; i < D; ++i)
        differs += out[D + i] != v[D + i];
    EXPECT_GT(differs, 300); // row 1 mixes keys 0 and 1
    EXPECT_EQ(memcmp(keys_.data(), attention.key->GetOutput(), 3 * D * sizeof(float)), 0);
}

TEST_F(SelfAttentionTest, StepsContinueOnTheCacheUntilItIsFull)
{
    NeuralAttention prompt(input_.data(), mask_.data(), 3, D, nullptr, 0, true, keys_.data(), values_.data());
    FillAttention(prompt, rng_);
    prompt.Forward();
    std::vector<float> row(D);
    NeuralAttention step(row.data(), mask_.data(), 1, D, nullptr, 0, true, keys_.data(), values_.data());
    // These weights differ from the prompt's, as the generator has moved on. That does no harm
    // here: the test looks at counts, copied keys and whether the output changes, not at attention
    // values.
    FillAttention(step, rng_);
    // The prompt's count does not carry over to this object. Left at 0, the step would put its key
    // in row 0, over the prompt's first key.
    step.cachedRows = 3;
    for (uint64_t k = 1; k <= 4; ++k) {
        FillUniform(rng_, row.data(), D, -1, 1);
        step.Forward();
        // The k-th step attends over k + 3 keys, the newest its own.
        EXPECT_EQ(step.cachedRows, k + 3);
        // At k = 1 the count goes from 3 to 4 and the new key sits in row 3, which is k + 2.
        EXPECT_EQ(memcmp(keys_.data() + (k + 2) * D, step.key->GetOutput(), D * sizeof(float)), 0);
    }
    // A full cache computes nothing: the output keeps its values.
    step.cachedRows = kNeuralSelfCacheRows;
    std::vector<float> before(step.Output(), step.Output() + D);
    // Fresh input matters: with the old row, an unchanged output could also come from computing
    // the same result again.
    FillUniform(rng_, row.data(), D, -1, 1);
    step.Forward();
    EXPECT_EQ(step.cachedRows, kNeuralSelfCacheRows);
    EXPECT_EQ(memcmp(before.data(), step.Output(), D * sizeof(float)), 0);
    // One row short of full still fits.
    step.cachedRows = kNeuralSelfCacheRows - 1;
    step.Forward();
    EXPECT_EQ(step.cachedRows, kNeuralSelfCacheRows);
    EXPECT_NE(memcmp(before.data(), step.Output(), D * sizeof(float)), 0);
}

TEST(CrossAttention, ProjectsTheEncoderRowsOncePerCache)
{
    std::mt19937 rng(5);
    const uint64_t keyRows = 20;
    std::vector<float> query(2 * D), source(keyRows * D), keys(keyRows * D), values(keyRows * D);
    FillUniform(rng, query.data(), query.size(), -1, 1);
    FillUniform(rng, source.data(), source.size(), -1, 1);
    // No mask is passed, so both query rows may attend to all 20 encoder rows.
    NeuralAttention cross(query.data(), nullptr, 2, D, source.data(), keyRows, true, keys.data(), values.data());
    FillAttention(cross, rng);
    cross.Forward();
    EXPECT_EQ(cross.cachedRows, keyRows);
    const std::vector<float> first(cross.Output(), cross.Output() + 2 * D);
    const std::vector<float> cachedKeys = keys;
    // New encoder rows are not projected again within the window.
    FillUniform(rng, source.data(), source.size(), -1, 1);
    // cachedRows still equals keyRows from the first pass, which makes this pass reuse the stored
    // keys and values although the source has changed.
    cross.Forward();
    EXPECT_EQ(keys, cachedKeys);
    // Exact equality is fair because query, weights and caches are all the same as in the first
    // pass.
    EXPECT_EQ(std::vector<float>(cross.Output(), cross.Output() + 2 * D), first);
}

TEST(TransformerBlock, PromptAndStepMatchNumpy)
{
    // A missing reference program fails the test; it does not skip it.
    ASSERT_TRUE(OracleAvailable());
    std::mt19937 rng(21);
    NeuralTempDir dir;
    std::vector<float> mask = CausalMask();
    std::vector<float> encoder(kNeuralEncoderRows * D), prompt(3 * D), step(D);
    FillUniform(rng, encoder.data(), encoder.size(), -1, 1);
    FillUniform(rng, prompt.data(), prompt.size(), -1, 1);
    FillUniform(rng, step.data(), step.size(), -1, 1);
    BlockCaches c;
    NeuralTransformerBlock first(prompt.data(), mask.data(), 3, true, encoder.data(), kNeuralEncoderRows, true,
                                 c.selfKey.data(), c.selfValue.data(), c.crossKey.data(), c.crossValue.data());
    ASSERT_TRUE(first.IsComplete());
    FillBlock(first, rng);
    LNullTaskContext task;
    // The file gives identical weights to the second block and to the reference. The callback
    // reports 0 for success and 2 for a failed save.
    ASSERT_EQ(WriteNeuralModelFile(&task, dir.File("block.nn").c_str(),
                                   [&](LSDFWriter* w) { return first.Save(w) ? 0 : 2; }),
              0);

    // The one-row block reads the same file and continues on the caches.
    NeuralTransformerBlock second(step.data(), mask.data(), 1, true, encoder.data(), kNeuralEncoderRows, true,
                                  c.selfKey.data(), c.selfValue.data(), c.crossKey.data(), c.crossValue.data());
    bool allLoaded = true;
    ASSERT_EQ(ReadNeuralModelFile(&task, dir.File("block.nn").c_str(),
                                  [&](LSDFReader* r) {
                                      LSDFChunkIterator it;
                                      if (!r->BeginRoot(&it))
                                          return 2;
                                      // Loading starts at the first chunk of the root, which is
                                      // where first.Save began writing.
                                      return second.Load(&task, r, it.Current(), &allLoaded);
                                  }),
              0);
    EXPECT_TRUE(allLoaded);

    // This must run before the second block: it fills self cache rows 0 to 2 and projects the
    // encoder rows that the second block only reads.
    first.Forward(&task);
    second.selfAttention->cachedRows = 3;
    // Marking the cross cache as full makes the second block use the keys and values already
    // projected by the first.
    second.crossAttention->cachedRows = kNeuralEncoderRows;
    second.Forward(&task);
    EXPECT_EQ(second.selfAttention->cachedRows, 4u);

    WriteFloatFile(dir.File("prompt.f32"), prompt.data(), prompt.size());
    WriteFloatFile(dir.File("step.f32"), step.data(), step.size());
    WriteFloatFile(dir.File("encoder.f32"), encoder.data(), encoder.size());
    std::vector<float> want = RunNeuralOracle({"block", dir.File("block.nn"), dir.File("prompt.f32"),
                                               dir.File("step.f32"), dir.File("encoder.f32")},
                                              dir.File("want.f32"));
    // The reference returns the three prompt rows followed by the one step row, so the split below
    // is at 3 * D.
    ASSERT_EQ(want.size(), 4 * D);
    ExpectMatchesReference(first.Output(), std::vector<float>(want.begin(), want.begin() + 3 * D), 1e-4);
    ExpectMatchesReference(second.Output(), std::vector<float>(want.begin() + 3 * D, want.end()), 1e-4);
}

namespace {

// Every decoder made by one fixture shares the same encoder rows and the same four pairs of
// caches, so two of them must not run as if they were independent.
class TextDecoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int b = 0; b < 4; ++b) {
            selfKey[b] = caches[b].selfKey.data();
            selfValue[b] = caches[b].selfValue.data();
            crossKey[b] = caches[b].crossKey.data();
            crossValue[b] = caches[b].crossValue.data();
        }
        FillUniform(rng, encoder.data(), encoder.size(), -1, 1);
    }
    // The decoder reads tokens through this pointer at each Forward, so the array must outlive it,
    // and a test can change a token between calls.
    std::unique_ptr<NeuralTextDecoder> Make(float* tokens, uint64_t rows)
    {
        return std::make_unique<NeuralTextDecoder>(tokens, encoder.data(), rows, selfKey, selfValue, crossKey,
                                                   crossValue);
    }
    std::mt19937 rng{31};
    BlockCaches caches[4];
    float* selfKey[4];
    float* selfValue[4];
    float* crossKey[4];
    float* crossValue[4];
    std::vector<float> encoder = std::vector<float>(kNeuralEncoderRows * D);
};

} // namespace

TEST_F(TextDecoderTest, ScoresAreDotProductsWithTheTokenEmbedding)
{
    // 51864 is the highest valid token; 51865 is refused further down.
    float tokens[3] = {50257, 7, 51864};
    auto decoder = Make(tokens, 3);
    ASSERT_TRUE(decoder->IsComplete());
    EXPECT_EQ(decoder->mask.Get()[0 * kNeuralContext + 1], -3.4028235e38f);
    EXPECT_EQ(decoder->mask.Get()[1 * kNeuralContext + 1], 0.0f);
    EXPECT_EQ(decoder->mask.Get()[447 * kNeuralContext + 0], 0.0f);
    decoder->Randomize();
    FillNorm(*decoder->finalNorm, rng);
    // The filler -7 reveals whether a call wrote any scores.
    std::vector<float> scores(3 * kNeuralVocabulary, -7.0f);
    CancelAfterTask cancelled(0);
    decoder->Forward(&cancelled, scores.data(), 0);
    EXPECT_EQ(scores[0], -7.0f); // cancelled: nothing written
    // Cancellation is tested between blocks: block 0 ran, block 1 did not.
    EXPECT_EQ(decoder->blocks[0]->selfAttention->cachedRows, 3u);
    EXPECT_EQ(decoder->blocks[1]->selfAttention->cachedRows, 0u);

    LNullTaskContext task;
    decoder->Forward(&task, scores.data(), 0);
    const float* normed = decoder->finalNorm->GetOutput();
    const float* embedding = decoder->tokenEmbedding.Get();
    for (uint64_t r = 0; r < 3; ++r)
        for (uint64_t t : {uint64_t(0), uint64_t(1), uint64_t(12345), kNeuralVocabulary - 1}) {
            // The token embedding doubles as the output projection: score t of row r is normed row
            // r times embedding row t. Summing in double keeps the expected value's own rounding
            // error far below the tolerance.
            double want = 0;
            for (uint64_t k = 0; k < D; ++k)
                want += double(normed[r * D + k]) * embedding[t * D + k];
            // The tolerance is relative above 1 and absolute below: a score of 50 may be off by
            // 0.005, a score of 0.2 by 0.0001.
            EXPECT_NEAR(scores[r * kNeuralVocabulary + t], want, 1e-4 * std::max(1.0, std::fabs(want)));
        }
    // Forward appends to what is cached and the cancelled call was not rolled back, so block 0
    // holds 3 + 3 rows while block 1 holds only the 3 from this call.
    EXPECT_EQ(decoder->blocks[0]->selfAttention->cachedRows, 6u);
    EXPECT_EQ(decoder->blocks[1]->selfAttention->cachedRows, 3u);
    EXPECT_EQ(decoder->blocks[3]->crossAttention->cachedRows, kNeuralEncoderRows);

    // Tokens are embedded at their position: row 0 sums token 50257 and position 0.
    EXPECT_EQ(decoder->embedded.Get()[5],
              embedding[50257 * D + 5] + decoder->positionalEmbedding.Get()[5]);

    // A token outside the vocabulary or a position past the context computes nothing.
    std::fill(scores.begin(), scores.end(), -7.0f);
    tokens[1] = 51865;
    decoder->Forward(&task, scores.data(), 0);
    EXPECT_EQ(scores[0], -7.0f);
    tokens[1] = 7;
    // Three rows from position 446 need positions 446, 447 and 448, and the last is past the
    // context. The whole call is refused, including the rows that would fit.
    decoder->Forward(&task, scores.data(), 446);
    EXPECT_EQ(scores[0], -7.0f);
}

namespace {

// The installer function has no parameter for test state, so the folder reaches it through this
// variable, which must be set before Load is called.
std::string g_componentFolder;

bool InstallFromTestFolder(LTaskContext*, const char* name, std::string& folder)
{
    if (strcmp(name, kDecoderComponentName) != 0)
        return false;
    folder = g_componentFolder.c_str();
    return true;
}

} // namespace

TEST_F(TextDecoderTest, LoadsThroughTheComponentAndMatchesPartsByPosition)
{
    NeuralTempDir dir;
    float token = 3;
    auto saved = Make(&token, 1);
    saved->Randomize();
    FillNorm(*saved->finalNorm, rng);
    LNullTaskContext task;
    // The file must carry the component's name, because Load is given no path and finds it through
    // the installed folder.
    const std::string path = dir.File(std::string(kDecoderComponentName) + ".nn");
    ASSERT_EQ(saved->SaveToFile(&task, path.c_str()), 0);

    auto loaded = Make(&token, 1);
    // Clearing the installer first keeps the expected 2 independent of whatever ran earlier.
    SetModelComponentInstaller(nullptr);
    EXPECT_EQ(loaded->Load(&task), 2); // no installer: no component
    g_componentFolder = dir.Path();
    SetModelComponentInstaller(InstallFromTestFolder);
    EXPECT_EQ(loaded->Load(&task), 0);
    SetModelComponentInstaller(nullptr);
    EXPECT_EQ(memcmp(loaded->tokenEmbedding.Get(), saved->tokenEmbedding.Get(), 4 * kNeuralVocabulary * D), 0);
    EXPECT_EQ(memcmp(loaded->finalNorm->gamma.Get(), saved->finalNorm->gamma.Get(), 4 * D), 0);
    // Samples one weight deep in the last block, which is right only if the blocks before it were
    // read in step with the file. The cast relies on the layer's units being dense units.
    auto weight = [](NeuralTextDecoder& d) {
        return static_cast<NeuralDenseUnit*>(d.blocks[3]->feedForward2->units[9].get())->weights.Get()[17];
    };
    EXPECT_EQ(weight(*loaded), weight(*saved));

    // Position two holds another chunk: the positional embedding stays
    // unloaded, the blocks after it still load, and the load fails.
    const std::string odd = dir.File("odd.nn");
    ASSERT_EQ(WriteNeuralModelFile(&task, odd.c_str(),
                                   [&](LSDFWriter* w) {
                                       // Two floats are far fewer than the embedding table holds,
                                       // which tests a short chunk as well as a misplaced one.
                                       const float few[2] = {1, 2};
                                       w->WriteRaw(kNeuralTokenEmbeddingChunk, few, sizeof few);
                                       w->WriteRaw(99, few, sizeof few);
                                       for (auto& block : saved->blocks)
                                           block->Save(w);
                                       return 0;
                                   }),
              0);
    auto partial = Make(&token, 1);
    EXPECT_EQ(partial->LoadFromFile(&task, odd.c_str()), 2);
    EXPECT_EQ(partial->tokenEmbedding.Get()[1], 2.0f);
    EXPECT_EQ(partial->tokenEmbedding.Get()[2], 0.0f); // a short chunk leaves the rest
    EXPECT_EQ(partial->positionalEmbedding.Get()[0], 0.0f);
    EXPECT_EQ(weight(*partial), weight(*saved));
}
