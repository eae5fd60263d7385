/*
 * Runs a batch: BatchEngine takes the source files in turn, settles each output name, loads the
 * sound, applies the command list to it in memory and then writes either audio or a transcript.
 * RunCommand dispatches on the command id, taking parameters from the item's data block or, for
 * many ids, from stored settings, and RunOperation lends an effect the document's sound and
 * selection. Each command sees the sound, selection and cursor that the one before it left. A file
 * that won't load is skipped, while a failing command or save ends the whole run. Plug-in commands
 * find their effect in a table that RegisterBatchPlugin must have filled beforehand.
 */
#include "batch/batch_engine.h"

#include "audio/analysis/speech_engines.h"
#include "audio/analysis/transcript.h"
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/chorus.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/voice_pitch_shift.h"
#include "batch/command_blocks.h"
#include "core/files/app_folders.h"
#include "core/files/file_lock.h"
#include "core/files/show_in_folder.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/clipboard/paste_mix.h"
#include "editor/commands/edits/insert_repeat_trim_edit.h"
#include "editor/commands/effects/noise_reduction.h"
#include "editor/commands/effects/sound_operations.h"
#include "editor/commands/effects/stream/am_radio_operation.h"
#include "editor/commands/effects/stream/channel_swap_operation.h"
#include "editor/commands/effects/stream/chorus_operation.h"
#include "editor/commands/effects/stream/click_repair_operation.h"
#include "editor/commands/effects/stream/compressor_operation.h"
#include "editor/commands/effects/stream/distortion_operation.h"
#include "editor/commands/effects/stream/doppler_operation.h"
#include "editor/commands/effects/stream/echo_operation.h"
#include "editor/commands/effects/stream/envelope_operation.h"
#include "editor/commands/effects/stream/equalize_operation.h"
#include "editor/commands/effects/stream/flanger_operation.h"
#include "editor/commands/effects/stream/high_pass_operation.h"
#include "editor/commands/effects/stream/noise_gate_operation.h"
#include "editor/commands/effects/stream/noise_level_reduction_operation.h"
#include "editor/commands/effects/stream/normalize_operation.h"
#include "editor/commands/effects/stream/phase_inversion_operation.h"
#include "editor/commands/effects/stream/phaser_operation.h"
#include "editor/commands/effects/stream/plugin_operation.h"
#include "editor/commands/effects/stream/reduce_vocals_operation.h"
#include "editor/commands/effects/stream/reverb_operation.h"
#include "editor/commands/effects/stream/speed_pitch_operation.h"
#include "editor/commands/effects/stream/stereo_pan_operation.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "editor/commands/effects/stream/telephone_operation.h"
#include "editor/commands/effects/stream/tremolo_operation.h"
#include "editor/commands/effects/stream/trim_silences_operation.h"
#include "editor/commands/effects/stream/vibrato_operation.h"
#include "editor/commands/effects/stream/vocal_removal_operation.h"
#include "editor/commands/effects/stream/voice_change_operation.h"
#include "editor/commands/effects/stream/wah_wah_operation.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "editor/commands/lists/batch_state.h"
#include "editor/commands/split/split_points.h"
#include "editor/commands/split/split_request.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/files/save_sound.h"
#include "editor/files/split_engine.h"
#include "editor/filewindow/edit_document.h"
#include "effects/framework/stored_effect_settings.h"
#include "effects/processors/distortion.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/flanger.h"
#include "effects/processors/pitch_processes.h"
#include "effects/processors/silence_tools.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The position in this list is what the "SaveFileFormat" setting stores, so reordering entries
// changes what a saved number means: 0 is ".flac", 8 is ".mp3". The last two entries lead to
// transcription instead of an audio save.
const char* const kBatchOutputFormats[kBatchOutputFormatCount] = {
    ".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r", ".mp3", ".amr", ".ogg", ".opus", ".mpc",
    ".spx",  ".wma", ".aiff", ".aif", ".au",  ".gsm", ".raw", ".rss", ".vox", ".dct", ".txt", ".srt",
};

namespace {

// What a plug-in command needs to run: the live effect and the channel count handed to its
// operation.
struct PluginEntry
{
    // Not owned: erasing an entry leaves the effect undeleted, so whoever registers it must keep
    // it alive until it is unregistered.
    LSoundProcess* effect;
    int32_t channels;
};
// The table is a function-local static, built on first use, so registering does not depend on the
// order in which static objects are set up.
std::map<uint64_t, PluginEntry>& Plugins()
{
    static std::map<uint64_t, PluginEntry> table;
    return table;
}

// On unless the value starts with "0"; empty counts as on.
bool SettingOn(const char* section, const char* name)
{
    // An empty text has its terminating null at index 0, which differs from '0'; that is how a
    // setting that was never written comes out as on.
    return SettingText(section, name)[0] != '0';
}

} // namespace

// Tries the batch's own folder, then the folder files were last opened from as the settings hold
// it, then the user's Music folder. Each step runs only while the result is still empty.
std::string GetBatchOutputFolder()
{
    std::string folder = SettingText("BatchConverter", "OutputFolder");
    if (folder.empty())
        folder = SettingText("Settings", "OpenFileDir");
    if (folder.empty())
        GetUserFolder(folder, LUserFolderKind::Music, "Music");
    return folder;
}

// Decides in BatchEngine whether a file is transcribed or saved as audio. Letter case is ignored
// and a null extension gives false.
bool IsTranscriptExtension(const char* extension)
{
    return extension && (strcasecmp(extension, ".txt") == 0 || strcasecmp(extension, ".srt") == 0);
}

namespace {

// The extension of the last component, with its dot; empty when none.
std::string SourceExtension(const std::string& path)
{
    // Both slash kinds count as separators. A dot ahead of the last one belongs to a folder:
    // "/a.b/song" has no extension, while "/a.b/song.wav" gives ".wav".
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return "";
    return path.substr(dot);
}

// The last component without its final extension, so "/a/take.1.wav" gives "take.1". Only the last
// dot is cut, which keeps "take.1.wav" and "take.2.wav" from getting the same output name.
std::string SourceTitle(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The path up to its last separator, without it. A file directly under the root keeps "/" as its
// folder, since cutting at position 0 would leave nothing.
std::string SourceFolder(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos || sep == 0)
        return !path.empty() && path[0] == '/' ? "/" : "";
    return path.substr(0, sep);
}

// Adds a slash only where the folder doesn't end in a separator, so "/" with "song" and ".mp3"
// gives "/song.mp3" and not "//song.mp3".
std::string MakeOutputPath(const std::string& folder, const std::string& title, const std::string& ext)
{
    std::string out = folder;
    if (out.empty() || (out.back() != '/' && out.back() != '\\'))
        out += '/';
    return out + title + ext;
}

// lstat looks at the name itself and doesn't follow a link, so a link whose target is gone still
// counts as taken and a renamed output won't land on it.
bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The values match the numbers of the buttons in AskConflict's message box: 1 Overwrite, 2 Skip, 3
// Rename.
enum ConflictAnswer
{
    kConflictOverwrite = 1,
    kConflictSkip = 2,
    kConflictRename = 3,
};

// What has to carry over from one file to the next within a run: folder choice, answers already
// given and whether the speech components are ready. A fresh one is made for each run, so no
// answer outlives it.
struct RunValues
{
    bool sameFolder = true;
    std::string defaultFolder;
    // Handed to the loader as its promptSettings and read back after the load, separately for each
    // of the two types. Once the loader clears it, later files of that type load without the
    // question.
    bool askRaw = true, askVox = true;
    bool askOnConflict = true;
    // The answer reused for later conflicts once askOnConflict has been switched off.
    int lastAnswer = kConflictRename;
    // Set only after the components were prepared successfully, so that step succeeds at most once
    // in a run however many files are transcribed.
    bool speechPrepared = false;
    // When false, BatchEngine makes no check for an existing output and no conflict is ever asked
    // about or renamed.
    bool overwriteOptions = false;
};

// Asks what to do about one existing output. Any result other than button 1 or 3 counts as Skip,
// so the existing file is left alone unless the user chose Overwrite. The repeat flag is filled
// whatever the answer was.
int AskConflict(platform::View* owner, const std::string& path, bool* repeat)
{
    LStringLongTemplate<char> text;
    text.Format("The output file %s already exists. Do you want to overwrite it?", path.c_str());
    LMessageBox box(owner, text.Text(), "Overwrite file");
    snprintf(box.button1, sizeof box.button1, "%s", "Overwrite");
    snprintf(box.button2, sizeof box.button2, "%s", "Skip");
    snprintf(box.button3, sizeof box.button3, "%s", "Rename");
    box.showSuppression = true;
    snprintf(box.suppressionText, sizeof box.suppressionText, "%s", "Repeat this action for any remaining conflicts");
    const int answer = box.Show();
    *repeat = box.suppressed;
    return answer == 1 ? kConflictOverwrite : answer == 3 ? kConflictRename : kConflictSkip;
}

// The document a file is worked on in: its sound, selection and cursor.
struct BatchDocument
{
    // The constructor takes the sound by const reference; commands edit the document's own member,
    // not the caller's object.
    explicit BatchDocument(const char* path, const LCutListAudio& sound) : doc(path, sound) {}
    KREditDocument doc;
    LCutListAudio& Sound() { return doc.sound; }
    LSoundTime Start() const { return doc.selectionStart; }
    LSoundTime End() const { return doc.selectionEnd; }
};

// The common path for effects: points the operation at the document's sound, gives it the
// selection and all channels, then runs it. The effect's status is returned unconverted and
// RunCommand passes it on as a batch status, so both sets of values have to agree.
int RunOperation(LTaskContext* task, KREffectOperation& op, BatchDocument& d)
{
    op.sound = &d.Sound();
    op.selectionStart = d.doc.selectionStart;
    op.selectionEnd = d.doc.selectionEnd;
    op.firstChannel = 0;
    // An inclusive index: a stereo sound gives channels 0 to 1. The lower bound keeps a sound
    // without channels from giving -1.
    op.lastChannel = std::max(0, int32_t(d.Sound().GetChannels()) - 1);
    op.channelMode = 0;
    // Only stream effects have a document field; for other operations the cast gives null and the
    // step is skipped.
    if (auto* stream = dynamic_cast<KRStreamEffectOperation*>(&op))
        stream->document = &d.doc;
    const int status = op.ApplyToSelection(task);
    // An effect can lengthen or shorten the sound, so its new end is taken over for the next
    // command. After a cancel or failure the old end stays.
    if (status == kEffectDone)
        d.doc.selectionEnd = op.selectionEnd;
    return status;
}

// Brings selection and cursor back within the sound after an edit that may have shortened it. Each
// value is limited on its own; start and end are not put in order here.
void ClampSelection(BatchDocument& d)
{
    const LSoundTime n = d.Sound().GetLength();
    d.doc.selectionStart = std::clamp<LSoundTime>(d.doc.selectionStart, 0, n);
    d.doc.selectionEnd = std::clamp<LSoundTime>(d.doc.selectionEnd, 0, n);
    d.doc.cursor = std::clamp<LSoundTime>(d.doc.cursor, 0, n);
}

// Repeat Loop: the loop heard count + 1 times, as segments only.
int RepeatLoop(LTaskContext* task, BatchDocument& d, int64_t count)
{
    LCutListAudio& sound = d.Sound();
    LSoundTime start = d.Start(), end = d.End();
    // With nothing selected the whole sound is the loop.
    if (start == end) {
        start = 0;
        end = sound.GetLength();
    }
    const LSoundTime loop = end - start;
    const uint32_t channels = sound.GetChannels();
    if (loop <= 0 || channels == 0)
        return kBatchFailed;
    // The bound that keeps the total sample count within 64 bits: the frames still available above
    // the current end, divided by the loop's length and by the channels. The check on loop and
    // channels above is what makes both divisions valid.
    int64_t limit = (INT64_MAX - end) / loop / channels;
    // The limit is shown in a message as a 32-bit number, so it is held to that range.
    limit = std::min<int64_t>(limit, INT32_MAX);
    LCutListAudio copy;
    sound.CopyRangeTo(start, end, &copy);
    // Every copy adds the loop's segments: keep their list within half of the
    // memory that is free now.
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 where it doesn't know a value; the memory bound is then left out and the
    // arithmetic bound stands alone.
    if (pages > 0 && pageSize > 0) {
        // At least one segment is counted, so the division further down can't be by zero.
        const uint64_t perCopy = std::max<uint64_t>(1, copy.SegmentCount()) * (sizeof(LCutListSegment) + 32);
        // Half of the free memory: 2,000,000 free pages of 4096 bytes leave 4,096,000,000 bytes
        // for segments.
        const uint64_t room = uint64_t(pages) * uint64_t(pageSize) / 2;
        limit = std::min<int64_t>(limit, int64_t(room / perCopy));
    }
    // Checked before the first insertion, so a refused repeat leaves the sound untouched.
    if (count > limit) {
        ShowMessageFormatted(task,
                             "The specified repeat number of times %d has reached the maximum limit %d.Please "
                             "specify a lower limit",
                             int32_t(std::min<int64_t>(count, INT32_MAX)), int32_t(limit));
        return kBatchFailed;
    }
    // The original loop stays and count copies join it, so a count of 2 plays it three times. All
    // copies are alike, so inserting each at the start gives the same result as appending them,
    // and the selection still covers exactly one loop.
    for (int64_t i = 0; i < count; ++i) {
        // The mask is true for 0, 1024, 2048 and so on, which keeps the cancel test from running
        // for each copy. A cancelled repeat keeps the copies already inserted, but BatchEngine
        // then stops without saving.
        if ((i & 1023) == 0 && task && task->IsCancelled())
            return kBatchCancelled;
        sound.Insert(start, copy);
    }
    return kBatchDone;
}

// Fades and the fade-and-trim commands: a gain envelope over the selection.
int RunFade(LTaskContext* task, BatchDocument& d, uint32_t id, const CommandDataItem& item)
{
    const FadeCommandBlock block = ReadFadeBlock(item);
    const int32_t rate = d.Sound().GetRate();
    const LSoundTime F = BatchMsToFrames(int64_t(block.fadeMs), rate);
    const LSoundTime T = BatchMsToFrames(int64_t(block.trimMs), rate);
    // With lengths given, S is the selection's end; otherwise it is the selection's length. For a
    // selection that starts at 0, as it does when a file is opened, the two are equal.
    const LSoundTime S = d.End() - (block.lengthsGiven ? 0 : d.Start());
    if (S == 0 && F == 0)
        return kBatchDone;
    EnvelopeOperation op;
    op.process.curve = block.curve;
    LFadePointList& p = op.process.points;
    const bool given = block.lengthsGiven;
    // Each fade is two points, with the gain moving from one to the other. For example, with
    // lengths given and S = 441000, F = 44100, T = 88200, command 4013 falls from full gain at
    // 308700 to silence at 352800, just where the trimmed tail begins.
    switch (id) {
    case 4006:
        p = {{0, 0.0f}, {given ? F : S, 1.0f}};
        break;
    case 4007:
        p = given ? LFadePointList{{S - F, 1.0f}, {S, 0.0f}} : LFadePointList{{0, 1.0f}, {S, 0.0f}};
        break;
    case 4013:
        p = given ? LFadePointList{{S - T - F, 1.0f}, {S - T, 0.0f}} : LFadePointList{{0, 1.0f}, {S, 0.0f}};
        break;
    default: // 4051
        p = {{0, 0.0f}, {given ? F + T : S, 1.0f}};
        break;
    }
    // A fade or trim longer than the sound would put points before its start: S = 1000 with F =
    // 1500 gives -500, which becomes 0.
    for (LFadePoint& point : p)
        point.position = std::max<LSoundTime>(0, point.position);
    const int status = RunOperation(task, op, d);
    if (status != kEffectDone)
        return status;
    // The trim has to follow the fade, because the points above were worked out on the untrimmed
    // sound. This one removes everything from T before the selection's end to the end of the
    // sound, including what lies after the selection.
    if (id == 4013) {
        const LSoundTime from = std::max<LSoundTime>(0, d.End() - T);
        d.Sound().DeleteRange(from, d.Sound().GetLength());
    } else if (id == 4051) {
        // Counted from the selection's start but cut from frame 0, so sound ahead of the selection
        // goes as well. The end of the cut is held to the sound's length.
        const LSoundTime to = d.Start() + T;
        if (to > 0)
            d.Sound().DeleteRange(0, std::min(to, d.Sound().GetLength()));
    }
    ClampSelection(d);
    return kBatchDone;
}

// Envelope and Stereo Pan: points in 1/44100 of the selection's length.
int RunCurve(LTaskContext* task, BatchDocument& d, const CommandDataItem& item, bool pan)
{
    // These two commands have no stored settings to fall back on, so without a usable block they
    // fail.
    const uint8_t* block = UsableCommandBlock(item, pan ? kPanBlockSize : kEnvelopeBlockSize);
    if (!block)
        return kBatchFailed;
    std::vector<CommandCurvePoint> points;
    // The two readers expect different starting places: pan points are read from the block itself,
    // envelope points from 8 bytes in.
    if (!(pan ? ReadPanPoints(block, &points) : ReadEnvelopePoints(block + 8, &points)))
        return kBatchFailed;
    // Points are kept relative to the selection, where 44100 stands for its whole length. For a
    // selection of 88200 frames the scale is 2, so a point at 22050 lands on frame 44100, halfway.
    const double scale = double(d.End() - d.Start()) / 44100.0;
    if (pan) {
        std::vector<PositionValue> values;
        for (const CommandCurvePoint& c : points)
            values.push_back({int64_t(std::llround(double(c.time) * scale)), int64_t(uint8_t(c.pan))});
        StereoPanOperation op;
        // The operation holds a pointer to this local vector, so the effect must run before the
        // block ends.
        op.points = &values;
        return RunOperation(task, op, d);
    }
    EnvelopeOperation op;
    for (const CommandCurvePoint& c : points)
        op.process.points.push_back({LSoundTime(std::llround(double(c.time) * scale)), c.gain});
    return RunOperation(task, op, d);
}

// Loads the other sound named in an insert or mix command, allowing the loader to ask for its
// settings. Every outcome but a complete load, a cancelled one included, is reported as
// kBatchFailed.
int OpenSecondSound(LTaskContext* task, const std::string& path, LCutListAudio* out)
{
    if (path.empty())
        return kBatchFailed;
    FileLoadRequest request;
    request.path = path;
    request.sound = out;
    request.promptSettings = true;
    return LoadAudioFileIntoCutList(task, &request) == kLoadDone ? kBatchDone : kBatchFailed;
}

// Shared by the automatic edge trims and the trim with full settings. The operation keeps a
// pointer to the caller's settings, which must last until the call returns.
int RunTrim(LTaskContext* task, BatchDocument& d, AutoTrimSettings* settings, bool automatic)
{
    TrimSilencesOperation op;
    op.settings = settings;
    op.autoTrim = automatic ? 1 : 0;
    return RunOperation(task, op, d);
}

// The split commands write their parts themselves from a copy of the sound;
// the file's own sound stays as it is.
int RunSplit(LTaskContext* task, BatchDocument& d, const CommandDataItem& item, const KRBatchStateData& state)
{
    KRSplitRequest request;
    request.kind = 6; // no usable record: nothing the split engine can do
    request.partCount = 1;
    if (const uint8_t* b = UsableCommandBlock(item, kSplitRequestBlobSize))
        SplitRequestFromBlob(b, kSplitRequestBlobSize, &request); // run-time fields come back cleared
    // The parts are named after the source file's title, not after the output name BatchEngine has
    // chosen.
    const std::string source = d.doc.Path();
    request.baseName = SourceTitle(source);
    // A second document takes the edited sound and the current selection, so whatever the split
    // engine does to it doesn't reach the file's own document.
    KREditDocument part(source.c_str(), d.Sound());
    part.selectionStart = d.doc.selectionStart;
    part.selectionEnd = d.doc.selectionEnd;
    part.cursor = d.doc.cursor;
    // Fills the bookmarks from the source file, which is what the bookmark split works from.
    AddMarkerBookmarks(&part, source.c_str());
    request.document = &part;
    request.bookmarks = &part.bookmarks;
    request.owner = state.ownerView;
    const LSoundTime length = part.sound.GetLength();
    const int32_t rate = part.sound.GetRate();
    int status = kBatchDone;
    switch (request.kind) {
    case kSplitAtSilences:
        status = KRSilentRegionSearchTask::Search(task, &part, request.silenceThresholdDb, request.silenceMs,
                                                  &request.ranges);
        break;
    case kSplitAtBookmarks:
        // Without bookmarks there is nowhere to split; that counts as done, so the rest of the
        // command list still runs for this file.
        if (part.bookmarks.empty()) {
            FreeSplitRanges(&request.ranges);
            return kBatchDone;
        }
        break;
    case kSplitFixedLength: {
        // A positive interval takes precedence; the number of parts is looked at only when the
        // interval comes to no frames.
        const LSoundTime interval = BatchMsToFrames(request.intervalMs, rate);
        if (interval > 0) {
            if (interval > length) {
                LMessageBox box(state.ownerView,
                                "The interval length is longer than the file. No intervals can be created.",
                                "Interval too long");
                box.Show();
            }
            request.partLength = interval;
            // Rounded up so that the remainder gets a part of its own: 100 frames in intervals of
            // 30 give (100 + 29) / 30 = 4 parts, the last with 10 frames.
            request.fixedPartCount = uint32_t(std::min<LSoundTime>((length + interval - 1) / interval, UINT32_MAX));
        } else if (request.partCount > 0) {
            // Whole-frame division: 100 frames in 3 parts give a part length of 33, with one frame
            // left over.
            request.partLength = length / LSoundTime(request.partCount);
            request.fixedPartCount = request.partCount;
        }
        break;
    }
    case kSplitAutomatic:
        // Turns a wanted number of parts into an interval in milliseconds: 441000 frames at 44100
        // Hz are 10000 ms, so 4 parts give 2500 ms. The tests ahead of it keep both divisors above
        // zero.
        if (request.byQuantity && request.partCount > 0 && rate > 0)
            request.intervalMs = length * 1000 / rate / int64_t(request.partCount);
        break;
    default:
        break;
    }
    // A silence search that failed or was cancelled skips the splitting, but still reaches the
    // release of its ranges below.
    if (status == kBatchDone)
        status = SplitSoundToFiles(task, &request);
    FreeSplitRanges(&request.ranges);
    // The search and the splitter report 0 for done and 1 for cancelled; any other value becomes a
    // failure.
    return status == 0 ? kBatchDone : status == 1 ? kBatchCancelled : kBatchFailed;
}

// One command; 0 done, 1 cancelled, 2 failed.
int RunCommand(LTaskContext* task, BatchDocument& d, const CommandDataItem& item, const KRBatchStateData& state)
{
    const uint32_t id = uint32_t(item.command);
    LCutListAudio& sound = d.Sound();
    const int32_t rate = sound.GetRate();
    // Gives the item's data block if it is usable at the size asked for, else null. Cases differ
    // in what null means: many then read stored settings, while those that need a path, a plug-in
    // handle or curve points fail. The size has to cover the highest offset the case reads.
    auto block = [&](size_t size) { return UsableCommandBlock(item, size); };
    switch (id) {
    case 1015:
    case 1016:
    case 1017: {
        LConvertAudioRequest request;
        request.list = &sound;
        request.rate = rate;
        request.channels = sound.GetChannels();
        // 1015 changes only the sample rate; 1016 and 1017 change only the channels, to 1 and 2
        // when there is no block.
        if (id == 1015) {
            const uint8_t* b = block(4);
            request.rate = b ? int32_t(BlockValue<uint32_t>(b, 0))
                             : ReadSettingInt("StoredValues", "ConvertSampleRate", 44100);
        } else {
            const uint8_t* b = block(1);
            request.channels = b ? b[0] : (id == 1016 ? 1 : 2);
        }
        // A block rate above the signed 32-bit range turns negative in the cast and is refused
        // here too, before the sound is touched.
        if (request.rate < 1 || request.channels < 1)
            return kBatchFailed;
        const LSoundTime oldLength = sound.GetLength();
        const int status = ConvertAudioFormat(task, request);
        // A new rate changes the number of frames, so positions are scaled to keep their place in
        // time: going from 44100 to 22050 Hz moves frame 10000 to 5000. A channel change leaves
        // the length alone and skips this; an empty sound is left out because its length is the
        // divisor.
        if (status == 0 && oldLength > 0 && sound.GetLength() != oldLength) {
            // Positions follow the new rate.
            const double f = double(sound.GetLength()) / double(oldLength);
            d.doc.selectionStart = LSoundTime(std::llround(double(d.doc.selectionStart) * f));
            d.doc.selectionEnd = LSoundTime(std::llround(double(d.doc.selectionEnd) * f));
            d.doc.cursor = LSoundTime(std::llround(double(d.doc.cursor) * f));
        }
        ClampSelection(d);
        return status == 0 ? kBatchDone : status == 1 ? kBatchCancelled : kBatchFailed;
    }
    case 2010:
        if (d.End() > d.Start())
            sound.DeleteRange(d.Start(), d.End());
        // The range no longer exists, so selection and cursor fall together on the place where it
        // was.
        d.doc.selectionEnd = d.doc.cursor = d.doc.selectionStart;
        ClampSelection(d);
        return kBatchDone;
    case 2011:
        d.doc.selectionStart = d.doc.selectionEnd = d.doc.cursor;
        return kBatchDone;
    case 2014: {
        int64_t s, e, c;
        if (const uint8_t* b = block(24)) {
            s = BlockValue<int64_t>(b, 0);
            e = BlockValue<int64_t>(b, 8);
            c = BlockValue<int64_t>(b, 16);
        } else {
            s = ReadSettingInt64("StoredValues", "SelectSpecifiedTimeStart", 0);
            e = ReadSettingInt64("StoredValues", "SelectSpecifiedTimeEnd", 0);
            c = 0;
        }
        const LSoundTime n = sound.GetLength();
        // Milliseconds to frames within the sound: anything below 1 ms is the start, and a time
        // beyond the end becomes the end.
        auto frames = [&](int64_t ms) { return ms < 1 ? 0 : std::min<LSoundTime>(BatchMsToFrames(ms, rate), n); };
        d.doc.selectionStart = frames(s);
        d.doc.selectionEnd = frames(e);
        d.doc.cursor = frames(c);
        // A reversed or empty range, such as 5000 to 2000 ms, becomes an empty selection at the
        // cursor.
        if (d.doc.selectionEnd <= d.doc.selectionStart)
            d.doc.selectionStart = d.doc.selectionEnd = d.doc.cursor;
        return kBatchDone;
    }
    case 2016: {
        const uint8_t* b = block(4);
        const int64_t count = b ? int64_t(BlockValue<uint32_t>(b, 0)) : ReadSettingInt("StoredValues", "RepeatNumTimes", 1);
        return RepeatLoop(task, d, count);
    }
    case 2017:
        sound.Crop(d.Start(), d.End());
        // Must come before the start is zeroed. After cropping to 1000 to 5000 the kept sound runs
        // from 0 to 4000.
        d.doc.selectionEnd -= d.doc.selectionStart;
        d.doc.selectionStart = 0;
        d.doc.cursor = 0;
        ClampSelection(d);
        return kBatchDone;
    case 2018:
        if (d.Start() > 0) {
            // The start is saved first because it is reset to 0 below, while the end and cursor
            // still have to move back by the old value.
            const LSoundTime cut = d.Start();
            sound.DeleteRange(0, cut);
            d.doc.selectionStart = 0;
            d.doc.selectionEnd -= cut;
            d.doc.cursor = std::max<LSoundTime>(0, d.doc.cursor - cut);
        }
        ClampSelection(d);
        return kBatchDone;
    // Removes what follows the selection; the selection itself keeps its place, and the cursor is
    // pulled back if it was in the removed part.
    case 2019:
        sound.DeleteRange(d.End(), sound.GetLength());
        ClampSelection(d);
        return kBatchDone;
    case 2020:
    case 2055:
    case 2056: {
        // 2020 passes true for both flags, 2055 only for the first and 2056 only for the second.
        AutoTrimSettings settings = AutoTrimEdgeSettings(id != 2056, id != 2055);
        return RunTrim(task, d, &settings, true);
    }
    case 2025:
        if (d.End() > d.Start()) {
            // The length is taken before the deletion, and silence of the same length goes in, so
            // the sound's total length and all later positions stay as they were.
            const LSoundTime length = d.End() - d.Start();
            sound.DeleteRange(d.Start(), d.End());
            sound.InsertSilence(d.Start(), length);
        }
        return kBatchDone;
    case 2027:
    case 2028:
    case 2029: {
        const uint8_t* b = block(4);
        const int64_t ms = b ? int64_t(BlockValue<uint32_t>(b, 0)) : ReadSettingInt("StoredValues", "SilenceTimes", 0);
        const LSoundTime length = BatchMsToFrames(ms, rate);
        if (length <= 0)
            return kBatchDone;
        // 2027 inserts at the start, 2028 at the cursor and 2029 at the end of the sound.
        const LSoundTime at = id == 2027 ? 0 : id == 2028 ? d.doc.cursor : sound.GetLength();
        sound.InsertSilence(at, length);
        return kBatchDone;
    }
    case 2030:
    case 2031:
    case 2032: {
        const uint8_t* b = block(260);
        LCutListAudio inserted;
        // The path exists only in the block, so without one there is nothing to insert. The size
        // test comes first, so BlockPath is not reached with null.
        if (!b || OpenSecondSound(task, BlockPath(b), &inserted) != kBatchDone)
            return kBatchFailed;
        InsertSoundRequest request;
        request.document = &sound;
        request.sound = &inserted;
        request.kind = id == 2030 ? kInsertAtStart : id == 2031 ? kInsertAtCursor : kInsertAtEnd;
        request.position = d.doc.cursor;
        LSoundTime at = 0, length = 0;
        const int status = InsertSoundTask(task, request, &at, &length);
        ClampSelection(d);
        return status == 0 ? kBatchDone : status == 1 ? kBatchCancelled : kBatchFailed;
    }
    case 2037:
    case 2076: {
        AutoTrimSettings settings;
        // Stored settings are read first, so fields the block doesn't carry keep their stored
        // values; the block then replaces the rest.
        ReadAutoTrimSettings(&settings);
        if (const uint8_t* b = block(64)) {
            // The byte is read as signed, so a value of 0xD8 means -40.
            settings.threshold = int8_t(b[0]);
            settings.thresholdIsAbsolute = b[1];
            settings.shortestSilence = BlockValue<int64_t>(b, 8);
            settings.newFixedLength = BlockValue<int64_t>(b, 16);
            settings.startMargin = BlockValue<int64_t>(b, 24);
            settings.endPad = BlockValue<int64_t>(b, 32);
            settings.newLengthFraction = BlockValue<double>(b, 40);
            settings.startAndEndOnly = b[48];
            settings.trimLeading = b[49];
            settings.trimTrailing = b[50];
            // +56 named a list of the writing process: never followed.
            settings.regions.clear();
        }
        return RunTrim(task, d, &settings, false);
    }
    case 2044: {
        const uint8_t* b = block(264);
        LCutListAudio clip;
        if (!b || OpenSecondSound(task, BlockPath(b), &clip) != kBatchDone)
            return kBatchFailed;
        PasteMixRequest request;
        request.document = &d.doc;
        request.clip = &clip;
        // Clamped before the cast, since a stored number outside the signed byte's range would
        // otherwise turn into a different volume. Volume and pan come from the settings even when
        // a block is present; the block supplies just the path.
        request.volume = int8_t(std::clamp(ReadSettingInt("MixBasic", "Volume", 0), -127, 127));
        request.pan = ReadSettingInt("MixBasic", "Pan", 50);
        return ApplyPasteMix(task, request);
    }
    case 4001: {
        const uint8_t* b = block(2);
        const int32_t percent = b ? BlockValue<int16_t>(b, 0) : ReadSettingInt("StoredValues", "AmplifyGain", 100);
        // 100 percent would leave each sample as it is, so the copying below is skipped.
        if (d.Start() > d.End() || percent == 100)
            return kBatchDone;
        // The gain works on a whole list, so the range is copied out, scaled and put back in place
        // of the original. The length doesn't change, so the selection stays valid. A value of 150
        // gives a factor of 1.5.
        LCutListAudio copy;
        sound.CopyRangeTo(d.Start(), d.End(), &copy);
        copy.ScaleGain(float(percent) / 100.0f);
        sound.DeleteRange(d.Start(), d.End());
        sound.Insert(d.Start(), copy);
        return kBatchDone;
    }
    case 4002: {
        NormalizeOperation op;
        // The stored settings come first and are replaced by the four block values when there is a
        // block.
        op.settings.Read("Settings");
        if (const uint8_t* b = block(16)) {
            op.settings.target = BlockValue<float>(b, 0);
            op.settings.method = BlockValue<int32_t>(b, 4);
            op.settings.preset = BlockValue<int32_t>(b, 8);
            op.settings.percentile = BlockValue<float>(b, 12);
        }
        return RunOperation(task, op, d);
    }
    case 4003:
    case 4012: {
        LEQCurve curve;
        // Equalizer and compressor share one curve record. Without it, 4003 reads the user's
        // equalizer file and 4012 the stored curve points.
        const uint8_t* b = block(kCurveRecordSize);
        if (b) {
            DecodeCurveRecord(b, kCurveRecordSize, &curve);
        } else if (id == 4003) {
            std::string folder;
            GetAppSupportFolder(folder);
            // An unreadable file may have left the curve partly filled, so it is reset to a
            // default one instead of being used as it is.
            if (!ReadEqualizerFile(&curve, JoinPath(folder.c_str(), "equalizer.dat", "").c_str()))
                curve = LEQCurve();
        } else {
            ReadDRCCurvePoints(curve, "DRCPoints");
        }
        if (id == 4003) {
            EqualizeOperation op;
            // The operation points at the local curve, so it has to run within this case.
            op.curve = &curve;
            return RunOperation(task, op, d);
        }
        CompressorOperation op;
        op.settings = &curve;
        return RunOperation(task, op, d);
    }
    case 4004: {
        EchoOperation op;
        if (const uint8_t* b = block(8)) {
            op.timeMs = BlockValue<uint32_t>(b, 0);
            op.gain = uint32_t(BlockValue<int16_t>(b, 4));
        } else {
            op.timeMs = ReadSettingInt("StoredValues", "EchoTime", 800);
            op.gain = uint32_t(ReadSettingInt("StoredValues", "EchoGain", 50));
        }
        return RunOperation(task, op, d);
    }
    case 4005: {
        ReverbSettings r;
        ReadReverbSettings(&r);
        if (const uint8_t* b = block(12)) {
            r.decay = BlockValue<uint32_t>(b, 0);
            r.predelayMs = BlockValue<uint32_t>(b, 4);
            r.diffusion = b[8];
            r.wetDb = int8_t(b[9]);
            r.dryDb = int8_t(b[10]);
        }
        ReverbOperation op;
        // 0 and values above the range count as not set, whether they came from the block or the
        // settings: a decay of 5000 is replaced by the stored value, or by 100 when none is
        // stored. Predelay and diffusion follow the same rule with limits of 2000 and 100.
        op.decayMs = int32_t(r.decay == 0 || r.decay > 4000 ? ReadSettingInt("StoredValues", "ReverbDecay", 100) : r.decay);
        op.predelayMs = int32_t(r.predelayMs == 0 || r.predelayMs > 2000
                                    ? ReadSettingInt("StoredValues", "ReverbPredelay", 10)
                                    : r.predelayMs);
        op.diffusion = r.diffusion == 0 || r.diffusion > 100
                           ? uint8_t(ReadSettingInt("StoredValues", "ReverbDiffusion", 50))
                           : r.diffusion;
        op.wetDb = r.wetDb;
        op.dryDb = r.dryDb;
        return RunOperation(task, op, d);
    }
    case 4006:
    case 4007:
    case 4013:
    case 4051:
        return RunFade(task, d, id, item);
    case 4008:
        return RunCurve(task, d, item, false);
    case 4023:
        return RunCurve(task, d, item, true);
    case 4009: {
        AGCOperation op;
        return RunOperation(task, op, d);
    }
    case 4010: {
        NoiseLevelReductionOperation op;
        const uint8_t* b = block(1);
        op.level = b ? int8_t(b[0]) : ReadSettingInt("StoredValues", "NoiseGateLevel", -30);
        return RunOperation(task, op, d);
    }
    case 4011: {
        HighPassOperation op;
        const uint8_t* b = block(4);
        op.cutoffHz = b ? int32_t(BlockValue<uint32_t>(b, 0)) : ReadSettingInt("StoredValues", "LowCutFreq", 250);
        return RunOperation(task, op, d);
    }
    case 4015:
    case 4016:
    case 4017: {
        SpeedPitchOperation op;
        // The three ids become modes 0, 1 and 2, and the same difference picks the settings key,
        // so the order of the keys has to follow the ids.
        op.mode = id - 4015;
        static const char* const keys[] = {"ConstPitchSpeed", "ConstSpeed", "ConstPitch"};
        const uint8_t* b = block(8);
        // The block holds the percentage itself; the setting holds thousandths of it, so the
        // default of 100000 means 100.0 percent.
        op.percent = b ? BlockValue<double>(b, 0) : ReadSettingInt("StoredValues", keys[id - 4015], 100000) / 1000.0;
        return RunOperation(task, op, d);
    }
    case 4018: {
        DCOffsetOperation op;
        return RunOperation(task, op, d);
    }
    case 4019: {
        ReverseOperation op;
        return RunOperation(task, op, d);
    }
    case 4021: {
        // The block's handle is only a key into the live plug-in table.
        const uint8_t* b = block(272);
        if (!b)
            return kBatchFailed;
        // The handle is looked up and not used as an address, so one that isn't registered at this
        // moment makes the command fail instead of being followed.
        const auto it = Plugins().find(BlockValue<uint64_t>(b, 264));
        if (it == Plugins().end() || !it->second.effect)
            return kBatchFailed;
        PluginOperation op;
        op.effect = it->second.effect;
        op.pluginChannels = it->second.channels;
        return RunOperation(task, op, d);
    }
    case 4022: {
        const CrossfadeValues v = ReadCrossfadeValues("CrossFade");
        CrossfadeRequest request;
        request.document = &d.doc;
        request.fadeOutStartMs = v.fadeOutStartMs;
        request.fadeOutLengthMs = v.fadeOutMs;
        request.fadeInStartMs = v.fadeInStartMs;
        request.fadeInLengthMs = v.fadeInMs;
        request.gapMs = v.gapMs;
        request.fadeOutCurve = uint32_t(v.fadeOutCurve);
        request.fadeInCurve = uint32_t(v.fadeInCurve);
        // Everything but replaceWhole has a stored value to start from; that flag is taken from
        // the block alone and otherwise keeps the request's default.
        if (const uint8_t* b = block(57)) {
            request.fadeOutStartMs = BlockValue<int64_t>(b, 8);
            request.fadeOutLengthMs = int64_t(BlockValue<uint64_t>(b, 16));
            request.fadeInStartMs = BlockValue<int64_t>(b, 24);
            request.fadeInLengthMs = int64_t(BlockValue<uint64_t>(b, 32));
            request.gapMs = BlockValue<int64_t>(b, 40);
            request.fadeOutCurve = BlockValue<uint32_t>(b, 48);
            request.fadeInCurve = BlockValue<uint32_t>(b, 52);
            request.replaceWhole = b[56] != 0;
        }
        const int status = ApplyCrossfade(task, &request);
        return status == 0 ? kBatchDone : status == 1 ? kBatchCancelled : kBatchFailed;
    }
    case 4024: {
        AutoNoiseReductionOperation op;
        const uint8_t* b = block(1);
        op.percentile = uint8_t(b ? int8_t(b[0]) : ReadSettingInt("StoredValues", "SSNoiseThreshold", 30));
        return RunOperation(task, op, d);
    }
    case 4027: {
        SampleNoiseReductionOperation op;
        return RunOperation(task, op, d);
    }
    case 4031: {
        PhaserOperation op;
        uint32_t time = uint32_t(ReadSettingInt("Phaser", "Time", 5)), gain = uint32_t(ReadSettingInt("Phaser", "Gain", 100));
        if (const uint8_t* b = block(8)) {
            time = BlockValue<uint32_t>(b, 0);
            gain = BlockValue<uint32_t>(b, 4);
        }
        op.process.delay_ms = int32_t(time);
        op.process.gain_percent = int32_t(gain);
        return RunOperation(task, op, d);
    }
    case 4033: {
        VibratoOperation op;
        op.process.frequency = ReadSettingDouble("Vibrato", "VibratoModFreq", 10.0);
        op.process.depth = ReadSettingDouble("Vibrato", "VibratoDepthSemiTones", 0.19);
        if (const uint8_t* b = block(16)) {
            op.process.frequency = BlockValue<double>(b, 0);
            op.process.depth = BlockValue<double>(b, 8);
        }
        return RunOperation(task, op, d);
    }
    case 4034: {
        TremoloOperation op;
        // The setting stores thousandths of a hertz, so 5000 is 5 Hz; the block carries the
        // frequency directly as a double.
        op.process.frequency = ReadSettingInt("Tremolo", "Freq", 5000) / 1000.0;
        op.process.depth = uint16_t(ReadSettingInt("Tremolo", "Depth", 50));
        if (const uint8_t* b = block(16)) {
            op.process.frequency = BlockValue<double>(b, 0);
            op.process.depth = BlockValue<uint16_t>(b, 8);
        }
        return RunOperation(task, op, d);
    }
    case 4035: {
        DopplerSettings s;
        ReadDopplerSettings(&s);
        if (const uint8_t* b = block(16)) {
            s.velocityKmh = BlockValue<double>(b, 0);
            s.horizontalPercent = BlockValue<uint16_t>(b, 8);
            s.verticalMetres = BlockValue<uint16_t>(b, 10);
            s.envelopeChange = b[12];
        }
        DopplerOperation op;
        // Converts km/h to metres per second: 72 km/h times 5/18 is 20 m/s.
        op.process.velocity = s.velocityKmh * 5.0 / 18.0;
        op.process.horizontal = s.horizontalPercent;
        op.process.vertical = s.verticalMetres;
        op.process.envelope = s.envelopeChange;
        return RunOperation(task, op, d);
    }
    case 4036: {
        WahWahSettings s;
        ReadWahWahSettings(&s);
        if (const uint8_t* b = block(16)) {
            s.resonancePercent = BlockValue<uint16_t>(b, 0);
            s.depthPercent = BlockValue<uint16_t>(b, 2);
            s.centreHz = BlockValue<uint16_t>(b, 4);
            s.wahHz = BlockValue<double>(b, 8);
        }
        WahWahOperation op;
        op.process.resonance = s.resonancePercent;
        op.process.depth = s.depthPercent;
        op.process.centre = s.centreHz;
        op.process.wah_frequency = s.wahHz;
        return RunOperation(task, op, d);
    }
    case 4039: {
        AMRadioOperation op;
        return RunOperation(task, op, d);
    }
    case 4040: {
        TelephoneOperation op;
        return RunOperation(task, op, d);
    }
    // Both ids run the same gate with the same settings and block layout.
    case 4043:
    case 4067: {
        NoiseGateSettings s;
        ReadNoiseGateSettings(&s);
        if (const uint8_t* b = block(16)) {
            s.holdMs = BlockValue<uint32_t>(b, 0);
            s.releaseMs = BlockValue<uint32_t>(b, 4);
            s.attackMs = BlockValue<uint32_t>(b, 8);
            s.thresholdDb = int8_t(b[12]);
            s.attenuationDb = int8_t(b[13]);
        }
        NoiseGateOperation op;
        op.values.hold = s.holdMs;
        op.values.release = s.releaseMs;
        op.values.attack = s.attackMs;
        op.values.threshold.value = s.thresholdDb;
        op.values.attenuation.value = s.attenuationDb;
        return RunOperation(task, op, d);
    }
    case 4057: {
        ChannelSwapOperation op;
        return RunOperation(task, op, d);
    }
    case 4058: {
        PhaseInversionOperation op;
        return RunOperation(task, op, d);
    }
    case 7009: {
        ClickRepairParams params;
        params.sensitivity = uint32_t(std::clamp(ReadSettingInt("Settings", "ClickSensitivity", 50), 1, 100));
        params.maxLengthMs = uint32_t(ReadSettingInt("Settings", "MaxClickLength", 8));
        if (const uint8_t* b = block(8)) {
            // Clamped as an unsigned number, so 0 becomes 1 and any huge value becomes 100, the
            // same range as for the stored setting.
            params.sensitivity = std::clamp<uint32_t>(BlockValue<uint32_t>(b, 0), 1, 100);
            params.maxLengthMs = BlockValue<uint32_t>(b, 4);
        }
        ClickRepairOperation op;
        op.params = &params;
        return RunOperation(task, op, d);
    }
    // Selects the whole sound at its present length, and leaves the cursor where it is.
    case 9403:
        d.doc.selectionStart = 0;
        d.doc.selectionEnd = sound.GetLength();
        return kBatchDone;
    case 2022:
    case 2023:
    case 2050:
    case 2052:
        return RunSplit(task, d, item, state);
    case 4029:
    case 4030: {
        VocalRemoverSettings v;
        ReadVocalRemoverSettings(&v);
        if (const uint8_t* b = block(8)) {
            v.panPosition = b[0];
            v.panWidth = b[1];
            v.vocalLevelDb = int8_t(b[2]);
            v.bassLimitHz = BlockValue<uint16_t>(b, 4);
            v.channelSubtraction = b[6] != 0;
        }
        // The reduction works with a pan position and width, which a sound with fewer than two
        // channels can't offer; such a sound goes to the removal operation, as does one with
        // channel subtraction chosen. The block's pan, width, level and bass values are then
        // unused.
        if (v.channelSubtraction || sound.GetChannels() < 2) {
            VocalRemovalOperation op;
            return RunOperation(task, op, d);
        }
        ReduceVocalsOperation op;
        op.process.settings.pan = int8_t(v.panPosition);
        op.process.settings.width = v.panWidth;
        op.process.settings.level = v.vocalLevelDb;
        op.process.settings.bass = v.bassLimitHz;
        return RunOperation(task, op, d);
    }
    // Flanger and chorus share one settings type and block layout and differ in the stored
    // defaults and the process built from them.
    case 4032:
    case 4037: {
        ModulationDelaySettings m;
        if (id == 4032)
            ReadFlangerSettings(&m);
        else
            ReadChorusSettings(&m);
        if (const uint8_t* b = block(24)) {
            m.delayMs = uint32_t(BlockValue<int32_t>(b, 0));
            m.modulationHz = BlockValue<double>(b, 8);
            m.depthPercent = uint32_t(BlockValue<int32_t>(b, 16));
            m.gainPercent = uint32_t(BlockValue<int32_t>(b, 20));
        }
        if (id == 4032) {
            // The operation refers to this process by pointer, so it is declared ahead of the
            // operation and lasts until the run is over.
            FlangerProcess process;
            process.delay_ms = int32_t(m.delayMs);
            process.frequency = m.modulationHz;
            process.depth_percent = int32_t(m.depthPercent);
            process.gain_percent = int32_t(m.gainPercent);
            FlangerOperation op;
            op.effect = &process;
            return RunOperation(task, op, d);
        }
        ChorusProcess process(int32_t(m.delayMs), m.modulationHz, int32_t(m.depthPercent), int32_t(m.gainPercent));
        ChorusOperation op;
        op.effect = &process;
        return RunOperation(task, op, d);
    }
    case 4038: {
        DistortionSettings s;
        ReadDistortionSettings(&s);
        if (const uint8_t* b = block(8)) {
            s.degreePercent = BlockValue<int32_t>(b, 0);
            s.levelDb = BlockValue<int32_t>(b, 4);
        }
        DistortionProcess process;
        process.degree = s.degreePercent / 100.0;
        // Decibels to a linear factor: -20 dB gives 0.1, 0 dB gives 1. The clamp keeps the
        // exponent within a range that a float can hold.
        process.level = float(std::pow(10.0, std::clamp(s.levelDb, -127, 127) / 20.0));
        process.gain = 100;
        DistortionOperation op;
        op.effect = &process;
        return RunOperation(task, op, d);
    }
    case 4042: {
        VoiceChangeSettings v;
        ReadVoiceChangeSettings(&v);
        if (const uint8_t* b = block(16)) {
            v.pitchFactor = BlockValue<double>(b, 0);
            v.pitchMethod = b[8] != 0;
        }
        VoiceChangeOperation op;
        // NaN passes through a clamp unchanged, so non-finite factors are caught first and become
        // 1.0, which means no pitch change. Finite ones are held between two octaves down and two
        // octaves up.
        op.shifter.ratio = std::isfinite(v.pitchFactor) ? std::clamp(v.pitchFactor, 0.25, 4.0) : 1.0;
        op.shifter.preserve_formants = v.pitchMethod ? 1 : 0;
        return RunOperation(task, op, d);
    }
    default:
        (void)state;
        // Counts as done, so a list holding an id this switch doesn't handle still runs its other
        // commands.
        return kBatchDone; // every other id is passed over
    }
}

// Collects the recogniser's stretches; 0 done, else the run's status.
int Transcribe(LTaskContext* task, RunValues& run, const LCutListAudio& sound, std::string* text,
               std::vector<SrtSegment>* segments)
{
    LSoundSource stream;
    CreateCutListSource(stream, sound);
    if (task) {
        task->SetStatusText("Speech Analysis", 0);
        task->SetStatusText("Please wait...", 1);
    }
    std::vector<std::vector<TranscriptWord*>> batches;
    LTranscriptWordSink sink(0, 1000, 0); // frames at 1000 Hz are milliseconds
    sink.CollectInto(&batches);
    int status;
    // Only a stored "0" picks the system recogniser; a setting that is empty takes the neural one.
    const bool system = SettingText("SpeechCommand", "EngineML") == "0";
    LStringLongTemplate<char> systemText;
    if (system) {
        if (task)
            task->BeginIndeterminateProgress();
        LSystemTranscriptionJob job(stream, &sink);
        job.textOutput = &systemText;
        job.engine = ReadSettingInt("SpeechCommand", "Engine", 0);
        const std::string speaker = SettingText("SpeechCommand", "Speaker");
        snprintf(job.speaker, sizeof job.speaker, "%s", speaker.c_str());
        snprintf(job.language, sizeof job.language, "%s", "en-US");
        status = RunSystemSpeechRecognizer(task, &job);
        if (task)
            task->EndIndeterminateProgress();
    } else {
        // Runs for the first file that needs it. After a failure the flag stays false and the
        // failure ends the run.
        if (!run.speechPrepared) {
            if (task)
                task->SetStatusText("Preparing Speech Components", 0);
            if (DownloadSpeechComponents(task) != 0)
                return kBatchFailed;
            run.speechPrepared = true;
            // Preparing the components put its own text on the status line, so the analysis text
            // is set again.
            if (task) {
                task->SetStatusText("Speech Analysis", 0);
                task->SetStatusText("Please wait...", 1);
            }
        }
        LNeuralTranscriptionJob job(stream, &sink);
        status = RunNeuralSpeechRecognizer(&job, task);
    }
    // Has to come before the batches are read, so that what the sink still holds is delivered.
    sink.Flush();
    // Every stretch the recogniser delivered is one segment. The system
    // recogniser also hands over its whole text: segments point into it where
    // their text is found there, in order; otherwise the stretches are joined.
    std::vector<TranscriptWord*> words;
    // Gathers the pointers of all batches in one list. This function owns the words and deletes
    // them through that list further down.
    for (const auto& batch : batches)
        words.insert(words.end(), batch.begin(), batch.end());
    // A stable sort keeps words with the same start time in the order they were delivered.
    std::stable_sort(words.begin(), words.end(),
              [](const TranscriptWord* a, const TranscriptWord* b) { return a->start < b->start; });
    const std::string whole = system ? systemText.Text() : "";
    bool inWhole = !whole.empty();
    size_t from = 0;
    // A trial pass that decides on one way for all pieces: a single piece not found turns the
    // whole text down, because segments must not mix offsets into two different texts. Searching
    // on from the last match keeps repeated words apart: in "no no", the second "no" is found at
    // 3, not at 0.
    for (const TranscriptWord* w : words) {
        const std::string piece = w->text.Text();
        const size_t at = inWhole ? whole.find(piece, from) : std::string::npos;
        if (at == std::string::npos)
            inWhole = false;
        else
            from = at + piece.size();
    }
    if (inWhole)
        *text = whole;
    // The search starts over with the same steps as the trial pass, on the same text, so each find
    // here succeeds and needs no check.
    from = 0;
    for (const TranscriptWord* w : words) {
        const std::string piece = w->text.Text();
        SrtSegment segment;
        if (inWhole) {
            segment.offset = text->find(piece, from);
            from = segment.offset + piece.size();
        } else {
            // A space goes before every piece but the first, and the offset is taken after it:
            // "good" and "day" make "good day" with offsets 0 and 5.
            if (!text->empty())
                *text += ' ';
            segment.offset = text->size();
            *text += piece;
        }
        segment.length = piece.size();
        segment.startMs = w->start;
        segment.endMs = w->start + w->length;
        segments->push_back(segment);
    }
    // Done before any of the returns below, so the words are freed on cancel and failure as well.
    // The segments hold offsets and times, not pointers into the words.
    for (TranscriptWord* w : words)
        delete w;
    // The system recogniser may give text without any timed stretches; that text is still kept as
    // the transcript.
    if (segments->empty() && system)
        *text = whole;
    // Tested before the empty text, so a run cancelled before anything was recognised is reported
    // as cancelled and not as failed.
    if (status == 1)
        return kBatchCancelled;
    if (status != 0 || text->empty())
        return kBatchFailed;
    return kBatchDone;
}

} // namespace

int64_t BatchMsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

// Hours, minutes, seconds and milliseconds in the SubRip form: 3723045 gives "01:02:03,045". The
// hours don't wrap, so very long sounds simply get more digits.
std::string FormatSrtTime(int64_t ms)
{
    char text[64];
    snprintf(text, sizeof text, "%.2d:%.2d:%.2d,%.3d", int(ms / 3600000), int((ms / 60000) % 60),
             int((ms / 1000) % 60), int(ms % 1000));
    return text;
}

// One numbered cue for each segment, counted from 1: the number, the time range, the text, and a
// blank line that ends the cue.
std::string BuildSrtDocument(const std::string& text, const std::vector<SrtSegment>& segments)
{
    std::string out;
    int number = 1;
    for (const SrtSegment& s : segments) {
        out += std::to_string(number++) + "\n";
        out += FormatSrtTime(s.startMs) + " --> " + FormatSrtTime(s.endMs) + "\n";
        // substr throws when the offset lies beyond the text, so such a segment becomes a cue
        // without words. A length that runs past the end is cut by substr itself.
        if (s.offset < text.size())
            out += text.substr(s.offset, s.length);
        out += "\n\n";
    }
    return out;
}

int WriteTranscriptFile(LTaskContext* task, const char* path, const std::string& text,
                        const std::vector<SrtSegment>& segments)
{
    const bool srt = strcasecmp(SourceExtension(path).c_str(), ".srt") == 0;
    // Opened without truncation on purpose of order: the old content is cleared only once the lock
    // is held, so a file that someone else has locked keeps what it contains.
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return kBatchFailed;
    int status = kBatchDone;
    const int locked = task ? LockFileWithRetry(task, fd, LOCK_EX, 500) : LockFileWithRetry(fd, LOCK_EX, 500);
    if (locked != 0) {
        // A transcript that could not be written is a failure, for ".txt" too.
        status = kBatchFailed;
    } else {
        const std::string body = srt ? BuildSrtDocument(text, segments) : text;
        if (ftruncate(fd, 0) != 0)
            status = kBatchFailed;
        size_t done = 0;
        // write may take only part of the data, so the loop continues from what was accepted. An
        // interrupted call is repeated, and a result of 0 counts as failure because it would
        // otherwise loop forever.
        while (status == kBatchDone && done < body.size()) {
            const ssize_t n = write(fd, body.data() + done, body.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                status = kBatchFailed;
            else
                done += size_t(n);
        }
        flock(fd, LOCK_UN);
    }
    // Records the text's encoding as an extended attribute on plain transcripts. 15 is the length
    // of the value without its terminating null. The result is ignored, so a file system without
    // such attributes doesn't make the transcript fail.
    if (!srt)
        fsetxattr(fd, "user.com.apple.TextEncoding", "utf-8;134217984", 15, 0);
    close(fd);
    return status;
}

// Registering a handle again replaces its earlier entry.
void RegisterBatchPlugin(uint64_t handle, LSoundProcess* effect, int32_t channels)
{
    Plugins()[handle] = {effect, channels};
}

// Drops the table entry but not the effect; an unknown handle is ignored. Later plug-in commands
// with this handle fail.
void UnregisterBatchPlugin(uint64_t handle)
{
    Plugins().erase(handle);
}

int BatchEngine(LTaskContext* task, KRBatchStateData* state, BatchRunReport* report)
{
    if (!state)
        return kBatchFailed;
    RunValues run;
    // These choices are read once before the loop, so a setting changed during the run doesn't
    // split it between two folders or formats.
    run.sameFolder = SettingOn("BatchConverter", "SameOutputFolder");
    run.defaultFolder = GetBatchOutputFolder();
    run.overwriteOptions = ChooseFeatureVariant("KLANGOROvrwrtbchon", "KLANGOROvrwrtbchoff");
    const bool sameFormat = SettingOn("BatchConverter", "SaveSameFileFormat");
    const int32_t formatIndex = ReadSettingInt("BatchConverter", "SaveFileFormat", 0);

    for (const std::string& source : state->files) {
        // Cancellation is tested before the file, after its load, before each command and again
        // before the output, so a cancelled run doesn't go on to write the current file.
        if (task && task->IsCancelled())
            return kBatchCancelled;
        const std::string sourceExt = SourceExtension(source);
        std::string outExt = sourceExt;
        if (!sameFormat) {
            // A stored index outside the table ends the run instead of reading past the list. It
            // matters only when the source's own format isn't kept.
            if (formatIndex < 0 || size_t(formatIndex) >= kBatchOutputFormatCount)
                return kBatchFailed;
            outExt = kBatchOutputFormats[formatIndex];
        }
        const std::string folder = run.sameFolder ? SourceFolder(source) : run.defaultFolder;
        const std::string title = SourceTitle(source);
        std::string output = MakeOutputPath(folder, title, outExt);
        if (output.size() > kBatchMaxPathBytes)
            return kBatchFailed; // never cut into another file's name

        if (run.overwriteOptions && PathExists(output)) {
            // 2 overwrites and 1 asks; every other value, the default 0 included, renames. It is
            // read anew at each conflict.
            const int32_t option = ReadSettingInt("BatchConverter", "OverwriteOption", 0);
            int answer = kConflictRename;
            if (option == 2) {
                answer = kConflictOverwrite;
            } else if (option == 1) {
                if (run.askOnConflict) {
                    bool repeat = false;
                    // The answer is kept even without the repeat box ticked, but is reused only
                    // after the box has turned the question off.
                    run.lastAnswer = AskConflict(state->ownerView, output, &repeat);
                    if (repeat)
                        run.askOnConflict = false;
                }
                answer = run.lastAnswer;
            }
            // A file skipped this way appears in neither list of the report, unlike one that
            // couldn't be loaded.
            if (answer == kConflictSkip)
                continue;
            if (answer == kConflictRename) {
                // Takes the first free number: with "song.mp3" and "song_1.mp3" present the output
                // becomes "song_2.mp3".
                for (int n = 1;; ++n) {
                    output = MakeOutputPath(folder, title + "_" + std::to_string(n), outExt);
                    if (!PathExists(output))
                        break;
                }
                // The number makes the path longer than the one checked above, so the limit is
                // tested again.
                if (output.size() > kBatchMaxPathBytes)
                    return kBatchFailed;
            }
        }

        LCutListAudio opened;
        FileLoadRequest request;
        request.path = source;
        request.sound = &opened;
        const bool raw = sourceExt == ".raw", vox = sourceExt == ".vox";
        // Only the two headerless types may bring up a question about their settings; the others
        // load without one.
        request.promptSettings = raw ? run.askRaw : vox ? run.askVox : false;
        const int loaded = LoadAudioFileIntoCutList(task, &request);
        if (raw)
            run.askRaw = request.promptSettings;
        if (vox)
            run.askVox = request.promptSettings;
        if (loaded != kLoadDone) {
            // A cancelled load ends the run only if the task itself was cancelled. Otherwise, as
            // when just this file's load was called off, the file is listed as skipped and the run
            // goes on.
            if (loaded == kLoadCancelled && task && task->IsCancelled())
                return kBatchCancelled;
            if (report)
                report->skipped.push_back(source);
            continue;
        }
        if (task && task->IsCancelled())
            return kBatchCancelled;

        auto document = std::make_unique<BatchDocument>(source.c_str(), opened);
        // The document has its own sound by now, so the loaded list is released before the
        // commands run.
        opened.Clear();
        // Each file starts fully selected, so commands act on the whole sound until one of them
        // changes the selection.
        document->doc.selectionStart = 0;
        document->doc.selectionEnd = document->Sound().GetLength();
        document->doc.cursor = 0;
        TagSet tags;
        // Read before anything is written: when the output replaces the source, the tags would
        // afterwards come from the new file.
        ReadFileTags(&tags, source.c_str());

        for (const CommandDataItem& item : state->commands) {
            if (task && task->IsCancelled())
                return kBatchCancelled;
            const int status = RunCommand(task, *document, item, *state);
            if (status == kBatchCancelled)
                return kBatchCancelled;
            // One failing command ends the run for all remaining files, and this file isn't
            // written. Outputs of earlier files stay.
            if (status != kBatchDone)
                return kBatchFailed;
        }
        if (task && task->IsCancelled())
            return kBatchCancelled;

        if (IsTranscriptExtension(outExt.c_str())) {
            std::string text;
            std::vector<SrtSegment> segments;
            const int status = Transcribe(task, run, document->Sound(), &text, &segments);
            if (status != kBatchDone)
                return status;
            if (WriteTranscriptFile(task, output.c_str(), text, segments) != kBatchDone)
                return kBatchFailed;
        } else {
            SaveRequest save;
            save.sound = &document->Sound();
            save.path = output;
            save.sourcePath = source;
            save.sourceFormat = request.format;
            save.owner = state->ownerView;
            const int saved = SaveSoundAsFile(task, &save);
            if (saved == kSaveSoundCancelled)
                return kBatchCancelled;
            if (saved != kSaveSoundDone)
                return kBatchFailed;
            // The save request may come back with another path, so the tag and the report use that
            // one and not the name chosen above.
            output = save.path;
            WriteEncodedByTag(output.c_str(), &tags);
        }
        if (report)
            report->written.push_back(output);
    }

    // The chosen folder is shown once, after the last file, and only if the run got this far;
    // early returns and previews don't open it.
    const bool sameFolderOff = SettingText("BatchConverter", "SameOutputFolder") == "0";
    if (sameFolderOff && !state->previewOnly)
        ShowFileInFolder(run.defaultFolder.c_str());
    if (state->previewOnly)
        return kBatchDone;
    // Counts the run under a name such as "Batch.same" or "Batch.mp3". The index is checked once
    // more because with an empty file list the loop never tested it.
    IncrementUsageCounter(
        ("Batch" + std::string(sameFormat ? ".same"
                                          : (formatIndex >= 0 && size_t(formatIndex) < kBatchOutputFormatCount
                                                 ? kBatchOutputFormats[formatIndex]
                                                 : "")))
            .c_str());
    return kBatchDone;
}
