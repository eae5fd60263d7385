#pragma once

// DCT dictation files: a header with a name, ten text fields, a creation
// time and notes, optional attachments, and one GSM 06.10 WAV file per
// channel. Enciphered files are refused (status 6); the program writes plain
// files only. Channel files live in a private folder of the caches folder
// while a stream or writer needs them.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kDctMaxChannels = 32;
constexpr int kDctTextFields = 10;
constexpr uint32_t kDctFlagHeaderOnly = 1;
constexpr uint32_t kDctFlagEnciphered = 2;
constexpr uint32_t kDctFlagAttachments = 4;

struct DctAttachment
{
    std::string name;
    std::vector<uint8_t> data;
};

struct DctFileInfo
{
    uint32_t firstValue = 0;
    uint32_t secondValue = 0;
    uint8_t headerOnly = 0;
    std::string texts[kDctTextFields];
    std::string name;
    int64_t created = 0;
    uint8_t format = '2';
    std::string notes; // "\n" line ends in memory, CR LF in the file
    std::vector<DctAttachment> attachments;

    // Texts emptied, created = now, format "2", notes and attachments gone.
    void Clear();
};

struct DctFileHeader : DctFileInfo
{
    uint16_t version = 0;
    uint32_t length = 0;
    int32_t state = -1; // 0 plain, 1 enciphered

    void Clear();
};

// Sequential reads from a descriptor that never pass the end the file had
// when it was opened, so no size field can ask for more than is there.
class LDctReader
{
public:
    LDctReader(int fd, uint64_t size) : fd_(fd), size_(size) {}

    bool Read(void* out, uint64_t count);
    bool ReadU8(uint8_t* v);
    bool ReadU16(uint16_t* v);
    bool ReadU32(uint32_t* v);
    uint64_t Position() const { return position_; }
    uint64_t Left() const { return size_ - position_; }

private:
    int fd_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// A length byte and that many bytes (at most 259 kept).
bool ReadDctString(LDctReader& in, std::string* out);
// size bytes, refused before any allocation when fewer are left.
bool ReadDctBlock(LDctReader& in, uint64_t size, std::vector<uint8_t>* out);
// Texts over 255 bytes are cut to 255.
void WriteDctString(std::string* out, const std::string& text);
void WriteDctBlock(std::string* out, const void* data, uint64_t size);

// Reads the header up to the audio; the status OpenDctFile gives (0 when
// the audio follows at in's position) and the message, if any.
int ReadDctHeader(LDctReader& in, uint64_t fileSize, DctFileHeader* header, const char** message);

class DctFileSource : public LSoundSourceBase
{
public:
    struct Channel
    {
        std::string path;
        LSoundSource source;
    };

    // Takes over the private folder and the channel files in it.
    DctFileSource(std::string folder, std::vector<Channel> channels, int32_t rate, uint8_t channelCount);
    explicit DctFileSource(uint8_t status);
    ~DctFileSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

    const DctFileHeader& Header() const { return header_; }
    DctFileHeader& MutableHeader() { return header_; }
    void SetResult(uint8_t status) { SetStatus(status); }

private:
    std::string folder_;
    std::vector<Channel> tracks_;
    std::vector<float> scratch_;
    DctFileHeader header_;
};

// The ".dct" stage of the open. Statuses: 0 every channel opened, 2 a channel
// did not, 3 malformed or unreadable, 4 missing, 6 enciphered.
void OpenDctFile(LSoundSource& out, LTaskContext* ctx, const char* path);

class DctFileSink : public LSoundSinkBase
{
public:
    DctFileSink(const char* path, int32_t rate, uint8_t channels);
    ~DctFileSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    // Completes the channel files and assembles the DCT file beside its
    // target, renamed over it only when whole; sets the error flag otherwise.
    void Finish() override;

    DctFileInfo& Info() { return info_; }

private:
    struct Channel
    {
        std::string path;
        LSoundSink sink;
    };

    bool Assemble(const std::vector<std::vector<uint8_t>>& blocks);

    std::string path_;
    std::string folder_;
    DctFileInfo info_;
    std::vector<Channel> tracks_;
    std::vector<float> scratch_;
    bool finished_ = false;
};

// The save registry's ".dct" writer; rate and channels already decided.
void CreateDctFileSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);
