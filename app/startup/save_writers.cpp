#include "app/startup/save_writers.h"

#include "app/components/components_folder.h"
#include "audio/io/dictation/dct_file.h"
#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"
#include "audio/io/gsm/gsm_file.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/pipe_encoder_sink.h"
#include "audio/io/save/rss_podcast_sink.h"
#include "audio/io/wave/wave_sink.h"

LSaveWriterFactories BuildSaveWriterFactories()
{
    LSaveWriterFactories factories = GetSaveWriterFactories();
    factories.wma = CreateWmaSink;
    factories.gsm = CreateGsmFileSink;
    factories.dct = CreateDctFileSink;
    factories.findProgram = FindComponent;
    factories.pipeEncoder = CreatePipeEncoderSink;
    factories.mp3 = CreateMP3FileSinkFromSettings;
    factories.rss = CreateRssPodcastSink;
    return factories;
}

void InstallSaveWriterFactories()
{
    SetSaveWriterFactories(BuildSaveWriterFactories());
    SetWaveGsmSinkFactory(CreateWaveGsmSink);
}
