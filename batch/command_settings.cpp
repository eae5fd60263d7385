/*
 * Asks the user for the settings of one batch command and packs the answer into the command's data
 * block. RunCommandSettingsStep sorts the commands: some need no question, some pass on to the
 * "Select Specified Time" they name, some ask for a file, and the rest go to a helper or to
 * EditEffect. A dialog usually starts from the command's block when that is usable and from the
 * stored settings otherwise. The helpers replace the block as their last step, so a refusal leaves
 * the old one in place. EditCommand wraps the step and marks the script and the preview as
 * changed.
 */
#include "batch/command_settings.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/chorus.h"
#include "audio/stream/fade.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/stereo_pan.h"
#include "batch/batch_engine.h"
#include "batch/command_blocks.h"
#include "batch/command_table.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/commands/clipboard/paste_mix_dialog.h"
#include "editor/commands/dialogs/rate_dialogs.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/commands/effects/effect_commands_editor_operations.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "editor/commands/fades/fade_dialogs.h"
#include "editor/commands/lists/batch_state.h"
#include "editor/commands/lists/command_list_steps.h"
#include "editor/files/file_loader.h"
#include "editor/files/open_dialog.h"
#include "editor/files/split_dialogs.h"
#include "editor/filewindow/edit_document.h"
#include "effects/framework/curve_points.h"
#include "effects/framework/dialogs/amplify_dialog.h"
#include "effects/framework/dialogs/compressor_dialog.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"
#include "effects/framework/dialogs/trim/trim_silences_dialog.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "effects/framework/dialogs/voice_change_dialogs.h"
#include "effects/framework/stored_effect_settings.h"
#include "effects/plugins/host/plugin_effect_window.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/processors/curve_compressor.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/distortion.h"
#include "effects/processors/doppler.h"
#include "effects/processors/flanger.h"
#include "effects/processors/modulation.h"
#include "effects/processors/normalize.h"
#include "effects/processors/silence_tools.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Outcome = CommandSettingsOutcome;

// For steps that end with a dialog's yes or no and have no block to pack afterwards.
Outcome Answer(bool confirmed)
{
    return confirmed ? Outcome::Confirmed : Outcome::NotConfirmed;
}

// Settings are kept as text, so the number is written in decimal. The longest 64-bit value takes
// 20 characters with its sign, which fits the buffer together with the NUL.
void WriteInt(const char* section, const char* key, int64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    WriteSettingString(kSettingsCurrentUser, section, key, text);
}

std::string ReadText(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text;
}

// A block of the layout's size holding the old block's bytes (zero-filled
// past them), so fields the step does not touch keep their values.
std::vector<uint8_t> Resized(const CommandDataItem& item, size_t size)
{
    // An old block longer than size is cut to it. The result always has size bytes, so callers
    // that must tell real values from zero filling ask UsableCommandBlock as well.
    std::vector<uint8_t> block(size, 0);
    if (item.Data())
        memcpy(block.data(), item.Data(), std::min(size, item.DataSize()));
    return block;
}

// Here size is what the whole block must offer, not the width of the field: ValueOr<double>(item,
// 16, 8, x) reads the second double of a 16-byte block and gives x when the block is not usable at
// that size. The fallback is an ordinary argument, so a setting passed there is read even when the
// block wins.
template <class T> T ValueOr(const CommandDataItem& item, size_t size, size_t offset, T fallback)
{
    const uint8_t* b = UsableCommandBlock(item, size);
    return b ? BlockValue<T>(b, offset) : fallback;
}

// The block must have at least 260 bytes, because all of them are cleared before the copy. Callers
// pass 260, 264 or 272.
void PutPath(std::vector<uint8_t>* block, const std::string& path)
{
    // 259 bytes and the NUL (paths are checked before; a plug-in name is cut).
    memset(block->data(), 0, 260);
    memcpy(block->data(), path.data(), std::min<size_t>(path.size(), 259));
}

// The dialogs' preview sound: empty, 44100 Hz, one channel.
struct PreviewSound
{
    PreviewSound() : document("", EmptySound()) {}
    static LCutListAudio EmptySound()
    {
        LCutListAudio sound;
        sound.SetFormat(44100, 1);
        return sound;
    }
    // The dialogs' sources are made from document.sound, and some steps work on the document
    // itself: the curve dialogs put silence into it and the mix dialog gets it as its target. Each
    // settings step therefore builds its own instead of sharing one.
    KREditDocument document;
};

// The block keeps 259 bytes and the NUL: a longer path is refused, not cut.
bool PathFitsBlock(platform::View* owner, const std::string& path)
{
    // Counts bytes, not characters, so names with multibyte letters reach the limit sooner. A path
    // of 259 bytes passes, one of 260 does not.
    if (path.size() < 260)
        return true;
    ShowErrorBox(owner, "The path of the chosen file is too long to be kept in a command list.",
                 "Path too long");
    return false;
}

// The Insert File and Mix with File panels. False when cancelled.
bool ChooseAudioFile(platform::View* owner, const char* folderKey, bool rememberFormat, std::string* path)
{
    // With rememberFormat the panel opens on the format stored from the last choice; without it,
    // or when nothing is stored, it opens on "wav".
    std::string folder = ReadFolderSetting(folderKey);
    std::string format = rememberFormat ? ReadText("Settings", "InsertFileFormat") : "wav";
    if (format.empty())
        format = "wav";
    if (!ShowOpenFileDialog(owner, path, "Open Audio File", &folder, OpenAudioFilesFilter().c_str(),
                            format.c_str()))
        return false;
    // Reached only after a file was chosen, so cancelling the panel does not write the folder or
    // the format back.
    WriteSettingString(kSettingsCurrentUser, "Settings", folderKey, folder.c_str());
    if (rememberFormat)
        WriteInsertFileFormat(path->c_str());
    return true;
}

// Fills sound from the file at path behind a progress window and returns the loader's result;
// callers go on only with kLoadDone. The request lives on this stack frame and is captured by
// reference, so the task has to be finished when RunFunctionWithProgress returns.
int LoadSound(platform::View* owner, const char* title, const std::string& path, LCutListAudio* sound)
{
    sound->SetFormat(44100, 1);
    FileLoadRequest request;
    request.path = path;
    request.sound = sound;
    request.promptSettings = true;
    request.owner = GetBoundWindow(owner);
    return RunFunctionWithProgress(
        GetBoundWindow(owner), owner, title,
        [&request](LTaskContext* task) { return LoadAudioFileIntoCutList(task, &request); }, kLoadFailed);
}

// Any command but the last one is a "Select Specified Time".
bool EarlierRowSelectsTime(const KRBatchStateData& state)
{
    // Written as i + 1 < size because size - 1 would wrap around on an empty list. With three
    // commands, 0 and 1 are examined.
    for (size_t i = 0; i + 1 < state.commands.size(); ++i)
        if (uint32_t(state.commands[i].command) == kCmdSelectSpecifiedTime)
            return true;
    return false;
}

bool FadePromptOn()
{
    // One of the two prompts being on is enough here, while EditFade turns on both when it has to
    // ask.
    return ReadText("Effects", "FadeInPrompt") == "1" || ReadText("Effects", "FadeOutPrompt") == "1";
}

// Works in two ways. When an earlier row selects a time, only the fade type is asked; otherwise
// the lengths are asked and stored in the block. Byte 24 records which way was taken: 0 for the
// type alone, 1 for lengths.
Outcome EditFade(CommandSettingsContext& c, CommandDataItem& item)
{
    const uint32_t id = uint32_t(item.command);
    // Kind 0 goes with 4006 and 4051, kind 1 with 4007 and 4013; the dialogs below get it to tell
    // the two directions apart.
    const int32_t kind = id == 4006 || id == 4051 ? 0 : 1;
    std::vector<uint8_t> block = Resized(item, 32);
    if (EarlierRowSelectsTime(*c.state)) {
        if (!FadePromptOn()) {
            LMessageBox box(
                c.owner,
                "Using Fade effects after adding 'Select Specified Time' requires turning on prompt for "
                "fade type. Would you like to activate them on now?",
                "Fade Effect can't be used");
            snprintf(box.button1, sizeof box.button1, "%s", "Activate");
            snprintf(box.button2, sizeof box.button2, "%s", "No");
            // Any answer but the first button leaves the command unconfirmed and its block
            // untouched. "Activate" changes the user's settings for good, not just for this
            // command.
            if (box.Show() != 1)
                return Outcome::NotConfirmed;
            WriteSettingString(kSettingsCurrentUser, "Effects", "FadeInPrompt", "1");
            WriteSettingString(kSettingsCurrentUser, "Effects", "FadeOutPrompt", "1");
        }
        if (!RunFadeTypeDialog(c.owner, kind, "Fade Settings"))
            return Outcome::NotConfirmed;
        // The length fields keep the bytes Resized copied, so lengths entered earlier are still in
        // the block if the command is edited again without a time selection.
        block[24] = 0;
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    // A command without data starts with zero lengths and curve 0, because Resized fills with
    // zeros and no stored setting is consulted here.
    FadeParams params;
    params.lengthMs = int64_t(BlockValue<uint64_t>(block.data(), 0));
    params.curve = BlockValue<int32_t>(block.data(), 8);
    params.endTrimMs = int64_t(BlockValue<uint64_t>(block.data(), 16));
    // These two ids use the dialog that also asks for a trim at the end.
    const bool trim = id == 4051 || id == 4013;
    if (!(trim ? RunFadeLengthTrimDialog(c.owner, kind, &params)
               : RunFadeLengthDialog(c.owner, kind, &params)))
        return Outcome::NotConfirmed;
    PutBlockValue<uint64_t>(&block, 0, uint64_t(params.lengthMs));
    PutBlockValue<int32_t>(&block, 8, params.curve);
    PutBlockValue<uint64_t>(&block, 16, uint64_t(params.endTrimMs));
    block[24] = 1;
    item.data = std::move(block);
    return Outcome::Confirmed;
}

// Times of the curve blocks count 1/44100 of the span the points cover.
int64_t CurveTime(LSoundTime position, LSoundTime length)
{
    // An empty span has no scale, and the division below would be by zero. Otherwise position
    // 22050 in a span of 88200 becomes 11025, a quarter of 44100, whatever the length of the
    // preview sound was.
    if (length <= 0)
        return 0;
    return int64_t(std::llround(double(position) * 44100.0 / double(length)));
}

// Runs the envelope dialog and stores the drawn points as a fixed table. From an old block only
// the curve kind is taken over; the points start from a fresh curve. length must be that of the
// sound behind the sources, since the point times are scaled by it.
Outcome EditEnvelope(CommandSettingsContext& c, CommandDataItem& item, LSoundSource& sound,
                     LSoundSource& selection, LSoundTime length, bool preview)
{
    FadeEffect effect;
    effect.curve = ValueOr<uint32_t>(item, kEnvelopeBlockSize, 0, effect.curve);
    KRCurvePoints curve;
    curve.width = 255;
    curve.height = 255;
    if (!LauncherAccepted(
            RunEnvelopeDialog(c.owner, sound, selection, c.mainPlayer, &effect, &curve, preview)))
        return Outcome::NotConfirmed;
    std::vector<uint8_t> block(kEnvelopeBlockSize, 0);
    PutBlockValue<uint32_t>(&block, 0, effect.curve);
    // Points past the table's capacity are dropped, and the count written is the reduced one, so
    // it never names more slots than the block has.
    const size_t count = std::min<size_t>(effect.points.size(), kMaxCurvePoints);
    PutBlockValue<uint64_t>(&block, 8, count);
    // Slots are 24 bytes wide and start at 16, with the time at +8 and the gain at +16: slot 2
    // begins at 64, its time at 72 and its gain at 80. The loop covers unused slots too, which get
    // gain 1, meaning unchanged level, instead of the zero they were filled with.
    for (size_t i = 0; i < kMaxCurvePoints; ++i) {
        const size_t slot = 16 + i * 24;
        PutBlockValue<float>(&block, slot + 16, 1.0f);
        if (i < count) {
            PutBlockValue<int64_t>(&block, slot + 8, CurveTime(effect.points[i].position, length));
            PutBlockValue<float>(&block, slot + 16, effect.points[i].gain);
        }
    }
    item.data = std::move(block);
    return Outcome::Confirmed;
}

// Like EditEnvelope, but no curve kind precedes the count, so the slots begin at 8, and each pan
// value is a single byte. The old block is not consulted.
Outcome EditStereoPan(CommandSettingsContext& c, CommandDataItem& item, LSoundSource& sound,
                      LSoundSource& selection, LSoundTime length, bool preview)
{
    std::vector<PositionValue> pan;
    KRCurvePoints curve;
    curve.width = 255;
    curve.height = 255;
    if (!LauncherAccepted(RunStereoPanDialog(c.owner, sound, selection, c.mainPlayer, &pan, &curve, preview)))
        return Outcome::NotConfirmed;
    std::vector<uint8_t> block(kPanBlockSize, 0);
    const size_t count = std::min<size_t>(pan.size(), kMaxCurvePoints);
    PutBlockValue<uint64_t>(&block, 0, count);
    // Slot 2 begins at 56, with its time at 64 and its pan byte at 72. Unused slots stay zero,
    // unlike the gains of the envelope table.
    for (size_t i = 0; i < count; ++i) {
        const size_t slot = 8 + i * 24;
        PutBlockValue<int64_t>(&block, slot + 8, CurveTime(pan[i].position, length));
        block[slot + 16] = uint8_t(pan[i].Pan());
    }
    item.data = std::move(block);
    return Outcome::Confirmed;
}

// This dialog works on real audio, so the file selected for the preview is loaded first. Without a
// selected file, or when loading does not finish, the step ends unconfirmed and no dialog appears.
Outcome EditTrimSilences(CommandSettingsContext& c, CommandDataItem& item)
{
    const KRBatchStateData& state = *c.state;
    // The negative test comes first because the index is signed and is converted to size_t for the
    // comparison and the lookup.
    if (state.selectedFileIndex < 0 || size_t(state.selectedFileIndex) >= state.files.size())
        return Outcome::NotConfirmed;
    LCutListAudio sound;
    if (LoadSound(c.owner, "Loading the Preview...", state.files[size_t(state.selectedFileIndex)], &sound) !=
        kLoadDone)
        return Outcome::NotConfirmed;
    // The stored settings are the base, and a usable block then lays its own values over them.
    AutoTrimSettings s;
    ReadAutoTrimSettings(&s);
    if (const uint8_t* b = UsableCommandBlock(item, 64)) {
        s.threshold = int8_t(b[0]);
        s.thresholdIsAbsolute = b[1];
        s.shortestSilence = BlockValue<int64_t>(b, 8);
        s.newFixedLength = BlockValue<int64_t>(b, 16);
        s.startMargin = BlockValue<int64_t>(b, 24);
        s.endPad = BlockValue<int64_t>(b, 32);
        s.newLengthFraction = BlockValue<double>(b, 40);
        s.startAndEndOnly = b[48];
        s.trimLeading = b[49];
        s.trimTrailing = b[50];
    }
    if (!RunTrimSilencesDialog(c.owner, &s, &sound, c.mainPlayer))
        return Outcome::NotConfirmed;
    // The stored settings as the dialog left them.
    AutoTrimSettings stored;
    ReadAutoTrimSettings(&stored);
    std::vector<uint8_t> block(64, 0);
    // Signed values pass through an unsigned byte without loss: -40 is kept as 216, and the int8_t
    // cast on reading turns it back into -40.
    block[0] = uint8_t(stored.threshold);
    block[1] = stored.thresholdIsAbsolute;
    PutBlockValue<float>(&block, 4, stored.referencePercentile);
    PutBlockValue<int64_t>(&block, 8, stored.shortestSilence);
    PutBlockValue<int64_t>(&block, 16, stored.newFixedLength);
    PutBlockValue<int64_t>(&block, 24, stored.startMargin);
    PutBlockValue<int64_t>(&block, 32, stored.endPad);
    PutBlockValue<double>(&block, 40, stored.newLengthFraction);
    block[48] = stored.startAndEndOnly;
    block[49] = stored.trimLeading;
    block[50] = stored.trimTrailing;
    item.data = std::move(block);
    return Outcome::Confirmed;
}

// Asks for the file, loads it and then runs the mix dialog over it. Only the path goes into the
// block, so the file must still be there when the batch runs. A cancelled panel has its own
// outcome, which EditCommand treats as no edit at all; later refusals are plain NotConfirmed.
Outcome EditMixWithFile(CommandSettingsContext& c, CommandDataItem& item, KREditDocument& document)
{
    std::string path;
    if (!ChooseAudioFile(c.owner, "MixFileDir", false, &path))
        return Outcome::PanelCancelled;
    if (!PathFitsBlock(c.owner, path))
        return Outcome::NotConfirmed;
    LCutListAudio clip;
    if (LoadSound(c.owner, "Loading Audio File Source", path, &clip) != kLoadDone)
        return Outcome::NotConfirmed;
    // The context only borrows the document and the clip; both outlive the dialog because they
    // live in this step and its caller.
    PasteMixContext mix;
    mix.document = &document;
    mix.clip = &clip;
    if (!RunPasteMixModeDialog(c.owner, &mix, c.mainPlayer, 2))
        return Outcome::NotConfirmed;
    std::vector<uint8_t> block(264, 0);
    PutPath(&block, path);
    item.data = std::move(block);
    return Outcome::Confirmed;
}

// Opens a plug-in window and ties the command to the live plug-in through a handle. The window has
// to outlive this step, since the registered plug-in belongs to it, so c.pluginWindows takes
// ownership and CloseAll ends it later.
Outcome EditPlugin(CommandSettingsContext& c, CommandDataItem& item)
{
    // Counts up before use, so the first handle is 1 and 0 can mean "not registered", which is
    // what CloseAll tests for. Handles are not reused while the program runs.
    static uint64_t lastHandle = 0;
    if (!c.pluginWindows)
        return Outcome::NotConfirmed;
    CommandPluginWindows::Entry entry;
    entry.window = std::make_unique<PluginEffectWindow>(false);
    PluginEffectWindow* window = entry.window.get();
    if (!c.pluginWindows->searchPaths.empty())
        window->searchPaths = c.pluginWindows->searchPaths;
    // The raw window pointer stays good after the move and when the vector grows, because only the
    // unique_ptr changes place, not the window. The entry remains in the list even if the user
    // declines.
    c.pluginWindows->entries.push_back(std::move(entry));
    const bool applied = window->Open(c.owner, false);
    LSoundPlugin* plugin = window->Current();
    if (!applied || !plugin)
        return Outcome::NotConfirmed;
    char name[260] = {};
    plugin->GetName(name, sizeof name);
    const uint64_t handle = ++lastHandle;
    RegisterBatchPlugin(handle, plugin, plugin->GetMaxInputChannels());
    // Sets the handle on the entry pushed above, which relies on nothing else being added to the
    // list while the window was open.
    c.pluginWindows->entries.back().handle = handle;
    // The name takes bytes 0 to 259 and the handle stands at 264, the next multiple of eight. The
    // handle means something only while its plug-in is registered.
    std::vector<uint8_t> block(272, 0);
    PutPath(&block, name);
    PutBlockValue<uint64_t>(&block, 264, handle);
    item.data = std::move(block);
    return Outcome::Confirmed;
}

// Holds one case per effect, all of the same shape: fill the effect's values from the block or the
// stored settings, run the dialog, then pack the accepted values at the same offsets they are read
// from. When a layout changes, the reading and the packing have to change together.
Outcome EditEffect(CommandSettingsContext& c, CommandDataItem& item, PreviewSound& preview)
{
    const uint32_t id = uint32_t(item.command);
    platform::View* owner = c.owner;
    LSoundPlayer* player = c.mainPlayer;
    // Live preview needs a player to play on; without one the dialogs are told not to preview.
    const bool live = player != nullptr;
    // Both sources stand over the same, still empty, sound. They refer to the caller's preview
    // document, which outlives the dialogs run here.
    LSoundSource sound, selection;
    CreateCutListSource(sound, preview.document.sound);
    CreateCutListSource(selection, preview.document.sound);

    switch (id) {
    case 4001: {
        AmplifySettings settings;
        const int32_t percent = UsableCommandBlock(item, 2)
                                    ? BlockValue<int16_t>(item.Data(), 0)
                                    : ReadSettingInt("StoredValues", "AmplifyGain", 100);
        // The dialog works with a factor: 150 percent becomes 1.5, and AmplifyPercentForGain turns
        // the accepted factor back into a percentage.
        settings.joint.gain = float(percent) / 100.0f;
        if (!LauncherAccepted(RunAmplifyDialog(owner, sound, selection, player, &settings, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(4, 0);
        PutBlockValue<int32_t>(&block, 0, AmplifyPercentForGain(settings.joint.gain));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4002: {
        NormalizeSettings settings;
        // The stored settings are read first so that a command without a usable block opens on
        // them; a usable block replaces all four values.
        settings.Read("Settings");
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            settings.target = BlockValue<float>(b, 0);
            settings.method = BlockValue<int32_t>(b, 4);
            settings.preset = BlockValue<int32_t>(b, 8);
            settings.percentile = BlockValue<float>(b, 12);
        }
        if (!RunNormalizeDialogLauncher(owner, preview.document.sound, &settings, player))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(16, 0);
        PutBlockValue<float>(&block, 0, settings.target);
        PutBlockValue<int32_t>(&block, 4, settings.method);
        PutBlockValue<int32_t>(&block, 8, settings.preset);
        PutBlockValue<float>(&block, 12, settings.percentile);
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4003:
    case 4012: {
        // Both effects keep their curve in the same record format, but a new command starts from
        // different places: the equalizer from its file in the application support folder, the
        // compressor from its stored points.
        LEQCurve curve;
        if (const uint8_t* b = UsableCommandBlock(item, kCurveRecordSize)) {
            DecodeCurveRecord(b, kCurveRecordSize, &curve);
        } else if (id == 4003) {
            std::string folder;
            GetAppSupportFolder(folder);
            // The curve is set back after a failed read, so nothing half read reaches the dialog.
            if (!ReadEqualizerFile(&curve, JoinPath(folder.c_str(), "equalizer.dat", "").c_str()))
                curve = LEQCurve();
        } else {
            ReadDRCCurvePoints(curve, "DRCPoints");
        }
        bool accepted = false;
        if (id == 4003) {
            accepted = LauncherAccepted(RunEqualizerDialog(owner, sound, selection, player, &curve, live));
        } else {
            // The compressor has no launcher and is created directly; it edits the same curve
            // through the pointer, so the packing below serves both.
            CompressorDialog dialog(sound, selection, player, &curve);
            accepted = CreateInDialogUnits(&dialog, owner, kCompressorDialogWidthUnits,
                                           kCompressorDialogHeightUnits);
        }
        if (!accepted)
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(kCurveRecordSize, 0);
        EncodeCurveRecord(curve, block.data());
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4004: {
        EchoProcess echo;
        std::vector<uint8_t> block = Resized(item, 8);
        // The resized block always has eight bytes, so only this flag tells entered values from
        // zero filling.
        const bool full = UsableCommandBlock(item, 8) != nullptr;
        // The limits hold for both origins: a time of 0 becomes 1 and 9000 becomes 4000.
        echo.time = std::clamp<int64_t>(full ? BlockValue<uint32_t>(block.data(), 0)
                                             : ReadSettingInt("StoredValues", "EchoTime", 800),
                                        1, 4000);
        echo.gain =
            full ? BlockValue<int16_t>(block.data(), 4) : ReadSettingInt("StoredValues", "EchoGain", 50);
        if (!LauncherAccepted(RunEchoDialog(owner, sound, selection, player, &echo, live)))
            return Outcome::NotConfirmed;
        PutBlockValue<uint32_t>(&block, 0, uint32_t(echo.time));
        PutBlockValue<int16_t>(&block, 4, int16_t(echo.gain));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4005: {
        ReverbSettings r;
        ReadReverbSettings(&r);
        std::vector<uint8_t> block = Resized(item, 12);
        // Without this test the zero filling of a new command would override the stored settings
        // read above. Byte 11 is not written below and keeps its old value.
        if (UsableCommandBlock(item, 12)) {
            r.decay = BlockValue<uint32_t>(block.data(), 0);
            r.predelayMs = BlockValue<uint32_t>(block.data(), 4);
            r.diffusion = block[8];
            r.wetDb = int8_t(block[9]);
            r.dryDb = int8_t(block[10]);
        }
        int32_t decay = int32_t(r.decay), predelay = int32_t(r.predelayMs);
        uint8_t diffusion = r.diffusion;
        LdB<signed char> wet(r.wetDb), dry(r.dryDb);
        if (!LauncherAccepted(RunReverbDialog(owner, sound, selection, player, &decay, &predelay, &diffusion,
                                              &wet, &dry, live)))
            return Outcome::NotConfirmed;
        PutBlockValue<uint32_t>(&block, 0, uint32_t(decay));
        PutBlockValue<uint32_t>(&block, 4, uint32_t(predelay));
        block[8] = diffusion;
        block[9] = uint8_t(StoredDbByte(wet.value));
        block[10] = uint8_t(StoredDbByte(dry.value));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4006:
    case 4007:
    case 4013:
    case 4051:
        return EditFade(c, item);
    case 4008:
    case 4023: {
        // The curve dialogs draw over a time axis: one second of silence.
        InsertPlaceholderSilence(&preview.document);
        // The sources at the top of the method were made while the sound was empty, so new ones
        // are made after the silence went in. The length is taken at the same point because
        // CurveTime divides by it.
        LSoundSource axisSound, axisSelection;
        CreateCutListSource(axisSound, preview.document.sound);
        CreateCutListSource(axisSelection, preview.document.sound);
        const LSoundTime length = preview.document.sound.GetLength();
        return id == 4008 ? EditEnvelope(c, item, axisSound, axisSelection, length, live)
                          : EditStereoPan(c, item, axisSound, axisSelection, length, live);
    }
    case 4010: {
        // The whole block is one signed byte: -30 is stored as 226 and read back as -30.
        int8_t db =
            ValueOr<int8_t>(item, 1, 0, int8_t(ReadSettingInt("StoredValues", "NoiseGateLevel", -30)));
        if (!RunNoiseGateLevelDialog(owner, &db))
            return Outcome::NotConfirmed;
        item.data.assign(1, uint8_t(db));
        return Outcome::Confirmed;
    }
    case 4011: {
        int32_t hz = int32_t(
            ValueOr<uint32_t>(item, 4, 0, uint32_t(ReadSettingInt("StoredValues", "LowCutFreq", 250))));
        if (!LauncherAccepted(RunHighPassFilterDialog(owner, sound, selection, player, &hz, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(4, 0);
        PutBlockValue<uint32_t>(&block, 0, uint32_t(hz));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4045: {
        LowPassProcess process;
        process.frequency = int32_t(
            ValueOr<uint32_t>(item, 4, 0, uint32_t(ReadSettingInt("StoredValues", "LowPassFreq", 8000))));
        if (!LauncherAccepted(RunLowPassFilterDialog(owner, sound, selection, player, &process, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(4, 0);
        PutBlockValue<uint32_t>(&block, 0, uint32_t(process.frequency));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4015:
    case 4016:
    case 4017: {
        // Indexed by id - 4015, so the order must follow the case labels: 4016 takes "ConstSpeed".
        static const char* const kKeys[] = {"ConstPitchSpeed", "ConstSpeed", "ConstPitch"};
        // The stored setting counts thousandths of a percent, so 100000 gives 100.0, while the
        // block holds the percentage itself as a double.
        double percent =
            ValueOr<double>(item, 8, 0, ReadSettingInt("StoredValues", kKeys[id - 4015], 100000) / 1000.0);
        uint32_t result = 0;
        if (id == 4015)
            result = RunSpeedAndPitchDialog(owner, sound, selection, player, &percent, live, false);
        else if (id == 4016)
            result = RunSpeedChangeDialog(owner, sound, selection, player, &percent, live, false);
        else
            result = RunPitchChangeDialog(owner, sound, selection, player, &percent, live, true, nullptr);
        if (!LauncherAccepted(result))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(8, 0);
        PutBlockValue<double>(&block, 0, percent);
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4022: {
        // The crossfade dialog is given only a settings section, so the starting times are written
        // there before it opens and the answer is read from there afterwards. These writes stay in
        // the settings even when the dialog is cancelled.
        CrossfadeValues v = ReadCrossfadeValues(kCrossfadeSettingsSection);
        if (const uint8_t* b = UsableCommandBlock(item, 57)) {
            WriteFadeOutTimeSetting(int32_t(BlockValue<uint64_t>(b, 16)), kCrossfadeSettingsSection);
            WriteFadeInTimeSetting(int32_t(BlockValue<uint64_t>(b, 32)), kCrossfadeSettingsSection);
            WriteGapTimeSetting(int32_t(BlockValue<int64_t>(b, 40)), kCrossfadeSettingsSection);
        } else {
            WriteFadeOutTimeSetting(v.fadeOutMs, kCrossfadeSettingsSection);
            WriteFadeInTimeSetting(v.fadeInMs, kCrossfadeSettingsSection);
            WriteGapTimeSetting(v.gapMs, kCrossfadeSettingsSection);
        }
        if (!RunCrossfadeDialog(GetBoundWindow(owner), kCrossfadeSettingsSection))
            return Outcome::NotConfirmed;
        // Read again because the dialog reported its answer only through the section; the values
        // read above are out of date by now.
        v = ReadCrossfadeValues(kCrossfadeSettingsSection);
        // A block of 57 bytes is enough to start from, but the stored one is always 144 long;
        // bytes 0 to 7 and those from 56 on are carried over.
        std::vector<uint8_t> block = Resized(item, 144);
        PutBlockValue<int64_t>(&block, 8, v.fadeOutStartMs);
        // These fields are unsigned, and a negative time would turn into a huge one: -1 would
        // become 18446744073709551615. The start times and the gap are stored signed and need no
        // such limit.
        PutBlockValue<uint64_t>(&block, 16, uint64_t(std::max(0, v.fadeOutMs)));
        PutBlockValue<int64_t>(&block, 24, v.fadeInStartMs);
        PutBlockValue<uint64_t>(&block, 32, uint64_t(std::max(0, v.fadeInMs)));
        PutBlockValue<int64_t>(&block, 40, v.gapMs);
        PutBlockValue<uint32_t>(&block, 48, uint32_t(v.fadeOutCurve));
        PutBlockValue<uint32_t>(&block, 52, uint32_t(v.fadeInCurve));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4024: {
        uint8_t percent = uint8_t(
            ValueOr<int8_t>(item, 1, 0, int8_t(ReadSettingInt("StoredValues", "SSNoiseThreshold", 30))));
        if (!RunNoiseProportionDialog(owner, &percent))
            return Outcome::NotConfirmed;
        item.data.assign(1, percent);
        return Outcome::Confirmed;
    }
    // Both ids share one dialog and one block layout, so either accepts a block the other made.
    case 4029:
    case 4030: {
        ReduceVocalsSettings settings;
        settings.Read();
        if (const uint8_t* b = UsableCommandBlock(item, 8)) {
            settings.panPos = int8_t(b[0]);
            settings.panWidth = b[1];
            settings.vocalLevel = int8_t(b[2]);
            settings.bassLimit = BlockValue<uint16_t>(b, 4);
        }
        LSoundTime start = 0, end = 0;
        FindVocalPreviewRange(owner, &sound, &start, &end);
        ReduceVocalsDialog dialog(sound, selection, player, &settings, false);
        if (!CreateInDialogUnits(&dialog, owner, kReduceVocalsWidthUnits, kReduceVocalsHeightUnits))
            return Outcome::NotConfirmed;
        // The answer goes into the stored settings first and is read back in the form the block
        // needs. Reading before this write would pack the values from before the dialog.
        settings.Write();
        VocalRemoverSettings stored;
        ReadVocalRemoverSettings(&stored);
        std::vector<uint8_t> block(8, 0);
        block[0] = stored.panPosition;
        block[1] = stored.panWidth;
        block[2] = uint8_t(stored.vocalLevelDb);
        PutBlockValue<uint16_t>(&block, 4, stored.bassLimitHz);
        block[6] = stored.channelSubtraction ? 1 : 0;
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4031: {
        // The phaser dialog takes no values of its own, so the command's values are put into the
        // stored ones before it opens. They stay there after a cancel, and on acceptance the block
        // is packed from what the dialog stored.
        WriteInt("Phaser", "Time",
                 ValueOr<uint32_t>(item, 8, 0, uint32_t(ReadSettingInt("Phaser", "Time", 5))));
        WriteInt("Phaser", "Gain",
                 ValueOr<uint32_t>(item, 8, 4, uint32_t(ReadSettingInt("Phaser", "Gain", 100))));
        if (!LauncherAccepted(RunPhaserDialog(owner, sound, selection, player, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(8, 0);
        PutBlockValue<uint32_t>(&block, 0, uint32_t(ReadSettingInt("Phaser", "Time", 5)));
        PutBlockValue<uint32_t>(&block, 4, uint32_t(ReadSettingInt("Phaser", "Gain", 100)));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    // Flanger and chorus share the layout: delay at 0, frequency at 8, depth at 16, gain at 20.
    // The values pass through common locals because each effect has its own process type, and
    // bytes 4 to 7 are carried over untouched.
    case 4032:
    case 4037: {
        ModulationDelaySettings s;
        if (id == 4032)
            ReadFlangerSettings(&s);
        else
            ReadChorusSettings(&s);
        int32_t delay = int32_t(s.delayMs), depth = int32_t(s.depthPercent), gain = int32_t(s.gainPercent);
        double hz = s.modulationHz;
        std::vector<uint8_t> block = Resized(item, 24);
        if (UsableCommandBlock(item, 24)) {
            delay = BlockValue<int32_t>(block.data(), 0);
            hz = BlockValue<double>(block.data(), 8);
            depth = BlockValue<int32_t>(block.data(), 16);
            gain = BlockValue<int32_t>(block.data(), 20);
        }
        if (id == 4032) {
            FlangerProcess flanger;
            flanger.delay_ms = delay;
            flanger.frequency = hz;
            flanger.depth_percent = depth;
            flanger.gain_percent = gain;
            if (!LauncherAccepted(RunFlangerDialog(owner, sound, selection, player, &flanger, live)))
                return Outcome::NotConfirmed;
            delay = flanger.delay_ms;
            hz = flanger.frequency;
            depth = flanger.depth_percent;
            gain = flanger.gain_percent;
        } else {
            ChorusProcess chorus(delay, hz, depth, gain);
            if (!LauncherAccepted(RunChorusDialog(owner, sound, selection, player, &chorus, live)))
                return Outcome::NotConfirmed;
            delay = chorus.delay_ms;
            hz = chorus.frequency;
            depth = chorus.depth_percent;
            gain = chorus.gain_percent;
        }
        PutBlockValue<int32_t>(&block, 0, delay);
        PutBlockValue<double>(&block, 8, hz);
        PutBlockValue<int32_t>(&block, 16, depth);
        PutBlockValue<int32_t>(&block, 20, gain);
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4033: {
        VibratoProcess vibrato;
        // Both reads ask for the full 16 bytes, so frequency and depth come either both from the
        // block or both from the stored settings.
        vibrato.frequency =
            ValueOr<double>(item, 16, 0, ReadSettingDouble("Vibrato", "VibratoModFreq", 10.0));
        vibrato.depth =
            ValueOr<double>(item, 16, 8, ReadSettingDouble("Vibrato", "VibratoDepthSemiTones", 0.19));
        if (!LauncherAccepted(RunVibratoDialog(owner, sound, selection, player, &vibrato, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(16, 0);
        PutBlockValue<double>(&block, 0, vibrato.frequency);
        PutBlockValue<double>(&block, 8, vibrato.depth);
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4034: {
        TremoloProcess tremolo;
        std::vector<uint8_t> block = Resized(item, 16);
        // The stored frequency counts thousandths, so 5000 gives 5.0; the block keeps the
        // frequency itself as a double. The depth takes only two bytes at offset 8.
        tremolo.frequency = ValueOr<double>(item, 16, 0, ReadSettingInt("Tremolo", "Freq", 5000) / 1000.0);
        tremolo.depth = ValueOr<uint16_t>(item, 16, 8, uint16_t(ReadSettingInt("Tremolo", "Depth", 50)));
        if (!LauncherAccepted(RunTremoloDialog(owner, sound, selection, player, &tremolo, live)))
            return Outcome::NotConfirmed;
        // The six bytes after the depth stay as they were.
        PutBlockValue<double>(&block, 0, tremolo.frequency);
        PutBlockValue<uint16_t>(&block, 8, uint16_t(tremolo.depth));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4035: {
        DopplerSettings s;
        ReadDopplerSettings(&s);
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            s.velocityKmh = BlockValue<double>(b, 0);
            s.horizontalPercent = BlockValue<uint16_t>(b, 8);
            s.verticalMetres = BlockValue<uint16_t>(b, 10);
            s.envelopeChange = b[12];
        }
        DopplerProcess doppler;
        // From km/h to metres per second: 90 becomes 25, and the packing below turns 25 back into
        // 90. Both factors have to stay each other's inverse, or the velocity would drift with
        // every edit.
        doppler.velocity = s.velocityKmh * 5.0 / 18.0;
        doppler.horizontal = s.horizontalPercent;
        doppler.vertical = s.verticalMetres;
        doppler.envelope = s.envelopeChange ? 1 : 0;
        if (!LauncherAccepted(RunDopplerDialog(owner, sound, selection, player, &doppler, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(16, 0);
        PutBlockValue<double>(&block, 0, doppler.velocity * 18.0 / 5.0);
        PutBlockValue<uint16_t>(&block, 8, uint16_t(doppler.horizontal));
        PutBlockValue<uint16_t>(&block, 10, uint16_t(doppler.vertical));
        block[12] = doppler.envelope ? 1 : 0;
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4036: {
        WahWahSettings s;
        ReadWahWahSettings(&s);
        // Bytes 6 and 7 lie between the centre frequency and the aligned double and belong to
        // neither; resizing the old block carries them over.
        std::vector<uint8_t> block = Resized(item, 16);
        if (UsableCommandBlock(item, 16)) {
            s.resonancePercent = BlockValue<uint16_t>(block.data(), 0);
            s.depthPercent = BlockValue<uint16_t>(block.data(), 2);
            s.centreHz = BlockValue<uint16_t>(block.data(), 4);
            s.wahHz = BlockValue<double>(block.data(), 8);
        }
        WahWahProcess wahwah;
        wahwah.resonance = s.resonancePercent;
        wahwah.depth = s.depthPercent;
        wahwah.centre = s.centreHz;
        wahwah.wah_frequency = s.wahHz;
        if (!LauncherAccepted(RunWahWahDialog(owner, sound, selection, player, &wahwah, live)))
            return Outcome::NotConfirmed;
        PutBlockValue<uint16_t>(&block, 0, uint16_t(wahwah.resonance));
        PutBlockValue<uint16_t>(&block, 2, uint16_t(wahwah.depth));
        PutBlockValue<uint16_t>(&block, 4, uint16_t(wahwah.centre));
        PutBlockValue<double>(&block, 8, wahwah.wah_frequency);
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4038: {
        DistortionSettings s;
        ReadDistortionSettings(&s);
        if (const uint8_t* b = UsableCommandBlock(item, 8)) {
            s.degreePercent = BlockValue<int32_t>(b, 0);
            s.levelDb = BlockValue<int32_t>(b, 4);
        }
        // The process takes a fraction and a linear level, while the block keeps whole percent and
        // decibels: 40 becomes 0.4 and 0 dB becomes 1.0.
        DistortionProcess distortion;
        distortion.degree = double(s.degreePercent) / 100.0;
        distortion.level = float(DistortionDbToLevel(s.levelDb));
        if (!LauncherAccepted(RunDistortionDialog(owner, sound, selection, player, &distortion, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(8, 0);
        // Rounded, not cut: 29 percent passes through 0.29, and multiplying by 100 can give
        // slightly less than 29, which a plain conversion would turn into 28.
        PutBlockValue<int32_t>(&block, 0, int32_t(std::lround(distortion.degree * 100.0)));
        PutBlockValue<int32_t>(&block, 4, DistortionLevelToDb(double(distortion.level)));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4042: {
        VoiceChangeSettings s;
        ReadVoiceChangeSettings(&s);
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            s.pitchFactor = BlockValue<double>(b, 0);
            s.pitchMethod = b[8] != 0;
        }
        // The dialog works on the stored values.
        char text[64];
        // Stored as a percentage in text, so a factor of 1.25 is written as "125". The values
        // written here remain stored even when the dialog is cancelled.
        snprintf(text, sizeof text, "%.10g", s.pitchFactor * 100.0);
        WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeDouble", text);
        WriteSettingString(kSettingsCurrentUser, "VoiceChange", "PitchMethod", s.pitchMethod ? "1" : "0");
        if (!RunVoiceChangeSettingsDialog(owner, sound))
            return Outcome::NotConfirmed;
        // The dialog reports only acceptance, so the accepted factor and method are fetched from
        // the settings.
        ReadVoiceChangeSettings(&s);
        std::vector<uint8_t> block(16, 0);
        PutBlockValue<double>(&block, 0, s.pitchFactor);
        block[8] = s.pitchMethod ? 1 : 0;
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 4043:
    case 4067: {
        NoiseGateSettings s;
        ReadNoiseGateSettings(&s);
        if (const uint8_t* b = UsableCommandBlock(item, 16)) {
            s.holdMs = BlockValue<uint32_t>(b, 0);
            s.releaseMs = BlockValue<uint32_t>(b, 4);
            s.attackMs = BlockValue<uint32_t>(b, 8);
            s.thresholdDb = int8_t(b[12]);
            s.attenuationDb = int8_t(b[13]);
        }
        // The dialog changes these copies through pointers, so s keeps the starting values and the
        // block must be packed from the copies.
        LdB<signed char> threshold(s.thresholdDb), attenuation(s.attenuationDb);
        uint32_t hold = s.holdMs, release = s.releaseMs, attack = s.attackMs;
        if (!LauncherAccepted(RunNoiseGateDialog(owner, sound, selection, player, &threshold, &hold, &release,
                                                 &attack, &attenuation, live)))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(16, 0);
        // The times stand in the order hold, release, attack, the same as in the reading above;
        // swapping two of them would go unnoticed, because all have the same type.
        PutBlockValue<uint32_t>(&block, 0, hold);
        PutBlockValue<uint32_t>(&block, 4, release);
        PutBlockValue<uint32_t>(&block, 8, attack);
        block[12] = uint8_t(StoredDbByte(threshold.value));
        block[13] = uint8_t(StoredDbByte(attenuation.value));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 7009: {
        // The dialog gets no starting values from the command: it works on the stored settings,
        // and an existing block is not consulted.
        if (!RunClickPopDialog(owner))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(8, 0);
        // The sensitivity is held to 1 to 100 before it goes into the block, so a stored 0 becomes
        // 1. The click length is taken as it is.
        PutBlockValue<uint32_t>(
            &block, 0, uint32_t(std::clamp(ReadSettingInt("Settings", "ClickSensitivity", 50), 1, 100)));
        PutBlockValue<uint32_t>(&block, 4, uint32_t(ReadSettingInt("Settings", "MaxClickLength", 8)));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    // A command without a case here has no settings step and is refused instead of being accepted
    // with an unset block.
    default:
        return Outcome::NotConfirmed;
    }
}

} // namespace

int32_t DistortionLevelToDb(double linear)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative levels,
    // for which the logarithm gives no usable number. All of them answer the lowest value, -127.
    if (!(linear > 0.0))
        return -127;
    // A level of 0.5 gives about -6.02 and is stored as -6; the limits keep very small or large
    // levels within -127 to 127.
    return int32_t(std::clamp<long>(std::lround(20.0 * std::log10(linear)), -127, 127));
}

double DistortionDbToLevel(int32_t db)
{
    // The inverse of DistortionLevelToDb: 6 gives about 1.995, which rounds back to 6. The input
    // is limited to the same range, so -200 counts as -127 and the level never reaches zero.
    return std::pow(10.0, double(std::clamp(db, -127, 127)) / 20.0);
}

// Defined here, where PluginEffectWindow is a complete type, which the unique_ptr in each entry
// needs in order to delete its window.
CommandPluginWindows::CommandPluginWindows() = default;

CommandPluginWindows::~CommandPluginWindows()
{
    CloseAll();
}

// The window still belongs to the list, so the pointer must not be kept past CloseAll. Null when
// no window was opened.
PluginEffectWindow* CommandPluginWindows::Newest() const
{
    return entries.empty() ? nullptr : entries.back().window.get();
}

void CommandPluginWindows::CloseAll()
{
    // The handle is withdrawn before its window ends, so the batch can no longer look up a plug-in
    // whose window is going away. Entries without a handle belong to windows that were never
    // accepted. A second call finds the list empty and does nothing.
    for (Entry& entry : entries) {
        if (entry.handle)
            UnregisterBatchPlugin(entry.handle);
        if (entry.window && entry.window->IsAlive())
            entry.window->EndDialog(kCmdCancel);
    }
    entries.clear();
}

// Settles the settings of the command at position in two stages: the first switch covers commands
// that need no preview sound, the second those whose dialogs may use one. A missing state or a
// position past the end is answered as not confirmed.
CommandSettingsOutcome RunCommandSettingsStep(CommandSettingsContext& c, size_t position)
{
    if (!c.state || position >= c.state->commands.size())
        return Outcome::NotConfirmed;
    // A reference into the list, so commands must not be added or removed while a dialog of this
    // step is open.
    CommandDataItem& item = c.state->commands[position];
    const uint32_t id = uint32_t(item.command);
    switch (id) {
    case 7014:
        return Outcome::NotConfirmed;
    // These commands have nothing to ask and are confirmed at once, with their data left as it is.
    case 1016:
    case 1017:
    case 2011:
    case 9403:
    case 4009:
    case 4018:
    case 4019:
    case 4027:
    case 4039:
    case 4040:
    case 4057:
    case 4058:
        return Outcome::Confirmed;
    case 2010:
    case 2017:
    case 2018:
    case 2019:
    case 2025: {
        // The block holds the list position of the "Select Specified Time" this command works
        // with. Without a usable block the position is 0, so what stands there is checked before
        // it is edited in this command's place.
        const size_t target = ValueOr<uint32_t>(item, 4, 0, 0);
        if (target >= c.state->commands.size() ||
            uint32_t(c.state->commands[target].command) != kCmdSelectSpecifiedTime)
            return Outcome::NotConfirmed;
        // Goes only one level deep, because the target was just found to be a "Select Specified
        // Time", which is handled in the second switch.
        const Outcome outcome = RunCommandSettingsStep(c, target);
        // The settings changed on another row than the one being edited, so that row's text must
        // be renewed separately. This happens whatever the outcome was.
        if (c.describeCommand)
            c.describeCommand(target);
        return outcome;
    }
    case 2030:
    case 2031:
    case 2032: {
        // Only the path is asked and kept; the file itself is not opened in this step.
        std::string path;
        if (!ChooseAudioFile(c.owner, "InsertFileDir", true, &path))
            return Outcome::PanelCancelled;
        if (!PathFitsBlock(c.owner, path))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(260, 0);
        PutPath(&block, path);
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    default:
        break;
    }

    // Built only now, so the commands settled above do not pay for a document they never use.
    PreviewSound preview;
    switch (id) {
    case 1015: {
        int32_t rate = int32_t(ValueOr<uint32_t>(
            item, 4, 0, uint32_t(ReadSettingInt("StoredValues", "ConvertSampleRate", 44100))));
        if (!RunSampleRateDialog(c.owner, &rate))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(4, 0);
        PutBlockValue<uint32_t>(&block, 0, uint32_t(rate));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case kCmdSelectSpecifiedTime: {
        bool changed = false;
        // The command is edited directly, so no block is packed here. The changed flag is only
        // there for the call, as EditCommand marks the script as modified after any outcome but a
        // cancelled panel.
        return Answer(EditSelectTimeCommandData(c.owner, &item, &changed, &preview.document));
    }
    case 2016: {
        // The dialog edits the stored count: the block's goes there first.
        WriteInt(
            "StoredValues", "RepeatNumTimes",
            ValueOr<uint32_t>(item, 4, 0, uint32_t(ReadSettingInt("StoredValues", "RepeatNumTimes", 1))));
        // The dialog reports only acceptance, so the count is read from the settings again below;
        // on refusal the stored count remains the one written above.
        if (!RunRepeatLoopDialog(c.owner, 2147483647))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(4, 0);
        PutBlockValue<uint32_t>(&block, 0, uint32_t(ReadSettingInt("StoredValues", "RepeatNumTimes", 1)));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 2020:
    case 2055:
    case 2056:
        // The threshold dialog is not given the command, so its data stays as it was.
        return Answer(RunAutoTrimThresholdDialog(c.owner));
    case 2022:
    case 2023:
    case 2050:
    case 2052: {
        // The four split commands share one dialog, told apart by this number: 2022 gives 0, 2023
        // gives 1, 2050 gives 2 and 2052 gives 3. The dialog is handed the command's data itself.
        const uint32_t mode = id == 2022 ? 0 : id == 2023 ? 1 : id == 2050 ? 2 : 3;
        bool changed = false;
        return Answer(RunSplitOptionsDialog(c.owner, &item.data, &changed, mode));
    }
    case 2027:
    case 2028:
    case 2029: {
        int32_t ms = int32_t(
            ValueOr<uint32_t>(item, 4, 0, uint32_t(ReadSettingInt("StoredValues", "SilenceTimes", 0))));
        if (!RunInsertSilenceDialog(c.owner, &ms))
            return Outcome::NotConfirmed;
        std::vector<uint8_t> block(4, 0);
        PutBlockValue<uint32_t>(&block, 0, uint32_t(ms));
        item.data = std::move(block);
        return Outcome::Confirmed;
    }
    case 2037:
        return EditTrimSilences(c, item);
    case 2044:
        return EditMixWithFile(c, item, preview.document);
    case kCmdVstEffect:
        return EditPlugin(c, item);
    // Every id not named above lands here, and EditEffect refuses the ones it does not know.
    default:
        return EditEffect(c, item, preview);
    }
}

// Runs the settings step and then brings the rest of the page up to date. The two callbacks'
// owners may leave describeSelected, state and previewStale unset; each is tested before use.
bool EditCommand(CommandSettingsContext& context, size_t position)
{
    const Outcome outcome = RunCommandSettingsStep(context, position);
    // A cancelled file panel counts as no edit: the row, the script and the preview stay as they
    // are. A plain NotConfirmed goes on and marks them changed, although the answer is still
    // false.
    if (outcome == Outcome::PanelCancelled)
        return false;
    if (context.describeSelected)
        context.describeSelected();
    if (context.state)
        context.state->loadedScript.modified = true;
    // Makes the next preview render the list again instead of playing the earlier result.
    if (context.previewStale)
        *context.previewStale = true;
    return outcome == Outcome::Confirmed;
}
