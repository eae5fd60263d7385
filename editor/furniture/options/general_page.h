#pragma once

// The "General" tab of "Klangor Settings": the defaults of a new file, the
// save prompts, the pattern of default file names with its auto number and
// the link to the e-mail settings.

#include "editor/furniture/options/options_sheet.h"

#include <cstdint>
#include <functional>
#include <string>

enum : int32_t
{
    kGeneralNewFileTitleId = 32601,
    kGeneralNewFileRuleId = 32600,
    kGeneralPromptId = 32602,
    kGeneralUseDefaultsId = 32603,
    kGeneralRateLabelId = 32607,
    kGeneralRateId = 32606,
    kGeneralChannelsLabelId = 32609,
    kGeneralChannelsId = 32608,
    kGeneralFormatTitleId = 32612,
    kGeneralFormatRuleId = 32611,
    kGeneralSaveLabelId = 32615,
    kGeneralSaveId = 32614,
    kGeneralSaveAsLabelId = 32617,
    kGeneralSaveAsId = 32616,
    kGeneralNameTitleId = 32620,
    kGeneralNameRuleId = 32619,
    kGeneralPatternLabelId = 32622,
    kGeneralPatternId = 32621,
    kGeneralExampleId = 32625,
    kGeneralResetFormatId = 32626,
    kGeneralAutoNumberId = 32628,
    kGeneralResetNumberId = 32629,
    kGeneralOtherTitleId = 32632,
    kGeneralOtherRuleId = 32631,
    kGeneralEmailLinkId = 32634,
};

inline constexpr const char* kDefaultFileNameFormat = "Untitled_%autonumber%";

// The first rule a file name pattern breaks, as its message; null when valid.
const char* CheckFileNamePattern(const std::string& pattern);
// Every "%%" of the text turned into "%".
std::string CollapsePercentPairs(const std::string& text);

// The e-mail settings dialog over the window; the link stays disabled
// until one is installed.
using EmailSettingsRunner = std::function<void(LWindow* owner)>;
void SetEmailSettingsRunner(EmailSettingsRunner runner);

class KRGeneralOptionsPage : public KROptionsPage
{
public:
    // The stored pattern ("Untitled_%autonumber%" when empty) and the
    // process-wide auto number, both copied.
    KRGeneralOptionsPage(const std::string& pattern, uint32_t autoNumber);

    void BuildControls(int x, int y) override;
    // Widens titles and controls to what they draw in the current font,
    // each row ending where the page's rows end.
    void FollowNativeRowWidths();
    // Moves rows down where a native control is taller than its row.
    void FollowNativeRowHeights();
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;

    void RedrawExample();
    void RedrawAutoNumber();

    std::string pattern;
    uint32_t autoNumber;
    // Where the rows end on the right, set as the controls are placed.
    int rowRight = 0;
};
