/*
 * Gives the save registry the functions that create writers for formats built in other folders.
 * BuildSaveWriterFactories takes the registry's current table and replaces single entries;
 * InstallSaveWriterFactories puts the result back and sets two further hooks, for GSM in WAV and
 * for Vox. Speex goes through an adapter here, which looks up the component and loads the settings
 * when a writer is created, not at start-up.
 */
#include "app/startup/save_writers.h"

#include "app/components/components_folder.h"
#include "app/shell/web_links.h"
#include "editor/files/save_format_pages.h"
#include "editor/files/save_pages/save_page_help.h"
#include "app/codecs/ogg_opus_sink.h"
#include "audio/io/dictation/dct_file.h"
#include "audio/io/ffmpeg/ext_audio_file_sink.h"
#include "audio/io/flac/flac_sink.h"
#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"
#include "audio/io/ffmpeg/movie_audio_sink.h"
#include "audio/io/gsm/gsm_file.h"
#include "audio/io/raw/raw_file.h"
#include "audio/io/save/mp3_file_sink.h"
#include "audio/io/save/pipe_encoder_sink.h"
#include "audio/io/save/rss_podcast_sink.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/save/speex_file_sink.h"
#include "audio/io/wave/wave_sink.h"

namespace {

// A missing Speex component fails the writer.
void CreateSpeexSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    std::string library;
    // Kept apart from the string, so that a failed search passes on an empty path whatever
    // FindComponent left in library.
    bool found = FindComponent(kComponentSpeexEncoder, library);
    SpeexEncoderSettings settings;
    LoadSpeexEncoderSettings(&settings);
    *out = LSoundSink(new LSpeexFileSink(found ? library.c_str() : "", path, rate, channels, settings));
}

} // namespace

LSaveWriterFactories BuildSaveWriterFactories()
{
    // Starts from the current table, so entries not named below keep what was set before.
    LSaveWriterFactories factories = GetSaveWriterFactories();
    factories.wma = CreateWmaSink;
    factories.gsm = CreateGsmFileSink;
    factories.dct = CreateDctFileSink;
    factories.findProgram = FindComponent;
    factories.pipeEncoder = CreatePipeEncoderSink;
    factories.mp3 = CreateMP3FileSinkFromSettings;
    factories.rss = CreateRssPodcastSink;
    factories.speex = CreateSpeexSink;
    factories.extAudioFile = CreateExtAudioFileSinkFactory;
    factories.mov = CreateMovSink;
    factories.opus = CreateOggOpusSink;
    factories.flac = CreateFlacSinkFromSettings;
    return factories;
}

void InstallSaveWriterFactories()
{
    SetSaveWriterFactories(BuildSaveWriterFactories());
    SetWaveGsmSinkFactory(CreateWaveGsmSink);
    SetVoxSinkFactory(CreateVoxAdpcmSink);
}

void InstallSaveFormatPages()
{
    SetSaveFormatPanelMaker(MakeSaveFormatPanel);
    SetSaveFormatLinkOpener(OpenWebLink);
}
