/*
 * Collects the tags of a RIFF/WAVE file from its chunks and puts them into one tag set.
 * ReadWavTags drives it: WavChunkTagReader::ReadAll finds the WAVE form, WalkChunks steps through
 * its chunks, and the Read methods turn them into text items or, for "cue " and "id3 " chunks,
 * into entries of embedded_. Item values stay raw bytes during the walk, because a "CSET" chunk
 * can come after the texts it describes, so GetItemValue has to wait until ReadAll is done.
 * Embedded values win over chunk texts, and markers found in both places are merged at the end.
 */
#include "audio/meta/tags/wav_chunk_tags.h"

#include "audio/io/wave/wave_file.h"
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "core/files/read_at.h"
#include "core/formats/byte_order.h"
#include "core/text/text_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Files from this size on may hold chunks past what a 32-bit form size reaches.
constexpr uint64_t kLargeWaveFile = (1ull << 32) + 8;

// Chunk ids are four printable characters. Anything else is no chunk but
// sample data or zeros the walk ran into (a form larger than its 32-bit
// size, a damaged file): the walk ends there instead of stepping through
// gigabytes eight bytes at a time.
bool IsChunkId(uint32_t id)
{
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = uint8_t(id >> (8 * i));
        // The blank counts as printable because ids such as "id3 " and "cue " are filled up with
        // it.
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// At most width bytes, shorter at a NUL.
std::string Field(const uint8_t* record, uint32_t offset, uint32_t width)
{
    // A text may fill its field with no NUL behind it, hence the bounded length. The caller keeps
    // offset + width inside the record.
    const char* p = reinterpret_cast<const char*>(record + offset);
    return std::string(p, strnlen(p, width));
}

std::string Unsigned(uint32_t v)
{
    return std::to_string(v);
}

std::string EvenLength(std::string text)
{
    if (text.size() & 1)
        text += ' ';
    return text;
}

struct InfoKey
{
    const char* id;
    const char* key;
};

// KeyForInfoId looks ids up here. kInfoIds in the tag writer is the same table the other way
// round, so a pair added to one belongs in the other too.
constexpr InfoKey kInfoKeys[] = {
    {"INAM", "TITLE"},     {"IART", "ARTIST"},      {"ISTR", "ALBUMARTIST"}, {"IPRD", "ALBUM"},
    {"ICRD", "DATE"},      {"ICMT", "COMMENT"},     {"ISBJ", "CATEGORY"},    {"ICOP", "COPYRIGHT"},
    {"IGNR", "GENRE"},     {"ITRK", "TRACKNUMBER"}, {"ISRC", "ISRC"},        {"ISFT", "ENCODER"},
    {"CODE", "ENCODEDBY"}, {"bext", "BWFVERSION"},
};

struct CartText
{
    uint32_t offset;
    uint32_t width;
    const char* key;
};

// Offsets into the cart record. The fields lie end to end: TITLE starts at 4 and takes 64 bytes,
// so ARTIST starts at 68, and USERDEF ends at 680, where ReadCart picks up the level reference.
constexpr CartText kCartTexts[] = {
    {0, 4, "CARTVERSION"},       {4, 64, "TITLE"},
    {68, 64, "ARTIST"},          {132, 64, "CUTID"},
    {196, 64, "CLIENTID"},       {260, 64, "CATEGORY"},
    {324, 64, "CLASSIFICATION"}, {388, 64, "OUTCUE"},
    {452, 10, "DATE"},           {462, 8, "TIME"},
    {470, 10, "ENDDATE"},        {480, 8, "ENDTIME"},
    {488, 64, "ENCODEDBY"},      {552, 64, "PRODUCERAPPVERSION"},
    {616, 64, "USERDEF"},
};

constexpr uint64_t kCartRecord = 2048;
constexpr uint64_t kBextRecord = 602;

} // namespace

RiffInfoReader::RiffInfoReader(const char* path, std::vector<uint32_t> ids) : ids_(std::move(ids))
{
    // When open or fstat fails, fileSize_ stays 0 and the walks end before their first read.
    fd_ = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size > 0)
        fileSize_ = uint64_t(st.st_size);
}

RiffInfoReader::~RiffInfoReader()
{
    if (fd_ >= 0)
        close(fd_);
}

bool RiffInfoReader::ReadAt(uint64_t position, void* out, uint64_t size) const
{
    return ReadFullyAt(fd_, position, out, size);
}

bool RiffInfoReader::Wanted(uint32_t id) const
{
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void RiffInfoReader::AddItem(const char* key, const std::string& value, bool replace)
{
    if (!key || !*key || value.empty())
        return;
    const std::string k = std::string(key).substr(0, 259);
    auto old = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.key == k; });
    if (old != items_.end()) {
        if (!replace)
            return;
        items_.erase(old);
    }
    items_.insert(items_.begin(), Item{k, value});
}

void RiffInfoReader::ReadAll()
{
    // A file can hold several forms one after another. A form at 0 with size 36 has its chunks
    // from 12 to 44, and the next header is looked for at 44.
    for (uint64_t at = 0; fd_ >= 0 && at + 8 <= fileSize_;) {
        uint8_t h[12];
        if (!ReadAt(at, h, 8))
            return;
        const uint64_t size = LoadLe32(h + 4);
        if (!IsChunkId(LoadLe32(h)))
            return;
        if (LoadLe32(h) == RiffId("RIFF") && ReadAt(at + 8, h + 8, 4) && LoadLe32(h + 8) == RiffId("WAVE"))
            WalkChunks(at + 12, std::min(at + 8 + size + (size & 1), fileSize_));
        at += 8 + size + (size & 1);
    }
}

void RiffInfoReader::WalkChunks(uint64_t position, uint64_t end)
{
    end = std::min(end, fileSize_);
    while (position + 8 <= end) {
        uint8_t h[8];
        if (!ReadAt(position, h, 8))
            return;
        RiffChunkHeader chunk;
        chunk.id = LoadLe32(h);
        chunk.size = LoadLe32(h + 4);
        chunk.position = position;
        if (!IsChunkId(chunk.id))
            return;
        if (chunk.size == 0) {
            // Rejected; the walk goes on behind its header.
            position += 8;
            continue;
        }
        // No underflow: position + 8 is at most end, and end at most fileSize_. The cut size keeps
        // buffers made from it no larger than the file.
        chunk.size = std::min(chunk.size, fileSize_ - (position + 8));
        if (Wanted(chunk.id)) {
            if (chunk.id == RiffId("CSET")) {
                uint8_t page[2];
                if (chunk.size == 8 && ReadAt(chunk.Data(), page, 2)) {
                    // Applies to items read before this chunk too, as the conversion happens
                    // later, in GetItemValue.
                    codePage_ = LoadLe16(page);
                    codePageFound_ = true;
                }
            } else if (chunk.id == RiffId("LIST")) {
                uint8_t type[4];
                if (chunk.size >= 4 && ReadAt(chunk.Data(), type, 4) && LoadLe32(type) == RiffId("INFO"))
                    ReadInfoList(chunk);
            } else if (!ReadChunk(chunk)) {
                ReadOtherChunk(chunk);
            }
        }
        position = chunk.End();
    }
}

void RiffInfoReader::ReadInfoList(const RiffChunkHeader& chunk)
{
    // The caller has made sure of a size of at least 4, so the bytes of "INFO" can be taken off
    // without wrapping.
    uint64_t remaining = chunk.size + (chunk.size & 1) - 4;
    uint64_t at = chunk.Data() + 4;
    while (remaining >= 8) {
        uint8_t h[8];
        if (!ReadAt(at, h, 8))
            return;
        const uint64_t size = LoadLe32(h + 4);
        const uint64_t padded = size + (size & 1);
        // An entry longer than the rest of the list ends the reading, which also bounds the buffer
        // below.
        if (8 + padded > remaining)
            return;
        if (size) {
            std::string bytes(padded, '\0');
            if (!ReadAt(at + 8, bytes.data(), padded))
                return;
            // INFO texts end with a NUL inside their size.
            bytes[size - 1] = 0;
            // An id without a key gives "" and is dropped by AddItem. With replace set, an INFO
            // text displaces a bext or cart value read earlier, and the last of several entries
            // with one id wins.
            AddItem(KeyForInfoId(LoadLe32(h)), std::string(bytes.c_str()), true);
        }
        at += 8 + padded;
        remaining -= 8 + padded;
    }
}

std::string RiffInfoReader::GetItemValue(const Item& item)
{
    const std::string from = codePage_ == 65001 ? std::string("UTF-8") : "CP" + std::to_string(codePage_);
    std::vector<char> out(item.value.size() * 6 + 1);
    if (!ConvertTextEncoding(out.data(), item.value.c_str(), out.size(), "UTF-8", from.c_str()))
        return std::string();
    return out.data();
}

std::vector<uint32_t> WavChunkTagReader::DefaultIds()
{
    return {RiffId("cart"), RiffId("bext"), RiffId("DISP"), RiffId("id3 "),
            RiffId("cue "), RiffId("LIST"), RiffId("CSET")};
}

WavChunkTagReader::WavChunkTagReader(const char* path, uint32_t sampleRate)
    : RiffInfoReader(path, DefaultIds()), sampleRate_(sampleRate)
{
}

const char* WavChunkTagReader::KeyForInfoId(uint32_t id)
{
    for (const InfoKey& k : kInfoKeys)
        if (LoadLe32(reinterpret_cast<const uint8_t*>(k.id)) == id)
            return k.key;
    return "";
}

void WavChunkTagReader::ReadAll()
{
    // Below this size a 32-bit form size plus its 8-byte header can reach the end of the file, so
    // the generic walk does. A failed open also goes there and ends at once.
    if (fd_ < 0 || fileSize_ < kLargeWaveFile) {
        RiffInfoReader::ReadAll();
        return;
    }
    // The first form's 32-bit size cannot reach the chunks behind 4 GiB: its
    // chunks run to the end of the file.
    for (uint64_t at = 0; at + 12 <= fileSize_;) {
        uint8_t h[12];
        if (!ReadAt(at, h, 12))
            return;
        const uint64_t size = LoadLe32(h + 4);
        if (!IsChunkId(LoadLe32(h)))
            return;
        if (LoadLe32(h) == RiffId("RIFF") && LoadLe32(h + 8) == RiffId("WAVE")) {
            WalkChunks(at + 12, fileSize_);
            return;
        }
        at += 8 + size + (size & 1);
    }
}

std::string WavChunkTagReader::GetItemValue(const Item& item)
{
    const char* embedded = embedded_.Get(item.key.c_str());
    if (embedded && *embedded)
        return embedded;
    std::string value = RiffInfoReader::GetItemValue(item);
    // The embedded tag had no value or an empty one here. Removing the entry keeps ReadWavTags
    // from later writing the empty value over this text.
    if (!value.empty())
        embedded_.Remove(item.key.c_str());
    return value;
}

std::string WavChunkTagReader::ReadRest(uint64_t from, uint64_t end) const
{
    if (from >= end)
        return std::string();
    std::string text(end - from, '\0');
    if (!ReadAt(from, text.data(), text.size()))
        return std::string();
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

bool WavChunkTagReader::ReadChunk(const RiffChunkHeader& chunk)
{
    if (chunk.id == RiffId("id3 ")) {
        ReadID3v2Tag(&embedded_, fd_, chunk.Data());
        return true;
    }
    if (chunk.id == RiffId("cue ")) {
        ReadCue(chunk);
        return true;
    }
    if (chunk.id == RiffId("cart")) {
        ReadCart(chunk);
        return true;
    }
    if (chunk.id == RiffId("bext")) {
        ReadBext(chunk);
        return true;
    }
    return false;
}

bool WavChunkTagReader::ReadOtherChunk(const RiffChunkHeader& chunk)
{
    if (chunk.id != RiffId("DISP"))
        return false;
    const uint64_t padded = chunk.size + (chunk.size & 1);
    uint8_t type[4];
    // Type 1 is the text form. Other types and a chunk without room for text are claimed and
    // skipped.
    if (padded <= 4 || !ReadAt(chunk.Data(), type, 4) || LoadLe32(type) != 1)
        return true;
    std::string text(padded - 4, '\0');
    if (!ReadAt(chunk.Data() + 4, text.data(), text.size()))
        return true;
    text.back() = 0;
    // Replaces a title already held, so between DISP and INFO the one later in the file wins.
    AddItem("TITLE", std::string(text.c_str()), true);
    return true;
}

void WavChunkTagReader::ReadCue(const RiffChunkHeader& chunk)
{
    const uint64_t padded = chunk.size + (chunk.size & 1);
    uint8_t count[4];
    if (padded < 28 || !ReadAt(chunk.Data(), count, 4))
        return;
    const uint32_t points = LoadLe32(count);
    const uint64_t end = chunk.Data() + chunk.size;
    bool first = true;
    uint64_t at = chunk.Data() + 4;
    // Bounded by the stored count and by the chunk: 52 bytes hold two points, whatever higher
    // count is stated.
    for (uint32_t n = 1; n <= points && at + 24 <= end; ++n, at += 24) {
        uint8_t p[24];
        if (!ReadAt(at, p, 24))
            return;
        // Takes points that refer to the "data" chunk with no chunk or block offset; for those the
        // last field is the frame position.
        if (LoadLe32(p + 8) != RiffId("data") || LoadLe32(p + 12) != 0 || LoadLe32(p + 16) != 0)
            continue;
        if (first) {
            SetMarkerSampleRate(&embedded_, int32_t(sampleRate_));
            embedded_.Set("marker_postype", "1");
            first = false;
        }
        MarkerTag marker;
        // The point's place in the list, so skipped points leave gaps in the ids.
        marker.id = n;
        marker.name = Field(p, 0, 4);
        marker.position = marker.end = LoadLe32(p + 20);
        marker.positionType = 1;
        marker.rate = sampleRate_;
        AddMarkerTag(&embedded_, marker);
    }
}

void WavChunkTagReader::ReadCart(const RiffChunkHeader& chunk)
{
    // Zeroed, so the texts a short chunk does not reach come out empty and AddItem drops them; the
    // numbers read as "0" and count as values.
    uint8_t r[kCartRecord + 1] = {};
    if (!ReadAt(chunk.Data(), r, std::min<uint64_t>(chunk.size, kCartRecord)))
        return;
    for (const CartText& t : kCartTexts)
        AddItem(t.key, Field(r, t.offset, t.width), false);
    AddItem("LEVELREFERENCE", Unsigned(LoadLe32(r + 680)), false);
    for (int k = 0; k < 8; ++k) {
        // Eight pairs of 4-byte usage and 4-byte number from 684 on: k = 2 gives POSTTIMER3USAGE
        // at 700 and POSTTIMER3VALUE at 704.
        const std::string n = std::to_string(k + 1);
        AddItem(("POSTTIMER" + n + "USAGE").c_str(), Field(r, 684 + 8 * k, 4), false);
        AddItem(("POSTTIMER" + n + "VALUE").c_str(), Unsigned(LoadLe32(r + 688 + 8 * k)), false);
    }
    // The field's last byte stands for its end.
    AddItem("URL", Field(r, 1024, 1023), false);
    if (chunk.size > kCartRecord)
        AddItem("TAGTEXT", EvenLength(ReadRest(chunk.Data() + kCartRecord, chunk.Data() + chunk.size)),
                false);
}

void WavChunkTagReader::ReadBext(const RiffChunkHeader& chunk)
{
    uint8_t r[kBextRecord] = {};
    if (!ReadAt(chunk.Data(), r, std::min<uint64_t>(chunk.size, kBextRecord)))
        return;
    AddItem("COMMENT", Field(r, 0, 255), false);
    AddItem("ORIGINATOR", Field(r, 256, 31), false);
    AddItem("REFERENCE", Field(r, 288, 31), false);
    AddItem("DATE", Field(r, 320, 10), false);
    AddItem("TIME", Field(r, 330, 8), false);
    // Printed as signed, so 0xFFFFFFFF gives "-1"; the writer's LeadingNumber turns that back into
    // the same bits.
    AddItem("TIMEREFLOW", std::to_string(int32_t(LoadLe32(r + 338))), false);
    AddItem("TIMEREFHIGH", std::to_string(int32_t(LoadLe32(r + 342))), false);
    char version[8];
    snprintf(version, sizeof version, "%x", unsigned(LoadLe16(r + 346)));
    AddItem("BWFVERSION", version, false);
    // 64 decimal bytes with a comma behind each, the form ParseUmid in the writer takes apart. A
    // field of zeros still gives a text.
    std::string umid;
    for (int i = 0; i < 64; ++i)
        umid += std::to_string(unsigned(r[348 + i])) + ",";
    AddItem("UMID", umid, false);
    if (chunk.size > kBextRecord)
        AddItem("CODINGHISTORY", EvenLength(ReadRest(chunk.Data() + kBextRecord, chunk.Data() + chunk.size)),
                false);
}

namespace {

// The program writes each bookmark twice: a cue point (four bytes of its
// name, frames) and an "OCUE" entry of the "id3 " chunk (the whole name,
// milliseconds). An OCUE marker within 2 ms of a cue point whose name starts
// with the point's is that point: one marker, with the whole name.
void MergeCueAndOcueMarkers(TagSet* tags)
{
    const int32_t count = MarkerTagCount(*tags);
    std::vector<MarkerTag> markers;
    for (int32_t i = 0; i < count; ++i) {
        MarkerTag m;
        if (GetMarkerTag(*tags, i, &m))
            markers.push_back(m);
    }
    bool merged = false;
    for (size_t i = 0; i < markers.size(); ++i) {
        MarkerTag& ocue = markers[i];
        if (ocue.positionType != 0)
            continue;
        for (MarkerTag& cue : markers) {
            // Candidates are frame markers whose name fits the four bytes of a cue point. One that
            // took a longer name below no longer qualifies, so a second OCUE entry cannot claim
            // it.
            if (cue.positionType == 0 || cue.rate == 0 || cue.name.empty() || cue.name.size() > 4)
                continue;
            const int64_t ms = PositionToMs(*tags, cue.position, cue.positionType);
            // At 44100 Hz a point "Vers" at frame 44100 lies at 1000 ms and matches an entry
            // "Verse 1" at 998 to 1002 ms.
            if (std::llabs(ms - ocue.position) > 2 || ocue.name.compare(0, cue.name.size(), cue.name) != 0)
                continue;
            cue.name = ocue.name;
            ocue.name.clear();
            ocue.positionType = 0xFFFFFFFFu; // taken
            merged = true;
            break;
        }
    }
    if (!merged)
        return;
    // The old list has to go first, as the merged one replaces it as a whole.
    ClearMarkerTags(tags);
    for (const MarkerTag& m : markers)
        if (m.positionType != 0xFFFFFFFFu)
            AddMarkerTag(tags, m);
}

} // namespace

bool ReadWavTags(TagSet* tags, const char* path)
{
    uint8_t format[kWaveFormatRecordSize] = {};
    ReadWaveFormatHeader(format, path);
    const uint32_t rate = LoadLe32(format + 4);
    WavChunkTagReader reader(path, rate);
    reader.ReadAll();
    for (const RiffInfoReader::Item& item : reader.Items()) {
        const char* held = tags->Get(item.key.c_str());
        // Values the caller's set already holds are not replaced by chunk texts.
        if (held && *held)
            continue;
        const std::string value = reader.GetItemValue(item);
        if (!value.empty())
            tags->Set(item.key.c_str(), value.c_str());
    }
    // Has to follow the loop above, in which GetItemValue still reads embedded_ and removes
    // entries from it.
    const LStringMap& embedded = reader.Embedded().Map();
    for (LStringMapNode* node = embedded.First(); node; node = LStringMap::Next(node)) {
        if (!node->value)
            continue;
        // The value names a file to copy in. When that fails the image is left out; otherwise
        // "IMAGE" is set to the copy too, the last one where there are several.
        if (node->key.find("image_data") != std::string::npos) {
            if (tags->AddFileCopy(node->key.c_str(), node->value->c_str())) {
                const std::string copy = tags->Get(node->key.c_str());
                tags->Set("IMAGE", copy.c_str());
            }
            continue;
        }
        tags->Set(node->key.c_str(), node->value->c_str());
    }
    MergeCueAndOcueMarkers(tags);
    return !reader.Items().empty() || !embedded.Empty();
}
