#pragma once

// The program's own MP4 and QuickTime box reader: the movie header and the
// first sound (or video) track with its sample tables, and reading its
// samples as packets. Every table comes from an untrusted file: counts are
// checked against their box in 64 bits, and locating a sample checks every
// index and offset, ending the track's packets where one does not hold.

#include "audio/io/mp4/media_packet.h"

#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;

struct LMP4EditEntry
{
    uint64_t duration = 0; // movie timescale
    int64_t mediaTime = 0; // -1 = an empty edit
    uint16_t rate = 1;
    uint16_t rateFraction = 0;
};

struct LMP4TimeEntry
{
    uint32_t count = 0;
    uint32_t delta = 0;
};

struct LMP4OffsetEntry
{
    uint32_t count = 0;
    int32_t offset = 0;
};

struct LMP4ChunkEntry
{
    uint32_t firstChunk = 0; // 1-based
    uint32_t samplesPerChunk = 0;
    uint32_t descriptionIndex = 0;
};

struct LMP4Track
{
    char language[4] = {0, 0, 0, 0};
    uint64_t startDelayMs = 0;
    uint64_t mediaStartMs = 0;
    // "tkhd"
    uint32_t id = 0;
    uint64_t tkhdDuration = 0;
    int16_t layer = 0;
    int32_t matrix[9] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<LMP4EditEntry> edits;
    // "mdhd"
    uint32_t timescale = 0;
    uint64_t mediaDuration = 0;
    uint16_t packedLanguage = 0;
    uint32_t handler = 0;
    std::vector<uint8_t> config;
    // Sample tables.
    std::vector<LMP4TimeEntry> times;
    std::vector<LMP4OffsetEntry> compositions;
    std::vector<LMP4ChunkEntry> chunks; // one per chunk once expanded
    std::vector<uint32_t> syncSamples;  // 1-based
    uint32_t constantSize = 0;
    uint32_t sampleCount = 0;
    std::vector<uint32_t> sizes;
    std::vector<uint64_t> chunkOffsets;
    // Sound description.
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint32_t bitsPerSample = 0;
    bool bigEndian = false;
    bool isFloat = false;
    bool isSigned = false;
    uint32_t codec = 0;
    bool descriptionTaken = false;
    // Video description.
    uint32_t aspectNum = 1;
    uint32_t aspectDen = 1;
    uint32_t videoCodec = 0;

    // Reading.
    uint64_t current = 0;
    uint64_t cursorPos = 0;
    uint64_t samplesBeforeChunk = 0;
    uint64_t chunkIndex = 0;
    uint64_t timeSampleBase = 0;
    uint64_t timeBase = 0;
    uint64_t timeIndex = 0;
    uint64_t syncIndex = 0;
    uint64_t compositionIndex = 0;
    uint64_t compositionSampleBase = 0;
    // With a size per sample: the byte offset of sizeSample from the start
    // of chunk sizeChunk, so a chunk's sizes are summed once, not per sample.
    uint64_t sizeChunk = UINT64_MAX;
    uint64_t sizeSample = 0;
    uint64_t sizeOffset = 0;

    // Samples by the time table (or the size table when it is empty).
    uint64_t TotalSamples() const;
    // Sum of count x delta.
    uint64_t TotalDuration() const;
    void ResetCursors();
    // Sets the current sample to the one holding t (track units).
    void SeekToTime(int64_t t);
};

// Replaces the track's codec configuration with a copy of size bytes;
// nothing for null data or 0 bytes.
void SetTrackCodecConfig(LMP4Track& track, const uint8_t* data, uint64_t size);

// What the walk lists of each sound track up to the selected one.
struct LMP4SoundSummary
{
    uint8_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t trackId = 0;
    char language[4] = {0, 0, 0, 0};
};

struct LMP4VideoSummary
{
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LMP4SegmentReference
{
    bool toIndex = false; // refers to another "sidx", not to media
    uint32_t size = 0;
    uint32_t duration = 0; // index timescale
    uint32_t sapWord = 0;
};

// The first "sidx" of the file.
struct LMP4SegmentIndex
{
    uint8_t version = 0;
    uint32_t referenceId = 0;
    uint32_t timescale = 0;
    uint64_t earliestTime = 0;
    uint64_t firstOffset = 0;
    std::vector<LMP4SegmentReference> references;
    // Sum of the reference durations, index timescale.
    uint64_t Duration() const;
};

// Track kinds.
constexpr uint32_t kMp4Sound = 0x736F756E; // "soun"
constexpr uint32_t kMp4Video = 0x76696465; // "vide"

// Samples of a raw sound track one packet holds at most: a long chunk is
// read in pieces that stay in the processor's caches.
constexpr uint64_t kRawPacketSamples = 65536;

class LMP4Reader : public LMediaPacketReader
{
public:
    // wantedKind selects the first track of that kind; a sound track whose
    // id is wantedTrackId (0: none) is selected where it stands.
    explicit LMP4Reader(uint32_t wantedKind = kMp4Sound, uint32_t wantedTrackId = 0);
    ~LMP4Reader() override;
    LMP4Reader(const LMP4Reader&) = delete;
    LMP4Reader& operator=(const LMP4Reader&) = delete;

    bool Open(const char* path);
    // The top-level box walk; false when cancelled or nothing could be read.
    bool ReadBoxes(LTaskContext* ctx = nullptr);

    uint32_t MovieTimescale() const { return movieTimescale_; }
    uint64_t MovieDuration() const { return movieDuration_; }
    bool IsFragmented() const { return fragmented_; }
    bool HasSegmentIndex() const { return sidxSeen_; }
    const LMP4SegmentIndex& SegmentIndex() const { return segmentIndex_; }
    // Fragments met after the sound track and found whole.
    uint32_t ValidFragments() const { return validFragments_; }
    // Tracks as the walk met them until one was selected.
    const std::vector<LMP4SoundSummary>& SoundSummaries() const { return soundSummaries_; }
    const std::vector<LMP4VideoSummary>& VideoSummaries() const { return videoSummaries_; }
    uint64_t StartOffsetMs() const { return startOffsetMs_; }
    // The movie header's matrix: a, b, c, d, x, y in 16.16, u, v, w in 2.30.
    const int32_t* MovieMatrix() const { return movieMatrix_; }
    // The selected track of the wanted kind, or null.
    LMP4Track* ReadingTrack() { return reading_ < 0 ? nullptr : &tracks_[size_t(reading_)]; }
    bool HasNoReadingTrack() const { return reading_ < 0; }
    // The sound track's codec; MPEG audio of an unknown layer is told by the
    // first packet's header (1 Layer III, 7 Layers I and II). 0 without one.
    uint32_t GetAudioCodec();

    // One sample (or a run of raw samples) of the reading track.
    bool ReadSample(LMediaPacket& packet);

    bool ReadPacket(LMediaPacket& packet) override { return ReadSample(packet); }
    bool SeekAudio(int64_t frame) override;
    int64_t GetAudioLength() override;
    // The length the samples held in the file make: GetAudioLength() unless
    // the file is cut before the track's last sample.
    int64_t GetDeliveredAudioLength();
    uint32_t GetAudioRate() override;
    uint8_t GetAudioChannels() override;

    // Parses one "trak" payload into track (tests use it with built boxes).
    void ParseTrackBox(LMP4Track& track, const uint8_t* data, uint64_t size);

private:
    bool ReadAt(uint64_t offset, void* out, uint64_t size);
    void ParseMovie(const uint8_t* data, uint64_t size);
    // False ends the walk (a timescale of 0, references that do not fit).
    bool ParseSegmentIndex(const uint8_t* data, uint64_t size);
    // False ends the walk of the whole file (an AC-3 family sound track).
    bool AddTrack(const uint8_t* data, uint64_t size);
    void ParseMedia(LMP4Track& track, const uint8_t* data, uint64_t size);
    void ParseSampleTable(LMP4Track& track, const uint8_t* data, uint64_t size);
    void ParseSampleDescriptions(LMP4Track& track, const uint8_t* data, uint64_t size);
    void ParseSoundChildren(LMP4Track& track, const uint8_t* data, uint64_t size);
    void ParseEsds(LMP4Track& track, const uint8_t* data, uint64_t size);
    void FinishTrack(LMP4Track& track);

    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint32_t wantedKind_;
    uint32_t wantedTrackId_;
    uint32_t movieTimescale_ = 0;
    uint64_t movieDuration_ = 0;
    int32_t movieMatrix_[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    bool fragmented_ = false;
    bool moovSeen_ = false;
    bool stopWalk_ = false;
    bool sidxSeen_ = false;
    bool soundFound_ = false;
    LMP4SegmentIndex segmentIndex_;
    uint32_t validFragments_ = 0;
    std::vector<LMP4SoundSummary> soundSummaries_;
    std::vector<LMP4VideoSummary> videoSummaries_;
    uint64_t startOffsetMs_ = 0;
    // The start of all tracks a track's packets are shifted by: none for sound.
    uint64_t SharedStartMs(const LMP4Track& t) const;
    // A sound track's empty first edit in its own units; 0 for other tracks.
    int64_t SoundStartDelay(const LMP4Track& t) const;
    std::vector<LMP4Track> tracks_;
    int reading_ = -1;
};

// One box inside a buffer: type, payload and the bytes it took.
struct LMP4Box
{
    uint32_t type = 0;
    const uint8_t* payload = nullptr;
    uint64_t payloadSize = 0;
    uint64_t boxSize = 0;
};

// The box at data (size bytes left in its parent); false when its header
// does not read, its size is below its header, is 0 (stop inside a box) or
// does not fit the parent.
bool NextMp4Box(const uint8_t* data, uint64_t size, LMP4Box* box);

// A "moof" payload box by box: "mfhd", and each "traf" with its "tfhd" and
// "trun" whose optional fields (by their flags) and samples fit their box.
bool IsWellFormedMp4Fragment(const uint8_t* data, uint64_t size);
