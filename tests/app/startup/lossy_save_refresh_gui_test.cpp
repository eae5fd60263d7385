// Ctrl+S of an MP3 document in the real program, as a new user does it:
// XTest input, X's window list, the screen read by tesseract. The save
// encodes the file again at its own 32 kbit/s; afterwards the message bar
// tells that the file was saved with higher bit-rate compression and offers
// its Preview, and the document is what the file decodes to: saved again as
// WAV through Save As, it is ffmpeg's decode of the MP3 to 2 LSB.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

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

class LossySaveRefreshGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
        session.snapPrefix = "lossy_save_";
    }

    void Snap(const std::string& step) { session.Snap("lossy_save_" + std::to_string(++shots) + "_" + step); }

    onscreen::MainWindowSession session;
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
    MediaTestFolder& folder = session.folder;
    xtest::Input& input = session.input;
    const std::string tone = folder.File("tone.wav"), song = folder.File("song.mp3");
    ASSERT_TRUE(RunMediaTool({"sox", "-R", "-n", "-r", "11025", "-c", "2", "-b", "16", tone, "synth", "4", "sine",
                              "200:3000", "tremolo", "5", "60", "gain", "-3"}));
    ASSERT_TRUE(RunMediaTool({"lame", "--quiet", "-b", "32", "--resample", "11.025", tone, song}));

    std::string why;
    ASSERT_TRUE(session.StartOn(song, &why)) << why;
    const TopWindow& main = session.main;
    Snap("opened");

    // An edit, so the document is no longer what its file holds.
    ASSERT_TRUE(session.DeleteAStretch(4000, &why)) << why;

    // Ctrl+S: the MP3 options open with the file's own 32 kbit/s; Save.
    struct stat before{};
    ASSERT_EQ(stat(song.c_str(), &before), 0);
    onscreen::Focus(main);
    input.Tap(XK_s, true);
    EXPECT_TRUE(session.AnswerUntil("MP3 Encoder Options", {"Save"}, [&] { return Changed(song, before); }))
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

    // The document as it now is, through Save As to a WAV beside the file;
    // the type follows the document ("MPEG Layer-3") until switched.
    const std::string copy = folder.File("now.wav");
    ASSERT_TRUE(session.SaveAsWave("now.wav", {"Layer", "(*.mp3)"}, &why)) << why;
    struct stat none{};
    EXPECT_TRUE(session.AnswerUntil("Wave Encoder Options", {"Save"}, [&] { return Changed(copy, none); }))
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
