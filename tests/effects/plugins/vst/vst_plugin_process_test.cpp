// The VST effect object and its loading: which libraries are accepted, kept
// and closed, the defaults snapshot, chain entries written and read back, and
// the rule that a chain names only plug-ins the user's search validated.

#include "effects/plugins/vst/vst_plugin_process.h"

#include "effects/plugins/vst/vst_plugin_effect.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/effects/processors/effect_files_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vstfix::IsMapped;
using vstfix::LogOf;

// Runs VST 2 fixture libraries through the effect object and compares the results with exact
// values, exact bytes and the log each library keeps inside itself. Fresh gives every use its own
// library path, so mappings and counters of one case do not mix with another's. The log can be
// reached once the library is mapped, which is why tests load an object first and then change the
// log's settings. For chain tests the order is Validate, then write or Put a file, then ReadChain,
// since reading loads a plug-in by whether its path was listed beforehand.
class VSTProcess : public vstfix::Fixtures
{
};

// The buffer starts zeroed, so the result is a terminated string, empty at worst, even if GetName
// writes nothing.
std::string NameOf(const LSoundProcess& p)
{
    char text[260] = {};
    p.GetName(text, sizeof text);
    return text;
}

// The payload counts the terminating zero: "Bright" is stored as 7 bytes. The byte comparisons of
// whole files depend on it.
std::string Text(uint16_t id, const std::string& s)
{
    return sdf::Chunk(id, 6, s + std::string(1, '\0'));
}

// Copies the four bytes instead of casting the pointer, because the offset need not be aligned for
// a uint32_t. The value is read in the machine's own byte order, and the caller must have checked
// that at + 4 lies within the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Puts the first letter in the highest byte: "CcnK" gives 0x43636E4B. The array type admits just a
// four-letter literal with its terminator, and the uint8_t casts keep a negative char from
// spreading its sign over the higher bytes.
constexpr uint32_t Magic(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// Goes through the fixtures the loader takes or turns down. A refused library must leave an object
// that can still be asked for its identity, name and counts, so those are compared in the refused
// rows as well.
TEST_F(VSTProcess, LoaderAcceptsOrRejectsByItsRules)
{
    struct Case
    {
        const char* fixture;
        const char* ext;
        bool usable;
        bool instrument;
        bool mapped; // the library stays open
        int entryCalls;
        const char* name; // the identity's
    } cases[] = {
        {"gain", ".so", true, false, true, 1, "Fixture Gain"},
        {"mainonly", ".so", true, false, true, 1, "Fixture Gain"},
        {"chunks", ".so", true, false, true, 1, "Fixture Chunks"},
        {"synth", ".so", true, true, true, 1, "Fixture Gain"},
        {"noinputs", ".so", false, false, false, 1, ""},
        {"badmagic", ".so", false, false, false, 1, ""},
        // A VST 2 library under a ".vst3" name, whatever the letter case, is
        // no VST 3 module: it is let go again.
        {"gain", ".VsT3", false, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + c.ext);
        // A new path for each row, as a library left mapped by an earlier row would otherwise
        // decide IsMapped for a later one.
        const std::string path = Fresh(c.fixture, c.ext);
        VSTPluginProcess p(path);
        EXPECT_EQ(p.IsUsable(), c.usable);
        EXPECT_EQ(p.IsInstrument(), c.instrument);
        EXPECT_EQ(IsMapped(path), c.mapped);
        EXPECT_EQ(p.LibraryHandle() != nullptr, c.usable);
        // The log lives in the library, so it can be read just while the library is mapped. The
        // entryCalls values of the rows that end unmapped are therefore not compared.
        if (c.mapped) {
            EXPECT_EQ(LogOf(path)->entryCalls, c.entryCalls);
        }
        LSoundPluginInfoBase* id = p.GetPluginInfo().Get();
        // An identity object exists even for a refused library; it then has an empty name.
        ASSERT_TRUE(id);
        EXPECT_EQ(id->GetKind(), 1);
        EXPECT_STREQ(id->GetName(), c.name);
        // The type id does not depend on whether loading worked. It is the same number under which
        // chain files store these entries, so an unusable plug-in can still be written.
        EXPECT_EQ(p.GetTypeId(), 32767);
        if (c.usable) {
            EXPECT_EQ(static_cast<VSTPluginInfo*>(id)->path, path);
            EXPECT_TRUE(id->IsAvailable());
            EXPECT_EQ(NameOf(p), c.name);
        } else {
            EXPECT_EQ(p.GetParamCount(), 0);
            EXPECT_EQ(p.GetPresetCount(), 0);
            // The name falls back to the file's title.
            EXPECT_EQ(NameOf(p), path.substr(path.rfind('/') + 1, path.rfind('.') - path.rfind('/') - 1));
        }
    }
    // A path with no file behind it gives an object that is merely unusable; the constructor does
    // not throw.
    VSTPluginProcess missing(Path("nowhere.so"));
    EXPECT_FALSE(missing.IsUsable());
}

// Two objects on one path share the library but not the plug-in instance, and either may be
// destroyed first.
TEST_F(VSTProcess, ASecondLoadReusesTheLibraryAndTheFirstOpenOne)
{
    const std::string path = Fresh("gain");
    auto first = std::make_unique<VSTPluginProcess>(path);
    ASSERT_TRUE(first->IsUsable());
    VSTPluginProcess second(path);
    ASSERT_TRUE(second.IsUsable());
    EXPECT_EQ(second.LibraryHandle(), first->LibraryHandle());
    // One library handle, yet two entry calls: each object asks the entry point for an instance of
    // its own.
    EXPECT_EQ(LogOf(path)->entryCalls, 2);
    // The first object goes while the second is still in use, which shows that the second does not
    // lean on the first one's instance or on its hold of the library.
    first.reset();
    // An accepted library is never closed, even when no object holds it.
    EXPECT_TRUE(IsMapped(path));
    EXPECT_EQ(second.Instance()->GetParameterCount(), 3);
}

// A value program is never shorter than 64 bytes; a chunk program is the
// 60-byte header and its chunk.
TEST_F(VSTProcess, ProgramImageSizesFollowTheValueCountOrTheChunk)
{
    struct Case
    {
        const char* fixture;
        // A value of 0 leaves the fixture at its own chunk size, 9 bytes for "chunks"; other
        // values replace that size.
        int chunkBytes;
        size_t size;
        const char* kind;
        uint32_t count;
    };
    const Case cases[] = {
        {"single", 0, 64, "FxCk", 1},    // max(64, 56 + 4)
        {"gain", 0, 68, "FxCk", 3},      // 56 + 4 x 3
        {"chunks", 0, 69, "FPCh", 2},    // 60 + 9
        {"chunks", 100, 160, "FPCh", 2}, // 60 + 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.chunkBytes));
        const std::string path = Fresh(c.fixture);
        VSTPluginProcess p(path);
        ASSERT_TRUE(p.IsUsable());
        // Set after the load, because the log is inside the library, and before GetProgramImage,
        // which asks the plug-in for its chunk.
        LogOf(path)->chunkBytes = c.chunkBytes;
        const VSTProgramImage image = GetProgramImage(p.Instance());
        const std::vector<uint8_t>& b = image.bytes;
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(U32At(b, 0), Magic("CcnK"));
        // The size field leaves out the magic and itself, 8 bytes together: an image of 69 bytes
        // stores 61.
        EXPECT_EQ(U32At(b, 4), c.size - 8);
        // The second letter is enough to tell the two kinds apart: 'P' in "FPCh", 'x' in "FxCk".
        // Only the chunk kind has a length word at offset 56, with the chunk following at 60.
        EXPECT_EQ(U32At(b, 8), c.kind[1] == 'P' ? Magic("FPCh") : Magic("FxCk"));
        EXPECT_EQ(U32At(b, 24), c.count);
        if (c.kind[1] == 'P')
            EXPECT_EQ(U32At(b, 56), c.size - 60);
        // Applied back, the image is taken whole.
        p.ApplyProgramData(b.data(), b.size());
        // Taking the image again after applying it must give identical bytes, so header, name and
        // values or chunk all survive the round trip.
        EXPECT_EQ(GetProgramImage(p.Instance()).bytes, b);
    }
}

// The snapshot has the layout GetProgramImage produces, and SetDefaults applies it back. Both
// kinds are covered: one with separate values and one with an opaque chunk.
TEST_F(VSTProcess, DefaultsSnapshotIsAProgramImage)
{
    {
        const std::string path = Fresh("gain");
        VSTPluginProcess p(path);
        const std::vector<uint8_t>& s = p.DefaultsSnapshot();
        ASSERT_EQ(s.size(), 68u); // 56 + 4 x 3
        EXPECT_EQ(U32At(s, 0), Magic("CcnK"));
        // 68 bytes less the 8 that the size field does not count.
        EXPECT_EQ(U32At(s, 4), 60u);
        EXPECT_EQ(U32At(s, 8), Magic("FxCk"));
        EXPECT_EQ(U32At(s, 12), 1u);
        EXPECT_EQ(U32At(s, 16), 0x46697847u);
        EXPECT_EQ(U32At(s, 20), 1001u);
        EXPECT_EQ(U32At(s, 24), 3u);
        // The name field runs from offset 28 to 56 and is padded with zeros, which is what lets it
        // be read as a C string here.
        EXPECT_STREQ(reinterpret_cast<const char*>(s.data() + 28), "Program 0");
        const float expected[3] = {0.5f, 0.25f, 0.5f};
        // Compares the raw floats, so the values must match bit for bit and lie next to each other
        // from offset 56.
        EXPECT_EQ(std::memcmp(s.data() + 56, expected, sizeof expected), 0);

        // Back to these after changes.
        const float moved = 0.9f;
        for (int i = 0; i < 3; ++i)
            p.SetParam(i, &moved);
        // Every parameter was moved to 0.9 just before, so values equal to the expected ones can
        // have come from the snapshot alone.
        p.SetDefaults();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.Instance()->GetParameter(i), expected[i]) << i;
    }
    {
        const std::string path = Fresh("chunks");
        VSTPluginProcess p(path);
        const std::vector<uint8_t>& s = p.DefaultsSnapshot();
        ASSERT_EQ(s.size(), 69u); // 60 + a chunk of 9
        // 69 less the 8 uncounted bytes. The chunk length at offset 56 is then 69 - 60 = 9.
        EXPECT_EQ(U32At(s, 4), 61u);
        EXPECT_EQ(U32At(s, 8), Magic("FPCh"));
        EXPECT_EQ(U32At(s, 56), 9u);
        const float moved = 0.9f;
        p.SetParam(1, &moved);
        p.SetDefaults();
        EXPECT_EQ(p.Instance()->GetParameter(1), 0.25f) << "the chunk goes back to the plug-in";
    }
}

// When the plug-in refuses to give a name, both the identity and the effect's own name fall back
// to the file name without folder and extension.
TEST_F(VSTProcess, AnUnnamedPluginIsNamedByItsFileTitle)
{
    const std::string path = Fresh("gain");
    VSTPluginProcess first(path);
    ASSERT_TRUE(first.IsUsable());
    // The first object has to exist by now, as it is what maps the library holding this switch.
    LogOf(path)->refuseName = true;
    VSTPluginProcess second(path); // from the module cache: a new instance asks again
    ASSERT_TRUE(second.IsUsable());
    // The 4 stands for the slash and the three characters of ".so": for "/tmp/ab.so" the length is
    // 10 - 4 - 4 = 2, which leaves "ab".
    const std::string title = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 4);
    EXPECT_EQ(std::string(second.GetPluginInfo().Get()->GetName()), title);
    EXPECT_EQ(NameOf(second), title);
}

// A program image as the ".fxp" layout holds it in memory.
std::vector<uint8_t> ParamImage(const std::vector<float>& values, const char* name)
{
    // Two values need 56 + 8 = 64 bytes, five need 76, and none would need 56 but gets the minimum
    // of 64. The zero fill also supplies the padding after the name.
    std::vector<uint8_t> b(std::max<size_t>(64, 56 + 4 * values.size()), 0);
    // Seven words of four bytes fill offsets 0 to 27, so the name starts at 28. The last word is
    // the number of values, which may be smaller than what a padded image has room for.
    const uint32_t head[7] = {Magic("CcnK"), uint32_t(b.size() - 8), Magic("FxCk"), 1, 0x46697847,
                              1001,          uint32_t(values.size())};
    std::memcpy(b.data(), head, sizeof head);
    // Copied without its terminator; the zeroed buffer provides one. The name must stay below 28
    // characters, or it would reach the values at offset 56.
    std::memcpy(b.data() + 28, name, std::strlen(name));
    if (!values.empty()) // an empty vector's data() may be null, which memcpy may not take
        std::memcpy(b.data() + 56, values.data(), 4 * values.size());
    return b;
}

// The rows build on each other, since one object takes all the images in turn. Two values leave
// the third parameter at 0.5; five set three and drop 0.7 and 0.8; an empty image changes no value
// but still names the program.
TEST_F(VSTProcess, ProgramImagesSetOnlyTheValuesBothSidesHave)
{
    const std::string path = Fresh("gain");
    VSTPluginProcess p(path);
    // Choosing a program other than the first shows that the image's name goes to the current
    // program and not to program 0.
    p.SelectProgram(1);
    struct Case
    {
        std::vector<float> image;
        std::vector<float> after;
    } cases[] = {
        {{0.1f, 0.2f}, {0.1f, 0.2f, 0.5f}},
        {{0.3f, 0.4f, 0.6f, 0.7f, 0.8f}, {0.3f, 0.4f, 0.6f}},
        {{}, {0.3f, 0.4f, 0.6f}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = ParamImage(c.image, "Imaged");
        p.ApplyProgramData(image.data(), image.size());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.Instance()->GetParameter(i), c.after[i]) << c.image.size() << " " << i;
        char name[260];
        p.GetPresetName(1, name);
        EXPECT_STREQ(name, "Imaged") << "named in the current program";
    }
    // A chunk image means nothing to a plug-in without chunks.
    std::vector<uint8_t> chunk = ParamImage({0.9f}, "Chunky");
    const uint32_t opaque = Magic("FPCh");
    // Only the kind word at offset 8 changes, so the image still carries 0.9. Parameter 0 staying
    // at 0.3 shows that these bytes were not taken as values.
    std::memcpy(chunk.data() + 8, &opaque, 4);
    p.ApplyProgramData(chunk.data(), chunk.size());
    EXPECT_EQ(p.Instance()->GetParameter(0), 0.3f);
    // Too short to be an image: nothing but the name, which is empty.
    p.ApplyProgramData(chunk.data(), 20);
    EXPECT_EQ(p.Instance()->GetParameter(0), 0.3f);
}

TEST_F(VSTProcess, ParametersAndTheirDescriptions)
{
    const std::string path = Fresh("gain");
    VSTPluginProcess p(path);
    ASSERT_EQ(p.GetParamCount(), 3);
    const float v = 0.375f;
    // The last valid index of three. The two calls after it try the indexes just outside, 3 and
    // -1, and 0.375 must still be there afterwards.
    p.SetParam(2, &v);
    p.SetParam(3, &v);  // out of range: ignored
    p.SetParam(-1, &v); // too
    LSoundProcessParamInfo info;
    p.GetParamInfo(2, info);
    EXPECT_EQ(info.kind, 8);
    EXPECT_STREQ(info.name, "VST Parameter");
    EXPECT_STREQ(info.unit, "");
    // Minus and plus 2 to the power of 31. Both are exact as floats, so they can be compared for
    // equality; the largest 32-bit integer, 2147483647, could not be held in a float.
    EXPECT_EQ(info.minimum.As<float>(), -2147483648.0f);
    EXPECT_EQ(info.maximum.As<float>(), 2147483648.0f);
    EXPECT_EQ(info.current.As<float>(), 0.375f);
    LSoundProcessParamInfo untouched;
    // Filled with recognisable text first, so that a write for the invalid index 3 would show.
    untouched.Set(LSoundProcessParamInfo::kInteger, 1, 2, "keep", "me");
    p.GetParamInfo(3, untouched);
    EXPECT_STREQ(untouched.name, "keep");
    char text[260];
    p.GetParamName(1, text);
    EXPECT_STREQ(text, "Param 1");
    p.GetParamLabel(1, text);
    EXPECT_STREQ(text, "dB");
    p.GetParamDisplay(2, text);
    // The display text is rounded to two decimals, 0.375 to "0.38"; the stored value keeps its
    // precision.
    EXPECT_STREQ(text, "0.38");
    EXPECT_EQ(p.GetMaxInputChannels(), 2);
    EXPECT_EQ(p.GetPresetCount(), 4);
    p.GetPresetName(2, text);
    EXPECT_STREQ(text, "Program 2");
    // Four programs are numbered 0 to 3, so this is the last one. The request for 9 that follows
    // must leave it selected.
    p.ApplyPreset(3);
    EXPECT_EQ(p.FindMatchingPreset(), 3);
    p.ApplyPreset(9); // no such program
    EXPECT_EQ(p.FindMatchingPreset(), 3);
    // Headless: no editor is opened or reported.
    EXPECT_FALSE(p.HasPluginEditor());
    // Merely an address to pass as the parent window; nothing is drawn into it.
    int view = 0;
    p.OpenPluginEditor(&view);
    EXPECT_FALSE(p.HasEditor());
    // Starting from zero shows that GetEditorSize writes a size even though no editor is open.
    uint32_t w = 0, h = 0;
    p.GetEditorSize(&w, &h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    // A missing input gives a stream of status 2.
    LSoundSource out;
    p.CreateStream(out, LSoundSource());
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetStatus(), 2);
}

// The entry as the file format lays it out, built here byte by byte.
std::string EntryBody(uint8_t bypass, uint32_t value, const std::string& name, const std::string& path,
                      const std::string& tail)
{
    // The identity nests twice: an inner container with a number and the name, then the path
    // beside it. The path appears again after the settings container, so a writer that leaves out
    // either copy fails the byte comparison.
    const std::string identity =
        sdf::UInt32(16385, 1) +
        sdf::Container(16384,
                       sdf::Container(16384, sdf::UInt32(16385, 1) + Text(16386, name)) + Text(8192, path));
    return sdf::Container(4096, sdf::Header(bypass, value) + sdf::Container(16384, identity)) +
           Text(8192, path) + tail;
}

// Takes one entry through write, read and a second write. The bytes are compared with a file built
// by hand, so a writer and reader that share the same mistake cannot agree with each other
// unnoticed.
TEST_F(VSTProcess, AChainEntryWrittenAndReadBackRestoresEverything)
{
    const std::string path = Fresh("gain");
    // Must come before the chain is read, or the entry would come back unloaded. The listed
    // plug-in is second, so the lookup has to go past another path.
    Validate({Path("other.so"), path});
    {
        auto* p = new VSTPluginProcess(path);
        ASSERT_TRUE(p->IsUsable());
        p->bypass = 1;
        p->value = 0xABCD1234u;
        p->SelectProgram(2);
        p->Instance()->SetProgramNameIndexed(2, "Bright");
        // Eighths are exact in binary, which allows the comparisons after reading to be for
        // equality.
        const float values[3] = {0.125f, 0.625f, 1.0f};
        for (int i = 0; i < 3; ++i)
            p->SetParam(i, &values[i]);
        // The object is handed to the chain, and the test does not delete it itself.
        KRSoundProcessMulti chain;
        chain.Append(p);
        WriteChain("chain.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    }
    // After the two paths come the program number, its name and one float chunk per parameter. The
    // floats share one id, so their order alone says which parameter each belongs to.
    const std::string expected = sdf::File(
        sdf::Entry(32767, EntryBody(1, 0xABCD1234u, "Fixture Gain", path,
                                    sdf::UInt32(8195, 2) + Text(8194, "Bright") + sdf::Float(8193, 0.125f) +
                                        sdf::Float(8193, 0.625f) + sdf::Float(8193, 1.0f))));
    EXPECT_EQ(Bytes("chain.ecf"), expected);

    // The plug-in moves on before the entry is read back.
    {
        // Another instance of the same library is set to program 0 and zeros. What the reader
        // restores must therefore come from the file and not from anything the library still
        // holds.
        VSTPluginProcess other(path);
        other.SelectProgram(0);
        const float zero = 0.0f;
        for (int i = 0; i < 3; ++i)
            other.SetParam(i, &zero);
    }
    KRSoundProcessMulti chain;
    ReadChain("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 1u);
    auto* back = dynamic_cast<VSTPluginProcess*>(chain.First());
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->IsUsable());
    EXPECT_EQ(back->bypass, 1);
    EXPECT_EQ(back->value, 0xABCD1234u);
    EXPECT_EQ(back->Path(), path);
    EXPECT_EQ(back->FindMatchingPreset(), 2);
    // Asks the plug-in itself. FindMatchingPreset could answer from the number the object stores,
    // so this shows that the program was really selected in the instance.
    EXPECT_EQ(back->Instance()->Dispatch(effGetProgram, 0, 0, nullptr, 0.0f), 2);
    char name[260];
    back->GetPresetName(2, name);
    EXPECT_STREQ(name, "Bright");
    EXPECT_EQ(back->Instance()->GetParameter(0), 0.125f);
    EXPECT_EQ(back->Instance()->GetParameter(1), 0.625f);
    EXPECT_EQ(back->Instance()->GetParameter(2), 1.0f);
    EXPECT_STREQ(back->GetPluginInfo().Get()->GetName(), "Fixture Gain");
    // And writes the same entry again.
    WriteChain("again.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    EXPECT_EQ(Bytes("again.ecf"), expected);
    // A program chosen before any editor opened is the one reported.
    back->ApplyPreset(1);
    EXPECT_EQ(back->FindMatchingPreset(), 1);
}

// Five stored values meet a plug-in with three parameters. The entry also has no program number or
// name, and it must load without them.
TEST_F(VSTProcess, StoredValuesBeyondThePluginsCountAreNotApplied)
{
    const std::string path = Fresh("gain");
    Validate({path});
    Put("chain.ecf",
        sdf::File(sdf::Entry(32767, EntryBody(0, 0, "Fixture Gain", path,
                                              sdf::Float(8193, 0.1f) + sdf::Float(8193, 0.2f) +
                                                  sdf::Float(8193, 0.3f) + sdf::Float(8193, 0.4f) +
                                                  sdf::Float(8193, 0.5f)))));
    KRSoundProcessMulti chain;
    ReadChain("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    auto* back = dynamic_cast<VSTPluginProcess*>(chain.First());
    ASSERT_TRUE(back && back->IsUsable());
    EXPECT_EQ(back->Instance()->GetParameter(0), 0.1f);
    EXPECT_EQ(back->Instance()->GetParameter(2), 0.3f);
    // Index 3 is past the last parameter and reads 0, not the stored 0.4.
    EXPECT_EQ(back->Instance()->GetParameter(3), 0.0f);
}

TEST_F(VSTProcess, AnUnlistedPluginInAChainIsNeverLoadedAndWritesBackUnchanged)
{
    const std::string listed = Fresh("gain");
    // The same fixture as the listed one, so it would load without trouble; being absent from the
    // list is the sole reason it stays unloaded.
    const std::string foreign = Fresh("gain");
    const std::string missing = Path("gone.so");
    Validate({listed});
    // The two entries fail for different reasons: the first file exists but is not listed, the
    // second does not exist. The first also carries a chunk with an id that no other entry here
    // uses, which has to survive rewriting.
    const std::string file =
        sdf::File(sdf::Entry(32767, EntryBody(1, 9, "Their Gain", foreign,
                                              sdf::UInt32(8195, 3) + Text(8194, "Theirs") +
                                                  sdf::Float(8193, 0.75f) + sdf::Chunk(9999, 7, "extra"))) +
                  sdf::Entry(32767, EntryBody(0, 0, "Gone", missing,
                                              sdf::Float(8193, 0.5f) + sdf::Float(8193, 0.25f))));
    Put("chain.ecf", file);
    KRSoundProcessMulti chain;
    ReadChain("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 2u);
    EXPECT_FALSE(IsMapped(foreign)) << "its code never ran";
    for (LSoundProcess* p = chain.First(); p; p = p->next) {
        EXPECT_FALSE(p->IsUsable());
        EXPECT_EQ(p->GetTypeId(), 32767);
        // Cloning is another route by which the library could get loaded, so the copy is held to
        // the same rule.
        std::unique_ptr<LSoundProcess> copy(p->Clone());
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->IsUsable());
    }
    auto* first = static_cast<VSTPluginProcess*>(chain.First());
    EXPECT_EQ(first->bypass, 1);
    EXPECT_EQ(first->value, 9u);
    EXPECT_EQ(first->Path(), foreign);
    // No plug-in is there to be asked, so the 3 comes from the stored program number.
    EXPECT_EQ(first->FindMatchingPreset(), 3);
    EXPECT_FALSE(IsMapped(foreign));
    WriteChain("again.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    // Identical bytes, including the extra chunk and the name "Their Gain", which the program
    // could not have learned without loading the library.
    EXPECT_EQ(Bytes("again.ecf"), file);
    // Clones write the same entries.
    KRSoundProcessMulti copies;
    for (LSoundProcess* p = chain.First(); p; p = p->next)
        copies.Append(p->Clone());
    WriteChain("copies.ecf", [&](LSDFWriter& w) { copies.WriteProcesses(w); });
    EXPECT_EQ(Bytes("copies.ecf"), file);
    EXPECT_FALSE(IsMapped(foreign));

    // Bypassing it in the chain is kept, with the values it held; its
    // identity is what the probe made of the path: the file's title.
    const std::string title = foreign.substr(foreign.rfind('/') + 1, foreign.size() - foreign.rfind('/') - 4);
    // With a setting changed, the entry is composed anew instead of repeated: the extra chunk goes
    // and "Their Gain" gives way to the file title, while program 3, "Theirs" and 0.75 stay.
    first->bypass = 0;
    KRSoundProcessMulti one;
    one.Append(first->Clone());
    WriteChain("bypassed.ecf", [&](LSDFWriter& w) { one.WriteProcesses(w); });
    EXPECT_EQ(Bytes("bypassed.ecf"),
              sdf::File(sdf::Entry(
                  32767, EntryBody(0, 9, title, foreign,
                                   sdf::UInt32(8195, 3) + Text(8194, "Theirs") + sdf::Float(8193, 0.75f)))));
    EXPECT_FALSE(IsMapped(foreign));
}

TEST_F(VSTProcess, OlderSingleChunkBodyIsReadAndAppliedWhenListed)
{
    const std::string path = Fresh("gain");
    const std::string foreign = Fresh("gain");
    Validate({path});
    // Everything sits in one chunk: a bypass byte, the path with its terminator, a count, then
    // that many floats. Nothing has an id of its own, so the reader depends on position.
    auto body = [](uint8_t bypass, const std::string& p, std::vector<float> values) {
        std::string b(1, char(bypass));
        b += p + std::string(1, '\0') + sdf::U32(uint32_t(values.size()));
        for (float v : values)
            b += sdf::F32(v);
        return sdf::Chunk(8192, 7, b);
    };
    Put("listed.ecf", sdf::File(body(1, path, {0.3f, 0.6f, 0.9f, 0.1f})));
    Put("foreign.ecf", sdf::File(body(0, foreign, {0.3f})));
    // Starts on a file that does not exist, so being usable after the read means that the path
    // from the chunk was adopted and loaded.
    VSTPluginProcess listed(Path("none.so"));
    ReadChain("listed.ecf",
              [&](LSDFReader& r, LSDFChunkIterator& it) { listed.ReadSettingsPositional(r, it); });
    ASSERT_TRUE(listed.IsUsable());
    EXPECT_EQ(listed.bypass, 1);
    EXPECT_EQ(listed.Path(), path);
    EXPECT_EQ(listed.Instance()->GetParameter(0), 0.3f);
    EXPECT_EQ(listed.Instance()->GetParameter(2), 0.9f);
    // An object made without loading anything. Reading gives it the stored path, but as that path
    // is not listed it must stay unusable and unmapped.
    std::unique_ptr<VSTPluginProcess> unlisted(VSTPluginProcess::Unloaded(""));
    ReadChain("foreign.ecf",
              [&](LSDFReader& r, LSDFChunkIterator& it) { unlisted->ReadSettingsPositional(r, it); });
    EXPECT_FALSE(unlisted->IsUsable());
    EXPECT_EQ(unlisted->Path(), foreign);
    EXPECT_FALSE(IsMapped(foreign));
}

TEST_F(VSTProcess, ANewInstanceHasTheSameIdentity)
{
    const std::string path = Fresh("gain");
    VSTPluginProcess p(path);
    // The caller owns the new object, hence the unique_ptr.
    std::unique_ptr<LSoundPlugin> fresh(p.CreateInstance());
    ASSERT_TRUE(fresh && fresh->IsUsable());
    // Compares by Equals, because the two objects need not share one identity object.
    EXPECT_TRUE(fresh->GetPluginInfo().Get()->Equals(*p.GetPluginInfo().Get()));
    EXPECT_EQ(fresh->GetPluginKind(), 1);
}

TEST_F(VSTProcess, ThePluginWindowsFormOfTheObject)
{
    struct Case
    {
        const char* fixture;
        int32_t channels;
        // Needed beside the channel count, which is 0 both for the working instrument and for the
        // refused library: the first still has a processor, the second has none.
        bool processes;
    } cases[] = {{"gain", 2, true}, {"synth", 0, true}, {"noinputs", 0, false}};
    for (const Case& c : cases) {
        const std::string path = Fresh(c.fixture);
        // The effect takes over the process object, so later access goes through effect.Process().
        VSTPluginEffect effect(std::make_unique<VSTPluginProcess>(path));
        EXPECT_EQ(effect.RequestedChannelCount(), c.channels) << c.fixture;
        EXPECT_EQ(effect.Processor() != nullptr, c.processes) << c.fixture;
        EXPECT_EQ(effect.PluginName(), NameOf(*effect.Process())) << c.fixture;
    }
}

} // namespace
