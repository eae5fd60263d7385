/*
 * Opens a sound file by its extension, trying one stage after another until a stream has status
 * kStreamOk. OpenSoundFile starts with the readers that need no temporary file, then reserves a
 * temporary WAV for the decoders, and last asks the codec component. OpenSoundFileForEffect puts
 * the component's sample ring in front of that for names outside our own readers' list. The stages
 * are function pointers in gStages, and a null one is passed over. Between stages the state
 * travels in out: a stage that fails leaves its status there, and the failure message is chosen
 * from it.
 */
#include "audio/io/open/open_sound_file.h"

#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/flac/flac_decoder.h"
#include "audio/io/wave/temp_wave_file.h"
#include "audio/io/wave/wave_file.h"
#include "audio/stream/stream_time.h"
#include "core/files/app_folders.h"
#include "core/files/file_lock.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <strings.h>

namespace {

// The one table every open here reads. SetOpenStages replaces it whole, so a caller changing a
// single stage starts from a copy of GetOpenStages.
LOpenStages gStages = DefaultOpenStages();
LOpenMessageBoxFunction gMessageBox = nullptr;

constexpr const char* kProductName = "Klangor";
constexpr const char* kFormatsPage = "https://www.klangor.example/formats";
constexpr const char* kCodecsPage = "https://www.klangor.example/codecs";

// Read only by IsOpenableVideoExtension; the opens below choose their stages without it.
const char* const kVideoExtensions[] = {
    ".264",    ".3g2",   ".3gp",   ".3gpp", ".amv",    ".asf",  ".asx", ".avi",  ".bik",  ".dat",
    ".dav",    ".div",   ".divx",  ".dv",   ".dvr-ms", ".evo",  ".f4v", ".flc",  ".flv",  ".gif",
    ".h264",   ".hevc",  ".hdmov", ".k3g",  ".kmv",    ".m1v",  ".m2p", ".m2t",  ".m2ts", ".m2v",
    ".m4v",    ".mjpeg", ".mkv",   ".mod",  ".moov",   ".mov",  ".mp4", ".mp4v", ".mpe",  ".mpeg",
    ".mpg",    ".mqv",   ".mts",   ".mtv",  ".mxf",    ".nsv",  ".nut", ".ogg",  ".ogm",  ".ogv",
    ".prores", ".rm",    ".rmvb",  ".rv",   ".swf",    ".thp",  ".tod", ".ts",   ".ts4",  ".vob",
    ".vro",    ".webm",  ".wmv",   ".wtv",  ".xmv",    ".xvid", ".y4m"};

// Names our own readers and decoders take before the codec component; every
// other name goes to the component's sample ring first, so the same bytes open
// alike whatever they are called.
const char* const kOwnReaderExtensions[] = {
    ".aif", ".aifc", ".aiff", ".amr", ".au",   ".aud", ".aup", ".cvnp", ".dart", ".dct",
    ".ds2", ".flac", ".gsm",  ".mid", ".midi", ".moh", ".mp3", ".mpc",  ".opus", ".qcp",
    ".raw", ".rcd",  ".rec",  ".sd2", ".smf",  ".snd", ".spx", ".voc",  ".vox",  ".wav"};

// The key must already be lower case, as GetOpenExtensionKey makes it: the comparison is exact,
// and ".WAV" would count as a name for the ring.
bool TakesTheSampleRingFirst(const char* key)
{
    for (const char* k : kOwnReaderExtensions)
        if (strcmp(key, k) == 0)
            return false;
    return true;
}

bool Is(const char* key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (strcmp(key, k) == 0)
            return true;
    return false;
}

// A stage that is not built leaves out as it is: its status is still the
// verdict of the last stage that looked at the file.
void CallOpener(LOpenStages::Opener fn, LSoundSource& out, const char* path)
{
    if (fn)
        fn(out, path);
}

// Without an opener out keeps its earlier status, so callers can read the status afterwards either
// way.
void OpenTempWave(LSoundSource& out, const char* tempPath)
{
    if (gStages.tempWave)
        gStages.tempWave(out, tempPath);
}

// Reserves "Temp%d.wav" by an exclusive lock on its ".lck"; a stale unlocked
// WAV is deleted and its name reused.
void ReserveTempWave(LLockFile& lock, std::string& temp, const char* hint)
{
    // The hint counts only by its folder; where that is empty or does not exist, the caches folder
    // is used.
    std::string folder = GetFolderOfPath(hint);
    if (folder.empty() || !FileExists(folder.c_str()))
        GetCachesFolder(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (int n = 1;; n++) {
        temp = folder + "Temp" + std::to_string(n) + ".wav";
        // The lock comes before the look at the WAV. The other way round, two opens could both
        // find the same name free and write into one file.
        if (!lock.Acquire(temp.c_str()))
            continue;
        // No file is created here: the name alone is reserved, and the decoder makes the WAV.
        if (access(temp.c_str(), F_OK) != 0)
            return;
        // The WAV can still be in use after the open that made it let go of its ".lck", so it is
        // tested for a lock of its own. One that is locked or cannot be deleted is left alone and
        // the next number tried.
        if (!IsFileLocked(temp.c_str()) && unlink(temp.c_str()) == 0)
            return;
    }
}

// A cancelled open keeps nothing a stage wrote into the reserved WAV.
int DropTempWave(const std::string& temp)
{
    unlink(temp.c_str());
    return kOpenCancelled;
}

// Answers kOpenCancelled only when the settings dialog is refused. The -1 says nothing of success:
// FirstStage goes on to read that from the status of out.
int RunRawOpen(LSoundSource& out, LOpenTaskContext* ctx, const char* path, const char* section, bool vox)
{
    // The saved settings are used as they are unless the dialog runs, which may change this copy
    // before the opener gets it.
    RawAudioSettings s = ReadRawAudioSettings(section);
    if (ctx && ctx->Interactive() && gStages.rawDialog && !gStages.rawDialog(ctx->Owner(), &s, section, vox))
        return kOpenCancelled;
    if (gStages.raw)
        gStages.raw(out, path, s);
    return -1;
}

// Opens the decoder's raw output with fixed settings, leaving "RawAudio" as it was.
void OpenDecodedRaw(LSoundSource& out, const char* tempPath, int32_t rate)
{
    RawAudioSettings saved = ReadRawAudioSettings(kRawAudioSection);
    // The two match-source flags still come from the saved settings; rate, channels and codec are
    // replaced in this copy only, and nothing is written back.
    RawAudioSettings fixed = saved;
    fixed.sampleRate = rate;
    fixed.channels = 1;
    fixed.codec = 3;
    if (gStages.raw)
        gStages.raw(out, tempPath, fixed);
}

// 0 opened, 1 cancelled, -1 go on to the codec component.
int DecodeThenOpen(LSoundSource& out, LTaskContext* ctx, LOpenStages::Decoder decoder, const char* path,
                   const char* temp)
{
    // Cancelling is looked at before the decoder and again after it, so a decoder that finishes in
    // spite of a cancel does not get its WAV opened.
    if (ctx->IsCancelled())
        return kOpenCancelled;
    // A missing decoder counts as a failed one and sends the file on to the codec component.
    int r = decoder ? decoder(ctx, path, temp) : kOpenFailed;
    if (r == kOpenCancelled)
        return r;
    if (r != kOpenDone)
        return -1;
    if (ctx->IsCancelled())
        return kOpenCancelled;
    OpenTempWave(out, temp);
    // A decoder can report success and still leave a WAV that does not open; the file then goes on
    // as well, with that WAV's status in out.
    return out->GetStatus() == kStreamOk ? kOpenDone : -1;
}

// Decoders that write into the reserved WAV, or for ".dct" open the file directly. Besides opened,
// cancelled and -1 for the codec component, ".spx" and ".dart" can answer kOpenFailed, on which
// OpenSoundFile stops without asking the component. Names without an entry here, ".mp4" for one,
// get -1 at the end.
int ThirdStage(LSoundSource& out, LOpenTaskContext* ctx, const char* key, const char* path, const char* temp)
{
    if (strcmp(key, ".dct") == 0) {
        if (gStages.dct)
            gStages.dct(out, ctx, path);
        return out->GetStatus() == kStreamOk ? kOpenDone : -1;
    }
    if (strcmp(key, ".dart") == 0) {
        // Any result but kOpenDone goes back unchanged, so a failed rewrap ends the whole open.
        int r = gStages.dart ? gStages.dart(ctx, path, temp) : kOpenFailed;
        if (r != kOpenDone)
            return r;
        // The rewrap is TrueSpeech, which only the codec component reads: it
        // decodes the rewrap into a second temporary WAV, which the stream
        // deletes when it goes away; the rewrap goes now.
        LLockFile lock;
        std::string decoded;
        // Passing temp as the hint puts the second WAV in the folder of the first. The first name
        // is still locked by OpenSoundFile, so the two cannot be the same.
        ReserveTempWave(lock, decoded, temp);
        r = gStages.component ? gStages.component(out, ctx, temp, decoded.c_str()) : kOpenFailed;
        unlink(temp);
        // Both files are gone after a cancel: the rewrap was deleted just above, the decoded WAV
        // goes here.
        if (r == kOpenCancelled)
            return DropTempWave(decoded);
        return r == kOpenDone && out->GetStatus() == kStreamOk ? kOpenDone : -1;
    }
    if (strcmp(key, ".spx") == 0) {
        // Without the Speex library the decoder program is the one way left;
        // with neither there is nothing to install.
        if (!gStages.speex)
            return gStages.codecProgram ? DecodeThenOpen(out, ctx, gStages.codecProgram, path, temp)
                                        : kOpenFailed;
        int r = gStages.speex(ctx, path, temp);
        if (r == kOpenCancelled)
            return r;
        // When the library cannot decode the file, the decoder program gets a try at the same
        // temporary WAV; only if that fails too does the file go on to the component.
        if (r != kOpenDone) {
            r = DecodeThenOpen(out, ctx, gStages.codecProgram, path, temp);
            return r;
        }
        if (ctx->IsCancelled())
            return kOpenCancelled;
        OpenTempWave(out, temp);
        return out->GetStatus() == kStreamOk ? kOpenDone : -1;
    }
    // The containers FFmpeg reads (Ogg, ASF) go on to the codec component.
    if (Is(key, {".rec", ".rcd", ".mpc", ".sd2"}))
        return DecodeThenOpen(out, ctx, gStages.codecProgram, path, temp);
    if (strcmp(key, ".opus") == 0) {
        int r = gStages.opus ? gStages.opus(ctx, path, temp) : kOpenFailed;
        if (r == kOpenCancelled)
            return r;
        if (r == kOpenDone)
            OpenTempWave(out, temp);
        return r == kOpenDone && out->GetStatus() == kStreamOk ? kOpenDone : -1;
    }
    if (strcmp(key, ".amr") == 0) {
        if (!gStages.amr || gStages.amr(ctx, path, temp) != kOpenDone)
            return -1;
        // An empty output file counts as a failed decode, even when the decoder reported success.
        struct stat st;
        if (stat(temp, &st) != 0 || st.st_size == 0)
            return -1;
        // The decoded samples are opened as raw audio, so the rate has to be given here.
        OpenDecodedRaw(out, temp, 8000);
        return out->GetStatus() == kStreamOk ? kOpenDone : -1;
    }
    if (strcmp(key, ".ds2") == 0) {
        // The decoder reports the rate of what it wrote, and the raw open needs it.
        int32_t rate = 0;
        int r = gStages.dss ? gStages.dss(ctx, path, temp, &rate) : kOpenFailed;
        if (r == kOpenCancelled)
            return r;
        if (r != kOpenDone)
            return -1;
        OpenDecodedRaw(out, temp, rate);
        return out->GetStatus() == kStreamOk ? kOpenDone : -1;
    }
    return -1;
}

// Decoders that choose their own WAV: 0 opened, 1 cancelled, -1 go on.
int NamedDecodeThenOpen(LSoundSource& out, LTaskContext* ctx, LOpenStages::NamedDecoder decoder,
                        const char* path)
{
    // The WAV's name comes from the decoder, not from ReserveTempWave, because these decoders run
    // in the first stage, before a name is reserved.
    if (!decoder)
        return -1;
    std::string wave;
    int r = decoder(ctx, path, &wave);
    if (r == kOpenCancelled)
        return r;
    // Success without a file name leaves nothing to open and counts as a failure.
    if (r != kOpenDone || wave.empty())
        return -1;
    OpenTempWave(out, wave.c_str());
    return out->GetStatus() == kStreamOk ? kOpenDone : -1;
}

// The first stage; -1 when the key has no entry or its opener failed.
int FirstStage(LSoundSource& out, LOpenTaskContext* ctx, const char* key, const char* path, bool quiet)
{
    // ".wav" is the one format here opened by a direct call, so SetOpenStages cannot replace its
    // reader.
    if (strcmp(key, ".wav") == 0)
        OpenWaveFile(out, path);
    else if (strcmp(key, ".mp3") == 0)
        CallOpener(gStages.mp3, out, path);
    else if (Is(key, {".aif", ".aiff", ".aifc"}))
        CallOpener(gStages.aiff, out, path);
    else if (strcmp(key, ".au") == 0)
        CallOpener(gStages.au, out, path);
    else if (strcmp(key, ".aup") == 0) {
        if (gStages.aup)
            gStages.aup(out, ctx, path);
    } else if (strcmp(key, ".gsm") == 0)
        CallOpener(gStages.gsm, out, path);
    else if (strcmp(key, ".flac") == 0) {
        CallOpener(gStages.flac, out, path);
        // Only the part before a change of format is open: say so (not in a
        // quiet open, which waits for nobody: the stream keeps the change, and
        // the document's window says it on its message bar), then use it.
        const std::string part = PartOpenedMessage(out);
        // The text is empty unless the status is kStreamPartOpened and the stream is a FlacSource,
        // which is what makes the static_cast below valid.
        if (!part.empty()) {
            if (!quiet)
                ctx->ShowMessage(part.c_str());
            // Without this the check at the end of the function would take the part for a failure
            // and hand the file to the later stages.
            static_cast<FlacSource*>(out.Get())->SetReaderStatus(kStreamOk);
        }
    }
    else if (strcmp(key, ".vox") == 0) {
        // Anything but a cancel falls through to the status check at the end.
        if (RunRawOpen(out, ctx, path, kVoxAudioSection, true) == kOpenCancelled)
            return kOpenCancelled;
    } else if (strcmp(key, ".qcp") == 0) {
        return NamedDecodeThenOpen(out, ctx, gStages.qcp, path);
    } else if (strcmp(key, ".voc") == 0) {
        CallOpener(gStages.voc, out, path);
        // Not a Creative Voice file: perhaps an RCA one.
        if (out->GetStatus() == kStreamWrongSignature)
            return NamedDecodeThenOpen(out, ctx, gStages.rcaVoc, path);
    } else if (Is(key, {".raw", ".snd"})) {
        if (RunRawOpen(out, ctx, path, kRawAudioSection, false) == kOpenCancelled)
            return kOpenCancelled;
    } else if (strcmp(key, ".moh") == 0)
        CallOpener(gStages.moh, out, path);
    else if (Is(key, {".mid", ".midi", ".smf"})) {
        if (gStages.midi)
            gStages.midi(out, ctx, path);
    } else if (strcmp(key, ".aud") == 0)
        CallOpener(gStages.aud, out, path);
    else
        return -1;
    // A reader that failed is not the end: a ".mp3" its opener rejects still goes on to the codec
    // component, with the status of the failure left in out.
    return out->GetStatus() == kStreamOk ? kOpenDone : -1;
}

} // namespace

// Fills in only the temporary WAV opener and the codec component; the other stages stay as
// LOpenStages starts them until SetOpenStages brings them in.
LOpenStages DefaultOpenStages()
{
    LOpenStages stages;
    stages.tempWave = OpenTempWaveFile;
    stages.component = OpenWithCodecComponent;
    return stages;
}

void SetOpenStages(const LOpenStages& stages)
{
    gStages = stages;
}
// A reference to the live table: it shows whatever a later SetOpenStages puts there.
const LOpenStages& GetOpenStages()
{
    return gStages;
}
void SetOpenMessageBoxFunction(LOpenMessageBoxFunction show)
{
    gMessageBox = show;
}

// Lets one message through for each time the flag is set. The flag is reached through a pointer,
// so whoever else holds it sees that the message is spent; a null pointer silences the context.
void LOpenMessageContext::ShowMessage(const char* text)
{
    if (!allowed_ || !*allowed_)
        return;
    // The flag is cleared below even when no message box function is set.
    if (gMessageBox)
        gMessageBox(owner_, kProductName, text);
    *allowed_ = false;
}

// The section decides the defaults: 8000 Hz and codec 0 for kVoxAudioSection, 44100 Hz and codec 3
// for every other one; both default to one channel.
RawAudioSettings ReadRawAudioSettings(const char* section)
{
    bool vox = strcmp(section, kVoxAudioSection) == 0;
    RawAudioSettings s;
    s.sampleRate = ReadSettingInt(section, "SampleRate", vox ? 8000 : 44100);
    s.channels = uint8_t(ReadSettingInt(section, "Channels", 1));
    // Catches a stored 0 and also values the cast to 8 bits turns into 0, such as 256.
    if (s.channels == 0)
        s.channels = 1;
    s.codec = ReadSettingInt(section, "Codec", vox ? 0 : 3);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, "MatchSourceChannels", "", text);
    // Any text that does not begin with '0' switches the flag on; a missing or empty value leaves
    // it off.
    s.matchSourceChannels = text[0] && text[0] != '0';
    ReadSettingString(kSettingsCurrentUser, section, "MatchSourceSampleRate", "", text);
    s.matchSourceSampleRate = text[0] && text[0] != '0';
    return s;
}

void WriteRawAudioSettings(const RawAudioSettings& s, const char* section)
{
    char text[32];
    snprintf(text, sizeof text, "%d", s.sampleRate);
    WriteSettingString(kSettingsCurrentUser, section, "SampleRate", text);
    // 0 channels are stored as 1, the same rule the reading side keeps.
    snprintf(text, sizeof text, "%d", s.channels ? s.channels : 1);
    WriteSettingString(kSettingsCurrentUser, section, "Channels", text);
    snprintf(text, sizeof text, "%d", s.codec);
    WriteSettingString(kSettingsCurrentUser, section, "Codec", text);
    WriteSettingString(kSettingsCurrentUser, section, "MatchSourceChannels",
                       s.matchSourceChannels ? "1" : "0");
    WriteSettingString(kSettingsCurrentUser, section, "MatchSourceSampleRate",
                       s.matchSourceSampleRate ? "1" : "0");
}

// Expects the extension with its dot and takes it in any case; null is no video.
bool IsOpenableVideoExtension(const char* extension)
{
    for (const char* v : kVideoExtensions)
        if (extension && strcasecmp(extension, v) == 0)
            return true;
    return false;
}

void GetOpenExtensionKey(char out[260], const char* path)
{
    GetFileExtension(out, path);
    // Only the ASCII letters are changed, whatever the locale; the bytes of other letters in a
    // UTF-8 name stay as they are. The stages compare keys exactly and rely on this.
    for (char* p = out; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
}

// Builds a general text from the status first, then lets the extension replace it where there is
// more to say; the last text written is the one shown. tempPath is the reserved WAV, used where a
// decoder's output is what failed.
void ShowOpenFailureMessage(LTaskContext* ctx, const LSoundSource& failed, const char* path,
                            const char* tempPath)
{
    // An empty stream has no status to ask for and is reported as 1.
    unsigned status = failed.IsEmpty() ? 1u : failed->GetStatus();
    char key[260];
    GetOpenExtensionKey(key, path);
    char text[1024];
    if (status == kStreamCannotOpen)
        FormatToBuffer(text, sizeof text,
                       "Cannot open the file \"%s\". Check it exists and you have read access.", path);
    else if (status == kStreamBadFormat)
        FormatToBuffer(text, sizeof text, "Cannot open the file \"%s\" because it is corrupt.", path);
    else
        FormatToBuffer(
            text, sizeof text,
            "Error: %u. Cannot open the file \"%s\". It is possible the file format is not supported by "
            "Klangor. See \"%s\" for more information.",
            status, path, kFormatsPage);

    char name[260];
    LWaveFormatReader reader;
    // A wrong signature on a ".wav" is taken as a codec that is not installed, so the text names
    // the format found in the file. Other failures of a ".wav" keep the general text.
    if (strcmp(key, ".wav") == 0 && status == kStreamWrongSignature) {
        GetWaveFormatName(reader, name, path);
        if (strcmp(name, kUnknownWaveFormatName) == 0)
            FormatToBuffer(
                text, sizeof text,
                "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed. See "
                "\"%s\" for more information.",
                path, name, kCodecsPage);
        else
            FormatToBuffer(
                text, sizeof text,
                "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed. See "
                "\"%s\" to find out if this codec is supported in this product on OS X.",
                path, name, kCodecsPage);
    } else if (strcmp(key, ".mp3") == 0)
        FormatToBuffer(
            text, sizeof text,
            "Cannot open the file \"%s\". It is possibly either corrupt or not a true layer-3 MPEG file.",
            path);
    else if (strcmp(key, ".cda") == 0)
        FormatToBuffer(
            text, sizeof text,
            "Error: %u. Cannot open the file \"%s\". Please check your CD for scratches, or if the CD "
            "player is still working.",
            status, path);
    else if (Is(key, {".mid", ".midi", ".smf"}))
        FormatToBuffer(text, sizeof text, "Unable to decode MIDI file.");
    else if (strcmp(key, ".dct") == 0 && status == 6)
        FormatToBuffer(
            text, sizeof text,
            "Cannot open the file \"%s\" because it is encrypted.\r\n\r\nOpen encrypted dictation files "
            "with the Klangor transcription program.",
            path);
    else if ((strcmp(key, ".dct") == 0 && status == kStreamWrongSignature) ||
             Is(key, {".oga", ".ogg", ".flac", ".wma", ".wmv", ".act", ".rec", ".rcd", ".shn", ".mpc"})) {
        if (status == kStreamWrongSignature) {
            // The format is read from the temporary WAV, not from the file the user chose.
            GetWaveFormatName(reader, name, tempPath);
            FormatToBuffer(
                text, sizeof text,
                "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed. See "
                "\"%s\" to find out if this codec is supported in this product on Mac OS.",
                path, name, kFormatsPage);
        } else if (strcmp(key, ".dct") != 0) {
            FormatToBuffer(
                text, sizeof text,
                "The decoder process failed when decompressing the file \"%s\" to wave format. It is "
                "possible your logon account does not have write access to the folder \"%s\"",
                path, GetFolderOfPath(tempPath).c_str());
        }
    } else if (Is(key, {".aac", ".m4a", ".mp4", ".amr"}))
        FormatToBuffer(
            text, sizeof text,
            "Quicktime was unable to decode the file \"%s\". Please load the file into the Quicktime "
            "Player and verify it plays correctly.",
            path);
    else if (Is(key, {".dss", ".msv", ".dvf"}))
        FormatToBuffer(text, sizeof text,
                       "Cannot open the file \"%s\" because this format is not supported on OS X.", path);
    ctx->ShowMessage(text);
}

// Speaks only while the status is still kStreamPartOpened. Once FirstStage has set it to kStreamOk
// this is empty, and FormatChangeNotice, which ignores the status, still gives the text.
std::string PartOpenedMessage(const LSoundSource& s)
{
    if (s.IsEmpty() || s->GetStatus() != kStreamPartOpened)
        return {};
    return FormatChangeNotice(s);
}

std::string FormatChangeNotice(const LSoundSource& s)
{
    // Any stream that is not a FlacSource, or one without a recorded change, gives an empty text.
    auto* flac = s.IsEmpty() ? nullptr : dynamic_cast<FlacSource*>(s.Get());
    if (!flac || flac->Change().from.empty())
        return {};
    const FlacSource::FormatChange& c = flac->Change();
    char text[512];
    FormatToBuffer(text, sizeof text, "The file changes from %s to %s at %s. Only the part before it was opened.",
                   c.from.c_str(), c.to.c_str(), c.at.c_str());
    return text;
}

// Tries the first stage, the decoders and the codec component in that order. out begins as a null
// source instead of empty, so its status can be read even when no stage touches it.
int OpenSoundFile(LSoundSource& out, const char* path, LOpenTaskContext* ctx, bool quiet,
                  const char* tempFolderHint)
{
    char key[260];
    GetOpenExtensionKey(key, path);
    // Until a stage says otherwise: a file nobody can read, or one no stage claims.
    out =
        LSoundSource(new LNullSoundSource(access(path, R_OK) == 0 ? kStreamUnsupported : kStreamCannotOpen));
    // A file opened here needs no temporary WAV, so none is reserved before this has failed.
    int r = FirstStage(out, ctx, key, path, quiet);
    if (r == kOpenDone || r == kOpenCancelled)
        return r;

    // The ".lck" lives only as long as this call; LLockFile removes it on every return.
    LLockFile lock;
    std::string temp;
    ReserveTempWave(lock, temp, tempFolderHint ? tempFolderHint : "");

    r = ThirdStage(out, ctx, key, path, temp.c_str());
    if (r == kOpenCancelled)
        return DropTempWave(temp);
    // The WAV is not deleted on success, since the opened stream may be reading from it.
    if (r == kOpenDone)
        return r;
    // For these two kOpenFailed is final and no message is shown here; a -1 from them goes on
    // below like any other key.
    if (r == kOpenFailed && (strcmp(key, ".spx") == 0 || strcmp(key, ".dart") == 0))
        return kOpenFailed;

    // The codec component has no demuxer for a Dart recording.
    if (strcmp(key, ".cvnp") != 0 && strcmp(key, ".dart") != 0 && gStages.component) {
        // The component gets the same reserved name the decoders had; a failed decode may have
        // left something in that file.
        r = gStages.component(out, ctx, path, temp.c_str());
        if (r == kOpenCancelled)
            return DropTempWave(temp);
        if (r == kOpenDone)
            return r;
    }

    if (!quiet) {
        // out holds the status of the last stage that looked at the file, and the detailed text is
        // chosen by it. It is shown ahead of the general one below.
        if (out.IsEmpty() || out->GetStatus() != kStreamOk)
            ShowOpenFailureMessage(ctx, out, path, temp.c_str());
        char text[260];
        FormatToBuffer(text, sizeof text, "Unable to open file of type '%s'.", key);
        ctx->ShowMessage(text);
    }
    return kOpenFailed;
}

// The open for callers that want no messages of failure: the sample ring first, then OpenSoundFile
// in its quiet form. skipVideo leaves out the ring and starts with the readers.
int OpenSoundFileForEffect(LTaskContext* ctx, LSoundSource& out, const char* path, bool skipVideo)
{
    char key[260];
    GetOpenExtensionKey(key, path);
    if (!skipVideo) {
        if (TakesTheSampleRingFirst(key) && gStages.video) {
            gStages.video(out, ctx, path);
            // Cancelling is asked before the status, so a stream opened while the user cancelled
            // is not reported as opened.
            if (ctx->IsCancelled())
                return kOpenCancelled;
            if (out->GetStatus() == kStreamOk) {
                LSoundTime pos = out->GetPosition(), len = out->GetLength();
                int32_t rate = out->GetRate();
                auto ms = [rate](LSoundTime f) { return FramesToMilliseconds(f, rate); };
                // A stream with less than a millisecond left counts as empty: 20 frames at 44100
                // Hz are 0 ms, the same as position 0, and the file goes on to the other stages.
                if (ms(pos) != ms(len))
                    return kOpenDone;
            }
            // Lets go of the ring's stream before the other stages open the same file.
            out.Reset();
        }
    }
    if (ctx->IsCancelled())
        return kOpenCancelled;
    LOpenTaskContext open(ctx, false, nullptr);
    // The empty hint names no folder, so a temporary WAV goes to the caches folder.
    return OpenSoundFile(out, path, &open, true, "");
}
