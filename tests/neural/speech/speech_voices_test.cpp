/*
 * Checks how voices are ordered, how the preferred language is found and how text becomes a sound
 * file. The ordering tests use hand-written records, while the list and synthesis tests need
 * espeak-ng voices installed on the machine. Synthesis refers to a voice by its index in the
 * shared list, so BuildSpeechVoiceList has to succeed before any job is made. Results are measured
 * from outside with soxi, and each synthesis test works in a private caches folder so that
 * leftover files can be counted.
 */
#include "neural/speech/speech_voices.h"

#include "audio/io/private_caches_fixture.h"
#include "core/threads/task_context.h"
#include "platform/speech/speech_synth.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Ids(const SpeechVoiceList& list)
{
    return list.ids;
}

// Records the messages a synthesis reports and cancels after n tests when asked.
class RecordingTask : public LNullTaskContext
{
public:
    explicit RecordingTask(int allowed = -1) : allowed_(allowed) {}
    // With allowed_ at 3 the fourth test cancels; a negative value never does.
    bool IsCancelled() override { return allowed_ >= 0 && ++asked_ > allowed_; }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;

private:
    int allowed_;
    int asked_ = 0;
};

// Returns what soxi prints for one flag: -t the file type, -b the bits per sample, -D the length
// in seconds. Error output is discarded, so a file it can't read gives an empty string.
std::string Soxi(const std::string& flag, const std::string& path)
{
    std::string out;
    FILE* p = popen(("soxi " + flag + " '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    // The trailing newline has to go, or comparisons with "wav" and "16" would fail.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Environment variables set for one test and put back afterwards.
class ScopedEnv
{
public:
    // Saves the present state before changing it; a null value removes the variable. The old text
    // is copied because setenv may invalidate the pointer from getenv.
    void Set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // Undone in reverse, so a name set twice ends with its first saved value. If LANG was a
        // and was set to b and then c, the saved values are a and b; b is restored first and a
        // last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
    }

private:
    struct Saved
    {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

} // namespace

TEST(SpeechVoiceOrder, SectionsFollowTheLanguagesAndNamesSortWithoutCase)
{
    // Identifier, name and locale. The locales mix case and separators on purpose, and one name is
    // empty.
    const std::vector<SpeechVoiceRecord> voices = {
        {"v-gb", "zoe", "en_GB"},  {"v-de", "Dieter", "de_DE"}, {"v-fr", "amelie", "fr-FR"},
        {"v-deb", "bernd", "de"},   {"v-us", "Alex", "en-us"},   {"v-none", "", "en"},
        {"v-at", "Anna", "de-AT"},
    };
    struct Case
    {
        const char* preferred;
        std::vector<std::string> ids;
        uint32_t english, preferredCount;
    };
    // Sorted by name: Alex, amelie, Anna, bernd, Dieter, v-none (its
    // identifier), zoe.
    const std::vector<std::string> all = {"v-us", "v-fr", "v-at", "v-deb", "v-de", "v-none", "v-gb"};
    // The ids are the English section followed by the preferred one; the complete list is appended
    // below. For de-de that makes 3 + 2 + 7 = 12 entries, so a voice can appear twice. An English
    // preference gets no second section, and its count stays 0.
    const Case cases[] = {
        {"en-us", {"v-us", "v-none", "v-gb"}, 3, 0},
        {"de-de", {"v-us", "v-none", "v-gb", "v-deb", "v-de"}, 3, 2},
        // de_DE is not de-AT; a voice without a region is.
        {"de-at", {"v-us", "v-none", "v-gb", "v-at", "v-deb"}, 3, 2},
        {"ja-jp", {"v-us", "v-none", "v-gb"}, 3, 0},
    };
    for (const Case& c : cases) {
        SpeechVoiceList list;
        std::vector<std::pair<double, std::string>> steps;
        ASSERT_TRUE(OrderSpeechVoices(voices, c.preferred, &list, nullptr, [&](double f, const char* line) {
            steps.push_back({f, line ? line : ""});
        }));
        std::vector<std::string> expected = c.ids;
        expected.insert(expected.end(), all.begin(), all.end());
        EXPECT_EQ(Ids(list), expected) << c.preferred;
        EXPECT_EQ(list.englishCount, c.english) << c.preferred;
        EXPECT_EQ(list.preferredCount, c.preferredCount) << c.preferred;
        // Stops here on a different count, since the lines below index up to steps[3].
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps[0].second, "Sorting voices...");
        EXPECT_DOUBLE_EQ(steps[3].first, 1.0);
    }
}

TEST(SpeechVoiceOrder, ACancelDiscardsThePartialList)
{
    SpeechVoiceList list;
    int asked = 0;
    // The cancel comes at the second test, when ordering has already begun. The counts must return
    // to 0 along with the ids, because they are used as ranges into that list.
    EXPECT_FALSE(OrderSpeechVoices({{"a", "A", "en"}, {"b", "B", "de"}}, "de", &list,
                                   [&] { return ++asked == 2; }, nullptr));
    EXPECT_TRUE(list.ids.empty());
    EXPECT_EQ(list.englishCount, 0u);
    EXPECT_EQ(list.preferredCount, 0u);
}

TEST(SpeechVoiceOrder, PreferredLanguageComesFromTheEnvironment)
{
    const struct
    {
        // LANGUAGE wins with its first entry, but an empty one counts as unset; LC_ALL then goes
        // before LANG. The encoding and the modifier are cut, so pt_BR.UTF-8@euro gives pt-br, and
        // the C locale gives en.
        const char *language, *lcAll, *lang, *expected;
    } cases[] = {
        {"de_AT:en", nullptr, "fr_FR.UTF-8", "de-at"},
        {nullptr, nullptr, "de_DE.UTF-8", "de-de"},
        {"", "pt_BR.UTF-8@euro", "de_DE.UTF-8", "pt-br"},
        {nullptr, nullptr, "C", "en"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so each case's variables are restored before the next begins.
        ScopedEnv env;
        env.Set("LANGUAGE", c.language);
        env.Set("LC_ALL", c.lcAll);
        // Cleared so that a value from the surrounding shell can't decide the result.
        env.Set("LC_MESSAGES", nullptr);
        env.Set("LANG", c.lang);
        EXPECT_EQ(PreferredSpeechLanguage(), c.expected);
    }
}

// The installed espeak-ng voices under a German locale: English voices, then
// German ones, then every voice.
TEST(SpeechVoiceList, GermanLocaleListsEnglishThenGermanThenAll)
{
    ScopedEnv env;
    env.Set("LANGUAGE", nullptr);
    env.Set("LC_ALL", nullptr);
    env.Set("LC_MESSAGES", nullptr);
    env.Set("LANG", "de_DE.UTF-8");
    RecordingTask task;
    std::vector<SpeechVoiceRecord> records;
    ASSERT_EQ(FetchSpeechVoiceRecords(&task, &records), 0);
    const std::vector<platform::speech::Voice> voices = platform::speech::ListVoices();
    ASSERT_EQ(records.size(), voices.size());
    SpeechVoiceList list;
    ASSERT_TRUE(OrderSpeechVoices(records, PreferredSpeechLanguage(), &list, nullptr, nullptr));
    // These fail on a machine without an English or a German voice.
    ASSERT_GT(list.englishCount, 0u);
    ASSERT_GT(list.preferredCount, 0u);
    ASSERT_EQ(list.ids.size(), list.englishCount + list.preferredCount + records.size());
    // Looks the locale up by identifier. An unknown one gives "?", which then fails the language
    // comparison.
    auto localeOf = [&](const std::string& id) {
        for (const auto& v : voices)
            if (v.identifier == id)
                return v.locale;
        return std::string("?");
    };
    for (uint32_t i = 0; i < list.englishCount; i++)
        EXPECT_EQ(platform::speech::VoiceLocaleLanguage(localeOf(list.ids[i])), "en") << list.ids[i];
    // The preferred section starts where the English one ends; everything after it is the full
    // list.
    for (uint32_t i = list.englishCount; i < list.englishCount + list.preferredCount; i++)
        EXPECT_EQ(platform::speech::VoiceLocaleLanguage(localeOf(list.ids[i])), "de") << list.ids[i];
}

class SpeechSynthesis : public PrivateCachesTest
{
protected:
    void SetUp() override
    {
        PrivateCachesTest::SetUp();
        RecordingTask task;
        ASSERT_EQ(BuildSpeechVoiceList(&task), 0);
        const SpeechVoiceList* list = GetSpeechVoiceList();
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->englishCount, 0u);
        // Index 0 is already English, because that section comes first and was just found not to
        // be empty. The loop only replaces it with a plainer voice.
        english_ = 0;
        // A voice of plain English (not a dialect variant) when there is one.
        for (uint32_t i = 0; i < list->englishCount; i++)
            if (list->ids[i] == "gmw/en" || list->ids[i] == "gmw/en-US")
                english_ = int32_t(i);
        output_ = dir_ + "/speech.wav";
    }
    int32_t english_ = 0;
    std::string output_;
};

TEST_F(SpeechSynthesis, HelloWorldBecomesSixteenBitWaveLongerThanHalfASecond)
{
    RecordingTask task;
    KRSpeechJob job{"hello world", output_, english_, 1};
    // The first reported message, if there is one, is added to the failure text.
    ASSERT_EQ(SynthesizeWithSystemVoice(&task, &job), 0) << (task.messages.empty() ? "" : task.messages[0]);
    EXPECT_TRUE(task.messages.empty());
    EXPECT_EQ(Soxi("-t", output_), "wav");
    EXPECT_EQ(Soxi("-b", output_), "16");
    EXPECT_GT(std::stod(Soxi("-D", output_)), 0.5);
    // The temporary AIFF is gone.
    EXPECT_EQ(CacheEntries(), 0u);
}

TEST_F(SpeechSynthesis, SpeakingRateIsOneHundredEightyWordsAMinute)
{
    // Forty words at 180 a minute take about 13 s.
    std::string text;
    for (int i = 0; i < 40; i++)
        text += "word ";
    RecordingTask task;
    KRSpeechJob job{text, output_, english_, 1};
    ASSERT_EQ(SynthesizeWithSystemVoice(&task, &job), 0);
    const double seconds = std::stod(Soxi("-D", output_));
    // Forty words at 180 a minute are 13.3 s; the 40 percent margin on either side accepts 8.0 to
    // 18.7 s.
    EXPECT_GT(seconds, 40 * 60.0 / 180 * 0.6);
    EXPECT_LT(seconds, 40 * 60.0 / 180 * 1.4);
}

TEST_F(SpeechSynthesis, FailuresReportTheirMessageAndLeaveNoFiles)
{
    // Each case has a single thing wrong: the empty text goes with a valid index, and the bad
    // indexes go with valid text. 1 << 30 lies far past the end of any real list.
    const struct
    {
        const char* text;
        int32_t index;
        const char* message;
    } cases[] = {
        {"", 0, "Can't get text to generate speech"},
        {"hello", -1, "Invalid voice index."},
        {"hello", 1 << 30, "Invalid voice index."},
    };
    for (const auto& c : cases) {
        RecordingTask task;
        KRSpeechJob job{c.text, output_, c.index, 1};
        EXPECT_EQ(SynthesizeWithSystemVoice(&task, &job), 2);
        EXPECT_EQ(task.messages, std::vector<std::string>{c.message});
        struct stat st;
        // stat has to fail, which shows that no output file was left behind.
        EXPECT_NE(stat(output_.c_str(), &st), 0);
        EXPECT_EQ(CacheEntries(), 0u);
    }
}

TEST_F(SpeechSynthesis, ACancelReturnsOneAndLeavesNoTemporaryFile)
{
    // Cancels at the first, second and fourth test, to stop the work at different stages. The
    // result must be 1 each time, with neither an output nor a temporary file remaining.
    for (int allowed : {0, 1, 3}) {
        RecordingTask task(allowed);
        KRSpeechJob job{"a sentence long enough to be cut short while it is spoken", output_, english_, 1};
        EXPECT_EQ(SynthesizeWithSystemVoice(&task, &job), 1) << allowed;
        EXPECT_EQ(CacheEntries(), 0u) << allowed;
        struct stat st;
        EXPECT_NE(stat(output_.c_str(), &st), 0) << allowed;
    }
}

TEST(SpeechVoiceList, DisplayNamesOutsideTheListAreEmpty)
{
    RecordingTask task;
    ASSERT_EQ(BuildSpeechVoiceList(&task), 0);
    // Filled beforehand to show that a failed lookup clears the string.
    std::string name = "x";
    EXPECT_FALSE(GetSpeechVoiceDisplayName(-1, &name));
    EXPECT_TRUE(name.empty());
    // The size is the first index outside the list; the last valid one is one less.
    EXPECT_FALSE(GetSpeechVoiceDisplayName(int32_t(GetSpeechVoiceList()->ids.size()), &name));
    ASSERT_TRUE(GetSpeechVoiceDisplayName(0, &name));
    EXPECT_FALSE(name.empty());
}
