#pragma once

// "Jump to Location": the cursor moved to a typed time or sample number,
// never past the end of the sound.

#include "audio/stream/sound_source.h"
#include "editor/commands/dialogs/small_param_dialogs.h"

class KRFileWindow;

constexpr int32_t kJumpTimeModeId = 101;
constexpr int32_t kJumpHoursId = 103;
constexpr int32_t kJumpMinutesId = 105;
constexpr int32_t kJumpSecondsId = 107;
constexpr int32_t kJumpMsId = 109;
constexpr int32_t kJumpSampleModeId = 112;
constexpr int32_t kJumpSampleId = 114;
constexpr int32_t kJumpTimeChanged = 10000;

class JumpToLocationDlg : public KRSmallParamDialog
{
public:
    JumpToLocationDlg(LSoundTime length, int32_t rate, LSoundTime cursor)
        : length_(length), rate_(rate), cursor_(cursor)
    {
        helpTopic = "moveselect";
    }
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;

    // After OK: the new cursor.
    LSoundTime position = 0;

private:
    void SetTimeMode(bool timeMode);
    int64_t FieldsMs() const;
    void ShowMs(int64_t ms);

    LSoundTime length_;
    int32_t rate_;
    LSoundTime cursor_;
    int64_t lengthMs_ = 0;
    bool timeMode_ = true;
    bool updating_ = false;
};

// Over a sound of length frames at rate: true on "Jump" with the new
// cursor in *cursor.
bool RunJumpToLocationDialog(platform::View* owner, LSoundTime length, int32_t rate, LSoundTime* cursor);
// The same for a file window, whose cursor moves (change source 4).
bool RunJumpToLocationDialog(platform::View* owner, KRFileWindow* window);
