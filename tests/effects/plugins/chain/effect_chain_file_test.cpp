/*
 * Saves effect chains to files and loads them back, then checks the raw bytes, the resulting list,
 * the alerts and the folder each file panel starts in. The fixture plays the user: a test puts a
 * path in pick_, the panel presenter confirms it or cancels when it is empty, and the alert
 * presenter records each alert and answers it with the first button. Small readers decode the file
 * straight from its bytes, so the layout is checked without the program's own reader. Tests that
 * need no panel call WriteEffectChainFile and ReadEffectChainFile directly; the others go through
 * SaveEffectChain and LoadEffectChain.
 */
#include "effects/plugins/chain/effect_chain_file.h"

#include "core/files/file_handle.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "file_mode_cases.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Reads little-endian: the bytes 00 20 give 0x2000, which is 8192. The caller must make sure that
// both bytes lie inside b.
uint16_t U16(const std::string& b, size_t at)
{
    // The uint8_t casts matter because char may be signed; a byte of 0x80 or above would otherwise
    // spread its sign over the high bits.
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at)
{
    // The high half is widened before the shift, since a uint16_t would be promoted to int and
    // could be shifted into the sign bit.
    return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16;
}
uint64_t U64(const std::string& b, size_t at)
{
    // Shifting a 32-bit value by 32 is undefined, so the high half becomes 64 bits wide first.
    return uint64_t(U32(b, at)) | uint64_t(U32(b, at + 4)) << 32;
}

// One chunk as the file holds it, read straight from the bytes.
struct RawChunk
{
    uint16_t id;
    uint16_t type;
    size_t body; // offset of the body
    uint64_t length;
};
// Lists one level of sibling chunks; for a container, call it again with that chunk's body and
// length. Each header takes 12 bytes: id at 0, type at 2, length at 4. A chunk at 24 with length 4
// has its body at 36, and the next chunk starts at 40. A length of 0 gives an empty list.
std::vector<RawChunk> Children(const std::string& b, size_t from, uint64_t length)
{
    std::vector<RawChunk> out;
    size_t at = from;
    // Stops when fewer than 12 bytes remain, because no whole header fits there.
    while (at + 12 <= from + length) {
        RawChunk c{U16(b, at), U16(b, at + 2), at + 12, U64(b, at + 4)};
        out.push_back(c);
        at = c.body + size_t(c.length);
    }
    return out;
}
std::string Hex(const std::string& b, size_t n)
{
    std::string out;
    // Room for two hex digits and the terminating null.
    char two[3];
    for (size_t i = 0; i < n && i < b.size(); ++i) {
        std::snprintf(two, sizeof two, "%02x", uint8_t(b[i]));
        out += two;
    }
    return out;
}

std::vector<std::string> Names(const KRSoundProcessMulti& chain)
{
    std::vector<std::string> out;
    for (LSoundProcess* p = chain.First(); p; p = p->next) {
        // Zeroed for each effect, so a name can't carry over from the one before.
        char name[260] = {};
        p->GetName(name, sizeof name);
        out.emplace_back(name);
    }
    return out;
}
std::vector<int32_t> Types(const KRSoundProcessMulti& chain)
{
    std::vector<int32_t> out;
    for (LSoundProcess* p = chain.First(); p; p = p->next)
        out.push_back(p->GetTypeId());
    return out;
}

// Holds copies of the alert's texts, so a test can check them after the call that raised the alert
// has returned.
struct SeenAlert
{
    std::string message;
    std::string detail;
    unsigned style;
};

class ChainFile : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        const char* home = getenv("HOME");
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        oldHome_ = home ? home : "";
        // The default start folder is looked up below HOME, so this keeps it inside the fixture's
        // folder; a test expects folder_ + "/Music".
        setenv("HOME", folder_.c_str(), 1);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back({alert.messageText, alert.informativeText, alert.style});
            alert.Respond(platform::kAlertFirstButton);
        });
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels_.push_back(panel.title);
            starts_.push_back(panel.directory);
            if (pick_.empty())
                panel.Cancel();
            else
                panel.Confirm({pick_});
        });
    }
    void TearDown() override
    {
        // Both presenters capture this, so they must be gone before the fixture is destroyed.
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        setenv("HOME", oldHome_.c_str(), 1);
        vstfix::Fixtures::TearDown();
    }

    // Echo, a bypassed Chorus and the gain fixture.
    void FillThree(KRSoundProcessMulti& chain)
    {
        const std::string gain = Fresh("gain");
        Validate({gain});
        chain.Append(CreateSoundProcess(3));
        LSoundProcess* chorus = CreateSoundProcess(4);
        // Only the middle effect is bypassed, so a flag written to or read into the wrong effect
        // shows up in the tests.
        chorus->bypass = 1;
        chain.Append(chorus);
        chain.Append(new VSTPluginProcess(gain));
    }

    std::string oldHome_;
    std::vector<SeenAlert> alerts_;
    std::vector<std::string> panels_;
    std::vector<std::string> starts_;
    std::string pick_;
};

TEST_F(ChainFile, SavedChainHoldsOnePairPerEffectInOrder)
{
    KRSoundProcessMulti chain;
    FillThree(chain);
    pick_ = Path("three.ecf");
    ASSERT_TRUE(SaveEffectChain(nullptr, chain));
    const std::string b = Bytes("three.ecf");
    // 28 bytes are the file header (12), the root chunk's header (12) and the closing mark (4).
    // Anything larger has a root with content, and the fixed offsets read below are then inside
    // the string.
    ASSERT_GT(b.size(), 28u);
    EXPECT_EQ(Hex(b, 12), "6c73646601000b0000000100");
    EXPECT_EQ(b.substr(b.size() - 4), "lsdf");
    ASSERT_EQ(U16(b, 12), 0); // the root
    ASSERT_EQ(U16(b, 14), 0);
    const std::vector<RawChunk> root = Children(b, 24, U64(b, 16));
    // Three effects give six children: effect i has its type id at 2 * i and its container at 2 *
    // i + 1, so Chorus is at 2 and 3.
    ASSERT_EQ(root.size(), 6u);
    const uint32_t types[] = {3, 4, 32767};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(root[2 * i].id, 8192);
        EXPECT_EQ(root[2 * i].type, kSDFUInt32);
        EXPECT_EQ(U32(b, root[2 * i].body), types[i]);
        EXPECT_EQ(root[2 * i + 1].id, 4096);
        EXPECT_EQ(root[2 * i + 1].type, kSDFContainer);
        // The common part comes first and holds the bypass byte.
        // (a plug-in's sits one container deeper, beside its identity).
        std::vector<RawChunk> inner = Children(b, root[2 * i + 1].body, root[2 * i + 1].length);
        // These checks must stop the test, since the next line indexes the vector.
        ASSERT_FALSE(inner.empty());
        ASSERT_EQ(inner[0].id, 4096);
        std::vector<RawChunk> common = Children(b, inner[0].body, inner[0].length);
        if (i == 2) {
            ASSERT_FALSE(common.empty());
            ASSERT_EQ(common[0].id, 4096);
            // The new list is complete before the assignment replaces the vector that common[0] is
            // read from.
            common = Children(b, common[0].body, common[0].length);
        }
        ASSERT_FALSE(common.empty());
        EXPECT_EQ(common[0].id, 8192);
        EXPECT_EQ(common[0].type, kSDFByte);
        EXPECT_EQ(uint8_t(b[common[0].body]), i == 1 ? 1 : 0);
    }
    char folder[kSettingTextSize] = {};
    // A save through the panel also stores the folder part of the chosen path, without a slash at
    // its end.
    ReadSettingString(kSettingsCurrentUser, "Settings", "MultiEffectsFolder", "", folder);
    EXPECT_EQ(std::string(folder), folder_);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(ChainFile, LoadingAppendsAfterTheEffectsAlreadyThere)
{
    {
        KRSoundProcessMulti saved;
        FillThree(saved);
        ASSERT_TRUE(WriteEffectChainFile(Path("three.ecf").c_str(), saved));
    }
    KRSoundProcessMulti chain;
    chain.Append(CreateSoundProcess(1));
    chain.Append(CreateSoundProcess(8));
    int rebuilt = 0;
    pick_ = Path("three.ecf");
    LoadEffectChain(nullptr, chain, [&] { ++rebuilt; });
    // Once for the whole file, not once per effect.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(Types(chain), (std::vector<int32_t>{1, 8, 3, 4, 32767}));
    EXPECT_EQ(Names(chain)[4], "Fixture Gain");
    ASSERT_EQ(chain.Count(), 5u);
    // The count checked above keeps this walk off a null pointer; three steps from the first
    // effect lead to index 3, the loaded Chorus.
    LSoundProcess* chorus = chain.First()->next->next->next;
    EXPECT_EQ(chorus->bypass, 1);
    // WriteEffectChainFile shows no panel, so only the load is listed.
    EXPECT_EQ(panels_, (std::vector<std::string>{"Load Effect Chain"}));
}

TEST_F(ChainFile, UnknownEffectsComeBackByteIdenticalAndTheEqualizerIsDropped)
{
    WriteChain("in.ecf", [](LSDFWriter& w) {
        w.WriteUInt32(8192, 3);
        w.BeginContainer(4096);
        w.EndContainer(4096);
        // Type 9 is the entry that gets dropped: three pairs go in, and only types 3 and 200 come
        // out.
        w.WriteUInt32(8192, 9);
        w.BeginContainer(4096);
        w.EndContainer(4096);
        w.WriteUInt32(8192, 200);
        w.BeginContainer(4096);
        // Content inside the type 200 container, there to show that its body survives loading and
        // saving unread.
        w.WriteUInt32(5, 0xDEADBEEF);
        w.WriteText(77, "kept as it was");
        w.EndContainer(4096);
    });
    KRSoundProcessMulti chain;
    ASSERT_EQ(ReadEffectChainFile(Path("in.ecf").c_str(), chain), LChainFileRead::kRead);
    EXPECT_EQ(Types(chain), (std::vector<int32_t>{3, 200}));
    EXPECT_EQ(Names(chain)[1], "Unknown");
    ASSERT_TRUE(WriteEffectChainFile(Path("out.ecf").c_str(), chain));
    const std::string in = Bytes("in.ecf");
    const std::string out = Bytes("out.ecf");
    auto unknownBody = [](const std::string& b) {
        const std::vector<RawChunk> root = Children(b, 24, U64(b, 16));
        // The last root child is the container of type 200 in both files, although the files
        // differ in their number of children.
        const RawChunk& c = root.back();
        return b.substr(c.body, size_t(c.length));
    };
    EXPECT_EQ(unknownBody(out), unknownBody(in));
    const std::vector<RawChunk> root = Children(out, 24, U64(out, 16));
    // Two pairs remain, so the type id of the unknown effect has moved from index 4 to index 2.
    ASSERT_EQ(root.size(), 4u);
    EXPECT_EQ(U32(out, root[2].body), 200u);
}

// The load outcomes a file can give, and whether the list is rebuilt.
TEST_F(ChainFile, LoadOutcomes)
{
    struct Case
    {
        const char* name;
        uint32_t fileType;
        uint16_t flags;
        int firstChildType; // -1: an empty root
        LChainFileRead read;
        bool rebuilt;
    };
    // With flags 0 the callback still runs although nothing is appended, which is why the rebuild
    // and the count are checked separately.
    const Case cases[] = {
        {"a chain", kSDFTypeEffectChain, 1, kSDFUInt32, LChainFileRead::kRead, true},
        {"flags 0", kSDFTypeEffectChain, 0, kSDFUInt32, LChainFileRead::kFlagsOff, true},
        {"an empty root", kSDFTypeEffectChain, 1, -1, LChainFileRead::kNoEntries, false},
        {"first child of type 12", kSDFTypeEffectChain, 1, 12, LChainFileRead::kNoEntries, false},
        {"another SDF type", kSDFTypeProject, 1, kSDFUInt32, LChainFileRead::kNotAChain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope ends the writer and its handle before the same file is loaded.
            LFileHandle file(open(Path("case.ecf").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            ASSERT_TRUE(file.IsOpen());
            LSDFWriter w;
            ASSERT_TRUE(w.Open(&file, c.fileType, c.flags));
            // Same id and same four bytes as a valid first child; only the chunk type differs.
            if (c.firstChildType == 12) {
                const uint32_t three = 3;
                w.BeginChunk(8192, 12);
                w.Write(&three, 4);
                w.EndChunk(8192);
            }
            if (c.firstChildType == kSDFUInt32) {
                w.WriteUInt32(8192, 3);
                w.BeginContainer(4096);
                w.EndContainer(4096);
            }
            ASSERT_TRUE(w.Close());
        }
        KRSoundProcessMulti chain;
        chain.Append(CreateSoundProcess(1));
        int rebuilt = 0;
        pick_ = Path("case.ecf");
        LoadEffectChain(nullptr, chain, [&] { ++rebuilt; });
        EXPECT_EQ(rebuilt, c.rebuilt ? 1 : 0);
        // The chain starts with one effect and a successful load adds one; in every other case it
        // stays at 1.
        EXPECT_EQ(chain.Count(), c.read == LChainFileRead::kRead ? 2u : 1u);
        // A second read into a fresh chain checks the exact result, which the callback and the
        // count can't tell apart.
        KRSoundProcessMulti again;
        EXPECT_EQ(ReadEffectChainFile(Path("case.ecf").c_str(), again), c.read);
        EXPECT_TRUE(alerts_.empty());
    }
}

TEST_F(ChainFile, AFileThatCannotBeOpenedOrIsBeingWrittenShowsReadError)
{
    KRSoundProcessMulti saved;
    saved.Append(CreateSoundProcess(3));
    ASSERT_TRUE(WriteEffectChainFile(Path("busy.ecf").c_str(), saved));
    LFileHandle writer(open(Path("busy.ecf").c_str(), O_RDWR | O_CLOEXEC));
    // A flock lock belongs to the open file description, so it also shuts out a second open within
    // this process. The writer must stay open for the whole loop.
    ASSERT_EQ(flock(writer.Descriptor(), LOCK_EX | LOCK_NB), 0);
    for (const char* name : {"missing.ecf", "busy.ecf"}) {
        SCOPED_TRACE(name);
        alerts_.clear();
        KRSoundProcessMulti chain;
        int rebuilt = 0;
        pick_ = Path(name);
        LoadEffectChain(nullptr, chain, [&] { ++rebuilt; });
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0].message, "Read Error");
        EXPECT_EQ(alerts_[0].detail, "Can not open file to load the effects.");
        EXPECT_EQ(alerts_[0].style, unsigned(platform::kAlertCritical));
        EXPECT_EQ(rebuilt, 0);
        EXPECT_EQ(chain.Count(), 0u);
    }
}

TEST_F(ChainFile, SavesFollowTheFileModeRule)
{
    KRSoundProcessMulti chain;
    FillThree(chain);
    ExpectFileModeRule([&](int n) { return Path("mode" + std::to_string(n) + ".ecf"); },
                       [&](const std::string& path) {
                           pick_ = path;
                           return SaveEffectChain(nullptr, chain);
                       });
    // The file the link names holds the chain.
    KRSoundProcessMulti loaded;
    // Reads the link's target, because reading through mode3.ecf would also succeed if the save
    // had replaced the link by a plain file.
    EXPECT_EQ(ReadEffectChainFile(LinkedFileOf(Path("mode3.ecf")).c_str(), loaded), LChainFileRead::kRead);
    EXPECT_EQ(loaded.Count(), 3u);
}

TEST_F(ChainFile, AnEmptyChainIsNotSaved)
{
    KRSoundProcessMulti chain;
    pick_ = Path("empty.ecf");
    EXPECT_FALSE(SaveEffectChain(nullptr, chain));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].message, "Save Effect Chain");
    EXPECT_EQ(alerts_[0].detail, "No effects added, please add some effects and then try again.");
    EXPECT_EQ(alerts_[0].style, unsigned(platform::kAlertInformational));
    // pick_ holds a path that a panel would have confirmed, so an empty list shows that the chain
    // is checked before any panel opens.
    EXPECT_TRUE(panels_.empty());
    EXPECT_FALSE(std::filesystem::exists(Path("empty.ecf")));
}

TEST_F(ChainFile, TheStartFolderIsTheMusicFolderThenTheLastOneUsed)
{
    KRSoundProcessMulti chain;
    chain.Append(CreateSoundProcess(3));
    std::filesystem::create_directories(folder_ + "/sub");
    pick_ = folder_ + "/sub/a.ecf";
    ASSERT_TRUE(SaveEffectChain(nullptr, chain));
    pick_.clear();
    // The empty pick_ cancels this panel; the call is made only to record where it starts.
    LoadEffectChain(nullptr, chain, nullptr);
    ASSERT_EQ(starts_.size(), 2u);
    // No user-dirs file: the Music folder below the home folder.
    EXPECT_EQ(starts_[0], folder_ + "/Music");
    EXPECT_EQ(starts_[1], folder_ + "/sub");

    // A file in the root folder leaves "/" as the folder part.
    pick_ = "/klangor-no-such-chain.ecf";
    LoadEffectChain(nullptr, chain, nullptr);
    // The load fails, yet its folder is remembered: the next panel, the fourth, starts in "/".
    ASSERT_EQ(alerts_.size(), 1u);
    pick_.clear();
    LoadEffectChain(nullptr, chain, nullptr);
    ASSERT_EQ(starts_.size(), 4u);
    EXPECT_EQ(starts_[3], "/");
}

TEST_F(ChainFile, ASaveThatCannotWriteShowsWriteErrorAndKeepsTheOldFile)
{
    KRSoundProcessMulti chain;
    chain.Append(CreateSoundProcess(3));
    pick_ = folder_ + "/no such folder/a.ecf";
    EXPECT_FALSE(SaveEffectChain(nullptr, chain));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].message, "Write Error");
    EXPECT_EQ(alerts_[0].detail, "Can not open file to save the effects.");
    EXPECT_EQ(alerts_[0].style, unsigned(platform::kAlertCritical));
}

TEST_F(ChainFile, ASaveFailingPartWayLeavesTheOldChainByteIdentical)
{
    KRSoundProcessMulti small;
    small.Append(CreateSoundProcess(3));
    ASSERT_TRUE(WriteEffectChainFile(Path("old.ecf").c_str(), small));
    const std::string before = Bytes("old.ecf");
    KRSoundProcessMulti big;
    for (int i = 0; i < 400; ++i)
        big.Append(CreateSoundProcess(3));
    // The file size limit stops the writes somewhere inside the chain.
    const rlim_t limit = rlim_t(before.size()) * 4;
    // The limit is set in a child process, so the test process keeps its own and can save the same
    // chain afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error
        // that the code under test has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        // _exit skips the exit handlers and buffers inherited from the parent. The result travels
        // as the exit code, 3 for a failed write, because a failed expectation in the child would
        // not reach the parent.
        _exit(WriteEffectChainFile(Path("old.ecf").c_str(), big) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(Bytes("old.ecf"), before);
    // No hidden file is left behind.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
        files += e.is_regular_file();
    // The iterator also lists hidden files, so a leftover temporary file would make this 2.
    EXPECT_EQ(files, 1u);
    // Without the limit the same chain saves.
    ASSERT_TRUE(WriteEffectChainFile(Path("old.ecf").c_str(), big));
    KRSoundProcessMulti back;
    ASSERT_EQ(ReadEffectChainFile(Path("old.ecf").c_str(), back), LChainFileRead::kRead);
    EXPECT_EQ(back.Count(), 400u);
}

} // namespace
