#pragma once

// The noise removal wizard: "Step 1: Select the noise type" (seven radio
// buttons, the choice kept in "NoiseRemoval"/"NoiseType"), "Step 2: Preview
// the file" (the preview page, made by the noise removal commands through
// the factory below) and the progress page that runs the removal for the
// chosen type (through the runner below) and then closes the wizard.

#include "audio/storage/cut_list.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/wizard.h"

#include <cstdint>
#include <functional>
#include <memory>

class KRFileWindow;
class LTaskContext;

namespace platform {
class View;
}

// What the wizard and its pages share; the wizard owns it.
struct KRNoiseRemovalWizardData
{
    KRFileWindow* fileWindow = nullptr;
    int32_t noiseType = 0;
    platform::View* nativeView = nullptr; // the running progress page's view
    // The processed sound the removal leaves behind (the whole document).
    std::unique_ptr<LCutListAudio> previewResult;
    // The stretch of previewResult the removal processed, which a preview plays.
    LSoundTime processedStart = 0;
    LSoundTime processedEnd = 0;
    bool flag = false; // the removal ran to the end (status 0)
};

// Radio buttons top-down with their noise types.
enum : int32_t
{
    kNoiseTypeFirstRadioId = 1001, // 1001..1007 top-down
};
inline constexpr int32_t kNoiseTypeOrder[7] = {7, 1, 6, 2, 3, 4, 5};
const char* NoiseTypeRadioLabel(int32_t type);
// The radio id of a type; -1 outside 1..7.
int32_t NoiseTypeRadioId(int32_t type);

inline constexpr const char* kNoiseTypeMissingText = "Please select a noise type in order to proceed.";
inline constexpr const char* kNoiseTypeMissingTitle = "Noise Type not Selected";

void LayoutNoiseTypePage(LWindow* window, int x, int y, bool standalone);
LDialogGenData NoiseTypePageRecord();

// The preview page's layout: a "Preview" group with a caption-less button
// and, right of it, the custom control.
enum : int32_t
{
    kNoisePreviewGroupId = 1101,
    kNoisePreviewButtonId = 43602,
    kNoisePreviewControlId = 43603,
};
void LayoutNoisePreviewPage(LWindow* window, int x, int y, bool standalone);
LDialogGenData NoisePreviewPageRecord();

class NoiseTypePage : public LWizardPage
{
public:
    explicit NoiseTypePage(KRNoiseRemovalWizardData* data) : data(data) {}
    ~NoiseTypePage() override;

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // Drops the preview result held in the wizard data.
    void ReleasePageData();

    // The type of the selected radio button, 0 when none.
    int32_t SelectedType();

    KRNoiseRemovalWizardData* data;
};

class NoiseRemovalProgressPage : public LWizardProgressPage
{
public:
    explicit NoiseRemovalProgressPage(KRNoiseRemovalWizardData* data) : data(data) {}
    void ShowHelp() override;
    // Runs the removal for the chosen type, then cancels the wizard.
    void RunTask() override;

    KRNoiseRemovalWizardData* data;
    int status = 2;
};

// The seams the noise removal commands fill: the preview page (null: the
// wizard has no preview step) and the removal for a type (null: 2). The
// runner leaves the processed sound in previewResult.
using NoisePreviewPageFactory = std::function<std::unique_ptr<LWizardPage>(KRNoiseRemovalWizardData* data)>;
using NoiseRemovalRunner = std::function<int(LTaskContext* task, KRNoiseRemovalWizardData* data, bool flag)>;
void SetNoisePreviewPageFactory(NoisePreviewPageFactory factory);
void SetNoiseRemovalRunner(NoiseRemovalRunner runner);
// Why the automatic type (7) cannot run here, or null when it can; unset:
// it can.
using AutomaticNoiseTypeCheck = std::function<const char*()>;
void SetAutomaticNoiseTypeCheck(AutomaticNoiseTypeCheck check);
// The check's answer (null when unset).
const char* WhyAutomaticNoiseTypeCannotRun();
inline constexpr const char* kAutomaticNoiseTitle = "Automatic Noise Removal Not Available";
int RunNoiseRemovalForType(LTaskContext* task, KRNoiseRemovalWizardData* data, bool flag);

class NoiseRemovalWizard : public LWizard
{
public:
    explicit NoiseRemovalWizard(KRFileWindow* window);
    ~NoiseRemovalWizard() override;
    // The wizard over the owner view; the data tells how the removal went.
    void Run(platform::View* ownerView);

    KRNoiseRemovalWizardData data;
    NoiseTypePage typePage;
    std::unique_ptr<LWizardPage> previewPage;
    NoiseRemovalProgressPage progressPage;
};
