#pragma once

// The eight built-in equaliser shapes: band pass, band stop, high and low
// pass, notch, boost and the two shelves. Each keeps a few numbers in a
// settings section of its own and reshapes what the editor's active tab
// shows: the Visual curve's points or the gains of a bank. Their option
// dialogs share one base and open through one launcher; the Equalizer
// dialog calls both.

#include "effects/framework/equaliser/eq_option_values.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>

class EQEditorPanel;
class EQSliderPanel;
struct LEQCurve;

struct EQBuiltInPreset
{
    const char* text;    // the preset list's entry
    const char* section; // its settings section; null for entry 0
};

inline constexpr int kEQBuiltInPresetCount = 9;
inline constexpr EQBuiltInPreset kEQBuiltInPresets[kEQBuiltInPresetCount] = {
    {"Select Preset", nullptr},
    {"Band Pass", "Band Pass"},
    {"Band Stop/Cut", "Band Stop / Cut"},
    {"High Pass", "High Pass"},
    {"Low Pass", "Low Pass"},
    {"Notch", "Notch"},
    {"Boost", "Boost"},
    {"High Pass Shelf", "High Pass Shelf"},
    {"Low Pass Shelf", "Low Pass Shelf"},
};

// Messages to the Equalizer dialog from an option dialog.
inline constexpr int32_t kEQOptionsChangedMessage = 69;
inline constexpr int32_t kEQOptionsCancelledMessage = 1536;
inline constexpr int32_t kEQOptionsAcceptedMessage = 1537;

// Reshapes the active tab of the panel from preset k's section (1..8;
// nothing otherwise). A Visual shape replaces the curve's points and stores
// them in "EQPoints"; the panel is laid out again either way.
void ApplyBuiltInPreset(EQEditorPanel& panel, int k);
// The points a Visual shape gives (at most 6); answers their count.
int MakeBuiltInPresetPoints(int k, float frequencies[6], float gains[6]);

// A shape's numbers once limited as every editor limits them: edges a..e
// and ramp s of the band shapes and the notch, or corner a and ramp s of
// the passes and shelves; g the gain in dB.
struct EQShapeNumbers
{
    int32_t a = 0, e = 0, g = 0, s = 0;
};
// Shape k's (1..8) raw numbers as its settings hold them: start (or corner)
// frequency, end frequency, slope and amplitude; unused ones are ignored.
EQShapeNumbers MakeShapeNumbers(int k, int32_t start, int32_t end, int32_t slope, int32_t amp);
// The gain shape k gives a band at F Hz, whole dB (0 for any other k).
int32_t ShapeGainAt(int k, const EQShapeNumbers& n, int32_t F);
// Shape k's points (at most 6); answers their count.
int MakeShapePoints(int k, const EQShapeNumbers& n, float frequencies[6], float gains[6]);

// Bank shapes: each slider's gain from its frequency, set without notice.
void ApplyBandPresetToSliders(EQSliderPanel& bank, bool bandPass, int32_t a, int32_t e, int32_t g, int32_t s);
void ApplyPassPresetToSliders(EQSliderPanel& bank, bool highPass, int32_t f, int32_t s);
void ApplyShelfPresetToSliders(EQSliderPanel& bank, bool highShelf, int32_t f, int32_t g, int32_t s);

// The common base of the option dialogs. Create reads the section's values
// (the opening values) into the inputs and posts 69; each change re-arms
// timer 1, which writes the inputs to the section 300 ms after the last
// change and posts 69; OK writes at once and posts 69 then 1537; closing
// any other way writes the opening values back and posts 1536 then 69.
class EQPresetOptionsDialog : public LLayoutWindow, public LEventTimerOwner
{
public:
    static constexpr uint32_t kApplyTimer = 1;
    static constexpr uint32_t kApplyDelayMs = 300;
    static constexpr int kMaxValues = 4;

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    bool CanClose() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    virtual void NotifyOwner();
    // Every input to its default, then 69; the timer writes them later.
    virtual void ResetDefaults();
    // Every input, clamped, to its key; then 69.
    virtual void ApplyValues();
    // The builder's record: size, title and controls.
    virtual LDialogGenData Record() const = 0;
    // The dialog's values; none in the base.
    virtual EQOptionForm Form() const { return {}; }

    char title[260] = {};
    char section[260] = {};
    int32_t sampleRate = 44100;
    platform::View* ownerView = nullptr; // the Equalizer dialog's view, not owned
    bool closed = false;
    // What the section held at Create, one per row of the form.
    int32_t opening[kMaxValues] = {};
    bool opened = false;

protected:
    void OnTimer(uint32_t id) override;
    // Ranges beyond the form's own (the Band dialog's amplitude).
    virtual void AdjustInputs() {}
};

// Band Pass, Band Stop/Cut and Boost.
class EQBandOptionsDialog : public EQPresetOptionsDialog
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
    int32_t presetIndex = 0;

protected:
    void AdjustInputs() override;
};

class EQNotchOptionsDialog : public EQPresetOptionsDialog
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
};

// High Pass and Low Pass.
class EQPassOptionsDialog : public EQPresetOptionsDialog
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
};

// High Pass Shelf and Low Pass Shelf.
class EQShelfOptionsDialog : public EQPresetOptionsDialog
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
};

// Builders of the four layouts; buttons only with create.
void CreateBandOptionsControls(LWindow* window, int x, int y, bool create);
void CreateNotchOptionsControls(LWindow* window, int x, int y, bool create);
void CreatePassOptionsControls(LWindow* window, int x, int y, bool create);
void CreateShelfOptionsControls(LWindow* window, int x, int y, bool create);

// The four dialogs one Equalizer dialog keeps and runs again each time.
struct EQPresetOptionDialogs
{
    EQBandOptionsDialog band;
    EQNotchOptionsDialog notch;
    EQPassOptionsDialog pass;
    EQShelfOptionsDialog shelf;
};

// The option dialog of preset k (1..8; null otherwise) made ready to run:
// title "%s Options", the section, the rate (44100 without a sound), the
// curve copied into the backup first.
EQPresetOptionsDialog* PreparePresetOptions(EQPresetOptionDialogs& dialogs, int k, double soundRate,
                                            LEQCurve& curve, LEQCurve& backup, platform::View* ownerView);
// Prepares it and runs it modally over the owner (position code 2).
bool ShowPresetOptions(EQPresetOptionDialogs& dialogs, int k, double soundRate, LEQCurve& curve,
                       LEQCurve& backup, LWindow* owner);
