// libFuzzer target for the MP3 stream: every input is written to a file and
// opened as a stream (tags, sync search, VBR headers, the LAME tag) that our
// layer III decoder reads and seeks in, as the lossless side files' facts,
// and from a descriptor as MPEG audio inside a WAV file, on one processor and
// with the decode-ahead thread by turns, and walked frame by frame by the
// lossless frame reader (main data from the reservoir, gain, seeks, the
// prefix and trailer copies). None of it may read past what the
// file holds or believe a size it cannot check. Built as `mp3_file_fuzz` like
// the WAV target.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_frame_reader.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("mp3_fuzz", ".mp3");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;

    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    SetMpegProcessorCountForTesting(size % 2 ? 1 : 2);
    LSoundSource s;
    OpenMP3File(s, path);
    fuzz::ReadAndSeek(s);

    LMP3FileFacts facts;
    if (ReadMP3FileFacts(path, &facts) && facts.samplesPerFrame != 1152 && facts.samplesPerFrame != 576)
        __builtin_trap();

    // The WAV form: frames from a few bytes in, to the end of the file.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        lseek(fd, size > 4 ? 4 : 0, SEEK_SET);
        LSoundSource inside(new MP3FileSource(fd, 1));
        fuzz::ReadAndSeek(inside);
    }

    {
        MP3FrameReader reader(path, size % 3 ? 0.5f : 2.0f);
        MP3Frame frame, extra;
        for (int i = 0; i < 2000 && reader.ReadFrame(frame, i % 2 ? &extra : nullptr); ++i) {
        }
        reader.SeekToFrame(int64_t(size % 40));
        reader.ReadFrame(frame, &extra);
        reader.TakeReservoir(frame);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (sink >= 0) {
            reader.CopyPrefix(sink, 576, 1000);
            reader.CopyTrailer(sink);
            close(sink);
        }
        MP3FrameRange range(path, int64_t(size % 5000), 3000);
        range.ReadFrame(frame, nullptr);
    }
    return 0;
}
