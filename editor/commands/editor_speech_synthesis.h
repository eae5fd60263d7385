#pragma once

// Speech synthesis as the paste of text and the tool commands call it.

class KREditorSpeechSynthesis
{
public:
    virtual ~KREditorSpeechSynthesis() = default;

    // Speech synthesis of text into a WAV file; false when cancelled or absent.
    virtual bool SynthesizeSpeechToFile(const char* text, const char* path) = 0;
};
