#include "app/startup/save_writers.h"

#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"

LSaveWriterFactories BuildSaveWriterFactories()
{
    LSaveWriterFactories factories = GetSaveWriterFactories();
    factories.wma = CreateWmaSink;
    return factories;
}

void InstallSaveWriterFactories()
{
    SetSaveWriterFactories(BuildSaveWriterFactories());
}
