#pragma once

// The split dialogs. "Split File Into Multiple Parts" fills a split request
// for the active document: the kind of split and its parameters, opening the
// parts in the editor or saving them to a folder, and how many files result.
// The options dialog fills the stored request of a batch list's split
// command: the kind fixed, no document, always saved to files. Both start
// from "Splitting" and write it only on OK.

#include "editor/commands/split/split_request.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>
#include <vector>

class LWindow;
namespace platform {
class View;
}

// Control ids.
enum : int32_t
{
    kSplitTypeGroupId = 1213,
    kSplitKindListId = 1000,
    kSplitKindChangedCommand = 1004,
    kSplitFormatChangedCommand = 1005,
    kSplitSilenceLabelId = 1400,
    kSplitThresholdLabelId = 1401,
    kSplitThresholdId = 1402,
    kSplitSilenceDurationLabelId = 1403,
    kSplitSilenceDurationId = 1404,
    kSplitRefreshId = 1406,
    kSplitQuantityRadioId = 1215,
    kSplitIntoLabelId = 1303,
    kSplitPartsId = 1300,
    kSplitDurationRadioId = 1216,
    kSplitHoursLabelId = 1100, // to 1103
    kSplitHoursId = 1104,      // 1106 minutes, 1108 seconds, 1110 ms
    kSplitRoughQuantityRadioId = 1233,
    kSplitRoughlyLabelId = 1323,
    kSplitRoughPartsId = 1320,
    kSplitRoughIntervalRadioId = 1234,
    kSplitRoughHoursLabelId = 1150, // to 1153
    kSplitRoughHoursId = 1154,      // 1156, 1158, 1160
    kSplitNewFilesGroupId = 1214,
    kSplitOpenInEditorId = 1200,
    kSplitMaximumHintId = 1217,
    kSplitSaveToFolderId = 1201,
    kSplitFolderLabelId = 1202,
    kSplitFolderId = 1203,
    kSplitBrowseId = 1204,
    kSplitFormatLabelId = 1205,
    kSplitFormatListId = 1206,
    kSplitFormatSettingsId = 1207,
    kSplitNameLabelId = 1208,
    kSplitNameId = 1209,
    kSplitCountLabelId = 1210,
    kSplitCountId = 1211,
};

inline constexpr const char* kSplitDialogTitle = "Split File Into Multiple Parts";
inline constexpr const char* kSplitNotCalculated = "Not calculated";
// The most windows the editor keeps open.
inline constexpr int kSplitMaximumWindows = 45;

// The output formats of the format list, in order.
const std::vector<const char*>& SplitOutputFormats();

class KRSplitFileDialog : public LLayoutWindow
{
public:
    KRSplitFileDialog(KRSplitRequest* request, int64_t length, uint32_t rate, const char* fileName);

    void Create() override;
    void OnReady() override;
    bool OnOK() override;
    void UpdateControls() override {}
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    virtual void LayoutDialog();
    virtual void LayoutSilenceGroup(int x, int* y);
    virtual void LayoutEqualPartsGroup(int x, int* y);
    virtual void LayoutAutomaticGroup(int x, int* y);

    void CalculateSilenceThreshold();
    void UpdateFileCount();
    void OnKindChanged();
    void OnFormatChanged();
    void OnSaveModeChanged();
    void BrowseFolder();
    void ShowFormatSettings();

    // The kind the list shows.
    int SelectedKind();
    // The count text (1211).
    std::string CountText();
    // The milliseconds of the duration fields from the first hour id.
    int64_t DurationFields(int32_t hoursId);

    KRSplitRequest* request;
    std::string fileName;
    int64_t length;
    uint32_t rate;
    bool thresholdCalculated = false;

protected:
    // Controls of both dialogs.
    void BuildSilenceGroup();
    void BuildDurationRow(int32_t labelId, int32_t firstId, int64_t ms);
    void BuildEqualPartsGroup(const char* intoText, int32_t maximum, int32_t start);
    void BuildAutomaticGroup(int32_t maximum, int32_t start);
    void BuildFolderAndFormat();
    // A control's rectangle in points.
    void Place(int32_t id, int x, int y, int width, int height);
    void ShowRange(int32_t first, int32_t last, bool show);
    // Hr, Min, Sec and ms in one row from x.
    void PlaceDurationRow(int32_t labelId, int32_t firstId, int x, int y);
    // Sets the window's height for content ending at y points, and the
    // button row below it.
    void FinishLayout(int y);
    // Puts the radio pair in the state, the first one on when on.
    void SetRadioPair(int32_t first, int32_t second, bool firstOn);
    // Reads the common OK fields (silence, durations); false keeps the
    // dialog open. byQuantity is set when asked.
    bool ReadKindFields(int kind, bool setByQuantity, bool writeQuantity);
    bool ReadFolderAndFormat(bool requireFolder);

    bool updating_ = false;
    bool optionsDialog_ = false;
};

class KRSplitOptionsDialog : public KRSplitFileDialog
{
public:
    explicit KRSplitOptionsDialog(KRSplitRequest* request);
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void LayoutDialog() override;
};

// The button row under both dialogs: separator 9501, help, "Split" (default)
// and "Cancel" (Escape).
void BuildSplitDialogButtons(LWindow* window, int x, int y, bool withButtons);
// Runs the dialog over the owner; true when it ended with "Split".
bool RunSplitDialog(KRSplitFileDialog& dialog, platform::View* owner);
// A batch list's split command: a fresh request of the kind, the options
// dialog; on "Split" the blob (a command's CommandDataItem::data) holds the
// 872 stored bytes and *changed is true.
bool RunSplitOptionsDialog(platform::View* owner, std::vector<uint8_t>* blob, bool* changed, uint32_t kind);
