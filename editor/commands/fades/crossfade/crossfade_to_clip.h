#pragma once

// Crossfade to Clip: a clip from a file, from a stretch of the active file or
// from the clipboard goes in at the file's end, beginning or cursor with a
// crossfade at each join. Each join keeps its own crossfade settings, set up
// once in the crossfade editor; OK crossfades with the stored settings and
// leaves the joined sound in `result`. Picking a stretch or a cursor in the
// main window closes the dialog with its fields saved in "Temp"; the next run
// restores them.

#include "audio/storage/cut_list.h"
#include "playback/player/player.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <functional>
#include <string>

class KREditDocument;
class KREditorFrame;
class LTaskContext;
namespace platform {
class View;
}

// Controls.
constexpr int32_t kClipGroupId = 101;
constexpr int32_t kClipSourceId = 102;
constexpr int32_t kClipSourceLabelId = 103;
constexpr int32_t kClipPathId = 105;
constexpr int32_t kClipPathLabelId = 106;
constexpr int32_t kClipBrowseId = 107;
constexpr int32_t kClipStartId = 108;
constexpr int32_t kClipStartLabelId = 109;
constexpr int32_t kClipSelectId = 110;
constexpr int32_t kClipEndId = 111;
constexpr int32_t kClipEndLabelId = 112;
constexpr int32_t kClipPositionGroupId = 113;
constexpr int32_t kClipPositionId = 114;
constexpr int32_t kClipPositionLabelId = 115;
constexpr int32_t kClipCursorId = 116;
constexpr int32_t kClipCursorLabelId = 117;
constexpr int32_t kClipCursorSelectId = 118;
constexpr int32_t kClipCrossfadeGroupId = 120;
constexpr int32_t kClipStartJoinLabelId = 122;
constexpr int32_t kClipStartJoinId = 123;
constexpr int32_t kClipEndJoinLabelId = 125;
constexpr int32_t kClipEndJoinId = 126;
constexpr int32_t kClipOtherGroupId = 127;
constexpr int32_t kClipNormalizeId = 128;
constexpr int32_t kClipBookmarkId = 129;
constexpr int32_t kClipRestoreId = 130;
// Commands the pull-downs send.
constexpr int32_t kClipSourceChanged = 1000;
constexpr int32_t kClipPositionChanged = 1001;

// Sources and positions as the pull-downs and settings number them.
enum : int32_t
{
    kClipFromFile = 0,
    kClipFromSelection = 1,
    kClipFromClipboard = 2,
};
enum : int32_t
{
    kClipAtEnd = 0,
    kClipAtBeginning = 1,
    kClipAtCursor = 2,
};
// "TempCancel": why the dialog was left.
enum : int32_t
{
    kClipPickNone = 0,
    kClipPickSelection = 1,
    kClipPickCursor = 2,
};

inline constexpr const char* kCrossfadeToClipSection = "CrossFadeToClip";
inline constexpr const char* kClipPickSection = "Temp";
constexpr int32_t kCrossfadeToClipWidth = 560;
constexpr int32_t kCrossfadeToClipHeight = 499;

inline constexpr const char* kClipboardEmptyTip = "Clipboard is currently empty.";
inline constexpr const char* kInitializeJoinTip = "Please initialize Crossfade settings";
inline constexpr const char* kClipEndBeforeStartTip =
    "End is less than or equal to Start. No clip is selected";
inline constexpr const char* kCursorNearStartTip =
    "Cursor position is almost zero. Please change the insert position to 'Beginning'";
inline constexpr const char* kCursorNearEndTip =
    "Cursor position is almost at the end. Please change the insert position to 'End'";

// The crossfade settings section (and usage counter) of one join: the start
// of the clip at the end or the cursor, the end of the clip at the
// beginning or the cursor.
const char* CrossfadeToClipJoinSection(int32_t position, bool endOfClip);

// "%d" under "CrossFadeToClip"/"TempCancel".
void WriteCrossfadeToClipSetting(int32_t reason);
// "%d" under "Position" and "ClipType", in "Temp" when asked, else in
// "CrossFadeToClip".
void WriteCrossfadeToClipPosition(int32_t position, bool temp);
void WriteCrossfadeToClipType(int32_t type, bool temp);
// The extension of the path, without leading '.' or '*', as
// "Settings"/"InsertFileFormat"; nothing for a name without one.
void WriteInsertFileFormat(const char* path);

// What the dialog uses of the layers above the editor.
struct CrossfadeToClipServices
{
    // Reads the clipboard; null: the clipboard stays empty.
    KREditorFrame* frame = nullptr;
    // Plays the crossfade editor's preview.
    LSoundPlayer* player = nullptr;
    // Decodes the file into out inside the progress window's task: 0 done,
    // 1 cancelled, 2 failed. Null: no file loads.
    std::function<int(LTaskContext* task, const char* path, LCutListAudio* out, LWindow* owner)> loadFile;
    // The Browse panel's filter.
    std::string openFilter;
};

class CrossfadeToClipDialog : public LLayoutWindow
{
public:
    // The document and the services' frame and player outlive the dialog.
    CrossfadeToClipDialog(KREditDocument* document, const char* documentName,
                          const CrossfadeToClipServices& services);

    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void UpdateControls() override;
    void ShowHelp() override;

    // The controls in their four groups; the dialog record's build step.
    void Layout();
    void RestorePrevious();
    // The path or time field between its label and its button.
    void LayoutField(int32_t labelId, int32_t fieldId, int32_t buttonId);
    int32_t Source();
    int32_t Position();
    // Saves the fields in "Temp" and closes so the user can pick in the
    // main window: kClipPickSelection or kClipPickCursor.
    void PickFromMainWindow(int32_t reason);
    // Out-of-range times become the nearest end of the document.
    void ClampTimeField(int32_t id);
    LSoundTime ReadTimeFieldFrames(int32_t id);
    // Reads the clipboard's audio when the source is Clipboard and nothing
    // was read yet; an empty clipboard sends the source back to File (with
    // the tip when asked).
    void CheckClipboardSource(bool tip);
    // Loads the clip of the source and pairs it with the document for the
    // join; false (after a tip) when it cannot.
    bool LoadClipAndPair(bool endOfClip);
    // The crossfade editor over the join's pair; seeds the join's settings
    // the first time. True when the editor was accepted.
    bool OpenCrossfadeSettings(bool endOfClip);
    // The join crossfaded with its stored settings into out; true only when
    // out holds the crossfade.
    bool CrossfadeWithStoredSettings(int32_t position, bool endOfClip, LCutListAudio* out);
    bool ValidateOk();

    LCutListAudio result;
    KREditDocument* document;
    std::string documentName;
    LSoundPlayer* player;
    KREditorFrame* frame;
    CrossfadeToClipServices services;
    LCutListAudio* clip = nullptr;
    std::string clipName;
    LCutListAudio selectionClip;
    LCutListAudio fileClip;
    std::string loadedPath;
    LCutListAudio clipboardClip;
    LCutListAudio documentBefore;
    LCutListAudio documentAfter;
    LCutListAudio clipFirstHalf;
    LCutListAudio clipSecondHalf;
    const LCutListAudio* fadeOutSound = nullptr;
    const char* fadeOutName = nullptr;
    const LCutListAudio* fadeInSound = nullptr;
    const char* fadeInName = nullptr;
    bool leavingToPick = false;
    bool bookmarkOffered = false;
    // Where the tip of the last refusal points and what it says (tests and
    // the GUI read them; the tip itself is the window's bubble tip).
    int32_t tipControl = 0;
    std::string tipText;

private:
    void Tip(int32_t id, const char* text);
    void SetField(int32_t id, const char* text);
    std::string Field(int32_t id);
    void SetTimeField(int32_t id, LSoundTime frames);
    bool Checked(int32_t id);
    int32_t Rate() const;
    // The loaded clip in the document's rate and channels; false on failure.
    bool ConformClip(LCutListAudio* sound, const char* title);
};

// Runs the dialog modally (560 x 499 points, "Crossfade to Clip") over the
// owner; true on OK with out holding the joined sound.
bool RunCrossfadeToClipDialog(platform::View* ownerView, const CrossfadeToClipServices& services,
                              KREditDocument* document, const char* documentName, LCutListAudio* out);
