// The tag readers installed at start-up, seen through every caller that
// waited for them: the file loader, playlist titles, split runs and the main
// window's status seam, each over a sox-made WAV carrying INFO texts and a
// cue point, and the MP3 update after a save.
#include "app/mainwindow/main_dialog.h"
#include "app/startup/startup_seams.h"
#include "audio/io/wave/wave_file.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/storage/cache_streams.h"
#include "core/files/playlist_paths.h"
#include "editor/commands/split/split_request.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/files/split_engine.h"
#include "platform/ui/headless/inject.h"
#include "tests/audio/storage/storage_fixture.h"
#include "tests/editor/files/file_command_host_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Lowest byte first, as RIFF stores numbers: 4000 (0xFA0) becomes A0 0F 00 00.
std::string LE32(uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// The size field leaves out the pad byte that keeps the next chunk on an even offset. "Seam title"
// with its NUL is 11 bytes, so the field says 11 and 12 bytes follow; the artist text with its NUL
// is 12 and needs no pad.
std::string Chunk(const std::string& id, const std::string& body)
{
    return id + LE32(uint32_t(body.size())) + body + (body.size() & 1 ? std::string(1, '\0') : "");
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Error output is merged into the result, so a tool's complaint makes a comparison with the
// expected text fail and shows up in the failure message.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[1024];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Reports an open container and turns down new windows, so the test finds the loaded document in
// the host's active window.
class StandInWindow : public StandInFileHost
{
public:
    bool HasActiveContainer() override { return true; }
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow>, bool) override { return false; }
};

// Global because the writer seam takes a plain function, which has nowhere to keep results. A test
// clears it before its run.
std::vector<std::string> gWritten;

// Takes the place of the file tag writer and notes "title|marker count" per call, with an empty
// title when none is set. Returning true reports the write as done.
bool RecordTags(const char*, const TagSet& tags)
{
    const char* title = tags.Get("TITLE");
    gWritten.push_back(std::string(title ? title : "") + "|" + std::to_string(MarkerTagCount(tags)));
    return true;
}

// Gives each test a tagged song.wav and freshly installed seams. The seams are process-wide
// pointers, so TearDown resets them to keep them from reaching later tests.
class InstalledTagReaders : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        InstallTagReaders();
        song_ = root_ + "/song.wav";
        // 1 s of 8000 Hz mono, then an INFO list and a cue point at frame 4000 named "cue1".
        ASSERT_EQ(system(("sox -V1 -n -r 8000 -c 1 -b 16 '" + song_ + "' synth 1 sine 440").c_str()), 0);
        std::string bytes = ReadAll(song_);
        ASSERT_EQ(bytes.substr(0, 4), "RIFF");
        // Each text chunk takes 20 bytes with its header and any pad, so the LIST body is 44 bytes
        // and the whole chunk 52.
        const std::string info = Chunk("LIST", "INFO" + Chunk("INAM", std::string("Seam title") + '\0') +
                                                   Chunk("IART", std::string("Seam artist") + '\0'));
        // One cue entry: id, play order, the chunk it points into, two zero offsets and the frame.
        // The id 0x31657563 is stored lowest byte first as 63 75 65 31, which spells "cue1". No
        // label chunk is added, so the expected marker name can come only from this id.
        const std::string cue =
            Chunk("cue ", LE32(1) + LE32(0x31657563) + LE32(0) + "data" + LE32(0) + LE32(0) + LE32(4000));
        bytes += info + cue;
        // The RIFF size at offset 4 counts everything after its own eight-byte header. It must
        // grow with the appended chunks, or a reader that honours it would stop before them.
        bytes.replace(4, 4, LE32(uint32_t(bytes.size() - 8)));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // ffprobe opens it.
        std::ofstream(song_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        // The outside reader sees the same texts.
        ASSERT_EQ(Capture("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" + song_ + "'"),
                  "Seam title");
    }
    void TearDown() override
    {
        SetFileTagReader(nullptr);
        SetPlaylistTagReader(nullptr);
        SetSplitTagReader(nullptr);
        SetFileTagWriter(nullptr);
        MainDialogActiveRefreshFacet::readFileTagsSeam = nullptr;
        StorageFixture::TearDown();
    }
    std::string song_;
};

TEST_F(InstalledTagReaders, TheOpenedDocumentGetsItsFileTagsAndMarkers)
{
    StandInWindow host;
    ASSERT_TRUE(LoadAudioFileIntoWindow(&host, song_.c_str(), false, false, false));
    KREditDocument* document = host.active->Document();
    EXPECT_STREQ(document->tags.Get("TITLE"), "Seam title");
    EXPECT_STREQ(document->tags.Get("ARTIST"), "Seam artist");
    ASSERT_EQ(document->bookmarks.size(), 1u) << "the loader turns the cue marker into a bookmark";
    EXPECT_EQ(document->bookmarks.front().position, 4000);
    EXPECT_EQ(document->bookmarks.front().name, "cue1");
}

// Both callers are reached directly, without a document or a window. The playlist title joins
// artist and title with " - ", while the status seam fills a whole TagSet, cue marker included.
TEST_F(InstalledTagReaders, PlaylistEntriesAndTheStatusSeamSeeTheTags)
{
    char title[260] = {};
    GetPlaylistEntryTitle(title, song_.c_str());
    EXPECT_STREQ(title, "Seam artist - Seam title");

    ASSERT_NE(MainDialogActiveRefreshFacet::readFileTagsSeam, nullptr);
    TagSet tags;
    MainDialogActiveRefreshFacet::readFileTagsSeam(&tags, song_.c_str());
    EXPECT_STREQ(tags.Get("TITLE"), "Seam title");
    EXPECT_EQ(MarkerTagCount(tags), 1);
}

// The document is built from rendered audio and starts without tags, so whatever the writer
// receives must have been read from song.wav during the split.
TEST_F(InstalledTagReaders, SplitPartsCarryTheTagsOfTheSourceFile)
{
    LSoundSource source;
    OpenWaveFile(source, song_.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    KREditDocument document(song_.c_str(), sound);
    ASSERT_EQ(document.tags.Get("TITLE"), nullptr) << "nothing but the file holds the tags";
    const std::string parts = root_ + "/parts";
    mkdir(parts.c_str(), 0755);
    KRSplitRequest request;
    request.kind = kSplitFixedLength;
    request.folder = parts;
    request.baseName = "part";
    request.extension = ".wav";
    request.document = &document;
    // Two parts of 4000 frames cover the 8000 frames of the one-second source.
    request.partLength = 4000;
    request.fixedPartCount = 2;
    // Set after SetUp so that it replaces the writer in use there; the parts' tags are then
    // recorded instead of written.
    SetFileTagWriter(RecordTags);
    gWritten.clear();
    EXPECT_EQ(SplitSoundToFiles(nullptr, &request), 0);
    // Both parts are expected to report one marker although the source has a single cue, so the
    // count does not depend on which part holds frame 4000.
    EXPECT_EQ(gWritten, (std::vector<std::string>{"Seam title|1", "Seam title|1"}));
}

// Runs the same split with the writer left as SetUp installed it, then lets outside tools judge
// the files.
TEST_F(InstalledTagReaders, SplitPartsGetTheSourceTagsWrittenIntoThem)
{
    LSoundSource source;
    OpenWaveFile(source, song_.c_str());
    LCutListAudio sound;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    KREditDocument document(song_.c_str(), sound);
    const std::string parts = root_ + "/written";
    mkdir(parts.c_str(), 0755);
    KRSplitRequest request;
    request.kind = kSplitFixedLength;
    request.folder = parts;
    request.baseName = "part";
    request.extension = ".wav";
    request.document = &document;
    request.partLength = 4000;
    request.fixedPartCount = 2;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &request), 0);
    for (const char* name : {"/part_1.wav", "/part_2.wav"}) {
        const std::string part = parts + name;
        EXPECT_EQ(Capture("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" + part + "'"),
                  "Seam title")
            << name;
        EXPECT_EQ(Capture("ffprobe -v error -show_entries format_tags=artist -of csv=p=0 '" + part + "'"),
                  "Seam artist")
            << name;
        // At this log level ffmpeg prints errors alone, so empty output means the part still
        // decodes after the tags were added.
        EXPECT_EQ(Capture("ffmpeg -v error -i '" + part + "' -f null -"), "") << name;
    }
}

TEST_F(InstalledTagReaders, ASavedMP3GetsItsTagsWritten)
{
    const std::string mp3 = root_ + "/saved.mp3";
    // Version 0 makes ffmpeg leave out the ID3v2 tag, so a TIT2 frame found later must come from
    // WriteEncodedByTag.
    ASSERT_EQ(
        system(("ffmpeg -v error -f lavfi -i sine=d=0.3 -c:a libmp3lame -id3v2_version 0 -y '" + mp3 + "'")
                   .c_str()),
        0);
    TagSet tags;
    tags.Set("TITLE", "After the save");
    WriteEncodedByTag(mp3.c_str(), &tags);
    EXPECT_EQ(
        Capture("/usr/bin/python3 -c 'import sys, mutagen.id3 as m; print(m.ID3(sys.argv[1])[\"TIT2\"])' '" +
                mp3 + "'"),
        "After the save");
}

} // namespace
