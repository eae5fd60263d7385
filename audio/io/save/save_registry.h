#pragma once

// The save registry: picks the writer for a path by its extension, reads that
// format's options from the settings store (or the stored WAV format) and
// returns a writer whose header or encoder set-up already exists. A writer is
// never null: anything that cannot be made is a writer with its error flag.
// Writers built in other parts of the system (codec libraries, encoder
// programs, dictation formats) are reached through LSaveWriterFactories;
// a row whose factory is not installed fails and never falls back to WAV.

#include "audio/io/save/source_format.h"
#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <string>
#include <vector>

// The platform-encoder record (AAC, ALAC, IMA 4:1 in AIFC or WAV).
struct ExtAudioFileSinkFormat
{
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bits = 0;
    uint8_t isFloat = 0;
    uint8_t bigEndian = 0;
    uint32_t fileType = 0; // 'WAVE', 'AIFC', 'adts', 'm4af', 'caff'
    uint32_t format = 0;   // 'aac ', 'aach', 'aacp', 'alac', 'lpcm', 'ima4' or 0
    uint32_t bitRate = 0;  // kbit/s
    uint32_t vbrQuality = 0;
    uint32_t bitRateControlMode = 0;
};

constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// What the Opus writer is set up with.
struct LOpusSinkParams
{
    uint32_t rate = 48000; // encoder rate
    uint8_t channels = 2;
    uint32_t inputRate = 44100; // recorded in the header
    uint8_t mappingFamily = 0;
    uint32_t frameSize = 960; // 20 ms at rate
    int32_t bitrateType = 0;  // "OPUSEncoder"/"OpusBitrateType"
    int32_t bitrateKbps = 64; // "OPUSEncoder"/"Biterate"
};

// The automatic Opus bit rate for a sound rate and the encoder's stream counts.
int32_t OpusAutomaticBitrate(uint32_t soundRate, int streams, int coupledStreams);

using LPathSinkFactory = void (*)(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);

struct LSaveWriterFactories
{
    // Finds or installs an encoder program by component name; false when missing.
    bool (*findProgram)(const char* component, std::string& out) = nullptr;
    // Starts argv with our samples as raw 16-bit PCM on its standard input;
    // preamble bytes go into the pipe before any sample. The program writes
    // to kEncoderOutputName, which leads to output; seekable for a program
    // that goes back into its file.
    void (*pipeEncoder)(LSoundSink* out, const std::vector<std::string>& argv, const char* output,
                        bool seekable, uint32_t rate, uint8_t channels,
                        const std::string& preamble) = nullptr;
    void (*extAudioFile)(LSoundSink* out, const char* path, const ExtAudioFileSinkFormat& format) = nullptr;
    void (*opus)(LSoundSink* out, const char* path, const LOpusSinkParams& params) = nullptr;
    // These read their own encoder settings records.
    LPathSinkFactory mp3 = nullptr;  // after CreateMP3Sink's folder test
    LPathSinkFactory ogg = nullptr;  // Ogg Vorbis (BuildOggEncoderArguments)
    // With dither on; cues (frames at the writer's rate) become a cue sheet;
    // the depth follows source while the user stored none; the seek table
    // hints are those the save worked out for this sound (count 0: none).
    void (*flac)(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, const int64_t* cues,
                 uint64_t cueCount, const LSampleFormat& source, uint32_t seekCount,
                 uint32_t seekDistance) = nullptr;
    LPathSinkFactory speex = nullptr;
    LPathSinkFactory rss = nullptr; // feed writer around an MP3 beside it
    LPathSinkFactory wma = nullptr; // rate 8000..48000, channels 1..2 already applied
    LPathSinkFactory mov = nullptr;
    LPathSinkFactory gsm = nullptr; // 8000 Hz mono
    LPathSinkFactory dct = nullptr; // rate and channels from "DCTEncoder"
};
void SetSaveWriterFactories(const LSaveWriterFactories& factories);
const LSaveWriterFactories& GetSaveWriterFactories();

// Always leaves a writer holding one reference in out. source is the sample
// format of the file the sound came from: a lossless row whose depth the
// user never chose takes it as far as the format holds it.
void CreateSoundFileSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels,
                         const LSampleFormat& source = LSampleFormat());

// The downloadable component an extension's encoder needs, or "".
void GetSaveFormatComponent(char out[260], const char* extension);

// Component names (those the component installer resolves).
constexpr const char* kComponentMp3EncoderName = "lame";
constexpr const char* kComponentOggVorbisEncoder = "oggenc";
constexpr const char* kComponentOpusEncoder = "oggopus";
constexpr const char* kComponentMusepackEncoder = "mpcenc";
constexpr const char* kComponentAmrEncoder = "amrenc";
constexpr const char* kComponentSpeexEncoder = "speex";

// Tests the folder of path for writing, then the installed MP3 writer.
void CreateMP3Sink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);

// The file name an encoder program is given for its output: its standard
// output, which leads to our file, so it never opens a name of ours. The
// Musepack encoder takes its standard output only as "-".
constexpr const char* kEncoderOutputName = "/dev/fd/1";

// Encoder-program arguments. Built as argument vectors, never as shell lines,
// so no file name can change what runs.
struct LOggCommandOptions
{
    int32_t channels = 2;
    bool qualityMode = true;
    int32_t vbrQuality = 4;
    int32_t vbrMaximum = 320;
    int32_t vbrMinimum = 32;
    bool stripComments = false;
};
uint32_t OggEncoderRate(uint32_t soundRate, bool qualityMode);
std::vector<std::string> BuildOggEncoderArguments(const char* program, uint32_t rate,
                                                  const LOggCommandOptions& o, const char* outputPath);
uint32_t MusepackRate(uint32_t soundRate);
std::vector<std::string> BuildMusepackArguments(const char* program, int32_t quality, const char* outputPath);
// The 46-byte streaming WAV header the Musepack encoder reads first.
std::string MusepackWaveHeader(uint32_t rate, uint8_t channels);
// Mode 0..7; an empty vector for any other mode.
std::vector<std::string> BuildAmrArguments(const char* program, int32_t mode, const char* outputPath);
uint32_t OpusEncoderRate(uint32_t soundRate);
uint32_t DctEncoderRate(int32_t configured);
