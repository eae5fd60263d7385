// The batch converter's wizard pages laid out in a headless window, checked
// control by control against the published layout (kind, text, place), the
// Format page's three independent radio groups clicked through, and the
// analyzers' settings and the run's counter around a Batch Convert run.

#include "editor/commands/lists/batch_wizard.h"

#include "core/settings/settings_store.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using K = BatchControlKind;

// The published layout, typed from it: {id, kind, text, x, y, w, h}.
struct Row
{
    const char* page;
    int32_t id;
    K kind;
    const char* text;
    int x, y, w, h;
};

const Row kRows[] = {
    {"File", 69600, K::ListView, "", 18, 14, 604, 306},
    {"File", 69602, K::Button, "Add File...", 18, 330, 136, 21},
    {"File", 69603, K::Button, "Add Folder...", 160, 330, 136, 21},
    {"File", 69604, K::Button, "Remove", 302, 330, 136, 21},
    {"Command", 70600, K::StaticText, "Command List", 18, 14, 604, 21},
    {"Command", 70601, K::ListView, "", 18, 40, 604, 170},
    {"Command", 70603, K::Button, "Add...", 18, 220, 136, 21},
    {"Command", 70604, K::Button, "Remove", 160, 220, 136, 21},
    {"Command", 70605, K::Button, "Settings...", 302, 220, 136, 21},
    {"Command", 70606, K::StaticText, " ", 444, 220, 36, 21},
    {"Command", 70607, K::Button, "Scripts...", 486, 220, 136, 21},
    {"Command", 70610, K::StaticText, "Preview", 18, 268, 112, 21},
    {"Command", 70611, K::PullDown, "", 152, 268, 470, -1},
    {"Command", 70613, K::ImageButton, "", 18, 298, 56, 51},
    {"Command", 70614, K::ImageButton, "", 88, 298, 56, 51},
    {"Command", 70615, K::CustomDrawn, "", 158, 298, 464, 34},
    {"Format", 71600, K::Group, "Output File Format", 18, 14, 604, 88},
    {"Format", 71601, K::RadioButton, "Keep the same file format", 30, 40, 578, 21},
    {"Format", 71604, K::RadioButton, "Convert to file format:", 30, 66, 286, 21},
    {"Format", 71607, K::PullDown, "", 322, 66, 140, -1},
    {"Format", 71608, K::Button, "Format Options...", 468, 66, 140, 21},
    {"Format", 71609, K::Group, "Output Folder", 18, 112, 604, 114},
    {"Format", 71610, K::RadioButton, "Save to original folder (replaces files if the format is the same)",
     30, 138, 578, 21},
    {"Format", 71612, K::RadioButton, "Use folder:", 30, 164, 578, 21},
    {"Format", 71615, K::TextInput, "", 30, 190, 452, -1},
    {"Format", 71616, K::Button, "Browse...", 488, 190, 120, 21},
    {"Format", 71617, K::Group, "Overwrite", 18, 236, 604, 108},
    {"Format", 71618, K::RadioButton, "Append number to file name", 30, 262, 578, 21},
    {"Format", 71619, K::RadioButton, "Prompt for what to do (to overwrite or not)", 30, 288, 578, 21},
    {"Format", 71620, K::RadioButton, "Overwrite the file", 30, 314, 578, 21},
};

class BatchWizardPages : public ToolkitUiWithSettings
{
protected:
    void TearDown() override
    {
        for (auto& w : windows_)
            if (w->IsAlive())
                w->DestroyWindow();
        windows_.clear();
        ToolkitUiWithSettings::TearDown();
    }
    RecordingWindow* Page(const BatchPageSpec& spec)
    {
        windows_.push_back(std::make_unique<RecordingWindow>());
        RecordingWindow* w = windows_.back().get();
        w->darkTheme = true;
        w->Open({50, 50, double(spec.width), double(spec.height)});
        spec.layout(w, 0, 0, true);
        return w;
    }
    // The control's rectangle in the page's coordinates.
    static platform::Rect InPage(platform::View* control, platform::View* page)
    {
        const platform::Rect f = control->Frame();
        const platform::Point o = control->Superview()->ConvertPointTo({f.x, f.y}, page);
        return {o.x, o.y, f.width, f.height};
    }
    void Click(RecordingWindow* w, int32_t id)
    {
        platform::View* v = LControl::Find(w->view.get(), id);
        ASSERT_NE(v, nullptr) << id;
        const platform::Point p = platform::headless::ViewPoint(v, {5, 5});
        platform::headless::Press(w->view->GetWindow(), p, platform::headless::Button::Left, 0, clock_ += 1);
        platform::headless::Release(w->view->GetWindow(), p, platform::headless::Button::Left);
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    std::vector<std::unique_ptr<RecordingWindow>> windows_;
    double clock_ = 1000;
};

TEST_F(BatchWizardPages, PagesHaveTheirNamesSizesTitlesAndSubtitles)
{
    struct PageRow
    {
        const char* name;
        int w, h;
        const char* title;
        const char* subtitle;
        size_t controls;
    } pages[] = {
        {"File", 640, 362, "Step 1: Add Files",
         "Click on the Add File or Add Folder button to select the files or folder you want to process.", 4},
        {"Command", 640, 364, "Step 2: Add Effects (Optional)",
         "Click Add to select the commands you want to apply to the files.", 12},
        {"Format", 640, 354, "Step 3: Output Settings",
         "Select the output format and folder, then click Next.", 14},
        {"WizardProcess", 608, 144, "Processing Batch Commands",
         "Please wait while %s processes your batch commands...", 3},
    };
    for (size_t i = 0; i < kBatchPageCount; ++i) {
        SCOPED_TRACE(pages[i].name);
        EXPECT_STREQ(kBatchPages[i].name, pages[i].name);
        EXPECT_EQ(kBatchPages[i].width, pages[i].w);
        EXPECT_EQ(kBatchPages[i].height, pages[i].h);
        EXPECT_STREQ(kBatchPages[i].title, pages[i].title);
        EXPECT_STREQ(kBatchPages[i].subtitle, pages[i].subtitle);
        EXPECT_EQ(kBatchPages[i].controlCount, pages[i].controls);
    }
}

TEST_F(BatchWizardPages, EveryControlSitsAtItsPlaceWithItsText)
{
    std::map<std::string, RecordingWindow*> laid;
    for (const BatchPageSpec& spec : kBatchPages)
        laid[spec.name] = Page(spec);
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::to_string(row.id));
        RecordingWindow* w = laid[row.page];
        platform::View* page = w->view.get();
        platform::View* v = LControl::Find(page, row.id);
        ASSERT_NE(v, nullptr);
        const platform::Rect r = InPage(v, page);
        EXPECT_DOUBLE_EQ(r.x, row.x);
        EXPECT_DOUBLE_EQ(r.y, row.y);
        EXPECT_DOUBLE_EQ(r.width, row.w);
        if (row.h >= 0) {
            EXPECT_DOUBLE_EQ(r.height, row.h);
        }
        switch (row.kind) {
        case K::Button:
        case K::RadioButton:
        case K::ImageButton: {
            auto* b = dynamic_cast<platform::Button*>(v);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->title, row.text);
            break;
        }
        case K::StaticText: {
            auto* t = dynamic_cast<platform::TextLabel*>(v);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->text, row.text);
            break;
        }
        case K::Group: {
            auto* g = dynamic_cast<platform::GroupBox*>(v);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->title, row.text);
            break;
        }
        case K::ListView:
            EXPECT_NE(LListView::Find(page, row.id), nullptr);
            break;
        default:
            break;
        }
    }
    // The pages are dark.
    for (auto& [name, w] : laid)
        EXPECT_TRUE(w->darkTheme) << name;
}

// Each group box starts a radio group: a choice in one group leaves the
// others' choices alone; within a group one choice replaces the other.
TEST_F(BatchWizardPages, FormatPageGroupsAreIndependent)
{
    RecordingWindow* w = Page(kBatchPages[2]);
    platform::View* v = w->view.get();
    Click(w, 71601);
    Click(w, 71610);
    Click(w, 71618);
    EXPECT_EQ(LButton::GetState(v, 71601), 1);
    EXPECT_EQ(LButton::GetState(v, 71610), 1);
    EXPECT_EQ(LButton::GetState(v, 71618), 1);
    Click(w, 71604);
    Click(w, 71620);
    EXPECT_EQ(LButton::GetState(v, 71601), 0);
    EXPECT_EQ(LButton::GetState(v, 71604), 1);
    EXPECT_EQ(LButton::GetState(v, 71610), 1);
    EXPECT_EQ(LButton::GetState(v, 71618), 0);
    EXPECT_EQ(LButton::GetState(v, 71620), 1);
}

using BatchConvertCommand = ToolkitUiWithSettings;

std::string Analyzer(const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Analyzers", key, "-", value);
    return value;
}

// While a run lasts every analyzer is off; at its end those that were on
// come back on and those that were off stay off. The counter waits for the
// wizard to close.
TEST_F(BatchConvertCommand, AnalyzersAreOffForTheRunAndThoseThatWereOnComeBack)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTypeAnalyzer", "1"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTrimAnalyzer", "0"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableBeatAnalyzer", "1"));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        {
            LBatchConvertRun batch;
            EXPECT_EQ(Analyzer("EnableTypeAnalyzer"), "0");
            EXPECT_EQ(Analyzer("EnableTrimAnalyzer"), "0");
            EXPECT_EQ(Analyzer("EnableBeatAnalyzer"), "0");
            EXPECT_EQ(ReadSettingInt("UsageStats", "BatchConvt", 0), run - 1);
            batch.WizardClosed();
            EXPECT_EQ(ReadSettingInt("UsageStats", "BatchConvt", 0), run);
            EXPECT_EQ(Analyzer("EnableTypeAnalyzer"), "0") << "back on only when the run ends";
        }
        EXPECT_EQ(Analyzer("EnableTypeAnalyzer"), "1");
        EXPECT_EQ(Analyzer("EnableTrimAnalyzer"), "0");
        EXPECT_EQ(Analyzer("EnableBeatAnalyzer"), "1");
    }

    // A run whose wizard never closed counts nothing and still restores.
    {
        LBatchConvertRun batch;
        EXPECT_EQ(Analyzer("EnableBeatAnalyzer"), "0");
    }
    EXPECT_EQ(Analyzer("EnableBeatAnalyzer"), "1");
    EXPECT_EQ(ReadSettingInt("UsageStats", "BatchConvt", 0), 2);
}

} // namespace
