// Under X (xvfb-run): the batch converter's wizard with its four pages, Next
// clicked through GTK from page to page; each page is photographed into the
// build folder, and the header and a control of each page are read back.

#include "editor/commands/lists/batch_wizard.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class BatchWizardGui : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override { platform::gtk::Stop(); }
};

// The processing page as the batch engine will fill it; here it only reports
// where it would start.
struct ShownProcessPage : LWizardProgressPage
{
    void RunTask() override
    {
        SetStatusText("Processing 1 of 2: harbour.wav", 0);
        SetProgress(0.5);
    }
};

struct PhotographedBatchWizard : BatchConverterDialog
{
    std::vector<std::string> shots, titles, subtitles;
    std::vector<int> pagesShown;
    // A control of each page that must be on screen.
    std::vector<int32_t> probes = {69602, 70607, 71620, kBatchStatusLine0};
    std::vector<bool> probeFound;

    void Photograph(size_t index)
    {
        for (int i = 0; i < 20; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        LWizardPage* page = tabView->getCurrentWizardPage();
        pagesShown.push_back(tabView->getCurrentTab());
        titles.push_back(page && page->pageViewItem ? page->pageViewItem->title->text : "");
        subtitles.push_back(page && page->pageViewItem ? page->pageViewItem->subtitle->text : "");
        probeFound.push_back(page && page->view && LControl::Find(page->view.get(), probes[index]));
        const std::string shot =
            testfonts::SnapshotPath("batch_wizard_page" + std::to_string(index + 1) + ".png");
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        shots.push_back(shot);
    }
    void OnReady() override
    {
        BatchConverterDialog::OnReady();
        for (size_t i = 0; i < kBatchPageCount; ++i) {
            Photograph(i);
            if (i + 1 == kBatchPageCount)
                break;
            auto* next = dynamic_cast<platform::Button*>(LControl::Find(view.get(), kCmdOK));
            ASSERT_TRUE(next && platform::gtk::ClickButton(next));
            const int before = tabView->getCurrentTab();
            for (int k = 0; k < 50 && tabView->getCurrentTab() == before; ++k)
                platform::RunLoop::Step(false);
        }
        EndDialog(kCmdCancel);
    }
};

TEST_F(BatchWizardGui, FourPagesTurnWithNextAndArePhotographed)
{
    PhotographedBatchWizard wizard;
    LWizardPage files, commands, output;
    ShownProcessPage process;
    LWizardPage* const pages[kBatchPageCount] = {&files, &commands, &output, &process};
    wizard.AddBatchPages(pages);
    EXPECT_FALSE(wizard.Run(nullptr, "Batch Converter"));

    ASSERT_EQ(wizard.shots.size(), kBatchPageCount);
    EXPECT_EQ(wizard.pagesShown, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(wizard.titles,
              (std::vector<std::string>{"Step 1: Add Files", "Step 2: Add Effects (Optional)",
                                        "Step 3: Output Settings", "Processing Batch Commands"}));
    EXPECT_EQ(wizard.subtitles[3], "Please wait while Klangor processes your batch commands...");
    EXPECT_EQ(wizard.probeFound, (std::vector<bool>{true, true, true, true}));
    EXPECT_STREQ(files.record->title, "File");
    EXPECT_STREQ(process.record->title, "WizardProcess");
    for (const std::string& shot : wizard.shots)
        EXPECT_GT(std::filesystem::file_size(shot), 1000u) << shot;
}

} // namespace
