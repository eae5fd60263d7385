// The effect rows' dialogs through their launchers: stored texts into the
// launcher's record before, the accepted record back into texts after.

#include "app/mainwindow/commands/effect_dialog_launch.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/channel_convert.h"
#include "audio/stream/chorus.h"
#include "audio/stream/fade.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/stereo_pan.h"
#include "editor/commands/effects/stream/embedded_process_operation.h"
#include "editor/commands/effects/stream/envelope_operation.h"
#include "editor/commands/effects/stream/stereo_pan_operation.h"
#include "effects/framework/curve_points.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/distortion.h"
#include "effects/processors/doppler.h"
#include "effects/processors/flanger.h"
#include "effects/processors/modulation.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fallback applies only to a missing or empty entry. Text that strtoll can't read as a number
// gives 0, not the fallback, and a number too large for 64 bits stops at the int64_t limit.
int64_t Int(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return i < values.size() && !values[i].empty() ? strtoll(values[i].c_str(), nullptr, 10) : fallback;
}

double Real(const std::vector<std::string>& values, size_t i, double fallback)
{
    return i < values.size() && !values[i].empty() ? strtod(values[i].c_str(), nullptr) : fallback;
}

std::string Text(int64_t value)
{
    return std::to_string(value);
}

std::string Text(double value)
{
    char text[64];
    // Ten significant digits hide the rounding noise of binary arithmetic: 0.1 + 0.2 is stored as
    // "0.3", and whole numbers get no trailing zeros.
    snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Floats to the digits they hold (0.1f stays "0.1").
std::string Text(float value)
{
    char text[64];
    snprintf(text, sizeof text, "%.7g", double(value));
    return text;
}

LdB<signed char> Db(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    // ClampDbByte runs before the narrowing cast, so a large stored number is limited first
    // instead of wrapping into an unrelated signed char.
    return LdB<signed char>(static_cast<signed char>(ClampDbByte(Int(values, i, fallback))));
}

uint16_t U16(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    // The value is limited while still 64 bits wide, then narrowed: a stored -5 becomes 0 and
    // 70000 becomes 65535, where a bare cast would give 65531 and 4464.
    return uint16_t(std::clamp<int64_t>(Int(values, i, fallback), 0, UINT16_MAX));
}

int32_t I32(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return int32_t(std::clamp<int64_t>(Int(values, i, fallback), INT32_MIN, INT32_MAX));
}

uint32_t U32(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return uint32_t(std::clamp<int64_t>(Int(values, i, fallback), 0, UINT32_MAX));
}

// Speed and pitch percentages are stored as thousandths, truncated.
std::string Thousandths(double percent)
{
    // 87.6549 percent becomes 87654.9 and is stored as "87654". The speed cases divide by 1000
    // when they read it, giving 87.654, so digits past the third decimal do not survive a round
    // trip.
    return Text(int64_t(std::trunc(percent * 1000.0)));
}

// A curve record as the launchers hand it: no points, a 255 x 255 box.
KRCurvePoints EmptyCurve()
{
    KRCurvePoints curve;
    curve.count = 0;
    curve.width = 255;
    curve.height = 255;
    return curve;
}

// Holds the LowPassProcess that the dialog edits, so the accepted record and the operation handed
// back in request->launched are one object and nothing has to be copied across.
class LowPassRowOperation : public EmbeddedProcessOperation<LowPassProcess>
{
public:
    const char* GetName() const override { return "Low-Pass Filter"; }
};

// The pan curve the dialog drew, held for the operation that reads it.
class OwnedStereoPanOperation : public StereoPanOperation
{
public:
    // points must refer to the member, not to the parameter, which dies when the constructor
    // returns. The address belongs to this one object: a copy or move would still point at the
    // source's list_, so keep instances behind the shared_ptr they are made in.
    explicit OwnedStereoPanOperation(std::vector<PositionValue> list) : list_(std::move(list)) { points = &list_; }

private:
    std::vector<PositionValue> list_;
};

// Whether the selection lasts at least one whole millisecond.
bool LastsAMillisecond(const LCutListAudio& selection)
{
    // A rate of zero or less falls back to 44100, which also keeps the division below defined. At
    // 44100, 44 samples give 44000 / 44100 = 0 and fail, while 45 give 1 and pass.
    const int64_t rate = selection.GetRate() > 0 ? selection.GetRate() : 44100;
    return selection.GetLength() * 1000 / rate != 0;
}

} // namespace

// This list has to match the cases of LaunchEffectRowDialog, which asks here before it opens any
// stream. A kind added only there would be turned away; one added only here would reach the
// switch's default and return false.
bool HasEffectLauncher(EffectDialog dialog)
{
    switch (dialog) {
    case EffectDialog::kEcho:
    case EffectDialog::kReverb:
    case EffectDialog::kEnvelope:
    case EffectDialog::kHighPass:
    case EffectDialog::kLowPass:
    case EffectDialog::kNoiseGate:
    case EffectDialog::kSpeedChange:
    case EffectDialog::kSpeedAndPitch:
    case EffectDialog::kStereoPan:
    case EffectDialog::kPhaser:
    case EffectDialog::kFlanger:
    case EffectDialog::kVibrato:
    case EffectDialog::kTremolo:
    case EffectDialog::kDoppler:
    case EffectDialog::kWahWah:
    case EffectDialog::kChorus:
    case EffectDialog::kDistortion:
        return true;
    default:
        return false;
    }
}

// Each case follows the same path: stored texts are parsed into a record, the launcher edits that
// record in place, and only an accepted result is written back. Cancel returns before the write,
// so request->values and request->launched keep what they held.
bool LaunchEffectRowDialog(platform::View* owner, LSoundPlayer* player, EffectDialogRequest* request, bool preview)
{
    if (!request || !HasEffectLauncher(request->dialog))
        return false;
    // Two streams over the copy: the player reads one, the waveform worker the other.
    LSoundSource sound, selection;
    CreateCutListSource(sound, request->preview);
    CreateCutListSource(selection, request->preview);
    // A reference, so assigning v replaces the request's whole list. The order written must equal
    // the indexes read in the same case, or the next launch would load values into the wrong
    // fields.
    std::vector<std::string>& v = request->values;
    switch (request->dialog) {
    case EffectDialog::kEcho: {
        EchoProcess echo;
        echo.gain = I32(v, 0, 50);
        echo.time = Int(v, 1, 1000);
        if (!LauncherAccepted(RunEchoDialog(owner, sound, selection, player, &echo, preview)))
            return false;
        // The int64_t casts here and below pick the integer overload of Text; a narrower integer
        // passed bare would be ambiguous between the int64_t, double and float versions.
        v = {Text(int64_t(echo.gain)), Text(echo.time)};
        return true;
    }
    case EffectDialog::kReverb: {
        int32_t decay = I32(v, 0, 250), predelay = I32(v, 1, 25);
        uint8_t diffusion = uint8_t(std::clamp<int64_t>(Int(v, 2, 50), 0, 255));
        LdB<signed char> wet = Db(v, 3, 0), dry = Db(v, 4, 0);
        // The reverb's dialog previews one channel: both streams mixed down first.
        ChannelConvertProcess mono(1);
        // Declared after sound and selection, so the mono streams are destroyed before the streams
        // they were created from.
        LSoundSource monoSound, monoSelection;
        mono.CreateStream(monoSound, sound);
        mono.CreateStream(monoSelection, selection);
        if (!LauncherAccepted(RunReverbDialog(owner, monoSound, monoSelection, player, &decay, &predelay,
                                              &diffusion, &wet, &dry, preview)))
            return false;
        v = {Text(int64_t(decay)), Text(int64_t(predelay)), Text(int64_t(diffusion)),
             Text(int64_t(ClampDbByte(wet.value))), Text(int64_t(ClampDbByte(dry.value)))};
        return true;
    }
    case EffectDialog::kEnvelope: {
        // Made on the heap because the operation outlives this call on OK, through
        // request->launched. On Cancel the last reference goes away here.
        auto op = std::make_shared<EnvelopeOperation>();
        op->process.curve = U32(v, 0, 0);
        KRCurvePoints curve = EmptyCurve();
        if (!LauncherAccepted(RunEnvelopeDialog(owner, sound, selection, player, &op->process, &curve, preview)))
            return false;
        v = {Text(int64_t(op->process.curve))};
        request->launched = op;
        return true;
    }
    case EffectDialog::kHighPass: {
        int32_t cutoff = I32(v, 0, 250);
        if (!LauncherAccepted(RunHighPassFilterDialog(owner, sound, selection, player, &cutoff, preview)))
            return false;
        v = {Text(int64_t(cutoff))};
        return true;
    }
    case EffectDialog::kLowPass: {
        auto op = std::make_shared<LowPassRowOperation>();
        op->process.frequency = I32(v, 0, 1600);
        if (!LauncherAccepted(RunLowPassFilterDialog(owner, sound, selection, player, &op->process, preview)))
            return false;
        v = {Text(int64_t(op->process.frequency))};
        request->launched = op;
        return true;
    }
    case EffectDialog::kNoiseGate: {
        // The stored order is hold, release, attack, threshold, attenuation, but the launcher
        // takes threshold first. Keep the two orders apart when changing either.
        uint32_t hold = U32(v, 0, 200), release = U32(v, 1, 0), attack = U32(v, 2, 0);
        LdB<signed char> threshold = Db(v, 3, -30), attenuation = Db(v, 4, -127);
        if (!LauncherAccepted(RunNoiseGateDialog(owner, sound, selection, player, &threshold, &hold, &release,
                                                 &attack, &attenuation, preview)))
            return false;
        v = {Text(int64_t(hold)), Text(int64_t(release)), Text(int64_t(attack)),
             Text(int64_t(ClampDbByte(threshold.value))), Text(int64_t(ClampDbByte(attenuation.value)))};
        return true;
    }
    case EffectDialog::kSpeedChange:
    case EffectDialog::kSpeedAndPitch: {
        // Stored thousandths become a percentage: the fallback 100000 is 100.0, and 87500 is 87.5.
        double percent = double(Int(v, 0, 100000)) / 1000.0;
        const bool speed = request->dialog == EffectDialog::kSpeedChange;
        // The resulting duration is shown only for a selection of at least a millisecond.
        const bool duration = speed || LastsAMillisecond(request->input);
        // Speed change passes preview for both closing flags. Speed and pitch passes false for
        // both when the selection is under a millisecond, even if preview is true.
        const uint32_t result =
            speed ? RunSpeedChangeDialog(owner, sound, selection, player, &percent, preview, preview)
                  : RunSpeedAndPitchDialog(owner, sound, selection, player, &percent, duration && preview,
                                           duration && preview);
        if (!LauncherAccepted(result))
            return false;
        v = {Thousandths(percent)};
        return true;
    }
    // request->values is neither read nor written: the accepted points travel only in the launched
    // operation, and the dialog starts from an empty list each time.
    case EffectDialog::kStereoPan: {
        std::vector<PositionValue> pan;
        KRCurvePoints curve = EmptyCurve();
        if (!LauncherAccepted(RunStereoPanDialog(owner, sound, selection, player, &pan, &curve, preview)))
            return false;
        request->launched = std::make_shared<OwnedStereoPanOperation>(std::move(pan));
        return true;
    }
    // The values stay as they came, so a true result here brings the caller no new texts.
    case EffectDialog::kPhaser:
        // The dialog keeps "Phaser"/"Time" and "Gain" itself.
        return LauncherAccepted(RunPhaserDialog(owner, sound, selection, player, preview));
    case EffectDialog::kFlanger: {
        FlangerProcess flanger;
        flanger.delay_ms = I32(v, 0, 5);
        flanger.frequency = Real(v, 1, 0.5);
        flanger.depth_percent = I32(v, 2, 70);
        flanger.gain_percent = I32(v, 3, 60);
        if (!LauncherAccepted(RunFlangerDialog(owner, sound, selection, player, &flanger, preview)))
            return false;
        v = {Text(int64_t(flanger.delay_ms)), Text(flanger.frequency), Text(int64_t(flanger.depth_percent)),
             Text(int64_t(flanger.gain_percent))};
        return true;
    }
    case EffectDialog::kVibrato: {
        VibratoProcess vibrato;
        vibrato.frequency = Real(v, 0, 10.0);
        vibrato.depth = Real(v, 1, 0.19);
        if (!LauncherAccepted(RunVibratoDialog(owner, sound, selection, player, &vibrato, preview)))
            return false;
        v = {Text(vibrato.frequency), Text(vibrato.depth)};
        return true;
    }
    case EffectDialog::kTremolo: {
        TremoloProcess tremolo;
        tremolo.frequency = Real(v, 0, 5.0);
        tremolo.depth = U16(v, 1, 50);
        if (!LauncherAccepted(RunTremoloDialog(owner, sound, selection, player, &tremolo, preview)))
            return false;
        v = {Text(tremolo.frequency), Text(int64_t(tremolo.depth))};
        return true;
    }
    case EffectDialog::kDoppler: {
        DopplerProcess doppler;
        // Stored in km/h, held in m/s.
        doppler.velocity = Real(v, 0, 100.0) * 5.0 / 18.0;
        doppler.horizontal = U16(v, 1, 10);
        doppler.vertical = U16(v, 2, 10);
        // Only a text starting with '0' switches the envelope off. A missing or empty entry, or
        // any other first character, leaves it at 1.
        doppler.envelope = v.size() > 3 && !v[3].empty() && v[3][0] == '0' ? 0 : 1;
        if (!LauncherAccepted(RunDopplerDialog(owner, sound, selection, player, &doppler, preview)))
            return false;
        // Undoes the conversion made on reading: 90 km/h is held as 90 * 5 / 18 = 25 m/s and goes
        // back as 25 * 18 / 5 = 90. Changing one factor without the other would shift the stored
        // speed on each OK.
        v = {Text(doppler.velocity * 18.0 / 5.0), Text(int64_t(doppler.horizontal)),
             Text(int64_t(doppler.vertical)), doppler.envelope ? "1" : "0"};
        return true;
    }
    case EffectDialog::kWahWah: {
        WahWahProcess wahwah;
        wahwah.resonance = U16(v, 0, 80);
        wahwah.depth = U16(v, 1, 100);
        wahwah.centre = U16(v, 2, 500);
        wahwah.wah_frequency = Real(v, 3, 5.0);
        if (!LauncherAccepted(RunWahWahDialog(owner, sound, selection, player, &wahwah, preview)))
            return false;
        v = {Text(int64_t(wahwah.resonance)), Text(int64_t(wahwah.depth)), Text(int64_t(wahwah.centre)),
             Text(wahwah.wah_frequency)};
        return true;
    }
    case EffectDialog::kChorus: {
        // The stored values enter through the constructor, in the same order in which the fields
        // are written back: delay, frequency, depth, gain.
        ChorusProcess chorus(I32(v, 0, 40), Real(v, 1, 0.5), I32(v, 2, 5), I32(v, 3, 70));
        if (!LauncherAccepted(RunChorusDialog(owner, sound, selection, player, &chorus, preview)))
            return false;
        v = {Text(int64_t(chorus.delay_ms)), Text(chorus.frequency), Text(int64_t(chorus.depth_percent)),
             Text(int64_t(chorus.gain_percent))};
        return true;
    }
    case EffectDialog::kDistortion: {
        DistortionProcess distortion;
        distortion.degree = Real(v, 0, 0.5);
        distortion.level = float(Real(v, 1, 0.1));
        distortion.gain = U32(v, 2, 100);
        if (!LauncherAccepted(RunDistortionDialog(owner, sound, selection, player, &distortion, preview)))
            return false;
        // The level goes through the float overload's seven digits. Widened to double and printed
        // with ten, 0.1f would be stored as "0.1000000015".
        v = {Text(distortion.degree), Text(distortion.level), Text(int64_t(distortion.gain))};
        return true;
    }
    default:
        return false;
    }
}
