/*
 * Checks how decoded speech tokens become stored transcript words, and how the speech commands
 * pick a recognizer. In the first test, token windows pass through the analysis recognizer and its
 * sink into the transcript side file, which is then read back. In the second, the settings and a
 * scripted download answer decide which engine is created. The token table installer and the
 * engine set are replaced for a test and put back when it ends.
 */
#include "neural/speech/speech_analysis_jobs.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/speech_analyzer.h"
#include "audio/storage/storage_fixture.h"
#include "neural/speech/speech_recognizer.h"
#include "neural/speech/speech_test_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string gTokenFolder;

// Only the token table can be installed; a request for any other component is refused.
bool InstallTokens(LTaskContext*, const char* name, std::string& folder)
{
    if (std::string(name) != kTokenTableComponentName)
        return false;
    folder = gTokenFolder.c_str();
    return true;
}

// The counter shows whether the download was asked for at all, and the answer is what it returns
// to the code that chooses the engine.
int gDownloads = 0;
int gDownloadAnswer = 0;
int ScriptedDownload(LTaskContext*)
{
    ++gDownloads;
    return gDownloadAnswer;
}

} // namespace

class SpeechAnalysisJobs : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        gTokenFolder = temp_.Path();
        std::ofstream table(temp_.File(std::string(kTokenTableComponentName) + ".nn"));
        // Line i holds the text for token i, with a leading space, so token 3 reads " w3". The
        // stream closes when this method returns, before a test body can use the table.
        for (int i = 0; i < 20; ++i)
            table << " w" << i << "\n";
        SetModelComponentInstaller(InstallTokens);
    }
    void TearDown() override
    {
        // Both hooks are cleared before the base class tears down, so later tests do not inherit a
        // token folder that is gone.
        SetModelComponentInstaller(nullptr);
        SetSpeechEngines(LSpeechEngines());
        StorageFixture::TearDown();
    }
    // Returns start and text in the order the side file gives them, so comparing with a list also
    // checks the order.
    std::vector<std::pair<int64_t, std::string>> Stored(uint16_t id)
    {
        TranscriptWordList list;
        ReadTranscriptWords(id, &list, 0);
        std::vector<std::pair<int64_t, std::string>> out;
        for (const TranscriptWord* w = list.first; w; w = w->next)
            out.emplace_back(w->start, w->text.Text());
        return out;
    }
    NeuralTempDir temp_;
};

// Each decoded window's phrases go to the side file as one batch, and every
// window's text starts afresh.
TEST_F(SpeechAnalysisJobs, EachWindowIsOneBatch)
{
    WriteFormat(1, 16000, 1);
    LTranscriptWordSink sink(1, 16000, 0);
    LSoundSource none = MakeSpeechSource(16000, 1, {});
    LNeuralTranscriptionJob job(none, &sink);
    LNeuralSpeechAnalysisJob recognizer(&job);
    const int32_t ts = kSpeechTokenTimestamp;
    // Tokens at or above ts are times in steps of 20 ms, and position counts 10 ms. From position
    // 100 the first phrase starts at 1000 ms, sample 16000. The mark ts + 10 adds 200 ms, so the
    // next phrase starts at 19200, and ts + 25 moves the position on by 50.
    const int32_t first[] = {ts, 3, ts + 10, 4, 5, ts + 25};
    uint64_t position = 100;
    EXPECT_EQ(recognizer.TakeSegments(nullptr, first, 0, 6, position), 0);
    EXPECT_EQ(position, 150u);
    // Nothing may be left in the recognizer or pending in the sink, or the next window would store
    // these phrases again.
    EXPECT_EQ(recognizer.segments, nullptr);
    EXPECT_TRUE(recognizer.text.IsEmpty());
    EXPECT_TRUE(sink.Pending().IsEmpty());
    std::vector<std::pair<int64_t, std::string>> expected = {{16000, " w3"}, {19200, " w4 w5"}};
    EXPECT_EQ(Stored(1), expected);

    // This window lies before the first one and ends with the end-of-text token in place of a
    // closing time. Position 50 is sample 8000, so its word must be read back ahead of the two
    // stored earlier.
    const int32_t second[] = {ts, 6, ts + 5, kSpeechTokenEndOfText};
    position = 50;
    EXPECT_EQ(recognizer.TakeSegments(nullptr, second, 0, 4, position), 0);
    expected.insert(expected.begin(), {8000, " w6"});
    EXPECT_EQ(Stored(1), expected);
    TranscriptWordList list;
    ASSERT_TRUE(ReadTranscriptWords(1, &list, 0));
    EXPECT_EQ(list.first->length, 1600); // 100 ms
}

// The speech commands' engine: "EngineML" beginning with '0' is the system
// engine, anything else the neural one after its components are installed.
TEST_F(SpeechAnalysisJobs, CommandsChooseTheirEngineFromTheSettings)
{
    // For the neural engine, a download answer of 2 falls back to the system engine, and 1 is
    // returned as the result with no recognizer. In the "0abc" case the 2 has no effect, since the
    // download is never asked for.
    struct Case
    {
        const char* engineML; // null: not set
        int download;
        int result;
        bool system;
        int downloads;
    } cases[] = {
        {"0", 0, 0, true, 0},   {"0abc", 2, 0, true, 0}, {nullptr, 0, 0, false, 1}, {"", 0, 0, false, 1},
        {"1", 0, 0, false, 1},  {"1", 2, 0, true, 1},    {"x", 1, 1, false, 1},
    };
    LSpeechEngines engines;
    engines.downloadComponents = ScriptedDownload;
    SetSpeechEngines(engines);
    // The speaker and engine number are checked on the system recognizer, the language on the
    // neural one.
    WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "Speaker", "Sam");
    WriteSettingInt("SpeechCommand", "Engine", 2);
    WriteSettingInt("TranscriptDialog", "SpchRecLang", 4);
    for (const Case& c : cases) {
        // Settings last from one case to the next, so the case without a value has to delete what
        // "0abc" left behind.
        if (c.engineML)
            WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", c.engineML);
        else
            DeleteSetting("SpeechCommand", "EngineML");
        gDownloads = 0;
        gDownloadAnswer = c.download;
        std::unique_ptr<LSpeechRecognizer> rec;
        const std::string what = c.engineML ? c.engineML : "(none)";
        EXPECT_EQ(CreateCommandSpeechRecognizer(nullptr, MakeSpeechSource(16000, 1, {}), &rec), c.result) << what;
        EXPECT_EQ(gDownloads, c.downloads) << what;
        if (c.result != 0) {
            EXPECT_EQ(rec, nullptr) << what;
            continue;
        }
        if (c.system) {
            // The cast gives null for the other engine's type, so it proves which engine was
            // created.
            auto* system = dynamic_cast<LSystemSpeechRecognizer*>(rec.get());
            ASSERT_NE(system, nullptr) << what;
            EXPECT_STREQ(system->speaker, "Sam");
            EXPECT_EQ(system->engine, 2);
            EXPECT_STREQ(system->locale, "en-US");
            // The caller passed no text buffer, so the recognizer must have been given one to
            // write to.
            EXPECT_NE(system->textOutput, nullptr);
        } else {
            auto* neural = dynamic_cast<LNeuralSpeechRecognizer*>(rec.get());
            ASSERT_NE(neural, nullptr) << what;
            EXPECT_EQ(neural->language, 4);
        }
    }
}
