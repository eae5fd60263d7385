// The WAV options under Auto in the real program, as a new user meets them:
// an MP3 saved as WAV through Save As, and a 16-bit and a 24-bit WAV edited
// and saved with Ctrl+S, each with fresh settings, through XTest and the
// screen read by tesseract. "Wave Encoder Options" shows the depth the save
// writes, the file holds it (soxi), and the settings the window left behind
// still let a command-line save of a 24-bit WAV keep 24 bits.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

std::string Soxi(const std::string& option, const std::string& path)
{
    std::string out;
    if (!RunMediaTool({"soxi", option, path}, &out))
        return "(soxi failed)";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The words of one row of the window: each text in order left to right,
// `exact` the one that must be a whole word (the number of bits).
bool RowReads(const std::vector<Word>& words, const std::vector<std::string>& texts, size_t exact)
{
    for (const Word& first : words) {
        if (first.text.find(texts[0]) == std::string::npos)
            continue;
        int x = first.x;
        bool all = true;
        for (size_t i = 1; i < texts.size() && all; ++i) {
            const Word* next = nullptr;
            for (const Word& w : words)
                if (std::abs(w.CentreY() - first.CentreY()) <= first.height && w.x > x &&
                    (i == exact ? w.text == texts[i] : w.text.find(texts[i]) != std::string::npos) &&
                    (!next || w.x < next->x))
                    next = &w;
            all = next != nullptr;
            if (next)
                x = next->x;
        }
        if (all)
            return true;
    }
    return false;
}

class WavAutoDepthGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
    }
};

bool Changed(const std::string& path, const struct stat& before)
{
    struct stat now{};
    return stat(path.c_str(), &now) == 0 &&
           (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
            now.st_size != before.st_size);
}

TEST_F(WavAutoDepthGui, AutoShowsAndWritesTheSourcesDepthAndStoresNone)
{
    const struct
    {
        const char* name;
        const char* source;  // made by sox (and lame for the MP3)
        int bits, rate;      // the sox tone's
        bool saveAs;         // Save As to a WAV; else an edit and Ctrl+S
        const char* shown;   // the size under Auto, and soxi -b of the file
    } cases[] = {
        {"an MP3 through Save As", "song.mp3", 16, 44100, true, "16"},
        {"a 16-bit 44.1 kHz WAV, Ctrl+S", "song16.wav", 16, 44100, false, "16"},
        {"a 24-bit 48 kHz WAV, Ctrl+S", "song24.wav", 24, 48000, false, "24"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onscreen::MainWindowSession session; // fresh settings
        std::string why;
        ASSERT_TRUE(session.Prepare(&why)) << why;
        session.snapPrefix = "wav_auto_" + std::to_string(++n) + "_";
        MediaTestFolder& folder = session.folder;
        const std::string tone = folder.File("tone.wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-R", "-n", "-r", std::to_string(c.rate), "-c", "2", "-b",
                                  std::to_string(c.bits), tone, "synth", "4", "sine", "200:3000", "gain", "-3"}));
        std::string source = folder.File(c.source);
        if (c.saveAs) {
            ASSERT_TRUE(RunMediaTool({"lame", "--quiet", "-b", "128", tone, source}));
        } else {
            ASSERT_EQ(rename(tone.c_str(), source.c_str()), 0);
            ASSERT_EQ(Soxi("-b", source), std::to_string(c.bits)) << "the source as made";
        }

        ASSERT_TRUE(session.StartOn(source, &why)) << why;
        const std::string target = c.saveAs ? folder.File("out.wav") : source;
        struct stat before{};
        if (c.saveAs) {
            ASSERT_TRUE(session.SaveAsWave("out.wav", {"Layer", "(*.mp3)"}, &why)) << why;
        } else {
            ASSERT_TRUE(session.DeleteAStretch(4000, &why)) << why;
            ASSERT_EQ(stat(source.c_str(), &before), 0);
            onscreen::Focus(session.main);
            session.input.Tap(XK_s, true);
        }

        // The window's words once it holds still, then its Save.
        bool autoShown = false, sizeShown = false;
        std::string seen;
        const bool saved = session.AnswerUntil(
            "Wave Encoder Options", {"Save"}, [&] { return Changed(target, before); },
            [&](const TopWindow& w) {
                if (autoShown && sizeShown)
                    return;
                onscreen::Within(30000, [&] {
                    const TopWindow at = onscreen::Now(w);
                    const std::vector<Word> words = session.Read(at.x, at.y, at.width, at.height);
                    seen.clear();
                    for (const Word& word : words)
                        seen += (seen.empty() ? "" : " ") + word.text;
                    autoShown = RowReads(words, {"Auto", "(Preserves", "Original", "Format)"}, 0);
                    sizeShown = RowReads(words, {"Sample", "size", c.shown, "bits", "Integer"}, 2);
                    return autoShown && sizeShown;
                });
                session.Snap(session.snapPrefix + "options");
            });
        EXPECT_TRUE(autoShown) << "read: " << seen;
        EXPECT_TRUE(sizeShown) << "no \"" << c.shown << " bits Integer\" as the sample size; read: " << seen;
        ASSERT_TRUE(saved) << "the WAV was not saved";
        EXPECT_EQ(Soxi("-b", target), c.shown);
        EXPECT_EQ(Soxi("-r", target), std::to_string(c.rate));
        session.program.reset();

        // The settings left behind: a 24-bit WAV saved from the command line.
        const std::string deep = folder.File("deep.wav"), out = folder.File("deep_out.wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "24", deep, "synth", "1", "sine",
                                  "440", "gain", "-3"}));
        EXPECT_EQ(savetable::RunProgramIn(session.root, {deep, "-saveas", out, "-exit"}), 0);
        EXPECT_EQ(Soxi("-b", out), "24") << "after the window's Save";
    }
}

} // namespace
