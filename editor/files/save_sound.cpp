/*
 * Saves a sound to a file in the format its extension names. SaveSoundAsFile does the work in
 * order: refuse an empty sound or too long a name, reduce the channels if the format takes fewer,
 * check that the format can be written, get enough disk space, then hand the stream to
 * SaveSourceToFile. The functions above it answer what that path needs to know about formats,
 * channels and FLAC seek points and cues. Frame positions go through milliseconds to reach the
 * FLAC output rate, so they are rounded to that step.
 */
#include "editor/files/save_sound.h"

#include "audio/stream/sound_source.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/save/save_to_file.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/disk_space.h"
#include "audio/stream/channel_convert.h"
#include "core/files/folders.h"
#include "core/files/low_disk_space.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>

#include <cstring>

const char* const kWritableSaveExtensions[26] = {
    ".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r", ".mp3", ".amr", ".ogg", ".opus", ".mpc",
    ".spx",  ".wma", ".aiff", ".aif", ".au", ".gsm", ".raw", ".rss", ".vox", ".m3u", ".pls", ".wpl", ".dct",
};

namespace {

// Compares without regard to case; the entries carry their dot.
bool IsAny(const char* extension, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (strcasecmp(extension, e) == 0)
            return true;
    return false;
}

// From the last '.' after the last separator, with the dot; "" when none.
std::string ExtensionOf(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension, while
    // "x/song.WAV" has ".WAV", its case kept.
    if (dot == std::string::npos || (cut != std::string::npos && dot < cut))
        return {};
    return path.substr(dot);
}

// "a.wav" gives an empty folder, "/a.wav" gives "/" and "/x/a.wav" gives "/x".
std::string FolderOf(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return {};
    if (cut == 0)
        return "/";
    return path.substr(0, cut);
}

int64_t ToMilliseconds(int64_t frames, uint32_t rate)
{
    if (rate == 0)
        return 0;
    // Whole seconds and the rest are scaled apart, which keeps the products small for a long
    // sound. 100000 frames at 44100 give 2 * 1000 + 11800 * 1000 / 44100 = 2267.
    return frames / rate * 1000 + frames % rate * 1000 / rate;
}

int64_t ToFrames(int64_t milliseconds, uint32_t rate)
{
    // MillisecondsToFrames is given a signed rate; one that would not fit gives 0 instead.
    return rate > uint32_t(INT32_MAX) ? 0 : MillisecondsToFrames(milliseconds, int32_t(rate));
}

// Asks before a downmix unless the user said not to for this extension.
// False when the save is refused.
bool ConfirmDownmix(platform::View* owner, const std::string& extension, uint8_t from, uint8_t to)
{
    // One setting for each extension, without its dot: ".ogg" uses "DontAskToDownmixogg".
    std::string name = "DontAskToDownmix" + extension.substr(1);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name.c_str(), "", value);
    if (value[0] && strcmp(value, "0") != 0)
        return true;
    std::string title = "Downmix to " + GetChannelCountText(to) + "?";
    std::string message = "Your audio has " + GetChannelCountText(from) + ", but Klangor can only save up to " +
                          GetChannelCountText(to) + " in " + extension +
                          " format. In order to save to this format, the audio must be downmixed.";
    LMessageBox box(owner, message.c_str(), title.c_str());
    std::strcpy(box.button1, "Downmix to Save");
    std::strcpy(box.button2, "Cancel");
    box.showSuppression = true;
    std::strcpy(box.suppressionText, "Don't ask again for this format");
    // 1 is the downmix button. A ticked box is remembered only after that answer, so cancelling
    // never silences the question.
    if (box.Show() != 1)
        return false;
    if (box.suppressed)
        WriteSettingString(kSettingsCurrentUser, "Settings", name.c_str(), "1");
    return true;
}

} // namespace

std::string GetChannelCountText(uint8_t channels)
{
    switch (channels) {
    case 1:
        return "1 channel (Mono)";
    case 2:
        return "2 channels (Stereo)";
    case 6:
        return "6 channels (5.1 Surround)";
    case 8:
        return "8 channels (7.1 Surround)";
    default:
        return std::to_string(channels) + " channels";
    }
}

// The order of the tests matters: .gsm and .amr are mono even for a stereo sound, so they come
// before the test for 2. Six channels stay 6 in .wav and .flac and become 2 in .mp3; ten become 8
// in .flac.
uint8_t SaveChannelLimit(const char* extension, uint8_t channels)
{
    if (channels == 1)
        return 1;
    if (IsAny(extension, {".gsm", ".amr"}))
        return 1;
    if (channels == 2)
        return 2;
    if (IsAny(extension, {".wav", ".dct", ".aiff", ".aif", ".raw", ".vox"}))
        return channels;
    // FLAC, Vorbis, AAC and Apple Lossless all lay out up to eight channels.
    if (IsAny(extension, {".au", ".m4a", ".m4r", ".aac", ".caf", ".flac", ".ogg"}))
        return channels < 8 ? channels : 8;
    return 2;
}

// The listed formats are reduced without a question: a 6-channel sound saved as .mp3 simply
// becomes stereo.
bool SaveAsksBeforeDownmix(const char* extension)
{
    return !IsAny(extension,
                  {".wav", ".aiff", ".aif", ".au", ".raw", ".rss", ".vox", ".dct", ".mp3", ".mov"});
}

bool IsWritableSaveExtension(const char* extension)
{
    for (const char* e : kWritableSaveExtensions)
        if (strcasecmp(extension, e) == 0)
            return true;
    return false;
}

// Spreads at most 100 seek points over the output, a whole number of 4096-frame blocks apart. 60
// seconds at 44100 Hz make 2646000 / 4096 = 645 blocks, so 100 points stand 645 / 100 * 4096 =
// 24576 frames apart; under one block gives a count of 1 and a distance of 0.
void FlacSeekHints(int64_t frames, uint32_t soundRate, uint32_t outputRate, uint32_t* count, uint32_t* distance)
{
    int64_t blocks = ToFrames(ToMilliseconds(frames, soundRate), outputRate) / 4096;
    int64_t n = blocks < 1 ? 1 : blocks > 100 ? 100 : blocks;
    *count = uint32_t(n);
    *distance = uint32_t(blocks / n * 4096);
}

std::vector<int64_t> FlacCuePositions(const std::vector<int64_t>& positions, int64_t frames, uint32_t soundRate,
                                      uint32_t outputRate)
{
    int64_t end = ToFrames(ToMilliseconds(frames, soundRate), outputRate);
    std::vector<int64_t> kept;
    for (int64_t p : positions) {
        int64_t at = ToFrames(ToMilliseconds(p, soundRate), outputRate);
        // Positions at or past the end are dropped. Only neighbours are compared, so repeats are
        // all removed when the input is in order; at 44100 Hz positions 0 and 20 both fall in
        // millisecond 0 and become one.
        if (at < end && (kept.empty() || kept.back() != at))
            kept.push_back(at);
    }
    return kept;
}

uint32_t FlacOutputRate(uint32_t soundRate)
{
    FlacEncoderSettings s;
    ReadFlacEncoderSettings(&s, soundRate, 2, true);
    // A stored rate the writer could not use is the sound's own.
    return s.sampleRate == 0 || s.sampleRate > 0x7FFFFFFF ? soundRate : s.sampleRate;
}

int SaveSoundAsFile(LTaskContext* task, SaveRequest* request)
{
    const LCutListAudio* sound = request->sound;
    // An empty sound fails without a message.
    if (!sound || sound->SegmentCount() == 0 || sound->GetLength() <= 0)
        return kSaveSoundFailed;
    const std::string extension = ExtensionOf(request->path);
    // A name the file system refuses for its length is the folder's limit:
    // said with the folder, before anything is written.
    if (IsPathTooLong(request->path.c_str())) {
        // A null task means no message, here and at the later failures.
        if (task) {
            std::string text = "Unable to create file \"" + std::string(GetFileNamePart(request->path.c_str())) +
                               "\" in the folder \"" + FolderOf(request->path) +
                               "\": the name is too long for that folder. Choose a shorter name or folder.";
            task->ShowMessage(text.c_str());
        }
        return kSaveSoundFailed;
    }

    LSoundSource stream;
    CreateCutListSource(stream, *sound);
    uint8_t channels = stream->GetChannels();
    uint8_t limit = SaveChannelLimit(extension.c_str(), channels);
    // Done before the FLAC hints and the writer are set up, as they take length and channel count
    // from the stream. Refusing the downmix counts as a failure, not a cancel.
    if (limit < channels) {
        if (SaveAsksBeforeDownmix(extension.c_str()) && !ConfirmDownmix(request->owner, extension, channels, limit))
            return kSaveSoundFailed;
        LSoundSource converted;
        ChannelConvertProcess(limit).CreateStream(converted, stream);
        stream = converted;
    }
    const uint32_t rate = uint32_t(sound->GetRate());
    const bool flac = strcasecmp(extension.c_str(), ".flac") == 0;
    // The hints go with this file's writer, not into the settings every
    // other FLAC writer (an upload, a later save) would read.
    uint32_t seekCount = 0, seekDistance = 0;
    if (flac)
        FlacSeekHints(stream->GetLength(), rate, FlacOutputRate(rate), &seekCount, &seekDistance);

    bool writable = IsWritableSaveExtension(extension.c_str());
    char component[260];
    GetSaveFormatComponent(component, extension.c_str());
    // These formats depend on a program that findProgram must locate. If it can't, or no finder is
    // registered, writable turns false and no writer is started.
    if (writable && component[0] && IsAny(extension.c_str(), {".mp3", ".ogg", ".mpc", ".mpp", ".spx", ".amr"})) {
        const LSaveWriterFactories& factories = GetSaveWriterFactories();
        std::string program;
        writable = factories.findProgram && factories.findProgram(component, program);
    }

    // Free space for the whole sound as 32-bit samples.
    std::string folder = FolderOf(request->path);
    auto warn = [request](const char* title, const char* message) {
        LMessageBox box(request->owner, message, title);
        box.style = 0;
        box.Show();
    };
    // Repeats until the folder has room. Answer 0, or no dialog to ask with, gives up; 3 picks
    // another path, whose folder is checked next; any other answer checks the same folder again.
    for (;;) {
        std::string message = "Cannot save the file \"" + request->path +
                              "\" because there is not enough free disk space. Please try saving the file to a "
                              "different location or making more space by removing unwanted files then try again.";
        if (HasEnoughDiskSpace(folder.c_str(), sound->GetLength(), sound->GetChannels(), warn, message.c_str()))
            break;
        std::unique_ptr<LLowDiskSpaceDialog> dialog;
        if (request->lowDiskDialog)
            dialog = request->lowDiskDialog(folder.c_str(), "Save Failed",
                                            "Save failed due to insufficient free space.");
        int answer = dialog ? HandleLowDiskSpace(dialog.get()) : 0;
        if (answer == 0)
            return kSaveSoundFailed;
        if (answer == 3) {
            // The filter holds embedded zeros, so the string is built with its full size; from the
            // bare pointer it would stop after "Wave (*.wav)".
            static const char kWaveFilter[] = "Wave (*.wav)\0*.wav\0";
            std::string chosen = request->path;
            std::string chosenFolder = folder;
            int32_t group = 0;
            if (!ShowSaveFileDialog(request->owner, &chosen, "Save Select Region As", &chosenFolder,
                                    std::string(kWaveFilter, sizeof kWaveFilter).c_str(), extension.c_str(),
                                    &group))
                return kSaveSoundFailed;
            request->path = chosen;
            folder = FolderOf(chosen);
        }
    }

    LSaveOptions options;
    options.title = "Saving file...";
    // The document's own record: the source's name may lead elsewhere by now.
    const LSampleFormat source = request->sourceFormat;
    options.sourceFormat = source;
    options.limit = 1;
    // makeSink captures cues by reference, so the vector must live until SaveSourceToFile has
    // returned.
    std::vector<int64_t> cues;
    if (writable && flac) {
        if (request->writeCueSheet)
            cues = FlacCuePositions(request->cuePositions, sound->GetLength(), rate, FlacOutputRate(rate));
        // Read after any downmix, so the encoder gets the count the stream delivers.
        uint8_t outChannels = stream->GetChannels();
        options.makeSink = [&cues, rate, outChannels, source, seekCount, seekDistance](LSoundSink* out,
                                                                                       const char* tempPath) {
            const LSaveWriterFactories& factories = GetSaveWriterFactories();
            if (factories.flac)
                factories.flac(out, tempPath, rate, outChannels, cues.data(), cues.size(), source, seekCount,
                               seekDistance);
            else
                out->Reset();
        };
    }
    // Starts as the failure that an unwritable format falls through to, since SaveSourceToFile is
    // then not called.
    LSaveResult result = kSaveCannotCreate;
    if (writable)
        result = SaveSourceToFile(task, stream.Get(), request->path.c_str(), options);
    switch (result) {
    case kSaveDone:
        return kSaveSoundDone;
    case kSaveCancelled:
        return kSaveSoundCancelled;
    case kSaveWriteFailed:
        // A write that failed part way (a full or failing disk) is told here:
        // every caller would otherwise leave the user thinking it was saved.
        if (task) {
            std::string text = "Unable to write file \"" + request->path + "\". The file was not saved.";
            task->ShowMessage(text.c_str());
        }
        return kSaveSoundFailed;
    case kSaveCannotCreate:
        break;
    }
    if (task) {
        std::string text = "Unable to create file \"" + request->path + "\" for saving.";
        task->ShowMessage(text.c_str());
    }
    return kSaveSoundFailed;
}
