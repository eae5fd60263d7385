/*
 * Runs the system speech recognizer against a scripted engine in a shared library. The fixture
 * opens that library itself to reach its script and log functions, and the recognizer loads it
 * from the same path through InstallTestComponent, so both work on one copy of its state. A test
 * installs a script of minutes, each with words and optional errors, before calling Recognize.
 * Afterwards it compares the text, the segments, the reported minutes, the task's messages and the
 * engine's log. Results are 0 for success, 1 for a cancel and 2 for a failure.
 */
#include "neural/speech/system_speech_recognizer.h"

#include "neural/speech/speech_test_helper.h"
#include "scripted_recognizer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The path the installer hands out, shared by the fixture and the tests. Empty means the component
// can't be had.
std::string& ComponentPath()
{
    static std::string path;
    return path;
}

bool InstallTestComponent(LTaskContext*, std::string& path)
{
    if (ComponentPath().empty())
        return false;
    path = ComponentPath().c_str();
    return true;
}

// A minute's words: each {text} at timestamps with durations; the minute's
// text is the words joined by single spaces.
ScriptedMinute Minute(const char* text, std::vector<std::tuple<uint64_t, uint64_t, double, double>> words)
{
    ScriptedMinute m;
    m.text = text;
    // Location and length count characters, not bytes: in "héllo wörld ça" the second word is at
    // 6, although it begins at byte 7 in UTF-8.
    for (auto [location, length, at, duration] : words)
        m.segments[m.segmentCount++] = {location, length, at, duration};
    return m;
}

// Keeps what the recognizer passes to OnMinute. The tests that use it set reportMinutes before the
// run.
class MinuteRecorder : public LSystemSpeechRecognizer
{
public:
    using LSystemSpeechRecognizer::LSystemSpeechRecognizer;
    void OnMinute(const char* text, int64_t startMs, int64_t durationMs) override
    {
        // The text is stored as a std::string, so it doesn't depend on the pointer after the call.
        minutes.emplace_back(text, startMs, durationMs);
    }
    std::vector<std::tuple<std::string, int64_t, int64_t>> minutes;
};

// Turns the linked segments into comparable tuples by cutting each one's words out of the full
// text. These offsets are bytes: "ça", at character 12 in the script, is at byte 14 here because é
// and ö take two bytes each. An entry reaching past the text fails the test.
std::vector<std::tuple<std::string, int64_t, int64_t>> Segments(const LSpeechRecognizer& r,
                                                                const LStringLongTemplate<char>& text)
{
    std::vector<std::tuple<std::string, int64_t, int64_t>> out;
    for (const LSpeechSegment* s = r.segments; s; s = s->next) {
        EXPECT_LE(s->textOffset + s->textLength, text.Length());
        out.emplace_back(std::string(text.Text() + s->textOffset, s->textLength), s->startMs, s->endMs);
    }
    return out;
}

} // namespace

class SystemRecognizer : public SpeechSandbox
{
protected:
    void SetUp() override
    {
        SpeechSandbox::SetUp();
        // This handle keeps the library loaded for the whole test, so its script and log outlast
        // any recognizer that opens and closes it.
        handle_ = dlopen(KLANGOR_SCRIPTED_RECOGNIZER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        set_ = reinterpret_cast<SetScriptedRecognizerFn>(dlsym(handle_, "SetScriptedRecognizer"));
        log_ = reinterpret_cast<GetScriptedRecognizerLogFn>(dlsym(handle_, "GetScriptedRecognizerLog"));
        ASSERT_TRUE(set_ && log_);
        // Must be the same file as the one opened above; a different copy would have its own state
        // and never see the script.
        ComponentPath() = KLANGOR_SCRIPTED_RECOGNIZER;
        SetSystemRecognizerInstaller(InstallTestComponent);
    }
    void TearDown() override
    {
        SetSystemRecognizerInstaller(nullptr);
        ComponentPath().clear();
        // TearDown also runs after a failed SetUp, when the handle may still be null.
        if (handle_)
            dlclose(handle_);
        // The sandbox goes last, the reverse of SetUp.
        SpeechSandbox::TearDown();
    }
    // Seconds of quiet noise at a rate.
    LSoundSource Audio(double seconds, int32_t rate = 8000, uint8_t channels = 1)
    {
        // Frames, not samples: the channel count is multiplied in on the next line.
        const size_t frames = size_t(seconds * rate);
        return MakeSpeechSource(rate, channels, NoiseAfterSilence(0, frames * channels, 0.1f));
    }

    void* handle_ = nullptr;
    SetScriptedRecognizerFn set_ = nullptr;
    GetScriptedRecognizerLogFn log_ = nullptr;
};

TEST_F(SystemRecognizer, WordsCloseTogetherFormEntriesOfUpToFour)
{
    struct Case
    {
        const char* what;
        ScriptedMinute minute;
        // A word joins the entry when it starts at most 0.5 s after the start of the word before
        // it, up to four words. An entry's end is its start plus the durations of its words, with
        // pauses left out: 0.25 + 0.2 s gives 450 although the second word ends at 500, and four
        // words of 0.1 s give 400.
        std::vector<std::tuple<std::string, int64_t, int64_t>> expected;
    } cases[] = {
        {"0.0, 0.3 and 1.2 s: two entries",
         Minute("héllo wörld ça", {{0, 5, 0.0, 0.25}, {6, 5, 0.3, 0.2}, {12, 2, 1.2, 0.4}}),
         {{"héllo wörld", 0, 450}, {"ça", 1200, 1600}}},
        {"five words 0.2 s apart: four and one",
         Minute("a b c d e", {{0, 1, 0.0, 0.1}, {2, 1, 0.2, 0.1}, {4, 1, 0.4, 0.1}, {6, 1, 0.6, 0.1}, {8, 1, 0.8, 0.1}}),
         {{"a b c d", 0, 400}, {"e", 800, 900}}},
        {"exactly 0.5 s still joins; an empty span makes no entry",
         Minute("éé ü", {{0, 2, 0.0, 0.1}, {3, 1, 0.5, 0.1}, {4, 0, 2.0, 0.1}}),
         {{"éé ü", 0, 200}}},
    };
    for (const Case& c : cases) {
        ScriptedRecognizerScript script;
        script.minutes[0] = c.minute;
        script.minuteCount = 1;
        set_(&script);
        LStringLongTemplate<char> text;
        MinuteRecorder rec(Audio(3), &text);
        rec.reportMinutes = true;
        RecordingSpeechTask task;
        EXPECT_EQ(rec.Recognize(&task), 0) << c.what;
        EXPECT_STREQ(text.Text(), c.minute.text) << c.what;
        EXPECT_EQ(Segments(rec, text), c.expected) << c.what;
        ASSERT_EQ(rec.minutes.size(), 1u) << c.what;
        EXPECT_EQ(std::get<0>(rec.minutes[0]), c.minute.text);
        const auto& last = c.minute.segments[c.minute.segmentCount - 1];
        EXPECT_EQ(std::get<1>(rec.minutes[0]), 0);
        // The reported minute does run to the end of its last span, even one that makes no entry:
        // in the third case the empty span at 2.0 s gives 2100. No start is subtracted because
        // these minutes begin at 0.
        EXPECT_EQ(std::get<2>(rec.minutes[0]), int64_t(last.timestamp * 1000) + int64_t(last.duration * 1000));
        EXPECT_EQ(task.status0.back(), "Speech recognition finished successfully.");
    }
}

TEST_F(SystemRecognizer, MinutesOfAudioAreFedOneAtATime)
{
    ScriptedRecognizerScript script;
    // Timestamps count from the start of their own minute, not from the start of the audio.
    script.minutes[0] = Minute("one", {{0, 3, 1.5, 0.5}});
    script.minutes[1] = Minute("two", {{0, 3, 2.0, 0.25}});
    script.minutes[2] = Minute("three", {{0, 5, 0.5, 1.0}});
    script.minuteCount = 3;
    set_(&script);
    LStringLongTemplate<char> text;
    // 150 s are fed as 60, 60 and 30 s, which at 16 kHz are 960000, 960000 and 480000 frames.
    MinuteRecorder rec(Audio(150, 8000, 3), &text);
    rec.reportMinutes = true;
    RecordingSpeechTask task;
    ASSERT_EQ(rec.Recognize(&task), 0);
    const ScriptedRecognizerLog* log = log_();
    ASSERT_EQ(log->completedMinutes, 3);
    // 8 kHz audio reaches the engine at its own 16 kHz.
    EXPECT_EQ(log->framesPerMinute[0], 960000);
    EXPECT_EQ(log->framesPerMinute[1], 960000);
    EXPECT_EQ(log->framesPerMinute[2], 480000);
    EXPECT_EQ(log->rate, 16000);
    EXPECT_TRUE(log->stereo); // three channels mixed to two
    EXPECT_STREQ(log->locale, "en-US");
    // Searched for anywhere in the record, since other status texts may come between them.
    for (const char* line : {"Starting for minute 1.", "Starting for minute 2.", "Starting for minute 3."})
        EXPECT_NE(std::find(task.status0.begin(), task.status0.end(), line), task.status0.end()) << line;
    // The minutes' texts are put together without a separator.
    EXPECT_STREQ(text.Text(), "onetwothree");
    // Each minute adds 60000 ms to its own times: "two" at 2.0 s becomes 62000, and "three" at 0.5
    // s becomes 120500.
    std::vector<std::tuple<std::string, int64_t, int64_t>> expected = {
        {"one", 1500, 2000}, {"two", 62000, 62250}, {"three", 120500, 121500}};
    EXPECT_EQ(Segments(rec, text), expected);
    // Start and duration, unlike the start and end above.
    std::vector<std::tuple<std::string, int64_t, int64_t>> minutes = {
        {"one", 1500, 500}, {"two", 62000, 250}, {"three", 120500, 1000}};
    EXPECT_EQ(rec.minutes, minutes);
    EXPECT_EQ(task.status1.back(), "");
    EXPECT_NE(std::find(task.status1.begin(), task.status1.end(), "... onetwothree"), task.status1.end());
    EXPECT_DOUBLE_EQ(task.progress.back(), 1.0);
}

TEST_F(SystemRecognizer, RetriesStartOverWithoutDoublingAndThenReportTheCode)
{
    struct Case
    {
        int64_t code;
        // How many times the minute fails before it would succeed. Code 201 is survived three
        // times and the fourth failure ends the run, so at most three new starts are made.
        int errors;
        int result;
        const char* message;
    } cases[] = {
        {201, 2, 0, nullptr},
        {201, 3, 0, nullptr},
        {201, 4, 2, "Siri or Dictation is disabled."},
        {1700, 9, 2, "Request is not authorized."},
        {4242, 9, 2, "Unknown error occurred."},
    };
    for (const Case& c : cases) {
        ScriptedRecognizerScript script;
        script.minutes[0] = Minute("first", {{0, 5, 1.0, 0.5}});
        script.minutes[1] = Minute("second", {{0, 6, 1.0, 0.5}});
        // The error is put in the second minute so that the first has already delivered its words
        // when the run starts over.
        script.minutes[1].errorCode = c.code;
        script.minutes[1].errorsLeft = c.errors;
        script.minutes[1].suggestion = "Try later";
        script.minuteCount = 2;
        set_(&script);
        LStringLongTemplate<char> text;
        LSystemSpeechRecognizer rec(Audio(90), &text);
        RecordingSpeechTask task;
        EXPECT_EQ(rec.Recognize(&task), c.result) << c.code << " " << c.errors;
        if (c.message) {
            EXPECT_EQ(task.messages, std::vector<std::string>{c.message});
        } else {
            // Errors that were overcome appear only as status texts, not as messages.
            EXPECT_TRUE(task.messages.empty());
            EXPECT_STREQ(text.Text(), "firstsecond");
        }
        // However often it started over, the first minute is there once.
        std::vector<std::tuple<std::string, int64_t, int64_t>> firstOnly = {{"first", 1000, 1500}};
        auto got = Segments(rec, text);
        if (!c.message) {
            // Added only on success: 60000 + 1000 gives 61000. After a final failure the first
            // minute's entry is still there, but nothing of the second.
            firstOnly.emplace_back("second", 61000, 61500);
        }
        EXPECT_EQ(got, firstOnly) << c.code << " " << c.errors;
        char line[128];
        snprintf(line, sizeof line, "Error: Scripted failure. Reason: No reason. Code: %d", int(c.code));
        EXPECT_NE(std::find(task.status0.begin(), task.status0.end(), line), task.status0.end());
        EXPECT_NE(std::find(task.status1.begin(), task.status1.end(), "Suggestion: Try later"), task.status1.end());
    }
}

TEST_F(SystemRecognizer, RefusalsAreReportedWithTheirTexts)
{
    struct Case
    {
        const char* what;
        ScriptedRecognizerScript script;
        std::string message;
        // How often the engine was asked for permission; only the case that isn't authorised gets
        // that far.
        int authorizationRequests;
    } cases[4];
    cases[0] = {"no recognizer", {}, "Failed to create the speech recognizer.", 0};
    cases[0].script.createFails = true;
    cases[1] = {"not authorised", {}, "Please authorize this application to access the system's speech recognition service.", 1};
    cases[1].script.authorized = false;
    cases[2] = {"unavailable, on-device",
                {},
                "Speech recognizer is currently not available. Please ensure the speech recognition model is installed.",
                0};
    cases[2].script.available = false;
    cases[3] = {"unavailable, needs the network",
                {},
                "Speech recognizer is currently not available. Please ensure the speech recognition model is installed "
                "and there is Internet connection.",
                0};
    cases[3].script.available = false;
    // The longer message, with the Internet connection, is for an engine that doesn't work on the
    // device itself.
    cases[3].script.onDevice = false;
    for (Case& c : cases) {
        set_(&c.script);
        LStringLongTemplate<char> text;
        LSystemSpeechRecognizer rec(Audio(1), &text);
        RecordingSpeechTask task;
        EXPECT_EQ(rec.Recognize(&task), 2) << c.what;
        EXPECT_EQ(task.messages, std::vector<std::string>{c.message}) << c.what;
        // Installing a script has to start a new log: the case before this pair asks once, and the
        // later ones still expect 0.
        EXPECT_EQ(log_()->authorizationRequests, c.authorizationRequests) << c.what;
        EXPECT_EQ(c.message.find("Siri"), std::string::npos);
    }
}

TEST_F(SystemRecognizer, ComponentLoadingFailures)
{
    // A file that exists but can't be loaded as a library, which separates the load failure from
    // the missing file.
    const std::string notALibrary = Component("plain");
    std::ofstream(notALibrary) << "not a library";
    struct Case
    {
        // Each case gets one stage further: no path, no file, no library, and a real library that
        // lacks the recognizer class.
        std::string path;
        const char* message;
    } cases[] = {
        {"", "Speech recognition component cannot be downloaded."},
        {temp_.File("missing.so"), "Speech recognition component does not exist."},
        {notALibrary, "Failed to load speech recognition component."},
        {"/lib/x86_64-linux-gnu/libm.so.6", "Failed to load speech recognition component class."},
    };
    for (const Case& c : cases) {
        ComponentPath() = c.path;
        RecordingSpeechTask task;
        // Starts as null and must still be null after each failure.
        const LSystemRecognizerClass* cls = nullptr;
        EXPECT_EQ(LoadSystemRecognizerClass(&task, &cls), 2) << c.message;
        EXPECT_EQ(cls, nullptr);
        EXPECT_EQ(task.messages, std::vector<std::string>{c.message});
    }
    ComponentPath() = KLANGOR_SCRIPTED_RECOGNIZER;
    RecordingSpeechTask cancelled;
    // The first test cancels, so loading returns 1 and shows no message even though the component
    // is valid.
    cancelled.cancelAfter = 0;
    const LSystemRecognizerClass* cls = nullptr;
    EXPECT_EQ(LoadSystemRecognizerClass(&cancelled, &cls), 1);
    EXPECT_TRUE(cancelled.messages.empty());
    EXPECT_EQ(LoadSystemRecognizerClass(nullptr, &cls), 0);
    ASSERT_NE(cls, nullptr);

    // The locale whose own display name is the setting, else US English.
    for (auto [name, id] : {std::pair{"Deutsch (Deutschland)", "de-DE"}, std::pair{"English (United States)", "en-US"},
                            std::pair{"Klingon", "en-US"}, std::pair{"", "en-US"}}) {
        char locale[260];
        ChooseSystemLocale(cls, name, locale);
        EXPECT_STREQ(locale, id) << name;
    }
}

TEST_F(SystemRecognizer, NullTextRecordsNothingAndCancellingAbandons)
{
    ScriptedRecognizerScript script;
    script.minutes[0] = Minute("words here", {{0, 5, 0.0, 0.5}, {6, 4, 0.2, 0.5}});
    script.minuteCount = 1;
    set_(&script);
    // Without a text to write to, the run still succeeds, but no segments are kept. The run below
    // also passes no task.
    MinuteRecorder rec(Audio(2), nullptr);
    rec.reportMinutes = true;
    EXPECT_EQ(rec.Recognize(nullptr), 0);
    EXPECT_EQ(rec.segments, nullptr);
    // Filled beforehand to show that GetText empties the string when there is nothing to return.
    LStringLongTemplate<char> out("stale");
    rec.GetText(out);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(rec.minutes.size(), 1u); // the minute still reaches the fifth operation

    // Installed again so that the second run starts from a fresh script and log.
    set_(&script);
    LStringLongTemplate<char> text;
    LSystemSpeechRecognizer cancelled(Audio(2), &text);
    RecordingSpeechTask task;
    task.cancelAfter = 2; // the loader and the start ask, the first poll cancels
    EXPECT_EQ(cancelled.Recognize(&task), 1);
    // The cancel has to reach the engine, which counts one abandoned recognition, and no message
    // is shown.
    EXPECT_EQ(log_()->abandons, 1);
    EXPECT_TRUE(task.messages.empty());
}

// "No speech" (1110) passes over a minute in the middle; at the end of the
// audio the minute's words still count and the run succeeds.
TEST_F(SystemRecognizer, NoSpeechSkipsAMinuteAndEndsWithTheLastWords)
{
    ScriptedRecognizerScript script;
    script.minutes[0] = Minute("alpha", {{0, 5, 0.5, 0.5}});
    script.minutes[1] = Minute("", {});
    // The silent minute has neither words nor segments, so passing over it loses nothing.
    script.minutes[1].errorCode = 1110;
    script.minutes[1].errorsLeft = 1;
    script.minutes[2] = Minute("omega", {{0, 5, 3.0, 0.5}});
    // The last minute fails with the same code but has words, which must be kept since no audio
    // follows.
    script.minutes[2].errorCode = 1110;
    script.minutes[2].errorsLeft = 1;
    script.minuteCount = 3;
    set_(&script);
    LStringLongTemplate<char> text;
    MinuteRecorder rec(Audio(150), &text);
    rec.reportMinutes = true;
    RecordingSpeechTask task;
    EXPECT_EQ(rec.Recognize(&task), 0);
    EXPECT_TRUE(task.messages.empty());
    EXPECT_STREQ(text.Text(), "alphaomega");
    // The skipped minute still counts in the times: "omega" is at 120000 + 3000 = 123000.
    std::vector<std::tuple<std::string, int64_t, int64_t>> expected = {{"alpha", 500, 1000}, {"omega", 123000, 123500}};
    EXPECT_EQ(Segments(rec, text), expected);
    // OnMinute isn't called for the silent minute, so two reports come from three minutes.
    std::vector<std::tuple<std::string, int64_t, int64_t>> minutes = {{"alpha", 500, 500}, {"omega", 123000, 500}};
    EXPECT_EQ(rec.minutes, minutes);
    EXPECT_EQ(task.status0.back(), "Speech recognition finished successfully.");
    // One start for each minute; a start over, as with code 201, would make more.
    EXPECT_EQ(log_()->starts, 3); // no start over
}

