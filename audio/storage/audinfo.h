#pragma once

// The analysis side file (".audinfo") of a cache id: an SDF file of type 43
// that several threads and running instances share through flock (readers
// shared, writers exclusive, 3000 ms each). Readers report "nothing there"
// for a missing, locked or damaged file; they never fail loudly.

#include <cstdint>
#include <string>

// Top-level chunk ids.
enum : uint16_t
{
    kAudInfoRate = 16,
    kAudInfoChannels = 17,
    kAudInfoBeats = 32,
    kAudInfoTranscript = 48,
    kAudInfoTranscriptWord = 49,
    kAudInfoWordText = 50,
    kAudInfoWordStart = 51,
    kAudInfoWordLength = 52,
    kAudInfoTranscriptDone = 53,
    kAudInfoTypeClass = 64,
    kAudInfoTypeClassOld = 65,
    kAudInfoSource = 80,
    kAudInfoSourcePath = 81,
    kAudInfoSourceTimeOld = 82,
    kAudInfoSourceSize = 83,
    kAudInfoLastUseOld = 84,
    kAudInfoSourceZero = 85,
    kAudInfoSourceTime = 86,
    kAudInfoLastUse = 87,
    kAudInfoGain = 112,
    kAudInfoGainPercent = 113,
    kAudInfoGainPeak = 114,
    kAudInfoTrim = 128,
    kAudInfoInverted = 144,
    kAudInfoReverb = 160,
    kAudInfoDCOffset = 176,
    kAudInfoKey = 192,
    kAudInfoMiddleSilence = 208,
    kAudInfoClipping = 224,
};

// Bits of the per-id analysis status word.
enum : uint32_t
{
    kAnalysisBeats = 0x2,
    kAnalysisTranscript = 0x4,
    kAnalysisType = 0x8,
    kAnalysisTrim = 0x10,
    kAnalysisGain = 0x20,
    kAnalysisInverted = 0x40,
    kAnalysisReverb = 0x80,
    kAnalysisDCOffset = 0x100,
    kAnalysisKey = 0x200,
    kAnalysisMiddleSilence = 0x400,
    kAnalysisClipping = 0x800,
    kAnalysisNotAnalysed = 0xFFFFFFFFu, // no valid source record: never analysed
};

// Content class when the type chunk is missing.
constexpr uint32_t kAudioTypeUnknown = 4;

// The status words, one per id, 0 at start. They live in the process-wide
// analyzer manager (whole-word atomic updates); these reach them from storage.
uint32_t GetAnalysisStatus(uint16_t id);
void SetAnalysisStatus(uint16_t id, uint32_t status);
void AddAnalysisStatusBits(uint16_t id, uint32_t bits);

// The status bits the chunks present in the id's side file stand for (0 when
// it cannot be read).
uint32_t ReadAnalysisStatusBits(uint16_t id);
// Rebuilds the id's status word from the chunks present (0 when unreadable).
void LoadAnalysisStatus(uint16_t id);
// One top-level u32 chunk of the id's side file (the first of that id).
bool ReadAudInfoUInt32(uint16_t id, uint16_t chunkId, uint32_t* out);
// The first byte of the id's first chunk of that id (a flag chunk's answer).
bool ReadAudInfoFirstByte(uint16_t id, uint16_t chunkId, uint8_t* out);
bool AudInfoHasChunk(uint16_t id, uint32_t chunkId);
uint32_t ReadAudioTypeClass(uint16_t id);
// The peak level (linear, 1.0 = full scale) of the gain-level chunk 112
// (its sub-chunk 114); 1.0 when the file has none. False when the id's side
// file is missing or cannot be opened or locked within the 3000 ms budget:
// the caller then measures the peak itself.
bool ReadAudInfoGainPeak(uint16_t id, float* peak);
// Chunks 16 and 17 (the last of each wins); true when both are non-zero.
bool ReadAudInfoFormat(const char* path, uint32_t* rate, uint8_t* channels);

// The record of the file a cache was decoded from (chunk 80).
struct LAudInfoSource
{
    std::string path; // whole, however long: a cut path would name no file
    uint64_t size = 0;
    int64_t modified = 0; // seconds since 1970
    uint32_t zero = 0;    // chunk 85: a record with another value is never reused
};
// The longest recorded path read back (Linux's PATH_MAX).
constexpr uint64_t kAudInfoSourcePathMax = 4096;
// The file the record names exists now with the recorded size and time.
bool SourceFileUnchanged(const LAudInfoSource& record);
// True when the id's side file has a source record with a path.
bool ReadAudInfoSourceRecord(uint16_t id, LAudInfoSource* out);
// Calls visit for each source record of the side file at path, in file
// order, until it returns false. False when the file cannot be read.
bool ForEachAudInfoSourceRecord(const char* path, bool (*visit)(const LAudInfoSource&, void*), void* context);
// True when one of the side file's source records names a file that exists
// now with the recorded size and modification time; out is that record.
bool ReadAudInfoFile(const char* path, LAudInfoSource* out);
// The same for a cache id.
bool SourceRecordStillMatches(uint16_t id);
// The last-use time of the side file at path: the first chunk 87 (u64) or
// the older chunk 84 (signed 32-bit), whichever comes first.
bool ReadAudInfoLastUse(const char* path, int64_t* seconds);

// Writes a fresh side file (header, chunks 16 and 17, trailer) from the
// current position of a descriptor the caller has locked and truncated.
// False on a short write.
bool WriteFreshAudInfo(int fd, uint32_t rate, uint8_t channels);

// Appends chunks to an existing side file under an exclusive lock. New chunks
// start where the root ends (over the old trailer and whatever an unfinished
// append left after it); the root length is only patched by CloseAudInfo, so
// readers never see a half-written chunk. After any failure every later call
// does nothing.
class LAudInfoAppender
{
public:
    LAudInfoAppender() = default;
    LAudInfoAppender(const LAudInfoAppender&) = delete;
    LAudInfoAppender& operator=(const LAudInfoAppender&) = delete;
    // Closes the descriptor (releasing the lock) without closing the root.
    ~LAudInfoAppender();

    // Opens (creating it when absent) the id's side file. A file shorter than
    // an empty SDF file (28 bytes) is left alone and the appender is not ok.
    bool OpenAudInfoForAppend(uint16_t id);
    bool OpenPathForAppend(const char* path);

    bool BeginChunk(uint16_t id, uint16_t type);
    bool WriteUInt32Chunk(uint16_t id, uint32_t value);
    bool WriteUInt64Chunk(uint16_t id, uint64_t value);
    bool WriteFloatChunk(uint16_t id, float value);
    bool WriteDoubleChunk(uint16_t id, double value);
    bool WriteStringChunk(uint16_t id, const char* text);
    bool WriteByteChunk(uint16_t id, uint8_t value);
    // A chunk of value type 7 holding length bytes.
    bool WriteRawChunk(uint16_t id, const void* data, uint64_t length)
    {
        return WriteValueChunk(id, 7, data, length);
    }
    // Ends the innermost open chunk; true while the appender is ok.
    bool EndChunk();
    // Ends the open container with this id (the innermost one).
    bool EndContainer(uint16_t id);
    bool PatchChunkSize();
    // Ends the root and writes the trailer; the appender is done afterwards.
    bool CloseAudInfo();
    // Closes the descriptor now.
    void Close();

    bool IsOk() const { return ok_; }

private:
    struct OpenChunk
    {
        uint16_t id;
        uint16_t type;
        uint64_t body;
    };

    bool WriteAt(const void* data, uint64_t length);
    bool WriteValueChunk(uint16_t id, uint16_t type, const void* data, uint64_t length);

    int fd_ = -1;
    bool ok_ = false;
    uint64_t position_ = 0;
    OpenChunk stack_[16];
    int depth_ = 0;
};
