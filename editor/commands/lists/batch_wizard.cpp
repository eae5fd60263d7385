#include "editor/commands/lists/batch_wizard.h"

#include "core/settings/usage_counter.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cstdio>

namespace {

using K = BatchControlKind;

const BatchPageControl kFilesControls[] = {
    {69600, K::ListView, "", 18, 14, 604, 306},
    {69602, K::Button, "Add File...", 18, 330, 136, 21},
    {69603, K::Button, "Add Folder...", 160, 330, 136, 21},
    {69604, K::Button, "Remove", 302, 330, 136, 21},
};

const BatchPageControl kCommandControls[] = {
    {70600, K::StaticText, "Command List", 18, 14, 604, 21},
    {70601, K::ListView, "", 18, 40, 604, 170},
    {70603, K::Button, "Add...", 18, 220, 136, 21},
    {70604, K::Button, "Remove", 160, 220, 136, 21},
    {70605, K::Button, "Settings...", 302, 220, 136, 21},
    {70606, K::StaticText, " ", 444, 220, 36, 21},
    {70607, K::Button, "Scripts...", 486, 220, 136, 21},
    {70610, K::StaticText, "Preview", 18, 268, 112, 21},
    {70611, K::PullDown, "", 152, 268, 470, 0},
    {70613, K::ImageButton, "", 18, 298, 56, 51},
    {70614, K::ImageButton, "", 88, 298, 56, 51},
    {70615, K::CustomDrawn, "", 158, 298, 464, 34},
};

const BatchPageControl kOutputControls[] = {
    {71600, K::Group, "Output File Format", 18, 14, 604, 88},
    {71601, K::RadioButton, "Keep the same file format", 30, 40, 578, 21},
    {71604, K::RadioButton, "Convert to file format:", 30, 66, 286, 21},
    {71607, K::PullDown, "", 322, 66, 140, 0},
    {71608, K::Button, "Format Options...", 468, 66, 140, 21},
    {71609, K::Group, "Output Folder", 18, 112, 604, 114},
    {71610, K::RadioButton, "Save to original folder (replaces files if the format is the same)", 30, 138,
     578, 21},
    {71612, K::RadioButton, "Use folder:", 30, 164, 578, 21},
    {71615, K::TextInput, "", 30, 190, 452, 0},
    {71616, K::Button, "Browse...", 488, 190, 120, 21},
    {71617, K::Group, "Overwrite", 18, 236, 604, 108},
    {71618, K::RadioButton, "Append number to file name", 30, 262, 578, 21},
    {71619, K::RadioButton, "Prompt for what to do (to overwrite or not)", 30, 288, 578, 21},
    {71620, K::RadioButton, "Overwrite the file", 30, 314, 578, 21},
};

const BatchPageControl kProcessControls[] = {
    {kBatchStatusLine0, K::StaticText, "", 18, 14, 572, 21},
    {kBatchStatusLine1, K::StaticText, "", 18, 40, 572, 21},
    {kBatchProgressBar, K::CustomDrawn, "", 18, 72, 572, 16}, // the bar, below
};

const LVColDynamicGlobal kFileColumns[] = {{"File", 60, 0, true}, {nullptr, 0, 0, false}};
// The command's name and the one-line description of its settings.
const LVColDynamicGlobal kCommandColumns[] = {
    {"Command", 40, 0, false}, {"Settings", 28, 0, false}, {nullptr, 0, 0, false}};

void CreateControl(LWindow* window, const BatchPageControl& c, const LVColDynamicGlobal* columns)
{
    switch (c.kind) {
    case K::ListView: {
        LListFlags flags;
        flags.noHorizontalScroller = true;
        LListView::CreateAt(window, c.id, flags, columns, nullptr, c.x, c.y, c.width, c.height);
        break;
    }
    case K::Button:
        LButton::CreatePushButtonAt(window, c.id, c.text, c.x, c.y, c.width, c.height);
        break;
    case K::StaticText:
        LTextStatic::CreateAt(window, c.id, c.text, LTextStaticStyle{}, c.x, c.y, c.width, c.height);
        break;
    case K::PullDown:
        LPullDownList::CreateAt(window, c.id, c.x, c.y, c.width);
        break;
    case K::ImageButton: {
        LButtonStyle style;
        style.kind = 1;
        LButton::CreateAt(window, c.id, "", style, c.x, c.y, c.width, c.height);
        break;
    }
    case K::CustomDrawn: {
        // The page class attaches its own painter to the host.
        AddPaintControlHost(window, c.id);
        const double s = window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
        LWindow::MoveControl(window, c.id, int(c.x * s), int(c.y * s), int(c.width * s), int(c.height * s));
        break;
    }
    case K::Group:
        // The group box starts a new radio group itself.
        LGroup::CreateAt(window, c.id, c.text, c.x, c.y, c.width, c.height);
        break;
    case K::RadioButton:
        LButton::CreateRadioButton(window, c.id, c.text, c.x, c.y, c.width, c.height);
        break;
    case K::TextInput:
        LTextInput::CreateAt(window, c.id, 0, c.x, c.y, c.width);
        break;
    }
}

// Embedded pages are built with create false, dialogs with true: both build.
void LayoutFromTable(LWindow* window, const BatchPageControl* controls, size_t count,
                     const LVColDynamicGlobal* columns)
{
    if (!window || !window->view)
        return;
    ApplyDarkTheme(window);
    for (size_t i = 0; i < count; ++i) {
        if (controls[i].kind == K::CustomDrawn && controls[i].id == kBatchProgressBar) {
            LProgressBar::CreateAt(window, controls[i].id, controls[i].x, controls[i].y, controls[i].width);
            continue;
        }
        CreateControl(window, controls[i], columns);
    }
}

template <size_t N> constexpr size_t CountOf(const BatchPageControl (&)[N])
{
    return N;
}

} // namespace

void BatchConverterDialog::LayoutFilesPage(LWindow* window, int, int, bool)
{
    LayoutFromTable(window, kFilesControls, CountOf(kFilesControls), kFileColumns);
}

void BatchConverterDialog::LayoutCommandsPage(LWindow* window, int, int, bool)
{
    LayoutFromTable(window, kCommandControls, CountOf(kCommandControls), kCommandColumns);
}

void BatchConverterDialog::LayoutOutputPage(LWindow* window, int, int, bool)
{
    LayoutFromTable(window, kOutputControls, CountOf(kOutputControls), nullptr);
}

void BatchConverterDialog::LayoutProcessPage(LWindow* window, int, int, bool)
{
    LayoutFromTable(window, kProcessControls, CountOf(kProcessControls), nullptr);
}

const BatchPageSpec kBatchPages[kBatchPageCount] = {
    {"File", 640, 362, "Step 1: Add Files",
     "Click on the Add File or Add Folder button to select the files or folder you want to process.",
     &BatchConverterDialog::LayoutFilesPage, kFilesControls, CountOf(kFilesControls)},
    {"Command", 640, 364, "Step 2: Add Effects (Optional)",
     "Click Add to select the commands you want to apply to the files.",
     &BatchConverterDialog::LayoutCommandsPage, kCommandControls, CountOf(kCommandControls)},
    {"Format", 640, 354, "Step 3: Output Settings", "Select the output format and folder, then click Next.",
     &BatchConverterDialog::LayoutOutputPage, kOutputControls, CountOf(kOutputControls)},
    {"WizardProcess", 608, 144, "Processing Batch Commands",
     "Please wait while %s processes your batch commands...", &BatchConverterDialog::LayoutProcessPage,
     kProcessControls, CountOf(kProcessControls)},
};

void BatchConverterDialog::AddBatchPages(LWizardPage* const pages[kBatchPageCount])
{
    for (size_t i = 0; i < kBatchPageCount; ++i) {
        const BatchPageSpec& spec = kBatchPages[i];
        LDialogGenData record;
        SetDialogGenData(&record, spec.width, spec.height, spec.name, true, spec.layout);
        char subtitle[260];
        snprintf(subtitle, sizeof subtitle, spec.subtitle, "Klangor");
        // A page follows the wizard's appearance (its own texts would
        // otherwise turn dark inside a light wizard).
        if (pages[i])
            pages[i]->darkTheme = darkTheme;
        AddPage(pages[i], record, spec.title, subtitle, true);
    }
}

LBatchConvertRun::LBatchConvertRun()
{
    SuspendAnalyzers(&analyzers_, 0);
}

LBatchConvertRun::~LBatchConvertRun()
{
    SetAnalyzerEnables(&analyzers_, 1);
}

void LBatchConvertRun::WizardClosed()
{
    IncrementUsageCounter("BatchConvt");
}
