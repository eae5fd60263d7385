#pragma once

// The paste-mix mode dialog: "Mix Direct" with its volume and pan, or the
// background music bed with its levels, leads and previews. Each mode has a
// panel of its own below the mode list; OK stores the mode and the shown
// panel's choices, which the Paste Mix and Mix File commands then read.

#include "audio/storage/cut_list.h"
#include "editor/commands/clipboard/paste_mix.h"
#include "effects/framework/base/effect_dialog.h"
#include "playback/player/player.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <functional>
#include <string>

class KREditDocument;

// What the dialog lays over what.
struct PasteMixContext
{
    KREditDocument* document = nullptr;
    LCutListAudio* clip = nullptr;
};

// Ids.
constexpr int32_t kPasteMixModeListId = 101;
constexpr int32_t kPasteMixModeLabelId = 102;
constexpr int32_t kPasteMixModeChanged = 300;

constexpr int32_t kMixVolumeId = 10001;
constexpr int32_t kMixVolumeLabelId = 10002;
constexpr int32_t kMixPanId = 10004;
constexpr int32_t kMixPanLabelId = 10005;

constexpr int32_t kBedLevelsGroupId = 10001;
constexpr int32_t kBedFixedRadioId = 10004;
constexpr int32_t kBedFixedLevelId = 10005;
constexpr int32_t kBedDuckRadioId = 10007;
constexpr int32_t kBedDuckLevelId = 10009;
constexpr int32_t kBedDuckLabelId = 10010;
constexpr int32_t kBedUpLevelId = 10012;
constexpr int32_t kBedUpLabelId = 10013;
constexpr int32_t kBedPreviewLevelsId = 10017;
constexpr int32_t kBedPreviewLevelsLabelId = 10018;
constexpr int32_t kBedLeadInGroupId = 10019;
constexpr int32_t kBedLeadInListId = 10020;
constexpr int32_t kBedLeadInLabelId = 10021;
constexpr int32_t kBedLeadInTimeId = 10023;
constexpr int32_t kBedLeadInTimeLabelId = 10024;
constexpr int32_t kBedLeadInLevelId = 10025;
constexpr int32_t kBedLeadInLevelLabelId = 10026;
constexpr int32_t kBedPreviewLeadInId = 10029;
constexpr int32_t kBedPreviewLeadInLabelId = 10030;
constexpr int32_t kBedLeadOutGroupId = 10031;
constexpr int32_t kBedLeadOutListId = 10032;
constexpr int32_t kBedLeadOutLabelId = 10033;
constexpr int32_t kBedLeadOutTimeId = 10035;
constexpr int32_t kBedLeadOutTimeLabelId = 10036;
constexpr int32_t kBedAdjustListId = 10037;
constexpr int32_t kBedAdjustLabelId = 10038;
constexpr int32_t kBedLeadOutLevelId = 10039;
constexpr int32_t kBedLeadOutLevelLabelId = 10040;
constexpr int32_t kBedPreviewLeadOutId = 10043;
constexpr int32_t kBedPreviewLeadOutLabelId = 10044;
// Commands of the panel's inputs.
constexpr int32_t kBedLeadInTimeChanged = 300;
constexpr int32_t kBedLeadOutTimeChanged = 302;
constexpr int32_t kBedDuckChanged = 304;
constexpr int32_t kBedUpChanged = 305;

constexpr const char* kNumericOnlyText = "Please enter numerical values only";

// The direct mix: the clip's volume and, on stereo documents, its pan.
class MixBasicPanel : public LEmbeddedWindow
{
public:
    ~MixBasicPanel() override;
    void Create() override;
    bool OnOK() override;
    void ShowHelp() override;
    // Builds the panel inside the dialog (600 x 80).
    bool CreateEmbedded(LWindow* parentWindow);
    static void BuildControls(LWindow* window, int x, int y, bool create);

    uint8_t stereo = 0;
};

class PasteBackgroundPanel : public LEmbeddedWindow, public LSoundPlayerNotify
{
public:
    PasteBackgroundPanel(PasteMixContext* context, LSoundPlayer* player);
    ~PasteBackgroundPanel() override;

    void Create() override;
    void OnReady() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    // Builds the panel inside the dialog (600 x 580).
    bool CreateEmbedded(LWindow* parentWindow);
    static void BuildControls(LWindow* window, int x, int y, bool create);

    void OnPlayStarted(int64_t context) override;
    void OnPlayStopped(int64_t context) override;

    // 0 mix levels, 1 lead in, 2 lead out.
    void Preview(uint32_t kind);
    // The processed stretch of the kind; false when there is nothing to hear.
    bool BuildPreviewClip(uint32_t kind, LSoundSource& out);
    // Measures the voice once and presets the levels from its peak.
    bool FindVoicePeak();
    void LinkDuckLevels(int32_t id);
    void ValidateTimeText(int32_t id);
    void SetTimeText(int32_t id, int64_t ms);
    // The user's choices as the controls show them.
    BackgroundMixChoices ChoicesFromControls();
    int8_t Level(int32_t id);
    void SetLevel(int32_t id, int8_t db);

    PasteMixContext* context;
    LCutListAudio voice;
    LCutListAudio voiceWork;
    LCutListAudio backgroundWork;
    char leadInText[260] = {};
    char leadOutText[260] = {};
    LSoundPlayer* player;
    LSoundPlayerNotify* previousListener = nullptr;
    uint32_t previewKind = 0;
    uint8_t levelsReady = 0;
    // The last bubble and message texts shown (tests read them).
    std::string lastMessage;
    // The preview stream last handed to the player (tests listen to it).
    LSoundSource lastPreview;

private:
    bool hooked_ = false;
    bool created_ = false;
};

// The plan from the panel's controls, its lengths from the working copies.
BackgroundMixPlan BackgroundMixPlanFromPanel(PasteBackgroundPanel& panel);

class PasteMixModeDialog : public LLayoutWindow
{
public:
    PasteMixModeDialog(int32_t mode, PasteMixContext* context, LSoundPlayer* player)
        : mode(mode), background(context, player)
    {
    }
    void Create() override;
    // The background panel measures the voice once the dialog shows.
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void ShowModePanel();
    void ResizeForPanel(int height);
    static void BuildControls(LWindow* window, int x, int y, bool create);
    // The layout unit in pixels.
    int Units(double n) const;

    int32_t mode;
    MixBasicPanel basic;
    PasteBackgroundPanel background;
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
};

// A preview of the bed: the voice as the unprocessed audio and the built
// result as the processed one.
class BackgroundPreviewDialog : public KREffectDialog
{
public:
    BackgroundPreviewDialog(const LSoundSource& unprocessed, const LSoundSource& processed,
                            LSoundPlayer* player, const char* title);
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutBelowControls(LGUILayoutTable* table, int unused) override;

    LSoundSource processed;
};

// Mode choice 2 preselects the stored mode. True when ended with OK.
bool RunPasteMixModeDialog(platform::View* owner, PasteMixContext* context, LSoundPlayer* player,
                           int32_t modeChoice);

// How the command records its undo point: by default on the document's own
// ring; a window that keeps more with each point (regions, its labels)
// records and drops it itself. take returning false ends the command.
struct PasteMixUndo
{
    const char* name = "Paste Mix";
    std::function<bool()> take;
    std::function<void()> discard;
};

// Paste Mix and Mix File after the dialog: for the bed the stored plan, the
// preparation and then, in both modes, the mix with the stored volume and
// pan. One undo point covers it all, taken before the document changes (the
// preparation already makes room in it); a stopped or failed task puts the
// document back and discards the point. 0 done, 1 the dialog was cancelled
// or a task stopped, 2 failed.
int RunPasteMixCommand(platform::View* owner, KREditDocument* document, LCutListAudio* clip, LSoundPlayer* player,
                       int32_t modeChoice, const PasteMixUndo& undo = {});
