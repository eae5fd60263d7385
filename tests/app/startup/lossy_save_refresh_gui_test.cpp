// Ctrl+S of an MP3 document in the real program, as a new user does it:
// XTest input, X's window list, the screen read by tesseract. The save
// encodes the file again at its own 32 kbit/s; afterwards the message bar
// tells that the file was saved with higher bit-rate compression and offers
// its Preview, and the document is what the file decodes to: saved again as
// WAV through Save As, it is ffmpeg's decode of the MP3 to 2 LSB.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/program_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using onscreen::Shot;
using onscreen::TopWindow;
using onscreen::Word;

std::vector<int16_t> Decode16(const std::string& path)
{
    std::string raw;
    if (!RunMediaTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-"}, &raw))
        return {};
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// "h:mm:ss.mmm" as milliseconds; -1 when the text is no such time.
int64_t ParseTime(const std::string& text)
{
    std::smatch m;
    static const std::regex time(R"((\d+):(\d\d):(\d\d)\.(\d\d\d))");
    if (!std::regex_search(text, m, time))
        return -1;
    return ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 + std::stoll(m[4]);
}

// The time printed right of a label on its row ("Length" after "Sel");
// -1 when none is read there.
int64_t TimeAfter(const std::vector<Word>& words, const std::string& before, const std::string& label)
{
    auto sameRow = [](const Word& a, const Word& b) { return std::abs(a.CentreY() - b.CentreY()) <= a.height; };
    for (const Word& l : words) {
        if (l.text.find(label) == std::string::npos)
            continue;
        if (std::none_of(words.begin(), words.end(), [&](const Word& b) {
                return b.text.find(before) != std::string::npos && sameRow(l, b) && b.x < l.x &&
                       l.x - (b.x + b.width) < 3 * l.height;
            }))
            continue;
        const Word* value = nullptr;
        for (const Word& v : words)
            if (v.x > l.x + l.width - 2 && sameRow(l, v) && ParseTime(v.text) >= 0 && (!value || v.x < value->x))
                value = &v;
        if (value)
            return ParseTime(value->text);
    }
    return -1;
}

class LossySaveRefreshGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        root = folder.File("user");
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        savetable::UseNewUserFolders(root);
    }

    void Snap(const std::string& step)
    {
        Shot shot;
        EXPECT_TRUE(shot.Save(testfonts::SnapshotPath("lossy_save_" + std::to_string(++shots) + "_" + step + ".png")));
    }

    // The largest window of the program named as the program is.
    bool MainWindow(onscreen::Program& program, TopWindow* out)
    {
        bool found = false;
        for (const TopWindow& w : program.Windows())
            if (w.name == "Klangor" && (!found || w.width * w.height > out->width * out->height)) {
                *out = w;
                found = true;
            }
        return found;
    }

    std::vector<TopWindow> OtherWindows(onscreen::Program& program, const TopWindow& main)
    {
        std::vector<TopWindow> others;
        for (const TopWindow& w : program.Windows())
            if (w.id != main.id)
                others.push_back(w);
        return others;
    }

    std::vector<Word> Read(int x, int y, int width, int height)
    {
        Shot shot;
        return onscreen::ReadWords(shot, x, y, width, height, folder.File(""));
    }

    // Every word of the list read on one line of the window (or part of the
    // screen); `seen` gets the words of the last read.
    bool AwaitLine(const std::vector<std::string>& texts, const TopWindow& w, int guardMs = 30000,
                   std::string* seen = nullptr)
    {
        return onscreen::Within(guardMs, [&] {
            const TopWindow at = onscreen::Now(w);
            const std::vector<Word> words = Read(at.x, at.y, at.width, at.height);
            if (seen) {
                seen->clear();
                for (const Word& word : words)
                    *seen += (seen->empty() ? "" : " ") + word.text;
            }
            for (const Word& first : words) {
                if (first.text.find(texts[0]) == std::string::npos)
                    continue;
                bool all = true;
                for (const std::string& t : texts)
                    all = all && std::any_of(words.begin(), words.end(), [&](const Word& o) {
                              return o.line == first.line && o.text.find(t) != std::string::npos;
                          });
                if (all)
                    return true;
            }
            return false;
        });
    }

    // Until done, clicks in each window of the program named `window` the
    // first of the answers read in it, once it is drawn and holds still.
    bool AnswerUntil(onscreen::Program& program, const TopWindow& main, const std::string& window,
                     const std::vector<std::string>& answers, const std::function<bool()>& done)
    {
        return onscreen::Within(60000, [&] {
            std::vector<TopWindow> others;
            for (const TopWindow& w : OtherWindows(program, main))
                if (w.name == window)
                    others.push_back(w);
            if (others.empty())
                return done();
            for (TopWindow& w : others) {
                if (!onscreen::AwaitSettled(w))
                    continue;
                const std::vector<Word> words = Read(w.x, w.y, w.width, w.height);
                for (const std::string& answer : answers)
                    if (const Word* button = onscreen::FindWord(words, answer)) {
                        Snap("answer_" + answer);
                        input.Click(button->CentreX(), button->CentreY());
                        onscreen::Within(10000, [&] {
                            for (const TopWindow& o : OtherWindows(program, main))
                                if (o.id == w.id)
                                    return false;
                            return true;
                        });
                        return false;
                    }
            }
            return false;
        });
    }

    xtest::Input input;
    MediaTestFolder folder;
    std::string root;
    int shots = 0;
};

// The file's time or size moved since before.
bool Changed(const std::string& path, const struct stat& before)
{
    struct stat now{};
    return stat(path.c_str(), &now) == 0 &&
           (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
            now.st_size != before.st_size);
}

TEST_F(LossySaveRefreshGui, CtrlSOfAnMp3ShowsTheNoticeAndLeavesTheDocumentAsTheFileDecodes)
{
    // 11,025 Hz stereo: B = 352 kbit/s, above 320, so the save always
    // decodes again; at this rate a 32 kbit/s frame has room for the
    // encoder's information frame, which gives decoders one length.
    const std::string tone = folder.File("tone.wav"), song = folder.File("song.mp3");
    ASSERT_TRUE(RunMediaTool({"sox", "-R", "-n", "-r", "11025", "-c", "2", "-b", "16", tone, "synth", "4", "sine",
                              "200:3000", "tremolo", "5", "60", "gain", "-3"}));
    ASSERT_TRUE(RunMediaTool({"lame", "--quiet", "-b", "32", "--resample", "11.025", tone, song}));

    onscreen::Program program({song});
    ASSERT_GT(program.Pid(), 0);
    TopWindow main;
    ASSERT_TRUE(onscreen::Within(30000, [&] { return MainWindow(program, &main); })) << "no main window";
    // The first-start page covers the main window; a click passes it.
    TopWindow page;
    ASSERT_TRUE(onscreen::Within(20000, [&] {
        for (const TopWindow& w : OtherWindows(program, main))
            if (w.width >= main.width / 2 && w.height >= main.height / 2) {
                page = w;
                return true;
            }
        return false;
    })) << "no first-start page";
    ASSERT_TRUE(onscreen::AwaitSettled(page)) << "the first-start page was never drawn";
    input.Click(page.x + page.width / 2, page.y + page.height / 2);
    ASSERT_TRUE(onscreen::Within(10000, [&] {
        for (const TopWindow& w : OtherWindows(program, main))
            if (w.id == page.id)
                return false;
        return true;
    })) << "the page stayed";
    ASSERT_TRUE(MainWindow(program, &main));
    ASSERT_TRUE(AwaitLine({"song.mp3"}, {0, "", main.x, main.y, main.width, 250})) << "no tab \"song.mp3\"";
    Snap("opened");

    // An edit: a stretch of the middle dragged over and deleted, so the
    // document is no longer what its file holds.
    onscreen::Focus(main);
    const int y = main.y + main.height / 2;
    input.MoveTo(main.x + main.width * 3 / 10, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
    input.Button(1, true);
    for (int x = main.x + main.width * 3 / 10; x < main.x + main.width / 2; x += 20) {
        input.MoveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(15)); // fixed wait: paces the drag's motion
    }
    input.MoveTo(main.x + main.width / 2, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
    input.Button(1, false);
    auto statusTime = [&](const char* before) {
        return TimeAfter(Read(main.x, main.y + main.height - 120, main.width / 2, 100), before, "Length");
    };
    const bool selected = onscreen::Within(10000, [&] { return statusTime("Sel") > 0; });
    Snap("selected");
    ASSERT_TRUE(selected) << "no selection";
    input.Tap(XK_Delete);
    const bool deleted = onscreen::Within(10000, [&] {
        const int64_t ms = statusTime("File");
        return ms > 0 && ms < 4000;
    });
    Snap("edited");
    ASSERT_TRUE(deleted) << "the length did not follow the delete";

    // Ctrl+S: the MP3 options open with the file's own 32 kbit/s; Save.
    struct stat before{};
    ASSERT_EQ(stat(song.c_str(), &before), 0);
    onscreen::Focus(main);
    input.Tap(XK_s, true);
    EXPECT_TRUE(AnswerUntil(program, main, "MP3 Encoder Options", {"Save"}, [&] { return Changed(song, before); }))
        << "the file was not saved";
    Snap("saved");
    EXPECT_EQ(ProbeAudioStream(song, "codec_name,sample_rate,channels"), "mp3,11025,2");
    EXPECT_EQ(ProbeAudioStream(song, "bit_rate"), "32000");

    // The notice word for word, and right of it the link "Preview", on the
    // message bar.
    std::string seen;
    const bool notice = onscreen::Within(30000, [&] {
        // The bar: the rows of the lower half that are mostly blue.
        Shot shot;
        int top = -1, bottom = -1;
        for (int y = main.y + main.height / 2; y < main.y + main.height; ++y) {
            int blue = 0, all = 0;
            for (int x = main.x; x < main.x + main.width; x += 8, ++all) {
                const auto p = shot.At(x, y);
                // The bar's blue, not the waveform's cyan.
                blue += p[2] > 150 && p[2] > p[0] + 60 && p[2] > p[1] + 60;
            }
            if (blue * 10 >= all * 7) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top < 0 || bottom - top < 10)
            return false;
        // The link: the white button on the bar, found on a row above its
        // word as the longest white run.
        int linkLeft = -1, linkRight = -1, linkTop = -1;
        for (int y = top + 2; y <= (top + bottom) / 2 && linkRight - linkLeft <= 40; ++y) {
            linkTop = y;
            int runLeft = -1;
            for (int x = main.x; x <= main.x + main.width; ++x) {
                const auto p = shot.At(x, y);
                const bool white = x < main.x + main.width && p[0] > 225 && p[1] > 225 && p[2] > 225;
                if (white && runLeft < 0)
                    runLeft = x;
                if (!white && runLeft >= 0) {
                    if (x - 1 - runLeft > linkRight - linkLeft) {
                        linkLeft = runLeft;
                        linkRight = x - 1;
                    }
                    runLeft = -1;
                }
            }
        }
        if (linkLeft < 0 || linkRight - linkLeft <= 40)
            return false;
        // Inside the button's frame, from its first white row down the left edge.
        auto white = [&](int x, int y) {
            const auto p = shot.At(x, y);
            return p[0] > 225 && p[1] > 225 && p[2] > 225;
        };
        int linkBottom = linkTop;
        while (linkBottom < bottom && white(linkLeft + 1, linkBottom + 1))
            ++linkBottom;
        seen.clear();
        for (const Word& w : onscreen::ReadWords(shot, main.x, top, linkLeft - 14 - main.x, bottom - top + 1, folder.File("")))
            seen += (seen.empty() ? "" : " ") + w.text;
        seen += " |";
        for (const Word& w : onscreen::ReadWords(shot, linkLeft + 1, linkTop, linkRight - linkLeft - 1,
                                                      linkBottom - linkTop + 1, folder.File("")))
            seen += " " + w.text;
        return seen == "Your file has been saved with higher bitrate compression. To listen to the saved file click "
                       "Preview. | Preview";
    });
    Snap("notice");
    EXPECT_TRUE(notice) << "no higher-bit-rate notice with its Preview link; read: " << seen;

    // The document as it now is, through Save As to a WAV beside the file.
    const std::string copy = folder.File("now.wav");
    onscreen::Focus(main);
    input.Tap(XK_s, true, true);
    TopWindow panel;
    ASSERT_TRUE(onscreen::Within(20000, [&] {
        for (const TopWindow& w : OtherWindows(program, main))
            if (w.name == "Save Audio File As") {
                panel = w;
                return true;
            }
        return false;
    })) << "no Save As panel";
    ASSERT_TRUE(onscreen::AwaitSettled(panel));
    onscreen::Focus(panel);
    input.Tap(XK_a, true);
    input.Type("now.wav");
    // The type follows the document ("MPEG Layer-3"); a type's own extension
    // would be added to the name, so the type becomes "Wave".
    std::vector<Word> words;
    const Word* type = nullptr;
    onscreen::Within(10000, [&] {
        const TopWindow at = onscreen::Now(panel);
        words = Read(at.x, at.y, at.width, at.height);
        type = onscreen::FindWord(words, "Layer");
        if (!type)
            type = onscreen::FindWord(words, "(*.mp3)");
        return type != nullptr;
    });
    ASSERT_NE(type, nullptr) << "no file type pop-up";
    // A click on the pop-up opens its list, a window of its own over the
    // panel that takes the keys; the first type is "Wave".
    const int typeX = type->CentreX(), typeY = type->CentreY();
    ASSERT_TRUE(onscreen::AwaitReadyForInput(input, panel, typeX, typeY))
        << "the Save As panel is not under the pointer with the focus; "
        << onscreen::SaveGuardEvidence("lossy_save_panel_not_ready");
    std::vector<unsigned long> shown;
    for (const TopWindow& w : onscreen::TopWindows())
        shown.push_back(w.id);
    input.Click(typeX, typeY);
    // The largest new window on the screen (GTK also maps a small one off it).
    TopWindow list;
    ASSERT_TRUE(onscreen::Within(10000, [&] {
        bool found = false;
        for (const TopWindow& w : onscreen::TopWindows())
            if (w.x >= 0 && w.y >= 0 && w.width > 1 && w.height > 1 &&
                std::find(shown.begin(), shown.end(), w.id) == shown.end() &&
                (!found || w.width * w.height > list.width * list.height)) {
                list = w;
                found = true;
            }
        return found;
    })) << "the file type list did not open; " << onscreen::SaveGuardEvidence("lossy_save_no_type_list");
    ASSERT_TRUE(onscreen::AwaitSettled(list))
        << "the file type list did not settle; " << onscreen::SaveGuardEvidence("lossy_save_type_list_unsettled");
    input.Tap(XK_Home);
    input.Tap(XK_Return);
    Snap("types");
    std::string typeSeen;
    const bool wave = AwaitLine({"Wave", "(*.wav)"}, panel, 20000, &typeSeen);
    Snap("wave");
    ASSERT_TRUE(wave) << "the type did not become Wave; read: " << typeSeen;
    // The panel's Save button: the word "Save" not on the title's line.
    const Word* save = nullptr;
    ASSERT_TRUE(onscreen::Within(10000, [&] {
        const TopWindow at = onscreen::Now(panel);
        words = Read(at.x, at.y, at.width, at.height);
        save = nullptr;
        for (const Word& w : words)
            if (w.text == "Save" && std::none_of(words.begin(), words.end(), [&](const Word& o) {
                    return o.line == w.line && o.text == "Audio";
                }))
                save = &w;
        return save != nullptr;
    })) << "no Save button in the panel";
    input.Click(save->CentreX(), save->CentreY());
    struct stat none{};
    EXPECT_TRUE(AnswerUntil(program, main, "Wave Encoder Options", {"Save"}, [&] { return Changed(copy, none); }))
        << "the WAV was not saved";
    Snap("copied");

    const std::vector<int16_t> want = Decode16(song), got = Decode16(copy);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size()) << "frames " << got.size() / 2 << " of " << want.size() / 2;
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
    EXPECT_LE(worst, 2) << "the document is not the saved file's decode";
}

} // namespace
