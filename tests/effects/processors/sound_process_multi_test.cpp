// Reading chains from chunk levels assembled byte by byte, writing them back,
// and the chain stream, also inside a sequence rendered into a new cache.

#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/mix_source.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/test_sources.h"
#include "audio/stream/unknown_process.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/amplify.h"
#include "effects/processors/distortion.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using sdf::Entry;
using sdf::Header;

using ChainReading = EffectFiles;
using ChainStream = EffectFiles;

std::string AmplifyBody(float gain, uint8_t bypass = 0)
{
    return Header(bypass) + sdf::Float(8193, gain);
}

// An equaliser entry in its chunk layout.
std::string EqualizerBody()
{
    std::string points = sdf::F32(10.0f) + sdf::F32(0.0f) + sdf::F32(20000.0f) + sdf::F32(-3.0f);
    points.resize(512, '\0');
    return Header() + sdf::UInt32(8192, 2) + sdf::Raw(8193, std::string(256, '\0')) + sdf::Raw(8194, points) +
           sdf::Byte(8195, 1) + sdf::UInt32(8196, 0) + sdf::Raw(8197, std::string(240, '\0')) +
           sdf::UInt32(8198, 255) + sdf::UInt32(8199, 255) + sdf::Byte(8200, 0);
}

// Settings of an effect this version does not know, as a newer one might write them.
std::string ForeignBody(int salt)
{
    // The salt makes each body differ, so two entries swapped or mixed up would show in a byte
    // comparison. The raw chunk in the nested container states its length of 3, because the zero
    // byte in the middle would otherwise end the literal after one byte.
    return Header() + sdf::UInt32(8193, uint32_t(salt)) + sdf::Chunk(8194, 6, "text of a newer version") +
           sdf::Container(9000, sdf::Raw(1, std::string("\x01\x00\xff", 3)));
}

std::vector<int32_t> TypesOf(const KRSoundProcessMulti& chain)
{
    std::vector<int32_t> ids;
    for (const LSoundProcess* p = chain.First(); p; p = p->next)
        ids.push_back(p->GetTypeId());
    return ids;
}

TEST_F(ChainReading, PendingTypesAndLevelEnds)
{
    // In each level a type chunk 8192 names the effect and the container 4096 after it holds the
    // body; Entry() writes such a pair. A case that should end the level puts a further Amplify
    // entry behind the ending, so a reader that ran on would add another 1 to the list.
    struct Case
    {
        const char* what;
        std::string level;
        std::vector<int32_t> types;
    } cases[] = {
        {"the equaliser is read and dropped",
         Entry(1, AmplifyBody(2.0f)) + Entry(9, EqualizerBody()) + Entry(3, ForeignBody(3)),
         {1, 3}},
        {"a container without a type ends the level",
         Entry(1, AmplifyBody(2.0f)) + sdf::Container(4096, AmplifyBody(3.0f)) + Entry(1, AmplifyBody(4.0f)),
         {1}},
        {"type 16384 ends the level",
         sdf::UInt32(8192, 16384) + sdf::Container(4096, Header()) + Entry(1, AmplifyBody(4.0f)),
         {}},
        {"type 0 ends the level", Entry(0, Header()) + Entry(1, AmplifyBody(4.0f)), {}},
        {"the second of two type chunks decides", sdf::UInt32(8192, 3) + Entry(1, AmplifyBody(2.0f)), {1}},
        {"a type chunk under four bytes reads as 0",
         Entry(1, AmplifyBody(2.0f)) + sdf::Chunk(8192, 2, std::string("\x01\x00", 2)) +
             sdf::Container(4096, AmplifyBody(3.0f)) + Entry(1, AmplifyBody(4.0f)),
         {1}},
        {"a longer type chunk gives its first four bytes",
         sdf::Chunk(8192, 7, sdf::U32(1) + sdf::U32(29)) + sdf::Container(4096, AmplifyBody(2.0f)),
         {1}},
        {"other chunks between type and container are skipped",
         sdf::UInt32(8192, 1) + sdf::UInt32(5000, 29) + sdf::Chunk(77, 6, "x") +
             sdf::Container(4096, AmplifyBody(2.0f)),
         {1}},
        {"a negative id is one of the other ids", Entry(0xFFFFFFF0u, ForeignBody(1)), {-16}},
        {"unknown, placeholder and plug-in ids keep their entries",
         Entry(18, ForeignBody(1)) + Entry(27, ForeignBody(2)) + Entry(39, ForeignBody(3)) +
             Entry(32766, ForeignBody(4)) + Entry(32767, ForeignBody(5)),
         {18, 27, 39, 32766, 32767}},
    };
    for (const Case& c : cases) {
        Put("chain.ecf", sdf::File(c.level));
        KRSoundProcessMulti chain;
        Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
        EXPECT_EQ(TypesOf(chain), c.types) << c.what;
        // The cast is valid only when the first object is an Amplify one, hence the check of the
        // type. The Amplify bodies that must not be read carry gains of 3 or 4, so 2 shows that
        // the right one was taken.
        if (!c.types.empty() && c.types[0] == 1) {
            EXPECT_EQ(static_cast<AmplifyProcess*>(chain.First())->gain, 2.0f) << c.what;
        }
    }
}

TEST_F(ChainReading, StopsOnTheEndingContainerAndAppends)
{
    // The entry for 29 takes indexes 0 and 1, its type and its container, so the container without
    // a type is index 2. The chunk with id 5 behind it would be current if the reader had stepped
    // over the end.
    Put("chain.ecf", sdf::File(Entry(29, Header()) + sdf::Container(4096, Header()) + sdf::UInt32(5, 6)));
    KRSoundProcessMulti chain;
    // An object already in the chain must stay in front: reading appends and does not clear.
    chain.Append(new AmplifyProcess);
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) {
        chain.ReadProcesses(r, it);
        ASSERT_TRUE(it.HasCurrent());
        EXPECT_EQ(it.Current().id, 4096);
        EXPECT_EQ(it.Index(), 2);
    });
    EXPECT_EQ(TypesOf(chain), (std::vector<int32_t>{1, 29}));
}

TEST_F(ChainReading, ForeignEntriesWriteBackByteForByte)
{
    const std::string file =
        sdf::File(Entry(18, ForeignBody(1)) + Entry(42, ForeignBody(2)) + Entry(1000, ForeignBody(3)) +
                  Entry(32766, ForeignBody(4)) + Entry(32767, ForeignBody(5)));
    Put("chain.ecf", file);
    KRSoundProcessMulti chain;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 5u);
    Write("again.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    EXPECT_EQ(Bytes("again.ecf"), file);
}

TEST_F(ChainReading, BuiltInEntriesInTheChunkLayout)
{
    // The store says 40 while the object below gets 10, so the gain found after reading back tells
    // where it came from: 10 would mean the file, 40 means the settings.
    WriteSettingString(kSettingsCurrentUser, "Distortion", "DistortionGain", "40");
    KRSoundProcessMulti chain;
    auto* amplify = new AmplifyProcess;
    amplify->gain = 2.5f;
    amplify->bypass = 1;
    chain.Append(amplify);
    auto* distortion = new DistortionProcess;
    distortion->degree = 0.75;
    distortion->level = 0.2f;
    distortion->gain = 10;
    chain.Append(distortion);
    chain.Append(CreateSoundProcess(28));
    chain.Append(CreateSoundProcess(29));
    Write("chain.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    // Distortion keeps its gain in memory only.
    const std::string expected =
        sdf::File(Entry(1, Header(1) + sdf::Float(8193, 2.5f)) +
                  Entry(5, Header() + sdf::Float(8192, 0.75f) + sdf::Float(8194, 0.2f)) +
                  Entry(28, Header()) + Entry(29, Header()));
    EXPECT_EQ(Bytes("chain.ecf"), expected);

    KRSoundProcessMulti back;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { back.ReadProcesses(r, it); });
    // Must pass before the casts below, which rely on the position of each type in the list.
    ASSERT_EQ(TypesOf(back), (std::vector<int32_t>{1, 5, 28, 29}));
    const auto* a = static_cast<const AmplifyProcess*>(back.First());
    EXPECT_EQ(a->gain, 2.5f);
    EXPECT_EQ(a->bypass, 1);
    const auto* d = static_cast<const DistortionProcess*>(a->next);
    // degree is a double but its chunk holds a float. 0.75 is exact in both, so it compares equal;
    // a value such as 0.8 would come back slightly changed.
    EXPECT_EQ(d->degree, 0.75);
    EXPECT_EQ(d->level, 0.2f);
    EXPECT_EQ(d->gain, 40u);
}

TEST_F(ChainReading, DistortionTakesWhatItsChunksLackFromTheSettingsStore)
{
    WriteSettingString(kSettingsCurrentUser, "Distortion", "DistortionDegree", "0.25");
    WriteSettingString(kSettingsCurrentUser, "Distortion", "DistortionLevel", "0.5");
    WriteSettingString(kSettingsCurrentUser, "Distortion", "DistortionGain", "70");
    // The first entry has no value chunks at all and the second only the degree, which shows that
    // each missing value is filled on its own: the second object keeps 0.75 from the file and
    // still takes 0.5 and 70 from the store.
    Put("chain.ecf", sdf::File(Entry(5, Header()) + Entry(5, Header() + sdf::Float(8192, 0.75f))));
    KRSoundProcessMulti chain;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 2u);
    const auto* first = static_cast<const DistortionProcess*>(chain.First());
    EXPECT_EQ(first->degree, 0.25);
    EXPECT_EQ(first->level, 0.5f);
    EXPECT_EQ(first->gain, 70u);
    const auto* second = static_cast<const DistortionProcess*>(first->next);
    EXPECT_EQ(second->degree, 0.75);
    EXPECT_EQ(second->level, 0.5f);
    EXPECT_EQ(second->gain, 70u);

    // Without stored values the factory's defaults apply.
    DeleteSetting("Distortion", "DistortionDegree");
    DeleteSetting("Distortion", "DistortionLevel");
    DeleteSetting("Distortion", "DistortionGain");
    std::unique_ptr<LSoundProcess> fresh(CreateSoundProcess(5));
    const auto& f = static_cast<const DistortionProcess&>(*fresh);
    EXPECT_EQ(f.degree, 0.5);
    EXPECT_EQ(f.level, 0.1f);
    EXPECT_EQ(f.gain, 100u);
}

// The chain once read Distortion's values from "Settings": a value found only
// there is taken once and moved; one under "Distortion" wins and the old one
// goes all the same.
TEST_F(ChainReading, DistortionMovesValuesLeftUnderTheOldSection)
{
    // The degree exists only in the old section and the level in both, with 0.3 against 0.4. The
    // gain is stored in neither, so it must come out as the default of 100.
    WriteSettingString(kSettingsCurrentUser, "Settings", "DistortionDegree", "0.8");
    WriteSettingString(kSettingsCurrentUser, "Settings", "DistortionLevel", "0.3");
    WriteSettingString(kSettingsCurrentUser, "Distortion", "DistortionLevel", "0.4");
    std::unique_ptr<LSoundProcess> first(CreateSoundProcess(5));
    const auto& d = static_cast<const DistortionProcess&>(*first);
    EXPECT_EQ(d.degree, 0.8);
    EXPECT_EQ(d.level, 0.4f);
    EXPECT_EQ(d.gain, 100u);
    char key[kSettingKeySize];
    // The old level is checked too: it lost to 0.4 and was not used, yet its key has to be gone.
    for (const char* name : {"DistortionDegree", "DistortionLevel"}) {
        MakeSettingKey(key, "Settings", name);
        EXPECT_FALSE(SettingExists(kSettingsCurrentUser, key)) << name;
    }
    EXPECT_EQ(ReadSettingDouble("Distortion", "DistortionDegree", 0), 0.8);

    // Moved, the value stays with the new section only.
    WriteSettingString(kSettingsCurrentUser, "Distortion", "DistortionDegree", "0.2");
    // A second object would bring back 0.8 if the move were repeated or the old section still
    // read.
    std::unique_ptr<LSoundProcess> second(CreateSoundProcess(5));
    EXPECT_EQ(static_cast<const DistortionProcess&>(*second).degree, 0.2);
    DeleteSetting("Distortion", "DistortionDegree");
    DeleteSetting("Distortion", "DistortionLevel");
}

// Counts the streams it is asked for; optionally answers that it cannot run.
class CountingProcess : public LSoundProcess
{
public:
    // The counter belongs to the test and is only borrowed, so it can be read whatever becomes of
    // the process object. It must be alive whenever CreateStream is called.
    explicit CountingProcess(bool usable, int* built) : usable_(usable), built_(built) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override
    {
        ++*built_;
        out = input;
    }
    bool IsUsable() const override { return usable_; }

private:
    bool usable_;
    int* built_;
};

LSoundSource Signal(const std::vector<float>& samples)
{
    return LSoundSource(new TestBufferSource(44100, 1, samples));
}

TEST_F(ChainStream, EmptyOrAllBypassedGivesTheVeryInput)
{
    LSoundSource in = Signal({0.5f, -0.25f});
    KRSoundProcessMulti chain;
    LSoundSource out;
    chain.CreateStream(out, in);
    // Compares the pointers, not samples: a chain with nothing to do must add no filter stage of
    // its own.
    EXPECT_EQ(out.Get(), in.Get());

    auto* a = new AmplifyProcess;
    a->gain = 2.0f;
    a->bypass = 1;
    chain.Append(a);
    int built = 0;
    auto* c = new CountingProcess(true, &built);
    c->bypass = 1;
    chain.Append(c);
    chain.CreateStream(out, in);
    EXPECT_EQ(out.Get(), in.Get());
    // A bypassed object must not even be asked; asking it and dropping the stream would give the
    // same output but count 1.
    EXPECT_EQ(built, 0);
}

TEST_F(ChainStream, SkipsBypassedAndUnusableObjects)
{
    const std::vector<float> x = {0.01f, -0.02f, 0.03f, 0.04f};
    KRSoundProcessMulti chain;
    const float gains[] = {2.0f, 3.0f, 5.0f};
    int built = 0;
    for (int i = 0; i < 3; ++i) {
        auto* a = new AmplifyProcess;
        a->gain = gains[i];
        // Only the middle gain of 3 is bypassed, so the chain multiplies by 2 * 5 = 10: 0.03
        // becomes 0.3. With the bypass ignored the factor would be 30.
        a->bypass = i == 1;
        chain.Append(a);
        if (i == 1)
            chain.Append(new CountingProcess(false, &built));
    }
    chain.Append(CreateSoundProcess(32767));
    LSoundSource in = Signal(x);
    LSoundSource out;
    chain.CreateStream(out, in);
    EXPECT_EQ(built, 0);
    const std::vector<float> y = ReadFrames(*out, 4, 4);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_FLOAT_EQ(y[i], x[i] * 10.0f);
}

TEST_F(ChainStream, UnknownEntriesPassAudioUnchanged)
{
    Put("chain.ecf",
        sdf::File(Entry(18, ForeignBody(1)) + Entry(42, ForeignBody(2)) + Entry(1000, ForeignBody(3))));
    KRSoundProcessMulti chain;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    // An empty chain would also return its input, so the count has to be checked first for the
    // comparison below to mean anything.
    ASSERT_EQ(chain.Count(), 3u);
    const std::vector<float> x = Noise(300, 5);
    LSoundSource in = Signal(x);
    LSoundSource out;
    chain.CreateStream(out, in);
    EXPECT_EQ(ReadFrames(*out, 300, 64), x);
}

TEST_F(ChainStream, StreamsKeepTheValuesTheyWereBuiltWith)
{
    auto chain = std::make_unique<KRSoundProcessMulti>();
    auto* a = new AmplifyProcess;
    a->gain = 2.0f;
    chain->Append(a);
    LSoundSource in = Signal({0.25f, 0.5f});
    LSoundSource out;
    chain->CreateStream(out, in);
    // Both the later gain and the end of the chain come before the first read. The stream must
    // still use 2, giving 0.25 * 2 = 0.5 and 0.5 * 2 = 1; with 9 the first sample would be 2.25.
    a->gain = 9.0f;
    chain.reset();
    const std::vector<float> y = ReadFrames(*out, 2, 2);
    EXPECT_EQ(y, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(ChainStream, AFailedInputShowsAtTheEnd)
{
    auto* source = new TestBufferSource(44100, 1, {0.1f});
    source->FailWith(kStreamCannotOpen);
    LSoundSource in(source);
    KRSoundProcessMulti chain;
    chain.Append(new AmplifyProcess);
    chain.Append(CreateSoundProcess(18));
    LSoundSource out;
    chain.CreateStream(out, in);
    // The end of the chain reports its own status for a broken input, kStreamInputMissing, and not
    // the kStreamCannotOpen that the source was given. Nothing is read before, so the failure has
    // to be known once the stream is built.
    EXPECT_EQ(out->GetStatus(), kStreamInputMissing);
}

// Passes reads on until more than `cap` frames were asked for, then fails, so
// a render that never ends stops instead of filling the disk.
class FrameCap : public LSoundFilterSource
{
public:
    FrameCap(const LSoundSource& input, LSoundTime cap) : LSoundFilterSource(input), cap_(cap) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        // Counts before it compares, so the request that crosses the limit is itself refused and
        // the input is not read for it. A total of exactly cap_ still passes.
        read += frames;
        if (read > cap_)
            SetStatus(kStreamOutOfMemory);
        else
            input_->Read(buffer, frames);
    }
    LSoundTime read = 0;

private:
    LSoundTime cap_;
};

// A gain above 1 makes the sequence's peak bound unknown, so the render puts
// its look-ahead limiter after it, which reads past the sequence's end.
TEST_F(ChainStream, InsideASequenceRendersToTheSequenceLengthInANewCache)
{
    setenv("XDG_CACHE_HOME", Path("xdg").c_str(), 1);
    SetCacheFolder(Path("soundcache").c_str());
    const std::string wav = Path("s.wav");
    const std::string raw = Path("s.f32");
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -b 16 \"" + wav + "\" synth 1 sine 440 vol 0.25"));
    // The same wav decoded by sox to raw floats is the reference, so both sides start from
    // identical 16-bit samples.
    ASSERT_TRUE(RunSox("\"" + wav + "\" -e floating-point -b 32 -t f32 \"" + raw + "\""));
    const std::vector<float> x = ReadRawFloats(raw);
    ASSERT_EQ(x.size(), 44100u);

    struct Case
    {
        float gain;
        int32_t rate; // of the sequence
    };
    // 2 at 44100 is the case that can be compared sample by sample, 0.5 leaves the limiter out,
    // and the 48000 ones add a rate conversion from the 44100 file.
    for (const Case& c : {Case{2.0f, 44100}, Case{0.5f, 48000}, Case{2.0f, 48000}}) {
        SCOPED_TRACE(testing::Message() << c.gain << " " << c.rate);
        LNullTaskContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource file;
        ASSERT_EQ(OpenSoundFile(file, wav.c_str(), &ctx, true, nullptr), kOpenDone);
        KRSoundProcessMulti chain;
        auto* a = new AmplifyProcess;
        a->gain = c.gain;
        chain.Append(a);
        std::vector<LSequenceItem> items(2);
        chain.CreateStream(items[0].stream, file);
        items[1].duration_ms = 250;
        LSoundSource seq;
        CreateSequenceSource(seq, std::move(items), c.rate, 1);
        // One second of the file at the sequence rate, then a quarter second.
        const LSoundTime expected = c.rate + c.rate / 4;
        // At 44100 this is 44100 + 11025 = 55125 frames, at 48000 it is 60000.
        ASSERT_EQ(seq->GetLength(), expected);

        auto* cap = new FrameCap(seq, 10 * expected);
        // The handle keeps the source alive while the render works through the raw pointer, and
        // cap->read can still be printed if the render fails.
        LSoundSource capped(cap);
        LCutListAudio target;
        ASSERT_EQ(RenderStreamToNewCache(nullptr, cap, &target), 0) << cap->read << " frames read";
        EXPECT_EQ(target.GetLength(), expected);
        EXPECT_EQ(seq->GetLength(), expected);
        // With a single segment one cache file holds the whole render, so the size check below
        // covers all of it: one float per mono frame.
        ASSERT_EQ(target.SegmentCount(), 1u);
        const std::string path = GetCacheFilePath(target.GetSegments().front().id, ".aud");
        const std::vector<float> aud = ReadRawFloats(path);
        ASSERT_EQ(aud.size(), size_t(expected));
        // At 48000 the samples fall on other points of time than those in x, so only length and
        // silence are checked. At 44100 the differing scales give at most about 0.25 * 2 / 32768 =
        // 0.000015, well inside the tolerance.
        if (c.rate == 44100) {
            // Our 16-bit scale is 1/32767 where sox's is 1/32768; neighbouring
            // samples of the sine differ by far more than that.
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(aud[i], x[i] * c.gain, 1e-4) << i;
        }
        // Begins right after the first second and wants exact zeros, so nothing of the sine may
        // spill into the silent item.
        for (size_t i = size_t(c.rate); i < aud.size(); ++i)
            ASSERT_EQ(aud[i], 0.0f) << i;
        target.Clear();
    }
    SetCacheFolder("");
}

} // namespace
