#include "app/startup/save_writers.h"

#include "audio/io/dictation/dct_file.h"
#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"
#include "audio/io/gsm/gsm_file.h"
#include "audio/io/wave/wave_sink.h"

LSaveWriterFactories BuildSaveWriterFactories()
{
    LSaveWriterFactories factories = GetSaveWriterFactories();
    factories.wma = CreateWmaSink;
    factories.gsm = CreateGsmFileSink;
    factories.dct = CreateDctFileSink;
    return factories;
}

void InstallSaveWriterFactories()
{
    SetSaveWriterFactories(BuildSaveWriterFactories());
    SetWaveGsmSinkFactory(CreateWaveGsmSink);
}
