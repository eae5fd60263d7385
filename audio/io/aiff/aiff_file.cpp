/*
 * Reads AIFF and AIFC headers and opens the sound data as a stream. ReadAiffHeader checks the
 * form, finds the COMM and SSND chunks in whichever order they come and leaves the descriptor at
 * the first byte after the SSND field pair. OpenAiffFile depends on that position to measure the
 * data that is really there, then picks the sample layout. Failures do not leave the caller
 * without a stream: the result is then a null source carrying the status.
 */
#include "audio/io/aiff/aiff_file.h"

#include "audio/io/save/sound_file_sink.h"
#include "audio/io/wave/sound_file_source.h"
#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t Be32(const uint8_t* p)
{
    // The bytes are widened before the shift, since a first byte of 0x80 or more shifted by 24
    // would overflow a signed int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool SkipTo(int fd, int64_t at)
{
    return lseek(fd, at, SEEK_SET) == at;
}

// The sample layout of a form, compression type and width; false when the
// reader does not decode it.
bool ChooseLayout(bool aifc, uint32_t compression, uint16_t bits, LSampleLayout* layout)
{
    // The width must match exactly, so 12 or 20 bits are refused. At 8 bits there is no byte order
    // to choose.
    auto pcm = [&](bool little) {
        switch (bits) {
        case 8:
            *layout = LSampleLayout::kSigned8;
            return true;
        case 16:
            *layout = little ? LSampleLayout::kSigned16LE : LSampleLayout::kSigned16BE;
            return true;
        case 24:
            *layout = little ? LSampleLayout::kSigned24LE : LSampleLayout::kSigned24BE;
            return true;
        case 32:
            *layout = little ? LSampleLayout::kSigned32LE : LSampleLayout::kSigned32BE;
            return true;
        default:
            return false;
        }
    };
    if (!aifc || compression == IffId("NONE") || compression == IffId("twos"))
        return pcm(false);
    if (compression == IffId("sowt"))
        return pcm(true);
    // From here on the compression type alone fixes the layout and the bits field is not
    // consulted.
    if (compression == IffId("fl32") || compression == IffId("FL32"))
        *layout = LSampleLayout::kFloat32BE;
    else if (compression == IffId("fl64") || compression == IffId("FL64"))
        *layout = LSampleLayout::kFloat64BE;
    else if (compression == IffId("alaw") || compression == IffId("ALAW"))
        *layout = LSampleLayout::kALaw;
    else if (compression == IffId("ulaw") || compression == IffId("ULAW"))
        *layout = LSampleLayout::kMuLaw;
    else
        return false;
    return true;
}

} // namespace

bool FindIffChunk(int& fd, uint32_t header[2], uint32_t id)
{
    if (fd < 0)
        return false;
    for (;;) {
        uint8_t raw[8];
        if (ReadFully(fd, raw, 8) != 8)
            return false;
        header[0] = Be32(raw);
        header[1] = Be32(raw + 4);
        // A size of 2 GB or more is refused, even for the chunk being looked for.
        if (int32_t(header[1]) < 0)
            return false;
        // On success the descriptor stands at the start of the chunk's body, where the callers go
        // on reading.
        if (header[0] == id)
            return true;
        // Chunks are padded to an even length, so a size of 5 moves on by 6. Seeking beyond the
        // end succeeds, but the next header read then comes up short and ends the loop.
        if (lseek(fd, off_t(header[1]) + (header[1] & 1), SEEK_CUR) < 0)
            return false;
    }
}

bool ReadAiffCommChunk(int& fd, uint8_t comm[kAiffCommBody])
{
    uint32_t header[2];
    // The first 12 bytes are the form's id, size and type; the chunks follow them.
    if (fd < 0 || lseek(fd, 12, SEEK_SET) != 12 || !FindIffChunk(fd, header, IffId("COMM")) ||
        header[1] < kAiffCommBody)
        return false;
    return ReadFully(fd, comm, kAiffCommBody) == kAiffCommBody;
}

bool AiffHeader::IsAifc() const
{
    return memcmp(file + 8, "AIFC", 4) == 0;
}

uint32_t AiffHeader::Compression() const
{
    // The type follows the channels (2 bytes), frames (4), sample width (2) and extended rate
    // (10).
    return IsAifc() ? Be32(comm + 18) : 0;
}

int ReadAiffHeader(int& fd, AiffHeader& h)
{
    if (fd < 0)
        return kStreamCannotOpen;
    if (ReadFully(fd, h.file, 12) != 12)
        return kStreamBadFormat;
    if (memcmp(h.file, "FORM", 4) != 0 || (memcmp(h.file + 8, "AIFF", 4) != 0 && !h.IsAifc()))
        return kStreamBadFormat;
    if (!FindIffChunk(fd, h.commHeader, IffId("COMM")))
        return kStreamBadFormat;
    const int64_t commBody = lseek(fd, 0, SEEK_CUR);
    const uint32_t commSize = h.commHeader[1];
    uint32_t want = commSize;
    if (!h.IsAifc())
        want = std::min(commSize, kAiffCommBody); // a longer body is skipped whole
    else if (commSize > kAifcCommMaxBody)
        return kStreamBadFormat;
    if (commBody < 0 || ReadFully(fd, h.comm, want) != want || want < kAiffCommBody)
        return kStreamBadFormat;
    const int64_t afterComm = commBody + int64_t(commSize) + (commSize & 1);
    // Chunks may come in any order: look past "COMM" first, then from the top.
    if (!SkipTo(fd, afterComm) || !FindIffChunk(fd, h.ssndHeader, IffId("SSND"))) {
        if (!SkipTo(fd, 12) || !FindIffChunk(fd, h.ssndHeader, IffId("SSND")))
            return kStreamBadFormat;
    }
    uint8_t fields[8];
    uint32_t ssndSize = h.ssndHeader[1];
    // A writer into a pipe cannot go back to fill in the sizes: the SSND
    // chunk keeps its 0 and runs to the end of the file. A finished file,
    // whose FORM size spans the file, holds no sound.
    struct stat st;
    if (ssndSize == 0 && fstat(fd, &st) == 0) {
        const uint32_t formSize = Be32(h.file + 4);
        const int64_t formEnd = int64_t(formSize) + 8;
        // The byte of tolerance either way allows for padding that was left out or not counted. In
        // a file of 1000 bytes, a FORM size of 992 ends at 1000 and marks it finished, while 0 and
        // 0xFFFFFFFF are taken as sizes never filled in.
        const bool finished = formSize != 0 && formSize != 0xFFFFFFFFu && formEnd >= st.st_size - 1 &&
                              formEnd <= st.st_size + 1;
        if (!finished)
            ssndSize = 0xFFFFFFFFu;
    }
    // A size below 8 skips the read, and the check inside then tells that empty chunk from a file
    // that breaks off within the pair.
    if (ssndSize < 8 || ReadFully(fd, fields, 8) != 8) {
        // No room for the field pair: no sound data either.
        if (ssndSize >= 8)
            return kStreamBadFormat;
        memset(fields, 0, sizeof fields);
    }
    h.offset = Be32(fields);
    h.blockSize = Be32(fields + 4);
    h.channels = Be16(h.comm);
    h.frames = Be32(h.comm + 2);
    h.bits = Be16(h.comm + 6);
    // From here on this field holds the sound bytes only, without the 8 bytes of the pair: a chunk
    // size of 4008 becomes 4000.
    h.ssndHeader[1] = ssndSize >= 8 ? ssndSize - 8 : 0;
    return kStreamOk;
}

void OpenAiffFile(LSoundSource& out, const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    AiffHeader h;
    // A failed open needs no check of its own, because a negative descriptor comes back as
    // kStreamCannotOpen.
    int status = ReadAiffHeader(fd, h);
    if (status != kStreamOk) {
        if (fd >= 0)
            close(fd);
        out = LSoundSource(new LNullSoundSource(uint8_t(status)));
        return;
    }
    // IMA 4:1 is not ours to decode: the dispatch goes on to the codec
    // component.
    if (h.IsAifc() && h.Compression() == IffId("ima4")) {
        close(fd);
        out = LSoundSource(new LNullSoundSource(kStreamUnsupported));
        return;
    }
    LSampleLayout layout;
    if (!ChooseLayout(h.IsAifc(), h.Compression(), h.bits, &layout)) {
        close(fd);
        out = LSoundSource(new LNullSoundSource(kStreamUnsupported));
        return;
    }
    // The sound data ends at the file's end whatever the size field claims.
    uint64_t dataSize = h.ssndHeader[1];
    struct stat st;
    const int64_t here = lseek(fd, 0, SEEK_CUR);
    // This also gives an open-ended SSND chunk its real length: with the claim at 0xFFFFFFF7, a
    // file of 10054 bytes and data from byte 54, 10000 bytes remain.
    if (fstat(fd, &st) == 0 && here >= 0)
        dataSize = std::min<uint64_t>(dataSize, uint64_t(std::max<int64_t>(0, st.st_size - here)));
    const uint32_t rate = DecodeExtendedRate(h.ExtendedRate());
    // A rate too large for the signed type becomes 0 rather than a negative number.
    const int32_t signedRate = rate > uint32_t(INT32_MAX) ? 0 : int32_t(rate);
    out = LSoundSource(new LSoundFileSource(fd, signedRate, uint8_t(h.channels), layout, dataSize));
    if (fd >= 0)
        close(fd);
}
