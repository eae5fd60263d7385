// An unattended run works alone: with a person's Klangor open in the same
// settings folder, or several runs at once, each run does its own work, ends
// with its own status and standard error, and touches nothing of another
// instance; a person's start during a run gets a window of its own. The
// person's program is the real binary, driven through XTest only.

#include "tests/app/delegate/unattended_runs_helper.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace unattended;

class UnattendedAlone : public UnattendedRuns
{
protected:
    // The person's recent files, window placement and usage counts as the
    // settings file on disk holds them: "key=value" lines, keys in order.
    static std::string PersonalSections()
    {
        const char* config = getenv("XDG_CONFIG_HOME");
        const std::string text = ReadWhole(std::string(config ? config : "") + "/" + kDomain + ".plist");
        static const std::regex pair("<key>([^<]*)</key>\\s*<string>([^<]*)</string>");
        std::map<std::string, std::string> kept;
        for (std::sregex_iterator it(text.begin(), text.end(), pair), end; it != end; ++it) {
            const std::string key = (*it)[1];
            for (const char* section : {"RecentFileList/", "MainWindow/", "UsageStats/"})
                if (key.rfind(section, 0) == 0)
                    kept[key] = (*it)[2];
        }
        std::string out;
        for (const auto& [key, value] : kept)
            out += key + "=" + value + "\n";
        return out;
    }

    // Six conversions to MP3 started half a second apart; each must have
    // written its file when it ends, and say nothing.
    void RunSixConversions()
    {
        std::vector<std::string> inputs, outputs;
        std::vector<std::unique_ptr<ChildRun>> runs;
        for (int i = 1; i <= 6; ++i) {
            inputs.push_back(Tone("in" + std::to_string(i) + ".wav", i + 1));
            outputs.push_back(File("out" + std::to_string(i) + ".mp3"));
        }
        for (int i = 0; i < 6; ++i) {
            runs.push_back(std::make_unique<ChildRun>(
                std::vector<std::string>{inputs[i], "-saveas", outputs[i], "-exit"},
                File("stderr" + std::to_string(i + 1) + ".txt")));
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // fixed wait: the starts' pace
        }
        std::vector<int> writtenAtEnd(6, -1);
        const bool all = onscreen::Within(kRunGuardMs, [&] {
            bool done = true;
            for (int i = 0; i < 6; ++i) {
                if (writtenAtEnd[i] < 0 && runs[i]->Exited())
                    writtenAtEnd[i] = Exists(outputs[i]);
                done = done && writtenAtEnd[i] >= 0;
            }
            return done;
        });
        EXPECT_TRUE(all) << "not every run ended within 30 s";
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            if (writtenAtEnd[i] < 0)
                continue;
            EXPECT_EQ(runs[i]->Code(), 0) << runs[i]->Stderr();
            EXPECT_EQ(writtenAtEnd[i], 1) << "ended before its file existed";
            EXPECT_NEAR(FormatDuration(outputs[i]), i + 2, 0.05);
            EXPECT_EQ(runs[i]->Stderr(), "");
        }
    }
};

// A person's Klangor in the same settings folder: other.wav open with a
// second cut out through XTest, so an unsaved edit is at stake. What it
// holds is noted before the unattended runs and looked at after them.
class UnattendedAloneWithAPerson : public UnattendedAlone
{
protected:
    void SetUp() override
    {
        UnattendedAlone::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
        other_ = Tone("other.wav", 6);
    }

    // The cache files in the working folder, by name, with their sizes.
    std::map<std::string, long long> CacheFiles() const
    {
        std::map<std::string, long long> out;
        for (const auto& [path, size] : FilesUnder(CacheFolder())) {
            const std::string name = path.substr(1);
            const size_t dot = name.find('.');
            if (name.find('/') == std::string::npos && dot != std::string::npos && dot > 0 &&
                name.find_first_not_of("0123456789") == dot)
                out[name] = size;
        }
        return out;
    }

    bool TabReads(const onscreen::TopWindow& main, const std::string& text)
    {
        return unattended::TabReads(main, text, folder_.File(""));
    }

    // Starts the person's program on other.wav and makes the cut.
    void StartPerson()
    {
        person_ = std::make_unique<ChildRun>(std::vector<std::string>{other_}, File("person-stderr.txt"));
        auto mainWindow = [&] {
            bool found = false;
            for (const onscreen::TopWindow& w : person_->Windows())
                if (w.name == "Klangor" && (!found || w.width * w.height > main_.width * main_.height)) {
                    main_ = w;
                    found = true;
                }
            return found;
        };
        ASSERT_TRUE(onscreen::Within(30000, mainWindow)) << "no main window; " << KeepScene("person_no_main");
        ASSERT_TRUE(PassFirstStartPage(
            input_, [&] { return person_->Windows(); }, main_))
            << "the first-start page stayed; " << KeepScene("person_page");
        ASSERT_TRUE(onscreen::Within(30000, [&] { return TabReads(main_, "other.wav"); }))
            << "no tab \"other.wav\"; " << KeepScene("person_no_tab");
        // The cut, sent once the window takes input: a drag over the
        // waveform's middle, then Delete; the tab then tells of the unsaved
        // change.
        const int y = main_.y + main_.height / 2;
        const int from = main_.x + main_.width * 3 / 10, to = main_.x + main_.width * 9 / 20;
        ASSERT_TRUE(onscreen::AwaitReadyForInput(input_, main_, from, y, 30000))
            << "never ready for input; " << KeepScene("person_not_ready");
        input_.Button(1, true);
        for (int x = from + 20; x < to; x += 20) {
            input_.MoveTo(x, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(15)); // fixed wait: paces the drag
        }
        input_.MoveTo(to, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
        input_.Button(1, false);
        input_.Tap(XK_Delete);
        ASSERT_TRUE(onscreen::Within(30000, [&] { return TabReads(main_, "*other.wav"); }))
            << "the tab never read \"*other.wav\"; " << KeepScene("person_no_cut");
        for (const onscreen::TopWindow& w : person_->Windows())
            personWindows_.insert(w.id);
        // Its cache files as they stand once the program has settled on them:
        // two looks a second apart that agree.
        std::map<std::string, long long> last;
        const bool settled = onscreen::Within(20000, [&] {
            const std::map<std::string, long long> now = CacheFiles();
            const bool same = !now.empty() && now == last;
            last = now;
            if (!same)
                std::this_thread::sleep_for(std::chrono::seconds(1)); // fixed wait: looks a second apart
            return same;
        });
        ASSERT_TRUE(settled) << "no cache files, or they kept changing:\n" << Listing(last);
        caches_ = last;
        // The program may have written to other.wav as it opened it; what it holds now is theirs.
        otherBytes_ = ReadWhole(other_);
        ASSERT_TRUE(Exists(RunMarker())) << "the person's program holds no run marker";
        marker_ = ReadWhole(RunMarker());
        runsBefore_ = Setting("Settings/KlangorRuns");
    }

    // Nothing of the person's was touched.
    void ExpectPersonUntouched()
    {
        ASSERT_TRUE(person_);
        EXPECT_FALSE(person_->Exited()) << "the person's program ended";
        std::set<unsigned long> now;
        for (const onscreen::TopWindow& w : person_->Windows())
            now.insert(w.id);
        EXPECT_EQ(now, personWindows_) << "the person's windows changed; " << KeepScene("person_windows");
        // Read until the words come out whole: a repaint under way can blur them.
        EXPECT_TRUE(onscreen::Within(20000, [&] { return TabReads(main_, "*other.wav"); }))
            << "the tab no longer reads \"*other.wav\"; " << KeepScene("person_tab");
        EXPECT_TRUE(ReadWhole(other_) == otherBytes_) << "other.wav changed";
        EXPECT_EQ(Listing(CacheFiles()), Listing(caches_)) << "the person's cache files changed";
        EXPECT_EQ(ReadWhole(RunMarker()), marker_) << "the person's run marker changed or went";
    }

    xtest::Input input_;
    std::unique_ptr<ChildRun> person_;
    onscreen::TopWindow main_;
    std::set<unsigned long> personWindows_;
    std::string other_, otherBytes_, marker_, runsBefore_;
    std::map<std::string, long long> caches_;
};

// One person's program for every row: its start and cut are the slow part.
TEST_F(UnattendedAloneWithAPerson, RunsBesideAPersonsProgramDoTheirOwnWorkAndTouchNothingOfTheirs)
{
    ASSERT_NO_FATAL_FAILURE(StartPerson());
    {
        SCOPED_TRACE("junk.wav");
        const std::string junk = File("junk.wav"), out = File("out.wav");
        WriteWhole(junk, NoiseBytes(2000, 7));
        ChildRun run({junk, "-saveas", out, "-exit"}, File("stderr.txt"));
        ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
        EXPECT_EQ(run.Code(), 1) << run.Stderr();
        EXPECT_FALSE(Exists(out));
        int naming = 0;
        for (const std::string& line : Lines(run.Stderr()))
            naming += line.find(junk) != std::string::npos;
        EXPECT_EQ(naming, 1) << run.Stderr();
        ExpectOwnLines(run.Stderr());
        ExpectPersonUntouched();
    }
    {
        SCOPED_TRACE("six conversions");
        const std::string personal = PersonalSections();
        EXPECT_NE(personal.find("RecentFileList/File0=" + other_ + "\n"), std::string::npos) << personal;
        RunSixConversions();
        ExpectPersonUntouched();
        EXPECT_EQ(PersonalSections(), personal)
            << "the runs wrote the person's recent files, window or counts";
        EXPECT_EQ(Setting("Settings/KlangorRuns"), runsBefore_) << "the unattended runs were counted";
    }
}

TEST_F(UnattendedAlone, SixConversionsAtOnceEachWriteTheirOwnFileAndLeaveNoCache)
{
    const std::string runsBefore = Setting("Settings/KlangorRuns");
    const std::string personal = PersonalSections();
    RunSixConversions();
    EXPECT_EQ(PersonalSections(), personal) << "the runs wrote the person's recent files, window or counts";
    // No cache file ("<number>.<extension>") anywhere under the working
    // folder, nor a folder a run kept its caches in.
    std::string left;
    for (const auto& [path, size] : FilesUnder(CacheFolder())) {
        const std::string name = path.substr(path.rfind('/', path.size() - 2) + 1);
        const size_t dot = name.find('.');
        const bool cacheName =
            dot != std::string::npos && dot > 0 && name.find_first_not_of("0123456789") == dot;
        const bool runFolder = path.back() == '/' && path.rfind("/run-", 0) == 0;
        if (cacheName || runFolder)
            left += path + " " + std::to_string(size) + "\n";
    }
    EXPECT_EQ(left, "") << "files of the runs left in the cache folder";
    EXPECT_EQ(Setting("Settings/KlangorRuns"), runsBefore) << "the unattended runs were counted";
}

// A person's start while a long unattended run works gets a window of its
// own: the run took nobody's words and the person's file stays theirs.
TEST_F(UnattendedAlone, APersonsStartDuringALongRunGetsItsOwnWindow)
{
    const std::string longWav = Tone("long.wav", 180), other = Tone("other.wav", 6);
    const std::string longMp3 = File("long.mp3");
    ChildRun run({longWav, "-saveas", longMp3, "-exit"}, File("stderr.txt"));
    std::this_thread::sleep_for(std::chrono::seconds(1)); // fixed wait: the second start comes a second later
    ChildRun second({other}, File("second-stderr.txt"));
    bool mapped = onscreen::Within(10000, [&] {
        for (const onscreen::TopWindow& w : second.Windows())
            if (w.name == "Klangor" && w.width >= 400 && w.height >= 300)
                return true;
        return false;
    });
    EXPECT_TRUE(mapped) << "the second start mapped no window of its own (exited: " << second.Exited()
                        << "); " << KeepScene("second_start");
    // Holding other.wav: its tab reads the name.
    if (mapped) {
        xtest::Input input;
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        onscreen::TopWindow main;
        for (const onscreen::TopWindow& w : second.Windows())
            if (w.name == "Klangor" && w.width * w.height > main.width * main.height)
                main = w;
        EXPECT_TRUE(PassFirstStartPage(
            input, [&] { return second.Windows(); }, main))
            << "the first-start page stayed; " << KeepScene("second_page");
        EXPECT_TRUE(onscreen::Within(20000, [&] { return TabReads(main, "other.wav", folder_.File("")); }))
            << "its window shows no tab \"other.wav\"; " << KeepScene("second_tab");
    }
    second.Kill();
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 0) << run.Stderr();
    EXPECT_NEAR(FormatDuration(longMp3), 180.0, 0.05);
    EXPECT_EQ(run.Stderr(), "");
}

} // namespace
