#include "audio/io/ffmpeg/decoded_sample_format.h"

#include "platform/media/audio_decoder.h"

LSampleFormat ProbeDecodedSampleFormat(const char* path)
{
    if (!path || !*path)
        return {};
    platform::media::AudioDecoder decoder;
    if (!decoder.Open(path))
        return {};
    const int stream = decoder.FindAudioStream(-1, false);
    // The decoder, not the container, knows the depth (ALAC and FLAC keep
    // it in their own headers); no packet is decoded.
    if (stream < 0 || !decoder.OpenStream(stream, false))
        return {};
    int bits = 0;
    bool isFloat = false;
    if (!decoder.LosslessSampleDepth(&bits, &isFloat) || bits > 255)
        return {};
    LSampleFormat format;
    format.bits = uint8_t(bits);
    format.isFloat = isFloat ? 1 : 0;
    return format;
}

LSampleFormat OpenedFileSampleFormat(const char* path)
{
    const LSampleFormat header = ProbeFileSampleFormat(path);
    return header.Known() ? header : ProbeDecodedSampleFormat(path);
}
