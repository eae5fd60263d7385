// The split commands of the main window through its dispatcher, over files
// opened into a real cache (sox-made): the dialog's answer is scripted, the
// split itself is real (parts written and measured with soxi, or opened as
// new windows), and the split menu of the tool bar's buttons.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/files/split_dialogs.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/commands/split/split_points.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Joins the output in pieces of up to 255 characters and cuts trailing newlines, so that counts
// from wc and soxi can be compared or parsed directly. If nothing is printed the result is empty.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Filled by RecordReveal, which as a plain function has no object to write to; SetUp clears it for
// each test.
std::vector<std::string> revealed;

bool RecordReveal(const char* path)
{
    revealed.push_back(path);
    return true;
}

// The split dialog answered by a script: each run fills the request or
// declines (an empty script declines).
class SplitDialog : public MainDialog
{
public:
    // Hands the facets pointers to two members declared further down. Default member initialisers
    // run before the constructor's body, so both objects exist by then.
    SplitDialog()
    {
        pasteCommandsFacet.SetDialogs(&pointSearch);
        splitFacet.SetDialogs(&splitAnswers);
    }
    // Together with the next override this lets a test set the recorder's state and the assistant
    // bar's visibility as plain fields, with no recording and no bar.
    int32_t RecorderState() override { return recorderState; }
    bool IsAssistantBarShown() override { return assistantShown; }
    // Used from the front, one for each time the dialog opens. When the list is empty the dialog
    // is declined, which is also how a dialog that comes back after a refusal is ended.
    std::vector<std::function<void(KRSplitRequest*)>> answers;
    // The kind of each request in order, declined ones included, so its size is the number of
    // times the dialog opened.
    std::vector<uint32_t> kinds;
    // Number of points the search is to return. The -1 leaves the real search in place, so 0 is
    // still free to mean no points.
    int scriptedPoints = -1;
    int32_t recorderState = 0;
    bool assistantShown = false;
    // The point search answered by a count of evenly spaced points when
    // scriptedPoints is set; the real search otherwise (and the other runs).
    struct PointSearchStandIn : MainDialogPasteDialogs
    {
        explicit PointSearchStandIn(SplitDialog& w) : w(w) {}
        void RunAutoSplitSearch(KRSplitPointSearch* search) override
        {
            if (w.scriptedPoints < 0) {
                w.shownPasteDialogs.RunAutoSplitSearch(search);
                return;
            }
            // Point i lies at length * i / n, multiplied first so that rounding does not add up.
            // The last point is the length itself, so n points make n parts: 480000 frames with 11
            // points start at 43636 and end at 480000.
            const int64_t length = search->document->sound.GetLength();
            search->points.clear();
            for (int i = 1; i <= w.scriptedPoints; ++i)
                search->points.push_back(length * i / w.scriptedPoints);
            // The search carries its count beside the list, and the two have to agree.
            search->count = uint32_t(w.scriptedPoints);
        }
        bool RunEffectChainPreview(EffectChainPreviewDialog& d) override
        {
            // Not scripted: this and the batch wizard go on to the dialogs the window would
            // otherwise show.
            return w.shownPasteDialogs.RunEffectChainPreview(d);
        }
        void RunBatchWizard() override { w.shownPasteDialogs.RunBatchWizard(); }
        SplitDialog& w;
    } pointSearch{*this};
    // The split dialog: the next scripted answer, or a decline.
    struct SplitDialogStandIn : MainDialogSplitDialogs
    {
        explicit SplitDialogStandIn(SplitDialog& w) : w(w) {}
        bool RunSplitFileDialog(KRFileWindow*, KRSplitRequest* request) override
        {
            // Noted before the list of answers is looked at, so a declined dialog is recorded too.
            w.kinds.push_back(request->kind);
            if (w.answers.empty())
                return false;
            // Copied out before the entry is erased, because erasing destroys the function that is
            // about to be called.
            auto answer = w.answers.front();
            w.answers.erase(w.answers.begin());
            answer(request);
            return true;
        }
        SplitDialog& w;
    } splitAnswers{*this};
};

// Fixture with the scripted window, a real cache and a folder for the parts. Alerts and revealed
// folders are recorded, so a test can check a refusal by its words and a success by there being
// none.
class MainDialogSplitCommand : public ShellSandbox
{
protected:
    // The sandbox comes first since the cache and the parts folder lie inside it. The reveal
    // function is replaced before any split can finish and try to show a folder.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // The start screen test relies on this size: its window has to be wider than 1920.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        out_ = folder_ + "/parts";
        mkdir(out_.c_str(), 0755);
        revealed.clear();
        SetRevealFunction(RecordReveal);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    // The window goes while the recording functions are still in place; what is left in the run
    // loop is worked off before the sandbox is removed.
    void TearDown() override
    {
        window_.DestroyWindow();
        SetRevealFunction(nullptr);
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Returns whichever window is active after opening. It may be null after a failure, so the
    // tests assert it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // Saving to the parts folder as "t" in WAV.
    std::function<void(KRSplitRequest*)> ToFiles(std::function<void(KRSplitRequest*)> more)
    {
        // The common fields are filled first and the test's own part runs last, so it can add to
        // them or replace them.
        return [this, more](KRSplitRequest* r) {
            r->saveToFiles = 1;
            r->folder = out_;
            r->baseName = "t";
            r->extension = ".wav";
            more(r);
        };
    }
    int64_t Samples(const std::string& file)
    {
        // Asks soxi for the frames of one part. If the part is missing there is no number to read,
        // and stoll throws, which fails the test.
        return std::stoll(Shell("soxi -s '" + out_ + "/" + file + "'"));
    }
    std::vector<std::string> WindowPaths()
    {
        // Lists the titles container by container in their stored order, so the tests can compare
        // the sequence and not just the set.
        std::vector<std::string> out;
        for (KRTabbedFileWindow* c : window_.creationFacet.containerList)
            for (auto& w : c->windows)
                out.push_back(GetFileNamePart(w->Document()->Path()));
        return out;
    }
    KRFileWindow* WindowNamed(const std::string& name)
    {
        // Windows marked as closing may still be in the list and are passed over, so a part closed
        // earlier is not taken for a new one of the same name. Null if there is none.
        for (KRTabbedFileWindow* c : window_.creationFacet.containerList)
            for (auto& w : c->windows)
                if (!w->closing && GetFileNamePart(w->Document()->Path()) == name)
                    return w.get();
        return nullptr;
    }

    SplitDialog window_;
    std::vector<std::string> alerts_;
    std::string out_;
};

// Uses the real point search, as scriptedPoints is left at -1, and measures the files it leads to.
TEST_F(MainDialogSplitCommand, AutomaticSplitOfFourPausedTonesWritesFourParts)
{
    // 4 x (25 s tone + 2 s digital silence): cuts at 26.025, 53.025 and 80.025 s, then the end (108 s).
    const std::string tone = folder_ + "/tone.wav", pause = folder_ + "/pause.wav", t = folder_ + "/t.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth 25 sine 440 vol 0.5").c_str()), 0);
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + pause + "' trim 0 2").c_str()), 0);
    ASSERT_EQ(system(("sox '" + tone + "' '" + pause + "' '" + tone + "' '" + pause + "' '" + tone + "' '" +
                      pause + "' '" + tone + "' '" + pause + "' '" + t + "'")
                         .c_str()),
              0);
    ASSERT_NE(Open(t), nullptr);
    window_.answers.push_back(ToFiles([](KRSplitRequest* r) { r->intervalMs = 30000; }));
    window_.OnCommand(2052, 0);
    EXPECT_EQ(window_.kinds, (std::vector<uint32_t>{kSplitAutomatic}));
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    // Differences between the cuts: 53.025 - 26.025 = 27.0, and 108 - 80.025 = 27.975 for the
    // last. The end of the file counts as the fourth cut, so there is no fifth part.
    const double seconds[] = {26.025, 27.0, 27.0, 27.975};
    for (int k = 0; k < 4; ++k) {
        const std::string name = "t_" + std::to_string(k + 1) + ".wav";
        // One frame of tolerance, because 26.025 s is 1147702.5 frames and a cut can only fall on
        // a whole one.
        EXPECT_LE(std::fabs(double(Samples(name)) - seconds[k] * 44100), 1.0) << name;
    }
    EXPECT_EQ(Shell("ls '" + out_ + "' | wc -l"), "4");
    EXPECT_EQ(revealed, (std::vector<std::string>{out_}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "AutoSplit", 0), 1);
}

// The same request is given to a file with a pause and to one without: the first is split in two,
// the second gives a message and no files.
TEST_F(MainDialogSplitCommand, SilencesSplitTheTonesApartOrSayThereIsNothingToSplit)
{
    const std::string tone = folder_ + "/tone.wav", pause = folder_ + "/pause.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth 2 sine 440 vol 0.5").c_str()), 0);
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + pause + "' trim 0 2").c_str()), 0);
    struct Case
    {
        const char* name;
        std::string inputs;
        int files;
        size_t alerts;
    } cases[] = {
        {"paused.wav", "'" + tone + "' '" + pause + "' '" + tone + "'", 2, 0},
        {"plain.wav", "'" + tone + "' '" + tone + "'", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string t = folder_ + "/" + c.name;
        ASSERT_EQ(system(("sox " + c.inputs + " '" + t + "'").c_str()), 0);
        ASSERT_NE(Open(t), nullptr);
        // Both rounds write the same names, t_1.wav and on, so what is left from the first would
        // be counted in the second.
        Shell("rm -f '" + out_ + "'/*");
        alerts_.clear();
        window_.answers.push_back(ToFiles([](KRSplitRequest* r) {
            // Asks for at least one second below -48 dB. The two seconds of digital silence
            // qualify, and the sine at half level does not.
            r->silenceMs = 1000;
            r->silenceThresholdDb = -48;
        }));
        window_.OnCommand(2022, 0);
        ASSERT_EQ(alerts_.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(alerts_[0],
                      "Auto Split Complete|Klangor could not find any points at which to split this file.");
        }
        EXPECT_EQ(Shell("ls '" + out_ + "' | wc -l"), std::to_string(c.files));
        // Each part holds one two-second tone.
        for (int k = 1; k <= c.files; ++k) {
            // The test does not fix where in the pause the cut falls. It only asks that a part
            // holds its two-second tone and at most half a second more.
            const double seconds = double(Samples("t_" + std::to_string(k) + ".wav")) / 44100;
            EXPECT_GE(seconds, 1.9) << k;
            EXPECT_LE(seconds, 2.5) << k;
        }
    }
}

// Covers the split into windows and then the assistant's note of it, with the same open file as
// the source.
TEST_F(MainDialogSplitCommand, EqualPartsOpenAsNewWindows)
{
    const std::string t = folder_ + "/t.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + t + "' synth 3 sine 440 vol 0.5").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    const LSoundTime length = source->Document()->sound.GetLength();
    ASSERT_EQ(length, 3 * 44100);
    // 2050: three equal parts in the editor; the last keeps the rest.
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        r->partCount = 3;
    });
    window_.OnCommand(2050, 0);
    // The source stays first and the parts follow in order, numbered from 1.
    EXPECT_EQ(WindowPaths(), (std::vector<std::string>{"t.wav", "t_1.wav", "t_2.wav", "t_3.wav"}));
    for (const char* name : {"t_1.wav", "t_2.wav", "t_3.wav"}) {
        KRFileWindow* part = WindowNamed(name);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_EQ(part->Document()->sound.GetLength(), 44100) << name;
    }
    EXPECT_EQ(source->Document()->sound.GetLength(), length) << "the source is never changed";

    EXPECT_TRUE(alerts_.empty()) << alerts_[0];

    // With the assistant bar shown the split is noted as feature 1024; a
    // cancelled dialog notes nothing.
    const auto noted = [this] {
        // Reads the list afresh at each call, so the same lambda serves for before, cancelled and
        // done.
        const std::vector<uint32_t>& a = window_.frameFacet.assistantActions.Actions();
        return std::find(a.begin(), a.end(), 1024u) != a.end();
    };
    EXPECT_FALSE(noted()) << "not while the bar is hidden";
    window_.assistantShown = true;
    // The split works on the active window, and the parts opened above are windows too, so the
    // source is made active again.
    window_.creationFacet.ActivateFileWindow(source);
    // No answer is waiting, so the dialog is declined.
    window_.OnCommand(2050, 0);
    EXPECT_FALSE(noted()) << "cancelled";
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        // One part is enough here, since only the note is checked.
        r->partCount = 1;
    });
    window_.OnCommand(2050, 0);
    EXPECT_TRUE(noted());
}

TEST_F(MainDialogSplitCommand, BookmarksOpenTheirPartsAsNewWindows)
{
    const std::string t = folder_ + "/t.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + t + "' synth 3 sine 440 vol 0.5").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    // 2023: two bookmarks cut three parts named after them.
    source->Document()->AddBookmark("Verse", 44100);
    // The extra 100 frames make the lengths differ: 44100, then 88300 - 44100 = 44200, then 132300
    // - 88300 = 44000. Parts given the wrong names would be noticed.
    source->Document()->AddBookmark("Chorus", 2 * 44100 + 100);
    window_.answers.push_back([](KRSplitRequest* r) { r->saveToFiles = 0; });
    window_.OnCommand(2023, 0);
    // The part before the first bookmark has no bookmark to be named after and gets the number 1.
    EXPECT_EQ(WindowPaths(), (std::vector<std::string>{"t.wav", "t_1.wav", "t_Verse.wav", "t_Chorus.wav"}));
    struct Part
    {
        const char* name;
        LSoundTime length;
    };
    for (const Part& p :
         {Part{"t_1.wav", 44100}, Part{"t_Verse.wav", 44100 + 100}, Part{"t_Chorus.wav", 44100 - 100}}) {
        KRFileWindow* part = WindowNamed(p.name);
        ASSERT_NE(part, nullptr) << p.name;
        EXPECT_EQ(part->Document()->sound.GetLength(), p.length) << p.name;
        // The bookmarks do their work as cuts and are not carried into the parts.
        EXPECT_TRUE(part->Document()->bookmarks.empty()) << p.name;
    }
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
}

// A bookmark names its part alike in a split into windows and into files:
// ':' becomes '_', path separators go (the prefixes stay each route's own:
// the window's title, the file's name).
TEST_F(MainDialogSplitCommand, BookmarkNamesGiveTheSamePartNamesInWindowsAndFiles)
{
    const std::string t = folder_ + "/t.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + t + "' synth 3 sine 440 vol 0.5").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    // Becomes "ab_c": the slash is dropped and the colon replaced. The next one, "../x\y", becomes
    // "..xy", so neither name can lead into another folder.
    source->Document()->AddBookmark("a/b:c", 44100);
    source->Document()->AddBookmark("../x\\y", 2 * 44100);
    window_.answers.push_back([](KRSplitRequest* r) { r->saveToFiles = 0; });
    window_.OnCommand(2023, 0);
    const std::vector<std::string> windows = WindowPaths();
    // The source and three parts.
    ASSERT_EQ(windows.size(), 4u);
    window_.creationFacet.ActivateFileWindow(source);
    // Nothing to add to the common fields, so the last argument does nothing.
    window_.answers.push_back(ToFiles([](KRSplitRequest*) {}));
    window_.OnCommand(2023, 0);
    std::vector<std::string> files;
    std::istringstream listing(Shell("ls '" + out_ + "'"));
    for (std::string line; std::getline(listing, line);)
        files.push_back(line);
    ASSERT_EQ(files.size(), 3u);
    // What each route made of the two bookmarks, its own prefix taken off.
    const auto bookmarkParts = [](const std::vector<std::string>& names, const std::string& prefix) {
        // A set, because windows come in the order of the cuts and files in the order of ls.
        std::set<std::string> out;
        // Leaves out the numbered first part and, in the window list, the source "t.wav", which
        // lacks the underscore of the prefix.
        for (const std::string& n : names)
            if (n.compare(0, prefix.size(), prefix) == 0 && n != prefix + "1.wav")
                out.insert(n.substr(prefix.size()));
        return out;
    };
    const std::set<std::string> expected{"ab_c.wav", "..xy.wav"};
    EXPECT_EQ(bookmarkParts(windows, "t_"), expected);
    // The file route puts the file's full name in front, extension included, hence another prefix
    // than for the windows.
    EXPECT_EQ(bookmarkParts(files, "t.wav_"), expected);
}

// Checks the limit on open windows from above: nothing may be opened, not even the parts that
// would still have fitted.
TEST_F(MainDialogSplitCommand, TooManyWindowsAreRefusedAndTheDialogComesBack)
{
    const std::string t = folder_ + "/t.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + t + "' synth 1 sine 440").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    // One file open and 45 parts: 46 windows.
    for (int i = 1; i <= 44; ++i)
        source->Document()->AddBookmark(("b" + std::to_string(i)).c_str(), i * 100);
    // One answer only. The dialog that returns after the refusal finds none and is declined, which
    // ends the command.
    window_.answers.push_back([](KRSplitRequest* r) { r->saveToFiles = 0; });
    window_.OnCommand(2023, 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Maximum number of open windows exceeded|This operation will exceed the maximum number "
              "of 45 windows which you can have open at one time. You must select to save the "
              "splits to file.");
    EXPECT_EQ(window_.kinds, (std::vector<uint32_t>{kSplitAtBookmarks, kSplitAtBookmarks}))
        << "the dialog opens again";
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
}

// Scripts the number of points so that both edges of the accepted range can be tried exactly,
// which a real search could not promise.
TEST_F(MainDialogSplitCommand, AutosplitOfSixtySecondsAtTenSecondsTakesFourToElevenPoints)
{
    // E = ceiling(60 s / 10 s) = 6 parts expected: n <= 3 or n >= 12 is refused.
    const std::string t = folder_ + "/sixty.wav";
    // A low rate keeps a whole minute small: 480000 frames.
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + t + "' synth 60 sine 440 vol 0.5").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    const LSoundTime length = source->Document()->sound.GetLength();
    ASSERT_EQ(length, 60 * 8000);
    const std::string refusal = "Autosplit could not find appropriate split points|Invalid number of split "
                                "points for the current file. Please use other split options.";
    struct Case
    {
        int points;
        bool accepted;
    } cases[] = {{3, false}, {4, true}, {11, true}, {12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The source has to be active again, since the round before may have opened and closed
        // windows of its own.
        window_.creationFacet.ActivateFileWindow(source);
        alerts_.clear();
        window_.scriptedPoints = c.points;
        window_.answers.push_back([](KRSplitRequest* r) {
            r->saveToFiles = 0;
            r->intervalMs = 10000;
        });
        window_.OnCommand(2052, 0);
        if (!c.accepted) {
            ASSERT_EQ(alerts_.size(), 1u);
            EXPECT_EQ(alerts_[0], refusal);
            EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
            continue;
        }
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        // With the last point at the end of the file there are as many parts as points, plus the
        // source.
        ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 1 + c.points);
        // Each part is a window of its own with its own undo point; the source is as it was.
        LSoundTime total = 0;
        for (int i = 1; i <= c.points; ++i) {
            char name[64];
            // Numbers are padded to the width of the largest: four parts give sixty_1.wav, eleven
            // give sixty_01.wav.
            std::snprintf(name, sizeof name, "sixty_%0*d.wav", c.points >= 10 ? 2 : 1, i);
            KRFileWindow* part = WindowNamed(name);
            ASSERT_NE(part, nullptr) << name;
            // The same whole-number division as in the scripted search, so parts may differ by one
            // frame: of eleven, the first has 43636 and the third 130909 - 87272 = 43637.
            EXPECT_EQ(part->Document()->sound.GetLength(),
                      length * i / c.points - length * (i - 1) / c.points);
            EXPECT_STREQ(part->Document()->Slot(part->Document()->UndoIndex()).actionName,
                         "Split Automatically");
            total += part->Document()->sound.GetLength();
            // Closed at once, so the next round starts with the source alone and its count of open
            // files holds.
            window_.creationFacet.CloseFileWindow(part);
        }
        // The parts together give the whole length, so no frame is lost or used twice at a cut.
        EXPECT_EQ(total, length);
        EXPECT_EQ(source->Document()->sound.GetLength(), length);
        EXPECT_FALSE(source->Document()->modified);
    }

    // An interval shorter than one frame is refused before any search.
    window_.creationFacet.ActivateFileWindow(source);
    alerts_.clear();
    // Five would be within the accepted range, so the refusal can only come from the interval.
    window_.scriptedPoints = 5;
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        r->intervalMs = 0;
    });
    window_.OnCommand(2052, 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Autosplit could not find appropriate split points|The audio interval is too short "
                          "to be splitted.");
}

// Tries both sides of the limit of 45: 44 open and two more are refused, 43 open and two more fill
// it exactly.
TEST_F(MainDialogSplitCommand, FortyFourOpenFilesRefuseTwoWindows)
{
    const std::string t = folder_ + "/two.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + t + "' synth 2 sine 440").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    struct Case
    {
        int open;
        bool refused;
    } cases[] = {{44, true}, {43, false}};
    // The extra windows in the order they were made, so that the last can be closed again to come
    // down from 44 to 43.
    std::vector<KRFileWindow*> copies;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // Each copy gets a suffix from the current count, which differs from one to the next.
        while (window_.creationFacet.GetOpenFileCount() < c.open) {
            copies.push_back(window_.clipboardFacet.CreateFileWindowFrom(
                source, ("_c" + std::to_string(window_.creationFacet.GetOpenFileCount())).c_str()));
            ASSERT_NE(copies.back(), nullptr);
        }
        while (window_.creationFacet.GetOpenFileCount() > c.open) {
            window_.creationFacet.CloseFileWindow(copies.back());
            copies.pop_back();
        }
        // Making or closing copies may have changed the active window, and it is the source that
        // is to be split.
        window_.creationFacet.ActivateFileWindow(source);
        alerts_.clear();
        window_.kinds.clear();
        // Two equal parts as windows; a refusal brings the dialog back, which is then cancelled.
        window_.answers.push_back([](KRSplitRequest* r) {
            r->saveToFiles = 0;
            r->partCount = 2;
        });
        window_.OnCommand(2050, 0);
        if (c.refused) {
            ASSERT_EQ(alerts_.size(), 1u);
            // Only the heading before the bar is compared; the full text is checked in the test
            // with 45 parts.
            EXPECT_EQ(alerts_[0].substr(0, alerts_[0].find('|')), "Maximum number of open windows exceeded");
            EXPECT_EQ(window_.kinds, (std::vector<uint32_t>{kSplitFixedLength, kSplitFixedLength}));
            EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 44);
            continue;
        }
        EXPECT_TRUE(alerts_.empty()) << alerts_[0];
        EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 45);
        KRFileWindow* first = WindowNamed("two_1.wav");
        KRFileWindow* last = WindowNamed("two_2.wav");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        // The undo steps are named differently: the last part carries the command's name, the ones
        // before it that of cutting intervals.
        EXPECT_STREQ(first->Document()->Slot(first->Document()->UndoIndex()).actionName,
                     "Split into intervals");
        EXPECT_STREQ(last->Document()->Slot(last->Document()->UndoIndex()).actionName,
                     "Split into Equal Parts");
        EXPECT_EQ(first->Document()->sound.GetLength(), 8000);
        EXPECT_EQ(last->Document()->sound.GetLength(), 8000);
        EXPECT_EQ(source->Document()->sound.GetLength(), 16000);
    }
}

// The same command, 2050, also splits by a fixed interval. It is tried into files, into windows
// and with an interval beyond the file.
TEST_F(MainDialogSplitCommand, ThreeSecondIntervalsOfTenSecondsGiveThreeWholePartsAndTheRest)
{
    const std::string t = folder_ + "/ten.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + t + "' synth 10 sine 440 vol 0.5").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->Document()->sound.GetLength(), 441000);
    // 3000 ms are 132300 frames. Three of them make 396900, and 441000 - 396900 = 44100 remain for
    // the last part.
    const int64_t expected[] = {132300, 132300, 132300, 44100};

    // As files: what soxi counts in each part.
    window_.answers.push_back(ToFiles([](KRSplitRequest* r) { r->intervalMs = 3000; }));
    window_.OnCommand(2050, 0);
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    EXPECT_EQ(Shell("ls '" + out_ + "' | wc -l"), "4");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Samples("t_" + std::to_string(k + 1) + ".wav"), expected[k]) << k + 1;
    EXPECT_EQ(revealed, (std::vector<std::string>{out_}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpltEqPrts", 0), 1);

    // As windows: the same lengths, each part its own first undo step.
    window_.creationFacet.ActivateFileWindow(source);
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        r->intervalMs = 3000;
    });
    window_.OnCommand(2050, 0);
    // The source and four parts. Writing the files earlier opened no windows.
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 5);
    for (int k = 0; k < 4; ++k) {
        const std::string name = "ten_" + std::to_string(k + 1) + ".wav";
        KRFileWindow* part = WindowNamed(name);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_EQ(part->Document()->sound.GetLength(), expected[k]) << name;
        EXPECT_STREQ(part->Document()->Slot(part->Document()->UndoIndex()).actionName,
                     k == 3 ? "Split into Equal Parts" : "Split into intervals")
            << name;
    }
    EXPECT_EQ(source->Document()->sound.GetLength(), 441000);
    // The counter goes up for files and windows alike, so the second split makes it two.
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpltEqPrts", 0), 2);

    // 90,000,000,000 ms at 44100 Hz is 3,969,000,000,000 frames: longer than the file, not wrapped round.
    window_.creationFacet.ActivateFileWindow(source);
    // Emptied so that the single alert expected below is the one from this split.
    alerts_.clear();
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        r->intervalMs = 90000000000LL;
    });
    window_.OnCommand(2050, 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Interval too long|The interval length is longer than the file. No intervals can be created.");
    // Still five from the split before: the refused one added none.
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 5);
}

// With so few frames the rounding shows: the part length is rounded down, and the number of parts
// follows from it.
TEST_F(MainDialogSplitCommand, EqualPartsOfTenFramesTakeTheWholePartLengthAndRefuseAnEmptyOne)
{
    // 10 frames at 1000 Hz.
    const std::string t = folder_ + "/tiny.wav";
    // 0.01 s at 1000 Hz; the assertion below makes sure that sox gave exactly ten frames.
    ASSERT_EQ(system(("sox -n -r 1000 -c 1 -b 16 '" + t + "' synth 0.01 sine 50").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->Document()->sound.GetLength(), 10);
    // Four parts wanted: P = 2, so five parts of two frames.
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        r->partCount = 4;
    });
    window_.OnCommand(2050, 0);
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    // 10 / 4 is 2 in whole numbers, and ten frames hold five such parts, one more than asked for;
    // with the source that makes six windows.
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 6);
    for (int k = 1; k <= 5; ++k) {
        KRFileWindow* part = WindowNamed("tiny_" + std::to_string(k) + ".wav");
        ASSERT_NE(part, nullptr) << k;
        EXPECT_EQ(part->Document()->sound.GetLength(), 2) << k;
    }

    // Eleven parts of ten frames: no part length, a message and no window.
    window_.creationFacet.ActivateFileWindow(source);
    window_.answers.push_back([](KRSplitRequest* r) {
        r->saveToFiles = 0;
        r->partCount = 11;
    });
    window_.OnCommand(2050, 0);
    // 10 / 11 is 0, and a part length of zero could never get through the file, so the split is
    // refused.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Split into Equal Parts|The file is too short to be split into 11 parts.");
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 6);
}

// Splits one file at its pause twice, into files and into windows, and checks that each way has
// its own usage counter.
TEST_F(MainDialogSplitCommand, SilencesAsWindowsOrFilesCountTheirUse)
{
    const std::string tone = folder_ + "/tone.wav", pause = folder_ + "/pause.wav", t = folder_ + "/sil.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + tone + "' synth 2 sine 440 vol 0.5").c_str()), 0);
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + pause + "' trim 0 2").c_str()), 0);
    ASSERT_EQ(system(("sox '" + tone + "' '" + pause + "' '" + tone + "' '" + t + "'").c_str()), 0);
    KRFileWindow* source = Open(t);
    ASSERT_NE(source, nullptr);
    // Shared by both answers, so that the two ways get the same limits and only the destination
    // differs.
    const auto silences = [](KRSplitRequest* r) {
        r->silenceMs = 1000;
        r->silenceThresholdDb = -48;
    };
    window_.answers.push_back(ToFiles(silences));
    window_.OnCommand(2022, 0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpltSilF", 0), 1);
    EXPECT_EQ(revealed, (std::vector<std::string>{out_}));

    window_.creationFacet.ActivateFileWindow(source);
    // The helper is captured by value, because the answer is stored and runs later, inside the
    // command.
    window_.answers.push_back([silences](KRSplitRequest* r) {
        r->saveToFiles = 0;
        silences(r);
    });
    window_.OnCommand(2022, 0);
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    // The source and the two tones; the pause does not become a window.
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 3);
    for (const char* name : {"sil_1.wav", "sil_2.wav"}) {
        KRFileWindow* part = WindowNamed(name);
        ASSERT_NE(part, nullptr) << name;
        // Each window holds one two-second tone.
        const double seconds = double(part->Document()->sound.GetLength()) / 44100;
        EXPECT_GE(seconds, 1.9) << name;
        EXPECT_LE(seconds, 2.5) << name;
        // Both parts have this name, the last one included, unlike in a split into equal parts.
        EXPECT_STREQ(part->Document()->Slot(part->Document()->UndoIndex()).actionName, "Split into intervals");
    }
    EXPECT_EQ(ReadSettingInt("UsageStats", "SpltSilEd", 0), 1);
}

// The dialog must stay shut while both conditions hold, the setting and a running recorder, and
// open again once the recorder is idle.
TEST_F(MainDialogSplitCommand, ATakeInSafeRecordModeKeepsTheSplitDialogClosed)
{
    const std::string t = folder_ + "/safe.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 -b 16 '" + t + "' synth 1 sine 440").c_str()), 0);
    ASSERT_NE(Open(t), nullptr);
    window_.refreshFacet.playerPanel = std::make_unique<KRPlayerPanel>();
    WriteSettingString(kSettingsCurrentUser, "Record", "Safe", "1");
    // Any state can be pretended here, since the window reports this field and not a real
    // recorder.
    window_.recorderState = 2;
    window_.OnCommand(2050, 0);
    // No kind was noted, so the dialog was not even opened.
    EXPECT_TRUE(window_.kinds.empty());
    EXPECT_EQ(window_.recordFacet.playerCallouts,
              std::vector<std::string>{"113|Safe Record Mode Enabled|Action can't be completed."});
    // Only the state changes and the setting stays on, which shows that the setting alone does not
    // block the command.
    window_.recorderState = 0;
    window_.OnCommand(2050, 0);
    EXPECT_EQ(window_.kinds, std::vector<uint32_t>{kSplitFixedLength});
}

// Both tool bar buttons have to offer the same menu, in the same order.
TEST_F(MainDialogSplitCommand, SplitButtonsShowTheSplitMenu)
{
    const std::string t = folder_ + "/t.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + t + "' synth 1 sine 440").c_str()), 0);
    ASSERT_NE(Open(t), nullptr);
    for (int command : {2108, 2151}) {
        // Cleared for each command, or the menu left by the first would pass for that of the
        // second.
        window_.dispatchFacet.lastPopupMenu.clear();
        window_.OnCommand(command, 0);
        std::vector<int32_t> ids;
        for (const auto& entry : window_.dispatchFacet.lastPopupMenu)
            ids.push_back(entry.first);
        // The first of each pair is the command id. Vectors are compared, so the order counts as
        // well.
        EXPECT_EQ(ids, (std::vector<int32_t>{2021, 2052, 2022, 2023, 2038, 2050})) << command;
    }
    // Showing the menu starts no split by itself.
    EXPECT_TRUE(window_.kinds.empty());
}

// Makes the window larger than the screen, shows the start screen and compares the frame with the
// usable area.
TEST_F(MainDialogSplitCommand, TheStartScreenFitsTheWindowToItsScreen)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "1");
    window_.isOpen = true; // as the shown main window
    window_.SetRect(0, 0, 3000, 2000, false);
    // Without this a window that had never become too large would pass the checks below.
    ASSERT_GT(window_.nsWindow->Frame().width, 1920) << "the window starts larger than its screen";
    window_.startScreenFacet.ShowStartScreen();
    ASSERT_NE(window_.startScreenFacet.startScreenView, nullptr);
    const platform::Rect frame = window_.nsWindow->Frame();
    // The visible part of the screen is the limit, which can be smaller than the full 1920 by
    // 1080.
    const platform::Rect area = window_.nsWindow->GetScreen()->VisibleFrame();
    EXPECT_LE(frame.width, area.width);
    EXPECT_LE(frame.height, area.height);
}

} // namespace
