#include "neural/speech/system_speech_recognizer.h"

#include "neural/speech/speech_test_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool InstallPocketsphinx(LTaskContext*, std::string& path)
{
    path = KLANGOR_SYSTEM_RECOGNIZER;
    return true;
}

} // namespace

// Our component on the system's recognizer: a spoken sentence (espeak-ng,
// made now) gives words whose segments lie inside the text, in time order.
TEST_F(SpeechSandbox, PocketsphinxComponentRecognisesASpokenSentence)
{
    int32_t rate = 0;
    const std::vector<float> samples =
        SpokenSentence(temp_.File("spoken.wav"), "hello world, this is a test of speech recognition", &rate);
    ASSERT_FALSE(samples.empty());
    ASSERT_GT(rate, 0);
    SetSystemRecognizerInstaller(InstallPocketsphinx);
    LStringLongTemplate<char> text;
    LSystemSpeechRecognizer rec(MakeSpeechSource(rate, 1, samples), &text);
    RecordingSpeechTask task;
    const int result = rec.Recognize(&task);
    SetSystemRecognizerInstaller(nullptr);
    ASSERT_EQ(result, 0) << (task.messages.empty() ? "" : task.messages[0]);
    ASSERT_FALSE(text.IsEmpty());
    ASSERT_NE(rec.segments, nullptr);
    int64_t lastStart = -1;
    for (const LSpeechSegment* s = rec.segments; s; s = s->next) {
        ASSERT_LE(s->textOffset + s->textLength, text.Length());
        EXPECT_GT(s->textLength, 0u);
        EXPECT_GE(s->startMs, lastStart);
        EXPECT_GT(s->endMs, s->startMs);
        // Segments are whole words: they neither start nor end inside one.
        EXPECT_TRUE(s->textOffset == 0 || text.Text()[s->textOffset - 1] == ' ');
        const uint64_t end = s->textOffset + s->textLength;
        EXPECT_TRUE(end == text.Length() || text.Text()[end] == ' ');
        lastStart = s->startMs;
    }
    // The whole sentence lasts about three seconds.
    const double seconds = double(samples.size()) / rate;
    for (const LSpeechSegment* s = rec.segments; s; s = s->next)
        EXPECT_LE(s->endMs, int64_t(seconds * 1000) + 100);
    // Groups of at most four words close together; nine spoken words (the
    // synthetic voice is not always heard right) make more than one group.
    EXPECT_GE(rec.SegmentCount(), 2u) << text.Text();
    for (const LSpeechSegment* s = rec.segments; s; s = s->next) {
        const std::string group(text.Text() + s->textOffset, s->textLength);
        EXPECT_LE(std::count(group.begin(), group.end(), ' '), 3) << group;
    }
}
