// Plug-in identity records: the factory, equality across kinds, the settings
// keys, the chunk forms and the probe of a VST path read from a file.

#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/host/vst_plugin_info.h"
#include "effects/plugins/plugin_info.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/effects/processors/effect_files_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vstfix::IsMapped;

// Adds nothing to the base fixture. The tests share no records, since each builds its own holders,
// files and settings entries.
class PluginIdentity : public vstfix::Fixtures
{
};

// The terminating NUL is part of the payload, so "Unit" gives 5 payload bytes, not 4. Expected
// chunks built without it would not match what the writer puts out.
std::string Text(uint16_t id, const std::string& s)
{
    return sdf::Chunk(id, 6, s + std::string(1, '\0'));
}

// The cast holds only because the factory makes an LAudioUnitEntry for kind 2. The record comes
// back raw and without a use, so callers wrap it in an LSoundPluginInfo at once. The fifth
// description word is fixed at 0 and shows up again as the last word of the expected 8196 chunk.
LAudioUnitEntry* AudioUnit(uint32_t type, uint32_t sub, uint32_t maker, uint32_t flags)
{
    auto* e = static_cast<LAudioUnitEntry*>(CreatePluginInfo(2));
    e->description = {type, sub, maker, flags, 0};
    return e;
}

TEST_F(PluginIdentity, FactoryMakesEmptyRecordsWithoutUses)
{
    // The kind asked for and the kind made differ for values the factory does not know: 3 and -1
    // both give a record of kind 0, never a null pointer.
    struct Case
    {
        int32_t kind;
        int32_t made;
        const char* name;
    } cases[] = {{1, 1, ""},
                 {2, 2, ""},
                 {0, 0, "Undefined Plugin Type"},
                 {3, 0, "Undefined Plugin Type"},
                 {-1, 0, "Undefined Plugin Type"}};
    for (const Case& c : cases) {
        LSoundPluginInfo holder(CreatePluginInfo(c.kind));
        ASSERT_TRUE(holder.Get());
        // The record leaves the factory with a count of zero and the holder takes the one use. A
        // factory that counted a use itself would show 2 here.
        EXPECT_EQ(holder.Get()->useCount, 1) << "the holder's use only";
        EXPECT_EQ(holder.Get()->GetKind(), c.made) << c.kind;
        EXPECT_STREQ(holder.Get()->GetName(), c.name) << c.kind;
        EXPECT_FALSE(holder.Get()->IsAvailable()) << c.kind;
        EXPECT_FALSE(holder.IsInstrument()) << c.kind;
    }
}

TEST_F(PluginIdentity, EqualityAcrossKinds)
{
    const uint32_t fx = 0x61756678, dly = 0x646C7920, acme = 0x61636D65;
    LSoundPluginInfo a(AudioUnit(fx, dly, acme, 1)), sameButFlags(AudioUnit(fx, dly, acme, 99)),
        otherMaker(AudioUnit(fx, dly, acme + 1, 1));
    // v and vSame share a path but not a name, so their row passes only if the name is left out of
    // the comparison. vCase differs from v in one letter's case.
    LSoundPluginInfo v(new VSTPluginInfo("/p/Gain.so", "Gain")),
        vSame(new VSTPluginInfo("/p/Gain.so", "Other")), vCase(new VSTPluginInfo("/p/gain.so", "Gain")),
        undefined(CreatePluginInfo(0)), undefined2(CreatePluginInfo(0));
    // Equals and Differs are listed apart because one is not the negation of the other. An
    // undefined record on the left answers false to both, even against a VST, while the same pair
    // the other way round does differ: the left record's kind decides.
    struct Case
    {
        const char* what;
        const LSoundPluginInfo& x;
        const LSoundPluginInfo& y;
        bool equals;
        bool differs;
    } cases[] = {
        {"flags are not compared", a, sameButFlags, true, false},
        {"maker is", a, otherMaker, false, true},
        {"VST paths byte for byte", v, vSame, true, false},
        {"VST paths case-sensitively", v, vCase, false, true},
        {"VST is no Audio Unit", v, a, false, true},
        {"Audio Unit is no VST", a, v, false, true},
        {"undefined vs undefined", undefined, undefined2, false, false},
        {"undefined vs VST", undefined, v, false, false},
        {"VST vs undefined", v, undefined, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.x.Get()->Equals(*c.y.Get()), c.equals) << c.what;
        EXPECT_EQ(c.x.Get()->Differs(*c.y.Get()), c.differs) << c.what;
    }
}

TEST_F(PluginIdentity, SettingsKeysPerKind)
{
    // The space in the file name shows that the path comes back from the settings whole.
    const std::string path = Path("My Plug.so");
    VSTPluginInfo v(path.c_str(), "Mine");
    // The prefix is joined straight onto the key names, so "Chain" gives "ChainPluginType" and
    // "ChainPath" in one shared section.
    v.SaveSettings("Chain");
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ChainPluginType", "", text);
    EXPECT_STREQ(text, "1");
    ReadSettingString(kSettingsCurrentUser, "Settings", "ChainPath", "", text);
    EXPECT_EQ(std::string(text), path);

    // Two of the codes have the top bit set, because the settings hold them as signed decimals:
    // 0x80000001 is 2147483649, less 4294967296 gives -2147483647, and 0xFFFFFFFF gives -1.
    // Loading must turn these back into the same 32 bits for the comparison below to hold.
    LSoundPluginInfo au(AudioUnit(0x80000001u, 0x61626364, 0xFFFFFFFFu, 0));
    au.Get()->SaveSettings("AU");
    struct Key
    {
        const char* name;
        const char* stored;
    } keys[] = {{"AUPluginType", "2"},
                {"AUType", "-2147483647"},
                {"AUSubType", "1633837924"},
                {"AUcomponentManufacturer", "-1"}};
    for (const Key& k : keys) {
        ReadSettingString(kSettingsCurrentUser, "Settings", k.name, "", text);
        EXPECT_STREQ(text, k.stored) << k.name;
    }
    LSoundPluginInfo back(CreatePluginInfo(2));
    back.Get()->LoadSettings("AU");
    EXPECT_TRUE(back.Get()->Equals(*au.Get()));
    EXPECT_FALSE(back.Get()->IsAvailable()) << "no component is installed";

    // A caller that does not know the kind reads the undefined record first.
    LSoundPluginInfo unknown(CreatePluginInfo(0));
    unknown.Get()->LoadSettings("Chain");
    EXPECT_EQ(unknown.Get()->GetKind(), 1);
    // The record reports kind 1 from the load before, so ending at 0 proves that the kind is read
    // anew on each load and that an unknown number does not leave the old kind standing.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ChainPluginType", "7");
    unknown.Get()->LoadSettings("Chain");
    EXPECT_EQ(unknown.Get()->GetKind(), 0);
}

TEST_F(PluginIdentity, ChunksOfEachKindAndTheirReading)
{
    const std::string path = Path("Plug.so");
    LSoundPluginInfo v(new VSTPluginInfo(path.c_str(), "Plug Name"));
    LSoundPluginInfo au(AudioUnit(1, 2, 3, 4));
    au.Get()->SetName("Unit");
    LSoundPluginInfo undefined(CreatePluginInfo(0));
    LSoundPluginInfo none;
    // The kind stands twice: ahead of the outer container, and again inside next to the name. VST
    // and Audio Unit records nest that common part in a container of its own, followed by their
    // own chunk; an undefined record writes it without the extra level. An empty holder still
    // writes kind 0 and an empty 16384 chunk.
    struct Case
    {
        const char* what;
        const LSoundPluginInfo& holder;
        std::string bytes;
    } cases[] = {
        {"VST", v,
         sdf::UInt32(16385, 1) +
             sdf::Container(16384, sdf::Container(16384, sdf::UInt32(16385, 1) + Text(16386, "Plug Name")) +
                                       Text(8192, path))},
        {"Audio Unit", au,
         sdf::UInt32(16385, 2) +
             sdf::Container(16384, sdf::Container(16384, sdf::UInt32(16385, 2) + Text(16386, "Unit")) +
                                       sdf::Raw(8196, sdf::U32(1) + sdf::U32(2) + sdf::U32(3) + sdf::U32(4) +
                                                          sdf::U32(0)))},
        {"undefined", undefined,
         sdf::UInt32(16385, 0) +
             sdf::Container(16384, sdf::UInt32(16385, 0) + Text(16386, "Undefined Plugin Type"))},
        {"none", none, sdf::UInt32(16385, 0) + sdf::Chunk(16384, 0, "")},
    };
    for (const Case& c : cases) {
        WriteChain("id.ecf", [&](LSDFWriter& w) { c.holder.Write(w); });
        EXPECT_EQ(Bytes("id.ecf"), sdf::File(c.bytes)) << c.what;
    }

    // Read back inside a container, as chains hold them.
    Put("v.ecf", sdf::File(sdf::Container(16384, cases[0].bytes)));
    // ReadChunks is handed the wrapping container, not the kind chunk, and starts from a holder
    // without a record, so the record must be made from the kind found among the children.
    LSoundPluginInfo readV;
    ReadChain("v.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { readV.ReadChunks(r, it.Current()); });
    ASSERT_TRUE(readV.Get());
    EXPECT_TRUE(readV.Get()->Equals(*v.Get()));
    EXPECT_FALSE(readV.Get()->IsAvailable()) << "not validated, not loaded";
    EXPECT_STREQ(readV.Get()->GetName(), "Plug") << "the file title replaces the stored name";

    Put("au.ecf", sdf::File(sdf::Container(16384, cases[1].bytes)));
    LSoundPluginInfo readAU;
    ReadChain("au.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { readAU.ReadChunks(r, it.Current()); });
    ASSERT_TRUE(readAU.Get());
    EXPECT_TRUE(readAU.Get()->Equals(*au.Get()));
    EXPECT_STREQ(readAU.Get()->GetName(), "") << "a component that is not installed has no name";

    // Without a kind chunk the held record stays.
    Put("nokind.ecf", sdf::File(sdf::Container(16384, sdf::Container(16384, Text(16386, "x")))));
    // The pointer is compared, not the contents: an equal record made anew would fail as well.
    LSoundPluginInfoBase* held = v.Get();
    ReadChain("nokind.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { v.ReadChunks(r, it.Current()); });
    EXPECT_EQ(v.Get(), held);
    // An unknown kind gives an undefined record.
    Put("kind9.ecf", sdf::File(sdf::Container(16384, sdf::UInt32(16385, 9))));
    // This replaces the record in v, which cases[0].holder refers to and readV was compared with,
    // so it has to come after those checks.
    ReadChain("kind9.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { v.ReadChunks(r, it.Current()); });
    EXPECT_EQ(v.Get()->GetKind(), 0);
}

TEST_F(PluginIdentity, BodyFormReadsKindNameAndWholePath)
{
    // Longer than the 259 characters a name keeps. The reader must still step over all 400 to find
    // where the path starts; going on from the cut would take the rest of the name for the path.
    const std::string longName(400, 'n');
    const std::string path = Path("Body.so");
    // Longer than a 260-byte field, within the 1560 bytes the record holds.
    const std::string deep = Path(std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + "Deep.so");
    const std::string deeper = Path(std::string(250, 'f') + "/" + std::string(250, 'g') + "/" + std::string(250, 'h') +
                                    "/" + "Deeper.so");
    // A body is two 32-bit words, then the name and, for a VST, the path, each ended by a NUL. VST
    // rows expect the file title, not the stored name. The two-byte body is too short for a kind
    // and gives an undefined record with an empty name, not the factory's text.
    struct Case
    {
        const char* what;
        std::string body;
        int32_t kind;
        std::string name;
        std::string path;
    } cases[] = {
        {"VST", sdf::U32(1) + sdf::U32(1) + longName + '\0' + path + '\0', 1, "Body", path},
        {"VST, a 400-byte path", sdf::U32(1) + sdf::U32(1) + "Deep" + '\0' + deep + '\0', 1, "Deep", deep},
        {"VST, a long name and path", sdf::U32(1) + sdf::U32(1) + longName + '\0' + deeper + '\0', 1, "Deeper",
         deeper},
        {"undefined", sdf::U32(0) + sdf::U32(0) + "Named" + '\0', 0, "Named", ""},
        {"short kind", std::string("\x01\x00", 2), 0, "", ""},
    };
    for (const Case& c : cases) {
        // The paths start with the temporary folder, whose length varies. A body outgrowing the
        // record would lose its path and fail below for a reason unrelated to the row.
        ASSERT_LT(c.body.size(), LSDFReader::kFixedRecordSize) << c.what;
        Put("b.ecf", sdf::File(sdf::Chunk(5, 7, c.body)));
        LSoundPluginInfo holder;
        ReadChain("b.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { holder.ReadBody(r, it.Current()); });
        ASSERT_TRUE(holder.Get()) << c.what;
        EXPECT_EQ(holder.Get()->GetKind(), c.kind) << c.what;
        EXPECT_EQ(std::string(holder.Get()->GetName()), c.name) << c.what;
        // Only a record of kind 1 may be cast to VSTPluginInfo; the undefined rows have no path to
        // compare.
        if (c.kind == 1) {
            EXPECT_EQ(static_cast<VSTPluginInfo*>(holder.Get())->path, c.path) << c.what;
        }
    }
    // An undefined record keeps a long name cut to 259.
    Put("long.ecf", sdf::File(sdf::Chunk(5, 7, sdf::U32(0) + sdf::U32(0) + longName + '\0')));
    LSoundPluginInfo holder;
    ReadChain("long.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { holder.ReadBody(r, it.Current()); });
    EXPECT_EQ(std::string(holder.Get()->GetName()), std::string(259, 'n'));
}

// A path the record ends inside would name another file once cut: the record
// is refused with a message naming the plug-in, not read as its prefix.
TEST_F(PluginIdentity, BodyFormRefusesAPathTheRecordEndsInside)
{
    // The 1600 characters alone exceed the 1560-byte record, so the path runs past its end however
    // short the temporary folder is.
    const std::string past = Path(std::string(1600, 'p') + ".so");
    struct Case
    {
        const char* what;
        std::string body;
    } cases[] = {
        {"past the record", sdf::U32(1) + sdf::U32(1) + "Cut Plug" + '\0' + past + '\0'},
        {"no end mark", sdf::U32(1) + sdf::U32(1) + "Cut Plug" + '\0' + Path("Unended.so")},
    };
    for (const Case& c : cases) {
        Put("cut.ecf", sdf::File(sdf::Chunk(5, 7, c.body)));
        LSoundPluginInfo holder;
        testing::internal::CaptureStderr();
        ReadChain("cut.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { holder.ReadBody(r, it.Current()); });
        // Fetching the text also ends the capture. It comes before the first ASSERT so that an
        // early return cannot leave stderr captured for later tests.
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(holder.Get()) << c.what;
        // Kind and name survive the refusal; only the path is dropped. The cast on the next line
        // depends on this kind.
        ASSERT_EQ(holder.Get()->GetKind(), 1) << c.what;
        auto* vst = static_cast<VSTPluginInfo*>(holder.Get());
        EXPECT_EQ(vst->path, "") << c.what << ": no prefix of the path is kept";
        EXPECT_FALSE(vst->IsAvailable()) << c.what;
        EXPECT_FALSE(vst->IsPresent()) << c.what;
        EXPECT_STREQ(vst->GetName(), "Cut Plug") << c.what;
        std::unique_ptr<LSoundPlugin> process(vst->CreateProcess());
        EXPECT_FALSE(process) << c.what;
        EXPECT_NE(said.find("VST plug-in \"Cut Plug\" not read"), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("1560 bytes"), std::string::npos) << c.what << ": " << said;
    }
}

TEST_F(PluginIdentity, ProbeLoadsOnlyValidatedPaths)
{
    const std::string listed = Fresh("gain");
    // A second copy of the same fixture as listed, so the two differ in nothing but their path and
    // being validated.
    const std::string foreign = Fresh("gain");
    const std::string synth = Fresh("synth");
    // Has to come before the loop, since LoadSettings decides from the validated list whether to
    // load the library.
    Validate({listed, synth});
    struct Case
    {
        std::string path;
        bool available;
        bool instrument;
        const char* name;
        bool mapped;
    } cases[] = {
        {listed, true, false, "Fixture Gain", true},
        {synth, true, true, "Fixture Gain", true},
        {foreign, false, false, nullptr, false},
    };
    for (const Case& c : cases) {
        // Only the path key is written, no plug-in type: a VSTPluginInfo already has its kind and
        // reads just its own key.
        WriteSettingString(kSettingsCurrentUser, "Settings", "ProbePath", c.path.c_str());
        VSTPluginInfo v;
        v.LoadSettings("Probe");
        EXPECT_EQ(v.IsAvailable(), c.available) << c.path;
        EXPECT_EQ(v.IsInstrument(), c.instrument) << c.path;
        // The title is what lies between the last slash and the last dot: for "/t/x.so" these are
        // at 2 and 4, so one character is taken from position 3, "x".
        const std::string title =
            c.path.substr(c.path.rfind('/') + 1, c.path.rfind('.') - c.path.rfind('/') - 1);
        EXPECT_EQ(std::string(v.GetName()), c.name ? c.name : title) << c.path;
        // Checked before CreateProcess, so a mapped library was loaded by LoadSettings itself.
        EXPECT_EQ(IsMapped(c.path), c.mapped) << c.path;
        // Declared after v, so the process is destroyed before the record it came from.
        std::unique_ptr<LSoundPlugin> process(v.CreateProcess());
        EXPECT_EQ(process != nullptr, c.available) << c.path;
    }
    // Asked once more after the loop, as the check inside it ran before CreateProcess: the refused
    // call must not have loaded the library either.
    EXPECT_FALSE(IsMapped(foreign));
}

} // namespace
