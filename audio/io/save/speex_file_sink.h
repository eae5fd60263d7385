#pragma once

// The Speex writer: records into a private temporary 16-bit WAV and, when
// finished, hands it to the Speex component's EncodeSpeex with the command
// built from "SPXEncoder". The component is a library loaded by name; a
// missing one, or a failed encode, fails the writer. The temporary WAV is
// always deleted.

#include "audio/io/save/encoder_settings.h"
#include "audio/stream/sound_sink.h"

#include <string>
#include <vector>

uint32_t SpeexRate(uint32_t soundRate);
// The encoder options, each preceded by a blank (" --rate 16000 --quality 8 -w").
std::string BuildSpeexCommand(uint32_t soundRate, uint8_t channels, const SpeexEncoderSettings& s);
// Splits at every run of characters with codes 32 and below.
std::vector<std::string> SplitCommandAtBlanks(const std::string& command);

class LSpeexFileSink : public LSoundSinkBase
{
public:
    LSpeexFileSink(const char* componentLibrary, const char* path, uint32_t soundRate, uint8_t channels,
                   const SpeexEncoderSettings& settings);
    ~LSpeexFileSink() override;

    void Write(const float* frames, LSoundTime count) override;
    void Finish() override;

private:
    LSoundSink inner_;
    std::string library_, path_, command_, tempWav_;
    bool finished_ = false;
};

// The call of a component library's entry by name; false when the library
// or the name is missing, otherwise whether it answered 0.
bool CallSpeexComponent(const char* library, const char* entry, const std::vector<std::string>& args);
