// Under X (xvfb-run): the cloud browser dialogs as real windows over a
// scripted folder tree. A real click on a track of the SoundCloud upload
// dialog names the upload, a click on "Public" clears it and a click on
// Upload ends the dialog with the path; in the download dialog a real click
// on a folder of the tree lists it and Ctrl+A on the keyboard selects every
// file; over a drive served on 127.0.0.1 every row of the tree and the list
// shows its picture left of its name. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "net/cloud/cloud_browser_dialog.h"

#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/google_drive.h"
#include "tests/net/cloud/drive_server_helper.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/net/cloud/scripted_folders_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

// Last: its X headers define names the headers above use.
#include "tests/screen_rules.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using clouddialogtest::ScriptedFolders;

const char* const kFormats[] = {".wav", ".mp3", ".aac", ".flac", ".ogg", ".aiff", nullptr};

class CloudBrowserDialogGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }

    static GtkTreeView* TreeViewOf(KRCloudBrowserDlg& d, int32_t id)
    {
        platform::View* impl = id == kCloudFileListId
                               ? static_cast<platform::View*>(LListView::Find(d.view.get(), id))
                               : static_cast<platform::View*>(LTreeView::Find(d.view.get(), id));
        GtkWidget* scrolled = impl ? platform::gtk::ControlWidget(impl) : nullptr;
        GtkWidget* child = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
        return child && GTK_IS_TREE_VIEW(child) ? GTK_TREE_VIEW(child) : nullptr;
    }
    bool AwaitListed(KRCloudBrowserDlg& d, size_t rows)
    {
        return xtest::Await(
            [&] {
                platform::gtk::Sync();
                GtkTreeView* list = TreeViewOf(d, kCloudFileListId);
                return d.IsAlive() && !d.revealing && !d.revealProgress && list &&
                       gtk_widget_get_mapped(GTK_WIDGET(list)) &&
                       size_t(LListView::GetRowCount(d.view.get(), kCloudFileListId)) == rows;
            },
            15000);
    }
    // The row at the path of indices (a child of the first row: {0, 0}).
    bool ClickRow(KRCloudBrowserDlg& d, int32_t id, std::vector<int> indices)
    {
        GtkTreeView* tree = TreeViewOf(d, id);
        if (!tree)
            return false;
        GtkTreePath* path = gtk_tree_path_new();
        for (int i : indices)
            gtk_tree_path_append_index(path, i);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &wx, &wy);
        int ox = 0, oy = 0;
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy))
            return false;
        input.Click(ox + wx + 30, oy + wy + cell.height / 2);
        return true;
    }
    // Clicks a control of the dialog and waits for what the click does.
    bool ClickControl(KRCloudBrowserDlg& d, int32_t id, const std::function<bool()>& until,
                      const std::string& step)
    {
        platform::gtk::Sync();
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(d.view.get(), id)), 0.5,
                                  until, step);
    }

    // Runs the script inside the dialog's modal loop; a script that stopped
    // on a failure leaves the dialog cancelled rather than waiting.
    static void RunScript(KRCloudBrowserDlg& dialog, std::function<void()> script)
    {
        platform::RunLoop::Post([&dialog, script] {
            script();
            if (dialog.IsAlive() && !dialog.closing)
                SendCommandToWindow(kCmdCancel, 0, &dialog);
        });
    }

    xtest::Input input;
};

TEST_F(CloudBrowserDialogGui, ClicksNameTheTrackClearPublicAndUpload)
{
    ScriptedFolders tracks(kCloudSoundCloud);
    tracks.folders = {{"/", {{"Take one.mp3", false, 205000}, {"Jam.wav", false, 61000}}}};
    KRCloudUploadAsDlg dialog;
    dialog.service = &tracks;
    dialog.caption = "SoundCloud: Save File As";
    dialog.formats = kFormats;
    dialog.initialName = "new take";
    std::string field;
    std::vector<std::string> durations;
    RunScript(dialog, [&] {
        ASSERT_TRUE(AwaitListed(dialog, 2));
        for (int r = 0; r < 2; ++r) {
            char text[260];
            LListView::GetItemTextAt(dialog.view.get(), kCloudFileListId, r, 1, text);
            durations.push_back(text);
        }
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(dialog.nsWindow.get()))) << "the listed folder was never drawn";
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("cloud_upload_as_gui.png").c_str()));
        // "Take one.mp3" sorts after "Jam.wav".
        ASSERT_TRUE(ClickRow(dialog, kCloudFileListId, {1}));
        xtest::Await([&] {
            char text[260] = {};
            LTextField::GetText(&dialog, kCloudNameFieldId, text, sizeof text);
            field = text;
            return field == "Take one";
        });
        EXPECT_TRUE(ClickControl(
            dialog, kCloudPublicCheckId, [&] { return !dialog.isPublic; }, "unticking Public"));
        ASSERT_TRUE(ClickControl(
            dialog, kCmdOK, [&] { return dialog.closing; }, "OK"));
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_EQ(durations, (std::vector<std::string>{"00:01:01", "00:03:25"}));
    EXPECT_EQ(field, "Take one");
    EXPECT_FALSE(dialog.isPublic);
    EXPECT_TRUE(dialog.downloadable);
    EXPECT_EQ(dialog.resultPath, "/Take one.wav");
}

TEST_F(CloudBrowserDialogGui, AClickOnAFolderListsItAndCtrlASelectsItsFiles)
{
    ScriptedFolders drive;
    drive.folders = {
        {"/", {{"Music", true, 0}, {"readme.txt", false, 300}}},
        {"/Music", {{"a.wav", false, 4096}, {"b.wav", false, 8192}, {"c.flac", false, 1536}}},
    };
    KRCloudDownloadDlg dialog;
    dialog.service = &drive;
    dialog.caption = "Google Drive: Select File to Open";
    dialog.multiSelect = true;
    int selected = 0;
    bool okEnabled = false;
    RunScript(dialog, [&] {
        ASSERT_TRUE(AwaitListed(dialog, 1));
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(dialog.nsWindow.get()))) << "the root was never drawn";
        ASSERT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("cloud_download_root_gui.png").c_str()));
        // "Music" is the first child of "/", shown below it.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            return LTreeView::Manager(dialog.view.get(), kCloudFolderTreeId)
                       ->getItemIndex(LTreeView::Manager(dialog.view.get(), kCloudFolderTreeId)
                                          ->firstChildOfItem(LTreeView::GetRoot(dialog.view.get(),
                                                                                kCloudFolderTreeId))) == 1;
        }));
        ASSERT_TRUE(xtest::AwaitRedrawn(GTK_WIDGET(TreeViewOf(dialog, kCloudFolderTreeId))))
            << "the folder tree was never drawn";
        ASSERT_TRUE(ClickRow(dialog, kCloudFolderTreeId, {0, 0}));
        ASSERT_TRUE(AwaitListed(dialog, 3));
        ASSERT_TRUE(ClickRow(dialog, kCloudFileListId, {0}));
        GtkWidget* files = GTK_WIDGET(TreeViewOf(dialog, kCloudFileListId));
        ASSERT_TRUE(xtest::Await([&] {
            return LListView::GetSelectedCount(dialog.view.get(), kCloudFileListId) == 1 && xtest::FocusWithin(files);
        })) << "the click did not choose the first file";
        input.Tap(XK_a, true);
        xtest::Await([&] { return LListView::GetSelectedCount(dialog.view.get(), kCloudFileListId) == 3; });
        selected = LListView::GetSelectedCount(dialog.view.get(), kCloudFileListId);
        platform::View* ok = LControl::Find(dialog.view.get(), kCmdOK);
        okEnabled = ok && ok->IsEnabled();
        platform::gtk::Sync();
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(dialog.nsWindow.get())));
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("cloud_download_gui.png").c_str()));
        ASSERT_TRUE(ClickControl(
            dialog, kCmdOK, [&] { return dialog.closing; }, "OK"));
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_EQ(drive.listed, (std::vector<std::string>{"/", "/Music"}));
    EXPECT_EQ(dialog.currentFolder, "/Music");
    EXPECT_EQ(selected, 3);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(dialog.selectedCount, 3u);
}

// The ink of a row's first cell, as the screen shows it, in runs of columns
// apart by background: {left, width, height} of each run.
struct InkRun
{
    int left, width, height;
};
std::vector<InkRun> InkRuns(const screenrules::Box& cell)
{
    const std::vector<unsigned char> px = screenrules::Pixels(cell);
    std::vector<InkRun> runs;
    if (px.size() != size_t(cell.width * cell.height * 3))
        return runs;
    // The face: the cell's top-left pixel (rows have a plain background there).
    auto ink = [&](int x, int y) {
        const unsigned char* p = &px[size_t((y * cell.width + x) * 3)];
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(px[size_t(c)])) > 40)
                return true;
        return false;
    };
    bool inRun = false;
    for (int x = 0; x < cell.width; ++x) {
        int top = cell.height, bottom = -1;
        for (int y = 0; y < cell.height; ++y)
            if (ink(x, y)) {
                top = std::min(top, y);
                bottom = y;
            }
        if (bottom < 0) {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.push_back({x, 0, 0});
        inRun = true;
        InkRun& r = runs.back();
        r.width = x - r.left + 1;
        r.height = std::max(r.height, bottom - top + 1);
    }
    return runs;
}

// A picture (a run at least 11 pixels wide and tall) comes first in the
// cell, and more ink, the name, follows it.
bool PictureLeftOfText(const screenrules::Box& cell, std::string* seen)
{
    const std::vector<InkRun> runs = InkRuns(cell);
    *seen = screenrules::Describe(cell) + ":";
    for (const InkRun& r : runs)
        *seen += " " + std::to_string(r.left) + "/" + std::to_string(r.width) + "x" + std::to_string(r.height);
    return runs.size() >= 2 && runs[0].width >= 11 && runs[0].height >= 11;
}

class CloudBrowserOverADrive : public CloudBrowserDialogGui
{
protected:
    void SetUp() override
    {
        CloudBrowserDialogGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drive = std::make_unique<drivetest::FakeDrive>();
        for (const char* name : {"GoogleAccounts", "GoogleToken", "GoogleApi"})
            WriteSettingString(kSettingsCurrentUser, "Servers", name, drive->hostPort().c_str());
        WriteEncipheredSetting(kGoogleDriveAuthSection, "AccessToken", "access-0");
        WriteEncipheredSetting(kGoogleDriveAuthSection, "RefreshToken", drive->refreshToken.c_str());
        WriteSettingString(kSettingsCurrentUser, kGoogleDriveAuthSection, "Scopes", GoogleScopeText(0).c_str());
        SetAccessTokenExpiry(kGoogleDriveAuthSection, GoogleAuthNow() + 3600);
    }
    void TearDown() override
    {
        drive.reset();
        CloudBrowserDialogGui::TearDown();
    }
    // Column 0's cell of the row, on the screen.
    bool RowCell(KRCloudBrowserDlg& d, int32_t id, std::vector<int> indices, screenrules::Box* box)
    {
        GtkTreeView* tree = TreeViewOf(d, id);
        if (!tree)
            return false;
        GtkTreePath* path = gtk_tree_path_new();
        for (int i : indices)
            gtk_tree_path_append_index(path, i);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0, ox = 0, oy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x, cell.y, &wx, &wy);
        if (!xtest::WidgetOrigin(GTK_WIDGET(tree), &ox, &oy) || cell.width <= 0 || cell.height <= 0)
            return false;
        *box = {ox + wx, oy + wy, cell.width, cell.height};
        return true;
    }

    std::unique_ptr<drivetest::FakeDrive> drive;
};

TEST_F(CloudBrowserOverADrive, EveryRowOfTheTreeAndTheListShowsItsPictureLeftOfItsName)
{
    drive->AddFolder("Music");
    drive->AddFolder("Takes");
    drive->AddFile("readme.txt", "root", "hello");
    drive->AddFile("song.wav", "root", "RIFF");
    GoogleDriveService service;
    KRCloudDownloadDlg dialog;
    dialog.service = &service;
    dialog.caption = "Google Drive: Select File to Open";
    struct Row
    {
        int32_t id;
        std::vector<int> path;
        const char* name;
    };
    const Row rows[] = {{kCloudFolderTreeId, {0}, "/"},
                        {kCloudFolderTreeId, {0, 0}, "Music"},
                        {kCloudFolderTreeId, {0, 1}, "Takes"},
                        {kCloudFileListId, {0}, "readme.txt"},
                        {kCloudFileListId, {1}, "song.wav"}};
    std::vector<std::string> faults;
    RunScript(dialog, [&] {
        ASSERT_TRUE(AwaitListed(dialog, 2)) << "the drive's root was never listed";
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            LCocoaTreeViewManager* tree = LTreeView::Manager(dialog.view.get(), kCloudFolderTreeId);
            LTreeNode* root = LTreeView::GetRoot(dialog.view.get(), kCloudFolderTreeId);
            return tree && root && tree->firstChildOfItem(root) &&
                   tree->nextSiblingOfItem(tree->firstChildOfItem(root));
        })) << "the tree never showed the two folders";
        ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(dialog.nsWindow.get())));
        for (const Row& r : rows) {
            std::string seen;
            const bool shown = xtest::Await(
                [&] {
                    platform::gtk::Sync();
                    screenrules::Box cell;
                    return RowCell(dialog, r.id, r.path, &cell) && PictureLeftOfText(cell, &seen);
                },
                10000);
            if (!shown)
                faults.push_back(std::string(r.name) + " shows no picture left of its name (" + seen + ")");
        }
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("cloud_download_pictures_gui.png").c_str()));
    });
    dialog.DoModal(nullptr, "Settings");
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_FALSE(drive->RequestsTo("GET", "/drive/v2/files").empty()) << "the drive was never asked";
}

} // namespace
