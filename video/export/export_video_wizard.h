#pragma once

// The two pages of Export to Video: the background with its overlays, then
// the output file's folder, format, frame rate, resolution and aspect. Both
// edit the command's options and remember their choices in "ExportVideo".

#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/wizard.h"
#include "video/export/video_export.h"

#include <string>

enum : int32_t
{
    kExportBackgroundGroupId = 74600,
    kExportDefaultRadioId = 74601,
    kExportImageRadioId = 74602,
    kExportImagePathId = 74605,
    kExportBrowseId = 74606,
    kExportWaveformRadioId = 74607,
    kExportFrameWidthListId = 74610,
    kExportFrameWidthLabelId = 74611,
    kExportSpectrumRadioId = 74612,
    kExportNoBackgroundRadioId = 74613,
    kExportOtherGroupId = 74614,
    kExportWatermarkCheckId = 74615,
    kExportVolumeCheckId = 74616,
    kExportTimeCheckId = 74617,

    kExportSaveGroupId = 75600,
    kExportFileNameId = 75601,
    kExportFileNameLabelId = 75602,
    kExportFolderLabelId = 75605,
    kExportFolderId = 75606,
    kExportFolderButtonId = 75607,
    kExportFormatListId = 75608,
    kExportFormatLabelId = 75609,
    kExportPropertiesGroupId = 75610,
    kExportFrameRateListId = 75611,
    kExportFrameRateLabelId = 75612,
    kExportResolutionListId = 75613,
    kExportResolutionLabelId = 75614,
    kExportAspectListId = 75615,
    kExportAspectLabelId = 75616,
};

constexpr const char* kExportVideoSection = "ExportVideo";

// The export folder when none is stored: the user's videos folder.
std::string DefaultExportFolder();
// A stored flag: "0" first clears it; anything else, or nothing, sets it.
bool ReadExportFlag(const char* key);

void LayoutExportVideoBackgroundPage(LWindow* page, int x, int y, bool dark);
void LayoutExportVideoPropertiesPage(LWindow* page, int x, int y, bool dark);

class ExportVideoBackgroundPage : public LWizardPage
{
public:
    explicit ExportVideoBackgroundPage(ExportVideoOptions* options) : options_(options) {}
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnPageShown() override;

    std::string imagePath;
    BubbleTip tip;

private:
    ExportVideoOptions* options_;
};

class ExportVideoPropertiesPage : public LWizardPage
{
public:
    explicit ExportVideoPropertiesPage(ExportVideoOptions* options) : options_(options) {}
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    std::string folder;

private:
    ExportVideoOptions* options_;
};

class ExportVideoWizard : public LWizard
{
public:
    explicit ExportVideoWizard(ExportVideoOptions* options);
    ~ExportVideoWizard() override;
    void OnReady() override;

    ExportVideoBackgroundPage backgroundPage;
    ExportVideoPropertiesPage propertiesPage;
};
