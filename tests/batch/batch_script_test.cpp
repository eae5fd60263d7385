// Batch script files: the byte layout written and read back, damaged files
// (cut inside a header, a block cut short, a length past the limit), the
// version-0 Stereo Pan rule, the remembered script, and writes that replace
// the file whole or fail with "File Error" leaving it as it was.

#include "batch/batch_script.h"

#include "tests/batch/batch_test_helper.h"

#include "file_mode_cases.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

using batchtest::Command;

// Returns the raw content of a file. A path that cannot be opened gives an empty vector, so a
// later comparison with expected bytes fails as an ordinary test failure.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes exactly the given bytes, bypassing the script writer, so a test can create files that the
// writer would not produce. Truncation lets one path serve several cases without leftovers from a
// longer earlier one.
void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Setting(const char* section, const char* name)
{
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", text);
    return text;
}

// Files go into root_, the sandbox folder of the fixture, so each name given to Path stays inside
// it.
class BatchScript : public BatchFixture
{
protected:
    std::string Path(const char* name) { return root_ + "/" + name; }
};

} // namespace

TEST_F(BatchScript, WritesFollowTheFileModeRule)
{
    // The shared rule check needs two things: a way to make a path from a number and a way to
    // write to that path. An empty command list is enough, because only the mode of the file
    // matters here, not its content.
    ExpectFileModeRule([&](int n) { return root_ + "/mode" + std::to_string(n) + ".krb"; },
                       [&](const std::string& path) { return WriteBatchScriptFile(path, {}); });
}

TEST_F(BatchScript, WritesTheVersionByteAndOneRecordPerCommandAndReadsThemBack)
{
    // The three commands cover different layouts: a four-byte block, no block at all, and an id
    // whose four bytes all differ. With 0x01020304 a swapped or shortened id cannot pass
    // unnoticed.
    const std::vector<CommandDataItem> commands = {Command(2016, {2, 0, 0, 0}), Command(1018),
                                                   Command(0x01020304, {0xAA, 0xBB})};
    const std::string path = Path("list.krb");
    ASSERT_TRUE(WriteBatchScriptFile(path, commands));
    // A record is a four-byte id, a four-byte block length and then the block, with low bytes
    // first. 2016 is 0x07E0 and so starts E0 07; 1018 is 0x03FA and starts FA 03. The file has 1 +
    // 12 + 8 + 10 = 31 bytes.
    const std::vector<uint8_t> expected = {1, // version
                                           0xE0, 0x07, 0, 0, 4, 0, 0, 0, 2,    0,
                                           0,    0,                      // 2016, n 4, count 2
                                           0xFA, 0x03, 0, 0, 0, 0, 0, 0, // 1018, no block
                                           4,    3,    2, 1, 2, 0, 0, 0, 0xAA, 0xBB};
    EXPECT_EQ(Bytes(path), expected);

    // 99 is not a version used here, so the check for 1 below proves that the reader stored the
    // value.
    uint32_t version = 99;
    std::vector<CommandDataItem> read;
    EXPECT_EQ(ReadBatchScriptFile(path, &version, &read), BatchScriptRead::kRead);
    EXPECT_EQ(version, 1u);
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].command, commands[i].command) << i;
        EXPECT_EQ(read[i].data, commands[i].data) << i;
    }

    // An empty list is the version byte alone, and loads as an empty list.
    ASSERT_TRUE(WriteBatchScriptFile(path, {}));
    EXPECT_EQ(Bytes(path), std::vector<uint8_t>{1});
    // Emptied first, so the final check does not depend on whether the reader clears or appends to
    // the vector it is given.
    read.clear();
    EXPECT_EQ(ReadBatchScriptFile(path, &version, &read), BatchScriptRead::kRead);
    EXPECT_EQ(version, 1u);
    EXPECT_TRUE(read.empty());
}

TEST_F(BatchScript, DamagedFilesKeepTheWholeRecordsBeforeTheDamage)
{
    // The version byte and one complete record, 2016 with a four-byte block. Each damaged case but
    // the empty file starts with these 13 bytes, so one record must survive.
    const std::vector<uint8_t> good = {1, 0xE0, 0x07, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0};
    // Works on a copy of good, so the tails do not pile up from case to case.
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> b = good;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // The result depends on where the damage lies. Fewer than eight header bytes count as the end
    // of the list and still give kRead. A complete header whose block is missing bytes gives
    // kCutShort. A length over 65536 gives kCorrupt, even if few bytes follow: 01 00 01 00 is
    // 65537, one past the limit.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        BatchScriptRead result;
        size_t records;
    } cases[] = {
        {"empty file", {}, BatchScriptRead::kRead, 0},
        {"cut inside an id", with({0xFA, 0x03}), BatchScriptRead::kRead, 1},
        {"cut inside a length", with({0xFA, 0x03, 0, 0, 8, 0}), BatchScriptRead::kRead, 1},
        {"block cut short", with({0xFA, 0x03, 0, 0, 8, 0, 0, 0, 1, 2, 3}), BatchScriptRead::kCutShort, 1},
        {"length past 64 KiB", with({0xFA, 0x03, 0, 0, 0x01, 0x00, 0x01, 0x00}), BatchScriptRead::kCorrupt,
         1},
        {"length of 4 GiB", with({0xFA, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}), BatchScriptRead::kCorrupt,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("damaged.krb");
        PutBytes(path, c.bytes);
        std::vector<CommandDataItem> read;
        // Starts at a value no case expects. The empty file must turn it into 0, so the reader has
        // to set the version even when there is no version byte to read.
        uint32_t version = 7;
        EXPECT_EQ(ReadBatchScriptFile(path, &version, &read), c.result);
        EXPECT_EQ(version, c.bytes.empty() ? 0u : 1u);
        ASSERT_EQ(read.size(), c.records);
        // The intact record must come back unchanged whatever follows it; the empty file has none
        // to look at.
        if (c.records) {
            EXPECT_EQ(read[0].command, 2016);
            EXPECT_EQ(read[0].data, (std::vector<uint8_t>{2, 0, 0, 0}));
        }
    }

    // A block of exactly 64 KiB is still a block.
    std::vector<uint8_t> big = {1, 0xFA, 0x03, 0, 0, 0x00, 0x00, 0x01, 0x00};
    // The length bytes 00 00 01 00 mean 65536, the largest block accepted, so the vector grows by
    // just that many filler bytes after its nine-byte start.
    big.resize(big.size() + 65536, 0x5A);
    PutBytes(Path("big.krb"), big);
    std::vector<CommandDataItem> read;
    // The version pointer may be null when the caller does not need the number.
    EXPECT_EQ(ReadBatchScriptFile(Path("big.krb"), nullptr, &read), BatchScriptRead::kRead);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].DataSize(), 65536u);
}

TEST_F(BatchScript, VersionZeroStereoPanAsksAgainForEveryRecord)
{
    // Version 0: Stereo Pan, Reverse, Stereo Pan.
    const std::vector<uint8_t> bytes = {0,    0xB7, 0x0F, 0, 0, 2, 0, 0, 0, 9, 9, // 4023
                                        0xFA, 0x03, 0,    0, 0, 0, 0, 0,          // 1018
                                        0xB7, 0x0F, 0,    0, 0, 0, 0, 0};         // 4023, no block
    const std::string path = Path("old.krb");
    PutBytes(path, bytes);
    struct Case
    {
        const char* what;
        // Each entry is what the editor returns for one Stereo Pan record, in file order: true
        // keeps the record, false drops it.
        std::vector<bool> answers; // per Stereo Pan record; none: no editor
        std::vector<int32_t> kept;
    } cases[] = {
        {"both confirmed", {true, true}, {4023, 1018, 4023}},
        {"second cancelled", {true, false}, {4023, 1018}},
        {"no editor", {}, {1018}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        KRBatchStateData state;
        state.loadedScript.path = path;
        size_t asked = 0;
        // Left empty for the case without answers. The loader must then drop both Stereo Pan
        // records itself, and asked stays 0, which equals the size of the empty answer list.
        BatchCommandEditor editor;
        if (!c.answers.empty())
            editor = [&](CommandDataItem* item) {
                // The editor is called for Stereo Pan only, never for Reverse. It overwrites the
                // block, so the check further down can tell new data from the old 9, 9.
                EXPECT_EQ(item->command, kStereoPanCommand);
                item->data = {1, 2, 3, 4};
                return c.answers[asked++];
            };
        LoadBatchScript(&state, nullptr, editor);
        EXPECT_EQ(asked, c.answers.size());
        // One alert for each Stereo Pan record, whether it is then confirmed, cancelled or dropped
        // for lack of an editor.
        ASSERT_EQ(alerts_.size(), 2u);
        for (const auto& a : alerts_) {
            EXPECT_EQ(a.title, "Stereo Pan Settings");
            EXPECT_EQ(a.text,
                      "The batch file version you are using contains stereo pan data that is now invalid. "
                      "Please select your Stereo Pan settings again.");
        }
        std::vector<int32_t> kept;
        // Order matters as well as content: Reverse stays between the two Stereo Pan records when
        // both are confirmed. The last record had no block in the file, yet must carry the four
        // new bytes too.
        for (const CommandDataItem& item : state.commands) {
            kept.push_back(item.command);
            if (item.command == kStereoPanCommand)
                EXPECT_EQ(item.data, (std::vector<uint8_t>{1, 2, 3, 4}));
        }
        EXPECT_EQ(kept, c.kept);
        // Loading reports the version found in the file; replacing the old data does not raise it
        // to 1.
        EXPECT_EQ(state.scriptVersion, 0u);
    }

    // A version-1 script takes its Stereo Pan records as they are.
    std::vector<uint8_t> one = bytes;
    // Only the version byte differs from the script above, so any change in behaviour comes from
    // the version alone. No editor is passed, and all three records must still be kept.
    one[0] = 1;
    PutBytes(path, one);
    alerts_.clear();
    KRBatchStateData state;
    state.loadedScript.path = path;
    LoadBatchScript(&state, nullptr, nullptr);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(state.commands.size(), 3u);
}

TEST_F(BatchScript, TheLoadedScriptIsRememberedAndAMissingOneLoadsAnEmptyList)
{
    const std::string path = Path("kept.krb");
    ASSERT_TRUE(WriteBatchScriptFile(path, {Command(1018)}));

    // A named script is remembered.
    KRBatchStateData state;
    // A command that is not in the file, to show that loading replaces the list rather than adding
    // to it.
    state.commands = {Command(2003)};
    // The script starts out marked as modified; a load must clear that mark, since the list then
    // matches the file.
    state.loadedScript = {path, true};
    EXPECT_EQ(LoadBatchScript(&state, nullptr, nullptr), BatchScriptRead::kRead);
    EXPECT_EQ(Setting("BatchConverter", "LoadedFile"), path);
    ASSERT_EQ(state.commands.size(), 1u);
    EXPECT_EQ(state.commands[0].command, 1018);
    EXPECT_FALSE(state.loadedScript.modified);

    // Without a path the remembered one loads.
    KRBatchStateData next;
    // The path in next is empty, so the loader takes the one stored by the previous load and also
    // fills it in.
    LoadBatchScript(&next, nullptr, nullptr);
    EXPECT_EQ(next.loadedScript.path, path);
    EXPECT_EQ(next.commands.size(), 1u);
    EXPECT_EQ(next.scriptVersion, 1u);

    // Deleted: an empty list, no message, the path still remembered.
    unlink(path.c_str());
    KRBatchStateData gone;
    // Preset so that the empty list afterwards is the work of the loader and not just the starting
    // state.
    gone.commands = {Command(2003)};
    EXPECT_EQ(LoadBatchScript(&gone, nullptr, nullptr), BatchScriptRead::kMissing);
    EXPECT_TRUE(gone.commands.empty());
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(Setting("BatchConverter", "LoadedFile"), path);
}

TEST_F(BatchScript, AWriteReplacesTheFileWholeOrFailsWithFileError)
{
    const std::string path = Path("replace.krb");
    ASSERT_TRUE(WriteBatchScriptFile(path, {Command(1018), Command(2003)}));
    const std::vector<uint8_t> before = Bytes(path);
    // A reader that opened the old script keeps reading the old bytes: the
    // new one was written beside it and renamed over it, not truncated in place.
    const int reader = open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(WriteBatchScript(nullptr, path, {Command(1019)}));
    std::vector<uint8_t> old(before.size());
    EXPECT_EQ(pread(reader, old.data(), old.size(), 0), ssize_t(old.size()));
    close(reader);
    EXPECT_EQ(old, before);
    // 1019 is 0x03FB. Nine bytes in all, so nothing of the longer first script is left at the end.
    EXPECT_EQ(Bytes(path), (std::vector<uint8_t>{1, 0xFB, 0x03, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(alerts_.empty());

    // A folder that is not there: "File Error", nothing written.
    const std::string nowhere = root_ + "/missing/folder/x.krb";
    EXPECT_FALSE(WriteBatchScript(nullptr, nowhere, {Command(1018)}));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "File Error");
    EXPECT_EQ(alerts_[0].text,
              "Klangor Audio Editor cannot open this file. The file does not exist or may be corrupted.");
    // The failed write must not create the path either; access returns 0 only if something is
    // there.
    EXPECT_NE(access(nowhere.c_str(), F_OK), 0);
    // No temporary file is left beside a script.
    EXPECT_EQ(batchtest::Shell("ls -A '" + root_ + "' | grep -c '^\\.replace' || true"), "0");
}
