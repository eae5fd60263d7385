#include "app/startup/open_stages.h"

#include "app/codecs/ogg_opus_decoder.h"
#include "audio/io/aiff/aiff_file.h"
#include "audio/io/ffmpeg/ext_audio_file_source.h"
#include "audio/io/midi/midi_file.h"

LOpenStages BuildOpenStages()
{
    LOpenStages stages = DefaultOpenStages();
    stages.aiff = OpenAiffFile;
    stages.extAudio = CreateExtAudioFileSource;
    stages.midi = [](LSoundSource& out, LTaskContext* ctx, const char* path) {
        CreateMidiRenderSource(out, path, ctx);
    };
    stages.opus = DecodeOpusFile;
    return stages;
}

void InstallOpenStages()
{
    SetOpenStages(BuildOpenStages());
}
