#pragma once

// The effect commands of the Effects menu and the tool bar: one routine runs
// every row of the table (check, input, settings, dialog, undo step, progress,
// processing, bookkeeping); the commands with their own steps sit beside it.

#include "audio/storage/cut_list.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KREffectOperation;
namespace platform {
class Menu;
}
class LSoundProcess;

// No RequireOpenFile call for the row.
constexpr int32_t kNoOpenFileCheck = INT32_MIN;

enum class EffectInput : uint8_t
{
    kNone,
    kFrequencyAware, // F: the selected stretch, limited to a selected band
    kCropped,        // C: the document's edit list cropped to the selection
};

enum class EffectUndo : uint8_t
{
    kNone,
    kTransaction, // T
    kPoint,       // P
};

// When the row's settings go back to the store.
enum class EffectStore : uint8_t
{
    kOnConfirm,
    kAfterSuccess,
    kNever, // the dialog keeps its own
};

enum class EffectDialog : uint8_t
{
    kNone,
    kEcho,
    kReverb,
    kEnvelope,
    kHighPass,
    kLowPass,
    kNoiseGate,
    kNoiseGateLevel,
    kNoiseProportion,
    kEqualizer,
    kCompressor,
    kSpeedChange,
    kSpeedAndPitch,
    kStereoPan,
    kPhaser,
    kFlanger,
    kVibrato,
    kTremolo,
    kDoppler,
    kWahWah,
    kChorus,
    kDistortion,
    // The dialogs the handler builds itself.
    kPitchSpeedProfile,
    kVoiceChange,
    kAnonymous,
    kBandPass,
    kOneClickMaster,
    kAutoGain,
    kMultibandCompressor,
    kDeEsser,
    kCrossfadeLoop,
};

// One stored value of a row: read with its default right before the dialog.
struct EffectSetting
{
    const char* section;
    const char* key;
    const char* defaultValue;
};

struct EffectCommandRow
{
    int32_t id;
    int32_t checkId; // kNoOpenFileCheck, -1 or the id
    EffectInput input;
    EffectDialog dialog;
    const char* undoName; // also the progress title
    EffectUndo undo;
    const char* usageKey;
    // The chain type of the effect object that processes the row; 0 when the
    // row's processing has not come yet (the command then refuses).
    uint32_t processType;
    // Sets the object's values from the row's settings (null: none).
    void (*configure)(LSoundProcess* process, const std::vector<std::string>& values);
    EffectStore store;
    std::vector<EffectSetting> settings;
};

// The standard rows, by id; the aliases 4075, 4087, 4800 and 4801 answer as
// 4003, 4019, 4002 and 4001.
const EffectCommandRow* FindEffectCommandRow(int32_t id);
int32_t EffectCommandAlias(int32_t id);

// The operation of a row without an effect object (processType 0), built
// from the row's values in row order; null for the rows whose processing
// has not come (their commands refuse).
std::unique_ptr<KREffectOperation> CreateEffectRowOperation(int32_t id, const std::vector<std::string>& values);

// The values a dialog works on: the row's settings as text, in row order.
struct LEQCurve;

struct EffectDialogRequest
{
    int32_t command = 0;
    EffectDialog dialog = EffectDialog::kNone;
    std::vector<std::string> values;
    // The effect input and its preview (copies of the selection).
    LCutListAudio input;
    LCutListAudio preview;
    // What a dialog that renders its own result hands back (One Click Master).
    LCutListAudio result;
    // The Equalizer's curve: the dialog edits it in place and changes it only on OK.
    LEQCurve* curve = nullptr;
    // What a confirmed dialog made that the values cannot carry (an envelope,
    // a pan curve, a low-pass object): the row applies it instead.
    std::shared_ptr<KREffectOperation> launched;
};

// Reads the row's values (defaults for absent ones), with the corrections of
// the store: the reverb's wet and dry dB bytes are held in -127..127.
std::vector<std::string> ReadEffectSettings(const EffectCommandRow& row);
void WriteEffectSettings(const EffectCommandRow& row, const std::vector<std::string>& values);
int32_t ClampDbByte(int64_t value);

struct EqCurvePoint
{
    double frequency; // Hz
    double amplitude; // dB
};
// The stored equaliser curve of "EQPoints": empty unless it has 2-64 points,
// starts at 10 Hz, ends at 20000 Hz and every point lies in 10..20000 Hz and
// -60..20 dB (an invalid curve is ignored as a whole).
std::vector<EqCurvePoint> ReadStoredEqualiserCurve();

// The make-up gain of the compressor: 20 log10(|level| / reference), the
// reference 1.0 for peak and 0.70710677 for RMS.
float CompressorMakeupGain(float level, bool peak);
// Measures the input's level (peak or RMS, percentile 0.95, no progress
// window) and gives the make-up gain; false when the measuring failed.
bool MeasureMakeupGain(const LCutListAudio& input, bool peak, float* gain);

// Whole seconds of a selection (truncated), as the noise sample checks them.
int64_t SelectionWholeSeconds(LSoundTime start, LSoundTime end, int32_t rate);

// The items of the Mastering (4802) and Pass Filter (4803) pop-up menus.
struct EffectMenuItem
{
    int32_t id;
    const char* title;
    bool enabled;
};
std::vector<EffectMenuItem> MasteringMenuItems(bool oneClickMaster, bool hasAudio);
std::vector<EffectMenuItem> PassFilterMenuItems(bool hasAudio);
// The Basic Effects menu: 4058 retitled "Invert L/R Phase" with the "Held"
// variant, else removed.
void AdjustBasicEffectsMenu(platform::Menu* menu, bool held);
