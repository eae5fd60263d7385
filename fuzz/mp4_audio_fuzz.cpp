// libFuzzer target for the MP4 and QuickTime box reader: every input is
// written to a file, walked, its packets read and its codec probed, and a
// raw sound track is opened as the media audio stream, read and seeked.
// The codec component is never asked.

#include "audio/io/mp4/media_audio_stream.h"
#include "audio/io/mp4/mp4_reader.h"
#include "audio/io/mp4/sample_format_adaptors.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("mp4_fuzz", ".mov");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    {
        LMP4Reader reader;
        if (!reader.Open(path))
            return 0;
        reader.ReadBoxes();
        reader.GetAudioCodec();
        LMediaPacket packet;
        for (int i = 0; i < 64 && reader.ReadSample(packet); i++) {
        }
        reader.SeekAudio(5);
        reader.ReadSample(packet);
    }
    auto reader = std::make_unique<LMP4Reader>();
    if (!reader->Open(path) || !reader->ReadBoxes() || reader->HasNoReadingTrack())
        return 0;
    const LMP4Track& t = *reader->ReadingTrack();
    auto adaptor = CreateSampleFormatAdaptor(reader->GetAudioCodec(), t.bitsPerSample, t.bigEndian, t.isFloat,
                                             t.sampleRate, t.channels);
    if (!adaptor)
        return 0;
    const int64_t length = reader->GetAudioLength();
    auto* stream = new LMediaAudioStream(std::move(adaptor), std::move(reader));
    // Lengths from the tables can be anything; the reads stay small.
    stream->SetLength(length < 0 || length > (1 << 20) ? 1 << 20 : length);
    LSoundSource s(stream);
    if (s->GetStatus() == kStreamOk)
        fuzz::ReadAndSeek(s);
    return 0;
}
