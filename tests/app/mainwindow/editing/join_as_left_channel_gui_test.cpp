// "Join as left channel to" in the real program, as a person reaches it:
// first.wav (440 Hz) open, a new mono file recording from a private sound
// server's null sink, then second.wav (1 kHz) handed over by a second start;
// with first.wav's tab picked, the Home tab's Join drop-down offers the mono
// files but not the one being recorded, and its row "second.wav" makes a
// stereo file whose left channel is first.wav and right channel second.wav
// (names longer than "first.wav", which tesseract misreads on a tab), sample
// for sample as sox reads the saved
// file (the recording window counts among the mono windows, so a row
// numbered past it must still name its own file).

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"
#include "tests/platform/audio/sound_server_helper.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

class JoinAsLeftChannelOnScreen : public testing::Test
{
public:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
    }

    // The tab whose label reads `text`, read in the band of the tab row
    // (more around it spoils the reading); a label's words are those less
    // than a space apart. Only letters and digits count, as tesseract reads
    // dots, "_" and the "*" of a modified file's tab in more than one way
    // and may take the close cross before it into the label; a digit after
    // the text makes another label ("Untitled_1" is not "Untitled").
    bool AwaitTab(const std::string& text, Word* tab, int guardMs = 30000)
    {
        auto plain = [](const std::string& t) {
            std::string out;
            for (char c : t)
                if (std::isalnum((unsigned char)c))
                    out += char(std::tolower((unsigned char)c));
            return out;
        };
        const std::string wanted = plain(text);
        auto matches = [&](const std::string& label) {
            const std::string l = plain(label);
            const size_t at = l.find(wanted);
            return at != std::string::npos && at <= 1 &&
                   (at + wanted.size() == l.size() || !std::isdigit((unsigned char)l[at + wanted.size()]));
        };
        const TopWindow& m = session.main;
        std::string seen;
        int tries = 0;
        const bool found = onscreen::Within(guardMs, [&] {
            // Bands of a few heights in turn: tesseract reads one tab's
            // label in one and another's in another.
            const int turn = tries++ % 4;
            const bool band = tabRow > 0 && turn > 0;
            const int half = 6 + 8 * turn;
            const int y = band ? tabRow - half : m.y, height = band ? 2 * half : 250;
            std::vector<Word> words = session.Read(m.x, y, m.width, height);
            std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
                return a.line != b.line ? a.line < b.line : a.x < b.x;
            });
            seen.clear();
            for (size_t i = 0; i < words.size(); ++i) {
                Word label = words[i];
                std::string joined = label.text;
                while (i + 1 < words.size() && words[i + 1].line == label.line &&
                       words[i + 1].x - (label.x + label.width) < label.height) {
                    joined += " " + words[++i].text;
                    label.width = words[i].x + words[i].width - label.x;
                }
                seen += "[" + joined + "] ";
                if (matches(joined)) {
                    *tab = label;
                    return true;
                }
            }
            return false;
        });
        if (!found) {
            session.Snap("join_no_tab_" + text);
            ADD_FAILURE() << "no tab \"" << text << "\"; read: " << seen;
        } else if (tabRow <= 0) {
            tabRow = tab->CentreY();
        }
        return found;
    }

    // A click on the tab, then `inFront` holds (what the file's window
    // shows).
    bool PickTab(const std::string& text, const std::function<bool()>& inFront, const std::string& what)
    {
        Word tab;
        if (!AwaitTab(text, &tab))
            return false;
        session.input.Click(tab.CentreX(), tab.CentreY());
        if (onscreen::Within(30000, inFront))
            return true;
        session.Snap("join_tab_" + text);
        ADD_FAILURE() << "with the tab \"" << text << "\" picked: " << what;
        return false;
    }

    // The face of the tab in front, just inside a label's left end (the
    // status bar is no sign: it keeps the recording's length).
    std::array<uint8_t, 3> FaceBeside(const Word& label)
    {
        onscreen::Shot shot;
        const auto c = shot.At(label.x - 3, label.CentreY());
        return {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
    }

    std::array<uint8_t, 3> frontFace{};

    // A press on the row of the open menu whose words hold text; the window
    // it opens in *opened when one maps.
    bool PressRow(const TopWindow& menu, const std::string& text, TopWindow* opened, int guardMs)
    {
        Word row;
        if (!session.AwaitWord(text, menu.x, menu.y, menu.width, menu.height, &row, 5000))
            return false;
        const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
        session.input.Click(row.CentreX(), row.CentreY());
        return onscreen::MainWindowSession::AwaitNewWindow(before, guardMs, opened);
    }

    onscreen::MainWindowSession session;
    int tabRow = 0; // the tab labels' middle, once one is read
};

TEST_F(JoinAsLeftChannelOnScreen, TheNamedFileBecomesTheRightChannelPastARecordingWindow)
{
    SystemAudioPath sound; // a private server with a null sink, whose monitor is recorded
    ASSERT_TRUE(sound.HasServer()) << "no sound server to record from (the project installs pulseaudio)";
    // New files are mono and safe record mode is off (it refuses other
    // commands while a take runs, the save among them), as a person chose
    // on an earlier run; left unset, the mode is a variant drawn at random.
    const std::string config = session.root + "/config";
    ASSERT_TRUE(mkdir(config.c_str(), 0700) == 0 || errno == EEXIST);
    ASSERT_TRUE(onscreen::MainWindowSession::WriteText(
        config + "/com.orvosoftware.klangor.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Settings/DefaultChannels</key>\n\t<string>1</string>\n"
        "\t<key>Record/Safe</key>\n\t<string>0</string>\n</dict>\n</plist>\n"));
    const std::string a = session.folder.File("first.wav"), b = session.folder.File("second.wav");
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", a, "synth", "2", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", b, "synth", "2", "sine", "1000", "vol", "0.5"}));
    const std::vector<int16_t> left = SoxSamples16(a), right = SoxSamples16(b);
    ASSERT_EQ(left.size(), size_t(2 * 44100));
    ASSERT_EQ(right.size(), left.size());
    ASSERT_NE(left, right);

    std::string why;
    ASSERT_TRUE(session.StartOn(a, &why)) << why;
    Word tab;
    ASSERT_TRUE(AwaitTab("first.wav", &tab));
    frontFace = FaceBeside(tab);
    // A new file (mono, on a tab of its own), then F5 records into it.
    Word untitled;
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main,
                                             session.main.x + session.main.width / 2,
                                             session.main.y + session.main.height - 8));
    session.input.Tap(XK_n, true);
    ASSERT_TRUE(AwaitTab("Untitled_1", &untitled)) << "no new file";
    // second.wav, opened by a second start, which hands it to this one.
    {
        onscreen::Program second({b});
        ASSERT_TRUE(onscreen::Within(30000, [&] { return second.Exited(); })) << "the second start stayed";
    }
    ASSERT_TRUE(AwaitTab("second.wav", &tab)) << "second.wav was not opened";
    // An empty file's window says how to record into it.
    const TopWindow& m = session.main;
    Word hint;
    ASSERT_TRUE(PickTab(
        "Untitled_1",
        [&] {
            return session.AwaitWord("F5", m.x + m.width / 4, m.y + m.height / 4, m.width / 2, m.height / 2,
                                     &hint, 1);
        },
        "no \"Push F5 to start recording\""));
    onscreen::Focus(session.main);
    session.input.Tap(XK_F5);
    // The take grows on the status bar.
    int64_t first = -1;
    const bool recording = onscreen::Within(30000, [&] {
        const int64_t ms = session.StatusTime("File");
        if (ms <= 500)
            return false;
        if (first < 0)
            first = ms;
        return ms > first;
    });
    session.Snap("join_recording");
    ASSERT_TRUE(recording) << "the new file did not grow: no recording";
    Word firstTab;
    ASSERT_TRUE(AwaitTab("first.wav", &firstTab));
    ASSERT_TRUE(PickTab(
        "first.wav", [&] { return FaceBeside(firstTab) == frontFace; }, "its tab is not drawn in front"));

    // Home > Join > "Join as left channel to" > "second.wav".
    const std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
    ASSERT_TRUE(session.PressHomeButton("Join", &why)) << why;
    TopWindow menu, files, progress;
    ASSERT_TRUE(onscreen::MainWindowSession::AwaitNewWindow(before, 5000, &menu)) << "no Join menu";
    ASSERT_TRUE(PressRow(menu, "left", &files, 5000)) << "no \"Join as left channel to\" submenu";
    // The mono files, not the one being recorded.
    std::string seen;
    const bool listed = onscreen::Within(15000, [&] {
        const std::vector<Word> words = session.Read(files.x, files.y, files.width, files.height);
        seen.clear();
        for (const Word& w : words)
            seen += w.text + " ";
        return onscreen::FindWord(words, "first.wav") && onscreen::FindWord(words, "second.wav");
    });
    session.Snap("join_files");
    ASSERT_TRUE(listed) << "read: " << seen;
    EXPECT_EQ(seen.find("Untitled"), std::string::npos) << "the file being recorded is offered: " << seen;
    PressRow(files, "second.wav", &progress, 1000);
    ASSERT_TRUE(AwaitTab("Untitled", &untitled, 60000)) << "no joined file";

    // Saved as Wave under a name of its own, in the folder the panel offers
    // first (the home's music folder).
    const std::string joined = session.root + "/Music/joined.wav";
    // The key goes once the main window has the pointer (on its status bar)
    // and the keyboard; a busy machine may still lose it, so a panel that
    // never came is asked for again.
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        ASSERT_TRUE(
            onscreen::AwaitReadyForInput(session.input, session.main, m.x + m.width / 2, m.y + m.height - 8));
        asked = session.SaveAsWave("joined.wav", {"Wave", "(*.wav)"}, &why);
        if (!asked && why != "no Save As panel")
            break;
    }
    ASSERT_TRUE(asked) << why << "; " << onscreen::SaveGuardEvidence("join_no_save_panel");
    struct stat st
    {
    };
    ASSERT_TRUE(session.AnswerUntil(
        "Wave Encoder Options", {"Save"},
        [&] { return stat(joined.c_str(), &st) == 0 && st.st_size > 0 && !SoxSamples16(joined).empty(); }))
        << "the joined file was not saved; " << onscreen::SaveGuardEvidence("join_not_saved");

    std::string channels;
    ASSERT_TRUE(RunMediaTool({"soxi", "-c", joined}, &channels));
    EXPECT_EQ(channels, "2\n");
    struct Case
    {
        const char* channel;
        const std::vector<int16_t>& expected;
        const char* source;
    } cases[] = {{"1", left, "first.wav"}, {"2", right, "second.wav"}};
    for (const Case& c : cases) {
        const std::string one = session.folder.File(std::string("channel") + c.channel + ".wav");
        ASSERT_TRUE(RunMediaTool({"sox", joined, one, "remix", c.channel}));
        EXPECT_TRUE(SoxSamples16(one) == c.expected) << "channel " << c.channel << " is not " << c.source;
    }
}

} // namespace
