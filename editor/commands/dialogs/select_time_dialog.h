#pragma once

// "Select Specified Time": the selection and cursor of an edit state typed
// as hours, minutes, seconds and milliseconds. Over a real document every
// change shows at once in the owner window (event 400) and Preview plays
// from the cursor to the end of the range, the play position following in
// the owner (event 402). The command-list editor uses it without either.

#include "audio/stream/sound_source.h"
#include "effects/framework/dialogs/preview_dialogs.h"

#include <cstdint>

class KREditState;

// Control ids.
constexpr int32_t kSelTimeHeaderId = 102;
constexpr int32_t kSelTimeCursorLabelId = 108;
constexpr int32_t kSelTimeCursorHoursId = 109;
constexpr int32_t kSelTimeCursorMsId = 115;
constexpr int32_t kSelTimeStartLabelId = 118;
constexpr int32_t kSelTimeStartHoursId = 119;
constexpr int32_t kSelTimeStartMsId = 125;
constexpr int32_t kSelTimeEndLabelId = 128;
constexpr int32_t kSelTimeEndHoursId = 129;
constexpr int32_t kSelTimeEndMsId = 135;
constexpr int32_t kSelTimePreviewId = 139;
// Commands: a field of the cursor, start or end row changed.
constexpr int32_t kSelTimeCursorChanged = 10001;
constexpr int32_t kSelTimeStartChanged = 10002;
constexpr int32_t kSelTimeEndChanged = 10003;

// Owner events: the live selection (p1 -> SelectTimeRange, p2 = cursor) and
// the preview's play position (p2).
constexpr int32_t kEventSelectTimeRange = 400;
constexpr int32_t kEventSelectTimePreviewPosition = 402;

struct SelectTimeRange
{
    LSoundTime start = 0;
    LSoundTime end = 0;
    int32_t firstChannel = 0; // cleared: all channels
    int32_t lastChannel = 0;
    uint8_t channelMode = 0;
};

constexpr int32_t kSelectTimeWidth = 560;
constexpr int32_t kSelectTimeHeight = 189;
// The cursor row's height; the dialog loses it when the row is hidden.
constexpr int32_t kSelectTimeRowStep = 33;

// Frames <-> milliseconds the one way every time field converts: whole
// seconds first, so nothing overflows and OK on the shown times keeps the
// selection where it was. 0 for a rate below 1.
int64_t SelectTimeFramesToMs(LSoundTime frames, int32_t rate);
LSoundTime SelectTimeMsToFrames(int64_t ms, int32_t rate);

class SelectSpecifiedTimeDlg : public KRDevicePreviewDialog
{
public:
    SelectSpecifiedTimeDlg(platform::View* owner, KREditState* state, int32_t rate, bool livePreview,
                           bool showCursorRow, const char* action, bool allowEmpty);

    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource& source) override;
    bool CanStartPreview(int command, int extra) override;
    void OnPlaybackStopped() override;
    void OnPlayPosition(int64_t frames, int64_t context) override;

    // The rows' times in milliseconds, through their text form.
    int64_t ReadRowMs(int32_t hoursId) const;
    void ShowRow(int32_t hoursId, int64_t ms);
    // The checks of OK; silent without messages.
    bool Validate(bool showMessages);
    // Sends the rows to the owner (event 400) with the cursor held inside.
    void ApplyToOwner();

    // The last bubble text shown (tests read it) and the control it points at.
    std::string lastMessage;
    int32_t lastMessageTarget = 0;

private:
    void ShowBubble(int32_t id, const char* text);
    void RowChanged(int command);
    int64_t LengthMs() const;

    platform::View* owner_;
    KREditState* state_;
    int32_t rate_;
    bool livePreview_, showCursorRow_, allowEmpty_;
    char action_[260] = {};
    LSoundTime previewedStart_ = -1, previewedEnd_ = -1;
    LSoundTime previewFrom_ = 0;
    bool updating_ = false;
};

// Runs the dialog over owner for the state's selection and cursor (changed
// in place on OK). With an action word the title is "Select Region to %s".
// Its Play plays the given sound (none: Play has nothing to play).
bool RunSelectRegionDialog(platform::View* owner, KREditState* state, int32_t rate, bool livePreview,
                           bool showCursorRow, const char* action, bool allowEmpty,
                           const LCutListAudio* sound = nullptr);
