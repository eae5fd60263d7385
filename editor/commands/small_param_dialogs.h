#pragma once

// The small modal dialogs edits ask their values in: the silence length to
// insert, the number of loop repeats and the silence-to-audio proportion of
// the automatic noise reduction. Each runner returns true when the dialog
// ended with OK; values are written only then.

#include "toolkit/window/base/window.h"

#include <cstdint>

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

// "Insert Silence": ms in and out (more than 0).
bool RunInsertSilenceDialog(plat::View* owner, int32_t* ms);
// "Repeat Loop": the count, 1 to maximum, goes to "StoredValues"/"RepeatNumTimes".
bool RunRepeatLoopDialog(plat::View* owner, int32_t maximum);
// "Auto Spectral Noise Reduction": the proportion in percent, 1 to 50.
bool RunNoiseProportionDialog(plat::View* owner, uint8_t* percent);
