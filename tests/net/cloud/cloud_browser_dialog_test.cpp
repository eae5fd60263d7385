// The cloud browser dialogs on the headless backend over a scripted folder
// tree: the reveal walk and its stops, listings into the tree and the file
// list (sizes, durations, pruning), the download choice and Ctrl+A, the
// upload name rules, the stored format and the refusal of an empty name.

#include "net/cloud/cloud_browser_dialog.h"

#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"
#include "tests/net/cloud/scripted_folders_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog_services.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using clouddialogtest::Item;
using clouddialogtest::ScriptedFolders;

class CloudBrowserDialog : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        drive.folders = {
            {"/", {{"a", true, 0}, {"c", true, 0}, {"x.wav", false, 1536}}},
            {"/a", {{"b", true, 0}, {"y.wav", false, 1000}}},
            {"/a/b", {{"song.wav", false, 2048}, {"intro.mp3", false, 4096}}},
            {"/c", {}},
        };
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        ToolkitUiWithSettings::TearDown();
    }

    // Runs fn once the dialog has listed something, is the modal window
    // again and no walk is under way.
    static void WhenIdle(KRCloudBrowserDlg& dialog, std::function<void()> fn, int tries = 0,
                         size_t before = ~size_t(0))
    {
        auto* service = static_cast<ScriptedFolders*>(dialog.service);
        if (before == ~size_t(0))
            before = service->listed.size();
        platform::RunLoop::AddTimer(15, [&dialog, fn, tries, before, service] {
            if (!dialog.IsAlive() || dialog.closing)
                return;
            const bool idle = platform::Application::Shared().ModalWindow() == dialog.nsWindow.get() &&
                              service->listed.size() > before && !dialog.revealing && !dialog.revealProgress;
            if (!idle) {
                if (tries > 400) {
                    ADD_FAILURE() << "the dialog never came back";
                    dialog.EndDialog(kCmdCancel);
                    return;
                }
                WhenIdle(dialog, fn, tries + 1, before);
                return;
            }
            fn();
        });
    }

    static std::vector<std::string> Rows(KRCloudBrowserDlg& d, int column = 0)
    {
        std::vector<std::string> rows;
        for (int32_t r = 0; r < LListView::GetRowCount(d.view.get(), kCloudFileListId); ++r) {
            char text[260];
            LListView::GetItemTextAt(d.view.get(), kCloudFileListId, r, column, text);
            rows.push_back(text);
        }
        return rows;
    }

    // The tree as "name(child child)" from the top item down.
    static std::string TreeText(KRCloudBrowserDlg& d)
    {
        LCocoaTreeViewManager* tree = LTreeView::Manager(d.view.get(), kCloudFolderTreeId);
        if (!tree)
            return "<none>";
        std::function<std::string(LTreeNode*)> walk = [&](LTreeNode* n) {
            char text[260];
            tree->getText(text, n);
            std::string s = text;
            LTreeNode* child = tree->firstChildOfItem(n);
            if (child) {
                s += "(";
                for (bool first = true; child; child = tree->nextSiblingOfItem(child), first = false)
                    s += (first ? "" : " ") + walk(child);
                s += ")";
            }
            return s;
        };
        return tree->getRoot() ? walk(tree->getRoot()) : "";
    }

    static std::string Field(KRCloudBrowserDlg& d)
    {
        char text[260] = {};
        LTextField::GetText(&d, kCloudNameFieldId, text, sizeof text);
        return text;
    }

    static bool OkEnabled(KRCloudBrowserDlg& d)
    {
        platform::View* ok = LControl::Find(d.view.get(), kCmdOK);
        return ok && ok->IsEnabled();
    }

    ScriptedFolders drive;
    std::vector<std::string> alerts;
};

TEST_F(CloudBrowserDialog, TheRevealWalkListsEachFolderOnThePathOnceAndShowsTheLastOnesFiles)
{
    KRCloudDownloadDlg dialog;
    dialog.service = &drive;
    dialog.caption = "Drive: Select File to Open";
    dialog.revealPath = "/a/b";
    dialog.multiSelect = true;
    std::vector<double> fractions;
    drive.onList = [&](const std::string&) { fractions.push_back(dialog.revealDone / dialog.revealSteps); };
    uint32_t songSerial = 0;
    WhenIdle(dialog, [&] {
        EXPECT_EQ(dialog.revealSteps, 3) << "one more step than the path's slashes";
        EXPECT_EQ(dialog.revealDone, 3);
        EXPECT_EQ(dialog.currentFolder, "/a/b");
        EXPECT_EQ(TreeText(dialog), "/(a(b) c)");
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"intro.mp3", "song.wav"}));
        EXPECT_EQ(Rows(dialog, 1), (std::vector<std::string>{"4 kB", "2 kB"}));
        char title[260];
        GetWindowTitle(dialog.view.get(), title);
        EXPECT_STREQ(title, "Drive: Select File to Open");
        char ok[260];
        LControl::GetText(&dialog, kCmdOK, ok);
        EXPECT_STREQ(ok, "Load File(s)");
        EXPECT_FALSE(OkEnabled(dialog)) << "nothing selected yet";
        LListView::SelectRow(dialog.view.get(), kCloudFileListId, 1);
        dialog.OnCommand(kCloudListSelectionChanged, 0);
        EXPECT_TRUE(OkEnabled(dialog));
        for (CloudFileEntry* e = dialog.items; e; e = e->next)
            if (e->name == "song.wav")
                songSerial = e->serial;
        dialog.OnCommand(kCmdOK, 0);
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_EQ(drive.listed, (std::vector<std::string>{"/", "/a", "/a/b"}));
    EXPECT_EQ(fractions, (std::vector<double>{0, 1.0 / 3, 2.0 / 3})) << "each listing a third of the walk";
    ASSERT_NE(songSerial, 0u);
    EXPECT_EQ(dialog.selectedSerials, (std::vector<uint32_t>{songSerial}));
    EXPECT_EQ(dialog.selectedCount, 1u);
    EXPECT_NE(dialog.items, nullptr) << "the listing stays readable after the run";
}

TEST_F(CloudBrowserDialog, TheWalkStopsWhenTheDialogGoesOrTheProgressIsCancelled)
{
    for (bool cancelProgress : {false, true}) {
        SCOPED_TRACE(cancelProgress);
        drive.listed.clear();
        KRCloudDownloadDlg dialog;
        dialog.service = &drive;
        dialog.revealPath = "/a/b";
        drive.onList = [&](const std::string& path) {
            if (path != "/a")
                return;
            if (cancelProgress)
                dialog.revealProgress->Close();
            else
                dialog.EndDialog(kCmdCancel);
        };
        if (cancelProgress)
            WhenIdle(dialog, [&] {
                EXPECT_EQ(dialog.currentFolder, "/a");
                EXPECT_FALSE(dialog.revealing);
                dialog.OnCommand(kCmdCancel, 0);
            });
        EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
        EXPECT_EQ(drive.listed, (std::vector<std::string>{"/", "/a"})) << "nothing listed after the stop";
        EXPECT_EQ(dialog.revealProgress, nullptr);
        drive.onList = nullptr;
    }
}

TEST_F(CloudBrowserDialog, AMissingFolderOrALeafEndsTheWalkWithTheDeepestFolderListedWithItsFiles)
{
    const struct
    {
        const char* reveal;
        std::vector<std::string> listed;
        const char* folder;
        std::vector<std::string> rows;
    } cases[] = {
        {"/a/zz", {"/", "/a", "/a"}, "/a", {"y.wav"}},
        {"/c/d/e", {"/", "/c", "/c"}, "/c", {}},
        {"/", {"/"}, "/", {"x.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reveal);
        drive.listed.clear();
        KRCloudDownloadDlg dialog;
        dialog.service = &drive;
        dialog.revealPath = c.reveal;
        WhenIdle(dialog, [&] {
            EXPECT_EQ(dialog.currentFolder, c.folder);
            EXPECT_EQ(Rows(dialog), c.rows);
            dialog.OnCommand(kCmdCancel, 0);
        });
        EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
        EXPECT_EQ(drive.listed, c.listed);
    }
}

TEST_F(CloudBrowserDialog, SizesAreWholeKilobytesAndSoundCloudShowsDurations)
{
    const struct
    {
        uint32_t kind;
        int64_t size;
        const char* text;
    } cases[] = {
        {kCloudGoogleDrive, 1536, "1 kB"},
        {kCloudOneDrive, 1000, "0 kB"},
        {kCloudDropbox, 5000000000LL, "4882812 kB"},
        {kCloudSoundCloud, 205000, "00:03:25"},
        {kCloudSoundCloud, 999, "00:00:00"},
        {kCloudSoundCloud, (25 * 3600 + 61) * 1000LL, "01:01:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudFileSizeText(c.kind, c.size), c.text) << c.kind << " " << c.size;

    ScriptedFolders tracks(kCloudSoundCloud);
    tracks.folders = {{"/", {{"Take one", false, 205000}}}};
    KRCloudDownloadDlg dialog;
    dialog.service = &tracks;
    WhenIdle(dialog, [&] {
        LCocoaListViewImpl* list = LListView::Find(dialog.view.get(), kCloudFileListId);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ColumnAt(0).title, "File Name");
        EXPECT_EQ(list->ColumnAt(1).title, "Duration");
        EXPECT_EQ(Rows(dialog, 1), (std::vector<std::string>{"00:03:25"}));
        dialog.OnCommand(kCmdCancel, 0);
    });
    EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
}

TEST_F(CloudBrowserDialog, ARemovedFolderLeavesTheTreeButAFailedListingChangesNothing)
{
    KRCloudDownloadDlg dialog;
    dialog.service = &drive;
    WhenIdle(dialog, [&] {
        EXPECT_EQ(TreeText(dialog), "/(a c)");
        drive.folders["/"] = {{"a", true, 0}, {"x.wav", false, 1536}};
        drive.failing = {"/"};
        dialog.RefreshFolder();
        EXPECT_EQ(dialog.lastListResult, kCloudFailed);
        EXPECT_EQ(TreeText(dialog), "/(a c)") << "a failed listing proves nothing gone";
        drive.failing.clear();
        dialog.RefreshFolder();
        EXPECT_EQ(TreeText(dialog), "/(a)");
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"x.wav"}));
        dialog.OnCommand(kCmdCancel, 0);
    });
    EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
}

TEST_F(CloudBrowserDialog, CtrlASelectsEveryRowOnlyInTheMultiFileDialog)
{
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        KRCloudDownloadDlg dialog;
        dialog.service = &drive;
        dialog.revealPath = "/a/b";
        dialog.multiSelect = multi;
        std::vector<uint32_t> serials;
        WhenIdle(dialog, [&] {
            for (CloudFileEntry* e = dialog.items; e; e = e->next)
                serials.push_back(e->serial);
            const bool handled = dialog.keys.OnKeyDown(LKey::Raw(kLKeyCommand | 'a'));
            if (multi)
                EXPECT_TRUE(handled);
            EXPECT_EQ(LListView::GetSelectedCount(dialog.view.get(), kCloudFileListId), multi ? 2 : 0);
            EXPECT_EQ(OkEnabled(dialog), multi);
            if (!multi)
                LListView::SelectRow(dialog.view.get(), kCloudFileListId, 0);
            dialog.OnCommand(kCmdOK, 0);
        });
        EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
        // Rows in display order: intro.mp3 before song.wav, as listed.
        EXPECT_EQ(dialog.selectedSerials,
                  multi ? serials : std::vector<uint32_t>{serials.empty() ? 0u : serials[0]});
        EXPECT_EQ(dialog.selectedCount, multi ? 2u : 1u);
    }
}

TEST_F(CloudBrowserDialog, KeysFromTheWindowSelectAllAndEscapeCancels)
{
    KRCloudDownloadDlg dialog;
    dialog.service = &drive;
    dialog.revealPath = "/a/b";
    dialog.multiSelect = true;
    int32_t selected = -1;
    WhenIdle(dialog, [&] {
        platform::headless::KeyDown(platform::kKeyA, platform::kFlagCommand);
        selected = LListView::GetSelectedCount(dialog.view.get(), kCloudFileListId);
        platform::headless::KeyDown(platform::kKeyEscape);
    });
    EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(dialog.selectedSerials.empty());
}

const char* const kFormats[] = {".wav", ".mp3", ".flac", nullptr};

TEST_F(CloudBrowserDialog, UploadNamesTakeTheSelectedFormatUnlessTheyCarryOneOfTheList)
{
    const struct
    {
        const char* reveal;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/", "song", "/song.wav"},
        {"/a", "song", "/a/song.wav"},
        {"/", "song.WAV", "/song.WAV"},
        {"/", "song.txt", "/song.txt.wav"},
        {"/a/b", "take.Flac", "/a/b/take.Flac"},
        {"/", "../a:b\\c", "/abc.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KRCloudUploadDlg dialog;
        dialog.service = &drive;
        dialog.revealPath = c.reveal;
        dialog.formats = kFormats;
        dialog.initialName = c.name;
        WhenIdle(dialog, [&] {
            char title[260];
            GetWindowTitle(dialog.view.get(), title);
            EXPECT_STREQ(title, "Upload File");
            EXPECT_EQ(Field(dialog), c.name);
            dialog.OnCommand(kCmdOK, 0);
        });
        EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
        EXPECT_EQ(dialog.resultPath, c.expected);
        char stored[260];
        ReadSettingString(kSettingsCurrentUser, "Cloud", "FileFormat", "", stored);
        EXPECT_STREQ(stored, ".wav");
    }
}

TEST_F(CloudBrowserDialog, ChangingTheFormatSwapsOnlyAListedExtension)
{
    const struct
    {
        const char* name;
        int format;
        const char* expected;
    } cases[] = {
        {"song.wav", 1, "song.mp3"},
        {"song.txt", 1, "song.txt.mp3"},
        {"song.MP3", 2, "song.flac"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KRCloudUploadDlg dialog;
        dialog.service = &drive;
        dialog.formats = kFormats;
        dialog.initialName = c.name;
        WhenIdle(dialog, [&] {
            EXPECT_EQ(OkEnabled(dialog), c.name[0] != 0);
            LPullDownList::SetSelectedIndex(dialog.view.get(), kCloudFormatListId, c.format);
            dialog.OnCommand(kCloudFormatChanged, 0);
            EXPECT_EQ(Field(dialog), c.expected);
            dialog.OnCommand(kCmdCancel, 0);
        });
        EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
    }
}

TEST_F(CloudBrowserDialog, TheStoredFormatChoosesTheEntryTheListOpensOn)
{
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {{".mp3", ".mp3"}, {"", ".wav"}, {".xyz", ".wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteSettingString(kSettingsCurrentUser, "Cloud", "FileFormat", c.stored);
        KRCloudUploadDlg dialog;
        dialog.service = &drive;
        dialog.formats = kFormats;
        WhenIdle(dialog, [&] {
            EXPECT_EQ(dialog.SelectedFormat(), c.shown);
            dialog.OnCommand(kCmdCancel, 0);
        });
        EXPECT_FALSE(dialog.DoModal(nullptr, "Settings"));
    }
}

TEST_F(CloudBrowserDialog, ANameOfDotsAndSlashesIsRefusedAndTheDialogStaysOpen)
{
    KRCloudUploadDlg dialog;
    dialog.service = &drive;
    dialog.formats = kFormats;
    dialog.initialName = "../..//";
    WhenIdle(dialog, [&] {
        dialog.OnCommand(kCmdOK, 0);
        EXPECT_EQ(
            alerts,
            (std::vector<std::string>{
                "No valid file name provided.|Please enter a valid name for the file you are saving."}));
        EXPECT_TRUE(dialog.IsAlive());
        EXPECT_FALSE(dialog.closing);
        EXPECT_EQ(Field(dialog), "") << "the cleaned (empty) name goes back into the field";
        EXPECT_FALSE(OkEnabled(dialog));
        LTextField::SetText(&dialog, kCloudNameFieldId, "mix");
        dialog.OnCommand(kCmdOK, 0);
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_EQ(dialog.resultPath, "/mix.wav");
}

TEST_F(CloudBrowserDialog, PickingAFileNamesTheUploadAndTheUploadAsBoxesFollowTheirChecks)
{
    KRCloudUploadAsDlg dialog;
    dialog.service = &drive;
    dialog.revealPath = "/a/b";
    dialog.formats = kFormats;
    WhenIdle(dialog, [&] {
        EXPECT_EQ(LButton::GetState(dialog.view.get(), kCloudPublicCheckId), 1);
        EXPECT_EQ(LButton::GetState(dialog.view.get(), kCloudDownloadableCheckId), 1);
        LButton::SetState(dialog.view.get(), kCloudPublicCheckId, 0);
        dialog.OnCommand(kCloudPublicCheckId, 0);
        LListView::SelectRow(dialog.view.get(), kCloudFileListId, 1);
        dialog.OnCommand(kCloudListSelectionChanged, 0);
        EXPECT_EQ(Field(dialog), "song");
        // The double-click takes the name again and ends the dialog.
        LListView::SelectRow(dialog.view.get(), kCloudFileListId, 0);
        dialog.OnCommand(kCloudListDoubleClick, 0);
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_FALSE(dialog.isPublic);
    EXPECT_TRUE(dialog.downloadable);
    // The row's name without its extension, then the selected format.
    EXPECT_EQ(dialog.resultPath, "/a/b/intro.wav");
}

} // namespace
