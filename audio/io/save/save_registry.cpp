/*
 * Chooses and configures the writer for a saved sound from the file's extension.
 * CreateSoundFileSink passes path, rate and channels to a row function, which combines them with
 * the stored settings and then creates a sink directly, through a factory in gFactories, or around
 * an external encoder program. The factory table is shared by all rows and has to be installed
 * before formats that depend on it can be written. A refusal is no return value: the caller finds
 * a failed sink in out. The rate and argument builders further down touch neither settings nor
 * factories, so their results depend on their parameters alone.
 */
#include "audio/io/save/save_registry.h"

#include "audio/io/save/channel_order_sink.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/sample_pack.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/wave/wave_sink.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Read here without a lock, so it must not be replaced while another thread creates a writer.
LSaveWriterFactories gFactories;

void FailedSink(LSoundSink* out)
{
    *out = LSoundSink(new LNullSoundSink(kDefaultSampleRate, 1, true));
}

// A flag is on when its value is non-empty and does not start with '0'.
bool ReadSettingFlag(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '\0' && value[0] != '0';
}

// Whether the user stored a value for name (an options window confirmed).
bool IsSettingStored(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '\0';
}

// The sound's value while the match flag is on or the value is unset;
// otherwise the one chosen in the format's options.
int32_t SoundOrSetting(const char* section, const char* matchFlag, const char* name, int32_t sound)
{
    // The sound's value is also the default of the read, so with nothing stored the result is the
    // same whether the match flag is on or off.
    return ReadSettingFlag(section, matchFlag) ? sound : ReadSettingInt(section, name, sound);
}

// Channel counts are 8-bit; 0 and negative counts make the writer fail.
uint8_t ClampChannels(int32_t channels)
{
    // A bare cast would wrap, turning 258 channels into 2; here it becomes 255.
    if (channels < 0)
        return 0;
    return channels > 255 ? 255 : uint8_t(channels);
}

void FromFactory(LPathSinkFactory factory, LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    if (factory)
        factory(out, path, rate, channels);
    else
        FailedSink(out);
}

void ExtAudioFile(LSoundSink* out, const char* path, const ExtAudioFileSinkFormat& format)
{
    if (gFactories.extAudioFile)
        gFactories.extAudioFile(out, path, format);
    else
        FailedSink(out);
}

// An empty argument vector is how a builder reports settings it cannot express, as
// BuildAmrArguments does for an unknown mode, so it ends in a failed sink and no program is
// started.
void PipeEncoder(LSoundSink* out, const std::vector<std::string>& argv, const char* path, bool seekable,
                 uint32_t rate, uint8_t channels, const std::string& preamble = std::string())
{
    if (gFactories.pipeEncoder && !argv.empty())
        gFactories.pipeEncoder(out, argv, path, seekable, rate, channels, preamble);
    else
        FailedSink(out);
}

bool FindProgram(const char* component, std::string& out)
{
    // Cleared first, so a failed lookup leaves no path from an earlier one. With no lookup
    // installed every component counts as not found.
    out.clear();
    return gFactories.findProgram && gFactories.findProgram(component, out);
}

void CreateWaveRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels,
                   const LSampleFormat& source)
{
    // The stored record is read over a copy of the sound's own format. The untouched original is
    // kept because the Auto flag below takes encoding and depth back from it.
    const WaveSaveFormat own = WaveSaveFormatForSource(rate, channels, source);
    WaveSaveFormat format = own;
    std::string folder;
    GetAppSupportFolder(folder);
    ReadWaveSaveFormat(&format, (folder + "/WavCodec.wff").c_str());
    // Auto keeps the sound's own encoding and depth whatever the record holds.
    if (ReadSettingFlag("WavSettings", "FormatAuto")) {
        format.formatTag = own.formatTag;
        format.bitsPerSample = own.bitsPerSample;
        // The extra bytes belong to the encoding just replaced, so they must not follow the new
        // tag.
        format.extraSize = 0;
    }
    // Rate and channels have flags of their own, so a stored encoding can be combined with the
    // sound's rate, or the other way round.
    if (ReadSettingFlag("WavSettings", "SampleRateAuto"))
        format.sampleRate = rate;
    if (ReadSettingFlag("WavSettings", "ChansAuto"))
        format.channels = channels;
    CreateWaveSinkForFormat(out, path, &format);
}

// The AU codec row a source's format takes while none is stored.
int32_t AuCodecIndexFor(const LSampleFormat& source)
{
    // The results are indices into kEncodings in CreateAuRow: 5 is float, 4 is 24-bit, 1 is 8-bit
    // and 0 is 16-bit. An integer source of 32 bits therefore becomes 24-bit, and an unknown one
    // 16-bit.
    if (source.isFloat)
        return 5;
    if (source.Known() && source.bits > 16)
        return 4;
    return source.Known() && source.bits <= 8 ? 1 : 0;
}

void CreateAuRow(LSoundSink* out, const char* path, uint32_t soundRate, uint8_t soundChannels,
                 const LSampleFormat& source)
{
    int32_t index = ReadSettingInt("AuEncoder", "CodecIndex", AuCodecIndexFor(source));
    // Until a rate and channels are chosen the file keeps the sound's.
    int32_t rate = SoundOrSetting("AuEncoder", "MatchSourceSampleRate", "SampleRate", int32_t(soundRate));
    int32_t channels = SoundOrSetting("AuEncoder", "MatchSourceChannels", "Channels", soundChannels);
    // The order is fixed by the stored CodecIndex values and by AuCodecIndexFor; moving an entry
    // would change what existing settings mean.
    static const uint32_t kEncodings[] = {kAuLinear16, kAuLinear8, kAuALaw, kAuMuLaw, kAuLinear24, kAuFloat};
    // An index outside the table drops the stored rate and channels as well and gives 16-bit
    // stereo at 44100 Hz.
    if (index < 0 || index > 5) {
        CreateAuSink(out, path, 44100, 2, kAuLinear16);
        return;
    }
    // Tested while still signed, since a negative rate would turn into a huge one in the cast
    // below.
    if (rate <= 0) {
        FailedSink(out);
        return;
    }
    CreateAuSink(out, path, uint32_t(rate), ClampChannels(channels), kEncodings[index]);
}

void CreateAiffRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, bool aifc,
                   const LSampleFormat& source)
{
    int32_t ch = SoundOrSetting("AIFFEncode", "MatchSourceChannels", "Channels", channels);
    int32_t r = SoundOrSetting("AIFFEncode", "MatchSourceSampleRate", "SampleRate", int32_t(rate));
    // Until the user picks a size and format, an AIFC keeps a float source
    // as "fl32" and every other file keeps the source's integer depth.
    const bool keepFloat = aifc && source.isFloat && !IsSettingStored("AIFFEncode", "SampleSize") &&
                           !IsSettingStored("AIFFEncode", "Format");
    // The source's depth serves only as the default, so a stored SampleSize wins over it. A 32-bit
    // integer source is picked out before IntegerBitsFor is asked.
    int32_t size = keepFloat ? 32
                             : ReadSettingInt("AIFFEncode", "SampleSize",
                                              source.Known() && !source.isFloat && source.bits == 32
                                                  ? 32
                                                  : IntegerBitsFor(source));
    int32_t format = keepFloat ? int32_t(kAifcFloat32) : ReadSettingInt("AIFFEncode", "Format", 0);
    char dither[kSettingTextSize];
    // Dither is on unless the stored value starts with '0', so an unset value means on.
    // ReadSettingFlag would read unset as off and cannot be used here.
    ReadSettingString(kSettingsCurrentUser, "AIFFEncode", "Dither", "", dither);
    if (r <= 0) {
        FailedSink(out);
        return;
    }
    // IMA 4:1 goes to the ExtAudioFile writer instead of the AIFC one, with at most two channels:
    // a 6-channel sound is asked for as stereo.
    if (format == 6) {
        ExtAudioFileSinkFormat f;
        f.fileType = FourCC("AIFC");
        f.format = FourCC("ima4");
        f.sampleRate = uint32_t(r);
        f.channels = ch > 2 ? 2 : ClampChannels(ch);
        f.bits = uint8_t(size);
        ExtAudioFile(out, path, f);
        return;
    }
    // Any other non-zero format needs an AIFC file, so this branch is taken whatever aifc says;
    // the flag matters only for format 0.
    if (format != 0) {
        CreateAifcSink(out, path, uint32_t(r), ClampChannels(ch), uint32_t(size), uint32_t(format));
        return;
    }
    CreateAiffSink(out, path, uint32_t(r), ClampChannels(ch), uint32_t(size), aifc, dither[0] != '0');
}

void CreateRawRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, const char* section,
                  int32_t defaultCodec)
{
    int32_t r = ReadSettingInt(section, "SampleRate", int32_t(rate));
    int32_t ch = ReadSettingInt(section, "Channels", channels);
    int32_t codec = ReadSettingInt(section, "Codec", defaultCodec);
    // Only an exact 0 is turned into mono. A negative count goes on to ClampChannels, becomes 0
    // and makes the writer fail.
    if (ch == 0)
        ch = 1;
    if (r <= 0 || codec < 0) {
        FailedSink(out);
        return;
    }
    CreateRawAudioSink(out, path, uint32_t(r), ClampChannels(ch), uint32_t(codec));
}

void CreateOpusRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    if (!gFactories.opus) {
        FailedSink(out);
        return;
    }
    LOpusSinkParams p;
    p.rate = OpusEncoderRate(rate);
    p.channels = channels;
    // The sound's own rate travels beside the encoder's, because 44100 Hz is encoded at 48000 and
    // could not be recovered from p.rate.
    p.inputRate = rate;
    // Opus mapping family 0 covers only mono and stereo, family 1 up to 8 channels in Vorbis
    // order, and 255 leaves the channels without a defined layout.
    p.mappingFamily = channels > 8 ? 255 : channels > 2 ? 1 : 0;
    // 20 ms at the chosen rate: 960 samples at 48000, and 960 / 3 = 320 at 16000. The inner
    // division is exact because each rate OpusEncoderRate returns divides 48000.
    p.frameSize = 960 / (48000 / p.rate);
    p.bitrateType = ReadSettingInt("OPUSEncoder", "OpusBitrateType", 0);
    p.bitrateKbps = ReadSettingInt("OPUSEncoder", "Biterate", 64);
    gFactories.opus(out, path, p);
}

void CreateMusepackRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    std::string program;
    if (!FindProgram(kComponentMusepackEncoder, program)) {
        FailedSink(out);
        return;
    }
    // The argument list carries no rate, so the encoder learns it from the WAV header alone.
    // Header and sink must therefore get this same r and channel count.
    uint32_t r = MusepackRate(rate);
    int32_t quality = ReadSettingInt("MPCEncoder", "Quality", 5);
    // The encoder goes back to its header at the end: it needs the file itself.
    PipeEncoder(out, BuildMusepackArguments(program.c_str(), quality, "-"), path, true, r, channels,
                MusepackWaveHeader(r, channels));
}

void CreateOggRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    // A built-in Ogg writer takes precedence, and the encoder program is looked for only when none
    // is installed.
    if (gFactories.ogg) {
        gFactories.ogg(out, path, rate, channels);
        PutInVorbisChannelOrder(out);
        return;
    }
    OggEncoderSettings s;
    LoadOggEncoderSettings(&s, channels);
    std::string program;
    if (!FindProgram(kComponentOggVorbisEncoder, program)) {
        FailedSink(out);
        return;
    }
    LOggCommandOptions o;
    o.channels = s.matchSourceChannels ? channels : s.channels;
    o.qualityMode = s.qualityMode != 0;
    o.vbrQuality = s.vbrQuality;
    o.vbrMaximum = s.vbrMaxBitRate;
    o.vbrMinimum = s.vbrMinBitRate;
    o.stripComments = s.stripComments != 0;
    // The PCM has no header, so the rate and channels on the command line must equal those given
    // to the sink; a mismatch would be encoded at the wrong speed or with mixed-up channels.
    uint32_t r = OggEncoderRate(rate, o.qualityMode);
    PipeEncoder(out, BuildOggEncoderArguments(program.c_str(), r, o, kEncoderOutputName), path, false, r,
                o.channels);
    // The encoder takes its input as Vorbis lays channels out.
    PutInVorbisChannelOrder(out);
}

void CreateAmrRow(LSoundSink* out, const char* path)
{
    int32_t mode = ReadSettingInt("AMREncoder", "ModeRateSelection", 4);
    std::string program;
    if (mode < 0 || mode > 7 || !FindProgram(kComponentAmrEncoder, program)) {
        FailedSink(out);
        return;
    }
    // AMR narrowband is 8000 Hz mono by definition, so the sound's rate and channels are not even
    // passed to this row.
    PipeEncoder(out, BuildAmrArguments(program.c_str(), mode, kEncoderOutputName), path, false, 8000, 1);
}

void FillAacRecord(ExtAudioFileSinkFormat& f, uint32_t rate, uint8_t channels, uint32_t fileType)
{
    int32_t profile = ReadSettingInt("AACEncoder", "Profile", 0);
    int32_t mode = ReadSettingInt("AACEncoder", "BitRateControlMode", 1);
    int32_t bitRate = ReadSettingInt("AACEncoder", "ABRBitRate", 128);
    int32_t quality = ReadSettingInt("AACEncoder", "VBRQuality", 100);
    f.sampleRate = rate < 48000 ? rate : 48000;
    f.channels = channels;
    f.bits = 16;
    f.fileType = fileType;
    static const uint32_t kProfiles[] = {FourCC("aac "), FourCC("aach"), FourCC("aacp")};
    // A profile outside the table leaves the record's default format, and the mode below is
    // treated the same way.
    if (profile >= 0 && profile <= 2)
        f.format = kProfiles[profile];
    if (mode >= 0 && mode <= 3)
        f.bitRateControlMode = uint32_t(mode);
    f.bitRate = bitRate > 0 ? uint32_t(bitRate) : 0;
    if (quality < 0)
        quality = 0;
    // Maps the stored 0..100 onto 0..127 in integer arithmetic: 50 gives 6350 / 100 = 63, and 100
    // gives 127.
    f.vbrQuality = quality > 100 ? 127 : uint32_t(quality) * 127 / 100;
}

void CreateM4aRow(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, const LSampleFormat& source)
{
    int32_t codec = ReadSettingInt("M4AEncoder", "CodecType", 0);
    ExtAudioFileSinkFormat f;
    if (codec == 0) {
        FillAacRecord(f, rate, channels, FourCC("m4af"));
    } else if (codec == 1) {
        f.fileType = FourCC("m4af");
        f.format = FourCC("alac");
        // The match flag decides first; without it the stored rate counts, and the sound's own is
        // used when nothing is stored. Channels follow the same pattern.
        f.sampleRate = ReadSettingFlag("M4AEncoder", "MatchSourceSampleRate")
                           ? rate
                           : uint32_t(ReadSettingInt("M4AEncoder", "SampleRate", int32_t(rate)));
        f.channels = ReadSettingFlag("M4AEncoder", "MatchSourceChannels")
                         ? channels
                         : ClampChannels(ReadSettingInt("M4AEncoder", "Channels", channels));
        f.bits = uint8_t(ReadSettingInt("M4AEncoder", "SampleSize", IntegerBitsFor(source)));
    } else {
        f.fileType = FourCC("m4af");
        f.channels = channels;
        f.bits = 16;
    }
    ExtAudioFile(out, path, f);
}

// The WMA options' record: a rate or channel count of 0, or its match flag,
// is the sound's own.
void CreateWmaRow(LSoundSink* out, const char* path, uint32_t soundRate, uint8_t soundChannels)
{
    const char* k = "WMAEncoder";
    // Unlike the AU and AIFF rows, unset values here mean 44100 Hz stereo, not the sound's rate
    // and channels.
    int32_t rate = ReadSettingInt(k, "SampleRate", 44100);
    if (rate <= 0 || ReadSettingFlag(k, "MatchSourceSampleRate"))
        rate = int32_t(soundRate);
    int32_t channels = ReadSettingInt(k, "Channels", 2);
    if (channels <= 0 || ReadSettingFlag(k, "MatchSourceChannels"))
        channels = soundChannels;
    // The limits also apply to values taken from the sound, so 96000 Hz with 6 channels is
    // requested as 48000 Hz stereo.
    FromFactory(gFactories.wma, out, path, uint32_t(std::clamp(rate, 8000, 48000)),
                uint8_t(std::clamp(channels, 1, 2)));
}

void CreateDctRow(LSoundSink* out, const char* path, uint8_t channels)
{
    // The rate comes from the settings alone; the sound's is not consulted.
    uint32_t rate = DctEncoderRate(ReadSettingInt("DCTEncoder", "SampleRate", 22050));
    uint8_t ch = ReadSettingFlag("DCTEncoder", "MatchSourceChannels")
                     ? channels
                     : ClampChannels(ReadSettingInt("DCTEncoder", "Channels", 2));
    FromFactory(gFactories.dct, out, path, rate, ch);
}

} // namespace

// Replaces the whole table, so a slot left empty here is empty afterwards even if it was filled
// before.
void SetSaveWriterFactories(const LSaveWriterFactories& factories)
{
    gFactories = factories;
}

const LSaveWriterFactories& GetSaveWriterFactories()
{
    return gFactories;
}

int32_t OpusAutomaticBitrate(uint32_t soundRate, int streams, int coupledStreams)
{
    // q is the rate in whole kHz plus one, held to 8..48, and the bitrate grows with q + 16. A
    // 48000 Hz sound with one coupled stream gives 64 * 96000 / 64 = 96000 bit/s, and 8000 Hz with
    // one uncoupled stream gives 25 * 64000 / 64 = 25000. With 255 streams, all coupled, the
    // product is about 1.57e9 and still fits an int32_t.
    int32_t q = soundRate < 44100 ? int32_t((soundRate + 1000) / 1000) : 49;
    if (q < 8)
        q = 8;
    if (q > 48)
        q = 48;
    return ((q + 16) * (streams * 64000 + coupledStreams * 32000)) >> 6;
}

// Rounds up to the next rate Opus accepts, so no bandwidth is lost below 48000: 22050 gives 24000
// and 44100 gives 48000. Higher rates come down to 48000.
uint32_t OpusEncoderRate(uint32_t r)
{
    if (r > 24000)
        return 48000;
    if (r > 16000)
        return 24000;
    if (r > 12000)
        return 16000;
    if (r > 8000)
        return 12000;
    return 8000;
}

// Rounds up to one of the four Musepack rates, so 22050 gives 32000; everything above 44100
// becomes 48000.
uint32_t MusepackRate(uint32_t r)
{
    if (r <= 32000)
        return 32000;
    if (r <= 37800)
        return 37800;
    if (r <= 44100)
        return 44100;
    return 48000;
}

// Rounds up as well, but stops at 22050: 12000 gives 16000, while 44100 gives 22050. Zero and
// negative settings end at 8000.
uint32_t DctEncoderRate(int32_t configured)
{
    if (configured > 16000)
        return 22050;
    if (configured > 11025)
        return 16000;
    if (configured > 8000)
        return 11025;
    return 8000;
}

uint32_t OggEncoderRate(uint32_t soundRate, bool qualityMode)
{
    // Only the bitrate mode raises low rates to 8000; in quality mode a 6000 Hz sound keeps its
    // rate.
    return (soundRate < 8000 && !qualityMode) ? 8000 : soundRate;
}

std::vector<std::string> BuildOggEncoderArguments(const char* program, uint32_t rate,
                                                  const LOggCommandOptions& o, const char* outputPath)
{
    // "-r": the encoder takes headerless PCM only when told so.
    std::vector<std::string> a = {program, "-r", "-C", std::to_string(o.channels), "-R", std::to_string(rate)};
    if (o.qualityMode) {
        a.insert(a.end(), {"-q", std::to_string(o.vbrQuality)});
    } else {
        int32_t c = o.channels == 0 ? 1 : (o.channels < 2 ? o.channels : 2);
        // Caps the bitrate at 4.5 bits per sample for at most two channels, in kbit/s: 44100 Hz
        // stereo gives 396.9, cut to 396, so a stored maximum of 500 becomes 396.
        int32_t byRate = int32_t(double(rate) * c * 4.5 / 1000.0);
        int32_t maximum = o.vbrMaximum < byRate ? o.vbrMaximum : byRate;
        // Held to the maximum, so -m never exceeds -M even when the stored pair is reversed.
        int32_t minimum = o.vbrMinimum < maximum ? o.vbrMinimum : maximum;
        a.insert(a.end(), {"-m", std::to_string(minimum), "-M", std::to_string(maximum)});
        // The first test wins: a maximum of 48 or less resamples to 16000 at 44100 Hz and above,
        // otherwise only rates over 44100 come down to it. Lower rates are left alone.
        if (rate >= 44100) {
            if (maximum <= 48)
                a.insert(a.end(), {"--resample", "16000"});
            else if (rate > 44100)
                a.insert(a.end(), {"--resample", "44100"});
        }
    }
    if (o.stripComments)
        a.push_back("--discard-comments");
    // The lone "-" makes the encoder read its standard input, where the sink writes the samples.
    a.insert(a.end(), {"-Q", "-", "-o", outputPath});
    return a;
}

std::vector<std::string> BuildMusepackArguments(const char* program, int32_t quality, const char* outputPath)
{
    return {program, "--quality", std::to_string(quality), "--silent", "--overwrite", "-", outputPath};
}

std::string MusepackWaveHeader(uint32_t rate, uint8_t channels)
{
    // 12 bytes of RIFF header, 8 + 18 of format chunk and 8 of data chunk header make 46.
    uint8_t b[46];
    std::memcpy(b, "RIFF", 4);
    // The length is unknown while streaming, so the largest size is written. The data size below
    // is 38 less, which is what the RIFF size counts before the samples: 4 + 26 + 8.
    StoreLE32(b + 4, 0xFFFFFFFFu);
    std::memcpy(b + 8, "WAVEfmt ", 8);
    StoreLE32(b + 16, 18);
    StoreLE16(b + 20, 1);
    StoreLE16(b + 22, channels);
    StoreLE32(b + 24, rate);
    StoreLE32(b + 28, rate * channels * 2);
    StoreLE16(b + 32, 2u * channels);
    StoreLE16(b + 34, 16);
    StoreLE16(b + 36, 0);
    std::memcpy(b + 38, "data", 4);
    StoreLE32(b + 42, 0xFFFFFFD9u);
    return std::string(reinterpret_cast<char*>(b), sizeof b);
}

std::vector<std::string> BuildAmrArguments(const char* program, int32_t mode, const char* outputPath)
{
    // Indexed by the stored mode, so the order must stay; the default of 4 selects MR74.
    static const char* const kModes[] = {"MR475", "MR515", "MR59", "MR67", "MR74", "MR795", "MR102", "MR122"};
    if (mode < 0 || mode > 7)
        return {};
    return {program, kModes[mode], "-", outputPath};
}

void GetSaveFormatComponent(char out[260], const char* extension)
{
    struct Row
    {
        const char* extension;
        const char* component;
    };
    static const Row kRows[] = {
        {".mp3", kComponentMp3EncoderName},   {".rss", kComponentMp3EncoderName},
        {".ogg", kComponentOggVorbisEncoder}, {".opus", kComponentOpusEncoder},
        {".mpc", kComponentMusepackEncoder},  {".mpp", kComponentMusepackEncoder},
        {".amr", kComponentAmrEncoder},       {".spx", kComponentSpeexEncoder},
    };
    // Cleared before the search, so an extension that needs no component yields an empty string.
    // The rows' extensions include the dot, and so must the argument.
    out[0] = '\0';
    for (const Row& row : kRows) {
        if (strcasecmp(extension, row.extension) == 0) {
            std::strcpy(out, row.component);
            return;
        }
    }
}

void CreateMP3Sink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    // A bare file name has no folder part, so the current directory is checked in its place. The
    // factory is not called when the folder cannot be written.
    std::string folder = GetFolderOfPath(path);
    if (!IsFolderWritable(folder.empty() ? "." : folder.c_str())) {
        FailedSink(out);
        return;
    }
    FromFactory(gFactories.mp3, out, path, rate, channels);
}

void CreateSoundFileSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels,
                         const LSampleFormat& source)
{
    char ext[260];
    GetFileExtension(ext, path);
    // The comparison ignores case and covers the whole extension with its dot, so "A.WAV" is a
    // wave file, while a name without an extension reaches the failing branch at the end.
    auto is = [&](const char* e) { return strcasecmp(ext, e) == 0; };
    if (is(".wav"))
        CreateWaveRow(out, path, rate, channels, source);
    else if (is(".mp3"))
        CreateMP3Sink(out, path, rate, channels);
    else if (is(".au"))
        CreateAuRow(out, path, rate, channels, source);
    else if (is(".aiff") || is(".aif"))
        CreateAiffRow(out, path, rate, channels, false, source);
    else if (is(".aifc"))
        CreateAiffRow(out, path, rate, channels, true, source);
    else if (is(".gsm"))
        FromFactory(gFactories.gsm, out, path, 8000, 1);
    else if (is(".vox"))
        CreateRawRow(out, path, rate, channels, "VoxAudio", 0);
    else if (is(".raw"))
        CreateRawRow(out, path, rate, channels, "RawAudio", 3);
    else if (is(".ogg"))
        CreateOggRow(out, path, rate, channels);
    else if (is(".opus"))
        CreateOpusRow(out, path, rate, channels);
    else if (is(".flac")) {
        if (gFactories.flac)
            gFactories.flac(out, path, rate, channels, nullptr, 0, source, 0, 0);
        else
            FailedSink(out);
    }
    else if (is(".mpc"))
        CreateMusepackRow(out, path, rate, channels);
    else if (is(".aac")) {
        ExtAudioFileSinkFormat f;
        // The same AAC settings serve .aac and .m4a; only the container type differs, here a bare
        // ADTS stream.
        FillAacRecord(f, rate, channels, FourCC("adts"));
        ExtAudioFile(out, path, f);
    } else if (is(".m4a") || is(".m4r") || is(".m4b"))
        CreateM4aRow(out, path, rate, channels, source);
    else if (is(".caf")) {
        ExtAudioFileSinkFormat f;
        f.fileType = FourCC("caff");
        f.format = FourCC("alac");
        f.sampleRate = rate;
        f.channels = channels;
        f.bits = uint8_t(ReadSettingInt("ALACSettings", "BitDepth", IntegerBitsFor(source)));
        ExtAudioFile(out, path, f);
    } else if (is(".spx"))
        FromFactory(gFactories.speex, out, path, rate, channels);
    else if (is(".rss"))
        FromFactory(gFactories.rss, out, path, rate, channels);
    else if (is(".amr"))
        CreateAmrRow(out, path);
    else if (is(".wma"))
        CreateWmaRow(out, path, rate, channels);
    else if (is(".mov"))
        FromFactory(gFactories.mov, out, path, rate, channels);
    else if (is(".dct"))
        CreateDctRow(out, path, channels);
    else
        FailedSink(out);
}
