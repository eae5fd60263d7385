#pragma once

// The tag records of an uncompressed SWF file, read from a descriptor: what
// the media file needs to know of a Flash file (its frames and the format of
// its streamed sound). Integers are little-endian.

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint16_t kSwfTagEnd = 0;
constexpr uint16_t kSwfTagShowFrame = 1;
constexpr uint16_t kSwfTagPlaceObject = 4;
constexpr uint16_t kSwfTagRemoveObject = 5;
constexpr uint16_t kSwfTagDefineSound = 14;
constexpr uint16_t kSwfTagStartSound = 15;
constexpr uint16_t kSwfTagSoundStreamHead = 18;
constexpr uint16_t kSwfTagSoundStreamBlock = 19;
constexpr uint16_t kSwfTagPlaceObject2 = 26;
constexpr uint16_t kSwfTagRemoveObject2 = 28;
constexpr uint16_t kSwfTagDefineSprite = 39;
constexpr uint16_t kSwfTagSoundStreamHead2 = 45;
constexpr uint16_t kSwfTagPlaceObject3 = 70;

// Sprites nest their own record lists; deeper than this a file is refused
// rather than read by recursion as deep as the file is long.
constexpr int kSwfMaxSpriteDepth = 64;

struct SwfSoundFormat
{
    uint32_t rateCode = 0; // 2 bits as stored
    uint32_t is16Bit = 0;
    uint32_t stereo = 0;
    uint32_t compression = 0; // 0 and 3 PCM, 1 ADPCM, 2 MP3, others as stored
};

// The sound data of a DefineSound or SoundStreamBlock record.
class SwfSoundPayload
{
public:
    explicit SwfSoundPayload(const SwfSoundFormat& format) : format_(format) {}
    virtual ~SwfSoundPayload() = default;
    // Replaces the data with length bytes of the file; false when they are
    // not all there (nothing is allocated beyond what the file holds).
    virtual bool Read(int fd, uint64_t length);
    virtual uint32_t Kind() const = 0;

    const std::vector<uint8_t>& Data() const { return data_; }
    const SwfSoundFormat& Format() const { return format_; }

protected:
    std::vector<uint8_t> data_;
    SwfSoundFormat format_;
};

class SwfPcmPayload : public SwfSoundPayload
{
public:
    using SwfSoundPayload::SwfSoundPayload;
    uint32_t Kind() const override { return 0; }
};

class SwfAdpcmPayload : public SwfSoundPayload
{
public:
    using SwfSoundPayload::SwfSoundPayload;
    uint32_t Kind() const override { return 1; }
};

class SwfMp3Payload : public SwfSoundPayload
{
public:
    SwfMp3Payload(const SwfSoundFormat& format, bool hasSampleCount)
        : SwfSoundPayload(format), hasSampleCount_(hasSampleCount)
    {
    }
    // Sample count (stream blocks only) and seek samples come first; a
    // length too short for them is a failed read.
    bool Read(int fd, uint64_t length) override;
    uint32_t Kind() const override { return 2; }

    uint16_t SampleCount() const { return sampleCount_; }
    int16_t SeekSamples() const { return seekSamples_; }
    bool HasSampleCount() const { return hasSampleCount_; }

private:
    bool hasSampleCount_;
    uint16_t sampleCount_ = 0;
    int16_t seekSamples_ = 0;
};

class SwfOtherPayload : public SwfSoundPayload
{
public:
    using SwfSoundPayload::SwfSoundPayload;
    uint32_t Kind() const override { return 6; }
};

// A payload of the kind the format's compression names.
std::unique_ptr<SwfSoundPayload> MakeSwfSoundPayload(const SwfSoundFormat& format, bool hasSampleCount);

class SwfTag;
using SwfTagList = std::vector<std::unique_ptr<SwfTag>>;

class SwfTag
{
public:
    SwfTag(uint16_t code, uint16_t shortLength, uint32_t longLength)
        : code_(code), shortLength_(shortLength), longLength_(longLength)
    {
    }
    virtual ~SwfTag() = default;
    SwfTag(const SwfTag&) = delete;
    SwfTag& operator=(const SwfTag&) = delete;

    // Reads the body (the header is read); false when it is short.
    virtual bool Read(int fd) = 0;

    uint16_t Code() const { return code_; }
    uint16_t ShortLength() const { return shortLength_; }
    uint32_t LongLength() const { return longLength_; }
    uint32_t BodyLength() const { return shortLength_ == 63 ? longLength_ : shortLength_; }
    uint32_t FrameIndex() const { return frameIndex_; }
    void SetFrameIndex(uint32_t index) { frameIndex_ = index; }
    // The sound data of a sound record; null for others.
    SwfSoundPayload* Payload() const { return payload_.get(); }
    void Attach(std::unique_ptr<SwfSoundPayload> payload) { payload_ = std::move(payload); }

protected:
    uint16_t code_;
    uint16_t shortLength_;
    uint32_t longLength_;
    uint32_t frameIndex_ = 0;
    std::unique_ptr<SwfSoundPayload> payload_;
};

class SwfGenericTag : public SwfTag
{
public:
    using SwfTag::SwfTag;
    bool Read(int fd) override;
    const std::vector<uint8_t>& Body() const { return body_; }

protected:
    std::vector<uint8_t> body_;
};

class SwfPlaceObjectTag : public SwfGenericTag
{
public:
    using SwfGenericTag::SwfGenericTag;
    bool Read(int fd) override;
    uint16_t CharacterId() const { return characterId_; }
    uint16_t Depth() const { return depth_; }
    uint8_t NoCharacter() const { return noCharacter_; }

private:
    uint16_t characterId_ = 0;
    uint16_t depth_ = 0;
    uint8_t noCharacter_ = 0;
};

class SwfRemoveObjectTag : public SwfGenericTag
{
public:
    using SwfGenericTag::SwfGenericTag;
    bool Read(int fd) override;
    uint16_t CharacterId() const { return characterId_; }
    uint16_t Depth() const { return depth_; }

private:
    uint16_t characterId_ = 0;
    uint16_t depth_ = 0;
};

class SwfDefineSpriteTag : public SwfTag
{
public:
    SwfDefineSpriteTag(uint16_t code, uint16_t shortLength, uint32_t longLength, int depth)
        : SwfTag(code, shortLength, longLength), depth_(depth)
    {
    }
    bool Read(int fd) override;
    uint16_t SpriteId() const { return spriteId_; }
    uint16_t FrameCount() const { return frameCount_; }
    const SwfTagList& Children() const { return children_; }

private:
    int depth_; // of this sprite's list; the top level is 0
    uint16_t spriteId_ = 0;
    uint16_t frameCount_ = 0;
    SwfTagList children_;
};

class SwfDefineSoundTag : public SwfTag
{
public:
    using SwfTag::SwfTag;
    // Needs a body of at least the 7 bytes before the sound data.
    bool Read(int fd) override;
    uint16_t SoundId() const { return soundId_; }
    uint32_t SampleCount() const { return sampleCount_; }
    uint8_t Flags() const { return flags_; }
    const SwfSoundFormat& Format() const { return format_; }

private:
    uint16_t soundId_ = 0;
    uint32_t sampleCount_ = 0;
    uint8_t flags_ = 0;
    SwfSoundFormat format_;
};

struct SwfEnvelopePoint
{
    uint32_t position = 0;
    uint16_t leftLevel = 0;
    uint16_t rightLevel = 0;
};

class SwfStartSoundTag : public SwfTag
{
public:
    using SwfTag::SwfTag;
    bool Read(int fd) override;

    uint16_t soundId = 0;
    uint8_t syncStop = 0, syncNoMultiple = 0, hasEnvelope = 0, hasLoops = 0, hasOutPoint = 0, hasInPoint = 0;
    uint32_t inPoint = 0;
    uint32_t outPoint = 0;
    uint16_t loopCount = 0;
    uint8_t envelopeCount = 0;
    std::vector<SwfEnvelopePoint> envelope;
    uint8_t flags = 0;
};

class SwfSoundStreamHeadTag : public SwfTag
{
public:
    using SwfTag::SwfTag;
    bool Read(int fd) override;

    uint8_t flags[2] = {0, 0};
    uint32_t playbackRate = 0;
    uint32_t playback16Bit = 0;
    uint32_t playbackStereo = 0;
    SwfSoundFormat stream;
    uint16_t sampleCount = 0;
    int16_t latencySeek = 0;
};

class SwfSoundStreamBlockTag : public SwfGenericTag
{
public:
    using SwfGenericTag::SwfGenericTag;
    // The list reader reads a block's body as its payload.
    bool Read(int) override { return true; }
};

// Reads a record header and makes the record of its code, its body not yet
// read. A header that cannot be read whole gives an End record of length 0.
// depth is the depth of the list the record belongs to.
std::unique_ptr<SwfTag> ReadSwfTag(int fd, int depth = 0);

// Reads records up to and with the End record. A stream block's payload
// takes the format of the last stream head. False when a record fails to
// read (the list keeps the records before it).
bool ReadSwfTagList(int fd, SwfTagList& list, int depth = 0);

// The top level of a file: read as ReadSwfTagList but on past End records,
// up to the end of the file.
bool ReadSwfFileTags(int fd, SwfTagList& list);

// The header of an uncompressed SWF file (the descriptor is left after it).
struct SwfFileHeader
{
    uint8_t version = 0;
    uint32_t fileLength = 0;
    uint16_t frameRate = 0; // 8.8 fixed point; 0 means 25 frames a second
    uint16_t frameCount = 0;
};

// False when the file is not an uncompressed SWF ("FWS") or its header is short.
bool ReadSwfFileHeader(int fd, SwfFileHeader* out);
// Frames per second of the 8.8 field.
double SwfFrameRate(uint16_t field);
// frames × 1,000,000 / rate in whole microseconds.
int64_t SwfDurationMicroseconds(uint16_t frameCount, uint16_t frameRateField);
