// The start-up step that installs the open dispatch's stages: each file kind
// reaches the reader built for it; what none of ours reads goes to the codec
// component (FFmpeg through a temporary WAV), counted here.

#include "app/startup/open_stages.h"

#include "app/codecs/ogg_opus_decoder.h"
#include "app/startup/save_writers.h"
#include "audio/io/aiff/aiff_file.h"
#include "audio/io/dictation/dct_file.h"
#include "audio/io/dictation/dss_file.h"
#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/ffmpeg/decoder_programs.h"
#include "audio/io/flac/flac_file.h"
#include "audio/io/gsm/gsm_file.h"
#include "audio/io/midi/midi_render_source.h"
#include "audio/io/moh/moh_file.h"
#include "audio/io/mp3/dart_file.h"
#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/raw/raw_file.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/voc/voc_file.h"
#include "audio/io/wave/sound_file_source.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_file_open.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/lossless_mp3.h"
#include "editor/files/raw_settings_dialogs.h"
#include "platform/ui/alert.h"

#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The count lives at file scope because the stage that raises it is a lambda without captures,
// stored where plain functions such as &OpenAiffFile are stored too. SetUp clears it; a test that
// opens several files must clear it again or reckon with the running total.
int gComponentCalls = 0;
std::string gComponentPath;

// Runs a test against the installed open stages, with the component stage wrapped in a counter.
// The stage table is process-wide, so the fixture keeps the table it found and puts it back. A
// test opens a file through Open(), then checks the reader's type or the count to tell which route
// the file took.
class InstalledOpenStages : public testing::Test
{
protected:
    // The order matters: the old table is read before InstallOpenStages() replaces it, and the
    // counter is wrapped around the table afterwards, since installing later would drop the
    // wrapper.
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/open_stages_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        saved_ = GetOpenStages();
        InstallOpenStages();
        // The codec component (FFmpeg through a temporary WAV) opens what
        // none of our readers does; each call is counted.
        LOpenStages stages = GetOpenStages();
        gComponentCalls = 0;
        gComponentPath.clear();
        // Counts before forwarding, so an open the component refuses is counted too. The result
        // passes through unchanged, which leaves the dispatch behaving as it does without the
        // counter.
        stages.component = [](LSoundSource& out, LTaskContext* ctx, const char* path, const char* temp) {
            gComponentCalls++;
            gComponentPath = path;
            return OpenWithCodecComponent(out, ctx, path, temp);
        };
        SetOpenStages(stages);
    }
    // The MP3 facts reader is not part of the stage table, so restoring saved_ would leave it
    // installed for later tests; it is cleared separately. The folder goes last, with whatever
    // temporary files the test left in it.
    void TearDown() override
    {
        SetOpenStages(saved_);
        SetMP3FactsReader(nullptr);
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }

    // Takes the whole dispatch, as against calling one stage through GetOpenStages(). The hint
    // path places temporary WAVs in the test's own folder, where tests look for them as Temp1.wav
    // and Temp2.wav. The result is kOpenDone when some stage opened the file.
    int Open(LSoundSource& s, const std::string& path)
    {
        LNullTaskContext none;
        LOpenTaskContext ctx(&none);
        return OpenSoundFile(s, path.c_str(), &ctx, true, (folder_ + "/hint").c_str());
    }

    // Has no trailing slash; the tests append "/name". TearDown deletes it with its contents.
    std::string folder_;
    LOpenStages saved_;
};

// An interactive open that fails says so in a message box: the box is installed with the stages.
TEST(OpenStagesMessages, AnInteractiveOpenFailureShowsItsTextInAMessageBox)
{
    std::vector<std::string> alerts;
    // Answers the alert at once with its first button, so no one has to click. It holds a
    // reference to the local vector, which is why the presenter is removed before the test ends.
    platform::SetAlertPresenter([&alerts](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton);
    });
    // With no box function set, the first ShowMessage must reach no alert. The comparison with a
    // one-element list at the end proves both halves: nothing before the install, one alert after
    // it.
    SetOpenMessageBoxFunction(nullptr);
    bool allowed = true;
    LOpenMessageContext before(&allowed, nullptr);
    before.ShowMessage("not shown");
    InstallOpenStages();
    // Set again so that the second message does not depend on what the first context did to the
    // flag.
    allowed = true;
    LOpenMessageContext context(&allowed, nullptr);
    context.ShowMessage("The file could not be read.");
    platform::SetAlertPresenter(nullptr);
    // Title and text are joined by "|", so one string checks both.
    EXPECT_EQ(alerts, std::vector<std::string>{"Klangor|The file could not be read."});
}

} // namespace

// Looks at the table from BuildOpenStages(), not the installed one, because the fixture has put
// its counting lambda in the installed component slot. Stages are compared by function address;
// midi is checked just for being set. The last two lines hold the step to leaving tempWave and
// component at their defaults.
TEST_F(InstalledOpenStages, TheStepFillsEveryBuiltStage)
{
    const LOpenStages stages = BuildOpenStages();
    const LOpenStages defaults = DefaultOpenStages();
    EXPECT_EQ(stages.aiff, &OpenAiffFile);
    EXPECT_EQ(stages.aud, &OpenCacheAudioFile);
    EXPECT_EQ(stages.flac, &OpenFlacFile);
    EXPECT_NE(stages.midi, nullptr);
    EXPECT_EQ(stages.opus, &DecodeOpusFile);
    EXPECT_EQ(stages.codecProgram, &DecodeWithCodecComponent);
    EXPECT_EQ(stages.amr, &DecodeAmrFile);
    EXPECT_EQ(stages.gsm, &OpenGsmFile);
    EXPECT_EQ(stages.dct, &OpenDctFile);
    EXPECT_EQ(stages.voc, &OpenVocFile);
    EXPECT_EQ(stages.moh, &OpenMohFile);
    EXPECT_EQ(stages.dss, &DecodeDssFile);
    EXPECT_EQ(stages.mp3, &OpenMP3File);
    EXPECT_EQ(stages.dart, &ConvertDartFile);
    EXPECT_EQ(stages.speex, &DecodeSpeexFile);
    EXPECT_EQ(stages.raw, &OpenRawAudioFile);
    EXPECT_EQ(stages.rawDialog, &AskRawOpenSettings);
    EXPECT_EQ(stages.tempWave, defaults.tempWave);
    EXPECT_EQ(stages.component, defaults.component);
}

// The frames ffmpeg decodes the file's sound to.
size_t DecodedFrames(const std::string& path)
{
    // Mixed down to one channel of 16-bit samples, the file has two bytes a frame, so its size
    // gives the count: 88200 bytes are 44100 frames. The tool check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value. A missing output counts as 0 frames.
    const std::string raw = path + ".raw";
    EXPECT_TRUE(
        RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "s16le", "-ac", "1", raw}));
    struct stat st;
    return stat(raw.c_str(), &st) == 0 ? size_t(st.st_size) / 2 : 0;
}

// Musepack and Speex go to Debian's decoder programs; Ogg Vorbis and WMA,
// which FFmpeg reads, to the codec component, whose length is ffmpeg's.
TEST_F(InstalledOpenStages, ForeignFormatsOpenThroughDebiansDecoderProgramsOrTheComponent)
{
    struct
    {
        const char* name;
        int rate;
        std::vector<std::string> encoder; // the source and the file follow
        // True where the codec component is expected to be called exactly once, false where it
        // must not be called.
        bool component;
    } cases[] = {
        {"t.ogg", 44100, {"oggenc", "-Q", "-o"}, true},
        {"t.mpc", 44100, {"mpcenc", "--silent"}, false},
        {"t.spx", 16000, {"speexenc", "--quiet"}, false},
        {"t.wma", 22050, {"ffmpeg", "-nostdin", "-v", "error", "-c:a", "wmav2"}, true},
    };
    // Makes a one-second mono sine, encodes it with the row's tool and opens the result. The
    // encoders disagree on argument order, so each kind gets its source and target in its own way.
    for (const auto& c : cases) {
        const std::string wav = folder_ + "/" + c.name + ".wav", file = folder_ + "/" + c.name;
        ASSERT_TRUE(RunTool({"sox", "-V1", "-n", "-r", std::to_string(c.rate), "-c", "1", "-b", "16", wav,
                             "synth", "1", "sine", "440"}));
        std::vector<std::string> argv = c.encoder;
        if (argv[0] == "ffmpeg") {
            // Position 4 is just after "-v error" and before "-c:a". ffmpeg applies options to the
            // file that follows them, so the codec choice has to stand after "-i wav" to govern
            // the output and not the input.
            argv.insert(argv.begin() + 4, {"-i", wav});
            argv.push_back(file);
        } else if (argv[0] == "oggenc") {
            // The row's last argument is "-o", which takes the next word as the output, so the
            // target comes before the source here.
            argv.push_back(file);
            argv.push_back(wav);
        } else {
            argv.push_back(wav);
            argv.push_back(file);
        }
        ASSERT_TRUE(RunTool(argv)) << c.name;
        // Cleared for each row, since SetUp runs once for the whole loop and the first row already
        // raises the count.
        gComponentCalls = 0;
        LSoundSource s;
        ASSERT_EQ(Open(s, file), kOpenDone) << c.name;
        EXPECT_EQ(s->GetRate(), c.rate) << c.name;
        EXPECT_EQ(s->GetChannels(), 1) << c.name;
        EXPECT_EQ(gComponentCalls, c.component ? 1 : 0) << c.name;
        if (c.component) {
            // The length is compared just for the component's formats, because there ffmpeg is the
            // decoder on both sides.
            EXPECT_EQ(s->GetLength(), LSoundTime(DecodedFrames(file))) << c.name;
        }
    }
}

// Folder of the running test program, without the final slash, taken from /proc and so independent
// of the working folder, which the caller changes. For "/build/tests/run" it gives "/build/tests".
std::string ProgramFolder()
{
    char self[4096];
    // readlink does not terminate its result, so one byte is kept back for the zero. On failure n
    // is -1 and index 0 is used, which makes the result an empty string.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    const std::string s = self;
    return s.substr(0, s.rfind('/'));
}

// speexenc files at each mode, in stereo and several frames to a packet: our
// component gives speexdec's samples, its trimming at both ends included.
TEST_F(InstalledOpenStages, SpeexDecodesToSpeexdecsSamplesAtEveryMode)
{
    struct
    {
        const char* name;
        int rate, channels;
        std::vector<std::string> options;
    } rows[] = {
        {"narrow", 8000, 1, {"-n"}},
        {"wide", 16000, 1, {"-w"}},
        {"ultra-wide", 32000, 1, {"-u"}},
        {"wide stereo", 16000, 2, {"-w", "--stereo"}},
        {"narrow three frames a packet", 8000, 1, {"-n", "--nframes", "3"}},
        {"wide variable rate", 16000, 1, {"-w", "--vbr"}},
    };
    // Reads a whole WAV as interleaved floats. GetLength() and Read() count frames, while the
    // vector needs frames times channels, twice as many for the stereo row.
    auto samples = [](const std::string& path) {
        LSoundSource s;
        OpenWaveFile(s, path.c_str());
        std::vector<float> v(size_t(s->GetLength()) * s->GetChannels());
        s->Read(v.data(), s->GetLength());
        return v;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string wav = folder_ + "/s.wav", spx = folder_ + "/s.spx", ref = folder_ + "/ref.wav",
                          ours = folder_ + "/ours.wav";
        // 1.3 seconds is 65 Speex frames of 20 ms, which is not a multiple of three, so the row
        // with three frames a packet does not come out at a whole number of packets. The file
        // names are reused by each row.
        ASSERT_TRUE(RunTool({"sox", "-V1", "-n", "-r", std::to_string(row.rate), "-c", std::to_string(row.channels),
                             "-b", "16", wav, "synth", "1.3", "pinknoise", "vol", "0.3"}));
        std::vector<std::string> enc = {"speexenc", "--quiet"};
        enc.insert(enc.end(), row.options.begin(), row.options.end());
        enc.insert(enc.end(), {wav, spx});
        ASSERT_TRUE(RunTool(enc));
        // speexdec's output is the reference; our decoder then reads the same .spx file, so
        // encoder loss cannot make the two differ.
        ASSERT_TRUE(RunTool({"speexdec", spx, ref}));
        ASSERT_EQ(DecodeSpeexFile(nullptr, spx.c_str(), ours.c_str()), 0);
        const std::vector<float> want = samples(ref), got = samples(ours);
        // Without this, two empty vectors would compare equal and the row would pass on no sound
        // at all.
        ASSERT_GT(want.size(), size_t(row.rate));
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "the samples differ";
    }
}

// Checks where the decoder library is loaded from, then what the decoder returns for good and bad
// input. The copy beside the document is the lure: a search of the working folder or the
// document's folder would find it.
TEST_F(InstalledOpenStages, SpeexDecodesThroughTheProgramsOwnComponentOnly)
{
    // A document folder that also holds a copy of the component, and is the working folder.
    const std::string doc = folder_ + "/doc", wav = doc + "/t.wav", spx = doc + "/t.spx";
    ASSERT_EQ(mkdir(doc.c_str(), 0755), 0);
    const std::string real = ProgramFolder() + "/libklangor-speex.so";
    std::filesystem::copy_file(real, doc + "/libklangor-speex.so");
    ASSERT_TRUE(RunTool({"sox", "-V1", "-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1", "sine",
                         "440", "vol", "0.5"}));
    ASSERT_TRUE(RunTool({"speexenc", "--quiet", wav, spx}));
    // The working folder is process-wide, so it is kept here and restored at the end, before
    // TearDown deletes the folder the test has moved into.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(doc.c_str()), 0);

    SpeexDecoderLibrary lib;
    ASSERT_TRUE(LoadSpeexDecoder(lib));
    ASSERT_NE(lib.DecodeSpeex, nullptr);
    // dladdr names the file that the loaded function's code came from. Both paths are made
    // canonical, so links or relative parts do not matter, while the copy in the document folder
    // still resolves to a different path.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(lib.DecodeSpeex), &info), 0);
    EXPECT_EQ(std::filesystem::canonical(info.dli_fname), std::filesystem::canonical(real));
    UnloadSpeexDecoder(lib);
    EXPECT_EQ(lib.handle, nullptr);

    struct Case
    {
        std::string input;
        // The decoder's return value: 0 when the WAV was written, 2 both for a missing file and
        // for one that is not Speex, here the source WAV itself.
        int result;
    } cases[] = {{spx, 0}, {doc + "/missing.spx", 2}, {wav, 2}};
    for (const Case& c : cases) {
        const std::string out = folder_ + "/decoded.wav";
        // All cases share one output name, so the previous result is removed; otherwise an old
        // file could stand in for one the decoder failed to write.
        unlink(out.c_str());
        EXPECT_EQ(DecodeSpeexFile(nullptr, c.input.c_str(), out.c_str()), c.result) << c.input;
        if (c.result != 0)
            continue;
        LSoundSource s;
        OpenWaveFile(s, out.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(s->GetRate(), 16000);
        EXPECT_EQ(s->GetChannels(), 1);
        // One second at 16000 Hz, give or take 640 samples, which is two wide-band frames of 320.
        EXPECT_NEAR(double(s->GetLength()), 16000.0, 640.0);
        std::vector<float> y(size_t(s->GetLength()));
        s->Read(y.data(), s->GetLength());
        double sum = 0;
        for (float v : y)
            sum += double(v) * v;
        // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354. Speex is lossy, so the level
        // is compared within 0.05 and not sample by sample.
        EXPECT_NEAR(std::sqrt(sum / double(y.size())), 0.5 / std::sqrt(2.0), 0.05) << "the sine came through";
    }
    ASSERT_EQ(chdir(saved), 0);
}

// Saves silence to a ".wma" name and checks the first bytes on disk, which shows that the
// installed factory wrote an ASF file and not some other format under that name.
TEST(InstalledSaveWriters, WmaSavesThroughTheCodecComponent)
{
    const LSaveWriterFactories saved = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    char tmpl[] = "/tmp/save_writers_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/t.wma";
    {
        // The inner block ends the sink's life before the file is read back, so what the sink
        // writes on closing is on disk by then.
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 22050, 1);
        EXPECT_FALSE(sink->HasFailed());
        // Frames in the sink's own layout: the WMA options' channel count, not the sound's.
        std::vector<float> silence(size_t(4096) * sink->GetChannels(), 0.0f);
        sink->Write(silence.data(), 4096);
    }
    SetSaveWriterFactories(saved);
    std::ifstream in(path, std::ios::binary);
    // Starts as sixteen zero bytes, so a missing or short file fails the comparison. The expected
    // string is given its length of 16 because it contains zero bytes, at which a plain literal
    // would be cut.
    std::string head(16, '\0');
    in.read(&head[0], 16);
    // The ASF header object's GUID.
    EXPECT_EQ(head, std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16));
    ASSERT_EQ(system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

// Asks the factories for sinks by name and by wave format, and tells ours by their types.
TEST(InstalledSaveWriters, GsmDctAndGsmWaveWritersAreOurs)
{
    const LSaveWriterFactories saved = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    char tmpl[] = "/tmp/save_writers_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string folder = tmpl;
    LSoundSink gsm;
    CreateSoundFileSink(&gsm, (folder + "/t.gsm").c_str(), 44100, 2);
    EXPECT_NE(dynamic_cast<GsmFileSink*>(gsm.Get()), nullptr);
    // 44100 Hz stereo was asked for; the GSM sink settles on its own rate of 8000 Hz, so callers
    // must take the rate from the sink and not from their request.
    EXPECT_EQ(gsm->GetRate(), 8000);
    LSoundSink dct;
    CreateSoundFileSink(&dct, (folder + "/t.dct").c_str(), 44100, 2);
    EXPECT_NE(dynamic_cast<DctFileSink*>(dct.Get()), nullptr);
    WaveSaveFormat format;
    format.formatTag = kWaveTagGsm610;
    format.channels = 1;
    format.sampleRate = 8000;
    LSoundSink wave;
    CreateWaveSinkForFormat(&wave, (folder + "/t.wav").c_str(), &format);
    EXPECT_NE(dynamic_cast<WaveGsmSink*>(wave.Get()), nullptr);
    // The sinks are let go before the factories are restored and before their folder is removed,
    // so no open file is left in it.
    gsm.Release();
    dct.Release();
    wave.Release();
    SetSaveWriterFactories(saved);
    // The GSM wave factory is kept outside the saved set, so restoring that set does not clear it.
    SetWaveGsmSinkFactory(nullptr);
    std::filesystem::remove_all(folder);
}

// The "s" in "1000s" makes it a count of samples, so the length is exactly 1000. A VOC block that
// stores its rate as 256 - 1000000/rate holds 10000 Hz exactly, as 156; a rate such as 11025 would
// come back slightly off.
TEST_F(InstalledOpenStages, VocOpensThroughOurReader)
{
    const std::string path = folder_ + "/t.voc";
    ASSERT_TRUE(RunTool({"sox", "-V1", "-r", "10000", "-n", "-c", "1", "-b", "8", "-e", "unsigned", path, "synth",
                         "1000s", "sine", "300"}));
    LSoundSource s;
    ASSERT_EQ(Open(s, path), kOpenDone);
    EXPECT_NE(dynamic_cast<VocFileSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 10000);
    EXPECT_EQ(s->GetLength(), 1000);
    EXPECT_EQ(gComponentCalls, 0);
}

// The length counts frames, not samples: two seconds at 11025 Hz are 22050 whatever the channel
// count. LSoundFileSource also serves raw files, so the type alone does not name the reader; the
// zero count rules out the component.
TEST_F(InstalledOpenStages, AiffOpensThroughOurReader)
{
    const std::string path = folder_ + "/t.aiff";
    ASSERT_TRUE(RunTool(
        {"sox", "-V1", "-n", "-r", "11025", "-c", "2", "-b", "16", path, "synth", "2", "sine", "300"}));
    LSoundSource s;
    ASSERT_EQ(Open(s, path), kOpenDone);
    EXPECT_NE(dynamic_cast<LSoundFileSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 11025);
    EXPECT_EQ(s->GetLength(), 22050);
    EXPECT_EQ(gComponentCalls, 0);
}

// FLAC through our decoder; what it refuses (here a WAV under a ".flac"
// name) still reaches the platform decoder.
TEST_F(InstalledOpenStages, FlacOpensThroughOurReader)
{
    const std::string wav = folder_ + "/in.wav", flac = folder_ + "/t.flac", renamed = folder_ + "/wave.flac";
    ASSERT_TRUE(RunTool({"sox", "-V1", "-n", "-r", "32000", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "300"}));
    ASSERT_TRUE(RunTool({"flac", "-s", "-o", flac, wav}));
    // Copied byte for byte, so just the name claims FLAC.
    ASSERT_TRUE(RunTool({"cp", wav, renamed}));
    LSoundSource s;
    ASSERT_EQ(Open(s, flac), kOpenDone);
    EXPECT_NE(dynamic_cast<FlacSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 32000);
    EXPECT_EQ(s->GetLength(), 32000);
    EXPECT_EQ(gComponentCalls, 0);
    // A WAV under the name goes on to the codec component.
    LSoundSource w;
    ASSERT_EQ(Open(w, renamed), kOpenDone);
    EXPECT_EQ(w->GetLength(), 32000);
    // The count was still 0 after the real FLAC file, so this one call belongs to the renamed WAV.
    EXPECT_EQ(gComponentCalls, 1);
}

// One second at 8000 Hz is exactly 50 GSM frames of 160 samples, so the length comes back as 8000
// with no padding from a part-filled last frame.
TEST_F(InstalledOpenStages, GsmOpensThroughOurDecoder)
{
    const std::string path = folder_ + "/t.gsm";
    ASSERT_TRUE(RunTool({"sox", "-V1", "-n", "-r", "8000", "-c", "1", path, "synth", "1", "sine", "300"}));
    LSoundSource s;
    ASSERT_EQ(Open(s, path), kOpenDone);
    EXPECT_NE(dynamic_cast<GsmFileSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetLength(), 8000);
    EXPECT_EQ(gComponentCalls, 0);
}

// AAC in MP4 ends at the track's declared duration, without the encoder's
// padding: one second.
TEST_F(InstalledOpenStages, NamesNoneOfOurReadersTakesGoToTheCodecComponent)
{
    const std::string wav = folder_ + "/in.wav", m4a = folder_ + "/tone.m4a";
    ASSERT_TRUE(RunTool(
        {"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"}));
    ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", wav, "-c:a", "aac", m4a}));
    LSoundSource s;
    ASSERT_EQ(Open(s, m4a), kOpenDone);
    EXPECT_EQ(gComponentCalls, 1);
    EXPECT_EQ(s->GetRate(), 22050);
    EXPECT_EQ(s->GetChannels(), 1);
    // 22050 samples are about 21.5 AAC frames of 1024. Whole frames would give at least 22 × 1024
    // = 22528, so an exact 22050 shows that the padding was cut.
    EXPECT_EQ(s->GetLength(), 22050);
}

TEST_F(InstalledOpenStages, OpusencFileOpensThroughOurDecoder)
{
    const std::string wav = folder_ + "/in.wav", opus = folder_ + "/in.opus";
    ASSERT_TRUE(RunTool(
        {"sox", "-V1", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"}));
    ASSERT_TRUE(RunTool({"opusenc", "--quiet", wav, opus}));
    LSoundSource s;
    ASSERT_EQ(Open(s, opus), kOpenDone);
    // Our decoder's temporary WAV, not the codec component.
    EXPECT_EQ(gComponentCalls, 0);
    EXPECT_EQ(s->GetRate(), 48000);
    // Exactly one second: the samples an Opus stream marks to be skipped at the start and the
    // padding at the end are not part of the length.
    EXPECT_EQ(s->GetLength(), 48000);
    // The temporary WAV is looked for while the stream is still open, since the stream reads from
    // it.
    EXPECT_EQ(access((folder_ + "/Temp1.wav").c_str(), F_OK), 0);
}

TEST_F(InstalledOpenStages, MidiFilesRender)
{
    const std::string path = folder_ + "/song.mid";
    // A format 0 file with one track and 0x60 = 96 ticks to a quarter note. The track's 12 bytes
    // are three events of four: note on, note off 96 ticks later, and end of track. Changing an
    // event means changing the length byte 0x0c with it.
    const char bytes[] = "MThd\0\0\0\6\0\0\0\1\0\x60"
                         "MTrk\0\0\0\x0c\0\x90\x45\x64\x60\x80\x45\0\0\xff\x2f\0";
    // The size comes from the array, less the literal's closing zero; strlen would stop at the
    // first zero inside the header.
    std::ofstream(path, std::ios::binary).write(bytes, sizeof bytes - 1);
    LSoundSource s;
    ASSERT_EQ(Open(s, path), kOpenDone);
    EXPECT_NE(dynamic_cast<LMidiRenderSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 44100);
    EXPECT_EQ(s->GetChannels(), 2);
    // One quarter note at MIDI's default 120 beats a minute lasts half a second, 22050 frames; the
    // renderer adds one second, 44100 frames, after it.
    EXPECT_EQ(s->GetLength(), 22050 + 44100);
}

// With the start-up installed, ".mp3" and MPEG audio inside a WAV file
// (tag 85) open through our own layer III decoder, not the platform decoder,
// and the two hold the same samples.
TEST_F(InstalledOpenStages, Mp3AndMpegInWaveOpenThroughOurDecoder)
{
    const std::string wav = folder_ + "/in.wav", mp3 = folder_ + "/in.mp3", raw = folder_ + "/raw.mp3";
    ASSERT_TRUE(RunTool(
        {"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"}));
    ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "128", wav, mp3}));
    // "-t" leaves out the LAME tag, so this stream carries no delay or padding facts and its
    // length is not trimmed. That makes it the fair reference for the same frames inside a WAV.
    ASSERT_TRUE(RunTool({"lame", "--quiet", "-b", "128", "-t", wav, raw}));
    LSoundSource direct;
    // Calls the stage by itself first, so a failure here points to the reader and a failure below
    // to the dispatch.
    GetOpenStages().mp3(direct, mp3.c_str());
    EXPECT_NE(dynamic_cast<MP3FileSource*>(direct.Get()), nullptr);
    EXPECT_EQ(direct->GetStatus(), kStreamOk);

    LSoundSource s;
    ASSERT_EQ(Open(s, mp3), kOpenDone);
    EXPECT_NE(dynamic_cast<MP3FileSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 44100);
    EXPECT_EQ(s->GetChannels(), 2);
    // The LAME tag's delay and padding trim the frames to the source's length.
    EXPECT_EQ(s->GetLength(), 3 * 44100);
    EXPECT_EQ(gComponentCalls, 0);

    // The untagged frames inside a WAV file with a chunk after the data.
    std::ifstream in(raw, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Writes the low bytes of v, lowest first, as RIFF stores numbers: le(85, 2) is the bytes 0x55
    // 0x00.
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(char(v >> (8 * i)));
        return out;
    };
    // The 18 common bytes of a wave format, then the 12 extra bytes they announce, 30 in all.
    // 16000 bytes a second is the 128 kbit/s given to lame, and 418 is a padded frame at that
    // rate, as 144 × 128000 / 44100 is about 417.96.
    const std::string fmt = le(85, 2) + le(2, 2) + le(44100, 4) + le(16000, 4) + le(1, 2) + le(0, 2) + le(12, 2) +
                            le(1, 2) + le(2, 4) + le(418, 2) + le(1, 2) + le(1393, 2);
    // MPEG frames start with a run of set bits, so 0xFF bytes after the data look like the start
    // of a frame. A reader that ran past the data chunk would meet them.
    const std::string trailer = "LIST" + le(8, 4) + std::string(8, char(0xFF));
    const std::string inside = folder_ + "/inside.wav";
    // The RIFF size counts what follows it: 4 for "WAVE", 8 bytes of chunk head each for the
    // format and the data, their contents, and the trailer. The stream is a temporary, so the file
    // is closed when the statement ends and can be opened below.
    std::ofstream(inside, std::ios::binary)
        << "RIFF" + le(uint32_t(4 + 8 + fmt.size() + 8 + frames.size() + trailer.size()), 4) + "WAVEfmt " +
               le(uint32_t(fmt.size()), 4) + fmt + "data" + le(uint32_t(frames.size()), 4) + frames + trailer;
    LSoundSource w;
    ASSERT_EQ(Open(w, inside), kOpenDone);
    ASSERT_NE(dynamic_cast<MP3FileSource*>(w.Get()), nullptr);
    LSoundSource r;
    GetOpenStages().mp3(r, raw.c_str());
    ASSERT_EQ(r->GetStatus(), kStreamOk);
    // Must hold before the reads, as both buffers are sized from r's length alone.
    ASSERT_EQ(w->GetLength(), r->GetLength());
    std::vector<float> a(size_t(r->GetLength()) * 2), b(a.size());
    w->Read(a.data(), w->GetLength());
    r->Read(b.data(), r->GetLength());
    EXPECT_EQ(a, b);
    double energy = 0;
    for (float v : a)
        energy += double(v) * v;
    // Two silent streams would also be equal, so the mean square must exceed 0.01.
    EXPECT_GT(energy / double(a.size()), 0.01);
}

// A Dart recording is TrueSpeech behind a 1024-byte header. No Debian tool
// encodes TrueSpeech, but every 32-byte block is a frame its decoder reads,
// so the recording is made of fixed pseudo-random blocks; the oracle is
// ffmpeg decoding the same blocks in a TrueSpeech WAV laid out by hand.
// The rewrapped TrueSpeech WAV is decoded by the codec component into a
// temporary WAV of its own; the rewrap goes at once.
TEST_F(InstalledOpenStages, DartFilesOpenThroughTheCodecComponent)
{
    // 50 blocks of 32 bytes, each decoding to 240 samples: 12000 samples, or 1.5 seconds at 8000
    // Hz.
    constexpr int kBlocks = 50;
    std::string body;
    uint32_t x = 12345;
    for (int i = 0; i < kBlocks * 32; ++i) {
        // The unsigned product wraps at 32 bits by definition, so each run makes the same bytes.
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after a short
        // cycle.
        x = x * 1103515245u + 12345u;
        body.push_back(char(x >> 16));
    }
    const std::string dart = folder_ + "/note.dart";
    std::ofstream(dart, std::ios::binary) << std::string(kDartHeaderSize, '\0') + body;

    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s.push_back(char(v >> (8 * i)));
        return s;
    };
    const std::string wav = folder_ + "/oracle.wav";
    // 70 is what surrounds the body: 4 for "WAVE", 8 + 50 for the format chunk and 8 for the data
    // head. The format's 50 bytes are 18 common ones and 32 extra. The byte rate follows from the
    // blocks: 8000 / 240 × 32 is about 1067.
    std::ofstream(wav, std::ios::binary)
        << "RIFF" + le(70 + uint32_t(body.size()), 4) + "WAVEfmt " + le(50, 4) + le(34, 2) + le(1, 2) +
               le(8000, 4) + le(1067, 4) + le(32, 2) + le(1, 2) + le(32, 2) + le(1, 2) + le(240, 2) +
               std::string(28, '\0') + "data" + le(uint32_t(body.size()), 4) + body;
    const std::string decoded = folder_ + "/oracle.raw";
    // The decoder's 16-bit integers, on the program's scale (x / 32767).
    ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", wav, "-f", "s16le", decoded}));
    std::ifstream in(decoded, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> want(raw.size() / 2);
    for (size_t i = 0; i < want.size(); i++) {
        int16_t v;
        // Copied out through memcpy because the bytes of a string need not be aligned for a 16-bit
        // read.
        std::memcpy(&v, raw.data() + 2 * i, 2);
        want[i] = float(v) / 32767.0f;
    }
    ASSERT_EQ(want.size(), size_t(kBlocks * 240));

    LSoundSource s;
    ASSERT_EQ(Open(s, dart), kOpenDone);
    EXPECT_EQ(gComponentCalls, 1);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetChannels(), 1);
    ASSERT_EQ(s->GetLength(), LSoundTime(want.size()));
    std::vector<float> got(want.size());
    s->Read(got.data(), LSoundTime(got.size()));
    double worst = 0, energy = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        worst = std::max(worst, std::fabs(double(got[i]) - want[i]));
        energy += double(want[i]) * want[i];
    }
    EXPECT_GT(energy, 1.0); // the blocks decode to sound, not silence
    // One 16-bit step is about 3.1e-5 on this scale, so a limit of 1e-6 allows float rounding but
    // not a sample that is off by one.
    EXPECT_LT(worst, 1e-6);
    // The decoded WAV lives as long as the stream; the rewrap is gone.
    const std::string rewrap = folder_ + "/Temp1.wav", decodedWave = folder_ + "/Temp2.wav";
    // The temporaries are numbered in the order they are made: first the rewrapped WAV, then the
    // decoded one. Just the second is still needed while the stream is open, and releasing the
    // stream deletes it.
    EXPECT_NE(access(rewrap.c_str(), F_OK), 0);
    EXPECT_EQ(access(decodedWave.c_str(), F_OK), 0);
    s.Release();
    EXPECT_NE(access(decodedWave.c_str(), F_OK), 0);
}

// The start-up step makes the MP3 set-up the lossless side files' reader: a
// LAME-tagged file's delay and padding trim its frames to the source's length.
TEST_F(InstalledOpenStages, LosslessSideFilesReadTheirFacts)
{
    const std::string wav = folder_ + "/in.wav", mp3 = folder_ + "/in.mp3", cache = folder_ + "/cache";
    ASSERT_TRUE(RunTool(
        {"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"}));
    ASSERT_TRUE(RunTool({"lame", "--quiet", "-V2", wav, mp3}));
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    // Has to be set before the side file is copied, since the copy and the later load both find it
    // there. The setting is process-wide and the fixture does not restore it, so the test clears
    // it at the end.
    SetCacheFolder(cache.c_str());
    CopyLosslessSideFile(9, mp3.c_str());
    LCutListSegment segment;
    // The id is the link: the facts were stored under 9, and loading fills segment.mp3 from the
    // side file of that number.
    segment.id = 9;
    LoadSegmentLosslessInfo(&segment);
    // A frame of MPEG-1 layer III, which 44100 Hz uses, holds 1152 samples. The 132300 source
    // samples fill about 114.8 frames, so whole frames would give at least 132480; the exact
    // validLength below needs the tag's figures.
    EXPECT_EQ(segment.mp3.frameSamples, 1152u);
    EXPECT_EQ(segment.mp3.encoderDelay, 576u); // the encoder's documented delay
    EXPECT_EQ(segment.mp3.validLength, 3u * 44100u);
    SetCacheFolder("");
}

// Saves through the VOX sink and reopens the file, then opens a headerless raw file. Neither
// format carries a rate or a length, so those come from the stored settings and the file size.
TEST_F(InstalledOpenStages, VoxAndRawOpenAndVoxSavesThroughOurCodec)
{
    // The stored settings come from a fresh store: VOX 8000 Hz codec 0, raw
    // 44100 Hz mono 16-bit little-endian.
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    const LSaveWriterFactories saved = GetSaveWriterFactories();
    InstallSaveWriterFactories();
    const std::string vox = folder_ + "/t.vox";
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, vox.c_str(), 8000, 1);
        ASSERT_NE(dynamic_cast<VoxAdpcmSink*>(sink.Get()), nullptr);
        // An odd count on purpose of the check below: VOX packs two 4-bit samples to a byte, so
        // the last byte is only half used.
        std::vector<float> tone(1001);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * float(std::sin(2 * M_PI * 300.0 * double(i) / 8000.0));
        sink->Write(tone.data(), LSoundTime(tone.size()));
        // Finishing writes out what is still held back, the odd sample included, before the size
        // of the file is checked.
        sink->Finish();
        EXPECT_FALSE(sink->HasFailed());
    }
    SetSaveWriterFactories(saved);
    // Like the GSM wave factory, the VOX one lies outside the saved set and is cleared by itself.
    SetVoxSinkFactory(nullptr);
    // (1001 + 1) / 2 = 501 bytes. The file cannot say that its last half byte is filler, so it
    // reads back as 1002 samples, one more than was written.
    EXPECT_EQ(std::filesystem::file_size(vox), 501u);
    LSoundSource s;
    ASSERT_EQ(Open(s, vox), kOpenDone);
    EXPECT_NE(dynamic_cast<VoxAdpcmSource*>(s.Get()), nullptr);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetLength(), 1002);

    const std::string raw = folder_ + "/t.raw";
    // 601 bytes of 16-bit mono make 300 whole frames; the odd last byte is dropped and does not
    // fail the open.
    std::ofstream(raw, std::ios::binary) << std::string(601, '\x01');
    LSoundSource r;
    ASSERT_EQ(Open(r, raw), kOpenDone);
    EXPECT_NE(dynamic_cast<LSoundFileSource*>(r.Get()), nullptr);
    EXPECT_EQ(r->GetLength(), 300);
    EXPECT_EQ(gComponentCalls, 0);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(InstalledOpenStages, ACopiedCacheFileOpensWithItsCompanionAndNotWithout)
{
    // Float samples with their companion, as the cache writes them: the
    // cache's own reader answers, not a fallback.
    const std::string aud = folder_ + "/copy.aud";
    {
        std::ofstream out(aud, std::ios::binary);
        for (int i = 0; i < 3000 * 2; i++) {
            // A ramp from -0.25 to 0.2475 over 200 values. Left and right take alternate steps, so
            // swapped channels would show. The reading loop repeats the same expression and can
            // demand exact equality, because the file stores floats unconverted.
            const float v = float(i % 200) / 400.0f - 0.25f;
            out.write(reinterpret_cast<const char*>(&v), 4);
        }
    }
    // The companion's name is the audio file's with "info" added, here "copy.audinfo". The audio
    // file is bare samples, so the 32000 Hz and two channels checked below come from the
    // companion.
    const std::string info = aud + "info";
    {
        const int fd = open(info.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteFreshAudInfo(fd, 32000, 2));
        close(fd);
    }
    LSoundSource s;
    ASSERT_EQ(Open(s, aud), kOpenDone);
    EXPECT_EQ(s->GetRate(), 32000);
    EXPECT_EQ(s->GetChannels(), 2);
    ASSERT_EQ(s->GetLength(), 3000);
    std::vector<float> got(3000 * 2);
    s->Read(got.data(), 3000);
    for (int i = 0; i < 3000 * 2; i++)
        ASSERT_EQ(got[size_t(i)], float(i % 200) / 400.0f - 0.25f) << i;
    EXPECT_EQ(gComponentCalls, 0);

    // Alone, without its companion: the cache reader's own status.
    ASSERT_EQ(unlink(info.c_str()), 0);
    LSoundSource alone;
    // The stage is called directly, so its own status is seen and not the outcome of stages tried
    // after it.
    GetOpenStages().aud(alone, aud.c_str());
    EXPECT_EQ(alone->GetStatus(), kStreamNoCacheInfo);
}

namespace {

// Reads headerless 16-bit samples in the machine's own byte order. An odd last byte is dropped, so
// 5 bytes give 2 samples, and a file that cannot be opened gives an empty vector, which the
// callers' size checks catch.
std::vector<int16_t> ReadPcm16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> v(bytes.size() / 2);
    memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

} // namespace

TEST_F(InstalledOpenStages, AmrFilesDecodeThroughOurProgramsFileForm)
{
    // Ten seconds of a sweep, made AMR-NB by sox.
    const std::string wav = folder_ + "/src.wav", amr = folder_ + "/a.amr";
    ASSERT_TRUE(RunTool({"sox", "-V1", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "10", "sine",
                         "200-3000", "vol", "0.5"}));
    ASSERT_TRUE(RunTool({"sox", "-V1", wav, "-r", "8000", "-c", "1", "-t", "amr-nb", amr}));
    const std::string raw = folder_ + "/a.raw", reference = folder_ + "/ref.raw";
    // The stage decodes through the AMR-NB library sox reads with too.
    ASSERT_TRUE(RunTool({"sox", "-V1", amr, "-t", "s16", "-r", "8000", "-c", "1", reference}));
    LNullTaskContext none;
    // The stage writes bare 16-bit samples, not a WAV, and returns 0 on success. That is why the
    // reference is made as headerless s16 too.
    ASSERT_EQ(GetOpenStages().amr(&none, amr.c_str(), raw.c_str()), 0);
    const std::vector<int16_t> got = ReadPcm16(raw), want = ReadPcm16(reference);
    // Ten seconds at 8000 Hz, or 500 AMR frames of 160 samples.
    EXPECT_EQ(got.size(), 80000u);
    ASSERT_EQ(got.size(), want.size());
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < got.size(); i++) {
        xy += double(got[i]) * want[i];
        xx += double(got[i]) * got[i];
        yy += double(want[i]) * want[i];
    }
    ASSERT_GT(xx, 0.0);
    // Normalised correlation: 1 when both have the same shape, whatever their level. The check
    // before it rules out a silent result; a silent reference would make this 0/0, and the
    // comparison fails on that as well.
    EXPECT_GE(xy / std::sqrt(xx * yy), 0.999);

    // The whole open: the same frames, at 8 kHz mono, without the codec component.
    LSoundSource s;
    ASSERT_EQ(Open(s, amr), kOpenDone);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetLength(), 80000);
    EXPECT_EQ(gComponentCalls, 0);

    // A file that is not AMR leaves no output behind.
    const std::string junk = folder_ + "/junk.amr", junkOut = folder_ + "/junk.raw";
    std::ofstream(junk) << "not an AMR file";
    EXPECT_NE(GetOpenStages().amr(&none, junk.c_str(), junkOut.c_str()), 0);
    EXPECT_NE(access(junkOut.c_str(), F_OK), 0);
}
