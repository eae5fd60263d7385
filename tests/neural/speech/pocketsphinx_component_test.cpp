#include "neural/speech/system_speech_recognizer.h"

#include "neural/speech/speech_test_helper.h"
#include "audio/io/open/open_sound_file.h"
#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool InstallPocketsphinx(LTaskContext*, std::string& path)
{
    path = KLANGOR_SYSTEM_RECOGNIZER;
    return true;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Lower-case words, punctuation dropped.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Word-level edit distance over the reference's length.
double WordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& words)
{
    std::vector<size_t> row(words.size() + 1);
    for (size_t j = 0; j <= words.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= reference.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= words.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (reference[i - 1] == words[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return reference.empty() ? 0.0 : double(row[words.size()]) / double(reference.size());
}

} // namespace

// The words pocketsphinx itself decodes from a 16-bit 16 kHz mono file, with
// the engine's dither on as the component runs it.
std::vector<std::string> ReferenceDecode(const std::string& wav, const std::string& out)
{
    if (!RunTool({"sh", "-c", "pocketsphinx_continuous -infile \"$0\" -dither yes -logfn /dev/null > \"$1\"",
                  wav, out}))
        return {};
    return Words(ReadWhole(out));
}

// The program's words beside pocketsphinx run directly on the same 16 kHz
// mono file (sox's), as the component runs it: the program hears its words
// word for word, in the same utterances. At other rates the two sides
// resample differently, and this engine's words on synthetic speech move by
// a fifth to a half under a change of one code in the samples (sox's own
// dither between two runs does that), so no word count is compared there;
// what the program feeds at other rates is measured by the tone test below.
TEST_F(SpeechSandbox, SystemEngineWordsAreTheEnginesOwnDecode)
{
    if (!RunTool({"sh", "-c", "command -v pocketsphinx_continuous >/dev/null"})) {
        if (getenv("CI"))
            FAIL() << "pocketsphinx_continuous (package pocketsphinx) is missing";
        GTEST_SKIP() << "pocketsphinx_continuous (package pocketsphinx) is missing";
    }
    const std::string said = temp_.File("said.wav"), voice = temp_.File("voice.wav");
    ASSERT_TRUE(RunTool({"espeak-ng", "-w", said,
                         "The quick brown fox jumps over the lazy dog. Speech recognition turns spoken words into "
                         "written text. This recording was made for a test of the background transcript."}));
    // Half a second of silence before and one after, as a recording has them.
    ASSERT_TRUE(RunTool({"sox", said, "-r", "16000", "-c", "1", "-b", "16", voice, "pad", "0.5", "1"}));
    const std::string decoded = temp_.File("decoded.txt");
    const std::vector<std::string> reference = ReferenceDecode(voice, decoded);
    ASSERT_GE(reference.size(), 10u) << ReadWhole(decoded);

    SetSystemRecognizerInstaller(InstallPocketsphinx);
    LStringLongTemplate<char> text;
    LSystemSpeechRecognizer rec(LSoundSource(), &text);
    ASSERT_LT(voice.size(), sizeof rec.audioFilePath);
    strcpy(rec.audioFilePath, voice.c_str()); // opened as the program opens what it transcribes
    RecordingSpeechTask task;
    const int result = rec.Recognize(&task);
    SetSystemRecognizerInstaller(nullptr);
    ASSERT_EQ(result, 0) << (task.messages.empty() ? "" : task.messages[0]);
    const std::string heard = text.IsEmpty() ? "" : text.Text();
    EXPECT_EQ(Words(heard), reference) << "program: " << heard << "\nreference: " << ReadWhole(decoded)
                                       << "word error " << WordErrorRate(reference, Words(heard));
}

// The amplitude of one frequency in samples at a rate (Goertzel).
double AmplitudeAt(const std::vector<float>& x, double frequency, double rate)
{
    const double w = 2.0 * M_PI * frequency / rate, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(x.size());
}

// What the engine is fed of sox tones at the common rates: 16 kHz,
// a 10 kHz tone not folded back to 6 kHz, 1 kHz as loud as it was.
TEST(SystemRecognizerInput, ToneAboveEightKilohertzDoesNotFoldIntoTheVoice)
{
    NeuralTempDir temp;
    for (const int rate : {44100, 48000})
        for (const int tone : {1000, 10000}) {
            SCOPED_TRACE(std::to_string(tone) + " Hz at " + std::to_string(rate));
            const std::string wav = temp.File("tone.wav");
            ASSERT_TRUE(RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", "2", "-b", "24", wav, "synth", "3",
                                 "sine", std::to_string(tone), "vol", "0.5"}));
            LSoundSource opened;
            ASSERT_EQ(OpenSoundFile(opened, wav.c_str(), nullptr, true, nullptr), 0);
            LSoundSource fed = RecognizerInput(opened);
            ASSERT_EQ(fed->GetRate(), kSystemRecognizerRate);
            ASSERT_EQ(fed->GetChannels(), 2);
            const size_t frames = size_t(fed->GetLength());
            ASSERT_GT(frames, 40000u);
            std::vector<float> out(frames * 2);
            fed->Read(out.data(), LSoundTime(frames));
            // The middle second, away from the converter's start and end, as
            // the engine hears it: the channels' mean.
            std::vector<float> middle;
            for (size_t f = 8000; f < 24000; ++f)
                middle.push_back(0.5f * (out[2 * f] + out[2 * f + 1]));
            if (tone == 1000) {
                EXPECT_NEAR(20.0 * std::log10(AmplitudeAt(middle, 1000, 16000) / 0.5), 0.0, 0.5);
            } else {
                // The converter's stop band lies near -52 dB (63 taps); the
                // engine's own interpolation gave -1.5 dB and 0 dB here.
                EXPECT_LT(20.0 * std::log10(AmplitudeAt(middle, 6000, 16000) / 0.5 + 1e-12), -50.0);
            }
        }
}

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
