// The cloud browser dialogs over the real OneDrive client and its stand-in
// server on 127.0.0.1: the reveal walk lists each folder on the path through
// the service, shows the last one's files with their sizes, and the choice
// names the service's item.

#include "net/cloud/cloud_browser_dialog.h"

#include "net/cloud/onedrive.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/net/cloud/onedrive_server_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using onedrivetest::EncodedPath;

class CloudBrowserOverOneDrive : public onedrivetest::OneDriveFixture
{
protected:
    // The base fixture comes up first; the single 1920 by 1080 screen at scale 1.0 then gives the
    // dialogs a fixed place to open.
    void SetUp() override
    {
        OneDriveFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
    void TearDown() override
    {
        // Posts still queued are run here, before the base fixture goes, so that none of them runs
        // after the teardown.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        OneDriveFixture::TearDown();
    }

    // Polls with one-shot 20 ms timers, each arming the next, until the dialog has settled, then
    // calls fn once. The closure holds the dialog by reference, so the dialog must outlive the
    // chain.
    static void WhenListed(KRCloudBrowserDlg& dialog, std::function<void()> fn, int tries = 0)
    {
        platform::RunLoop::AddTimer(20, [&dialog, fn, tries] {
            if (!dialog.IsAlive() || dialog.closing)
                return;
            // Settled means that no other modal window lies over the dialog, the reveal walk is
            // over and the list has an entry. An empty folder leaves items null and so never
            // counts as settled.
            const bool idle = platform::Application::Shared().ModalWindow() == dialog.nsWindow.get() &&
                              dialog.items && !dialog.revealing && !dialog.revealProgress;
            if (idle)
                fn();
            else if (tries < 1000)
                WhenListed(dialog, fn, tries + 1);
            else
                dialog.EndDialog(kCmdCancel);
        });
    }
};

TEST_F(CloudBrowserOverOneDrive, TheWalkListsEachFolderOfThePathAndTheChoiceNamesTheServicesFile)
{
    service->AddFolder("/Music");
    service->AddFolder("/Music/Live");
    service->AddFolder("/Music/Live/Old");
    service->AddFile("/Music/a.wav", "a");
    service->AddFile("/Music/Live/set.wav", std::string(3000, 's'));
    service->AddFile("/Music/Live/encore.wav", std::string(1000, 'e'));
    OneDriveService drive;
    KRCloudDownloadDlg dialog;
    dialog.service = &drive;
    dialog.revealPath = "/Music/Live";
    dialog.multiSelect = true;
    std::vector<std::string> rows, sizes;
    // Armed before DoModal, because the timers fire only while the modal loop runs. The row texts
    // must be read in there too, as long as the view is up.
    WhenListed(dialog, [&] {
        for (int32_t r = 0; r < LListView::GetRowCount(dialog.view.get(), kCloudFileListId); ++r) {
            char text[260];
            LListView::GetItemTextAt(dialog.view.get(), kCloudFileListId, r, 0, text);
            rows.push_back(text);
            LListView::GetItemTextAt(dialog.view.get(), kCloudFileListId, r, 1, text);
            sizes.push_back(text);
        }
        // Rows count from zero and follow the path order, so row 1 is set.wav although it was
        // added first.
        LListView::SelectRow(dialog.view.get(), kCloudFileListId, 1);
        dialog.OnCommand(kCmdOK, 0);
    });
    ASSERT_TRUE(dialog.DoModal(nullptr, "Settings"));
    EXPECT_EQ(rows, (std::vector<std::string>{"encore.wav", "set.wav"}));
    // Sizes show whole units of 1024 bytes, rounded down: 3000 / 1024 is 2.9 and gives 2 kB, while
    // 1000 bytes give 0 kB.
    EXPECT_EQ(sizes, (std::vector<std::string>{"0 kB", "2 kB"}));
    EXPECT_EQ(dialog.currentFolder, "/Music/Live");
    // The root, then each folder on the path, once each.
    EXPECT_EQ(service->RequestsTo("GET", "/v1.0/me/drive/root/children").size(), 1u);
    EXPECT_EQ(service->RequestsTo("GET", EncodedPath("/Music") + "/children").size(), 1u);
    EXPECT_EQ(service->RequestsTo("GET", EncodedPath("/Music/Live") + "/children").size(), 1u);
    EXPECT_TRUE(service->RequestsTo("GET", EncodedPath("/Music/Live/Old") + "/children").empty());
    ASSERT_EQ(dialog.selectedSerials.size(), 1u);
    const CloudFileEntry* chosen = nullptr;
    for (const CloudFileEntry* e = dialog.items; e; e = e->next)
        if (e->serial == dialog.selectedSerials[0])
            chosen = e;
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->path, "/Music/Live/set.wav");
}

} // namespace
