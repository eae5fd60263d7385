/*
 * Fills the open dispatch's table of stages, the functions that read or decode one kind of sound
 * file, and hands it over at start-up. BuildOpenStages takes the dispatch's defaults and
 * overwrites single entries; InstallOpenStages passes the result on together with the failure box,
 * the program finder and the MP3 hooks. The Speex stage is worked out here in full: it loads a
 * shared library, calls its one function like a command line program and unloads it again within
 * the same call.
 */
#include "app/startup/open_stages.h"

#include "app/codecs/ogg_opus_decoder.h"
#include "app/components/components_folder.h"
#include "audio/io/aiff/aiff_file.h"
#include "audio/io/au/au_file.h"
#include "audio/io/dictation/dct_file.h"
#include "audio/io/dictation/dss_file.h"
#include "audio/io/ffmpeg/decoder_programs.h"
#include "audio/io/flac/flac_file.h"
#include "audio/io/gsm/gsm_file.h"
#include "audio/io/midi/midi_file.h"
#include "audio/io/moh/moh_file.h"
#include "audio/io/mp3/dart_file.h"
#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "audio/io/mp4/media_file_audio.h"
#include "audio/io/raw/raw_file.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/save/speex_file_sink.h"
#include "audio/io/voc/voc_file.h"
#include "audio/storage/cache_file_open.h"
#include "audio/storage/lossless_mp3.h"
#include "editor/files/raw_settings_dialogs.h"
#include "editor/projects/aup_import.h"
#include "toolkit/window/dialogs/message_box.h"

#include <dlfcn.h>

#include <string>

// Overwrites out without closing what it held, so a loaded record must go through
// UnloadSpeexDecoder first. After a false return out is empty and needs no unload.
bool LoadSpeexDecoder(SpeexDecoderLibrary& out)
{
    out = SpeexDecoderLibrary();
    std::string library;
    // FindComponent answers with a full path, so dlopen never searches.
    if (!FindComponent(kComponentSpeexEncoder, library) || library[0] != '/')
        return false;
    out.handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!out.handle)
        return false;
    out.DecodeSpeex = reinterpret_cast<int (*)(int, char**)>(dlsym(out.handle, "DecodeSpeex"));
    if (!out.DecodeSpeex)
        UnloadSpeexDecoder(out);
    // Read after the possible unload, which has then set the pointer back to null.
    return out.DecodeSpeex != nullptr;
}

// Resetting the record makes a second call do nothing. A copy of DecodeSpeex kept elsewhere must
// not be called after this.
void UnloadSpeexDecoder(SpeexDecoderLibrary& library)
{
    if (library.handle)
        dlclose(library.handle);
    library = SpeexDecoderLibrary();
}

// Returns 0 or 2: a null path, a component that can't be loaded and a non-zero decoder result all
// end as 2.
int DecodeSpeexFile(LTaskContext*, const char* path, const char* tempPath)
{
    if (!path || !tempPath)
        return 2;
    SpeexDecoderLibrary decoder;
    if (!LoadSpeexDecoder(decoder))
        return 2;
    // The function takes writable char pointers, so the arguments are copied into strings that
    // live until it returns. As for main, the count is 3 and a null pointer follows the last
    // argument.
    std::string args[3] = {"speexdec", path, tempPath};
    char* argv[4] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    const int result = decoder.DecodeSpeex(3, argv);
    UnloadSpeexDecoder(decoder);
    return result == 0 ? 0 : 2;
}

LOpenStages BuildOpenStages()
{
    LOpenStages stages = DefaultOpenStages();
    stages.aiff = OpenAiffFile;
    stages.aud = OpenCacheAudioFile;
    stages.au = OpenAuFile;
    stages.aup = OpenAupAsSound;
    stages.flac = OpenFlacFile;
    stages.gsm = OpenGsmFile;
    stages.dct = OpenDctFile;
    // Only swaps arguments: the stage gets the task before the path, CreateMidiRenderSource wants
    // it after.
    stages.midi = [](LSoundSource& out, LTaskContext* ctx, const char* path) {
        CreateMidiRenderSource(out, path, ctx);
    };
    stages.opus = DecodeOpusFile;
    stages.codecProgram = DecodeWithCodecComponent;
    stages.amr = DecodeAmrFile;
    stages.voc = OpenVocFile;
    stages.moh = OpenMohFile;
    stages.dss = DecodeDssFile;
    stages.mp3 = OpenMP3File;
    stages.dart = ConvertDartFile;
    stages.speex = DecodeSpeexFile;
    stages.raw = OpenRawAudioFile;
    stages.video = OpenMediaFileAudio;
    stages.rawDialog = AskRawOpenSettings;
    return stages;
}

bool FindDecoderProgram(LTaskContext*, const char* component, std::string& out)
{
    // Nothing is downloaded: the maker's decoder components are builds for
    // another system, and Debian's programs are found in place.
    return FindComponent(component, out);
}

// An interactive open's failure text in a message box over its owner view.
void ShowOpenFailureBox(void* owner, const char* headline, const char* text)
{
    // The owner arrives as void*, so this cast is unchecked: it must have started out as a
    // platform::View pointer.
    LMessageBox box(static_cast<platform::View*>(owner), text, headline);
    box.Show();
}

void InstallOpenStages()
{
    SetOpenMessageBoxFunction(ShowOpenFailureBox);
    SetDecoderProgramFinder(FindDecoderProgram);
    SetOpenStages(BuildOpenStages());
    // ".mp3" and MPEG audio in WAV are decoded by our own layer III decoder.
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    // The lossless side files read their MP3 facts through the same set-up.
    SetMP3FactsReader(ReadMP3FileFacts);
}
