#pragma once

// The transcript editor: a floating window over the main window that shows
// the current transcription job's words on the transcript page, under a
// header with Undo, Redo, Help, a caption and "More Tools", above a bottom
// bar with "Help" and "Close". The user's actions go to the main window as
// window messages (ids in `messages`, -1 for an action not offered); the
// main window edits the audio and the job's word list and refreshes the
// editor. The editor keeps no word list of its own.

#include "app/mainwindow/editing/main_dialog_transcript.h"
#include "neural/transcript/transcript_job.h"

#include <memory>

class LSndTranscriptDlgContainerScrollable;
class LSndTranscriptDlgPage;
class LSndTranscriptDlgView;

// View ids of the editor.
enum : int32_t
{
    kTranscriptHeaderPanel = 1001,
    kTranscriptBottomPanel = 1002,
    kTranscriptUndoButton = 1003,
    kTranscriptRedoButton = 1004,
    kTranscriptHelpButton = 1005,
    kTranscriptCaption = 1006,
    kTranscriptMoreTools = 1009,
    kTranscriptRemoveFillers = 1010,
    kTranscriptRemoveRepeats = 1011,
    kTranscriptRemoveSilences = 1012,
    kTranscriptPageCommand = 2000,
};

// The message table's entries.
enum : int
{
    kTranscriptMsgUndo = 0,
    kTranscriptMsgRedo = 1,
    kTranscriptMsgGapClick = 2,
    kTranscriptMsgGapClickB = 3,
    kTranscriptMsgDelete = 4,
    kTranscriptMsgSelection = 5,
    kTranscriptMsgMove = 6,
    kTranscriptMsgFillers = 7,
    kTranscriptMsgRepeats = 8,
    kTranscriptMsgSilences = 9,
};

// Pending actions.
enum : int32_t
{
    kTranscriptPendingNone = 0,
    kTranscriptPendingUndo = 1,
    kTranscriptPendingRedo = 2,
    kTranscriptPendingMove = 3,
    kTranscriptPendingDelete = 4,
};

class KRTranscriptEditor : public KRTranscriptDlg, public transcript::LTranscriptJobListener
{
public:
    KRTranscriptEditor();
    ~KRTranscriptEditor() override;

    // KRTranscriptDlg: the page's queries and the host's life.
    bool SelectionTimes(int64_t* start, int64_t* end) override;
    int64_t CursorTime() override;
    int64_t DropTime() override;
    void RefreshView() override { Update(); }
    KRFileWindow* FileWindow() override { return CurrentWindow(); }
    LViewWindowTemplate<LPaintControlPrePaint>* HostedView() override;
    transcript::LTranscriptJobListener* JobListener() override { return this; }
    void OnHostAttached() override { OnCreate(); }
    void OnHostDetached() override;
    bool IsBusy() override { return forwarding; }
    void OnHostCommand(int32_t id, int64_t extra) override { OnCommand(id, extra); }
    void OnHostSize(int width, int height) override;
    bool HasPage() override { return container != nullptr; }
    void Undo() override;
    void Redo() override;

    // The job's notices.
    void OnTranscriptProgress(const char*, int) override { Update(); }
    void OnTranscriptChanged() override { Update(); }

    void OnCreate();
    void Update();
    void UpdateControls();
    void OnCommand(int32_t id, int64_t extra);
    void OnLayout(int width, int height);
    void ShowHelp();
    // Stores the code and ends the host window with it.
    void EndDialog(uint32_t code);

    LSndTranscriptDlgPage* Page() const;
    // The caption's text as last set.
    const char* CaptionText() const { return caption; }
    // The message boxes the editor showed, for the record: the last one's text.
    int32_t messages[10] = {354, 353, 355, -1, 350, 351, 352, 356, 357, 358};
    LSndTranscriptDlgContainerScrollable* container = nullptr;
    bool creating = false;
    bool forwarding = false;

protected:
    // Delivers a message to the main window: the owner of the host's view.
    virtual void SendToMainWindow(int32_t id);
    // The "More Tools" menu at the pointer; the chosen item comes back as a command.
    virtual void RunToolsMenu();

private:
    void SendEntry(int entry);
    void BaseCommand(int32_t id, int64_t extra);
    void OnPageNotification(int32_t code);
    void ShowBlocked();
    void SetCaption(const char* text);
    // The banner's height for the caption wrapped at that width; at least the buttons' band.
    float BannerHeight(float width);
    void SetEnabled(int32_t viewId, bool on);
    bool ToolsOffered() const;
    bool Running() const;

    std::unique_ptr<LSndTranscriptDlgView> view_;
    char caption[260] = {};
    float captionWidth_ = 0;
    float bannerHeight_ = 0;
};
