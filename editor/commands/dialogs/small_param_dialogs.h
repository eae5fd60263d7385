#pragma once

// The small modal dialogs edits ask their values in: the silence length to
// insert, the number of loop repeats and the silence-to-audio proportion of
// the automatic noise reduction. Each runner returns true when the dialog
// ended with OK; values are written only then.

#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>

// Control ids shared by the dialogs.
constexpr int32_t kParamInputId = 101;
constexpr int32_t kParamLabelId = 103;
constexpr int32_t kParamPresetListId = 104;
constexpr int32_t kParamPresetLabelId = 105;
// The preset pull-down changed.
constexpr int32_t kParamPresetChanged = 1001;

constexpr const char* kInvalidSilenceTimeText = "The specified silence time is not valid. Please try again.";

// The dialogs' row: a label and an input 14 points from the top, the
// separator (9501) and the standard button row below; the height is the
// button row's bottom plus 16.
class KRSmallParamDialog : public LLayoutWindow
{
public:
    void ShowHelp() override;
    const char* helpTopic = "";
    // The last bubble text shown (tests read it).
    std::string lastMessage;

protected:
    void ShowBubble(int32_t id, const char* text);
};

class InsertSilenceDlg : public KRSmallParamDialog
{
public:
    explicit InsertSilenceDlg(int32_t* ms) : ms_(ms) { helpTopic = "silence"; }
    void Create() override;
    bool OnOK() override;

private:
    int32_t* ms_;
};

class RepeatLoopDlg : public KRSmallParamDialog
{
public:
    explicit RepeatLoopDlg(int32_t maximum) : maximum_(maximum) { helpTopic = "repeatloop"; }
    void Create() override;
    bool OnOK() override;

private:
    int32_t maximum_;
};

class NoiseProportionDlg : public KRSmallParamDialog
{
public:
    explicit NoiseProportionDlg(uint8_t* percent) : percent_(percent) { helpTopic = "noisereduction"; }
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;

private:
    uint8_t* percent_;
};

// Click/pop removal: "Auto" (101), the sensitivity slider (102) and the
// longest click (104); 107 restores 8 ms and 50 %.
constexpr int32_t kClickAutoId = 101;
constexpr int32_t kClickSensitivityId = 102;
constexpr int32_t kClickLengthId = 104;
constexpr int32_t kClickLengthLabelId = 106;
constexpr int32_t kClickRestoreId = 107;

class ClickPopDlg : public KRSmallParamDialog
{
public:
    ClickPopDlg() { helpTopic = "clickpop"; }
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void UpdateControls() override;
};

// Multi-band noise gate level: a dB edit (101) from -40 dB to 0 dB.
constexpr int32_t kGateLevelId = 101;
constexpr int32_t kGateLevelLabelId = 102;

class NoiseGateLevelDlg : public KRSmallParamDialog
{
public:
    explicit NoiseGateLevelDlg(int8_t* db) : db_(db) { helpTopic = "noisereduction"; }
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;

private:
    int8_t* db_;
};

// "Insert Silence": ms in and out (more than 0).
bool RunInsertSilenceDialog(platform::View* owner, int32_t* ms);
// "Repeat Loop": the count, 1 to maximum, goes to "StoredValues"/"RepeatNumTimes".
bool RunRepeatLoopDialog(platform::View* owner, int32_t maximum);
// "Auto Spectral Noise Reduction": the proportion in percent, 1 to 50.
bool RunNoiseProportionDialog(platform::View* owner, uint8_t* percent);
// "Parametric Click/Pop Removal": "Settings"/"ClickAuto", "ClickSensitivity", "MaxClickLength".
bool RunClickPopDialog(platform::View* owner);
// "Multi-Band Noise Reduction": the gate level in dB, in and out.
bool RunNoiseGateLevelDialog(platform::View* owner, int8_t* db);
