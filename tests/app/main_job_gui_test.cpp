// The main job end to end, as a new user does it: the real program started
// on a sox-made song with fresh settings, driven only by X input (XTest),
// watched only through X (window places, screen pixels, tesseract reading
// the screen), the sound it plays recorded from the sound server, and what
// it saved read back by sox. Every step waits for what it needs to see and
// leaves a screenshot in the run's keep folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/program_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/platform/audio/sound_server_helper.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using onscreen::Shot;
using onscreen::TopWindow;
using onscreen::Word;

constexpr int kRate = 44100;
constexpr int64_t kFrames = 10 * kRate;

// "h:mm:ss.mmm" as milliseconds; -1 when the text is no such time.
int64_t ParseTime(const std::string& text)
{
    std::smatch m;
    static const std::regex time(R"((\d+):(\d\d):(\d\d)\.(\d\d\d))");
    if (!std::regex_search(text, m, time))
        return -1;
    return ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 1000 + std::stoll(m[4]);
}

// The displays' conversion of frames to whole milliseconds.
int64_t FramesToMs(int64_t frames)
{
    return frames * 1000 / kRate;
}

class MainJobGui : public testing::Test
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
        EXPECT_TRUE(shot.Save(testfonts::SnapshotPath("main_job_" + std::to_string(++shots) + "_" + step + ".png")));
    }

    // The program's main window: its largest one with the program's name.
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

    // Windows of the program other than the main window, front last.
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

    // Waits for a word in a part of the screen.
    bool AwaitWord(const std::string& text, int x, int y, int width, int height, Word* out, int guardMs = 20000)
    {
        return onscreen::Within(guardMs, [&] {
            const std::vector<Word> words = Read(x, y, width, height);
            const Word* w = onscreen::FindWord(words, text);
            if (w)
                *out = *w;
            return w != nullptr;
        });
    }

    // The time printed right of a label word on its row ("Length" after
    // "Sel" ...); -1 when none is read there.
    static int64_t TimeAfter(const std::vector<Word>& words, const std::string& before, const std::string& label)
    {
        auto sameRow = [](const Word& a, const Word& b) { return std::abs(a.CentreY() - b.CentreY()) <= a.height; };
        for (const Word& l : words) {
            if (l.text.find(label) == std::string::npos)
                continue;
            if (!before.empty() && std::none_of(words.begin(), words.end(), [&](const Word& b) {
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

    // The window list and the screen, for a step that did not come.
    void Record(onscreen::Program& program, const std::string& step)
    {
        Snap(step);
        for (const TopWindow& w : program.Windows())
            ADD_FAILURE() << step << ": window 0x" << std::hex << w.id << std::dec << " \"" << w.name << "\" at "
                          << w.x << "," << w.y << " " << w.width << "x" << w.height;
    }

    void Drag(int x1, int x2, int y)
    {
        input.MoveTo(x1, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
        input.Button(1, true);
        for (int x = x1; x < x2; x += 20) {
            input.MoveTo(x, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(15)); // fixed wait: paces the drag's motion
        }
        input.MoveTo(x2, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
        input.Button(1, false);
    }

    // Answers the windows a command opens with the first button named in
    // answers, until the condition holds and none is left.
    bool AnswerUntil(onscreen::Program& program, const TopWindow& main, const std::vector<std::string>& answers,
                     const std::function<bool()>& done)
    {
        return onscreen::Within(30000, [&] {
            const std::vector<TopWindow> others = OtherWindows(program, main);
            if (others.empty())
                return done();
            for (const TopWindow& w : others) {
                TopWindow now = w;
                if (!onscreen::AwaitSettled(now)) // at its final place and size, and drawn
                    continue;
                const std::vector<Word> words = Read(now.x, now.y, now.width, now.height);
                for (const std::string& answer : answers)
                    if (const Word* button = onscreen::FindWord(words, answer)) {
                        Snap("answer_" + answer);
                        input.Click(button->CentreX(), button->CentreY());
                        // Answered once: the window goes before anything is read again.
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

TEST_F(MainJobGui, OpenSelectDeletePlayNormalizeAndSaveThroughTheRealProgram)
{
    // A 10 s stereo sweep with tremolo; its peak of 0.5 recurs all through,
    // so a normalize to 50 % leaves the kept audio as it was.
    const std::string source = folder.File("source.wav"), song = folder.File("song.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", source, "synth", "10",
                              "sine", "200:4000", "tremolo", "5", "60", "norm", "-6.0206"}));
    ASSERT_TRUE(RunMediaTool({"cp", source, song}));
    const std::vector<int16_t> original = SoxSamples16(source);
    ASSERT_EQ(int64_t(original.size()), kFrames * 2);

    SystemAudioPath sound; // a private server with a null sink, where one is installed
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
    Snap("first_start_page");
    input.Click(page.x + page.width / 2, page.y + page.height / 2);
    ASSERT_TRUE(onscreen::Within(10000, [&] {
        for (const TopWindow& w : OtherWindows(program, main))
            if (w.id == page.id)
                return false;
        return true;
    })) << "the page stayed";
    ASSERT_TRUE(MainWindow(program, &main));

    // The tab of the song.
    Word tab;
    ASSERT_TRUE(AwaitWord("song.wav", main.x, main.y, main.width, 250, &tab)) << "no tab \"song.wav\"";

    // The overview strip below the tab, framed by a light line: its ends are
    // the file's start and end, as they are of the main view below it. The
    // main view shows the waveform: in every column across its width many
    // coloured pixels, where a centre line would give a few. Both are waited
    // for: the first paint after loading comes when it comes.
    const int column = main.x + main.width / 2;
    int frameBottom = 0, left = column, right = column, viewTop = 0, viewRows = 0, thinColumns = -1;
    auto drawn = [&] {
        Shot opened;
        auto light = [&](int x, int y) {
            auto p = opened.At(x, y);
            return p[0] > 170 && p[1] > 170 && p[2] > 170;
        };
        int frameTop = tab.y + tab.height;
        while (frameTop < main.y + main.height / 2 && !light(column, frameTop))
            ++frameTop;
        frameBottom = frameTop + 3;
        while (frameBottom < main.y + main.height / 2 &&
               !(light(column, frameBottom) && light(column - 40, frameBottom)))
            ++frameBottom;
        left = column;
        right = column;
        while (left > main.x && light(left - 1, frameTop))
            --left;
        while (right < main.x + main.width - 1 && light(right + 1, frameTop))
            ++right;
        if (frameBottom >= main.y + main.height / 2 || right - left <= main.width / 2)
            return false;
        viewTop = frameBottom + 10;
        viewRows = std::min(500, main.y + main.height - 200 - viewTop);
        auto coloured = [](std::array<int, 3> p) {
            return *std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end()) > 40;
        };
        thinColumns = 0;
        for (int i = 0; i < 24; ++i) {
            const int x = left + 5 + (right - left - 10) * i / 23;
            int count = 0;
            for (int y = viewTop; y < viewTop + viewRows; ++y)
                count += coloured(opened.At(x, y));
            thinColumns += count < 40;
        }
        return thinColumns == 0;
    };
    const bool painted = onscreen::Within(20000, drawn);
    Snap("opened");
    ASSERT_LT(frameBottom, main.y + main.height / 2) << "no overview strip";
    ASSERT_GT(right - left, main.width / 2);
    EXPECT_TRUE(painted) << "the main view shows no waveform in " << thinColumns << " of 24 columns";

    // Drag from 1.5 s to 4.7 s.
    onscreen::Focus(main);
    auto xAt = [&](double seconds) { return left + int(seconds / 10.0 * (right - left) + 0.5); };
    const int dragY = viewTop + viewRows / 2;
    Drag(xAt(1.5), xAt(4.7), dragY);
    // The selection shows in the status bar when the program has made it,
    // and stays: two readings running agree (one taken while the last
    // motion was on its way shows the selection a step short).
    const int statusY = main.y + main.height - 120, statusHeight = 100;
    std::vector<Word> status;
    int64_t startMs = -1, selectedMs = -1, endMs = -1;
    const bool selected = onscreen::Within(10000, [&] {
        const int64_t lastStart = startMs, lastSelected = selectedMs;
        status = Read(main.x, statusY, main.width / 2, statusHeight);
        startMs = TimeAfter(status, "", "tart");
        selectedMs = TimeAfter(status, "Sel", "Length");
        endMs = startMs + selectedMs;
        return startMs >= 1400 && startMs <= 1600 && endMs >= 4600 && endMs <= 4800 && startMs == lastStart &&
               selectedMs == lastSelected;
    });
    if (!selected)
        Record(program, "selection_not_made");
    Snap("selected");
    ASSERT_GE(startMs, 1400) << "start not read";
    ASSERT_LE(startMs, 1600);
    ASSERT_GE(endMs, 4600) << "selection length not read";
    ASSERT_LE(endMs, 4800);

    // Delete: the length follows.
    input.Tap(XK_Delete);
    int64_t lengthMs = -1;
    EXPECT_TRUE(onscreen::Within(10000, [&] {
        status = Read(main.x, statusY, main.width / 2, statusHeight);
        lengthMs = TimeAfter(status, "File", "Length");
        return lengthMs >= 0 && lengthMs < 10000;
    })) << "the length label still reads " << lengthMs;
    Snap("deleted");
    // Each shown time is cut to the millisecond: the new length within one.
    EXPECT_LE(std::abs(lengthMs - (10000 - selectedMs)), 1) << "length " << lengthMs;

    // Space plays to the end; the sink's monitor hears it.
    // Raw samples to a file, readable while they are written.
    const std::string recording = folder.File("heard.raw");
    pid_t recorder = -1;
    if (sound.HasServer()) {
        const char* argv[] = {"parec", "-d", "klangor_null.monitor", "--format=s16le", "--rate=44100",
                              "--channels=2", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, recording.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawnp(&recorder, "parec", &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The monitor streams as soon as the recorder is connected.
        EXPECT_TRUE(onscreen::Within(10000, [&] {
            struct stat st{};
            return stat(recording.c_str(), &st) == 0 && st.st_size > 0;
        })) << "the recorder never heard the sink";
    }
    onscreen::Focus(main);
    input.Tap(XK_space);
    // Playback runs from the cursor, left at the cut, to the end.
    const int64_t playMs = lengthMs - startMs;
    if (recorder > 0) {
        // 10 ms blocks with sound in them, and whether the last second was quiet.
        auto heard = [&](bool* ended) {
            std::ifstream in(recording, std::ios::binary);
            const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<int16_t> samples(raw.size() / 2);
            if (!samples.empty())
                std::memcpy(samples.data(), raw.data(), samples.size() * 2);
            int64_t loud = 0, quietRun = 0;
            for (size_t at = 0; at + 882 <= samples.size(); at += 882) {
                int peak = 0;
                for (size_t i = at; i < at + 882; ++i)
                    peak = std::max(peak, std::abs(int(samples[i])));
                loud += peak > 1000;
                quietRun = peak > 1000 ? 0 : quietRun + 1;
            }
            *ended = loud >= 30 && quietRun >= 100;
            return loud * 10;
        };
        bool ended = false;
        int64_t loudMs = 0;
        EXPECT_TRUE(onscreen::Within(10000, [&] { return heard(&ended) > 0; })) << "no sound reached the sink";
        Snap("playing");
        EXPECT_TRUE(onscreen::Within(30000, [&] {
            loudMs = heard(&ended);
            return ended;
        })) << "the sound did not end";
        kill(recorder, SIGINT);
        waitpid(recorder, nullptr, 0);
        EXPECT_GE(loudMs, playMs - 300) << "only " << loudMs << " of " << playMs << " ms reached the sink";
    } else {
        ADD_FAILURE() << "no sound server to hear the playback (the project installs pulseaudio)";
    }
    Snap("played");

    // Effects > Normalize... through the menu bar.
    Word effects;
    ASSERT_TRUE(AwaitWord("Effects", main.x, main.y, main.width / 2, 70, &effects, 5000)) << "no Effects menu";
    input.Click(effects.CentreX(), effects.CentreY());
    // The menu: a window of the program that opens under the title.
    TopWindow menu;
    ASSERT_TRUE(onscreen::Within(5000, [&] {
        for (const TopWindow& w : OtherWindows(program, main))
            if (w.x <= effects.CentreX() && effects.CentreX() < w.x + w.width && w.y >= effects.y) {
                menu = w;
                return true;
            }
        return false;
    })) << "the Effects menu did not open";
    Word normalize;
    ASSERT_TRUE(AwaitWord("Normalize", menu.x, menu.y, menu.width, menu.height, &normalize, 5000))
        << "no Normalize... in the Effects menu";
    Snap("effects_menu");
    input.Click(normalize.CentreX(), normalize.CentreY());
    TopWindow dialog;
    ASSERT_TRUE(onscreen::Within(10000, [&] {
        for (const TopWindow& w : OtherWindows(program, main))
            if (w.name.find("Normalize") != std::string::npos) {
                dialog = w;
                return true;
            }
        return false;
    })) << "no Normalize dialog";
    // At its final size and drawn, with both level labels on it.
    std::vector<Word> words;
    ASSERT_TRUE(onscreen::AwaitSettled(dialog)) << "the Normalize dialog was never drawn";
    onscreen::Within(10000, [&] {
        if (!program.FindWindow(dialog.name, &dialog))
            return false;
        words = Read(dialog.x, dialog.y, dialog.width, dialog.height);
        return onscreen::FindWord(words, "(%)") && onscreen::FindWord(words, "(DB)");
    });
    Snap("normalize_dialog");
    onscreen::Focus(dialog);
    const Word* percentLabel = onscreen::FindWord(words, "(%)");
    ASSERT_NE(percentLabel, nullptr) << "no \"Normalize Peak Level (%)\" in the dialog";
    const Word percent = *percentLabel; // a copy: the words are read again below
    const Word* dbLabel = onscreen::FindWord(words, "(DB)");
    ASSERT_NE(dbLabel, nullptr) << "no \"Normalize Peak Level(DB)\" in the dialog";
    // The fields' column starts where the dB field's green level bar does,
    // right of its label; the percent field sits in it a row above. (The
    // fields' own text is not always read: a selected or coloured field.)
    int fieldX = -1;
    {
        Shot shown;
        for (int x = dbLabel->x + dbLabel->width; x < dialog.x + dialog.width && fieldX < 0; ++x) {
            const auto p = shown.At(x, dbLabel->CentreY());
            if (p[1] > p[0] + 30 && p[1] > p[2] + 60)
                fieldX = x;
        }
    }
    ASSERT_GE(fieldX, 0) << "no dB level bar right of its label";
    // The click goes in once, when the dialog is mapped, under the point and
    // holds the focus; the saved file's peak below is what checks it took.
    {
        const int fx = fieldX + 2 * percent.height, fy = percent.CentreY();
        ASSERT_TRUE(onscreen::AwaitReadyForInput(input, dialog, fx, fy))
            << "the Normalize dialog is not ready for a click; " << onscreen::SaveGuardEvidence("normalize_ready");
        input.Button(1, true);
        input.Button(1, false);
        input.Tap(XK_a, true);
        input.Type("50");
    }
    Snap("normalize_50");
    const Word* apply = onscreen::FindWord(words, "Apply");
    ASSERT_NE(apply, nullptr) << "no Apply button";
    input.Click(apply->CentreX(), apply->CentreY());
    EXPECT_TRUE(onscreen::Within(20000, [&] { return !program.FindWindow(dialog.name, &dialog); }))
        << "the Normalize dialog stayed";
    EXPECT_TRUE(onscreen::AwaitSettled(main)) << "the main window was not drawn again";
    Snap("normalized");

    // Ctrl+S, answering the save's windows.
    struct stat before{};
    ASSERT_EQ(stat(song.c_str(), &before), 0);
    input.MoveTo(xAt(5), dragY);
    onscreen::Focus(main);
    input.Tap(XK_s, true);
    auto saved = [&] {
        struct stat now{};
        return stat(song.c_str(), &now) == 0 &&
               (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
                now.st_size != before.st_size);
    };
    EXPECT_TRUE(AnswerUntil(program, main, {"Save", "OK", "Yes"}, saved)) << "the song was not saved";
    EXPECT_TRUE(onscreen::AwaitSettled(main)) << "the main window was not drawn again";
    Snap("saved");

    // What was saved: the song less the selection, to the frames the
    // status bar showed, the peak at half scale, the rest as it was.
    const std::vector<int16_t> kept = SoxSamples16(song);
    const int64_t frames = int64_t(kept.size()) / 2;
    ASSERT_GT(frames, 0);
    ASSERT_LT(frames, kFrames);
    EXPECT_EQ(FramesToMs(frames), lengthMs);
    const int64_t removed = kFrames - frames;
    int64_t cut = 0;
    while (cut < frames && std::abs(kept[cut * 2] - original[cut * 2]) <= 2 &&
           std::abs(kept[cut * 2 + 1] - original[cut * 2 + 1]) <= 2)
        ++cut;
    EXPECT_EQ(FramesToMs(cut), startMs) << "the audio differs from the source from frame " << cut;
    EXPECT_EQ(FramesToMs(cut + removed), endMs);
    int64_t afterCutDifferences = 0;
    for (int64_t f = cut; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            afterCutDifferences += std::abs(kept[f * 2 + c] - original[(f + removed) * 2 + c]) > 2;
    EXPECT_EQ(afterCutDifferences, 0) << "the audio after the cut is not the source's";
    int peak = 0;
    for (int16_t s : kept)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 16384, 1);
}

} // namespace
