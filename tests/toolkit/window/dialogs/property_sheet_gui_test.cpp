// Under X (xvfb-run): a property sheet shows its tabs as a GTK notebook, a
// tab switched through GTK reaches the sheet, and a wizard turns its page
// when its Next button is clicked through GTK. Both are photographed into the
// build folder.

#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/property_sheet.h"
#include "toolkit/window/dialogs/wizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class TabbedDialogsGui : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override { platform::gtk::Stop(); }
};

constexpr int32_t kFirstLine = 320, kSecondLine = 321;

template <const char* First, const char* Second> void BuildTextPage(LWindow* window, int, int, bool)
{
    auto* page = static_cast<LLayoutWindow*>(window);
    LTextStatic::CreateStyled(window, kFirstLine, First, {});
    LTextStatic::CreateStyled(window, kSecondLine, Second, {});
    int margin = int(2 * window->charWidthPixels + 0.5), line = int(1.23 * window->charHeightPixels + 0.5);
    LGUILayoutTable* inner = page->rootTable.ResetWithMargins(margin, margin, margin, 0);
    for (int32_t id : {kFirstLine, kSecondLine}) {
        inner->BeginRow();
        inner->AddControl(id, 300, line, 100, 0);
        inner->EndRow();
    }
}

constexpr char kArtist[] = "Artist: The Field Recordings", kAlbum[] = "Album: Harbour at Dawn";
constexpr char kStart[] = "Trim silence at the start", kEnd[] = "Trim silence at the end";

struct ShownPage : LPropertyPage
{
    std::vector<std::string>* shown = nullptr;
    std::string name;
    void OnPageShown() override { shown->push_back(name); }
};

struct PhotographedSheet : LPropertySheet
{
    std::string shot;
    bool switched = false, answered = false;
    int selectedAfterSwitch = -1, selectedWhileClosing = -1;
    void OnReady() override
    {
        LPropertySheet::OnReady();
        platform::gtk::Sync();
        switched = platform::gtk::SwitchTab(tabView.get(), 1);
        platform::gtk::Sync();
        selectedAfterSwitch = tabView->getCurrentTab();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        // While the sheet closes it refuses tabs; GTK stays with the model.
        closing = true;
        platform::gtk::SwitchTab(tabView.get(), 0);
        platform::gtk::Sync();
        selectedWhileClosing = tabView->getCurrentTab();
        closing = false;
        auto* ok = dynamic_cast<platform::Button*>(LControl::Find(view.get(), kCmdOK));
        answered = ok && platform::gtk::ClickButton(ok);
    }
};

TEST_F(TabbedDialogsGui, PropertySheetTabSwitchedThroughGtkReachesTheSheet)
{
    std::vector<std::string> shown;
    PhotographedSheet sheet;
    sheet.shot = testfonts::SnapshotPath("property_sheet_gui.png");
    ShownPage tags, trim;
    tags.shown = trim.shown = &shown;
    tags.name = "Tags";
    trim.name = "Trim";
    LDialogGenData tagsRecord, trimRecord;
    SetDialogGenData(&tagsRecord, 360, 120, "Tags", true, BuildTextPage<kArtist, kAlbum>);
    SetDialogGenData(&trimRecord, 360, 120, "Trim", true, BuildTextPage<kStart, kEnd>);
    sheet.AddPage(&tags, tagsRecord, nullptr);
    sheet.AddPage(&trim, trimRecord, nullptr);

    EXPECT_TRUE(sheet.Run(nullptr, "Recording Properties", 0)) << "OK clicked through GTK";
    EXPECT_TRUE(sheet.switched);
    EXPECT_EQ(sheet.selectedAfterSwitch, 1);
    EXPECT_EQ(sheet.selectedWhileClosing, 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"Tags", "Trim"}));
    EXPECT_TRUE(trim.visited);
    EXPECT_TRUE(sheet.answered);
    EXPECT_GT(std::filesystem::file_size(sheet.shot), 1000u);
}

constexpr char kIntro[] = "This assistant converts a folder of recordings.",
               kIntro2[] = "Choose the files on the next page.";
constexpr char kFormat[] = "Format: WAV, 48 kHz, 24 bit", kFormat2[] = "Channels: as the source";

struct PhotographedWizard : LWizard
{
    std::string shot;
    bool clicked = false;
    int pageAfterClick = -1;
    bool ended = false;
    void OnReady() override
    {
        LWizard::OnReady();
        platform::gtk::Sync();
        auto* next = dynamic_cast<platform::Button*>(LControl::Find(view.get(), kCmdOK));
        clicked = next && platform::gtk::ClickButton(next);
        // The click posts Next; let it arrive and the mirror follow.
        for (int i = 0; i < 50 && tabView->getCurrentTab() == 0; ++i)
            platform::RunLoop::Step(false);
        pageAfterClick = tabView->getCurrentTab();
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        EndDialog(kCmdCancel);
    }
};

TEST_F(TabbedDialogsGui, WizardTurnsItsPageWhenNextIsClickedThroughGtk)
{
    PhotographedWizard wizard;
    wizard.shot = testfonts::SnapshotPath("wizard_gui.png");
    LWizardPage intro, format;
    LDialogGenData introRecord, formatRecord;
    SetDialogGenData(&introRecord, 380, 110, "Intro", true, BuildTextPage<kIntro, kIntro2>);
    SetDialogGenData(&formatRecord, 380, 110, "Format", true, BuildTextPage<kFormat, kFormat2>);
    wizard.AddPage(&intro, introRecord, "Batch Conversion", "Convert many recordings at once", true);
    wizard.AddPage(&format, formatRecord, "Output Format", "How the converted files are written", true);

    EXPECT_FALSE(wizard.Run(nullptr, "Batch Converter"));
    EXPECT_TRUE(wizard.clicked);
    EXPECT_EQ(wizard.pageAfterClick, 1);
    EXPECT_GT(std::filesystem::file_size(wizard.shot), 1000u);
}

} // namespace
