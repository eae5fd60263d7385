/*
 * Feeds the main window command-line text, single-instance messages, queued documents and direct
 * opens, and checks which files it opens and which paths the recent list keeps.
 * RecordingMainDialog notes words, paths and batch files in place of acting on them, so nothing is
 * loaded and no wizard runs. The base class's command-line walk still runs when a test sets walk
 * or calls it by its qualified name, and its opens come back through the virtual OpenDocument. The
 * recent-list tests use the plain window or the list function and read the result back from the
 * sandboxed settings.
 */
#include "app/delegate/command_line_text.h"
#include "app/mainwindow/main_dialog.h"

#include "app/entry/process_entry.h"
#include "app/shell/shell_sandbox_helper.h"
#include "core/net/browser_redirect.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/ui/alert.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Records what the shell hands the main window instead of acting on it.
class RecordingMainDialog : public MainDialog
{
public:
    // Notes the words and passes them on to the real walk only when walk is set. The words are
    // copied into strings, so the record does not depend on the caller's pointers.
    void ProcessCommandLine(const char* const* words, int count) override
    {
        std::vector<std::string> line(words, words + count);
        commandLines.push_back(line);
        if (walk)
            MainDialog::ProcessCommandLine(words, count);
    }
    void OpenDocument(const char* path) override { opened.emplace_back(path); }
    // Runs after the members are initialised, so wizard already exists although it is declared
    // further down.
    RecordingMainDialog() { pasteCommandsFacet.SetDialogs(&wizard); }
    // The wizard would run modally: note what it was handed instead.
    struct WizardStandIn : MainDialogPasteDialogs
    {
        explicit WizardStandIn(RecordingMainDialog& w) : w(w) {}
        // This and the effect preview go on to the window's usual dialogs; only the batch wizard
        // is replaced.
        void RunAutoSplitSearch(KRSplitPointSearch* s) override { w.shownPasteDialogs.RunAutoSplitSearch(s); }
        bool RunEffectChainPreview(EffectChainPreviewDialog& d) override
        {
            return w.shownPasteDialogs.RunEffectChainPreview(d);
        }
        // Copies the list as it stands when the wizard would open, so later changes to the batch
        // state do not alter the record.
        void RunBatchWizard() override { w.batchFiles.push_back(w.cmdlineFacet.batchState.files); }
        RecordingMainDialog& w;
    } wizard{*this};

    bool walk = false;
    std::vector<std::vector<std::string>> batchFiles;
    std::vector<std::vector<std::string>> commandLines;
    std::vector<std::string> opened;
};

class DelegateMainDialog : public ShellSandbox
{
protected:
    // argv_ points into the strings of args_, so it is rebuilt only once args_ has its final
    // content. Both are members because the program keeps the pointers after this returns.
    void SetProgramArgs(std::vector<std::string> args)
    {
        args_ = std::move(args);
        argv_.clear();
        for (auto& a : args_)
            argv_.push_back(a.data());
        // Ends the array with null, as main's argv does; the count passed on leaves it out.
        argv_.push_back(nullptr);
        BuildProgramArgs(int(args_.size()), argv_.data());
    }
    // Reads one place straight from the settings store; a place that was never written comes back
    // empty.
    std::string RecentFile(int n)
    {
        char name[16];
        snprintf(name, sizeof name, "File%d", n);
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "RecentFileList", name, "", &value);
        return value.IsEmpty() ? std::string() : std::string(value.Text());
    }

    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(DelegateMainDialog, OwnSchemeUrlsGoToTheirWaiterAndEverythingElseToTheCommandLine)
{
    BrowserRedirectWaiter waiter;
    // The waiter is registered by address, so it is unregistered at the end of the test, before it
    // goes out of scope.
    RegisterRedirectHandler("signin", &waiter);
    RecordingMainDialog window;
    // Set beforehand so that the check below can see the URL clear it.
    window.cmdlineFacet.hasLaunchProperty = true;

    // What follows "://" reaches the waiter decoded: "%20" and "+" both become spaces, so
    // "a%20b+c" arrives as "a b c", and the fragment stays on.
    HandleCommandLineText(&window, "Klangor orvo.klangor://signin/?code=a%20b+c#top");
    EXPECT_STREQ(waiter.url.Text(), "signin/?code=a b c#top");
    EXPECT_TRUE(window.commandLines.empty());
    EXPECT_FALSE(window.cmdlineFacet.hasLaunchProperty);

    // A URL with the scheme is swallowed even when it is cut short or names no known waiter. A
    // further word after it, or the scheme in capitals, makes the text an ordinary command line.
    struct Case
    {
        const char* text;
        std::vector<std::string> line; // empty: nothing reaches the command line
    } cases[] = {
        {"Klangor orvo.klangor:/", {}},
        {"Klangor orvo.klangor://unknown?x=1", {}},
        {"Klangor orvo.klangor://signin x", {"Klangor", "orvo.klangor://signin", "x"}},
        {"Klangor \"/tmp/a b.wav\"", {"Klangor", "/tmp/a b.wav"}},
        {"Klangor ORVO.KLANGOR://signin", {"Klangor", "ORVO.KLANGOR://signin"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        window.commandLines.clear();
        waiter.url.Assign("");
        HandleCommandLineText(&window, c.text);
        if (c.line.empty()) {
            EXPECT_TRUE(window.commandLines.empty()) << c.text;
        } else {
            ASSERT_EQ(window.commandLines.size(), 1u) << c.text;
            EXPECT_EQ(window.commandLines[0], c.line) << c.text;
        }
        // Text() may give null for an empty string, which EXPECT_STREQ does not take as equal to
        // "".
        EXPECT_STREQ(waiter.url.Text() ? waiter.url.Text() : "", "") << c.text;
    }
    UnregisterRedirectHandler("signin");
}

TEST_F(DelegateMainDialog, DocumentsWaitForTheReadyWindowAndTheStartupCommand)
{
    SetProgramArgs({"klangor", "first.wav"});
    RecordingMainDialog window;
    // Lets the real walk run, so that its opens are recorded.
    window.walk = true;

    window.cmdlineFacet.QueueOpenDocuments({"handed.wav"});
    window.cmdlineFacet.QueueOpenDocuments({"dropped.wav"}); // a second list before the first was handled
    // Zeroed first, so the argument slots not filled below hold empty strings.
    SingleInstanceMessage early{};
    early.count = 2;
    strcpy(early.args[0], "klangor");
    strcpy(early.args[1], "also-dropped.wav");
    window.OnSingleInstanceMessage(early);
    EXPECT_TRUE(window.opened.empty());

    window.OnCommand(kStartupCommand, 0); // before ready: only remembered
    EXPECT_TRUE(window.cmdlineFacet.deferredStartup);
    EXPECT_TRUE(window.opened.empty());

    window.cmdlineFacet.ready = true;
    window.OnCommand(kStartupCommand, 0);
    // The program's own arguments come first and the queued list second; "dropped.wav" and the
    // early message left nothing behind.
    EXPECT_EQ(window.opened, (std::vector<std::string>{"first.wav", "handed.wav"}));
    EXPECT_FALSE(window.cmdlineFacet.hasPendingDocuments);

    // Once ready, later starts are acted on at once, options included.
    window.opened.clear();
    SingleInstanceMessage later{};
    later.count = 3;
    strcpy(later.args[0], "klangor");
    strcpy(later.args[1], "-play");
    strcpy(later.args[2], "later.mp3");
    window.OnSingleInstanceMessage(later);
    EXPECT_EQ(window.opened, (std::vector<std::string>{"later.mp3"}));
    window.cmdlineFacet.QueueOpenDocuments({"now.wav"});
    EXPECT_EQ(window.opened.back(), "now.wav");
}

TEST_F(DelegateMainDialog, TheCommandLineWalkConsumesOptionValuesAndSkipsNamesWithoutExtension)
{
    std::string list = folder_ + "/files.txt";
    // Mixes both line ends, a blank line and a last line without an end; three names have to come
    // out.
    std::ofstream(list) << "one.wav\r\n\r\ntwo.flac\nthree.ogg";
    // In the first case "-saveas" takes "out.wav" as its value while "-stop" takes none, so
    // "b.mp3" still opens. A list that was read ends the walk before "after.wav", but a missing
    // one lets "d.wav" open. With "-batch" the file goes to the wizard and is not opened. The dot
    // in "dir.d/noext" belongs to the folder and gives no extension.
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> opened;
        std::vector<std::vector<std::string>> batchFiles = {};
    } cases[] = {
        {{"k", "noext", "a.WAV", "-saveas", "out.wav", "-stop", "b.mp3"}, {"a.WAV", "b.mp3"}},
        {{"k", "-list", list, "after.wav"}, {"one.wav", "two.flac", "three.ogg"}},
        {{"k", "-LIST", "-play", "c.wav"}, {"c.wav"}},
        {{"k", "-list", folder_ + "/missing.txt", "d.wav"}, {"d.wav"}},
        {{"k", "-batch", "e.wav"}, {}, {{"e.wav"}}},
        {{"k", "-window", "800", "f.wav"}, {}},
        {{"k", "dir.d/noext"}, {}},
    };
    for (const Case& c : cases) {
        RecordingMainDialog window;
        std::vector<const char*> words;
        for (auto& a : c.args)
            words.push_back(a.c_str());
        // The qualified call goes past the recording override, while the OpenDocument calls inside
        // it are still virtual and are recorded.
        window.MainDialog::ProcessCommandLine(words.data(), int(words.size()));
        EXPECT_EQ(window.opened, c.opened) << c.args[1];
        EXPECT_EQ(window.batchFiles, c.batchFiles) << c.args[1];
    }
}

TEST_F(DelegateMainDialog, OpenedFilesLeadTheRecentListAndUnreadableOnesAreReported)
{
    std::vector<std::string> questions;
    // The presenter holds a reference to the local questions, so it is removed before that goes
    // out of scope.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        questions.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    std::string a = folder_ + "/a.wav", b = folder_ + "/b.wav";
    std::ofstream(a) << "RIFF";
    std::ofstream(b) << "RIFF";
    MainDialog window;
    window.OpenDocument(a.c_str());
    window.OpenDocument(b.c_str());
    // Opening a file again moves it up: {a}, {b, a}, then {a, b}, with no second entry. The
    // missing file asks the one question and does not enter the list.
    window.OpenDocument(a.c_str());
    window.OpenDocument((folder_ + "/missing.wav").c_str());
    platform::SetAlertPresenter(nullptr);

    EXPECT_EQ(RecentFile(0), a);
    EXPECT_EQ(RecentFile(1), b);
    EXPECT_EQ(RecentFile(2), "");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("File Not Found.|File Not Found: \""), std::string::npos);
    EXPECT_NE(questions[0].find("missing.wav"), std::string::npos);

    // Thirteen adds, "/f0.wav" to "/f12.wav", into ten places: the newest is first, "/f3.wav" is
    // last, and the older ones with a and b have dropped out.
    for (int i = 0; i < kRecentFileCount + 3; ++i)
        AddToRecentFileList(("/f" + std::to_string(i) + ".wav").c_str());
    // Ten places, "File0" to "File9", which the main window's creation reads.
    EXPECT_EQ(kRecentFileCount, 10);
    EXPECT_EQ(RecentFile(0), "/f12.wav");
    EXPECT_EQ(RecentFile(9), "/f3.wav");
    EXPECT_EQ(RecentFile(10), "");
}

TEST_F(DelegateMainDialog, LongPathsStayWholeInTheRecentList)
{
    // Well over 259 bytes, as deep folders give.
    std::string longPath = "/tmp";
    // Each round adds 26 characters to the 4 of "/tmp", so it stops at 420 and the finished path
    // has 429.
    while (longPath.size() < 400)
        longPath += "/a folder with a long name";
    longPath += "/song.wav";
    // Fills all ten places first, so each new path below has to push an old one out.
    for (int i = 1; i <= kRecentFileCount; ++i)
        AddToRecentFileList(("/f" + std::to_string(i) + ".wav").c_str());
    AddToRecentFileList(longPath.c_str());
    AddToRecentFileList("/short.wav");
    // The list is now the long path, "/short.wav", "/f10.wav". A copy cut short would not have
    // matched the full path and would stand in third place.
    AddToRecentFileList(longPath.c_str());
    EXPECT_EQ(RecentFile(0), longPath);
    EXPECT_EQ(RecentFile(1), "/short.wav");
    // The long entry was moved, not kept a second time cut short.
    EXPECT_EQ(RecentFile(2), "/f" + std::to_string(kRecentFileCount) + ".wav");
}

} // namespace
