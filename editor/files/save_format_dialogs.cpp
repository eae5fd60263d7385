/*
 * Decides whether a save in a given format must ask for encoder settings, and opens the window
 * that asks. ShowSaveFormatOptionsDialog looks the extension up in a table, loads the stored
 * settings, returns early when they pass SaveFormatSettingsPass and the caller does not insist,
 * and otherwise runs a modal window. MP3, raw/VOX and the podcast feed have windows of their own;
 * the other titled formats share SaveFormatOptionsDialog, a frame around a page made by the
 * installed panel maker. Pages edit records that live in the caller or in the dispatch function,
 * so those must outlast the window. The WAV record is the one the frame's confirm callback writes
 * to disk, under a file lock.
 */
#include "editor/files/save_format_dialogs.h"

#include "core/formats/rounding.h"
#include "editor/files/save_pages/aac_save_settings_page.h"
#include "editor/files/save_pages/alac_save_settings_page.h"
#include "editor/files/save_pages/au_save_settings_page.h"
#include "editor/files/save_pages/quick_time_save_settings_page.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"

#include "audio/io/ffmpeg/movie_audio_sink.h"
#include "audio/io/save/source_format.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave/wave_sink.h"
#include "core/files/app_folders.h"
#include "core/files/file_lock.h"
#include "core/text/paths.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/layout/layout_cells.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Columns are extension, title, width and height in points, and the id of Restore Defaults. A null
// title marks a format with nothing to ask: the dispatch reports success without opening a window.
// The id must match the one the builder gives its button, because OnCommand compares against it.
const SaveFormatDialogInfo kDialogs[] = {
    {".wav", "Wave Encoder Options", 560, 267, 104},
    {".mp3", "MP3 Encoder Options", 560, 603, 103},
    {".wma", "WMA Encoder Options", 560, 163, 103},
    {".au", "AU Encoder Options", 560, 171, 103},
    {".aiff", "AIFF Encoder Options", 560, 243, 104},
    {".aif", "AIFF Encoder Options", 560, 243, 104},
    {".aifc", "AIFF Encoder Options", 560, 243, 104},
    {".gsm", nullptr, 0, 0, 0},
    {".vox", kRawEncoderOptionsTitle, 560, 171, kRawRestoreDefaultsId},
    {".raw", kRawEncoderOptionsTitle, 560, 171, kRawRestoreDefaultsId},
    {".ogg", "Ogg Encoder Options", 560, 419, 104},
    {".flac", "Flac Encoder Options", 560, 243, 102},
    {".mpc", "MPC Encoder Options", 560, 99, 102},
    {".aac", "AAC / M4A Encoder Settings", 560, 363, 104},
    {".adts", "AAC / M4A Encoder Settings", 560, 363, 104},
    {".opus", "Opus Encoder Options", 560, 435, 103},
    {".m4a", "M4A Encoder Options", 560, 579, 105},
    {".m4r", "M4A Encoder Options", 560, 579, 105},
    {".m4b", "M4A Encoder Options", 560, 579, 105},
    {".caf", "ALAC Encoder Options", 560, 171, 103},
    {".spx", "Speex Encoder Options", 560, 459, 103},
    {".rss", kRssPodcastTitle, 560, 131, kRssRestoreDefaultsId},
    {".amr", "AMR Encoder Options", 576, 99, 102},
    {".mov", "Mov Encoder Options", 560, 363, 103},
    {".dct", "DCT Encoder Options", 560, 131, 103},
};

// Null until SetSaveFormatPanelMaker installs one; the shared window then opens with its bottom
// row but no page.
LSaveFormatPanelMaker gPanelMaker = nullptr;

// Letter case is ignored, so ".WAV" matches ".wav". Neither pointer may be null, so callers test
// the extension first.
bool Is(const char* extension, const char* key)
{
    return strcasecmp(extension, key) == 0;
}

// Only the first character counts: a missing or empty setting is false, "0" and "01" are false,
// "1" is true.
bool Flag(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    return text[0] && text[0] != '0';
}

// A value that follows the sound, or is unset (the sound's own) or equal to
// it, keeps the sound as it is: nothing to ask about.
bool KeepsSource(const char* section, const char* flag, const char* name, int32_t sound)
{
    return Flag(section, flag) || ReadSettingInt(section, name, sound) == sound;
}

// Both ends are included. Arguments are widened to 64 bits, so an unsigned 32-bit rate is compared
// without turning negative.
bool InRange(int64_t v, int64_t low, int64_t high)
{
    return v >= low && v <= high;
}

// Mono, stereo and the 5.1 and 7.1 counts; 3, 4, 5 and 7 channels are refused.
bool CommonChannels(int32_t channels)
{
    return channels == 1 || channels == 2 || channels == 6 || channels == 8;
}

// Changes the record as well as testing it. A mono sound forces channelMode 3, and any other sound
// turns a stored 3 into 0, so a save that passes without a window still encodes with a mode that
// fits the sound.
bool Mp3Passes(MP3EncoderSettings* s, uint8_t channels)
{
    // The sound decides between mono and the other modes before the test.
    if (channels == 1)
        s->channelMode = 3;
    else if (s->channelMode == 3)
        s->channelMode = 0;
    // All three rates are tested whichever bitrate control is chosen, so a VBR limit of 400 opens
    // the window even for a constant-bitrate save.
    for (uint16_t rate : {s->cbrBitRate, s->vbrMinBitRate, s->vbrMaxBitRate})
        if (!InRange(rate, 8, 320))
            return false;
    if (s->quality > 9 || s->channelMode > 4 || s->vbrQuality > 9 || s->bitRateControlMethod > 15)
        return false;
    // abrBitRate matters only under method 2 without constant bitrate; in other setups an
    // out-of-range value is ignored. It is held to at most 7, not to the 8 to 320 range of the
    // rates above.
    if (s->bitRateControlMethod == 2 && !s->constantBitRate && s->abrBitRate > 7)
        return false;
    return true;
}

// Each stored bitrate text must read as 32..240 kbit/s.
bool SpeexRateOk(const char* text)
{
    // strtol leaves end at text when it finds no number, which separates "abc" or an empty text
    // from a real value. Text after the digits is accepted: "64 kbps" reads as 64 and passes,
    // while "16" fails the range.
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    return end != text && v >= 32 && v <= 240;
}

// The three bitrate texts must all pass, including those the chosen quality option does not use.
bool SpeexSettingsPass(const SpeexEncoderSettings& s)
{
    return s.qualityOption >= 1 && s.qualityOption <= 4 && s.qualityPreset >= 0 && s.qualityPreset <= 10 &&
           SpeexRateOk(s.cbrBitrate) && SpeexRateOk(s.vbrBitrate) && SpeexRateOk(s.abrBitrate);
}

// Null and empty labels both become "OK". A longer label is cut to 259 characters, and the result
// is always terminated.
void CopyLabel(char out[260], const char* label)
{
    snprintf(out, 260, "%s", label && *label ? label : "OK");
}

// Where a window's bottom row goes, in points from the builder's origin:
// the separator at H, the row 16 below it.
struct BottomRow
{
    // Horizontal values count from the builder's x. In the common row OK starts at 444 and is 100
    // wide, ending at 544, about where the separator ends (18 + 524 = 542).
    int32_t offset;       // H
    int32_t restoreX, restoreWidth;
    int32_t cancelX, okX;
    int32_t separatorWidth;
};

// Listed formats mainly differ in the place and width of Restore Defaults; .amr is also 16 points
// wider to suit its 576-point window. Others get height - 53: for a height of 171 the separator is
// at 118 and the 21-point buttons run from 134 to 155, leaving 16 below. A changed height in
// kDialogs needs the offset here changed too when the format is listed.
BottomRow BottomRowFor(const char* extension, int32_t height)
{
    static const struct
    {
        // Shorter lists leave null entries at the end, which the loop below skips before
        // comparing.
        const char* extensions[3];
        BottomRow row;
    } kRows[] = {
        {{".aac", ".adts"}, {310, 156, 160, 330, 444, 524}},
        {{".aiff", ".aif", ".aifc"}, {190, 140, 176, 330, 444, 524}},
        {{".caf"}, {118, 156, 160, 330, 444, 524}},
        {{".amr"}, {46, 140, 192, 346, 460, 540}},
        {{".au"}, {118, 140, 176, 330, 444, 524}},
        {{".dct"}, {78, 156, 160, 330, 444, 524}},
    };
    for (const auto& entry : kRows)
        for (const char* e : entry.extensions)
            if (e && extension && Is(extension, e))
                return entry.row;
    return {height - 53, 140, 176, 330, 444, 524};
}

// The separator and the bottom row, then the row laid out in the rectangle
// from (x, y) down to the row's foot.
void PlaceBottomRow(LWindow* window, int x, int y, int width, const BottomRow& b, int32_t restoreId,
                    bool standAlone)
{
    const int separator = y + b.offset, row = y + b.offset + 16;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, separator, b.separatorWidth);
    // Help, Cancel and OK belong to a window that stands alone; Restore Defaults and the separator
    // are made in both cases.
    if (standAlone)
        LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, row, 21, 21);
    LButton::CreatePushButtonAt(window, restoreId, "Restore Defaults", x + b.restoreX, row, b.restoreWidth, 21);
    if (standAlone) {
        LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + b.cancelX, row, 100, 21);
        LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + b.okX, row, 100, 21);
        if (window->view) {
            LButton::SetCancelKey(window->view.get());
            LButton::SetDefaultKey(window->view.get(), kCmdOK);
        }
    }
    // The backing scale comes from the view, so without one the controls stay where they were
    // created and no row layout is made.
    if (!window->view)
        return;
    const double s = GetBackingScaleFactor(window->view.get());
    const double lh = window->charHeightPoints;
    // Points become pixels here, each part rounded by itself. With scale 2, offset 118 and a
    // character height of 16 this is 268 + 20 + 15 = 303: the top of the row, the button height
    // and the space below.
    const int height = RoundAddHalfTruncate(s * (b.offset + 16)) + RoundAddHalfTruncate(1.23 * lh) +
                       RoundAddHalfTruncate(0.94 * lh);
    LWindow::LayoutDialogButtonsWithExtra(window, restoreId, RoundAddHalfTruncate(x * s),
                                          RoundAddHalfTruncate(y * s), RoundAddHalfTruncate(width * s),
                                          height);
}

} // namespace

// The WAV counterpart of PlaceBottomRow, with its positions fixed for the 267-point window: the
// separator at 267 - 53 = 214 and the row 16 lower at 230. withButtons plays the part of
// standAlone.
void AddWaveEncoderOptionsButtons(LWindow* dialog, int x, int y, bool withButtons)
{
    if (!dialog)
        return;
    ApplyDarkTheme(dialog);
    LSeparator::CreateAt(dialog, kDialogSeparatorId, x + 18, y + 214, 524);
    if (withButtons)
        LButton::CreatePushButtonAt(dialog, kCmdHelp, "", x + 18, y + 230, 21, 21);
    LButton::CreatePushButtonAt(dialog, 104, "Restore Defaults", x + 116, y + 230, 200, 21);
    if (withButtons) {
        LButton::CreatePushButtonAt(dialog, kCmdCancel, "Cancel", x + 330, y + 230, 100, 21);
        LButton::CreatePushButtonAt(dialog, kCmdOK, "OK", x + 444, y + 230, 100, 21);
        if (dialog->view) {
            LButton::SetCancelKey(dialog->view.get());
            LButton::SetDefaultKey(dialog->view.get(), kCmdOK);
        }
    }
    if (!dialog->view)
        return;
    const double s = GetBackingScaleFactor(dialog->view.get());
    const double ch = dialog->charHeightPoints;
    // Scaled positions are cut to whole pixels here, while PlaceBottomRow rounds them; at whole
    // scale factors both agree. With scale 1.5 and a character height of 16 the sum is 345 + 20 +
    // 15 = 380.
    const int height = int(230 * s) + int(1.23 * ch + 0.5) + int(0.94 * ch + 0.5);
    LWindow::LayoutDialogButtonsWithExtra(dialog, 104, int(x * s), int(y * s), int(560 * s), height);
}

namespace {

// The title is passed on as it is, so entries with a null title must be turned away before this is
// called.
LDialogGenData RecordFor(const SaveFormatDialogInfo* info, LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, info->width, info->height, info->title, true, build);
    return record;
}

} // namespace

// The table is static: callers may keep the pointer and must not free it. count may be null.
const SaveFormatDialogInfo* SaveFormatDialogTable(int* count)
{
    if (count)
        *count = int(sizeof kDialogs / sizeof kDialogs[0]);
    return kDialogs;
}

// Returns null for a null or unknown extension. The entry lives as long as the program, so its
// lower-case extension can serve as a lasting key in place of the caller's spelling.
const SaveFormatDialogInfo* FindSaveFormatDialog(const char* extension)
{
    if (!extension)
        return nullptr;
    for (const SaveFormatDialogInfo& info : kDialogs)
        if (Is(extension, info.extension))
            return &info;
    return nullptr;
}

// True means the stored settings can be used without asking; false makes the dispatch open the
// window. A value that follows the source is mostly left untested, since the sound itself supplies
// it. For MP3 the caller's record is tested and its channel mode may be changed; with null, a
// temporary record is loaded and dropped.
bool SaveFormatSettingsPass(const char* extension, uint32_t rate, uint8_t channels, MP3EncoderSettings* mp3)
{
    if (!extension)
        return false;
    // These two have no test here, so their windows open only when the caller asks for them on
    // every save.
    if (Is(extension, ".wma") || Is(extension, ".wav"))
        return true;
    if (Is(extension, ".mp3")) {
        MP3EncoderSettings local;
        if (!mp3) {
            LoadMP3EncoderSettings(&local, "");
            mp3 = &local;
        }
        return Mp3Passes(mp3, channels);
    }
    if (Is(extension, ".aiff") || Is(extension, ".aif") || Is(extension, ".aifc")) {
        const char* k = "AIFFEncode";
        // For a stereo sound a stored channel count of 3 fails, but the same 3 passes when the
        // sound has 3 channels or the match flag is set. The rate below works the same way.
        if (!KeepsSource(k, "MatchSourceChannels", "Channels", channels) &&
            !CommonChannels(ReadSettingInt(k, "Channels", channels)))
            return false;
        if (!KeepsSource(k, "MatchSourceSampleRate", "SampleRate", int32_t(rate)) &&
            !IsRawSampleRateValid(ReadSettingInt(k, "SampleRate", int32_t(rate))))
            return false;
        // A missing size counts as 16, so a fresh profile passes.
        return InRange(ReadSettingInt(k, "SampleSize", 16), 8, 32);
    }
    if (Is(extension, ".au")) {
        const char* k = "AuEncoder";
        if (!InRange(ReadSettingInt(k, "CodecIndex", 0), 0, 5))
            return false;
        if (!KeepsSource(k, "MatchSourceSampleRate", "SampleRate", int32_t(rate)) &&
            !IsRawSampleRateValid(ReadSettingInt(k, "SampleRate", int32_t(rate))))
            return false;
        return KeepsSource(k, "MatchSourceChannels", "Channels", channels) ||
               CommonChannels(ReadSettingInt(k, "Channels", channels));
    }
    if (Is(extension, ".vox") || Is(extension, ".raw")) {
        bool vox = Is(extension, ".vox");
        RawAudioSettings s = ReadRawAudioSettings(vox ? kVoxAudioSection : kRawAudioSection);
        // VOX tests its rate even while it follows the source.
        if ((vox || !s.matchSourceSampleRate) && !IsRawSampleRateValid(s.sampleRate))
            return false;
        // VOX takes mono or stereo only; raw also takes 6 and 8 channels. The codec index below is
        // tested for both.
        if (!s.matchSourceChannels) {
            bool ok = vox ? (s.channels == 1 || s.channels == 2) : CommonChannels(s.channels);
            if (!ok)
                return false;
        }
        return InRange(s.codec, 0, 9);
    }
    if (Is(extension, ".ogg")) {
        OggEncoderSettings o;
        LoadOggEncoderSettings(&o, channels);
        // The quality and both bitrate limits are tested together, whichever of them the encoder
        // will use.
        if (o.vbrQuality > 10 || !InRange(o.vbrMinBitRate, 32, 224) || !InRange(o.vbrMaxBitRate, 32, 224))
            return false;
        return o.matchSourceChannels || CommonChannels(o.channels);
    }
    if (Is(extension, ".flac")) {
        FlacEncoderSettings f;
        ReadFlacEncoderSettings(&f, rate, channels, true);
        if (f.compression > 4)
            return false;
        if (!f.matchSourceChannels && !InRange(f.channels, 1, 8))
            return false;
        if (!f.matchSourceSampleRate && !InRange(f.sampleRate, 6000, 192000))
            return false;
        // Exactly 16 or 24 bits; a stored 20 opens the window, whereas the .mov test below takes
        // any size from 16 to 24.
        return f.bitDepth == 16 || f.bitDepth == 24;
    }
    if (Is(extension, ".mov")) {
        MovEncoderSettings m;
        LoadMovEncoderSettings(&m);
        if (!InRange(m.codecType, 0, 2))
            return false;
        if (!m.matchSourceChannels && !InRange(m.channels, 1, 2))
            return false;
        if (!m.matchSourceSampleRate && !IsRawSampleRateValid(m.sampleRate))
            return false;
        return InRange(m.sampleSize, 16, 24);
    }
    if (Is(extension, ".aac") || Is(extension, ".adts")) {
        AacSaveSettings a = LoadAacSaveSettings();
        return InRange(a.vbrQuality, 10, 500) && InRange(a.bitRate, 16, 320);
    }
    if (Is(extension, ".m4a") || Is(extension, ".m4r") || Is(extension, ".m4b") || Is(extension, ".caf")) {
        // The .caf case lays the ALAC values over this record. Its five replaced fields are
        // exactly the ones tested below, so one set of tests serves both encoders and no M4A value
        // affects a .caf save.
        QuickTimeSaveSettings q = LoadQuickTimeSaveSettings("M4AEncoder");
        if (Is(extension, ".caf")) {
            AlacSaveSettings a = LoadAlacSaveSettings();
            q.channels = a.channels;
            q.sampleRate = a.sampleRate;
            q.sampleSize = a.bitDepth;
            q.matchSourceChannels = a.matchSourceChannels;
            q.matchSourceSampleRate = a.matchSourceSampleRate;
        }
        if (!q.matchSourceChannels && !CommonChannels(q.channels))
            return false;
        if (!q.matchSourceSampleRate && !IsRawSampleRateValid(int32_t(q.sampleRate)))
            return false;
        return InRange(q.sampleSize, 16, 32);
    }
    if (Is(extension, ".amr")) {
        // A missing setting counts as mode 4. Valid modes run from 0 to 7.
        const int32_t mode = ReadSettingInt("AMREncoder", "ModeRateSelection", 4);
        return mode >= 0 && mode < 8;
    }
    if (Is(extension, ".spx")) {
        SpeexEncoderSettings s;
        LoadSpeexEncoderSettings(&s);
        return SpeexSettingsPass(s);
    }
    if (Is(extension, ".opus")) {
        OpusEncoderSettings o;
        LoadOpusEncoderSettings(&o);
        return o.bitrateType < 4 && InRange(o.bitrate, 6, 256);
    }
    // Extensions without a branch above end here, among them .mpc, .dct and .rss, so their windows
    // open on every save that reaches the test.
    return false;
}

// out is cleared first, so after a failure it is empty; the dispatch relies on that to know there
// is nowhere to store the record.
bool GetWaveSaveFormatPath(std::string& out)
{
    out.clear();
    std::string folder;
    if (!GetAppSupportFolder(folder))
        return false;
    out = folder + "/WavCodec.wff";
    return true;
}

// Built in layers, each over the one before: the default for the rate and channels, then the
// source file's own format, then the stored record. With no source the middle layer is skipped.
WaveSaveFormat LoadWaveSaveFormatForDialog(const char* settingsSource, uint32_t rate, uint8_t channels)
{
    WaveSaveFormat format = DefaultWaveSaveFormat(rate, channels);
    uint8_t header[kWaveFormatRecordSize] = {};
    if (settingsSource && *settingsSource && ReadWaveFormatHeader(header, settingsSource)) {
        // The header is little-endian, so the fields are put together byte by byte, independent of
        // the machine's order and alignment. Bytes 44 AC 00 00 at offset 4 give u16(4) = 0xAC44
        // and u16(6) = 0, a rate of 44100.
        auto u16 = [&](int at) { return uint16_t(header[at] | header[at + 1] << 8); };
        auto u32 = [&](int at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
        format.formatTag = u16(0);
        format.channels = u16(2);
        format.sampleRate = u32(4);
        format.bytesPerSecond = u32(8);
        format.blockAlign = u16(12);
        format.bitsPerSample = u16(14);
        // Only the 16 bytes of fixed fields are taken over, so the record must not announce extra
        // data after them.
        format.extraSize = 0;
    } else if (settingsSource && *settingsSource) {
        // An extensible or float WAV, or another lossless file: its own
        // sample format, not the 16-bit default.
        format = WaveSaveFormatForSource(rate, channels, ProbeFileSampleFormat(settingsSource));
    }
    // Read last, so what the stored record supplies wins over the source. The result is not
    // checked, because a format is already in place without it.
    std::string stored;
    if (GetWaveSaveFormatPath(stored))
        ReadWaveSaveFormat(&format, stored.c_str());
    return format;
}

bool StoreWaveSaveFormat(const WaveSaveFormat& format, const char* path)
{
    // This descriptor exists to carry the lock; the writing below goes by path. O_CREAT gives the
    // first store a file to lock, and leaving out O_TRUNC keeps an existing record whole while the
    // lock is still being waited for.
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Another instance storing at the same moment keeps its whole record.
    if (LockFileWithRetry(fd, LOCK_EX | LOCK_NB, 100) != 0) {
        close(fd);
        return false;
    }
    // The write must come before close, because closing the descriptor releases the lock.
    bool ok = WriteWaveSaveFormat(format, path);
    close(fd);
    return ok;
}

// Replaces any earlier maker. It is read each time the shared window is opened, so a change
// affects the next window, and null goes back to windows without a page.
void SetSaveFormatPanelMaker(LSaveFormatPanelMaker maker)
{
    gPanelMaker = maker;
}

// ---- the format window

SaveFormatOptionsDialog::SaveFormatOptionsDialog(const SaveFormatDialogInfo* info,
                                                 std::unique_ptr<LSaveFormatPanel> panel)
    : info(info), panel(std::move(panel))
{
}

// The builder passed in the dialog record. It receives a plain window, so the cast recovers the
// format; a window of another type, or one without a format, is left untouched.
void LayoutSaveFormatWindow(LWindow* window, int x, int y, bool standAlone)
{
    auto* dialog = dynamic_cast<SaveFormatOptionsDialog*>(window);
    if (!dialog || !dialog->info)
        return;
    ApplyDarkTheme(window);
    const SaveFormatDialogInfo* info = dialog->info;
    if (Is(info->extension, ".wav")) {
        AddWaveEncoderOptionsButtons(window, x, y, standAlone);
        return;
    }
    PlaceBottomRow(window, x, y, info->width, BottomRowFor(info->extension, info->height), info->restoreId,
                   standAlone);
}

// For these three formats Create stops after placing the page, and the controls stay at the
// builder's coordinates.
bool SaveFormatOptionsDialog::AddsLayoutRows() const
{
    // WMA's page keeps its builder's places too, over the builder's bottom row.
    return info && !Is(info->extension, ".mov") && !Is(info->extension, ".opus") && !Is(info->extension, ".wma");
}

// Works in three steps: the frame's own controls, the page in the top left corner, then, for
// formats that use layout rows, a table that replaces the builder's positions. The .mov window
// skips the base class's Create.
void SaveFormatOptionsDialog::Create()
{
    const bool quickTime = info && Is(info->extension, ".mov");
    if (!quickTime)
        KROkCaptionDialog::Create();
    double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    int32_t w = 0, h = 0;
    if (panel) {
        // The page reports its size in points and is created from that record; SetRect needs
        // pixels, so the size is scaled only afterwards. At scale 2 a page of 560 by 200 fills
        // 1120 by 400.
        panel->GetPanelSize(&w, &h);
        LDialogGenData record;
        SetDialogGenData(&record, w, h, "", false, panel->BuildFunction());
        panel->Create(this, record);
        w = RoundAddHalfTruncate(w * s);
        h = RoundAddHalfTruncate(h * s);
        panel->SetRect(0, 0, w, h);
    }
    LControl::SetFocus(this, kCmdOK);
    if (!AddsLayoutRows() || !view || !info)
        return;
    // The page, Restore Defaults under it, a gap and the button row; the
    // separator stays where the builder put it only without a page.
    const double cw = charWidthPixels, line = charHeightPixels;
    // Rows already in the table are dropped first; otherwise the controls placed below would be
    // laid out twice.
    rootTable.DeleteRows();
    rootTable.Reset(this);
    // Only the WAV window keeps its separator, in the gap over the buttons.
    const bool separator = Is(info->extension, ".wav");
    if (panel) {
        if (!separator)
            LControl::ShowView(LControl::Find(view.get(), kDialogSeparatorId), false);
        rootTable.BeginRow();
        // At least what the page's rows need, and what the window has over
        // that, so the buttons stay at the bottom of a tall window.
        auto* page = new LGUILayoutWindowCell(panel.get(), 0, 0, 100, 100);
        page->sizeFromChild = true;
        rootTable.AddCell(page);
        rootTable.EndRow();
    } else {
        // Without a page an empty row takes the spare height, which keeps the buttons at the
        // bottom.
        rootTable.AddFillerRow();
    }
    rootTable.BeginRow();
    LGUILayoutTable* row = rootTable.AddNestedTable(this);
    const int32_t margin = RoundAddHalfTruncate(2 * cw);
    row->AddCell(new LGUILayoutCell(margin, 0, 0, 0));
    // The button gets its ideal width, but at least five character widths: with 7-pixel characters
    // the floor is 35 and the left margin 14. The empty cell after it takes up the rest of the
    // row.
    row->AddCell(new LGUILayoutControlCell(
        info->restoreId,
        std::max(RoundAddHalfTruncate(5 * cw), LButton::GetIdealWidth(this, info->restoreId)),
        RoundAddHalfTruncate(1.23 * line), 0, 0, 0, 1));
    row->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    rootTable.EndRow();
    rootTable.BeginRow();
    // Both branches make a row of the same height, so the distance to the buttons does not depend
    // on whether the line is shown.
    if (separator && panel)
        rootTable.AddCell(new LGUILayoutControlCell(kDialogSeparatorId, 0, RoundAddHalfTruncate(0.59 * line),
                                                    100, 0, 0, 2));
    else
        rootTable.AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    rootTable.EndRow();
    rootTable.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    // The window grows to what the rows need (the record's size is a floor).
    int width = 0, height = 0;
    GetSize(&width, &height);
    // Measure gives the smallest width, and only after fitting to the final width is minHeight
    // compared. Each direction grows by itself: a 560 by 243 window whose rows need 600 by 230
    // becomes 600 by 243. The size is then read again so that the layout uses what the window
    // really got.
    rootTable.Measure(2.0);
    rootTable.FitToWidth(std::max(width, rootTable.minWidth));
    if (rootTable.minWidth > width || rootTable.minHeight > height) {
        LWindow::SetClientSize(this, std::max(width, rootTable.minWidth), std::max(height, rootTable.minHeight), false);
        GetSize(&width, &height);
    }
    OnLayout(0, 0, width, height);
}

// Takes down the page's window together with the frame; the page object itself stays until the
// dialog's unique_ptr releases it.
void SaveFormatOptionsDialog::OnDestroy()
{
    if (panel)
        panel->DestroyWindow();
}

// The page saves first and can refuse, which keeps the window open. onConfirmed must follow,
// because the WAV callback stores the record that the page has just filled in.
bool SaveFormatOptionsDialog::OnOK()
{
    if (panel && !panel->Save())
        return false;
    if (onConfirmed)
        onConfirmed();
    return true;
}

// A page whose view does not exist is skipped, so a call before the page is created does no harm.
void SaveFormatOptionsDialog::UpdateControls()
{
    if (panel && panel->view)
        panel->UpdateControls();
}

// Restore Defaults is consumed here even without a page; everything else goes to the base window.
void SaveFormatOptionsDialog::OnCommand(int command, int extraDetail)
{
    if (info && command == info->restoreId) {
        if (panel)
            panel->RestoreDefaults();
        return;
    }
    LWindow::OnCommand(command, extraDetail);
}

void SaveFormatOptionsDialog::ShowHelp()
{
    if (panel)
        panel->ShowHelp();
}

// ---- the feed dialog

void LayoutRssPodcastWindow(LWindow* window, int x, int y, bool standAlone)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kRssUrlLabelId, "Root URL:", LTextStaticStyle{}, x + 18, y + 16, 156, 21);
    LTextInput::CreateAt(window, kRssUrlInputId, 0, x + 182, y + 14, 360);
    LButton::CreatePushButtonAt(window, kRssMp3SettingsId, "MP3 Settings ...", x + 18, y + 46, 524, 21);
    // 131 is the window height from kDialogs and gives a separator offset of 78, just under the
    // MP3 button, which ends at 46 + 21 = 67.
    PlaceBottomRow(window, x, y, 560, BottomRowFor(".rss", 131), kRssRestoreDefaultsId, standAlone);
}

// mp3 is borrowed, not owned: the MP3 button edits the caller's record directly, so it must
// outlive the dialog.
RssPodcastOptionsDialog::RssPodcastOptionsDialog(MP3EncoderSettings* mp3, uint32_t rate, uint8_t channels)
    : mp3(mp3), rate(rate), channels(channels)
{
}

void RssPodcastOptionsDialog::Create()
{
    // The base class comes first because the text field has to exist before the stored address can
    // be put into it.
    KROkCaptionDialog::Create();
    SetTitle(kRssPodcastTitle);
    char url[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RSSEncode", "RootURL", "", url);
    LTextField::SetText(this, kRssUrlInputId, url);
    LControl::SetFocus(this, kCmdOK);
}

// Checks the form only: a non-empty scheme, a non-empty host, an optional port of digits and a
// restricted path. With a four-letter scheme separator is 4 and hostStart 7; a four-letter host
// then puts ':' at 11, and a '/' at 16 makes the port substr(12, 4). The scheme's name and the
// port's size are not tested, and null counts as empty text.
bool IsValidFeedRootUrl(const char* url)
{
    const std::string text = url ? url : "";
    const size_t separator = text.find("://");
    if (separator == std::string::npos || separator == 0)
        return false;
    const size_t hostStart = separator + 3;
    // Stops at whichever comes first, so a ':' inside the path is not taken for a port. When
    // neither is found, substr simply runs to the end of the text.
    const size_t hostEnd = text.find_first_of(":/", hostStart);
    if (text.substr(hostStart, hostEnd - hostStart).empty())
        return false;
    const size_t slash = text.find('/', hostStart);
    if (hostEnd != std::string::npos && text[hostEnd] == ':') {
        const std::string port = text.substr(hostEnd + 1, slash == std::string::npos ? std::string::npos : slash - hostEnd - 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
    }
    if (slash == std::string::npos)
        return true;
    // The path goes into the feed's enclosure links: only characters that need
    // no quoting there.
    for (size_t i = slash + 1; i < text.size(); i++) {
        // The unsigned cast makes bytes of 0x80 and above large rather than negative, so they fail
        // the upper bound. The lower bound also has to come before strchr, which would find a zero
        // byte at the end of its list.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x21 || c > 0x7A || strchr("\"#'<>[\\]^`", c))
            return false;
    }
    return true;
}

// An address that fails the check shows a tip at the field, writes nothing and keeps the window
// open.
bool RssPodcastOptionsDialog::OnOK()
{
    char url[260];
    LTextField::GetText(this, kRssUrlInputId, url, sizeof url);
    if (!IsValidFeedRootUrl(url)) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kRssUrlInputId, "Please enter a valid url.");
        return false;
    }
    WriteSettingString(kSettingsCurrentUser, "RSSEncode", "RootURL", url);
    return true;
}

void RssPodcastOptionsDialog::OnCommand(int command, int extraDetail)
{
    // Only the field is emptied; the stored address changes when OK accepts a new one, and an
    // empty field is refused there.
    if (command == kRssRestoreDefaultsId) {
        LTextField::SetText(this, kRssUrlInputId, "");
        return;
    }
    if (command == kRssMp3SettingsId) {
        // Changes land in the shared record at once, apart from this window's own OK or Cancel.
        ShowPodcastMP3Options(mp3, view.get());
        return;
    }
    LWindow::OnCommand(command, extraDetail);
}

// Edits the caller's record and opens without testing the settings first. False means a null
// record or a window that was not confirmed.
bool ShowAUEncoderDialog(AuSaveSettings* record, platform::View* parentView, const char* okCaption)
{
    const SaveFormatDialogInfo* info = FindSaveFormatDialog(".au");
    if (!record || !info)
        return false;
    SaveFormatOptionsDialog dialog(info, std::make_unique<AuSaveSettingsPage>(record));
    CopyLabel(dialog.okLabel, okCaption);
    return dialog.RunDialog(parentView, RecordFor(info, LayoutSaveFormatWindow));
}

// ---- the dispatch

bool ShowSaveFormatOptionsDialog(const char* extension, const char* settingsSource, platform::View* ownerView,
                                 uint32_t rate, uint8_t channels, bool showAlways,
                                 const SaveFormatOptionsRequest& request)
{
    // The result says whether the save may go on. False covers both an unknown extension and a
    // cancelled window, so callers cannot tell the two apart.
    const SaveFormatDialogInfo* info = FindSaveFormatDialog(extension);
    if (!info)
        return false;
    if (!info->title)
        return true;
    // The table's spelling replaces the caller's, so ".MP3" goes on as ".mp3".
    const char* key = info->extension;
    const char* source = settingsSource ? settingsSource : "";

    // The caller's record is used when given, and it is loaded before the early returns below, so
    // it holds usable settings even when no window opens. The feed loads it without a source,
    // since its own file is not an MP3 to take settings from.
    MP3EncoderSettings localMp3;
    MP3EncoderSettings* mp3 = request.mp3 ? request.mp3 : &localMp3;
    if (Is(key, ".mp3") || Is(key, ".rss"))
        LoadMP3EncoderSettings(mp3, Is(key, ".mp3") ? source : "");

    WaveSaveFormat wave, waveAuto;
    std::string wavePath;
    if (Is(key, ".wav")) {
        wave = LoadWaveSaveFormatForDialog(source, rate, channels);
        GetWaveSaveFormatPath(wavePath);
        // The writer's rule for a save under Auto, from the same format.
        waveAuto = WaveSaveFormatForSource(rate, channels, request.sourceFormat);
    }

    // Only a confirmed WAV dialog stores its record: storing the record of a
    // save that asked nothing would make that sound's format every later
    // save's.
    if (!showAlways && SaveFormatSettingsPass(key, rate, channels, mp3))
        return true;
    if (IsUnattendedRun()) {
        // Nobody can press Save: the record the window would open with (the
        // stored one, else the format's own) is the answer, and as in a save
        // that asked nothing, nothing is stored.
        ReportUnattendedAnswer(CurrentUnattendedSubject(),
                               std::string(info->title) + " (answered \"Save\" with the settings it opens with)");
        return true;
    }

    if (Is(key, ".mp3")) {
        // Its own frame: the edit-mode one for a losslessly edited document,
        // and the preview when the caller gave a sound and a player.
        MP3OptionsContext context;
        // The context carries values both ways: the window starts from the caller's lossless mode
        // and may change it.
        CopyLabel(context.okText, request.okLabel);
        context.losslessMode = request.losslessMode ? *request.losslessMode : 0;
        context.warnLowQuality = request.warnLowQuality;
        context.minimumKbps = request.minimumKbps;
        // The preview needs both a sound and a player; with either one missing the context keeps
        // its own preview values.
        if (!request.previewSource.IsEmpty() && request.player) {
            context.previewWanted = 1;
            context.previewSource = request.previewSource;
            context.player = request.player;
        }
        const bool ok = ShowMP3EncoderOptionsDialog(mp3, ownerView, &context);
        // Results are copied back only after OK, so Cancel leaves the caller's values as they
        // were.
        if (ok && request.losslessMode)
            *request.losslessMode = context.losslessMode;
        if (ok && request.meetsMinimum)
            *request.meetsMinimum = context.meetsMinimum;
        return ok;
    }
    if (Is(key, ".vox") || Is(key, ".raw")) {
        bool vox = Is(key, ".vox");
        const char* section = vox ? kVoxAudioSection : kRawAudioSection;
        RawAudioSettings settings = ReadRawAudioSettings(section);
        return RunRawEncoderOptionsDialog(ownerView, &settings, section, vox, request.okLabel);
    }
    if (Is(key, ".rss")) {
        RssPodcastOptionsDialog dialog(mp3, rate, channels);
        CopyLabel(dialog.okLabel, request.okLabel);
        return dialog.RunDialog(ownerView, RecordFor(info, LayoutRssPodcastWindow));
    }

    // Each record is loaded only for its own format, yet the context below points to all of them,
    // so a page should read just the one that belongs to its key.
    OggEncoderSettings ogg;
    if (Is(key, ".ogg"))
        LoadOggEncoderSettings(&ogg, channels);
    SpeexEncoderSettings speex;
    if (Is(key, ".spx"))
        LoadSpeexEncoderSettings(&speex);
    FlacEncoderSettings flac;
    if (Is(key, ".flac"))
        ReadFlacEncoderSettings(&flac, 44100, 2, true);
    OpusEncoderSettings opus;
    if (Is(key, ".opus"))
        LoadOpusEncoderSettings(&opus);
    SaveFormatPanelContext context{key, rate, channels, mp3, &wave, &ogg, &speex, &flac, &opus, &waveAuto};
    std::unique_ptr<LSaveFormatPanel> panel = gPanelMaker ? gPanelMaker(context) : nullptr;
    // A window without the WAV panel chose nothing: its OK keeps what is stored.
    const bool choosesWave = Is(key, ".wav") && panel;
    // The panel moves into the dialog here and the local pointer becomes empty, which is why
    // choosesWave is worked out beforehand.
    SaveFormatOptionsDialog dialog(info, std::move(panel));
    // The .mov window takes the plain "OK" whatever label the caller asked for.
    CopyLabel(dialog.okLabel, Is(key, ".mov") ? nullptr : request.okLabel);
    if (choosesWave)
        dialog.onConfirmed = [&] {
            // An empty path means the support folder was not found: the choice still applies to
            // this save but is not kept. The captured locals stay valid because RunDialog returns
            // before they go out of scope.
            if (!wavePath.empty())
                StoreWaveSaveFormat(wave, wavePath.c_str());
        };
    return dialog.RunDialog(ownerView, RecordFor(info, LayoutSaveFormatWindow));
}
