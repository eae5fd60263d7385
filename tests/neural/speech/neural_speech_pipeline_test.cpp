// The whole neural engine on real component files: random-weight encoder and
// decoder model files, a token table and a mel filter bank written into the
// components folder, run over a sentence espeak-ng speaks now.

#include "neural/speech/neural_speech_model.h"

#include "neural/speech/speech_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

class NeuralSpeechPipeline : public SpeechSandbox
{
};

TEST_F(NeuralSpeechPipeline, RandomWeightModelsRunOverSpokenAudio)
{
    int32_t rate = 0;
    std::vector<float> spoken = SpokenSentence(temp_.File("spoken.wav"), "one two three four", &rate);
    ASSERT_FALSE(spoken.empty());

    // The encoder is only built, filled and saved here, never run, so the zeroed mel input merely
    // gives the constructor a buffer of the full window size.
    std::vector<float> mel(kSpeechMelBands * kSpeechMelFrames);
    LSpeechEncoder encoder(mel.data());
    ASSERT_TRUE(encoder.IsComplete());
    encoder.Randomize();
    ASSERT_EQ(encoder.SaveToFile(nullptr, Component(kEncoderComponentName).c_str()), 0);

    // One array holds four groups of four buffers, so block 1 uses entries 1, 5, 9 and 13. The
    // first two groups are sized by the self cache rows, the last two by the encoder rows. They
    // are declared outside the decoder's scope and so outlive the decoder that is given their
    // pointers.
    NeuralArray caches[16];
    float *sk[4], *sv[4], *ck[4], *cv[4];
    for (int b = 0; b < 4; ++b) {
        caches[b].Allocate(kNeuralSelfCacheRows * kNeuralWidth);
        caches[4 + b].Allocate(kNeuralSelfCacheRows * kNeuralWidth);
        caches[8 + b].Allocate(kNeuralEncoderRows * kNeuralWidth);
        caches[12 + b].Allocate(kNeuralEncoderRows * kNeuralWidth);
        sk[b] = caches[b].Get(), sv[b] = caches[4 + b].Get(), ck[b] = caches[8 + b].Get(), cv[b] = caches[12 + b].Get();
    }
    float tokens[1] = {0};
    std::vector<float> encoded(kNeuralEncoderRows * kNeuralWidth);
    {
        NeuralTextDecoder decoder(tokens, encoded.data(), 1, sk, sv, ck, cv);
        ASSERT_TRUE(decoder.IsComplete());
        decoder.Randomize();
        ASSERT_EQ(decoder.SaveToFile(nullptr, Component(kDecoderComponentName).c_str()), 0);
    }
    {
        std::ofstream table(Component(kTokenTableComponentName), std::ios::binary);
        for (int i = 0; i < kSpeechTokenTextEnd; ++i)
            table << "<" << i << ">\n";
    }
    std::vector<float> bank(kSpeechMelBands * kSpeechPowerBins);
    // The fixed seed gives the same filter bank on every run.
    std::mt19937 rng(11);
    FillUniform(rng, bank.data(), bank.size(), 0.0f, 0.05f);
    WriteFloatFile(Component(kMelFilterComponentName), bank.data(), bank.size());
    EXPECT_EQ(InstallSpeechComponents(nullptr), 0);

    LNeuralSpeechModel model(MakeSpeechSource(rate, 1, spoken));
    RecordingSpeechTask task;
    ASSERT_EQ(model.Recognize(&task), 0);
    EXPECT_EQ(task.status0.front(), "Loading neural networks");
    EXPECT_NE(std::find(task.status0.begin(), task.status0.end(), "Applying neural networks"), task.status0.end());
    // Whatever random weights choose, phrases are slices of the text made
    // of whole table lines, in time order within the audio's first window.
    LStringLongTemplate<char> text;
    model.GetText(text);
    uint64_t covered = 0;
    int64_t lastEnd = 0;
    // Each segment must start where the one before it ended: lengths 6 and 3 need offsets 0 and 6
    // and a text of 9 characters, which the check after the loop confirms.
    for (const LSpeechSegment* s = model.segments; s; s = s->next) {
        EXPECT_EQ(s->textOffset, covered);
        covered += s->textLength;
        // This one stops the test on failure, since the slice built next would otherwise read past
        // the end of the text.
        ASSERT_LE(covered, text.Length());
        const std::string phrase(text.Text() + s->textOffset, s->textLength);
        EXPECT_EQ(phrase.front(), '<');
        EXPECT_EQ(phrase.back(), '>');
        EXPECT_GE(s->startMs, lastEnd);
        EXPECT_GT(s->endMs, s->startMs);
        EXPECT_LE(s->endMs, 30000);
        lastEnd = s->endMs;
    }
    EXPECT_EQ(covered, text.Length());
    for (size_t i = 1; i < task.progress.size(); ++i)
        EXPECT_GE(task.progress[i], 0.0);

    // Without the encoder component the run fails.
    std::remove(Component(kEncoderComponentName).c_str());
    // A second model object is needed, so that networks held by the first cannot stand in for the
    // deleted file. The null task also takes the failing path without anyone to report to.
    LNeuralSpeechModel missing(MakeSpeechSource(rate, 1, spoken));
    EXPECT_EQ(missing.Recognize(nullptr), 2);
    EXPECT_EQ(InstallSpeechComponents(nullptr), 2);
}
