/*
 * Asks for the background and the file properties of a video export on two wizard pages and leaves
 * the answers in one shared ExportVideoOptions. For each page a layout function creates the
 * controls, Create fills them from the stored settings, and OnOK checks the input, fills the
 * options and writes the settings back for the next time. An OnOK that returns false has rejected
 * the input or had its question declined. List choices are stored as positions, so the tables at
 * the top define the meaning of saved settings as well as the visible text.
 */
#include "video/export/export_video_wizard.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "image/codecs/image_file_type.h"
#include "image/codecs/image_files.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cstdio>
#include <string>

static_assert(IsListedPicture(kDefaultBackgroundPicture) && IsListedPicture(kDefaultBackgroundPagePicture),
              "the video backgrounds are not in picture_table.inc");

namespace {

// The position in this table is what the FrameWidth setting and frameWidthIndex hold, so a new
// entry belongs at the end; inserting one earlier would shift saved choices.
const char* const kFrameWidths[] = {"1 Second Frame Width",   "2 Seconds Frame Width",  "4 Seconds Frame Width",
                                    "10 Seconds Frame Width", "30 Seconds Frame Width", "60 Seconds Frame Width",
                                    "Entire Audio Clip"};
// These entries serve both as list text and as the file suffix, so each must be a valid extension
// without its dot. OnOK of the properties page checks the index against a literal 5, which has to
// grow with the table.
const char* const kFormats[] = {"mp4", "mkv", "avi", "mov", "wmv"};
const char* const kFrameRates[] = {"15 fps", "30 fps", "60 fps"};
// Runs parallel to kFrameRates: index 2 shows "60 fps" and yields 60.0. Both tables and the
// literal 3 in OnOK must change together.
const double kFrameRateValues[] = {15.0, 30.0, 60.0};
const char* const kResolutions[] = {"High", "Medium", "Low"};
const char* const kAspects[] = {"16:9", "4:3", "Original"};

template <size_t N> void Fill(platform::View* v, int32_t id, const char* const (&items)[N], int selected)
{
    // Emptying the list first keeps a second fill from doubling the entries. The bound N comes
    // from the table itself, so with three entries a stored 9 selects index 0.
    LPullDownList::DeleteAllItems(v, id);
    for (const char* item : items)
        LPullDownList::AddItem(v, id, item);
    // A stored index outside the list (a hand-edited setting) selects the first entry.
    LPullDownList::SetSelectedIndex(v, id, selected >= 0 && selected < int(N) ? selected : 0);
}

std::string ReadString(const char* key, const char* def)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kExportVideoSection, key, def, value);
    return value;
}

void WriteFlag(const char* key, bool on)
{
    // ReadExportFlag tests for a leading '0', so the off value must keep starting with that
    // character.
    WriteSettingString(kSettingsCurrentUser, kExportVideoSection, key, on ? "1" : "0");
}

std::string StoredFolder()
{
    std::string folder = ReadString("OutputFolder", "");
    return folder.empty() ? DefaultExportFolder() : folder;
}

} // namespace

std::string DefaultExportFolder()
{
    std::string folder;
    GetUserFolder(folder, LUserFolderKind::Videos, "Videos");
    return folder;
}

bool ReadExportFlag(const char* key)
{
    const std::string value = ReadString(key, "");
    // A flag that was never stored counts as on. After that only the first character matters: "0"
    // is off, and any other non-empty text not starting with '0' is on.
    return value.empty() || value[0] != '0';
}

void LayoutExportVideoBackgroundPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    // Positions are relative to x and y and fit the 608 by 364 size the wizard constructor gives
    // this page: the groups span 18 to 590, leaving 18 on each side, and the lower one ends at
    // 354. A taller layout needs a larger size there too.
    LGroup::CreateAt(page, kExportBackgroundGroupId, "Background Display", x + 18, y + 14, 572, 222);
    LButton::CreateRadioButton(page, kExportDefaultRadioId, "Default Background", x + 30, y + 40, 546, 21);
    LButton::CreateRadioButton(page, kExportImageRadioId, "Image Background", x + 30, y + 66, 546, 21);
    LTextInput::CreateAt(page, kExportImagePathId, 0, x + 68, y + 92, 406);
    LButton::CreatePushButtonAt(page, kExportBrowseId, "Browse...", x + 480, y + 92, 96, 21);
    LButton::CreateRadioButton(page, kExportWaveformRadioId, "Animated Waveform", x + 30, y + 124, 546, 21);
    LPullDownList::CreateAt(page, kExportFrameWidthListId, x + 368, y + 150, 208);
    LTextStatic::CreateAt(page, kExportFrameWidthLabelId, "Waveform Zoom:", LTextStaticStyle{}, x + 68, y + 152, 299,
                          21);
    LButton::CreateRadioButton(page, kExportSpectrumRadioId, "Animated FFT", x + 30, y + 180, 546, 21);
    LButton::CreateRadioButton(page, kExportNoBackgroundRadioId, "No Background Image", x + 30, y + 206, 546, 21);
    LGroup::CreateAt(page, kExportOtherGroupId, "Other", x + 18, y + 246, 572, 108);
    LButton::CreateCheckBox(page, kExportWatermarkCheckId, "Include ORVO Watermark", x + 30, y + 272, 546, 21);
    LButton::CreateCheckBox(page, kExportVolumeCheckId, "Include Volume Visualizer", x + 30, y + 298, 546, 21);
    LButton::CreateCheckBox(page, kExportTimeCheckId, "Include Time Stamp Visualizer", x + 30, y + 324, 546, 21);
}

void LayoutExportVideoPropertiesPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    // The second group ends at y + 268, within the height of 278 given in the wizard constructor.
    // The controls start without values; Create of the page supplies them.
    LGroup::CreateAt(page, kExportSaveGroupId, "Save File As", x + 18, y + 14, 572, 124);
    LTextStatic::CreateAt(page, kExportFileNameLabelId, "File Name:", LTextStaticStyle{}, x + 30, y + 42, 394, 21);
    LTextInput::CreateAt(page, kExportFileNameId, 0, x + 432, y + 40, 144);
    LTextStatic::CreateAt(page, kExportFolderLabelId, "Export Folder:", LTextStaticStyle{}, x + 30, y + 72, 174, 21);
    LTextInput::CreateAt(page, kExportFolderId, 0, x + 210, y + 72, 320);
    LButton::CreatePushButtonAt(page, kExportFolderButtonId, "...", x + 536, y + 72, 40, 21);
    LPullDownList::CreateAt(page, kExportFormatListId, x + 432, y + 104, 144);
    LTextStatic::CreateAt(page, kExportFormatLabelId, "Video Format:", LTextStaticStyle{}, x + 30, y + 106, 401, 21);
    LGroup::CreateAt(page, kExportPropertiesGroupId, "File Properties", x + 18, y + 148, 572, 120);
    LPullDownList::CreateAt(page, kExportFrameRateListId, x + 432, y + 174, 144);
    LTextStatic::CreateAt(page, kExportFrameRateLabelId, "Video Frame Rate:", LTextStaticStyle{}, x + 30, y + 176,
                          401, 21);
    LPullDownList::CreateAt(page, kExportResolutionListId, x + 432, y + 204, 144);
    LTextStatic::CreateAt(page, kExportResolutionLabelId, "Video Resolution:", LTextStaticStyle{}, x + 30, y + 206,
                          401, 21);
    LPullDownList::CreateAt(page, kExportAspectListId, x + 432, y + 234, 144);
    LTextStatic::CreateAt(page, kExportAspectLabelId, "Aspect Ratio:", LTextStaticStyle{}, x + 30, y + 236, 401, 21);
}

// ---- the background page ----

void ExportVideoBackgroundPage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    ClearDarkTheme();
    const int32_t type = ReadSettingInt(kExportVideoSection, "BackgroundType", 1);
    const int32_t radios[] = {kExportDefaultRadioId, kExportImageRadioId, kExportWaveformRadioId,
                              kExportSpectrumRadioId, kExportNoBackgroundRadioId};
    // Radio i stands for the stored value i + 1, so a stored 3 checks the waveform button. The
    // array has to follow the numbering of the kExportBackground constants, because OnOK stores
    // those. A value outside 1 to 5 checks nothing, and OnOK then asks for a choice.
    for (int i = 0; i < 5; ++i)
        LButton::SetState(v, radios[i], type == i + 1 ? 1 : 0);
    LTextField::SetText(this, kExportImagePathId, ReadString("BackgroundPath", "").c_str());
    if (options_)
        options_->frameWidthIndex = ReadSettingInt(kExportVideoSection, "FrameWidth", 1);
    // Without options the list still gets a selection, index 1, the same as the default of the
    // setting.
    Fill(v, kExportFrameWidthListId, kFrameWidths, options_ ? options_->frameWidthIndex : 1);
    // The list sends its own id as the command, so a new selection arrives in OnCommand like a
    // click.
    LPullDownList::SetSelectionChangeCommand(v, kExportFrameWidthListId, kExportFrameWidthListId);
    // The key is spelled exactly as in the WriteFlag call of OnOK. Changing one of them alone
    // would lose the user's choice, and changing both would drop choices already stored.
    LButton::SetState(v, kExportWatermarkCheckId, ReadExportFlag("IncludeWartermark") ? 1 : 0);
    LButton::SetState(v, kExportVolumeCheckId, ReadExportFlag("IncludeVolumeVisializer") ? 1 : 0);
    LButton::SetState(v, kExportTimeCheckId, ReadExportFlag("IncludeTimeVisializer") ? 1 : 0);
    // Must follow the radio states set above, because it reads them to decide which fields are
    // enabled.
    UpdateControls();
}

void ExportVideoBackgroundPage::OnPageShown()
{
    // The finish button says what it does.
    if (wizard && wizard->view) {
        LButton::SetText(wizard->view.get(), kCmdWizardFinish, "Export Video");
        // The buttons are laid out again because the finish button has just received a different
        // text.
        LWindow::LayoutWizardButtons(wizard, wizard->width, wizard->height);
    }
}

void ExportVideoBackgroundPage::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // The path field and Browse belong to the image choice and the zoom list to the waveform
    // choice; each is disabled while its radio button is off.
    const bool image = LButton::GetState(v, kExportImageRadioId) == 1;
    LControl::Enable(this, kExportImagePathId, image);
    LControl::Enable(this, kExportBrowseId, image);
    LControl::Enable(this, kExportFrameWidthListId, LButton::GetState(v, kExportWaveformRadioId) == 1);
}

bool ExportVideoBackgroundPage::OnOK()
{
    platform::View* v = view.get();
    if (!v || !options_)
        return false;
    const struct
    {
        int32_t id, type;
    } order[] = {{kExportDefaultRadioId, kExportBackgroundDefault},
                 {kExportWaveformRadioId, kExportBackgroundWaveform},
                 {kExportNoBackgroundRadioId, kExportBackgroundNone},
                 {kExportSpectrumRadioId, kExportBackgroundSpectrum},
                 {kExportImageRadioId, kExportBackgroundImage}};
    // Zero marks that no radio button is checked, so none of the background constants may be 0. If
    // several were checked, the first in the table would win.
    int32_t type = 0;
    for (const auto& o : order)
        if (LButton::GetState(v, o.id) == 1) {
            type = o.type;
            break;
        }
    if (type == 0) {
        LMessageBox box(v, "Please select a background type in order to proceed.", "Background Type Not Selected");
        box.Show();
        return false;
    }
    if (type == kExportBackgroundImage) {
        if (imagePath.empty()) {
            std::string text;
            LTextField::GetTextLong(this, kExportImagePathId, &text);
            imagePath = text;
        }
        // The file is actually loaded here, so a bad path is noticed on this page and not during
        // the export. On failure the choice falls back to the default background, a tip points at
        // the path field and the page stays open; neither the path nor the type has been stored
        // yet.
        if (LoadImageFile(&options_->backgroundImage, imagePath.c_str()) == 0 ||
            !options_->backgroundImage.IsValid()) {
            LButton::SetState(v, kExportImageRadioId, 0);
            LButton::SetState(v, kExportDefaultRadioId, 1);
            UpdateControls();
            LWindow::ShowControlBubbleTip(this, &tip, kExportImagePathId,
                                          "Please make sure that the file path is valid and check the permissions.");
            return false;
        }
        WriteSettingString(kSettingsCurrentUser, kExportVideoSection, "BackgroundPath", imagePath.c_str());
    }
    WriteSettingInt(kExportVideoSection, "BackgroundType", type);
    options_->backgroundType = type;
    const int selected = LPullDownList::GetSelectedIndex(v, kExportFrameWidthListId);
    // A negative index means no selection and keeps the earlier width. The setting is written only
    // when the index really changed.
    if (selected >= 0 && selected != options_->frameWidthIndex) {
        options_->frameWidthIndex = selected;
        WriteSettingInt(kExportVideoSection, "FrameWidth", selected);
    }
    // The default picture goes into the same backgroundImage a user's file would use, so later
    // code finds either one in the same place. The waveform, spectrum and empty backgrounds do not
    // touch that image here.
    if (type == kExportBackgroundDefault) {
        if (LoadResourceImage(&options_->backgroundImage, kDefaultBackgroundPagePicture, 4) == 0) {
            LWindow::ShowControlBubbleTip(this, &tip, kExportDefaultRadioId, "Failed to load the default image.");
            return false;
        }
    }
    // The options and the stored flags are set from the same three check boxes, so the next Create
    // shows what this export used.
    options_->includeWatermark = LButton::GetState(v, kExportWatermarkCheckId) == 1;
    options_->includeVolumeVisualizer = LButton::GetState(v, kExportVolumeCheckId) == 1;
    options_->includeTimeVisualizer = LButton::GetState(v, kExportTimeCheckId) == 1;
    WriteFlag("IncludeWartermark", options_->includeWatermark);
    WriteFlag("IncludeVolumeVisializer", options_->includeVolumeVisualizer);
    WriteFlag("IncludeTimeVisializer", options_->includeTimeVisualizer);
    return true;
}

void ExportVideoBackgroundPage::OnCommand(int command, int extraDetail)
{
    if (command == kExportBrowseId) {
        std::string path;
        std::string start;
        GetUserFolder(start, LUserFolderKind::Pictures, "Pictures");
        // The filter is a list of label and pattern pairs separated by zero characters. The
        // literal ends in an explicit zero plus its own terminator, and that double zero closes
        // the list.
        if (ShowOpenFileDialog(view.get(), &path, "Select a background image", &start,
                               "Supported Image Files\0*.jpg;*.jpeg;*.jpe;*.bmp;*.png\0", ".jpg")) {
            imagePath = path;
            int32_t fileType = -1;
            GetImageFileType(&fileType, path.c_str());
            if (fileType >= 0 && fileType <= 32)
                LTextField::SetText(this, kExportImagePathId, path.c_str());
        }
        UpdateControls();
        return;
    }
    LWizardPage::OnCommand(command, extraDetail);
    // The base class handles the command first; the command may come from a radio button, so the
    // enabled state is worked out again afterwards.
    UpdateControls();
}

void ExportVideoBackgroundPage::ShowHelp()
{
    OpenHelpTopic("findplayaudiotovideo");
}

// ---- the properties page ----

void ExportVideoPropertiesPage::Create()
{
    platform::View* v = view.get();
    if (!v || !options_)
        return;
    LTextField::SetText(this, kExportFileNameId, options_->fileName.c_str());
    // The stored folder is used only while the member is empty, so a folder chosen earlier
    // survives another call of Create.
    if (folder.empty())
        folder = StoredFolder();
    LTextField::SetText(this, kExportFolderId, folder.c_str());
    // With a fixed output the list starts at index 0, mp4, whatever format was stored. The other
    // lists start from their settings, with 30 fps, High and 16:9 as defaults.
    Fill(v, kExportFormatListId, kFormats,
         options_->fixedOutput ? 0 : ReadSettingInt(kExportVideoSection, "OutputFormat", 0));
    Fill(v, kExportFrameRateListId, kFrameRates, ReadSettingInt(kExportVideoSection, "FrameRate", 1));
    Fill(v, kExportResolutionListId, kResolutions, ReadSettingInt(kExportVideoSection, "Resolution", 0));
    Fill(v, kExportAspectListId, kAspects, ReadSettingInt(kExportVideoSection, "AspectRatio", 0));
}

bool ExportVideoPropertiesPage::OnOK()
{
    platform::View* v = view.get();
    if (!v || !options_)
        return false;
    std::string name;
    LTextField::GetTextLong(this, kExportFileNameId, &name);
    LTextField::GetTextLong(this, kExportFolderId, &folder);
    // The folder is tested before the path is built. After the message the field goes back to the
    // last stored folder, or the default one, so the user starts again from a known value.
    if (folder.empty() || !IsFolderWritable(folder.c_str())) {
        LMessageBox box(v, "Invalid output folder. Please select a folder to save to.", "Klangor Audio Editor");
        box.style = 1;
        box.Show();
        folder = StoredFolder();
        LTextField::SetText(this, kExportFolderId, folder.c_str());
        return false;
    }
    const int format = LPullDownList::GetSelectedIndex(v, kExportFormatListId);
    // Without a valid selection the format becomes mp4, which keeps the index into kFormats within
    // bounds.
    const int formatIndex = format >= 0 && format < 5 ? format : 0;
    const std::string suffix = std::string(".") + kFormats[formatIndex];
    const std::string path = JoinPath(folder.c_str(), name.c_str(), suffix.c_str());
    // A fixed output skips the question about an existing file.
    if (!options_->fixedOutput && FileExists(path.c_str())) {
        std::string text = "File \"" + path + "\" already exists. Do you want to overwrite it?";
        LMessageBox box(v, text.c_str(), "File Already Exists");
        std::snprintf(box.button1, sizeof box.button1, "%s", "Overwrite");
        std::snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
        // Only the first button, Overwrite, goes on; any other result leaves the options and
        // settings untouched and the page open.
        if (box.Show() != 1)
            return false;
    }
    // From here nothing can fail, so the options and the settings are changed together.
    options_->fileName = name;
    options_->outputPath = path;
    WriteSettingString(kSettingsCurrentUser, kExportVideoSection, "OutputFolder", folder.c_str());
    WriteSettingInt(kExportVideoSection, "OutputFormat", formatIndex);
    const int rate = LPullDownList::GetSelectedIndex(v, kExportFrameRateListId);
    WriteSettingInt(kExportVideoSection, "FrameRate", rate);
    // An index outside the table gives 30 fps for this export.
    options_->frameRate = rate >= 0 && rate < 3 ? kFrameRateValues[rate] : 30.0;
    options_->resolution = LPullDownList::GetSelectedIndex(v, kExportResolutionListId);
    WriteSettingInt(kExportVideoSection, "Resolution", options_->resolution);
    options_->aspectRatio = LPullDownList::GetSelectedIndex(v, kExportAspectListId);
    WriteSettingInt(kExportVideoSection, "AspectRatio", options_->aspectRatio);
    return true;
}

void ExportVideoPropertiesPage::OnCommand(int command, int extraDetail)
{
    if (command == kExportFolderButtonId) {
        // The typed folder is read first so that the dialog is handed what the field shows. The
        // dialog works on a copy, so cancelling does not alter the member.
        LTextField::GetTextLong(this, kExportFolderId, &folder);
        std::string chosen = folder;
        if (ShowChooseFolderDialog(view.get(), &chosen, "Locate Output Folder")) {
            folder = chosen;
            LTextField::SetText(this, kExportFolderId, folder.c_str());
        }
        return;
    }
    LWizardPage::OnCommand(command, extraDetail);
}

void ExportVideoPropertiesPage::ShowHelp()
{
    OpenHelpTopic("exportvideosettings");
}

// ---- the wizard ----

namespace {

LDialogGenData PageRecord(int width, int height, const char* title, LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, width, height, title, false, build);
    return record;
}

} // namespace

// Both pages receive the same options pointer, which is how their answers end up in one place, and
// options must stay valid while the pages use it. The pages are members added by address, so they
// live as long as the wizard. They are added background first, and each size must match its layout
// function.
ExportVideoWizard::ExportVideoWizard(ExportVideoOptions* options) : backgroundPage(options), propertiesPage(options)
{
    AddPage(&backgroundPage, PageRecord(608, 364, "Video Display Settings", LayoutExportVideoBackgroundPage),
            "Video Display Settings", "Set the content of the video", true);
    AddPage(&propertiesPage, PageRecord(608, 278, "Video Properties", LayoutExportVideoPropertiesPage),
            "Video Properties", "Set the property of the video", true);
}

ExportVideoWizard::~ExportVideoWizard() = default;

void ExportVideoWizard::OnReady()
{
    // The base class runs first; the finish button is then renamed and the row laid out again for
    // the new text. OnPageShown of the background page repeats this whenever that page appears.
    LWizard::OnReady();
    if (view) {
        LButton::SetText(view.get(), kCmdWizardFinish, "Export Video");
        LWindow::LayoutWizardButtons(this, width, height);
    }
}
