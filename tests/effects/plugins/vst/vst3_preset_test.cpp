// ".vstpreset" files written and read through a loaded fixture module, and
// the byte streams the states travel through.

#include "effects/plugins/vst/vst3_plugin_instance.h"
#include "effects/plugins/vst/vst3_preset.h"
#include "effects/plugins/vst/vst3_streams.h"
#include "effects/plugins/host/plugin_preset.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/processors/sound_process_multi.h"

#include "tests/effects/plugins/vst/vst3_fixture_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vst3fix::LogOf;
using ByteList = std::vector<uint8_t>;

// A missing or unreadable file gives an empty list rather than an error, so callers that compare
// contents fail on the comparison.
ByteList ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return ByteList(std::istreambuf_iterator<char>(f), {});
}

// Replaces whatever the path held. The stream closes when the function returns, so a ReadAll or a
// preset load right after it sees all the bytes.
void WriteAll(const std::string& path, const ByteList& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Appends the characters alone, with no terminator and no length, because the tags in the preset
// layout are fixed-width.
void Text(ByteList& b, const char* s)
{
    b.insert(b.end(), s, s + std::strlen(s));
}

// Appends sizeof(T) bytes, lowest first, whatever the byte order of the host. LE<int64_t>(b, 60)
// gives 3C and then seven zero bytes. T sets the width, so callers name it explicitly instead of
// letting a literal decide.
template <typename T>
void LE(ByteList& b, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// The file the fixture "Reverb" must produce with gain g, laid out by hand.
ByteList ExpectedReverbPreset(float g)
{
    // The header is 4 bytes of magic, 4 of version, 32 of class id text and 8 of list offset, so
    // the component's state starts at 48. The controller's 8 bytes follow at 52 and the list at
    // 60. With 8 bytes of list head and two 20-byte entries the whole file is 108 bytes. Other
    // tests patch bytes by these positions, so a change here must be carried over to them.
    ByteList b;
    Text(b, "VST3");
    LE<int32_t>(b, 1);
    Text(b, "4B4C4E47525642321122334455667788"); // the fixture's class id
    LE<int64_t>(b, 60);                       // list after 48 + 4 + 8
    uint32_t bits;
    // Copies the float's bit pattern, since a cast would convert the value: 0.5f becomes
    // 0x3F000000, written as 00 00 00 3F.
    std::memcpy(&bits, &g, 4);
    LE<uint32_t>(b, bits);
    Text(b, "control!");
    Text(b, "List");
    LE<int32_t>(b, 2);
    // An entry is a 4-byte tag, then the absolute offset of its data in the file, then the length
    // of that data.
    Text(b, "Comp");
    LE<int64_t>(b, 48);
    LE<int64_t>(b, 4);
    Text(b, "Cont");
    LE<int64_t>(b, 52);
    LE<int64_t>(b, 8);
    return b;
}

// Two lowercase digits per byte, for at most n bytes and fewer if the list is shorter. The buffer
// of three holds the two digits and snprintf's terminator.
std::string Hex(const ByteList& b, size_t n)
{
    std::string s;
    char t[3];
    for (size_t i = 0; i < n && i < b.size(); ++i)
    {
        std::snprintf(t, sizeof t, "%02x", b[i]);
        s += t;
    }
    return s;
}

class VST3Preset : public vst3fix::Fixtures
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use inst_ and log_
    // unchecked. TearDown still runs in that case, so Close can meet an instance that did not
    // load.
    void SetUp() override
    {
        vst3fix::Fixtures::SetUp();
        bundle_ = FreshBundle("Reverb");
        ASSERT_TRUE(inst_.Load(nullptr, bundle_.c_str()));
        log_ = LogOf(bundle_);
        ASSERT_TRUE(log_);
    }
    void TearDown() override
    {
        inst_.Close();
        vst3fix::Fixtures::TearDown();
    }
    std::string bundle_;
    VST3PluginInstance inst_;
    // Borrowed from the fixture module and never freed here. Tests set the plug-in's gain through
    // it and read back what the plug-in was given.
    VST3FixtureLog* log_ = nullptr;
};

TEST_F(VST3Preset, SavedFileIsByteExactAndRestoresTheStates)
{
    log_->gain = 0.5f;
    const std::string path = Path("half.vstpreset");
    ASSERT_TRUE(SaveVST3PresetFile(&inst_, path.c_str()));
    const ByteList saved = ReadAll(path);
    EXPECT_EQ(saved, ExpectedReverbPreset(0.5f));
    // The bytes of "VST3" followed by version 1, lowest byte first, checked against literal hex so
    // that this part does not depend on the LE and Text helpers.
    EXPECT_EQ(Hex(saved, 8), "5653543301000000");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0044 is the read bit for group and for others; either one is enough to pass.
    EXPECT_NE(st.st_mode & 0044, 0u) << "readable like any saved file";

    // Moves the gain away from the saved 0.5, so a load that reported success without applying
    // anything would be caught.
    log_->gain = 0.9f;
    // The count is compared with its value just before the load, because syncs may have happened
    // earlier. Exactly one more is expected.
    const int synced = log_->componentStatesSynced;
    ASSERT_TRUE(LoadVST3PresetFile(&inst_, path.c_str()));
    EXPECT_EQ(log_->gain, 0.5f);
    EXPECT_EQ(log_->controllerGain, 0.5f);
    EXPECT_EQ(log_->componentStatesSynced, synced + 1);
    EXPECT_STREQ(log_->controllerNote, "control!");
}

// Each case starts from a valid preset and breaks one thing. The load must then return false with
// the gain and the sync count unchanged, so a file has to be judged before any state is handed
// over.
TEST_F(VST3Preset, FilesThatDoNotFitChangeNothing)
{
    log_->gain = 0.25f;
    const ByteList good = ExpectedReverbPreset(0.25f);
    struct Case
    {
        const char* what;
        std::function<void(ByteList&)> damage;
    };
    // Positions follow the layout in ExpectedReverbPreset: 8 to 39 is the class id text, 40 to 47
    // the list offset, 60 the list tag, 64 the entry count. Eight FF bytes read as offset -1, and
    // 200 lies beyond the 108 bytes of the file. The first case keeps the id valid hexadecimal and
    // changes only its last digit.
    const std::vector<Case> cases = {
        {"another class", [](ByteList& b) { b[8 + 31] = '9'; }},
        {"id text not hexadecimal", [](ByteList& b) { b[8] = 'G'; }},
        {"wrong magic", [](ByteList& b) { b[3] = '2'; }},
        {"list offset 0", [](ByteList& b) { std::fill(b.begin() + 40, b.begin() + 48, 0); }},
        {"negative list offset", [](ByteList& b) { std::fill(b.begin() + 40, b.begin() + 48, 0xFF); }},
        {"list offset past the end", [](ByteList& b) { b[40] = 200; }},
        {"list id damaged", [](ByteList& b) { b[60] = 'X'; }},
        {"no entries", [](ByteList& b) { b.resize(68); std::fill(b.begin() + 64, b.end(), 0); }},
        {"truncated header", [](ByteList& b) { b.resize(30); }},
        {"empty file", [](ByteList& b) { b.clear(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ByteList b = good;
        // Done before the damage, since some cases cut the file below 52 bytes and these writes
        // would then run outside the list.
        for (int i = 0; i < 4; ++i)
            b[48 + size_t(i)] = 0x11; // a gain that would show if applied
        c.damage(b);
        const std::string path = Path("bad.vstpreset");
        WriteAll(path, b);
        const int synced = log_->componentStatesSynced;
        EXPECT_FALSE(LoadVST3PresetFile(&inst_, path.c_str()));
        EXPECT_EQ(log_->gain, 0.25f);
        EXPECT_EQ(log_->componentStatesSynced, synced);
    }
    EXPECT_FALSE(LoadVST3PresetFile(&inst_, Path("missing.vstpreset").c_str()));
}

TEST_F(VST3Preset, ListCountAbove128IsTakenAs128AndEntriesReadUntilOneFails)
{
    // Count 1000 with only the two real entries present: both are found.
    ByteList b = ExpectedReverbPreset(0.75f);
    // E8 03 is 1000 with the lowest byte first; the two upper bytes of the count are already zero.
    // The file ends after the second entry, so reading a third fails, and the load must still
    // succeed with what it found.
    b[64] = 0xE8;
    b[65] = 0x03;
    const std::string path = Path("many.vstpreset");
    WriteAll(path, b);
    log_->gain = 1.0f;
    EXPECT_TRUE(LoadVST3PresetFile(&inst_, path.c_str()));
    EXPECT_EQ(log_->gain, 0.75f);
}

TEST_F(VST3Preset, SaveNeverReplacesAFileOrLeavesAPartOne)
{
    const std::string path = Path("kept.vstpreset");
    WriteAll(path, ByteList{1, 2, 3});
    EXPECT_FALSE(SaveVST3PresetFile(&inst_, path.c_str()));
    // Comparing the contents shows that the refused save did not truncate or touch the file.
    EXPECT_EQ(ReadAll(path), (ByteList{1, 2, 3}));
    // A folder that does not exist: nothing written anywhere.
    EXPECT_FALSE(SaveVST3PresetFile(&inst_, Path("no/such/x.vstpreset").c_str()));
    VST3PluginInstance unloaded;
    EXPECT_FALSE(SaveVST3PresetFile(&unloaded, Path("y.vstpreset").c_str()));
    EXPECT_FALSE(LoadVST3PresetFile(&unloaded, path.c_str()));
    // Counts names that begin with "kept.vstpreset." in the test folder. The trailing dot leaves
    // out the kept file itself, so only siblings with something added to its name are counted.
    int leftovers = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
        if (e.path().filename().string().rfind("kept.vstpreset.", 0) == 0)
            ++leftovers;
    EXPECT_EQ(leftovers, 0);
}

TEST_F(VST3Preset, APluginWithoutControllerWritesOnlyItsComponent)
{
    const std::string plain = FreshBundle("Plain");
    VST3PluginInstance inst;
    // Load returns false here although the module is loaded, so the test goes on by IsLoaded
    // instead of Load's result. Saving a preset needs only the former.
    EXPECT_FALSE(inst.Load(nullptr, plain.c_str())); // no audio client without a controller
    ASSERT_TRUE(inst.IsLoaded());
    LogOf(plain)->gain = 2.0f;
    const std::string path = Path("plain.vstpreset");
    ASSERT_TRUE(SaveVST3PresetFile(&inst, path.c_str()));
    const ByteList b = ReadAll(path);
    // Header, 4 bytes of component state, list head and a single entry make 80 bytes. With no
    // controller state in between, the list starts at 52 instead of 60.
    ASSERT_EQ(b.size(), 48u + 4 + 8 + 20);
    EXPECT_EQ(std::string(b.begin() + 52, b.begin() + 56), "List");
    EXPECT_EQ(b[56], 1);
    EXPECT_EQ(std::string(b.begin() + 60, b.begin() + 64), "Comp");
    // Reverb's preset names another class: Plain takes nothing from it.
    log_->gain = 0.5f;
    const std::string other = Path("reverb.vstpreset");
    ASSERT_TRUE(SaveVST3PresetFile(&inst_, other.c_str()));
    EXPECT_FALSE(LoadVST3PresetFile(&inst, other.c_str()));
    // Still 2.0 and not Reverb's 0.5, so the mismatched class id stopped the load before the state
    // was set.
    EXPECT_EQ(LogOf(plain)->gain, 2.0f);
    inst.Close();
}

// Streams over a file of the bytes 0..99.
class VST3Streams : public vst3fix::Fixtures
{
protected:
    // Each byte's value equals its offset in the file, so a value read back tells where the stream
    // really was.
    void SetUp() override
    {
        vst3fix::Fixtures::SetUp();
        ByteList b(100);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = uint8_t(i);
        path_ = Path("bytes");
        WriteAll(path_, b);
    }
    std::string path_;
};

TEST_F(VST3Streams, WindowReadsItsRangeOnlyAndClampsSeeks)
{
    vst3::FileStream* file = vst3::FileStream::Open(path_, "rb");
    ASSERT_TRUE(file);
    // Covers file bytes 10 to 29. Positions seen through the window count from its own start, so
    // window position 0 is file byte 10.
    auto* w = new vst3::WindowStream(file, 10, 20);
    file->release(); // the window holds its own use
    uint8_t buf[32] = {};
    int32_t n = -1;
    EXPECT_EQ(w->read(buf, 5, &n), vst3::kResultOk);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(buf[4], 14);
    // Asking past the window moves what is left and answers non-zero.
    EXPECT_NE(w->read(buf, 32, &n), vst3::kResultOk);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(buf[14], 29);
    struct SeekCase
    {
        int64_t pos;
        int32_t mode;
        int64_t expect;
    };
    // The cases run in order on one stream, and the last two depend on it: 17 + 2 gives 19, then
    // 19 + 9 is held at the window's end, 20. A clamped seek still answers kResultOk.
    for (const SeekCase& c : std::vector<SeekCase>{{5, vst3::kIBSeekSet, 5},
                                                   {-50, vst3::kIBSeekSet, 0},
                                                   {500, vst3::kIBSeekSet, 20},
                                                   {-3, vst3::kIBSeekEnd, 17},
                                                   {2, vst3::kIBSeekCur, 19},
                                                   {9, vst3::kIBSeekCur, 20}})
    {
        int64_t at = -1, told = -1;
        EXPECT_EQ(w->seek(c.pos, c.mode, &at), vst3::kResultOk);
        EXPECT_EQ(at, c.expect) << c.pos << " from " << c.mode;
        EXPECT_EQ(w->tell(&told), vst3::kResultOk);
        EXPECT_EQ(told, c.expect);
    }
    // Window position 17 is file byte 27. The null third argument shows that the resulting
    // position is optional.
    w->seek(-3, vst3::kIBSeekEnd, nullptr);
    EXPECT_EQ(w->read(buf, 3, &n), vst3::kResultOk);
    EXPECT_EQ(buf[0], 27);
    EXPECT_EQ(w->write(buf, 3, &n), vst3::kNotImplemented);
    void* q = nullptr;
    // A successful query adds a reference on the same object. The first release below gives that
    // one back, which is why w can still be queried afterwards; the second release drops the last.
    // A failed query must set q to null.
    EXPECT_EQ(w->queryInterface(vst3::UidText(vst3::IBStream::iid), &q), vst3::kResultOk);
    EXPECT_EQ(q, w);
    w->release();
    EXPECT_NE(w->queryInterface(vst3::UidText(vst3::IComponent::iid), &q), vst3::kResultOk);
    EXPECT_EQ(q, nullptr);
    w->release();

    // A window without a file can be built and released, but each stream call on it answers
    // kNotInitialized.
    auto* orphan = new vst3::WindowStream(nullptr, 0, 10);
    int64_t at = 0;
    EXPECT_EQ(orphan->read(buf, 1, &n), vst3::kNotInitialized);
    EXPECT_EQ(orphan->write(buf, 1, &n), vst3::kNotInitialized);
    EXPECT_EQ(orphan->seek(0, vst3::kIBSeekSet, &at), vst3::kNotInitialized);
    EXPECT_EQ(orphan->tell(&at), vst3::kNotInitialized);
    orphan->release();
}

TEST_F(VST3Streams, FileStreamMapsToTheFileAndReportsShortMoves)
{
    EXPECT_FALSE(vst3::FileStream::Open(Path("absent"), "rb"));
    vst3::FileStream* f = vst3::FileStream::Open(path_, "rb");
    ASSERT_TRUE(f);
    int64_t at = -1;
    // Ten bytes from the end of 100 is 90. The read of 16 then gets only those ten, reports the
    // count with a result other than kResultOk, and leaves the position at 100.
    EXPECT_EQ(f->seek(-10, vst3::kIBSeekEnd, &at), vst3::kResultOk);
    EXPECT_EQ(at, 90);
    uint8_t buf[16];
    int32_t n = -1;
    EXPECT_NE(f->read(buf, 16, &n), vst3::kResultOk);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(buf[0], 90);
    EXPECT_EQ(f->tell(&at), vst3::kResultOk);
    EXPECT_EQ(at, 100);
    f->release();

    vst3::FileStream* out = vst3::FileStream::Open(Path("written"), "wb");
    ASSERT_TRUE(out);
    uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(out->write(data, 3, &n), vst3::kResultOk);
    EXPECT_EQ(n, 3);
    out->release(); // closes the file
    EXPECT_EQ(ReadAll(Path("written")), (ByteList{7, 8, 9}));
}

} // namespace

namespace {

// The user preset operations of the effect object for a VST 3 plug-in.
class VST3UserPresets : public vst3fix::Fixtures
{
protected:
    // HOME points at the test folder so that presets are stored there and not in the real user's
    // home. The old value is copied into a string before setenv, which may invalidate the pointer
    // from getenv; the null check is needed because a string cannot be built from null.
    void SetUp() override
    {
        vst3fix::Fixtures::SetUp();
        const char* old = getenv("HOME");
        oldHome_ = old ? old : "";
        setenv("HOME", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", oldHome_.c_str(), 1);
        vst3fix::Fixtures::TearDown();
    }
    std::string oldHome_;
};

TEST_F(VST3UserPresets, SavedUnderVendorAndPluginListedAppliedAndDeleted)
{
    const std::string bundle = FreshBundle("Reverb");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    VST3FixtureLog* log = LogOf(bundle);
    std::string folder;
    ASSERT_TRUE(p.GetUserPresetFolder(folder));
    // The vendor "Acme/Sound: Lab" is one folder level, its unsafe characters gone.
    EXPECT_EQ(folder, folder_ + "/.vst3/presets/AcmeSound Lab/Reverb");

    log->gain = 0.5f;
    ASSERT_TRUE(p.SaveUserPreset("Warm"));
    const std::string file = folder + "/Warm.vstpreset";
    EXPECT_EQ(ReadAll(file), ExpectedReverbPreset(0.5f));
    EXPECT_FALSE(p.SaveUserPreset("Warm")) << "an existing preset is not replaced";
    // A name that would climb out of the plug-in's preset folder is refused.
    EXPECT_FALSE(p.SaveUserPreset("../Escape"));
    log->gain = 0.125f;
    ASSERT_TRUE(p.SaveUserPreset("Cold"));

    LSoundPluginPreset list[4];
    // Cold is listed before Warm although it was saved later, so the order is not that of saving.
    ASSERT_EQ(p.GetUserPresets(list, 4), 2);
    char name[kPluginTextSize];
    list[0].GetName(name);
    EXPECT_STREQ(name, "Cold");
    list[1].GetName(name);
    EXPECT_STREQ(name, "Warm");
    EXPECT_TRUE(p.IsOwnPreset(list[1]));
    EXPECT_EQ(p.GetUserPresets(list, 1), 1) << "the caller's room ends the listing";

    // The gain stands at 0.125 from saving Cold, so applying Warm first makes both calls visible:
    // 0.125 to 0.5, then back to 0.125. list[1] still comes from the first listing, as the second
    // had room for one entry only.
    p.ApplyPreset(list[1]);
    EXPECT_EQ(log->gain, 0.5f);
    p.ApplyPreset(list[0]);
    EXPECT_EQ(log->gain, 0.125f);

    EXPECT_TRUE(p.DeleteUserPreset("Warm"));
    EXPECT_FALSE(p.DeleteUserPreset("Warm"));
    EXPECT_FALSE(std::filesystem::exists(file));
    LSoundPluginPreset none;
    EXPECT_FALSE(p.IsOwnPreset(none));
}

// A VST 3 effect in a saved chain keeps its setting: the chain's entry
// carries the component's and the controller's states, set again when the
// chain is read, before any sound goes through it.
class VST3ChainState : public vst3fix::Fixtures
{
};

TEST_F(VST3ChainState, AKnobInASavedChainComesBackAtItsSetting)
{
    const std::string bundle = FreshBundle("Knob");
    Validate({bundle});
    {
        // The inner scope destroys the edited chain before the file is read, so the 0.5 found
        // later is checked on a newly built effect.
        KRSoundProcessMulti chain;
        auto* knob = new VSTPluginProcess(bundle);
        chain.Append(knob);
        ASSERT_TRUE(knob->IsUsable());
        ASSERT_TRUE(vst3fix::EditFromModuleThread(bundle, 0.5));
        vst3fix::ExpectGain(*knob, 0.5f, "the chain's knob");
        ASSERT_TRUE(WriteEffectChainFile(Path("knob.ecf").c_str(), chain));
    }
    KRSoundProcessMulti again;
    ASSERT_EQ(ReadEffectChainFile(Path("knob.ecf").c_str(), again), LChainFileRead::kRead);
    ASSERT_EQ(again.Count(), 1u);
    auto* read = dynamic_cast<VSTPluginProcess*>(again.First());
    ASSERT_TRUE(read && read->IsUsable());
    vst3fix::ExpectGain(*read, 0.5f, "the knob read back from the chain");
    // Written again, it still carries the setting.
    ASSERT_TRUE(WriteEffectChainFile(Path("again.ecf").c_str(), again));
    // A third chain, read from what the second one wrote, catches a state that is applied on
    // reading but lost on the next save.
    KRSoundProcessMulti third;
    ASSERT_EQ(ReadEffectChainFile(Path("again.ecf").c_str(), third), LChainFileRead::kRead);
    ASSERT_EQ(third.Count(), 1u);
    vst3fix::ExpectGain(*dynamic_cast<VSTPluginProcess*>(third.First()), 0.5f, "the chain written again");
}

} // namespace
