// Playlist files written for real sound files (sox, and an MP3 tagged by
// ffmpeg) and compared byte for byte with the layouts kept beside this test.

#include "tools/playlist/playlist_writer.h"

#include "run_tool.h"

#include "file_mode_cases.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Writes playlists for three sound files shared by the suite and compares them with stored
// layouts. A fixture is read from the folder beside this source, found through __FILE__, so the
// source tree must be present at run time; its folder marker is filled in and cmp checks the copy
// against the output. Other tests work on the steps beneath: building text from ready items,
// picking the layout by extension, and reading titles and lengths. The failure cases look at what
// is left on disk.
std::string FixturePath(const char* name)
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/fixtures/" + name;
}

// A file that cannot be opened gives an empty string, just like an empty file, so callers that
// need content must check for it.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Old content is replaced. The stream is flushed and closed on return, so a command started next
// sees the whole text.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The sound files are made once for the suite and the folder is kept between tests. A new test
// should therefore write under names of its own: several checks rely on a file such as
// cancelled.pls not existing yet.
class PlaylistFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/klangor-playlist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/Music/sub");
        std::filesystem::create_directories(root_ + "/Other");
        ASSERT_TRUE(RunTool(
            {"sox", "-n", "-r", "44100", "-c", "1", root_ + "/Music/a.wav", "synth", "2.5", "sine", "440"}));
        ASSERT_TRUE(RunTool({"sox", "-n", "-r", "22050", "-c", "2", root_ + "/Music/sub/b & c.wav", "synth",
                             "1.2", "sine", "220"}));
        // The only tagged file: its title is expected as "artist - title", and its 3.4 seconds as
        // 3.
        ASSERT_TRUE(
            RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=330:sample_rate=44100:duration=3.4", "-metadata", "artist=The Testers",
                     "-metadata", "title=Night Song", "-c:a", "libmp3lame", root_ + "/Other/tagged.mp3"}));
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    static std::vector<std::string> Files()
    {
        // The three places matter for playlists in Music: one entry lies beside the playlist, one
        // in a folder below it and one outside, so both relative and full paths occur. The order
        // is part of the fixtures.
        return {root_ + "/Music/a.wav", root_ + "/Music/sub/b & c.wav", root_ + "/Other/tagged.mp3"};
    }

    // The fixture with the test's folder in place of its marker, written
    // beside the playlist so cmp compares two files.
    static std::string Expected(const char* fixture)
    {
        std::string text = ReadAll(FixturePath(fixture));
        // Catches a missing fixture here, before it turns into a puzzling difference in cmp.
        EXPECT_FALSE(text.empty()) << fixture;
        // 6 is the length of the marker. Each search starts again at the front, which ends because
        // the folder name put in does not contain the marker.
        for (size_t at; (at = text.find("@ROOT@")) != std::string::npos;)
            text.replace(at, 6, root_);
        const std::string path = root_ + "/expected-" + fixture;
        WriteAll(path, text);
        return path;
    }

    static std::string root_;
};

std::string PlaylistFiles::root_;

TEST_F(PlaylistFiles, FourLayoutsMatchTheirFixturesByteForByte)
{
    const struct
    {
        const char* name;
        const char* fixture;
        bool xml;
    } cases[] = {
        {"mix.pls", "mix.pls", false},
        {"mix.m3u", "mix.m3u", false},
        {"mix.xml", "mix.xml", true},
        {"mix.wpl", "mix.wpl", true},
        // The playlist's own name is escaped in the title like the media lines.
        {"R&B <live>.wpl", "rnb.wpl", true},
    };
    for (const auto& c : cases) {
        const std::string target = root_ + "/Music/" + c.name;
        ASSERT_EQ(WritePlaylistFile(target.c_str(), Files(), nullptr), PlaylistWriteResult::kWritten)
            << c.name;
        EXPECT_TRUE(RunTool({"cmp", Expected(c.fixture), target})) << c.name << "\n" << ReadAll(target);
        // A byte match alone would also pass if fixture and output shared the same malformed XML,
        // so the parser is asked separately.
        if (c.xml) {
            EXPECT_TRUE(RunTool({"xmllint", "--noout", target})) << c.name;
        }
    }
}

TEST_F(PlaylistFiles, WritesFollowTheFileModeRule)
{
    ExpectFileModeRule([&](int n) { return root_ + "/Music/mode" + std::to_string(n) + ".m3u"; },
                       [&](const std::string& path) {
                           return WritePlaylistFile(path.c_str(), Files(), nullptr) == PlaylistWriteResult::kWritten;
                       });
    // The text must have reached the file that LinkedFileOf gives for mode3.m3u, so an entry is
    // looked for there.
    EXPECT_NE(ReadAll(LinkedFileOf(root_ + "/Music/mode3.m3u")).find("a.wav"), std::string::npos);
}

TEST_F(PlaylistFiles, RelativePathsFollowTheFolderRule)
{
    // None of these paths needs to exist, since only text is built. An entry inside the playlist's
    // folder loses that folder, and one elsewhere keeps its full path; a playlist directly in the
    // root keeps full paths too.
    const struct
    {
        const char* playlist;
        const char* entry;
        const char* line; // the .m3u path line
    } cases[] = {
        {"/Music/mix.m3u", "/Music/a.wav", "a.wav"},
        {"/Music/mix.m3u", "/Music/sub/b.wav", "sub/b.wav"},
        {"/Other/mix.m3u", "/Music/a.wav", "/Music/a.wav"},
        // A folder name that only starts the same is another folder.
        {"/Mus/mix.m3u", "/Music/a.wav", "/Music/a.wav"},
        {"/mix.m3u", "/a.wav", "/a.wav"},
    };
    for (const auto& c : cases) {
        PlaylistItem item{c.entry, "t", 7};
        const std::string text = BuildPlaylistText(PlaylistType::kM3u, c.playlist, {item});
        EXPECT_EQ(text, std::string("#EXTM3U\n#EXTINF:7,t\n") + c.line + "\n")
            << c.playlist << " " << c.entry;
    }
}

// Only a dot in the last part of the path counts: "/m.pls/a" has one in its folder name and still
// gets no type.
TEST(PlaylistType, ExtensionPicksTheLayoutWithoutRegardToCase)
{
    const struct
    {
        const char* path;
        PlaylistType type;
    } cases[] = {
        {"/m/a.pls", PlaylistType::kPls},  {"/m/a.M3U", PlaylistType::kM3u},
        {"/m/a.Xml", PlaylistType::kXml},  {"/m/a.wpl", PlaylistType::kWpl},
        {"/m/a.txt", PlaylistType::kNone}, {"/m/a", PlaylistType::kNone},
        {"/m.pls/a", PlaylistType::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistTypeOf(c.path), c.type) << c.path;
}

TEST_F(PlaylistFiles, UnknownTypeCancelAndUnwritableFolderLeaveNoNewFile)
{
    const std::string unknown = root_ + "/Music/mix.txt";
    EXPECT_EQ(WritePlaylistFile(unknown.c_str(), Files(), nullptr), PlaylistWriteResult::kUnknownType);
    EXPECT_FALSE(Exists(unknown));

    // A cancel at the second entry: no file, and an old playlist stays as it was.
    const std::string cancelled = root_ + "/Music/cancelled.pls";
    int asked = 0;
    // True for the second question only, so the first entry has been passed when the cancel comes.
    // The counter must be set back to 0 before another run, or it would go on past 2 and never
    // cancel.
    auto cancelAtSecond = [&asked] { return ++asked == 2; };
    EXPECT_EQ(WritePlaylistFile(cancelled.c_str(), Files(), cancelAtSecond), PlaylistWriteResult::kCancelled);
    EXPECT_FALSE(Exists(cancelled));
    WriteAll(cancelled, "old");
    asked = 0;
    EXPECT_EQ(WritePlaylistFile(cancelled.c_str(), Files(), cancelAtSecond), PlaylistWriteResult::kCancelled);
    EXPECT_EQ(ReadAll(cancelled), "old");

    // The writer is expected to fail here and not to create the missing folder.
    const std::string nowhere = root_ + "/missing/mix.pls";
    EXPECT_EQ(WritePlaylistFile(nowhere.c_str(), Files(), nullptr), PlaylistWriteResult::kFailed);
    EXPECT_FALSE(Exists(nowhere));
}

TEST_F(PlaylistFiles, AnUnreadableEntryHasNoLengthAndItsFileTitle)
{
    // With two dots in the name, the title shows that only the last extension is cut off: "not
    // audio.pls" remains.
    const std::string junk = root_ + "/Other/not audio.pls.bin";
    WriteAll(junk, "not a sound");
    std::vector<PlaylistItem> items;
    // An entry that cannot be read does not fail the call or drop out of the list; it keeps its
    // place with 0 seconds, and the next one is still described.
    ASSERT_TRUE(DescribePlaylistFiles({junk, root_ + "/Other/tagged.mp3"}, &items, nullptr));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "not audio.pls");
    EXPECT_EQ(items[0].seconds, 0u);
    EXPECT_EQ(items[1].title, "The Testers - Night Song");
    EXPECT_EQ(items[1].seconds, 3u);
}

} // namespace
