// The encoder pass and the decoder step of the neural speech model over
// model files the tests write: the encoder's 1500 rows against the numpy
// oracle, a cancel after the second convolution, short and missing files,
// and the decoder's score counts for the first and later steps.

#include "neural/speech/neural_speech_model.h"

#include "neural/speech/speech_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

namespace {

class SpeechEncoderPass : public SpeechSandbox
{
protected:
    // A random encoder saved as the installed component; a random mel input.
    void SetUp() override
    {
        // The base set-up comes first: it creates the folder that Component() builds its paths in
        // and registers the installer that answers from it.
        SpeechSandbox::SetUp();
        mel_.resize(kSpeechMelBands * kSpeechMelFrames);
        // The fixed seed gives the same generator sequence in every run. It drives the mel input
        // only; the weights come from Randomize().
        std::mt19937 rng(5);
        FillUniform(rng, mel_.data(), mel_.size(), -1.0f, 1.5f);
        LSpeechEncoder encoder(mel_.data());
        ASSERT_TRUE(encoder.IsComplete());
        encoder.Randomize();
        // Saved under the component's own name, so the installer finds this file when RunEncoder
        // asks for the encoder.
        ASSERT_EQ(encoder.SaveToFile(nullptr, Component(kEncoderComponentName).c_str()), 0);
    }

    std::vector<float> mel_;
};

// The file with the positional table (its last chunk) cut by 4 bytes.
void CutPositionalTable(const std::string& path)
{
    // Layout as this function walks it: the root's 8-byte length is at offset 16 and its children
    // start at 24. Each child has a 12-byte header, with a 2-byte id at +0 and an 8-byte length at
    // +4, followed by its data. A child of length 100 therefore advances the walk by 112.
    std::string bytes = FileBytes(path);
    uint64_t rootLength = 0;
    memcpy(&rootLength, bytes.data() + 16, 8);
    size_t at = 24, last = 0;
    while (at < 24 + rootLength) {
        uint64_t length = 0;
        memcpy(&length, bytes.data() + at + 4, 8);
        last = at;
        at += 12 + length;
    }
    uint16_t id = 0;
    memcpy(&id, bytes.data() + last, 2);
    // If the last chunk is not the expected one, the helper returns here, before anything is
    // written back.
    ASSERT_EQ(id, 2009);
    uint64_t length = 0;
    memcpy(&length, bytes.data() + last + 4, 8);
    // Drops the final four bytes of the chunk's data. Both lengths shrink by the same amount, so
    // the chunk structure still adds up and only the table is too short.
    bytes.erase(last + 12 + length - 4, 4);
    length -= 4;
    rootLength -= 4;
    memcpy(&bytes[last + 4], &length, 8);
    memcpy(&bytes[16], &rootLength, 8);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

TEST_F(SpeechEncoderPass, RowsMatchTheOracle)
{
    ASSERT_TRUE(OracleAvailable());
    // The source holds no samples because RunEncoder is handed the mel input directly.
    LNeuralSpeechModel model(MakeSpeechSource(16000, 1, {}));
    std::vector<float> out(kSpeechEncoderRows * kNeuralWidth, 0.0f);
    ASSERT_EQ(model.RunEncoder(nullptr, mel_.data(), out.data()), 0);
    WriteFloatFile(temp_.File("mel.f32"), mel_.data(), mel_.size());
    const std::vector<float> want = RunNeuralOracle(
        {"encoder", Component(kEncoderComponentName), temp_.File("mel.f32")}, temp_.File("oracle.f32"));
    // The comparison receives the output as a bare pointer, so the sizes have to agree first.
    ASSERT_EQ(want.size(), out.size());
    ExpectMatchesReference(out.data(), want, 1e-4);
}

TEST_F(SpeechEncoderPass, ACancelAfterTheSecondConvolutionWritesNothing)
{
    LSpeechEncoder encoder(mel_.data());
    ASSERT_EQ(encoder.LoadFromFile(nullptr, Component(kEncoderComponentName).c_str()), 0);
    // The fill of 7 makes any write to the output visible after the cancelled pass.
    std::vector<float> out(kSpeechEncoderRows * kNeuralWidth, 7.0f);
    CancelAfterTask afterFirst(1);
    EXPECT_EQ(encoder.Forward(&afterFirst, out.data()), 1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));
}

TEST_F(SpeechEncoderPass, AShortTableOrNoComponentFails)
{
    LNeuralSpeechModel model(MakeSpeechSource(16000, 1, {}));
    std::vector<float> out(kSpeechEncoderRows * kNeuralWidth, 7.0f);
    // The same model runs twice, first against the shortened file and then against none. Both runs
    // must return 2 and leave the fill of 7 in place.
    CutPositionalTable(Component(kEncoderComponentName));
    EXPECT_EQ(model.RunEncoder(nullptr, mel_.data(), out.data()), 2);
    std::remove(Component(kEncoderComponentName).c_str());
    EXPECT_EQ(model.RunEncoder(nullptr, mel_.data(), out.data()), 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));
}

TEST_F(SpeechEncoderPass, TheFirstDecoderStepScoresThreeTokensAndLaterStepsOne)
{
    // Sixteen arrays in four groups of four, one per decoder block: 0 to 7 have
    // kNeuralSelfCacheRows rows, 8 to 15 have kNeuralEncoderRows.
    NeuralArray caches[16];
    float *sk[4], *sv[4], *ck[4], *cv[4];
    for (int b = 0; b < 4; ++b) {
        ASSERT_TRUE(caches[b].Allocate(kNeuralSelfCacheRows * kNeuralWidth));
        ASSERT_TRUE(caches[4 + b].Allocate(kNeuralSelfCacheRows * kNeuralWidth));
        ASSERT_TRUE(caches[8 + b].Allocate(kNeuralEncoderRows * kNeuralWidth));
        ASSERT_TRUE(caches[12 + b].Allocate(kNeuralEncoderRows * kNeuralWidth));
        sk[b] = caches[b].Get();
        sv[b] = caches[4 + b].Get();
        ck[b] = caches[8 + b].Get();
        cv[b] = caches[12 + b].Get();
    }
    float tokens[3] = {50258, 50259, 50359};
    std::vector<float> encoded(kNeuralEncoderRows * kNeuralWidth, 0.1f);
    {
        NeuralTextDecoder decoder(tokens, encoded.data(), 1, sk, sv, ck, cv);
        ASSERT_TRUE(decoder.IsComplete());
        decoder.Randomize();
        ASSERT_EQ(decoder.SaveToFile(nullptr, Component(kDecoderComponentName).c_str()), 0);
    }
    LNeuralSpeechModel model(MakeSpeechSource(16000, 1, {}));
    std::vector<float> scores;
    ASSERT_EQ(model.RunDecoder(nullptr, scores, tokens, encoded.data(), 0, 0, 0, sk, sv, ck, cv), 0);
    // Three tokens times 51865 scores each; a later step yields a single 51865.
    EXPECT_EQ(scores.size(), 155595u);
    EXPECT_EQ(model.decoderRows, 3u);
    ASSERT_EQ(model.RunDecoder(nullptr, scores, tokens, encoded.data(), 1, 50364, 3, sk, sv, ck, cv), 0);
    EXPECT_EQ(scores.size(), 51865u);
    EXPECT_EQ(model.decoderRows, 1u);
    // A later step puts its token in the first slot of the caller's array, replacing 50258.
    EXPECT_EQ(tokens[0], 50364.0f);
    ASSERT_TRUE(model.decoder);
    for (auto& block : model.decoder->blocks)
        EXPECT_EQ(block->crossAttention->cachedRows, kNeuralEncoderRows);
    const NeuralTextDecoder* kept = model.decoder.get();
    ASSERT_EQ(model.RunDecoder(nullptr, scores, tokens, encoded.data(), 1, 50365, 4, sk, sv, ck, cv), 0);
    EXPECT_EQ(model.decoder.get(), kept) << "a decoder of one token is kept between steps";
    EXPECT_EQ(scores.size(), 51865u);

    // Without the decoder component the first step fails.
    std::remove(Component(kDecoderComponentName).c_str());
    // The model still holds a decoder of one token, but a first step needs three, so it has to go
    // back to the component.
    EXPECT_NE(model.RunDecoder(nullptr, scores, tokens, encoded.data(), 0, 0, 0, sk, sv, ck, cv), 0);
}
