// espeak-ng behind the speech interface: locale matching, display names of
// voices, their ordering, and speaking with the end signalled through a pipe.

#include "platform/speech/speech_synth.h"
#include "tests/installed_package.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <clocale>

using namespace platform::speech;

TEST(VoiceLocales, MatchByLanguageAndRegionWhenBothHaveOne)
{
    // A missing region matches any region, as in "en_US" with "en", but an empty language matches
    // nothing, not even itself: "_US" with "_US" is false. Case, the separator and parts after the
    // region do not count.
    struct Case
    {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"en_US", "en-us", true},   {"en_US", "en", true}, {"en_US", "EN_us", true},
        {"en_US", "en_GB", false},  {"en", "en_GB", true}, {"", "en", false},
        {"en", "", false},          {"", "", false},       {"de_DE", "en_US", false},
        {"en-US-x", "en_us", true}, {"_US", "_US", false},
    };
    // Each pair is tried both ways round, since the match must be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(VoiceLocalesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
        EXPECT_EQ(VoiceLocalesMatch(c.b, c.a), c.match) << c.b << " / " << c.a;
    }
    EXPECT_EQ(VoiceLocaleLanguage("EN_us"), "en");
    EXPECT_EQ(VoiceLocaleRegion("EN_us"), "us");
    EXPECT_EQ(VoiceLocaleRegion("en"), "");
    // The region is simply the second part in lower case, even where that part is a script and a
    // country follows.
    EXPECT_EQ(VoiceLocaleRegion("zh-Hant-TW"), "hant");
}

TEST(VoiceNames, TheLanguageIsAddedUnlessTheNameHoldsIt)
{
    // Names from the ISO 639 tables in the C locale's messages.
    ASSERT_EQ(LanguageDisplayName("en"), "English");
    EXPECT_EQ(LanguageDisplayName("deu"), "German");
    // An unknown code gives an empty name, which callers can test for.
    EXPECT_EQ(LanguageDisplayName("qqq"), "");
    // The name is searched without regard to case, so "my ENGLISH voice" gets no suffix. An empty
    // or unknown locale leaves the bare name, without empty brackets.
    struct Case
    {
        const char* name;
        const char* locale;
        const char* shown;
    } cases[] = {
        {"Alex", "en_US", "Alex [English]"},
        {"English (America)", "en-us", "English (America)"},
        {"my ENGLISH voice", "en_GB", "my ENGLISH voice"},
        {"Anna", "de-DE", "Anna [German]"},
        {"Anna", "", "Anna"},
        {"Anna", "qqq-xx", "Anna"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceDisplayName(c.name, c.locale), c.shown) << c.name << " " << c.locale;

    // The current locale's messages name the language.
    const std::string saved = setlocale(LC_MESSAGES, nullptr);
    KLANGOR_NEED_PACKAGE(setlocale(LC_MESSAGES, "de_DE.UTF-8"), "the de_DE.UTF-8 locale");
    EXPECT_EQ(LanguageDisplayName("en"), "Englisch");
    EXPECT_EQ(VoiceDisplayName("Alex", "en_US"), "Alex [Englisch]");
    // "Englische" contains "Englisch", so a part of a word is enough to leave the suffix out.
    EXPECT_EQ(VoiceDisplayName("Englische Stimme", "en_US"), "Englische Stimme");
    // The locale belongs to the whole process, so later tests would see German names without this.
    // The saved name is a copy because a later setlocale call may overwrite the string it
    // returned.
    setlocale(LC_MESSAGES, saved.c_str());
}

TEST(VoiceNames, InstalledVoicesAreListedNamedAndOrderedByName)
{
    const std::vector<Voice> voices = ListVoices();
    ASSERT_FALSE(voices.empty()) << "espeak-ng-data is not installed";
    // Points into voices, which must stay unchanged while it is used. With several en-us voices
    // the last one stands.
    const Voice* english = nullptr;
    for (const Voice& v : voices)
        if (v.locale == "en-us")
            english = &v;
    ASSERT_NE(english, nullptr);
    const std::string shown = GetVoiceDisplayName(english->identifier.c_str());
    EXPECT_EQ(shown, VoiceDisplayName(english->name, english->locale));
    EXPECT_NE(shown.find(english->name), std::string::npos);
    // Null and an unknown identifier both give an empty text.
    EXPECT_EQ(GetVoiceDisplayName(nullptr), "");
    EXPECT_EQ(GetVoiceDisplayName("no/such-voice"), "");

    Voice a{"1", true, "alpha", ""}, b{"2", true, "Beta", ""}, upper{"3", true, "ALPHA", ""},
        none{"4", false, "", ""};
    EXPECT_EQ(CompareVoicesByName(a, b), -1);
    EXPECT_EQ(CompareVoicesByName(b, a), 1);
    // Case is ignored, so these names compare as equal.
    EXPECT_EQ(CompareVoicesByName(a, upper), 0);
    EXPECT_EQ(CompareVoicesByName(none, a), -1);
    // Two empty names are equal although the second fields differ, so only the names decide here.
    EXPECT_EQ(CompareVoicesByName(none, Voice{"5", true, "", ""}), 0);
}

TEST(SpeechSynthesizer, SpeaksAndSignalsTheEndWithOneByte)
{
    int fds[2];
    // Non-blocking, so the read at the end returns an error instead of hanging if no byte was
    // written.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    {
        auto synth = SpeechSynthesizer::Create();
        ASSERT_NE(synth, nullptr);
        EXPECT_GT(synth->SampleRate(), 8000);
        // One at a time.
        EXPECT_EQ(SpeechSynthesizer::Create(), nullptr);
        EXPECT_TRUE(synth->SetVoice("en-us"));
        // Atomic, so the callback may add samples on another thread than the one that reads the
        // totals.
        std::atomic<int64_t> samples{0};
        std::atomic<int> peak{0};
        LSpeechSynthesizerDelegate delegate(fds[1]);
        ASSERT_TRUE(synth->Speak(
            "Hello world.",
            [&](const int16_t* s, int n) {
                samples += n;
                // Widened to int before taking the absolute value, because 32768 does not fit in
                // int16_t.
                for (int i = 0; i < n; i++)
                    peak = std::max(peak.load(), std::abs(int(s[i])));
            },
            &delegate));
        pollfd p{fds[0], POLLIN, 0};
        // The byte sent by the delegate makes the read end ready. Waiting for it comes first,
        // since the totals below are final only after speaking ends.
        ASSERT_EQ(poll(&p, 1, 10000), 1) << "no end of speaking";
        // A third of a second at least, and not silence.
        EXPECT_GT(samples.load(), synth->SampleRate() / 3);
        EXPECT_GT(peak.load(), 1000);
        // The delegate is declared after the synthesizer and so destroyed before it. Stopping
        // first ends the speaking while both still exist.
        synth->Stop();
    }
    char bytes[4];
    // Read after the synthesizer is gone and with room for four bytes, so a second signal, even
    // one from stopping, would show as a count of 2.
    EXPECT_EQ(read(fds[0], bytes, sizeof bytes), 1);
    // Without a pipe nothing is written and nothing fails.
    LSpeechSynthesizerDelegate(-1).speechSynthesizerDidFinishSpeaking();
    close(fds[0]);
    close(fds[1]);
    // Free again once the first is gone.
    EXPECT_NE(SpeechSynthesizer::Create(), nullptr);
}
