/*
 * Runs noise removal as a wizard: choose a noise type, optionally preview the result, then do the
 * work on a progress page. The pages share one data record owned by the wizard; the type page
 * stores the choice in it, and the progress page hands it to the runner and records the outcome.
 * The preview page, the runner and the check for the automatic type are process-wide functions
 * installed from outside through setters. A preview factory has to be installed before a wizard is
 * constructed, because the constructor decides which pages exist.
 */
#include "effects/framework/dialogs/noise_wizard_pages.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"

#include <utility>

namespace {

constexpr const char* kSection = "NoiseRemoval";

// The function starts out empty and is created on first use, so a setter may run during static
// initialisation elsewhere. Returning a reference lets the setter replace it; Runner and
// AutomaticCheck work the same way.
NoisePreviewPageFactory& PreviewFactory()
{
    static NoisePreviewPageFactory factory;
    return factory;
}

NoiseRemovalRunner& Runner()
{
    static NoiseRemovalRunner runner;
    return runner;
}

AutomaticNoiseTypeCheck& AutomaticCheck()
{
    static AutomaticNoiseTypeCheck check;
    return check;
}

// The first button's label depends on a variant asked once per process.
bool AutomaticIsAI()
{
    static const bool on = IsFeatureVariantOn("DFfi");
    return on;
}

void BuildProgressControls(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    // With 18 units on the left and a width of 572, the controls leave 18 on the right of a
    // 608-wide page.
    LTextStatic::CreateAt(window, LWizardProgressPage::kDefaultStatus0, "", LTextStaticStyle{}, x + 18, y + 14,
                          572, 21);
    LTextStatic::CreateAt(window, LWizardProgressPage::kDefaultStatus1, "", LTextStaticStyle{}, x + 18, y + 40,
                          572, 21);
    LProgressBar::CreateAt(window, LWizardProgressPage::kDefaultProgress, x + 18, y + 70, 572);
}

} // namespace

// The type numbers are stored in the settings and are not the display order, which comes from
// kNoiseTypeOrder. An unknown type gets an empty label.
const char* NoiseTypeRadioLabel(int32_t type)
{
    switch (type) {
    case 7:
        return "Automatic Noise Removal";
    case 1:
        return "Old or low quality recording";
    case 6:
        return "Low volume recording with background noise";
    case 2:
        return "Brief clicks and abrupt changes in the audio signal";
    case 3:
        return "Brief popping sounds";
    case 4:
        return "Constant low frequency noise (hum) caused by electrical interference";
    case 5:
        return "Background traffic noise";
    default:
        return "";
    }
}

// A radio's id follows the type's position in kNoiseTypeOrder, not its number: the type at
// position 2 has the id kNoiseTypeFirstRadioId + 2. A type not in the order gives -1.
int32_t NoiseTypeRadioId(int32_t type)
{
    for (int i = 0; i < 7; ++i)
        if (kNoiseTypeOrder[i] == type)
            return kNoiseTypeFirstRadioId + i;
    return -1;
}

void LayoutNoiseTypePage(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    // Rows are 26 apart, so the seventh starts at y + 170 and ends at y + 191, just inside the
    // page height of 196. An eighth type would need a taller page.
    for (int i = 0; i < 7; ++i)
        LButton::CreateRadioButton(window, kNoiseTypeFirstRadioId + i, NoiseTypeRadioLabel(kNoiseTypeOrder[i]),
                                   x + 18, y + 14 + 26 * i, 572, 21);
}

LDialogGenData NoiseTypePageRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 608, 196, "Noise Type", false, LayoutNoiseTypePage);
    return record;
}

void LayoutNoisePreviewPage(LWindow* window, int x, int y, bool)
{
    if (!window)
        return;
    LGroup::CreateAt(window, kNoisePreviewGroupId, "Preview", x + 18, y + 12, 572, 96);
    LButton::CreatePushButtonAt(window, kNoisePreviewButtonId, "", x + 30, y + 38, 56, 51);
    // The level meter's host; the page attaches the meter to it.
    AddPaintControlHost(window, kNoisePreviewControlId);
    // AddPaintControlHost is given no position, so the host is looked up by id and placed here, to
    // the right of the button.
    if (platform::View* host = window->view ? LControl::Find(window->view.get(), kNoisePreviewControlId) : nullptr)
        host->SetFrame({double(x + 98), double(y + 38), 476.0, 34.0}); // points, as the other controls
}

LDialogGenData NoisePreviewPageRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 608, 120, "Noise Removal Output", false, LayoutNoisePreviewPage);
    return record;
}

// ---- the noise type page ----

NoiseTypePage::~NoiseTypePage() = default;

void NoiseTypePage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    ClearDarkTheme();
    // The new text goes to the first radio, so the automatic type, 7, must stay at the front of
    // kNoiseTypeOrder.
    if (AutomaticIsAI())
        LButton::SetText(v, kNoiseTypeFirstRadioId, "AI Automatic Noise Removal");
    int32_t stored = ReadSettingInt(kSection, "NoiseType", 7);
    // A type that runs here is offered first: static noise stands in for
    // the automatic type while its service is missing.
    if (stored == 7 && WhyAutomaticNoiseTypeCannotRun())
        stored = 1;
    // Each button is set on or off, which leaves at most one selected. A stored number outside the
    // list, such as 9, selects none, and UpdateControls then disables Next.
    for (int i = 0; i < 7; ++i)
        LButton::SetState(v, kNoiseTypeFirstRadioId + i, kNoiseTypeOrder[i] == stored ? 1 : 0);
    UpdateControls();
}

// Returns 0 when nothing is selected or there is no view; 0 is free for this because types run
// from 1 to 7.
int32_t NoiseTypePage::SelectedType()
{
    platform::View* v = view.get();
    if (!v)
        return 0;
    for (int32_t type = 1; type <= 7; ++type)
        if (LButton::GetState(v, NoiseTypeRadioId(type)) == 1)
            return type;
    return 0;
}

// Both refusals return before anything is stored, so a rejected choice changes neither the
// settings nor the shared data.
bool NoiseTypePage::OnOK()
{
    const int32_t type = SelectedType();
    if (type == 0) {
        LMessageBox box(view.get(), kNoiseTypeMissingText, kNoiseTypeMissingTitle);
        box.Show();
        return false;
    }
    // Create avoids preselecting the automatic type when it cannot run, but the user can still
    // pick it, so the check is repeated here.
    if (type == 7)
        if (const char* why = WhyAutomaticNoiseTypeCannotRun()) {
            LMessageBox box(view.get(), why, kAutomaticNoiseTitle);
            box.Show();
            return false;
        }
    // The setting is for the next time the page opens; the copy in data is what this run uses.
    WriteSettingInt(kSection, "NoiseType", type);
    if (data)
        data->noiseType = type;
    return true;
}

void NoiseTypePage::UpdateControls()
{
    EnableNext(SelectedType() != 0);
}

void NoiseTypePage::OnCommand(int command, int extraDetail)
{
    // Clicks on the seven radios only refresh the Next button and stop here; other commands go to
    // the base page.
    if (command >= kNoiseTypeFirstRadioId && command < kNoiseTypeFirstRadioId + 7) {
        UpdateControls();
        return;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

void NoiseTypePage::ShowHelp()
{
    OpenHelpTopic("noisereduction");
}

void NoiseTypePage::ReleasePageData()
{
    if (data)
        data->previewResult.reset();
}

// ---- the progress page ----

void NoiseRemovalProgressPage::ShowHelp()
{
    OpenHelpTopic("noisereduction");
}

void NoiseRemovalProgressPage::RunTask()
{
    if (wizard)
        wizard->UpdateControls();
    if (data) {
        // Set before the call, so the runner finds this page's view in the data it receives.
        data->nativeView = view.get();
        status = RunNoiseRemovalForType(this, data, false);
        // Only status 0 counts as success; a cancelled run (1) and one that could not start (2)
        // both clear the flag.
        data->flag = status == 0;
    }
    if (wizard)
        PostCommand(kCmdCancel, wizard);
}

// ---- seams ----

void SetNoisePreviewPageFactory(NoisePreviewPageFactory factory)
{
    // Only the wizard's constructor reads this, so a change affects wizards made afterwards, and
    // an empty function leaves the preview page out.
    PreviewFactory() = std::move(factory);
}

void SetNoiseRemovalRunner(NoiseRemovalRunner runner)
{
    Runner() = std::move(runner);
}

void SetAutomaticNoiseTypeCheck(AutomaticNoiseTypeCheck check)
{
    AutomaticCheck() = std::move(check);
}

const char* WhyAutomaticNoiseTypeCannotRun()
{
    // Null means the automatic type can run, and this is also the answer when no check is
    // installed. Otherwise the text is the reason, which OnOK shows to the user.
    return AutomaticCheck() ? AutomaticCheck()() : nullptr;
}

int RunNoiseRemovalForType(LTaskContext* task, KRNoiseRemovalWizardData* data, bool flag)
{
    // Cancellation is tested first, so a cancelled task reports 1 even if the data is unusable. A
    // null task counts as not cancelled.
    if (task && task->IsCancelled())
        return 1;
    // 2 means the work was never started: no runner, no data, or a type outside 1 to 7, including
    // the 0 of an empty selection. Past this point the runner's own result is returned unchanged.
    if (!Runner() || !data || data->noiseType < 1 || data->noiseType > 7)
        return 2;
    return Runner()(task, data, flag);
}

// ---- the wizard ----

NoiseRemovalWizard::NoiseRemovalWizard(KRFileWindow* window) : typePage(&data), progressPage(&data)
{
    // Filled in before the preview factory is called, since the factory receives this record and
    // may look at it.
    data.fileWindow = window;
    AddPage(&typePage, NoiseTypePageRecord(), "Step 1: Select the noise type",
            "Click on the proper radio button to select the noise type in your file.", true);
    // A factory may return null, in which case the wizard goes straight from the type page to the
    // progress page. AddPage gets a plain pointer, while previewPage keeps ownership.
    if (PreviewFactory())
        previewPage = PreviewFactory()(&data);
    if (previewPage)
        AddPage(previewPage.get(), NoisePreviewPageRecord(), "Step 2: Preview the file",
                "Preview the file and finish the task", true);
    LDialogGenData progress;
    SetDialogGenData(&progress, 608, 120, "Noise Removal", false, BuildProgressControls);
    AddPage(&progressPage, progress, "Removing Noise", "Please wait while the noise is removed.", true);
}

NoiseRemovalWizard::~NoiseRemovalWizard()
{
    // Runs before any member is destroyed, so the preview result is released while the pages and
    // the shared data still exist.
    typePage.ReleasePageData();
}

void NoiseRemovalWizard::Run(platform::View* ownerView)
{
    LWizard::Run(ownerView, "Noise Removal Wizard");
}
