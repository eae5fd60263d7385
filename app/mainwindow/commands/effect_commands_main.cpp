// The effect branch of the main window's dispatcher: the standard effect
// routine over the command table, the stereo, noise-sample, plug-in and
// voice-preset commands, and the effect pop-up menus.

#include "app/delegate/related_programs.h"
#include "app/mainwindow/commands/effect_chain_window_main.h"
#include "app/mainwindow/commands/effect_commands.h"
#include "app/mainwindow/commands/effect_dialog_launch.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/commands/shown_effect_menu_dialogs.h"
#include "app/mainwindow/commands/voice_change_promotion.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/channel_pair.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/number_text.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/commands/effects/effect_chain_presets.h"
#include "editor/commands/effects/effect_commands_editor_operations.h"
#include "editor/commands/effects/effect_operation_task.h"
#include "editor/commands/effects/operation_undo_step.h"
#include "editor/commands/effects/sound_operations.h"
#include "editor/commands/effects/stream/band_pass_operation.h"
#include "editor/commands/effects/stream/compressor_operation.h"
#include "editor/commands/effects/stream/multiband_compressor_operation.h"
#include "editor/commands/effects/stream/voice_change_operation.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/anonymous_voice_dialog.h"
#include "effects/framework/dialogs/auto_gain_dialog.h"
#include "effects/framework/dialogs/compressor_dialog.h"
#include "effects/framework/dialogs/deesser_dialog.h"
#include "effects/framework/dialogs/one_click_master_dialog.h"
#include "effects/framework/dialogs/pitch_speed_profile.h"
#include "effects/framework/dialogs/voice_change_dialogs.h"
#include "effects/framework/dialogs/voice_change_values.h"
#include "effects/framework/effect_operation.h"
#include "effects/framework/equaliser/equalizer_dialog.h"
#include "effects/plugins/host/plugin_effect_window.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/equalizer.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/ui/application.h"
#include "promo/promotion_bars.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The selection's copy through a stream made over it.
class StreamOperation : public KREffectOperation
{
public:
    // The name pointer is kept as it is, not copied, so the text must outlive the operation;
    // callers here pass string literals or a table row's undo name. The build function is taken by
    // value and moved in, so the operation owns its own copy of whatever that function captured.
    StreamOperation(const char* name, std::function<void(LSoundSource&, const LSoundSource&)> build)
        : name_(name), build_(std::move(build))
    {
    }
    const char* GetName() const override { return name_; }
    // The copy is wrapped as an input stream, build_ hangs the effect's stream on it, and
    // rendering pulls the result through into a new cache. The sound is replaced after a complete
    // render, so a failed or cancelled run hands it back as it came. Output is declared after
    // input and is therefore destroyed before it.
    int Process(LTaskContext* task, LCutListAudio* sound) override
    {
        LSoundSource input;
        CreateCutListSource(input, *sound);
        LSoundSource output;
        build_(output, input);
        // A build function has no return value; leaving the output empty is how it reports that it
        // could not make its stream, and that counts as a failure before rendering starts.
        if (output.IsEmpty())
            return kEffectFailed;
        LCutListAudio result;
        const int status = RenderStreamToNewCache(task, output.Get(), &result);
        // Render status 1 means cancelled and any other non-zero status a failure. Keeping the two
        // apart matters because callers such as the advanced gain command record a different
        // reason for each.
        if (status != 0)
            return status == 1 ? kEffectCancelled : kEffectFailed;
        *sound = result;
        return kEffectDone;
    }

private:
    const char* name_;
    std::function<void(LSoundSource&, const LSoundSource&)> build_;
};

// Adapts a plain function to the progress worker: Run passes the worker itself as the task
// context, so the function can report and be cancelled through it, and its answer is left in
// result.
class FunctionProgress : public LTaskWorker
{
public:
    FunctionProgress(LWindow* owner, const char* title, const std::function<int(LTaskContext*)>& run)
        : LTaskWorker(owner, title, 0), run_(run)
    {
    }
    void Run() override { result = run_(this); }
    // Starts as failed, so a worker whose Run is never reached does not read as done.
    int result = kEffectFailed;

private:
    // A reference, not a copy: the caller's function must stay alive until the worker is finished.
    // RunEffectTask meets this by keeping the worker on its own stack while its argument is still
    // in scope.
    const std::function<int(LTaskContext*)>& run_;
};

// The profile outlives the dialog that drew it: the command applies the
// operation after the dialog is gone.
struct ProfileOperationKeepingPoints : PitchSpeedProfileOperation
{
    // Shares ownership of the points that the inherited raw pointer refers to. Without it, that
    // pointer would dangle as soon as the dialog branch returned and dropped its own reference.
    std::shared_ptr<LRatePointList> held;
};

// The advanced gain run keeps the record its dialog confirmed.
struct AGCOperationKeepingSettings : AGCOperation
{
    // The inherited settings pointer is aimed at this member, so the object must not be copied by
    // value: the copy would still point into the first one. It is passed around by shared pointer
    // for that reason.
    AgcSettings kept;
};

// One Click Master: the first run with the stored settings before the
// dialog opens; a cancelled or failed first run opens nothing.
bool RunOneClickMasterRequest(platform::View* owner, LSoundPlayer* player, EffectDialogRequest* request)
{
    // With fewer than two values in the request the record's own defaults stand. Otherwise style
    // is held to 0..2 and intensity to 0..100, so "7" and "140" become 2 and 100, and text that is
    // not a number reads as 0.
    OneClickMasterSettings settings;
    if (request->values.size() >= 2) {
        settings.style = uint32_t(std::clamp(strtol(request->values[0].c_str(), nullptr, 10), 0L, 2L));
        settings.intensity = uint32_t(std::clamp(strtol(request->values[1].c_str(), nullptr, 10), 0L, 100L));
    }
    // Works on a second copy, because the dialog needs both the untouched input and the processed
    // sound.
    LCutListAudio processed = request->input;
    if (RunOneClickMasterWithProgress(owner, settings, &processed) != 0)
        return false;
    LSoundSource play, waveform;
    CreateCutListSource(play, request->input);
    CreateCutListSource(waveform, request->input);
    // The dialog receives pointers to the settings and the processed sound and may change both
    // while it is open, so the two are read back after it closes and not before.
    OneClickMasterDialog dialog(play, waveform, player, owner, &request->input, &settings, &processed);
    if (!CreateInDialogUnits(&dialog, owner, kOneClickMasterWidthUnits, kOneClickMasterHeightUnits))
        return false;
    // Values and result are written on acceptance alone; a refused dialog leaves the request as
    // the caller filled it.
    request->values = {std::to_string(settings.style), std::to_string(settings.intensity)};
    request->result = processed;
    return true;
}

} // namespace

// Returns the function's own status, read from the worker once the progress run is over. The
// function and everything it captures by reference must last until then.
int MainDialogEffectMenuFacet::RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run)
{
    FunctionProgress task(&window_, title, run);
    task.RunWithProgress(window_.view.get());
    return task.result;
}

// Picks the dialog by the request's kind and answers true when the user confirmed. The outcome
// travels back in one of three ways: new text in values, a ready operation in launched, or
// settings the dialog stored itself. Kinds with a launcher are taken first and do not reach the
// branches below. Every branch tests the request, so a null one falls through to false.
bool ShownEffectMenuDialogs::RunEffectDialog(KRFileWindow*, EffectDialogRequest* request)
{
    if (request && HasEffectLauncher(request->dialog))
        return LaunchEffectRowDialog(window_.view.get(), &host_.PreviewPlayer(), request, true);
    if (request && request->dialog == EffectDialog::kOneClickMaster)
        return RunOneClickMasterRequest(window_.view.get(), &host_.PreviewPlayer(), request);
    // The curve pointer is required here: the dialog edits the caller's curve in place, and a
    // request without one ends at the final false.
    if (request && request->dialog == EffectDialog::kEqualizer && request->curve) {
        // Two streams over the selection: the preview plays one while the
        // waveform worker reads the other.
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        return LauncherAccepted(RunEqualizerDialog(window_.view.get(), play, waveform, &host_.PreviewPlayer(),
                                                   request->curve, true));
    }
    if (request && request->dialog == EffectDialog::kCompressor) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        // The panel stores every change; the command builds the compressor
        // from what is stored.
        DRCCurve curve;
        // The same section is read again by RunStandardEffect when it builds the compressor, which
        // is how the dialog's changes reach the processing although this local curve is dropped on
        // return.
        ReadDRCCurvePoints(curve, kDRCPointsSection);
        CompressorDialog dialog(play, waveform, &host_.PreviewPlayer(), &curve);
        return CreateInDialogUnits(&dialog, window_.view.get(), kCompressorDialogWidthUnits,
                                   kCompressorDialogHeightUnits);
    }
    if (request && request->dialog == EffectDialog::kDeEsser)
        return RunDeesserDialog(window_.view.get()); // it stores its own settings
    if (request && request->dialog == EffectDialog::kAnonymous) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        // The dialog sets it on OK; the command applies the stored values.
        DistortionProcess distortion;
        AnonymousVoiceDialog dialog(play, waveform, &host_.PreviewPlayer(), &distortion);
        dialog.frames = request->input.GetLength();
        return CreateInDialogUnits(&dialog, window_.view.get(), kAnonymousWidthUnits, kAnonymousHeightUnits);
    }
    if (request && request->dialog == EffectDialog::kPitchSpeedProfile) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        // Without a stored value the mode is 0. The dialog then writes the user's choice back
        // through the pointer it is given.
        int32_t mode = request->values.empty() ? 0 : int32_t(strtol(request->values[0].c_str(), nullptr, 10));
        auto profile = std::make_shared<LRatePointList>();
        // A new record each run: the curve between runs is the profile file's.
        KRCurvePoints curve;
        curve.width = curve.height = 255;
        PitchSpeedProfileDialog dialog(play, waveform, &host_.PreviewPlayer(), &mode, profile.get(), &curve);
        if (!CreateInDialogUnits(&dialog, window_.view.get(), kPitchSpeedProfileWidthUnits,
                                 kPitchSpeedProfileHeightUnits))
            return false;
        request->values = {std::to_string(mode)};
        auto operation = std::make_shared<ProfileOperationKeepingPoints>();
        operation->held = profile;
        // The raw pointer is good for as long as held shares the same list, so the two must be set
        // together.
        operation->points = profile.get();
        // Clamped while still signed: a negative mode cast straight to unsigned would become a
        // huge number, whereas -1 gives 0 here and 5 gives 2.
        operation->mode = uint32_t(std::clamp(mode, 0, 2));
        request->launched = operation;
        return true;
    }
    if (request && request->dialog == EffectDialog::kVoiceChange) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        // It stores its own values: the pitch, or the voice preset's index.
        VoiceChangeDialog dialog(play, waveform, &host_.PreviewPlayer());
        return CreateInDialogUnits(&dialog, window_.view.get(), kVoiceChangeWidthUnits,
                                   kVoiceChangeHeightUnits);
    }
    if (request && request->dialog == EffectDialog::kBandPass) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        // The starting band is 20 to 20000 Hz with one section on every run, since nothing stored
        // is read here. The dialog changes the three through the pointers.
        int32_t bottom = 20, top = 20000;
        int64_t sections = 1;
        if (!LauncherAccepted(RunBandPassFilterDialog(
                window_.view.get(), play, waveform, &host_.PreviewPlayer(), &bottom, &top, &sections, true)))
            return false;
        auto operation = std::make_shared<BandPassOperation>();
        operation->lowHz = bottom;
        operation->highHz = top;
        // Raised to at least 1 before the cast: 0 becomes 1, and a negative count does not wrap
        // round to an enormous unsigned order.
        operation->order = uint64_t(std::max<int64_t>(sections, 1));
        request->launched = operation;
        return true;
    }
    if (request && request->dialog == EffectDialog::kMultibandCompressor) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        // Made before the dialog so that the dialog edits the operation's own settings directly.
        // If the user cancels, the operation is dropped with them and launched stays empty.
        auto operation = std::make_shared<MultibandCompressorOperation>();
        ReadMultibandCompressorSettings(operation->settings, "Settings");
        if (!LauncherAccepted(RunMultibandCompressorDialog(
                window_.view.get(), play, waveform, &host_.PreviewPlayer(), &operation->settings, true)))
            return false;
        request->launched = operation;
        return true;
    }
    if (request && request->dialog == EffectDialog::kAutoGain) {
        LSoundSource play, waveform;
        CreateCutListSource(play, request->preview);
        CreateCutListSource(waveform, request->preview);
        auto operation = std::make_shared<AGCOperationKeepingSettings>();
        operation->kept.Read(nullptr);
        AutoGainControlDialog dialog(play, waveform, &host_.PreviewPlayer(), &operation->kept);
        if (!CreateInDialogUnits(&dialog, window_.view.get(), kAutoGainDialogWidthUnits,
                                 kAutoGainDialogHeightUnits))
            return false;
        // Points into the same object, which stays valid because launched shares ownership of the
        // whole operation until the command has applied it.
        operation->settings = &operation->kept;
        request->launched = operation;
        return true;
    }
    if (request && request->dialog == EffectDialog::kNoiseProportion) {
        // A missing value means 30. The clamp to 1..100 comes before the narrowing to eight bits:
        // "300" gives 100, where a bare cast would wrap it to 44. Text that is not a number reads
        // as 0 and so becomes 1.
        const long stored = request->values.empty() ? 30 : strtol(request->values[0].c_str(), nullptr, 10);
        uint8_t percent = uint8_t(std::clamp(stored, 1L, 100L));
        if (!RunNoiseProportionDialog(window_.view.get(), &percent))
            return false;
        // The eight-bit value is promoted to an integer by to_string, so 30 is written as the text
        // "30" and not as a character.
        request->values = {std::to_string(percent)};
        return true;
    }
    if (request && request->dialog == EffectDialog::kNoiseGateLevel) {
        // A missing value means -30. The clamp must again come before the cast: "-200" is held at
        // -127, where narrowing it directly to a signed byte would turn it into 56.
        const long stored = request->values.empty() ? -30 : strtol(request->values[0].c_str(), nullptr, 10);
        int8_t level = int8_t(std::clamp(stored, -127L, 127L));
        if (!RunNoiseGateLevelDialog(window_.view.get(), &level))
            return false;
        request->values = {std::to_string(level)};
        return true;
    }
    // The dialogs the handlers build themselves answer through their own
    // seams; a kind without one writes nothing and makes no undo step.
    return false;
}

// The bridge from stream-based effects to the undo machinery: the build function becomes an
// operation, which is applied as one undo step. The operation lives on this stack frame, and
// undoName serves both as its name and as the step's name. Build functions may capture the
// caller's locals by reference, as the equalizer does, because the work is over when this returns.
bool MainDialogEffectMenuFacet::ApplyStreamToSelection(
    KRFileWindow* window, const char* undoName, bool transaction, const char* title,
    const std::function<void(LSoundSource&, const LSoundSource&)>& build)
{
    StreamOperation operation(undoName, build);
    return facets_.effectCommands.ApplyOperationAsUndoStep(window, operation, undoName, transaction, title);
}

// Runs one table row from start to finish: checks, copy of the selection, dialog, choice of
// processing, undo step, then storing and counting. Any false on the way ends it before the usage
// count and the recent list, so these record applied effects only.
bool MainDialogEffectMenuFacet::RunStandardEffect(const EffectCommandRow& row)
{
    // Rows marked with the no-check id skip the open-file test and its message, but they still
    // need a usable editable window below.
    if (row.checkId != kNoOpenFileCheck && !documents_.RequireOpenFile(true, row.checkId))
        return false;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument& d = *window->Document();
    EffectDialogRequest request;
    request.command = row.id;
    request.dialog = row.dialog;
    // Frequency-aware rows may take just the drawn band, other rows the plain selection. Rows with
    // no input leave both sounds empty, so their dialog and processing must not count on them.
    if (row.input == EffectInput::kFrequencyAware) {
        // The selected band alone when one is drawn.
        if (!CopySelectedFrequencies(&request.input, window))
            return false;
        request.preview = request.input;
    } else if (row.input != EffectInput::kNone) {
        // The selection's ends can be in either order, hence the min and max: a selection made
        // from 500 back to 200 is copied as 200 to 500.
        d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd),
                            std::max(d.selectionStart, d.selectionEnd), &request.input);
        request.preview = request.input;
    }
    // Read before the dialog, so the stored values are what it opens with, and a row without a
    // dialog runs on them directly.
    request.values = ReadEffectSettings(row);
    // What the row's dialog made that its values cannot carry (an envelope, a pan curve).
    std::shared_ptr<KREffectOperation> launched;
    if (row.dialog != EffectDialog::kNone) {
        const bool confirmed = Dialogs().RunEffectDialog(window, &request);
        launched = std::move(request.launched);
        if (!confirmed)
            return false;
        // The moment of storing differs by row. With kOnConfirm the values are kept even if the
        // processing later fails or is cancelled, while kAfterSuccess waits until the end of this
        // method. With kNever the dialog has written the settings itself, so the values read
        // earlier are stale and must be read again.
        if (row.store == EffectStore::kOnConfirm)
            WriteEffectSettings(row, request.values);
        else if (row.store == EffectStore::kNever)
            request.values = ReadEffectSettings(row); // the dialog stored its own
    }
    std::unique_ptr<KREffectOperation> operation;
    // Declared at method level because the compressor operation keeps just a pointer to it; inside
    // the branch below it would be gone before the operation is applied.
    DRCCurve compressorCurve;
    // The compressor is built here and not from the row's values: its curve and gain options come
    // from the stored settings, and the makeup gain must be measured on the copied audio first.
    if (row.id == 4012) {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "DRCSettings", "MakeupGain", "", text);
        float makeupGain = 0;
        // The switch is judged by its first character: empty text or a leading "0" is off, "1" is
        // on. It is saved in makeup now because the next read reuses the same text buffer.
        const bool makeup = text[0] && text[0] != '0';
        if (makeup) {
            ReadSettingString(kSettingsCurrentUser, "DRCSettings", "PeakNotRMSResponse", "", text);
            // Measuring needs the whole copied selection. If it does not succeed the command stops
            // here, before any undo step exists.
            if (!MeasureMakeupGain(request.input, text[0] && text[0] != '0', &makeupGain))
                return false;
        }
        ReadDRCCurvePoints(compressorCurve, kDRCPointsSection);
        auto compressor = std::make_unique<CompressorOperation>();
        compressor->settings = &compressorCurve;
        compressor->flag = makeup ? 1 : 0;
        // Copies the float's bytes unchanged into the field instead of converting the number, so
        // 1.0 arrives as the bit pattern 3F800000. The reader of the field must take it back as a
        // float.
        std::memcpy(&compressor->value, &makeupGain, sizeof makeupGain);
        operation = std::move(compressor);
    } else if (row.processType == 0 && !launched) {
        operation = CreateEffectRowOperation(row.id, request.values);
    }
    bool ok = false;
    // An operation made by the dialog comes first, because it carries what the row's values
    // cannot. Next come operations built from the row's id, and last the streams made by a
    // processor of the row's type.
    if (launched) {
        ok = facets_.effectCommands.ApplyOperationAsUndoStep(
            window, *launched, row.undoName, row.undo == EffectUndo::kTransaction, row.undoName);
    } else if (row.processType == 0) {
        if (!operation)
            return false; // the row's processing has not come: no undo step
        ok = facets_.effectCommands.ApplyOperationAsUndoStep(
            window, *operation, row.undoName, row.undo == EffectUndo::kTransaction, row.undoName);
    } else {
        // Shared and not unique, because the lambda below captures it and a std::function must be
        // copyable. Each copy of the function keeps the processor alive while its stream is being
        // rendered.
        std::shared_ptr<LSoundProcess> process(CreateSoundProcess(row.processType));
        if (!process || !process->IsUsable())
            return false;
        // Optional: a row without a configure function runs the processor with the state it was
        // created in, whatever values were read. It has to run before CreateStream is called.
        if (row.configure)
            row.configure(process.get(), request.values);
        ok = ApplyStreamToSelection(
            window, row.undoName, row.undo == EffectUndo::kTransaction, row.undoName,
            [process](LSoundSource& out, const LSoundSource& in) { process->CreateStream(out, in); });
    }
    if (!ok)
        return false;
    if (row.store == EffectStore::kAfterSuccess)
        WriteEffectSettings(row, request.values);
    IncrementUsageCounter(row.usageKey);
    RecordRecentEffect(row.id);
    return true;
}

// The equalizer has its own path since its settings are a list of points and not a fixed set of
// values. The transport is stopped before the file check, so playback ends even when no file turns
// out to be open.
bool MainDialogEffectMenuFacet::RunEqualizerCommand()
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(true, 4003))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    // Must come before the copy below: with nothing selected, the effect would otherwise be given
    // an empty range.
    SelectAllIfEmpty(window);
    const KREditDocument& d = *window->Document();
    EffectDialogRequest request;
    request.command = 4003;
    request.dialog = EffectDialog::kEqualizer;
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd),
                        std::max(d.selectionStart, d.selectionEnd), &request.input);
    request.preview = request.input;
    // The stored curve, or the effect's own flat one when it is not valid.
    EqualizerProcess defaults;
    LEQCurve curve = defaults.curve;
    const std::vector<EqCurvePoint> stored = ReadStoredEqualiserCurve();
    if (!stored.empty()) {
        curve.PointCount = stored.size();
        // Each point goes into the curve and also into the request as text, so 1000 Hz at -3.5 is
        // passed as "1000:-3.5". The %g format keeps six significant digits; the curve, not this
        // text, is what gets applied.
        for (size_t i = 0; i < stored.size(); ++i) {
            curve.Points[i] = {float(stored[i].frequency), float(stored[i].amplitude)};
            char text[64];
            snprintf(text, sizeof text, "%g:%g", stored[i].frequency, stored[i].amplitude);
            request.values.emplace_back(text);
        }
    }
    // Writes the display setting on first use alone; a choice already stored is left as it is.
    if (!SettingExists(kSettingsCurrentUser, "Settings/EQDisplay"))
        WriteSettingString(kSettingsCurrentUser, "Settings", "EQDisplay", "1");
    request.curve = &curve;
    if (!Dialogs().RunEffectDialog(window, &request))
        return false;
    // Tells why a run did not succeed. It turns true once the filter stream exists with a good
    // status, so cancelling during the rendering leaves it true and no failure is recorded.
    bool built = false;
    // The curve is captured by value, after the dialog has edited it through the pointer, while
    // built is captured by reference so the answer can be read here afterwards.
    const bool ok = ApplyStreamToSelection(window, "Equalizer", false, "Equalizer",
                                           [curve, &built](LSoundSource& out, const LSoundSource& in) {
                                               MakeEqualizerStream(out, in, curve);
                                               built = !out.IsEmpty() && out->GetStatus() == kStreamOk;
                                           });
    if (!ok) {
        // A filter that could not be made is a failure of the task (result
        // 2); a cancelled one is not.
        if (!built) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "Equalizer");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        }
        return false;
    }
    IncrementUsageCounter("Equalizer");
    RecordRecentEffect(4003);
    return true;
}

void MainDialogEffectMenuFacet::OneClickMasterCommand()
{
    // The feature choice is asked for after the file check has passed, so a command without an
    // open file does not reach it.
    if (!documents_.RequireOpenFile(true, 4619) ||
        !ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff"))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    const KREditDocument& d = *window->Document();
    EffectDialogRequest request;
    request.command = 4619;
    request.dialog = EffectDialog::kOneClickMaster;
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd),
                        std::max(d.selectionStart, d.selectionEnd), &request.input);
    const OneClickMasterSettings stored = ReadOneClickMasterSettings();
    request.values = {std::to_string(stored.style), std::to_string(stored.intensity)};
    // The dialog analyses the copy and renders its result into request.result.
    if (!Dialogs().RunEffectDialog(window, &request) || request.values.size() < 2)
        return;
    // The accepted style and intensity are kept from here on, even when the result turns out empty
    // or unchanged and nothing is applied.
    WriteSettingString(kSettingsCurrentUser, "OneClickMaster", "Style", request.values[0].c_str());
    WriteSettingString(kSettingsCurrentUser, "OneClickMaster", "Intensity", request.values[1].c_str());
    // An empty result, or one equal to the input, would add an undo step that changes nothing, so
    // the command ends without one and is not counted.
    if (request.result.GetLength() <= 0 || request.result == request.input)
        return;
    OneClickMasterOperation operation;
    // The dialog has already rendered the sound, so the operation is just given it by pointer. The
    // request must stay alive until the undo step is made.
    operation.result = &request.result;
    if (!facets_.effectCommands.ApplyOperationAsUndoStep(window, operation, "One Click Master", true,
                                                         "One Click Master"))
        return;
    RecordRecentEffect(4619);
    IncrementUsageCounter("OneClickMaster");
}

void MainDialogEffectMenuFacet::VocalAnonymizeCommand()
{
    // Comes before the copy, because it may convert the document to stereo and would make an
    // earlier copy out of date.
    if (!PrepareVoiceChange())
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // This command shares the distortion effect's stored settings, held under row 4038, while it
    // is recorded as 4048. The pointer is used without a test, so that row has to stay in the
    // table.
    const EffectCommandRow* distortion = FindEffectCommandRow(4038);
    EffectDialogRequest request;
    request.command = 4048;
    request.dialog = EffectDialog::kAnonymous;
    request.values = ReadEffectSettings(*distortion);
    const KREditDocument& d = *window->Document();
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd), std::max(d.selectionStart, d.selectionEnd),
                        &request.input);
    request.preview = request.input;
    if (!Dialogs().RunEffectDialog(window, &request))
        return;
    // The pitch, the speed and the distortion the dialog stored, as one step.
    AnonymousVoiceValues values;
    // Read after the dialog, which stores its choices instead of returning them; reading earlier
    // would give the previous run's values.
    values.Read();
    const bool ok = ApplyStreamToSelection(window, "Voice Change", false, "Voice Change",
                                           [values](LSoundSource& out, const LSoundSource& in) {
                                               CreateAnonymousVoiceChain(out, in, values, nullptr, true);
                                           });
    if (!ok)
        return;
    // No audio passes through this processor. It serves to turn the chosen distortion into the
    // degree, level and gain that the distortion row stores. They are handed over by position, so
    // their order must match that row's settings.
    DistortionProcess used;
    SetAnonymousDistortion(&used, values.distortion);
    char degree[260], level[260];
    FormatDouble(degree, 6, 'f', used.degree);
    FormatDouble(level, 6, 'f', used.level);
    WriteEffectSettings(*distortion, {degree, level, std::to_string(used.gain)});
    WriteSettingInt("Usage", "CmVocalAnonymize", ReadSettingInt("Usage", "CmVocalAnonymize", 0) + 1);
    IncrementUsageCounter("VocalAnymz");
    RecordRecentEffect(4048);
}

void MainDialogEffectMenuFacet::StereoPanCommand()
{
    if (!documents_.RequireOpenFile(true, 4023))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    // Mono and multichannel files alike are offered the conversion. It is started only if the
    // first button, Continue, answers 1, and the pan goes on only if the conversion succeeds.
    if (window->Document()->sound.GetChannels() != 2) {
        LMessageBox box(
            window_.view.get(),
            "This effect can only be applied to stereo files.\nWould you like to convert the file to "
            "stereo and continue?",
            "Convert to Stereo Required");
        strcpy(box.button1, "Continue");
        strcpy(box.button2, "Cancel");
        if (box.Show() != 1 || !facets_.conversion.ConvertChannelsTo(window, 2))
            return;
    }
    // The standard routine fetches the window and copies the selection itself, so it works on the
    // document as it is after any conversion.
    RunStandardEffect(*FindEffectCommandRow(4023));
}

// Swaps the two channels (4057) or inverts a channel's phase (4058). The swap keeps to the current
// selection, while the inversion takes the whole file; view and selection are changed for the run
// and put back afterwards.
void MainDialogEffectMenuFacet::StereoChannelCommand(int command)
{
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KREditDocument& d = *window->Document();
    if (d.sound.GetChannels() != 2) {
        // The swap explains why nothing happens on a file that is not stereo; the inversion ends
        // silently.
        if (command == 4057) {
            LMessageBox box(window_.view.get(),
                            "This feature is applicable for stereo (2-channel) files only.",
                            "Unsupported File Format");
            box.Show();
        }
        return;
    }
    // Separate channels are shown together for the run and again after it.
    const bool separate = window->separateChannelView && d.channelEditMode == 2;
    // The flag has no effect on screen by itself: the window must be synchronised with the
    // document after each change.
    auto showSeparate = [&](bool on) {
        window->separateChannelView = on;
        window->SyncWithDocument();
    };
    if (separate)
        showSeparate(false);
    // Saved before the inversion widens the selection, as these five fields are the only record of
    // what the user had selected.
    const LSoundTime oldStart = d.selectionStart, oldEnd = d.selectionEnd;
    const int32_t oldFirst = d.firstChannel, oldLast = d.lastChannel, oldMode = d.channelMode;
    // The inversion covers the full length and both channels, 0 to 1 inclusive, whatever was
    // selected.
    if (command == 4058) {
        d.selectionStart = 0;
        d.selectionEnd = d.sound.GetLength();
        d.firstChannel = 0;
        d.lastChannel = 1;
        d.channelMode = 0;
    }
    const char* name = command == 4057 ? "Channel Swap" : "L/R Channel Phase Inversion";
    const bool ok = ApplyStreamToSelection(
        window, name, false, name, command == 4057 ? &CreateSwapChannelsSource : &CreateInvertLeftSource);
    // Restored before the result is examined, so a failed or cancelled run gives the user's
    // selection back as well.
    if (command == 4058) {
        d.selectionStart = oldStart;
        d.selectionEnd = oldEnd;
        d.firstChannel = oldFirst;
        d.lastChannel = oldLast;
        d.channelMode = oldMode;
        window->SyncWithDocument();
    }
    if (!ok) {
        if (separate)
            showSeparate(true);
        return;
    }
    if (separate)
        showSeparate(true);
    IncrementUsageCounter(command == 4057 ? "ChnlSwp" : "ChnlInvrt");
    RecordRecentEffect(command);
}

void MainDialogEffectMenuFacet::GrabNoiseSampleCommand()
{
    if (!documents_.RequireOpenFile(true, -1))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    const KREditDocument& d = *window->Document();
    const LSoundTime s = std::min(d.selectionStart, d.selectionEnd),
                     e = std::max(d.selectionStart, d.selectionEnd);
    // The limit is inclusive: a count of 8 is accepted and 9 is refused. The ends are ordered
    // above, so a selection made backwards is not measured as negative.
    if (SelectionWholeSeconds(s, e, d.sound.GetRate()) > 8) {
        LMessageBox box(
            window_.view.get(),
            "You cannot sample an area of your audio longer than 8 seconds. Please select a shorter area.",
            "Manual Noise Reduction Error");
        box.Show();
        return;
    }
    // A failed or cancelled capture keeps the sample taken before.
    NoiseSampleTask task(&window_, window->Document());
    task.RunWithProgress(window_.view.get());
    // The refresh follows a successful capture alone, since otherwise the earlier sample still
    // stands and nothing on screen depends on the attempt.
    if (task.status == 0)
        frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
}

// Makes the window for the effect chain or the plug-in command and leaves showing and owning it to
// the caller. Null means that nothing was made: an unknown command, no main view for the plug-in
// window, or a plug-in window that did not survive opening.
std::unique_ptr<LWindow> ShownEffectMenuDialogs::CreateEffectToolWindow(int command)
{
    if (command == 4028)
        return MakeEffectChainWindow(window_, &play_.effectChain);
    // The window gets a pointer to the chain in the playback facet, so it works on that very chain
    // and not on a copy. The chain must outlive the window.
    if (command == 4021 && window_.view) {
        auto window = std::make_unique<PluginEffectWindow>(true);
        window->Open(window_.view.get(), false);
        // Opening returns no answer that is used here, so the window is asked whether it is alive.
        // A dead one is destroyed on return and does not reach the caller's slot.
        if (!window->IsAlive())
            return nullptr;
        return window;
    }
    return nullptr;
}

void MainDialogEffectMenuFacet::PluginWindowCommand(int command)
{
    // No Audio Unit host on this system: the item stays disabled and opens
    // nothing (FindAudioUnitComponent is always false here).
    if (command == 4020)
        return;
    if (!documents_.RequireOpenFile(true, command))
        return;
    // Recorder states 1 and 2 need the recording stopped first. If it is not stopped, the command
    // is dropped and the recording goes on.
    if ((host_.RecorderState() == 1 || host_.RecorderState() == 2) && !host_.StopRecording(true))
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    // A missing usable window does not end this command, unlike most others here; just the
    // selecting is skipped.
    if (IsUsableFileWindow(window))
        SelectAllIfEmpty(window);
    // One window of the kind, reused while it lives.
    std::unique_ptr<LWindow>& slot = facets_.events.pluginWindows[1];
    // Must run before the slot is tested. A window the user has closed would otherwise still fill
    // the slot, and the command would show it instead of making a new one.
    facets_.events.ReleaseClosedPluginWindows();
    if (slot) {
        LWindow::Show(slot.get(), true);
    } else {
        // Created into a local first, so a failed creation leaves the slot empty and the next
        // command can try again.
        std::unique_ptr<LWindow> created = Dialogs().CreateEffectToolWindow(command);
        if (!created)
            return;
        slot = std::move(created);
        LWindow::Show(slot.get(), true);
        // Playback is restarted for a newly made window alone; bringing an existing one forward
        // leaves the sound running.
        if (frame_.EditorTransport().IsPlaying()) {
            frame_.StopTransport(false);
            host_.Play(-1);
        }
    }
    IncrementUsageCounter("VSTPlugin");
    RecordRecentEffect(command);
}

void MainDialogEffectMenuFacet::EffectChainCommand()
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(true, 4028))
        return;
    // One chain window is kept in the events facet and reused. The dependent views and the file
    // window layout are updated only when it is first made, but each successful call is counted.
    if (facets_.events.effectChainWindow) {
        LWindow::Show(facets_.events.effectChainWindow.get(), true);
    } else {
        std::unique_ptr<LWindow> created = Dialogs().CreateEffectToolWindow(4028);
        if (!created)
            return;
        facets_.events.effectChainWindow = std::move(created);
        LWindow::Show(facets_.events.effectChainWindow.get(), true);
        frame_.EditorViews().UpdateFileDependentViews(false);
        host_.UpdateFileWindowLayout();
    }
    IncrementUsageCounter("EffChain");
}

void MainDialogEffectMenuFacet::AgcAdvancedCommand()
{
    if (!documents_.RequireOpenFile(true, -1))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    const KREditDocument& d = *window->Document();
    EffectDialogRequest request;
    request.command = 4060;
    request.dialog = EffectDialog::kAutoGain;
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd), std::max(d.selectionStart, d.selectionEnd),
                        &request.input);
    request.preview = request.input;
    // Needs both the confirmation and the operation the dialog built. If either is missing, the
    // run is recorded as cancelled and no transaction is opened.
    if (!Dialogs().RunEffectDialog(window, &request) || !request.launched) {
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "AGCParam");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "Cancelled");
        return;
    }
    // The selection levelled by the confirmed record, one undo step.
    int status = kEffectFailed;
    // The transaction answers just true or false, so the lambda also copies the task's status out.
    // If the step is never run, status keeps its initial value and the reason is recorded as
    // "Failed", not "Cancelled".
    const bool done =
        ApplyOperationAsTransaction(&frame_, window, *request.launched, "Automatic Gain Control",
                                    [this, &status](const std::function<int(LTaskContext*)>& step) {
                                        status = host_.RunEffectTask("Automatic Gain Control", step);
                                        return status;
                                    });
    if (!done) {
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "AGCParam");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason",
                           status == kEffectCancelled ? "Cancelled" : "Failed");
        return;
    }
    IncrementUsageCounter("AGCParam");
    RecordRecentEffect(4060);
}

// The common gate of the voice commands: it answers true when the active file is ready and has at
// most two channels. It may convert the document, so callers take their copy of the selection
// after it.
bool MainDialogEffectMenuFacet::PrepareVoiceChange()
{
    // The tests run from left to right, so the message appears only if the program is not found
    // and the usage count qualifies. Its answer sets the suggestion but does not decide the
    // outcome: the checks below follow either way.
    if (!FindApplicationByName(kVoiceChangerProgram) &&
        IsVoiceChangePromotionCount(ReadSettingInt("Usage", "CmVoiceChange", 0)) &&
        ShowMarketingMessage(&window_,
                             "Change your voice live while you speak into the microphone with "
                             "Klangor Voice Changer.",
                             "Try It Now", 6013, "Later", false))
        facets_.creation.infoBarSuggestion = 12;
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(true, -1))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    // One or two channels pass at once. Three or more, such as a six-channel file, bring up the
    // question, and the answer is true only if the user continues and the conversion succeeds.
    if (window->Document()->sound.GetChannels() < 3)
        return true;
    LMessageBox box(
        window_.view.get(),
        "Voice change works only on mono or stereo streams.\nWould you like to convert it into stereo "
        "and continue?",
        "Confirmation");
    strcpy(box.button1, "Continue");
    strcpy(box.button2, "Cancel");
    return box.Show() == 1 && facets_.conversion.ConvertChannelsTo(window, 2);
}

bool MainDialogDispatchFacet::ApplyVoicePreset(int32_t id, const std::string& path, const char* name)
{
    KRFileWindow* window = frame.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    // A null name becomes empty text, because it is used both for the preset and for the preview
    // title.
    const char* shown = name ? name : "";
    return facets.pasteCommands.ApplyEffectChainPreset(id, shown, path, VocalEffectPreviewTitle(shown));
}

void MainDialogEffectMenuFacet::VoicePresetCommand(int command)
{
    if (!documents_.RequireOpenFile(true, -1))
        return;
    // Stays null when the broadcast presets 4435 and 4436 are asked for while their feature
    // variant is off, and the command then does nothing.
    const char* title = nullptr;
    if (command == 4433)
        title = "Autotune Robot";
    else if (command == 4434)
        title = "Autotune Pitch";
    else if (ChooseFeatureVariant("KLANGORProfbcfxon", "KLANGORProfbcfxoff"))
        title = command == 4435 ? "Professional Broadcast Male" : "Professional Broadcast Female";
    if (!title)
        return;
    // The title is also the file name, so 4433 loads "Autotune Robot.ecf" from the preset folder.
    // Rewording a title here without renaming its file would break the preset.
    facets_.dispatch.Neighbours().ApplyVoicePreset(command, GetVoicePresetFolder() + "/" + title + ".ecf",
                                                   title);
}

// Has to run on a filled menu: it either retitles the phase item 4058 or takes it out, and both
// act on an item that is already there.
void AdjustBasicEffectsMenu(platform::Menu* menu, bool held)
{
    if (held)
        LCocoaMenuImpl::SetItemTitle(menu, 4058, "Invert L/R Phase");
    else
        LCocoaMenuImpl::RemoveItem(menu, 4058);
}

void MainDialogEffectMenuFacet::VoiceChangeCommand()
{
    if (!documents_.RequireOpenFile(true, 4042) || !PrepareVoiceChange())
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    const bool people = ChooseFeatureVariant("KLANGORPeoplevpreseton", "KLANGORPeoplevpresetoff");
    // Cleared before the dialog opens, so an index found afterwards was chosen in this run and not
    // left over from an earlier one.
    if (people)
        WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangeIndex", "-1");
    EffectDialogRequest request;
    request.command = 4042;
    request.dialog = EffectDialog::kVoiceChange;
    const KREditDocument& d = *window->Document();
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd),
                        std::max(d.selectionStart, d.selectionEnd), &request.input);
    request.preview = request.input;
    if (!Dialogs().RunEffectDialog(window, &request))
        return;
    VoiceChangeOperation operation;
    const char* name =
        people ? PeoplePresetName(ReadSettingInt("VoiceChange", "VoiceChangeIndex", -1)) : nullptr;
    // A name exists only when the preset variant is on and the stored index belongs to a preset;
    // then the preset's chain does the processing. In the other cases the pitch values are used.
    if (name) {
        const std::string file = FindPeoplePresetFile(GetVoicePresetFolder().c_str(), name);
        auto chain = std::make_shared<KRSoundProcessMulti>();
        // A preset whose file is not found or cannot be read ends the command before the undo
        // step. It does not fall back to the pitch values.
        if (file.empty() || !ReadEffectChainFile(file.c_str(), chain.get()))
            return;
        operation.voicePreset = chain;
    } else {
        // No voice preset: the stored pitch values.
        const VoiceChangeValues values = VoiceChangeValues::Read();
        // The percentage becomes a ratio held between 0.25 and 4: 100 gives 1.0, 150 gives 1.5, 10
        // is raised to 0.25 and 500 is cut to 4.0.
        operation.shifter.ratio = std::clamp(values.percent / 100.0, 0.25, 4.0);
        operation.shifter.preserve_formants = values.preserveFormants ? 1 : 0;
    }
    if (!facets_.effectCommands.ApplyOperationAsUndoStep(window, operation, "Voice Change", false,
                                                         "Applying Effect"))
        return;
    WriteSettingInt("Usage", "CmVoiceChange", ReadSettingInt("Usage", "CmVoiceChange", 0) + 1);
    IncrementUsageCounter("VoiceChang");
    RecordRecentEffect(4042);
}

// Builds the pop-up for one toolbar command. For 4802 and 4803 it adds items from a list, while
// 4053 to 4055 are filled by the dialogs seam. The finished menu is noted in lastEffectMenu and
// then shown under the button.
void MainDialogEffectMenuFacet::ShowEffectPopupMenu(int command)
{
    const bool hasAudio = documents_.HasActiveAudioFile();
    std::vector<EffectMenuItem> items;
    if (command == 4802)
        items = MasteringMenuItems(
            ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff"), hasAudio);
    else if (command == 4803)
        items = PassFilterMenuItems(hasAudio);
    // This reference owns the menu. The holder gets just the raw pointer, so the reference must
    // stay in scope until the pop-up call at the end has returned.
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = &window_;
    for (const EffectMenuItem& item : items) {
        LMenu::AddCommand(&holder, item.id, item.title);
        LCocoaMenuImpl::EnableItem(menu.get(), item.id, item.enabled);
    }
    if (command == 4053) {
        Dialogs().ShowVoiceEffectsMenu(&holder, hasAudio, "DN3j", 1);
        // Follows the filling of the menu, since the phase item must be present before it can be
        // retitled or removed.
        AdjustBasicEffectsMenu(menu.get(), IsFeatureVariantOn("Held"));
    } else if (command == 4054) {
        Dialogs().ShowSpeedPitchMenu(&holder);
    } else if (command == 4055) {
        Dialogs().ShowEffectsMenu(&holder);
    }
    // Rebuilt on every call from the menu itself, so it shows the final items and their enabled
    // state after all adjustments. Entries with tag 0 carry no command and are left out.
    lastEffectMenu.clear();
    for (int i = 0; i < LCocoaMenuImpl::GetItemCount(menu.get()); ++i) {
        platform::MenuItem* item = menu->ItemAt(i);
        if (item && item->Tag() != 0)
            lastEffectMenu.push_back(
                {int32_t(item->Tag()), "", LCocoaMenuImpl::IsItemEnabled(menu.get(), item->Tag())});
    }
    // Tested after the list is recorded, so the items can be read from lastEffectMenu even when
    // there is no view to show them in. An empty menu is not popped up.
    if (!window_.view || lastEffectMenu.empty())
        return;
    facets_.toolCommands.PopUpUnderBarButton(&holder, {command});
}

// True means that the command was claimed, not that it succeeded: a cancelled dialog or a missing
// file still gives true. False is kept for ids with neither a case nor a table row.
bool MainDialogEffectMenuFacet::HandleEffectCommand(int command)
{
    // Aliases are resolved first, so the cases, the table search and the recent list all see the
    // same id.
    command = EffectCommandAlias(command);
    switch (command) {
    case 4003:
        RunEqualizerCommand();
        return true;
    // This effect also has a table row, but it must be caught here: going straight to the row
    // would skip the offer to convert the file to stereo.
    case 4023:
        StereoPanCommand();
        return true;
    case 4057:
    case 4058:
        StereoChannelCommand(command);
        return true;
    case 4026:
        GrabNoiseSampleCommand();
        return true;
    case 4020:
    case 4021:
        PluginWindowCommand(command);
        return true;
    case 4060:
        AgcAdvancedCommand();
        return true;
    case 4028:
        EffectChainCommand();
        return true;
    case 4433:
    case 4434:
    case 4435:
    case 4436:
        VoicePresetCommand(command);
        return true;
    case 4802:
    case 4803:
        if (documents_.RequireOpenFile(false, command))
            ShowEffectPopupMenu(command);
        return true;
    case 4042:
        VoiceChangeCommand();
        return true;
    case 4048:
        VocalAnonymizeCommand();
        return true;
    case 4619:
        OneClickMasterCommand();
        return true;
    case 4053:
    case 4054:
    case 4055:
        if (documents_.RequireOpenFile(false, command))
            ShowEffectPopupMenu(command);
        return true;
    default:
        break;
    }
    // The whole commands of other parts (Amplify, Normalize, Pitch Change,
    // noise removal...) are not claimed here: they keep the dispatcher's
    // path for ids nothing handles until they come.
    const EffectCommandRow* row = FindEffectCommandRow(command);
    if (!row)
        return false;
    // The answer is dropped on purpose of the contract above: the row was found, so the command
    // counts as handled whether or not the effect was applied.
    RunStandardEffect(*row);
    return true;
}

bool MainDialogRefreshFacet::HasCapturedNoiseSample()
{
    // The question takes no window or document, so the answer is not tied to the file that is
    // active.
    return HasCapturedNoiseProfile();
}
