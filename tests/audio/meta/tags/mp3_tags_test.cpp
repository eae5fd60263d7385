/*
 * Tests reading and updating of the tags in MP3 files, where an ID3v2 tag stands in front of the
 * audio and a 128-byte ID3v1 tag at the end. Some tests check the ID3v1 bytes directly in memory;
 * others run ReadMP3Tags or UpdateMP3Tags on real files and let mutagen and the id3v2 tool judge
 * the outcome. The update tests also watch what surrounds the tags: the audio bytes, links,
 * leftover files in the folder and a lock held by another process.
 */
#include "audio/meta/tags/mp3_tags.h"
#include "audio/meta/tags/tag_set.h"

#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/audio/meta/tags/tag_test_folder.h"
#include "file_mode_cases.h"

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace {

using carrier::Capture;
using carrier::Mutagen;
using carrier::Shell;

class MP3Tags : public TagTestFolder
{
protected:
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // Turns a missing key into a printable word, so that tables can expect absence like any other
    // value and no null pointer reaches std::string.
    static std::string Value(const TagSet& tags, const char* key)
    {
        const char* v = tags.Get(key);
        return v ? v : "<absent>";
    }
    // An MP3 stream without tags.
    std::string MakeStream(const std::string& name, const char* seconds = "0.5")
    {
        // The options suppress both the ID3v2 tag and the Xing info frame that ffmpeg would
        // otherwise write.
        const std::string path = Path(name);
        EXPECT_TRUE(Shell(std::string("ffmpeg -v error -f lavfi -i sine=d=") + seconds +
                          " -c:a libmp3lame -id3v2_version 0 -write_xing 0 -y '" + path + "'"));
        return path;
    }
    // Lists hidden files too, so a forgotten temporary file with a leading dot is noticed. The
    // length test is there to drop "." and "..".
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(root_.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' || strlen(e->d_name) > 2)
                    names.push_back(e->d_name);
            closedir(d);
        }
        // readdir gives names in no fixed order, and callers compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// An ID3v1 tag from its fields (each NUL-padded to its width).
std::string ID3v1(const std::string& title, const std::string& artist, const std::string& album,
                  const std::string& year, const std::string& comment30, uint8_t genre)
{
    // Appends the padding first and then cuts, so one expression serves short and overlong values
    // alike.
    auto pad = [](const std::string& s, size_t n) { return (s + std::string(n, '\0')).substr(0, n); };
    // The widths add up to 128: 3 + 30 + 30 + 30 + 4 + 30 + 1. That puts the year at offset 93,
    // the comment at 97 and the genre at 127.
    return "TAG" + pad(title, 30) + pad(artist, 30) + pad(album, 30) + pad(year, 4) + pad(comment30, 30) +
           char(genre);
}

// Reads hand-made ID3v1 tags first, then a file with both tags, where a value from ID3v2 takes
// precedence and ID3v1 supplies just the missing ones. Empty fields and a year of four NULs leave
// their keys absent, and so does genre 148, one past the end of the table.
TEST_F(MP3Tags, ID3v1FieldsFillOnlyWhatTheID3v2TagLacks)
{
    // Filler bytes, not a real MPEG stream; reading the tags does not depend on decodable audio.
    const std::string audio(300, '\x55');
    // The 1.1 layout: 28 characters, a NUL in the 29th byte and the track number in the 30th. The
    // NUL is what tells the last byte apart from comment text.
    const std::string comment30 = std::string("twenty-eight characters long") + '\0' + char(5);
    struct Case
    {
        const char* name;
        std::string tag;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"v11",
         ID3v1("Title", "Artist", "Album", "1987", comment30, 17),
         {{"TITLE", "Title"},
          {"ARTIST", "Artist"},
          {"ALBUM", "Album"},
          {"DATE", "1987"},
          {"COMMENT", "twenty-eight characters long"},
          {"TRACKNUMBER", "5"},
          {"GENRE", "Rock"}}},
        // The 1.0 form: a 30-byte comment is read as its first 29 bytes, and has no track.
        {"v10",
         ID3v1("T", "", "", std::string(4, '\0'), std::string(30, 'c'), 148),
         {{"COMMENT", std::string(29, 'c')},
          {"TRACKNUMBER", "<absent>"},
          {"DATE", "<absent>"},
          {"GENRE", "<absent>"},
          {"ARTIST", "<absent>"}}},
        // WINDOWS-1252 text; 147 is the last genre.
        {"cp1252",
         ID3v1("Caf\xE9 \x80", "", "", "2001", "", 147),
         {{"TITLE", "Café €"}, {"GENRE", "Synthpop"}, {"DATE", "2001"}}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile(std::string(c.name) + ".mp3", audio + c.tag);
        TagSet tags;
        EXPECT_TRUE(ReadMP3Tags(&tags, path.c_str())) << c.name;
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(Value(tags, key.c_str()), value) << c.name << " " << key;
    }
    // The oracle agrees on the genre table's last entry.
    EXPECT_EQ(Mutagen("import mutagen.id3 as m",
                      "m.ParseID3v1(open(f,\"rb\").read()[-128:])[\"TCON\"].genres[0]", Path("cp1252.mp3")),
              "Synthpop");

    // An ID3v2 title wins; the ID3v1 artist fills the gap.
    const std::string both = MakeStream("both.mp3");
    // The -2 option writes the ID3v2 tag alone, so the ID3v1 tag appended next is the only one in
    // the file.
    ASSERT_TRUE(Shell("id3v2 -2 -t 'Version two' '" + both + "'"));
    {
        std::string bytes = ReadFile(both) + ID3v1("Version one", "Only in one", "", "", "", 255);
        WriteFile("both.mp3", bytes);
    }
    TagSet tags;
    EXPECT_TRUE(ReadMP3Tags(&tags, both.c_str()));
    EXPECT_EQ(Value(tags, "TITLE"), "Version two");
    EXPECT_EQ(Value(tags, "ARTIST"), "Only in one");

    TagSet none;
    // With neither tag present the call answers false and leaves the set empty.
    EXPECT_FALSE(ReadMP3Tags(&none, WriteFile("plain.mp3", audio).c_str()));
    EXPECT_TRUE(none.Empty());
}

// Checks how BuildID3v1Tag shares the last comment bytes with the track. Track 7 needs bytes 125
// and 126, so a comment of 29 letters shrinks to 28. Track 300 does not fit in a byte and is
// stored as 255. Track 0 counts as no track, which leaves all 30 bytes to the comment. Genre names
// match in any case, "13" is taken as a number, and an unknown or missing genre gives 255.
TEST_F(MP3Tags, ID3v1BytesOfTheUpdate)
{
    const std::string comment29(29, 'm');
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> set;
        // Offsets within the tag: 125 is the NUL before the track, 126 the track itself and 127
        // the genre. Without a track the first two belong to the comment.
        uint8_t byte125, byte126, genre;
        std::string comment; // the comment bytes at 97 up to the first NUL (at most 30)
        std::string year;
    } cases[] = {
        {"track 7",
         {{"TRACKNUMBER", "7"}, {"COMMENT", comment29}, {"GENRE", "acid jazz"}, {"DATE", "2021-03-04"}},
         0,
         7,
         74,
         std::string(28, 'm'),
         "2021"},
        {"track 300",
         {{"TRACKNUMBER", "300"}, {"COMMENT", comment29}, {"GENRE", "13"}},
         0,
         255,
         13,
         std::string(28, 'm'),
         std::string(4, '\0')},
        {"track 0",
         {{"TRACKNUMBER", "0"}, {"COMMENT", std::string(31, 'x')}, {"GENRE", "ACID JAZZ"}},
         'x',
         'x',
         74,
         std::string(30, 'x'),
         std::string(4, '\0')},
        {"no track", {{"COMMENT", "short"}, {"GENRE", "No such genre"}}, 0, 0, 255, "short", std::string(4, '\0')},
        {"nothing", {}, 0, 0, 255, "", std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        TagSet tags;
        for (const auto& [k, v] : c.set)
            tags.Set(k.c_str(), v.c_str());
        uint8_t tag[kID3v1Size];
        // A fill other than zero exposes bytes that the builder forgets to set, such as the
        // padding of empty fields.
        std::memset(tag, 0xAA, sizeof tag);
        BuildID3v1Tag(tags, tag);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(tag), 3), "TAG") << c.name;
        EXPECT_EQ(tag[125], c.byte125) << c.name;
        EXPECT_EQ(tag[126], c.byte126) << c.name;
        EXPECT_EQ(tag[127], c.genre) << c.name;
        // strnlen limits the search to the field, because a comment that uses all 30 bytes has no
        // NUL behind it.
        EXPECT_EQ(
            std::string(reinterpret_cast<char*>(tag + 97), strnlen(reinterpret_cast<char*>(tag + 97), 30)),
            c.comment)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(tag + 93), 4), c.year) << c.name;
    }
}

// WriteID3v1Field puts down the converted text and one NUL if there is room, and leaves the rest
// of the field alone. "exactly" in a width of 7 therefore ends without a NUL, and an empty value
// changes just the first byte.
TEST_F(MP3Tags, FieldsStopAtCharactersTheCodePageLacks)
{
    struct Case
    {
        // The first value is split into two literals because d, e and f are hex digits and would
        // otherwise be read as part of the \xAD escape.
        const char* value;
        uint32_t width;
        std::string bytes; // the field after writing, from 0xAA fill
    } cases[] = {
        {"abc\xE4\xB8\xAD"
         "def",
         30, std::string("abc\0\xAA", 5)}, // a CJK character ends the text
        {"Caf\xC3\xA9", 30, std::string("Caf\xE9\0\xAA", 6)},
        {"exactly", 7, "exactly"}, // no room for a NUL
        {"", 4, std::string("\0\xAA\xAA\xAA", 4)},
        {"longer than four", 4, "long"},
    };
    for (const Case& c : cases) {
        TagSet tags;
        tags.Set("TITLE", c.value);
        // The buffer is as long as the expected bytes, which can be less than the width passed on:
        // 5 bytes for a width of 30. This works because the writer stops after the NUL; if it
        // padded the whole field it would run past the buffer.
        std::string field(c.bytes.size(), '\xAA');
        WriteID3v1Field(tags, "TITLE", reinterpret_cast<uint8_t*>(field.data()), c.width);
        EXPECT_EQ(field, c.bytes) << c.value;
    }
}

TEST_F(MP3Tags, UpdateWritesBothTagsAndKeepsTheAudio)
{
    const std::string path = MakeStream("song.mp3");
    // Without a version option the tool writes both kinds of tag, so the update meets an old one
    // at each end.
    ASSERT_TRUE(Shell("id3v2 -t 'Old title' -a 'Old artist' -c 'old comment' '" + path + "'"));
    const std::string before = ReadFile(path);
    // The size mutagen reports includes the tag's header, so it is also the offset at which the
    // audio starts.
    const size_t oldTag = std::stoul(Mutagen("import mutagen.id3 as m", "m.ID3(f).size", path));
    ASSERT_EQ(before.substr(before.size() - 128, 3), "TAG");
    // Everything between the two tags; this stretch has to come through the update unchanged.
    const std::string audio = before.substr(oldTag, before.size() - 128 - oldTag);

    TagSet tags;
    tags.Set("TITLE", "New title");
    tags.Set("ARTIST", "Ärtist");
    tags.Set("ALBUM", "Album");
    tags.Set("DATE", "2021-03-04");
    tags.Set("TRACKNUMBER", "7");
    tags.Set("GENRE", "Acid Jazz");
    tags.Set("COMMENT", std::string(29, 'c').c_str());
    ASSERT_TRUE(UpdateMP3Tags(tags, path.c_str()));

    const std::string after = ReadFile(path);
    const size_t newTag = std::stoul(Mutagen("import mutagen.id3 as m", "m.ID3(f).size", path));
    EXPECT_EQ(after.substr(newTag, after.size() - 128 - newTag), audio) << "the audio behind the tag";
    // A second ID3v1 tag appended behind the old one would make the file 128 bytes longer than
    // this sum.
    EXPECT_EQ(after.size(), newTag + audio.size() + 128) << "the old ID3v1 tag was replaced, not kept";

    // Parses the last 128 bytes on their own, so a correct ID3v2 value cannot hide a wrong one in
    // the ID3v1 tag.
    const std::string v1 = "m.ParseID3v1(open(f,\"rb\").read()[-128:])";
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", v1 + "[\"TIT2\"]", path), "New title");
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", v1 + "[\"TPE1\"]", path), "Ärtist");
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", v1 + "[\"TRCK\"]", path), "7");
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", v1 + "[\"TCON\"].genres[0]", path), "Acid Jazz");
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", v1 + "[\"TDRC\"]", path), "2021");
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", "m.ID3(f)[\"TIT2\"]", path), "New title");
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", "m.ID3(f)[\"TPE1\"]", path), "Ärtist");
    const std::string listing = Capture("id3v2 -l '" + path + "'");
    EXPECT_NE(listing.find("TIT2 (Title/songname/content description): New title"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Title  : New title"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Old title"), std::string::npos) << listing;
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"song.mp3"}) << "no temporary file is left";
}

TEST_F(MP3Tags, UpdateOfShortFilesAndInvalidHeaders)
{
    TagSet tags;
    tags.Set("TITLE", "T");

    // Under 128 bytes: the ID3v1 tag is appended after the whole file.
    const std::string tiny = WriteFile("tiny.mp3", std::string(100, '\x11'));
    ASSERT_TRUE(UpdateMP3Tags(tags, tiny.c_str()));
    std::string bytes = ReadFile(tiny);
    const size_t tag = std::stoul(Mutagen("import mutagen.id3 as m", "m.ID3(f).size", tiny));
    // The 100 original bytes sit between the new ID3v2 tag and the new ID3v1 tag, with nothing cut
    // from them.
    EXPECT_EQ(bytes.substr(tag), std::string(100, '\x11') + bytes.substr(bytes.size() - 128));
    // The title starts right after the three-byte marker, hence the T of its value.
    EXPECT_EQ(bytes.substr(bytes.size() - 128, 4), "TAGT");

    // A size byte of 128 or more is no tag header: nothing is skipped, the new tag goes in front.
    const std::string fake = std::string("ID3\x03\x00\x00\x00\x00\x80\x00", 10) + std::string(200, '\x22');
    // Bytes of an ID3v2 size have their top bit clear, so 0x80 cannot be part of one. The whole
    // 210 bytes, false header included, must then survive as audio.
    const std::string odd = WriteFile("odd.mp3", fake);
    ASSERT_TRUE(UpdateMP3Tags(tags, odd.c_str()));
    bytes = ReadFile(odd);
    const size_t front = std::stoul(Mutagen("import mutagen.id3 as m", "m.ID3(f).size", odd));
    EXPECT_EQ(bytes.substr(front, fake.size()), fake);
    EXPECT_EQ(bytes.size(), front + fake.size() + 128);

    // Through a link: the target gets the tags and the link stays a link.
    const std::string link = Path("link.mp3");
    ASSERT_EQ(symlink(tiny.c_str(), link.c_str()), 0);
    tags.Set("TITLE", "Linked");
    ASSERT_TRUE(UpdateMP3Tags(tags, link.c_str()));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the target even if the link
    // had been replaced by a file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", "m.ID3(f)[\"TIT2\"]", tiny), "Linked");

    // A missing file and a folder are left alone.
    EXPECT_FALSE(UpdateMP3Tags(tags, Path("missing.mp3").c_str()));
    // A failed update must not create the file it was asked to change.
    EXPECT_FALSE(Exists(Path("missing.mp3")));
    EXPECT_FALSE(UpdateMP3Tags(tags, root_.c_str()));
}

TEST_F(MP3Tags, UpdateFollowsTheFileModeRule)
{
    TagSet tags;
    tags.Set("TITLE", "Moded");
    // The checks are in the shared helper. This test supplies a path for each numbered case and
    // the update to run on it; the third function hands the path back as it is.
    ExpectFileModeRule([&](int n) { return Path("mode" + std::to_string(n) + ".mp3"); },
                       [&](const std::string& path) { return UpdateMP3Tags(tags, path.c_str()); },
                       [](const std::string& path) { return path; }, true);
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", "m.ID3(f)[\"TIT2\"]", LinkedFileOf(Path("mode3.mp3"))), "Moded");
}

// Checks both sides of the time limit: the update waits for the lock, then gives up without
// touching the file, and succeeds once the lock is free.
TEST_F(MP3Tags, UpdateGivesUpWhileAnotherProcessHoldsTheFile)
{
    const std::string path = MakeStream("held.mp3");
    ASSERT_TRUE(Shell("id3v2 -t Kept '" + path + "'"));
    const std::string before = ReadFile(path);
    const std::string ready = Path("ready");
    // flock(1) holds an exclusive lock for 2 s in another process.
    const std::string command = "flock -x '" + path + "' -c 'touch \"" + ready + "\"; sleep 2' &";
    // The trailing & lets system return at once while the shell keeps running. The ready file is
    // touched by the command that flock starts after taking the lock, so its existence proves that
    // the lock is held.
    ASSERT_EQ(system(command.c_str()), 0);
    // Polls for at most 200 times 10 ms, so a lock that is not obtained fails the test instead of
    // hanging it.
    for (int i = 0; i < 200 && !Exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Exists(ready));

    TagSet tags;
    tags.Set("TITLE", "Changed");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(UpdateMP3Tags(tags, path.c_str()));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(waited, 900) << "it waits out its time limit";
    // The upper bound stays below the 2 s for which the lock is held; a longer wait could mean
    // that the call was simply released by the holder.
    EXPECT_LT(waited, 1900) << "and gives up before the holder lets go";
    EXPECT_EQ(ReadFile(path), before);
    // The ready file is the test's own and has to go before the folder is compared.
    unlink(ready.c_str());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"held.mp3"});
    // Once the holder is gone the update goes through.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // At least 900 ms of waiting plus the 1300 ms of sleep exceed the holder's 2 s, so the lock is
    // free by now.
    EXPECT_TRUE(UpdateMP3Tags(tags, path.c_str()));
    EXPECT_EQ(Mutagen("import mutagen.id3 as m", "m.ID3(f)[\"TIT2\"]", path), "Changed");
}

} // namespace
