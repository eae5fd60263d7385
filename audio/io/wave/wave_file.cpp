#include "audio/io/wave/wave_file.h"

#include "audio/io/gsm/gsm_file.h"
#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/wave/sound_file_source.h"
#include "audio/io/wave/wave_format_names.h"
#include "audio/stream/ima_adpcm_source.h"
#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {


uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Skip(int fd, int64_t bytes)
{
    return lseek(fd, bytes, SEEK_CUR) >= 0;
}

uint32_t EvenSize(uint32_t size)
{
    return (size + 1) & ~1u;
}

// Walks top-level chunks to the RIFF/WAVE form; riffSize receives its size.
bool FindWaveForm(int fd, uint32_t* riffSize = nullptr)
{
    for (;;) {
        uint8_t header[12];
        if (ReadFully(fd, header, 12) != 12)
            return false;
        if (memcmp(header, "RIFF", 4) == 0 && memcmp(header + 8, "WAVE", 4) == 0) {
            if (riffSize)
                *riffSize = Get32(header + 4);
            return true;
        }
        uint32_t size = EvenSize(Get32(header + 4));
        if (size <= 4 || !Skip(fd, int64_t(size) - 4))
            return false;
    }
}

// Walks sub-chunks to the one with the id; size receives its raw size.
bool FindChunk(int fd, const char* id, uint32_t* size)
{
    for (;;) {
        uint8_t header[8];
        if (ReadFully(fd, header, 8) != 8)
            return false;
        *size = Get32(header + 4);
        if (memcmp(header, id, 4) == 0)
            return true;
        uint32_t even = EvenSize(*size);
        if (int32_t(even) < 0 || !Skip(fd, even))
            return false;
    }
}

// The standard sub-format GUID {tag-0000-0010-8000-00AA00389B71} gives its tag.
uint16_t ExtensibleSubFormat(const uint8_t* fmt, uint32_t fmtSize)
{
    static const uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (fmtSize < 40 || Get16(fmt + 16) < 22)
        return kWaveTagExtensible;
    const uint8_t* guid = fmt + 24;
    if (Get16(guid + 2) != 0 || memcmp(guid + 4, kGuidTail, 12) != 0)
        return kWaveTagExtensible;
    uint16_t tag = Get16(guid);
    if (tag == 1 || tag == 2 || tag == 3 || tag == 6 || tag == 7)
        return tag;
    return kWaveTagExtensible;
}

// Integer PCM by its bits, or by the block when each sample sits in a wider
// container (24 bits in 4 bytes): samples are left-justified there, so the
// container read as a whole integer has the right scale.
LSampleLayout PcmLayout(uint16_t bits, uint16_t blockAlign, uint16_t channels)
{
    uint64_t bytes = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
    if (blockAlign % channels == 0 && blockAlign / channels > bytes && blockAlign / channels <= 4)
        bytes = blockAlign / channels;
    switch (bytes) {
    case 1:
        return LSampleLayout::kUnsigned8;
    case 2:
        return LSampleLayout::kSigned16LE;
    case 3:
        return LSampleLayout::kSigned24LE;
    default:
        return LSampleLayout::kSigned32LE;
    }
}

// A finished IMA data chunk may claim more than the file holds: only whole
// blocks of the bytes there count, since the last one was cut by the file's
// end. The size of a file still being written passes as it is.
uint32_t ImaDataHeld(int fd, uint16_t blockAlign, uint32_t dataSize)
{
    if (dataSize >= 0xFFFFFFFEu)
        return dataSize;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const uint64_t held = CapAtFileEnd(fd, here < 0 ? 0 : int64_t(here), dataSize);
    if (held == dataSize)
        return dataSize;
    const uint64_t block = uint64_t(
        std::clamp<int64_t>(blockAlign, LImaAdpcmSource::kMinBlockBytes, LImaAdpcmSource::kMaxBlockBytes));
    return uint32_t(held - held % block);
}

void Fail(LSoundSource& out, int fd, uint8_t status)
{
    if (fd >= 0)
        close(fd);
    out = LSoundSource(new LNullSoundSource(status));
}

// A writer into a pipe cannot go back to fill in the sizes: the data chunk
// keeps the 0 it started with and its audio runs to the end of the file. A
// finished file, whose RIFF size spans the file, holds an empty chunk.
// The descriptor stands at the chunk's first byte.
uint32_t StreamedDataSize(int fd, uint32_t riffSize)
{
    struct stat st;
    const int64_t here = lseek(fd, 0, SEEK_CUR);
    if (fstat(fd, &st) != 0 || here < 0 || st.st_size <= here)
        return 0;
    const int64_t fileSize = st.st_size;
    const int64_t formEnd = int64_t(riffSize) + 8;
    if (riffSize != 0 && riffSize != 0xFFFFFFFFu && formEnd >= fileSize - 1 && formEnd <= fileSize + 1)
        return 0;
    const uint64_t rest = uint64_t(fileSize - here);
    return rest < kOpenEndedDataSize ? uint32_t(rest) : 0xFFFFFFFFu;
}

} // namespace

void OpenWaveFile(LSoundSource& out, const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(out, fd, kStreamCannotOpen);
    uint32_t fmtSize = 0;
    uint32_t riffSize = 0;
    if (!FindWaveForm(fd, &riffSize) || !FindChunk(fd, "fmt ", &fmtSize))
        return Fail(out, fd, kStreamBadFormat);
    if (fmtSize < 16 || fmtSize > kWaveFormatMaxBody)
        return Fail(out, fd, kStreamBadFormat);
    uint8_t fmt[kWaveFormatMaxBody];
    if (ReadFully(fd, fmt, fmtSize) != fmtSize)
        return Fail(out, fd, kStreamBadFormat);
    // RIFF pads odd chunks; without this skip the next header is read one byte off.
    if ((fmtSize & 1) && !Skip(fd, 1))
        return Fail(out, fd, kStreamBadFormat);
    if (fmtSize < kWaveFormatRecordSize)
        memset(fmt + fmtSize, 0, kWaveFormatRecordSize - fmtSize);

    uint16_t tag = Get16(fmt);
    if (tag == kWaveTagExtensible)
        tag = ExtensibleSubFormat(fmt, fmtSize);
    uint32_t dataSize = 0;
    if (!FindChunk(fd, "data", &dataSize))
        return Fail(out, fd, kStreamBadFormat);
    if (dataSize == 0)
        dataSize = StreamedDataSize(fd, riffSize);
    uint16_t channels = Get16(fmt + 2);
    uint32_t rate = Get32(fmt + 4);
    uint16_t bits = Get16(fmt + 14);
    if (channels < 1 || channels > 255 || rate < 1 || rate > uint32_t(kMaxWaveRate))
        return Fail(out, fd, kStreamBadFormat);

    LSampleLayout layout;
    switch (tag) {
    case kWaveTagPcm:
        layout = PcmLayout(bits, Get16(fmt + 12), channels);
        break;
    case kWaveTagFloat:
        if (bits == 32)
            layout = LSampleLayout::kFloat32LE;
        else if (bits == 64)
            layout = LSampleLayout::kFloat64LE;
        else
            return Fail(out, fd, kStreamWrongSignature);
        break;
    case kWaveTagALaw:
    case kWaveTagMuLaw:
        out = LSoundSource(new LSoundFileSource(
            fd, int32_t(rate), uint8_t(channels),
            tag == kWaveTagALaw ? LSampleLayout::kALaw : LSampleLayout::kMuLaw, dataSize));
        return;
    case kWaveTagImaAdpcm:
        // Only mono is decoded here; stereo IMA ADPCM is refused as unsupported.
        if (channels != 1)
            return Fail(out, fd, kStreamUnsupported);
        out = LSoundSource(new LImaAdpcmSource(fd, int32_t(rate), Get16(fmt + 12),
                                               ImaDataHeld(fd, Get16(fmt + 12), dataSize)));
        return;
    case kWaveTagGsm610:
        // Blocks of any other size are not GSM 6.10 as written by anyone.
        if (Get16(fmt + 12) != kGsmBlockBytes)
            return Fail(out, fd, kStreamBadFormat);
        // The stream is mono whatever the header's channel count says.
        CreateWaveGsmSource(out, fd, int32_t(rate), dataSize);
        return;
    case kWaveTagMpegLayer3: {
        // Our MPEG decoder over the data chunk, trimming on; without one
        // installed the status names the codec and later stages try.
        LSoundSource mpeg(new MP3FileSource(fd, 1, int64_t(dataSize)));
        if (mpeg->GetStatus() != kStreamOk)
            return Fail(out, -1, kStreamWrongSignature);
        out = mpeg;
        return;
    }
    case 34: // TrueSpeech
    case 69: // G.726
        return Fail(out, fd, kStreamUnsupported);
    default:
        // MP3 inside WAV and the rest need decoders this reader
        // lacks; the status lets later open stages try and names the codec.
        return Fail(out, fd, kStreamWrongSignature);
    }
    out = LSoundSource(new LWaveFileSource(fd, int32_t(rate), uint8_t(channels), layout, dataSize));
}

bool LWaveFormatReader::Accept(int)
{
    return true;
}

void GetWaveFormatName(LWaveFormatReader& reader, char name[260], const char* path)
{
    snprintf(name, 260, "%s", kUnknownWaveFormatName);
    reader.SetRecord(nullptr);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    uint32_t fmtSize = 0;
    if (reader.Accept(fd) && FindWaveForm(fd) && FindChunk(fd, "fmt ", &fmtSize) && fmtSize >= 16 &&
        fmtSize <= kWaveFormatMaxBody) {
        uint8_t fmt[kWaveFormatMaxBody];
        if (ReadFully(fd, fmt, fmtSize) == fmtSize) {
            std::unique_ptr<uint8_t[]> record(new uint8_t[kWaveFormatRecordSize]());
            memcpy(record.get(), fmt, fmtSize < kWaveFormatRecordSize ? fmtSize : kWaveFormatRecordSize);
            const uint8_t* r = record.get();
            if (Get16(r) != 0 && Get16(r + 2) != 0 && Get32(r + 4) != 0) {
                if (const char* found = FindWaveFormatName(Get16(r)))
                    snprintf(name, 260, "%s", found);
            }
            reader.SetRecord(std::move(record));
        }
    }
    close(fd);
}

bool ReadWaveFormatHeader(uint8_t format[kWaveFormatRecordSize], const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint32_t fmtSize = 0;
    if (!FindWaveForm(fd) || !FindChunk(fd, "fmt ", &fmtSize)) {
        close(fd);
        return false;
    }
    format[0] = format[1] = 0;
    uint64_t want = fmtSize < kWaveFormatRecordSize ? fmtSize : kWaveFormatRecordSize;
    // A short read leaves the rest of the caller's record as it was.
    ReadFully(fd, format, want);
    close(fd);
    return Get16(format) == kWaveTagPcm;
}
