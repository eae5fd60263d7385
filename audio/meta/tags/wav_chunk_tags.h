#pragma once

// Tags in the chunks of a RIFF/WAVE file: "LIST"/"INFO" texts in the code
// page of a "CSET" chunk, the broadcast "bext" and radio "cart" records, a
// "DISP" title, "cue " points as markers and an embedded "id3 " tag.

#include "audio/meta/tags/tag_set.h"

#include <cstdint>
#include <string>
#include <vector>

// Chunk ids as they lie in the file (little-endian): RiffId("LIST").
constexpr uint32_t RiffId(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

struct RiffChunkHeader
{
    uint32_t id = 0;
    uint64_t size = 0;     // clamped to the bytes left in the file
    uint64_t position = 0; // of the header
    uint64_t Data() const { return position + 8; }
    uint64_t End() const { return position + 8 + size + (size & 1); }
};

// The generic walker: the chunks of every "RIFF"/"WAVE" form, the INFO list
// and "CSET", and the text items found, one per key.
class RiffInfoReader
{
public:
    RiffInfoReader(const char* path, std::vector<uint32_t> ids);
    virtual ~RiffInfoReader();
    RiffInfoReader(const RiffInfoReader&) = delete;
    RiffInfoReader& operator=(const RiffInfoReader&) = delete;

    struct Item
    {
        std::string key;   // at most 259 bytes
        std::string value; // as read from the file
    };

    virtual void ReadAll();
    // The item's text in UTF-8; empty for a code page without a converter or
    // bytes that are not text in it.
    virtual std::string GetItemValue(const Item& item);
    virtual const char* KeyForInfoId(uint32_t id) = 0;

    // Nothing for an empty key or value; a key already held stays unless
    // replace, which drops the old item.
    void AddItem(const char* key, const std::string& value, bool replace);
    // Newest first.
    const std::vector<Item>& Items() const { return items_; }
    uint16_t CodePage() const { return codePage_; }
    bool CodePageFound() const { return codePageFound_; }

protected:
    virtual bool ReadChunk(const RiffChunkHeader&) { return false; }
    virtual bool ReadOtherChunk(const RiffChunkHeader&) { return false; }
    // The chunks from position to end.
    void WalkChunks(uint64_t position, uint64_t end);
    bool ReadAt(uint64_t position, void* out, uint64_t size) const;

    int fd_ = -1;
    uint64_t fileSize_ = 0;

private:
    void ReadInfoList(const RiffChunkHeader& chunk);
    bool Wanted(uint32_t id) const;

    std::vector<uint32_t> ids_;
    bool codePageFound_ = false;
    uint16_t codePage_ = 65001;
    std::vector<Item> items_; // newest first
};

class WavChunkTagReader : public RiffInfoReader
{
public:
    // The ids the WAV reading uses, in their order.
    static std::vector<uint32_t> DefaultIds();

    WavChunkTagReader(const char* path, uint32_t sampleRate);
    void ReadAll() override;
    std::string GetItemValue(const Item& item) override;
    const char* KeyForInfoId(uint32_t id) override;

    // Markers of the "cue " chunk and every tag of an "id3 " chunk.
    TagSet& Embedded() { return embedded_; }

protected:
    bool ReadChunk(const RiffChunkHeader& chunk) override;
    bool ReadOtherChunk(const RiffChunkHeader& chunk) override;

private:
    void ReadCue(const RiffChunkHeader& chunk);
    void ReadCart(const RiffChunkHeader& chunk);
    void ReadBext(const RiffChunkHeader& chunk);
    std::string ReadRest(uint64_t from, uint64_t end) const;

    TagSet embedded_;
    uint32_t sampleRate_ = 0;
};

// The whole of a WAV file's tags into tags: chunk texts for keys not yet
// held, then the embedded tag's values and markers over them.
bool ReadWavTags(TagSet* tags, const char* path);
