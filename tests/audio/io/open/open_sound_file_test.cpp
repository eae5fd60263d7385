/*
 * Opens small hand-written files through OpenSoundFile and OpenSoundFileForEffect and checks the
 * result code, the stream left in the output, the messages and the files that remain in the
 * folder. The stages come from one shared LOpenStages, which tests replace with fakes that record
 * a call or return a chosen result. The fakes capture nothing, so they report through globals and
 * statics that a test reads after the open. StagesScope puts the earlier stages back, so a
 * replaced stage does not leak into the next test.
 */
#include "audio/io/open/open_sound_file.h"

#include "audio/io/flac/flac_file.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Keeps messages as owned strings in order of arrival, so they can still be compared after the
// open has returned.
class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Installs stages for one test and restores the previous ones.
class StagesScope
{
public:
    // The member initialiser copies the current stages before the body replaces them. Because the
    // destructor restores them, a test that returns early from a failed ASSERT also leaves the old
    // stages behind.
    explicit StagesScope(const LOpenStages& s) : saved_(GetOpenStages()) { SetOpenStages(s); }
    ~StagesScope() { SetOpenStages(saved_); }

private:
    LOpenStages saved_;
};

// Written by RecordComponent and not cleared by it, so a test sets the counter to 0 before the
// open it wants to count.
std::string gComponentTemp;
int gComponentCalls = 0;

// Stands in for the codec component: it notes the temporary name it was offered, creates no file
// there, and fails with a null stream whose status is kStreamUnsupported.
int RecordComponent(LSoundSource& out, LTaskContext*, const char*, const char* temp)
{
    gComponentTemp = temp;
    gComponentCalls++;
    out = LSoundSource(new LNullSoundSource(kStreamUnsupported));
    return kOpenFailed;
}

TEST(OpenSoundFileDispatch, UpperCaseWaveOpensThroughWaveReader)
{
    IoTestFolder dir;
    // One mono 16-bit sample, the bytes FF 7F, which is 32767 in little-endian order. The explicit
    // length 2 fixes the size of the data.
    std::string path = dir.Write("Loud.WAV", SimpleWave(1, 1, 8000, 16, std::string("\xFF\x7F", 2)));
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, false, (dir.Path() + "/x").c_str()), kOpenDone);
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_TRUE(inner.messages.empty());
}

TEST(OpenSoundFileDispatch, UnknownExtensionFailsWithItsMessages)
{
    IoTestFolder dir;
    std::string path = dir.Write("song.XyZ", "hello");
    // The last argument of OpenSoundFile supplies the folder for temporary names: with "hint" in
    // this folder the reservation is Temp1.wav beside it, which is why the lock file is looked for
    // there at the end.
    std::string hint = dir.Path() + "/hint";
    LSoundSource s;
    {
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, false, hint.c_str()), kOpenFailed);
        ASSERT_EQ(inner.messages.size(), 2u);
        // rfind with start position 0 can match only at the beginning, so this is a prefix test;
        // the rest of the message after the quoted path is left open.
        EXPECT_EQ(inner.messages[0].rfind("Error: 7. Cannot open the file \"" + path + "\".", 0), 0u);
        // The extension is reported in lower case: "song.XyZ" gives '.xyz'.
        EXPECT_EQ(inner.messages[1], "Unable to open file of type '.xyz'.");
    }
    {
        // The same file with the fourth argument true: the result is still kOpenFailed, but no
        // message reaches the context.
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, true, hint.c_str()), kOpenFailed);
        EXPECT_TRUE(inner.messages.empty());
    }
    // The reservation's lock file never outlives the call.
    EXPECT_NE(access((dir.Path() + "/Temp1.wav.lck").c_str(), F_OK), 0);
}

std::vector<std::string> gShown;

// A failed open sends two messages, as the test above shows. This context passes on one of them
// and then clears the caller's flag, so the user sees a single box.
TEST(OpenSoundFileDispatch, MessageContextShowsOnlyTheFirstMessage)
{
    SetOpenMessageBoxFunction([](void*, const char* headline, const char* text) {
        gShown.push_back(std::string(headline) + ": " + text);
    });
    IoTestFolder dir;
    std::string path = dir.Write("bad.wav", "RIFF....");
    bool allowed = true;
    LOpenMessageContext inner(&allowed, nullptr);
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    gShown.clear();
    EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, false, (dir.Path() + "/x").c_str()), kOpenFailed);
    // Reset before the first ASSERT, which may leave the test early; otherwise the recording
    // function would stay installed for later tests.
    SetOpenMessageBoxFunction(nullptr);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0], "Klangor: Cannot open the file \"" + path + "\" because it is corrupt.");
    EXPECT_FALSE(allowed);
}

// Stages that are not built leave the reader's verdict alone, so a missing,
// empty or damaged file is reported as such and not as an unknown format.
TEST(OpenSoundFileDispatch, FailureTextFollowsTheReadersStatus)
{
    IoTestFolder dir;
    // The last field is the text that must follow the path directly in the first message, so path
    // and reason are checked as one piece.
    const struct
    {
        const char* name;
        std::string path;
        std::string first;
    } cases[] = {
        {"missing", dir.File("gone.wav"), "\". Check it exists and you have read access."},
        {"empty", dir.Write("empty.wav", ""), "\" because it is corrupt."},
        {"truncated", dir.Write("cut.wav", "RIFF\x24\0\0\0WAVEfmt "), "\" because it is corrupt."},
        {"missing, unknown type", dir.File("gone.xyz"), "\". Check it exists and you have read access."},
        {"unknown type", dir.Write("song.xyz", "hello"),
         "\". It is possible the file format is not supported"},
    };
    // A component that fails as FFmpeg does on such files: without a stream of its own.
    LOpenStages stages = DefaultOpenStages();
    // Leaves the output untouched, so the status set by the reader before it still decides the
    // text.
    stages.component = [](LSoundSource&, LTaskContext*, const char*, const char*) {
        // The cast makes the lambda's deduced return type int, as the stage's function pointer
        // needs.
        return int(kOpenFailed);
    };
    StagesScope scope(stages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, c.path.c_str(), &ctx, false, (dir.Path() + "/x").c_str()), kOpenFailed);
        ASSERT_EQ(inner.messages.size(), 2u);
        EXPECT_NE(inner.messages[0].find(c.path + c.first), std::string::npos) << inner.messages[0];
    }
}

// Decoders of the first stage that name their own WAV output: QCP always,
// RCA VOC for ".voc" files that are not Creative Voice files.
std::string gDecodedWave;
// What WriteNamedWave returns: 0 for a written WAV, 1 for cancelled, 2 for failed. The dispatch
// turns 1 into kOpenCancelled and stops, while 2 lets the codec component try.
int gNamedDecoderResult = 0;
int gNamedDecoderCalls = 0;

// Hands back its own file name through the last parameter, also when it reports cancel or failure,
// but creates the file only for result 0.
int WriteNamedWave(LTaskContext*, const char*, std::string* out)
{
    gNamedDecoderCalls++;
    *out = gDecodedWave;
    if (gNamedDecoderResult == 0) {
        std::string data;
        // Samples 0, 100, 200 up to 4900: fifty distinct values, so a shifted or shortened read
        // shows in the last one.
        for (int i = 0; i < 50; i++)
            Put16(data, uint16_t(i * 100));
        // Must be closed before returning, because the dispatch opens the same file next and
        // buffered bytes would be missing from it.
        FILE* f = fopen(out->c_str(), "wb");
        std::string bytes = SimpleWave(1, 1, 8000, 16, data);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return gNamedDecoderResult;
}

// For ".voc" the named decoder runs only after the Creative Voice reader reports
// kStreamWrongSignature. With kStreamBadFormat it is skipped (0 calls) and the component is asked
// instead (1 call).
TEST(OpenSoundFileDispatch, QcpAndVocRowsReachTheirDecoders)
{
    IoTestFolder dir;
    gDecodedWave = dir.File("decoded.wav");
    LOpenStages stages = DefaultOpenStages();
    stages.qcp = WriteNamedWave;
    stages.rcaVoc = WriteNamedWave;
    stages.component = RecordComponent;
    // Static, so the lambda below can read it without a capture. Each case sets it before the
    // open.
    static uint8_t vocStatus;
    stages.voc = [](LSoundSource& out, const char*) { out = LSoundSource(new LNullSoundSource(vocStatus)); };
    StagesScope scope(stages);
    const struct
    {
        const char* name;
        uint8_t vocStatus;
        int decoderResult;
        int result;
        int decoderCalls;
        int componentCalls;
    } cases[] = {
        {"memo.qcp", 0, 0, kOpenDone, 1, 0},
        {"memo.qcp", 0, 1, kOpenCancelled, 1, 0},
        {"memo.qcp", 0, 2, kOpenFailed, 1, 1},
        {"rca.voc", kStreamWrongSignature, 0, kOpenDone, 1, 0},
        {"rca.voc", kStreamWrongSignature, 1, kOpenCancelled, 1, 0},
        {"bad.voc", kStreamBadFormat, 0, kOpenFailed, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.decoderResult));
        std::string path = dir.Write(c.name, "not audio");
        vocStatus = c.vocStatus;
        gNamedDecoderResult = c.decoderResult;
        gNamedDecoderCalls = 0;
        gComponentCalls = 0;
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        {
            // Lives in an inner block so that the stream is destroyed before the check that the
            // WAV is gone.
            LSoundSource s;
            EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, true, (dir.Path() + "/x").c_str()), c.result);
            EXPECT_EQ(gNamedDecoderCalls, c.decoderCalls);
            EXPECT_EQ(gComponentCalls, c.componentCalls);
            if (c.result == kOpenDone) {
                EXPECT_EQ(s->GetLength(), 50);
                std::vector<float> frames(50);
                s->Read(frames.data(), 50);
                // Frame 49 holds 49 x 100 = 4900, and the reader scales 16-bit codes by 1 / 32767.
                EXPECT_EQ(frames[49], 4900.0f / 32767.0f);
            }
        }
        // The decoder's WAV lives only as long as the stream over it.
        EXPECT_NE(access(gDecodedWave.c_str(), F_OK), 0);
        // Removes a WAV that a failed expectation left behind, so the next case starts without
        // one.
        unlink(gDecodedWave.c_str());
    }
}

// The header carries format tag 49, which is GSM 6.10. The message must name that codec, taken
// from the file, and not just call the file unreadable.
TEST(OpenSoundFileDispatch, WaveWithoutDecoderNamesItsCodec)
{
    IoTestFolder dir;
    std::string path = dir.Write("gsm.wav", SimpleWave(49, 1, 8000, 0, "abcd"));
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    // The last stage that looked at it (the codec component) found a codec it
    // has no decoder for: its status is the last word.
    LOpenStages stages;
    stages.component = [](LSoundSource& out, LTaskContext*, const char*, const char*) {
        out = LSoundSource(new LNullSoundSource(kStreamWrongSignature));
        return int(kOpenFailed);
    };
    StagesScope scope(stages);
    EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, false, (dir.Path() + "/x").c_str()), kOpenFailed);
    ASSERT_EQ(inner.messages.size(), 2u);
    EXPECT_NE(inner.messages[0].find("the required codec (\"Microsoft GSM 6.10\") is not installed"),
              std::string::npos)
        << inner.messages[0];
}

// A ".flac" file the reader refuses names the missing codec only when the
// last stage found a signature it does not know.
TEST(OpenSoundFileDispatch, FlacNamesACodecOnlyForAWrongSignature)
{
    IoTestFolder dir;
    const std::string path = dir.Write("song.flac", "OggS not a FLAC stream");
    // The file starts with "OggS", so the real FLAC reader refuses it with kStreamBadFormat. With
    // no component that status stands; with one, its kStreamWrongSignature replaces it and the
    // text changes.
    const struct
    {
        const char* name;
        LOpenStages::ComponentOpener component;
        const char* text;
    } cases[] = {
        {"the reader's verdict", nullptr, "The decoder process failed when decompressing the file \""},
        {"a wrong signature after it",
         [](LSoundSource& out, LTaskContext*, const char*, const char*) {
             out = LSoundSource(new LNullSoundSource(kStreamWrongSignature));
             return int(kOpenFailed);
         },
         "because the required codec ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LOpenStages stages;
        stages.flac = OpenFlacFile;
        stages.component = c.component;
        StagesScope scope(stages);
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, false, (dir.Path() + "/x").c_str()), kOpenFailed);
        ASSERT_EQ(inner.messages.size(), 2u);
        EXPECT_NE(inner.messages[0].find(c.text), std::string::npos) << inner.messages[0];
        // The failed open still leaves a stream in the output, and its status is that of the last
        // stage that set one.
        EXPECT_EQ(s->GetStatus(), c.component ? kStreamWrongSignature : kStreamBadFormat);
    }
}

TEST(OpenSoundFileDispatch, TempReservationSkipsLockedNamesAndReusesStaleOnes)
{
    IoTestFolder dir;
    std::string path = dir.Write("clip.wma", "not audio");
    // Another instance holds Temp1; a crashed one left Temp2.wav unlocked.
    int held = open((dir.Path() + "/Temp1.wav.lck").c_str(), O_RDWR | O_CREAT, 0600);
    // flock locks belong to the open file and not to the process, so this descriptor blocks the
    // reservation in the same process just as another instance would.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    dir.Write("Temp2.wav", "stale");

    LOpenStages stages;
    stages.component = RecordComponent;
    StagesScope scope(stages);
    gComponentCalls = 0;
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, true, (dir.Path() + "/hint").c_str()), kOpenFailed);
    EXPECT_EQ(gComponentCalls, 1);
    // Temp1 is locked, so the search moves on to Temp2; the leftover WAV there does not count as
    // taken because nobody holds its lock.
    EXPECT_EQ(gComponentTemp, dir.Path() + "/Temp2.wav");
    // After the failed open both Temp2 files are gone, the stale WAV included, while the lock file
    // of the other holder must stay.
    EXPECT_NE(access((dir.Path() + "/Temp2.wav").c_str(), F_OK), 0);
    EXPECT_NE(access((dir.Path() + "/Temp2.wav.lck").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir.Path() + "/Temp1.wav.lck").c_str(), F_OK), 0);
    close(held);

    // A project of the sibling mixer never reaches the codec component.
    std::string project = dir.Write("mix.cvnp", "x");
    EXPECT_EQ(OpenSoundFile(s, project.c_str(), &ctx, true, (dir.Path() + "/hint").c_str()), kOpenFailed);
    // Still 1 from the open before: the project file added no call.
    EXPECT_EQ(gComponentCalls, 1);
}

TEST(OpenSoundFileDispatch, DecoderOutputsLeaveRawSettingsAlone)
{
    // Settings go to a sandbox, never the user's store.
    IoTestFolder home;
    // Set before the first settings call, so that both the XDG folders and a fallback to HOME lead
    // into the sandbox.
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home.Path().c_str(), 1);
    setenv("HOME", home.Path().c_str(), 1);
    RawAudioSettings custom;
    custom.sampleRate = 22050;
    custom.channels = 2;
    custom.codec = 7;
    custom.matchSourceChannels = true;
    WriteRawAudioSettings(custom, kRawAudioSection);
    IoTestFolder dir;
    std::string path = dir.Write("memo.amr", "#!AMR\n");
    LOpenStages stages;
    // Plays the AMR decoder: four raw bytes in the temporary file and result 0, after which the
    // dispatch opens that file through the raw stage with settings of its own.
    stages.amr = [](LTaskContext*, const char*, const char* temp) {
        int fd = open(temp, O_WRONLY | O_CREAT, 0600);
        (void)!write(fd, "\1\2\3\4", 4);
        close(fd);
        return 0;
    };
    static RawAudioSettings seen;
    stages.raw = [](LSoundSource& out, const char*, const RawAudioSettings& s) {
        // Copies the settings, since the reference need not outlive the call.
        seen = s;
        out = LSoundSource(new LNullSoundSource(3));
    };
    StagesScope scope(stages);
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    OpenSoundFile(s, path.c_str(), &ctx, true, (dir.Path() + "/hint").c_str());
    // The stage gets 8000 Hz, codec 3 and one channel in place of the stored 22050, 7 and 2,
    // whereas matchSourceChannels agrees with the stored value.
    EXPECT_EQ(seen.sampleRate, 8000);
    EXPECT_EQ(seen.codec, 3);
    EXPECT_EQ(seen.channels, 1);
    EXPECT_TRUE(seen.matchSourceChannels);
    // Read back from the store, which must still hold the user's values: the decoder's settings
    // are passed along and not saved.
    RawAudioSettings after = ReadRawAudioSettings(kRawAudioSection);
    EXPECT_EQ(after.sampleRate, 22050);
    EXPECT_EQ(after.channels, 2);
    EXPECT_EQ(after.codec, 7);
}

} // namespace

namespace {

std::vector<std::string> gRingPaths;

// Fake video stage that notes the path and leaves the output without a stream.
void RecordRing(LSoundSource& out, LTaskContext*, const char* path)
{
    gRingPaths.push_back(path);
    out.Reset();
}

} // namespace

// The loaders' open sends every name but those of our own readers and
// decoders to the sample ring first: AAC, WMA, CAF and Ogg bytes open alike
// under every name, as .mp4, .asf and .ogg always did.
TEST(OpenSoundFileDispatch, EveryNameButOurOwnReadersGoesToTheSampleRingFirst)
{
    IoTestFolder dir;
    LOpenStages stages;
    stages.video = RecordRing;
    StagesScope scope(stages);
    // "a.M4B" also covers the case of the extension. The names marked false belong to the
    // program's own readers and decoders.
    const struct
    {
        const char* name;
        bool ring;
    } cases[] = {
        {"a.m4a", true},   {"a.M4B", true},  {"a.wma", true},   {"a.asf", true},   {"a.caf", true},
        {"a.oga", true},   {"a.aac", true},  {"a.mka", true},   {"a.mp4", true},   {"a.mkv", true},
        {"a.wav", false},  {"a.mp3", false}, {"a.flac", false}, {"a.aiff", false}, {"a.amr", false},
        {"a.opus", false}, {"a.spx", false}, {"a.aud", false},  {"a.mid", false},  {"a.ds2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, "not audio");
        gRingPaths.clear();
        RecordingContext ctx;
        LSoundSource s;
        OpenSoundFileForEffect(&ctx, s, path.c_str(), false);
        // Compares the whole list, so a second call for the same file fails the test as surely as
        // a missing one.
        EXPECT_EQ(gRingPaths, c.ring ? std::vector<std::string>{path} : std::vector<std::string>{});
        // A caller that asks for no video stage goes through the dispatch alone.
        gRingPaths.clear();
        OpenSoundFileForEffect(&ctx, s, path.c_str(), true);
        EXPECT_TRUE(gRingPaths.empty());
    }
}
