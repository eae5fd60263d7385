// Loading files into documents and the Open command, through a stand-in
// main window. Fixtures are made by sox; caches and settings live in a
// temporary folder; message boxes are answered by a script.

#include "audio/analysis/cache_reuse.h"
#include "editor/files/file_command_host.h"
#include "editor/files/file_loader.h"
#include "editor/files/file_names.h"
#include "editor/files/open_file.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/storage/bookmark_side_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/storage/storage_fixture.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/files/file_command_host_helper.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/audio/storage/runaway_source.h"
#include "tests/audio/io/flac/flac_table_rows.h"
#include "audio/io/flac/flac_file.h"
#include "audio/analysis/cache_retention.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using cmdtest::Setting;
using cmdtest::Sox;

// The samples as sox decodes them.
std::vector<float> SoxSamples(const std::string& path)
{
    // Sox writes raw 32-bit floats with the channels interleaved, the same layout ReadAll
    // produces, so the two results can be compared sample by sample. An empty result means the
    // pipe could not be opened.
    std::vector<float> out;
    FILE* pipe = popen(("sox '" + path + "' -t f32 -e floating-point -").c_str(), "r");
    if (!pipe)
        return out;
    float buffer[4096];
    // fread counts whole floats, so a short last read adds just the n values that arrived, and 0
    // ends the loop.
    for (size_t n; (n = fread(buffer, sizeof(float), 4096, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

// Reads the whole sound through a source, as interleaved floats: 4000 stereo frames give 8000
// values.
std::vector<float> ReadAll(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    const LSoundTime frames = source->GetLength();
    std::vector<float> out(size_t(frames) * sound.GetChannels());
    for (LSoundTime at = 0; at < frames; at += kStreamBlockFrames) {
        // The last block is cut to the frames that remain, so Read does not write past the end of
        // out.
        const LSoundTime n = std::min<LSoundTime>(kStreamBlockFrames, frames - at);
        // Positions count frames but out holds samples, hence the multiplication by the channel
        // count.
        source->Read(out.data() + at * sound.GetChannels(), n);
    }
    return out;
}

// Opens through ShowLoadedDocument only: no new-file windows, and a container
// is always taken to be active.
class StandInWindow : public StandInFileHost
{
public:
    bool HasActiveContainer() override { return true; }
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow>, bool) override { return false; }
};

class CountingTask : public LNullTaskContext
{
public:
    // With cancelAfter at -1 the first test fails, so the task never cancels and counts nothing.
    // With 3, the first three checks return false and the fourth cancels.
    bool IsCancelled() override { return cancelAfter >= 0 && ++checks > cancelAfter; }
    int cancelAfter = -1;
    int checks = 0;
};

class FileCommands : public StorageFixture
{
protected:
    // The base sets up first because the paths below are built from its root_. The presenter goes
    // in before any test can show a box, so none waits for a person.
    void SetUp() override
    {
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            // Answers are button numbers counted from 1 and used up in order: 2 presses the button
            // after the first. When the script is empty, the first button is pressed.
            const int answer = answers_.empty() ? 1 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            // The state of the "do not show again" tick is set before Respond, so it is in place
            // when the answer is delivered.
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        files_ = root_ + "/files";
        mkdir(files_.c_str(), 0700);
        song_ = files_ + "/song.wav";
        // Half a second at 8000 Hz is 4000 frames, or 8000 samples in two channels. Several tests
        // below rely on these numbers.
        ASSERT_TRUE(Sox("-n -r 8000 -c 2 -b 16 '" + song_ + "' synth 0.5 sine 300 sine 500 vol 0.4"));
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        // Work still posted is run now, while the fixture's members and folders exist; left in the
        // queue it would run during a later test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }

    // Counts the files in the cache folder whose names end with the extension. A name that is
    // nothing but the extension does not count, and a folder that cannot be opened gives 0.
    int CacheFileCount(const char* extension)
    {
        int n = 0;
        DIR* dir = opendir(folder_.c_str());
        if (!dir)
            return 0;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            n += name.size() > strlen(extension) &&
                 name.compare(name.size() - strlen(extension), strlen(extension), extension) == 0;
        }
        closedir(dir);
        return n;
    }

    // A freshly loaded file is expected to be one segment over one cache, and only then is there a
    // single id to return. Any other number of segments gives kNoCacheId.
    static uint16_t CacheIdOf(KRFileWindow* window)
    {
        const auto& segments = window->Document()->sound.GetSegments();
        return segments.size() == 1 ? segments.front().id : kNoCacheId;
    }

    StandInWindow host_;
    LOpenFileCommand command_;
    std::vector<std::string> alerts_;
    std::deque<int> answers_;
    bool tick_ = false;
    std::string files_, song_;
};

TEST_F(FileCommands, AnUnchangedFileIsDecodedOnceAndATouchedOneAgain)
{
    ASSERT_TRUE(LoadAudioFileIntoWindow(&host_, song_.c_str(), false, false, false));
    KRFileWindow* first = host_.active;
    const uint16_t id = CacheIdOf(first);
    // This fails both for a missing cache and for a sound of several segments, since CacheIdOf
    // gives kNoCacheId for the latter.
    ASSERT_LT(id, kNoCacheId);
    EXPECT_EQ(CacheFileCount(".aud"), 1);
    // What sox reads from the file is what the document holds.
    const std::vector<float> expected = SoxSamples(song_);
    const std::vector<float> got = ReadAll(first->Document()->sound);
    ASSERT_EQ(got.size(), expected.size());
    // 4000 frames times two channels. Checking the size first keeps the loop below inside both
    // vectors.
    ASSERT_EQ(got.size(), 4000u * 2);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], expected[i], 1.0 / 32768) << i; // one 16-bit step
    EXPECT_EQ(first->Document()->sound.GetRate(), 8000);
    EXPECT_EQ(first->Document()->modified, 0);
    EXPECT_EQ(first->Document()->path, song_);

    // Unchanged: the same cache, nothing decoded.
    ASSERT_TRUE(LoadAudioFileIntoWindow(&host_, song_.c_str(), false, false, false));
    EXPECT_EQ(CacheIdOf(host_.active), id);
    EXPECT_EQ(CacheFileCount(".aud"), 1);
    EXPECT_EQ(host_.active->Document()->sound.GetChannels(), 2);

    // Touched: decoded again into a new cache.
    struct stat st
    {
    };
    ASSERT_EQ(stat(song_.c_str(), &st), 0);
    // UTIME_OMIT leaves the access time alone, and the modification time moves by ten seconds. The
    // cache lookup takes whole seconds, so a shift within the same second could go unnoticed.
    timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, song_.c_str(), times, 0), 0);
    ASSERT_TRUE(LoadAudioFileIntoWindow(&host_, song_.c_str(), false, false, false));
    EXPECT_NE(CacheIdOf(host_.active), id);
    // The cache of the earlier version is still there beside the new one, as the first window's
    // document uses it.
    EXPECT_EQ(CacheFileCount(".aud"), 2);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(FileCommands, TheBookmarkSideFileComesWithTheFileAndAnEmptyFileSaysSo)
{
    // Position, rate and milliseconds agree in both marks: 800 frames at 8000 Hz are 100 ms, and
    // 3200 are 400 ms.
    std::vector<BookmarkNode> marks(2);
    marks[0].name = "Intro";
    marks[0].id = 1;
    marks[0].position = 800;
    marks[0].rate = 8000;
    marks[0].milliseconds = 100;
    marks[1].name = "Outro";
    marks[1].id = 2;
    marks[1].position = 3200;
    marks[1].rate = 8000;
    marks[1].milliseconds = 400;
    ASSERT_TRUE(WriteBookmarkSideFile(marks, song_.c_str()));
    ASSERT_TRUE(LoadAudioFileIntoWindow(&host_, song_.c_str(), false, false, false));
    std::vector<std::string> names;
    for (const BookmarkNode& b : host_.active->Document()->bookmarks)
        names.push_back(b.name + "@" + std::to_string(b.position));
    EXPECT_EQ(names, (std::vector<std::string>{"Intro@800", "Outro@3200"}));
    // Bookmarks that come with the file are part of loading it and do not make the document count
    // as changed.
    EXPECT_EQ(host_.active->Document()->modified, 0);

    // No frames at all: said, and the file still opens.
    const std::string empty = files_ + "/empty.wav";
    // Trimming to a length of zero leaves a valid WAV file with a header and no frames, which is a
    // different case from a file that cannot be read.
    ASSERT_TRUE(Sox("-n -r 8000 -c 1 '" + empty + "' trim 0 0"));
    EXPECT_TRUE(LoadAudioFileIntoWindow(&host_, empty.c_str(), false, false, false));
    EXPECT_EQ(alerts_, std::vector<std::string>{"No Audio|File has no audio."});
    EXPECT_EQ(host_.active->Document()->path, empty);
    EXPECT_EQ(host_.active->Length(), 0);
}

TEST_F(FileCommands, ACancelledDecodeIsNeverTakenForTheFile)
{
    LCutListAudio sound;
    FileLoadRequest request;
    request.path = song_;
    // The request only points at the sound, so sound has to outlive both loads that use the
    // request.
    request.sound = &sound;
    CountingTask task;
    // The fourth cancellation check stops the load, after it has begun and before it can finish.
    task.cancelAfter = 3;
    EXPECT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadCancelled);
    struct stat st
    {
    };
    ASSERT_EQ(stat(song_.c_str(), &st), 0);
    // The lookup goes by path, modification time and size. All three match the file here, so
    // finding nothing shows that the partial decode was not recorded as a cache for it.
    EXPECT_EQ(FindCacheForSourceFile(song_.c_str(), uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_size)),
              kNoCacheId);

    CountingTask whole;
    // The same request works again after a cancel, and now the lookup below succeeds with the same
    // three values.
    EXPECT_EQ(LoadAudioFileIntoCutList(&whole, &request), kLoadDone);
    EXPECT_EQ(sound.GetLength(), 4000);
    EXPECT_NE(FindCacheForSourceFile(song_.c_str(), uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_size)),
              kNoCacheId);
    EXPECT_TRUE(request.hasAudio);
}

TEST_F(FileCommands, AnMp3CacheKeepsACopyOfItsFileAndRecordsIt)
{
    // The decoded stream comes from the WAV; the file recorded is "clip.mp3".
    const std::string mp3 = files_ + "/clip.mp3";
    // "-t wav" overrides the extension, so the file holds WAV data under an MP3 name. That is
    // enough here, because the test compares the bytes of the copy and does not decode them.
    ASSERT_TRUE(Sox("'" + song_ + "' -t wav '" + mp3 + "'"));
    LSoundSource stream;
    CountingTask task;
    ASSERT_EQ(OpenSoundFileForEffect(&task, stream, song_.c_str(), true), kOpenDone);
    LCutListAudio sound;
    // The path and the stream are separate arguments: samples come from the stream, while the path
    // decides which file is recorded and copied.
    ASSERT_EQ(DecodeIntoNewCache(&task, mp3.c_str(), stream.Get(), &sound), kLoadDone);
    ASSERT_EQ(sound.SegmentCount(), 1u);
    const uint16_t id = sound.GetSegments().front().id;
    EXPECT_TRUE(HasLosslessSideFile(id));
    // Both files are read in full and compared byte for byte, so the side file has to be an exact
    // copy and not just be present.
    std::ifstream a(mp3, std::ios::binary), b(PathOf(id, ".orvomp3"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>()),
              std::string((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>()));
    struct stat st
    {
    };
    ASSERT_EQ(stat(mp3.c_str(), &st), 0);
    // The cache is found under the MP3's own path, time and size, although its samples were read
    // from the WAV file.
    EXPECT_EQ(FindCacheForSourceFile(mp3.c_str(), uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_size)), id);
    EXPECT_EQ(sound.GetLength(), 4000);
    EXPECT_EQ(sound.GetRate(), 8000);
}

TEST_F(FileCommands, FailedLoadsSayWhatWentWrongByExtension)
{
    // The "t.CDA" row has its extension in capitals and still gets the CD advice, so the choice of
    // text ignores letter case.
    struct Case
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"/a/x.wav", "Klangor could not open the file \"/a/x.wav\" for editing."},
        {"/a/t.CDA",
         "Klangor could not open the file \"/a/t.CDA\" for editing. To open .cda files please use "
         "\"Load Audio CD Track\" option from the File menu."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFailureText(c.name), c.text);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // message begins and leaves the rest of its wording free.
    for (const char* name : {"/a/memo.dvf", "/a/memo.MSV"})
        EXPECT_EQ(
            LoadFailureText(name).rfind(std::string("Cannot open the file \"") + name +
                                            "\". It is possible you do not have the Sony plugin installed",
                                        0),
            0u);

    // A file that is not audio: the message, no window.
    const std::string broken = files_ + "/broken.wav";
    std::ofstream(broken) << "this is not a wave file at all";
    EXPECT_FALSE(LoadAudioFileIntoWindow(&host_, broken.c_str(), false, false, false));
    EXPECT_TRUE(host_.shown.empty());
    ASSERT_FALSE(alerts_.empty());
    // Only the last box is compared, so the test still holds if a load shows another box before
    // this one.
    EXPECT_EQ(alerts_.back(),
              "Error loading file|Klangor could not open the file \"" + broken + "\" for editing.");
}

TEST_F(FileCommands, AnMp3ThatIsAnMp4FileNamesItsBrand)
{
    // Builds the start of an MP4 box: the size as four bytes with the highest first, the
    // four-letter type, then the brand. A size of 32 becomes the bytes 00 00 00 20.
    auto box = [](uint32_t size, const char* type, const char* brand) {
        std::string b;
        for (int i = 3; i >= 0; --i)
            b.push_back(char((size >> (8 * i)) & 0xFF));
        b += type;
        b += brand;
        return b;
    };
    // In the second row the "free" box takes 8 bytes of header, 4 of text and 12 zeros, 24 in all
    // as its size says, so the search has to step over it to reach "ftyp". A size of 0 is not
    // accepted. Brands come back in capitals: "isom" gives "ISOM".
    struct Case
    {
        std::string bytes;
        bool found;
        std::string brand;
    } cases[] = {
        {box(32, "ftyp", "m4a ") + std::string(300, 'x'), true, "M4A "},
        {box(24, "free", "abcd") + std::string(12, 0) + box(32, "ftyp", "isom") + std::string(300, 0), true,
         "ISOM"},
        {box(0, "ftyp", "m4a ") + std::string(300, 'x'), false, ""},
        {box(32, "ftyp", "m4a "), false, ""}, // the box does not fit the file
        {"ID3" + std::string(400, 0), false, ""},
    };
    const std::string path = files_ + "/clip.mp3";
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the search opens the file. Opening it again also empties it of the previous
        // row's content.
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string brand;
        EXPECT_EQ(FindMP4FileTypeBox(path.c_str(), &brand), c.found) << c.brand;
        EXPECT_EQ(brand, c.brand);
    }
}

TEST_F(FileCommands, MarkersBecomeBookmarksUnlessOneIsThereAlready)
{
    // The marker lies at 1000 ms. In lower-case .wav and .aiff files a bookmark less than 2 ms
    // away counts as the same place, so 1001 adds nothing and 1002 does. For the other names only
    // the same millisecond counts: the .mp3 file gains a bookmark beside 1001 but not beside 1000.
    struct Case
    {
        const char* path;
        int64_t existingMs;
        size_t bookmarks;
    } cases[] = {
        {"/a/take.wav", 1001, 1},  // within 2 ms
        {"/a/take.aiff", 1002, 2}, // 2 ms apart is another place
        {"/a/take.WAV", 1001, 2},  // the rule holds for the exact lower-case extensions
        {"/a/take.mp3", 1001, 2},  {"/a/take.mp3", 1000, 1},
    };
    for (const Case& c : cases) {
        LCutListAudio sound;
        sound.SetFormat(48000, 1);
        KREditDocument document(c.path, sound);
        BookmarkNode existing;
        // The existing bookmark has id 7 so that the added one can be seen to take the next id, 8.
        existing.id = 7;
        existing.milliseconds = c.existingMs;
        document.bookmarks.push_back(existing);
        document.tags.Set("marker_count", "1");
        // The marker is given in frames at its own rate: 44100 at 44100 Hz is one second, which
        // becomes frame 48000 in a document of 48000 Hz.
        document.tags.Set("marker_0_pos", "44100");
        document.tags.Set("marker_0_postype", "1");
        document.tags.Set("marker_samplerate", "44100");
        document.tags.Set("marker_0_name", "Verse");
        AddMarkerBookmarks(&document, c.path);
        ASSERT_EQ(document.bookmarks.size(), c.bookmarks) << c.path << " " << c.existingMs;
        if (c.bookmarks == 2) {
            const BookmarkNode& added = document.bookmarks.back();
            EXPECT_EQ(added.name, "Verse");
            EXPECT_EQ(added.id, 8u);
            EXPECT_EQ(added.position, 48000); // 1000 ms at the document's rate
            EXPECT_EQ(added.milliseconds, 1000);
            EXPECT_EQ(added.order, 0xFFFF);
        }
    }
}

// A FLAC file's metadata: STREAMINFO, then a CUESHEET block with the tracks.
std::string FlacWithCueSheet(const std::vector<FlacCueTrack>& tracks, size_t cut = 0)
{
    // Appends the lowest bytes of v with the highest of them first, the byte order FLAC uses for
    // its metadata.
    auto be = [](std::string* out, uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out->push_back(char((v >> (8 * i)) & 0xFF));
    };
    // The zeros fill the fixed part of the block that comes before the track count.
    std::string sheet(395, '\0');
    sheet.push_back(char(tracks.size()));
    // A track takes 36 bytes (8 + 1 + 26 + 1) and each of its indexes 12 (8 + 1 + 3). The reader
    // finds the next track only through the index count, so the two must agree.
    for (const FlacCueTrack& t : tracks) {
        be(&sheet, t.offset, 8);
        sheet.push_back(char(t.number));
        sheet += std::string(26, '\0');
        sheet.push_back(char(t.indexes.size()));
        for (const FlacCueIndex& i : t.indexes) {
            be(&sheet, i.offset, 8);
            sheet.push_back(char(i.number));
            sheet += std::string(3, '\0');
        }
    }
    // The cut comes before the block header is written, so the stated length matches the shortened
    // data and only the track list inside is incomplete. A cut of 5 leaves 7 of the last index's
    // 12 bytes.
    sheet.resize(sheet.size() - cut);
    std::string file = "fLaC";
    be(&file, 34, 4); // STREAMINFO, not last
    file += std::string(34, '\0');
    // The top bit marks the last metadata block, 5 is the cue sheet type, and the low 24 bits hold
    // the length. Three tracks with four indexes in all give 396 + 108 + 48 = 552 bytes, so the
    // header is 85 00 02 28.
    be(&file, 0x80000000u | (5u << 24) | sheet.size(), 4);
    return file + sheet;
}

TEST_F(FileCommands, FlacCueSheetIndexesInsideTheSoundBecomeBookmarks)
{
    // Index offsets count from the start of their track, so the second index of track 3 lies at
    // 5000 + 5000 = 10000.
    const std::vector<FlacCueTrack> tracks = {
        {0, 1, {{0, 1}, {1000, 2}}},
        {3000, 2, {}},                  // no indexes: dropped
        {5000, 3, {{0, 1}, {5000, 2}}}, // the second lies at the end of the sound
    };
    const std::string path = files_ + "/album.flac";
    std::ofstream(path, std::ios::binary) << FlacWithCueSheet(tracks);
    std::vector<FlacCueTrack> read;
    ASSERT_TRUE(ReadFlacCueSheet(path.c_str(), &read));
    ASSERT_EQ(read.size(), 2u);
    // Track 2 was dropped, so the second entry read is track 3.
    EXPECT_EQ(read[1].offset, 5000u);
    EXPECT_EQ(read[1].indexes[1].offset, 5000u);

    LCutListAudio sound;
    LCutListSegment silence;
    // A segment of silence gives the sound its length of 10000 frames without any cache file
    // behind it.
    silence.id = kSilenceCacheId;
    silence.length = 10000;
    sound.SetSingleSegment(silence, 44100, 1);
    KREditDocument document(path.c_str(), sound);
    BookmarkNode there;
    there.position = 1000; // already bookmarked at exactly that frame
    document.bookmarks.push_back(there);
    // The return value is the number added. Of four indexes, the one at 1000 meets an existing
    // bookmark and the one at 10000 lies just past the last frame, 9999, which leaves two.
    EXPECT_EQ(AddCueSheetBookmarks(&document, read), 2);
    std::vector<std::string> names;
    for (const BookmarkNode& b : document.bookmarks)
        names.push_back(b.name + "@" + std::to_string(b.position));
    // The bookmark that was there first has no name, hence the bare "@1000", and the new ones are
    // appended after it.
    EXPECT_EQ(names, (std::vector<std::string>{"@1000", "Track 1 Index 1@0", "Track 3 Index 1@5000"}));

    // Cut short inside the last track: nothing is offered.
    std::ofstream(path, std::ios::binary) << FlacWithCueSheet(tracks, 5);
    EXPECT_FALSE(ReadFlacCueSheet(path.c_str(), &read));
}

// A FLAC file whose format changes part way (flac-made streams joined) opens
// the part before the change and says so in the window's message bar, with
// no box for anybody to answer; the untouched first stream says nothing.
TEST_F(FileCommands, AFlacFileThatChangesFormatSaysSoInTheMessageBarNotInABox)
{
    // The opening stages outlive the test, so the current set is kept and put back at the end.
    // Only the FLAC stage is replaced; the others stay as they were.
    const LOpenStages kept = GetOpenStages();
    LOpenStages stages = kept;
    stages.flac = OpenFlacFile;
    SetOpenStages(stages);
    const FlacTableRow* row = nullptr;
    // row points into this vector, so the rows have to live until the test is done with them;
    // being static, they do.
    static const std::vector<FlacTableRow> rows = FlacTableRows();
    for (const FlacTableRow& r : rows)
        if (std::string(r.name) == "rate channels change")
            row = &r;
    // The row is picked by its name. If the table no longer has that name, the test stops here and
    // does not go on to use a null pointer.
    ASSERT_NE(row, nullptr);
    const std::string dir = files_ + "/change";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const FlacTableFiles made = MakeFlacTableFiles(dir, *row);
    ASSERT_TRUE(made.ok) << made.error;
    ASSERT_FALSE(made.notice.empty());

    ASSERT_TRUE(LoadAudioFileIntoWindow(&host_, made.test.c_str(), false, false, false));
    EXPECT_EQ(host_.openNotices, std::vector<std::string>{made.notice});
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
    ASSERT_NE(host_.active, nullptr);
    EXPECT_EQ(host_.active->Document()->sound.GetLength(), 264600); // 6 s at 44.1 kHz
    EXPECT_EQ(host_.active->Document()->sound.GetChannels(), 2);

    // Cleared so that the check below speaks of the reference file alone.
    host_.openNotices.clear();
    ASSERT_TRUE(LoadAudioFileIntoWindow(&host_, made.reference.c_str(), false, false, false));
    EXPECT_TRUE(host_.openNotices.empty()) << host_.openNotices.front();
    EXPECT_TRUE(alerts_.empty());
    SetOpenStages(kept);
}

TEST_F(FileCommands, UniqueNamesFollowTheTrailingNumberOrTheUntitledPattern)
{
    // With whole set, the extension is not split off, so "Song.wav" becomes "Song.wav_1".
    // Otherwise the number before the extension goes up until a name is free: with 12 and 13
    // taken, "Song_12.wav" becomes "Song_14.wav". A name of digits alone, "2024.wav", gets "_1"
    // added. Names in the Untitled pattern take the lowest free number from 0.
    struct Case
    {
        std::vector<std::string> open;
        const char* name;
        bool whole;
        const char* result;
        bool changed;
    } cases[] = {
        {{"Untitled_1"}, "Untitled_1", false, "Untitled_0", true},
        {{"Untitled_1", "Untitled_0"}, "Untitled_1", false, "Untitled_2", true},
        {{"Song_12.wav"}, "Song_12.wav", false, "Song_13.wav", true},
        {{"Song_12.wav", "song_13.WAV"}, "Song_12.wav", false, "Song_14.wav", true}, // letter case ignored
        {{"2024.wav"}, "2024.wav", false, "2024_1.wav", true},
        {{"Take 3.flac"}, "take 3.flac", false, "take 4.flac", true},
        {{"Song.wav"}, "Song.wav", true, "Song.wav_1", true},
        {{"Other.wav"}, "Song.wav", false, "Song.wav", false},
    };
    for (const Case& c : cases) {
        std::string out;
        // The callback answers whether a name is taken. MakeUniqueFileName returns whether it had
        // to change the name, so a free name comes back unchanged with false.
        const bool changed = MakeUniqueFileName(&out, c.name, c.whole, [&c](const char* name) {
            for (const std::string& o : c.open)
                if (strcasecmp(o.c_str(), name) == 0)
                    return true;
            return false;
        });
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(out, c.result) << c.name;
    }
    // Another pattern: numbering goes on from the name's own number.
    WriteSettingString(kSettingsCurrentUser, "Settings", "FileNameFormat", "New %autonumber%");
    std::string out;
    // Under the default pattern this name gave "Untitled_0". It no longer fits the pattern set
    // above, so its trailing 1 counts up to 2.
    MakeUniqueFileName(&out, "Untitled_1", false, [](const char* n) { return strcmp(n, "Untitled_1") == 0; });
    EXPECT_EQ(out, "Untitled_2");
}

TEST_F(FileCommands, TheProjectListsShownDocumentsInOrder)
{
    LCutListAudio sound;
    // Adopt takes over the reference the new document starts with, so the count is 1 until the
    // project adds its own and makes it 2.
    KREditDocumentPtr a = KREditDocumentPtr::Adopt(new KREditDocument("/a.wav", sound));
    KREditDocumentPtr b = KREditDocumentPtr::Adopt(new KREditDocument("/b.wav", sound));
    KRProject project;
    // The second argument says whether adding counts as a change to the project: false leaves
    // modified alone, true sets it.
    project.AddDocument(a, false);
    EXPECT_FALSE(project.modified);
    project.AddDocument(b, true);
    EXPECT_TRUE(project.modified);
    EXPECT_EQ(a->RefCount().Get(), 2);
    project.modified = false;
    // This document was never added, so removing it must change nothing. Having cleared modified
    // just before makes a wrong change visible.
    KREditDocument stranger("/c.wav", sound);
    project.RemoveDocument(&stranger);
    EXPECT_FALSE(project.modified);
    project.RemoveDocument(a.Get());
    EXPECT_TRUE(project.modified);
    ASSERT_EQ(project.Count(), 1u);
    EXPECT_EQ(project.documents[0].Get(), b.Get());
    // The project gave up its reference on removal, and the one held by a is left.
    EXPECT_EQ(a->RefCount().Get(), 1);
}

TEST_F(FileCommands, MissingFilesAndCdTracksAreReportedAndNothingOpens)
{
    EXPECT_FALSE(command_.OpenFile(&host_, (files_ + "/gone.wav").c_str(), false, false, false));
    const std::string track = files_ + "/Track01.cda";
    std::ofstream(track) << "cd";
    // The track file exists, so this refusal comes from its extension and not from a failed search
    // for the file.
    EXPECT_FALSE(command_.OpenFile(&host_, track.c_str(), false, false, false));
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[0], "File Not Found.|File Not Found: \"" + files_ + "/gone.wav\".");
    EXPECT_EQ(alerts_[1], "Error loading file|To open .cda files please use \"Load Audio CD Track\" option "
                          "from the File menu.");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "LoadFile");
    // The reason from the first failure is still there after the .cda attempt.
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "File Not Found");
    EXPECT_TRUE(host_.shown.empty());
    // A failed open does not put the file on the recent list.
    EXPECT_TRUE(host_.recent.empty());
}

TEST_F(FileCommands, AFileAlreadyOpenAsksAndDoNotShowAgainRemembersTheAnswer)
{
    ASSERT_TRUE(command_.OpenFile(&host_, song_.c_str(), false, false, false));
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.recent, std::vector<std::string>{song_});
    // The undo slot the document stands at carries the name of the action that made it, so a plain
    // load and a duplicate can be told apart by their history.
    EXPECT_EQ(std::string(host_.active->Document()->Slot(host_.active->Document()->UndoIndex()).actionName),
              "Load File");

    // Asked; Cancel with "Do not show this again" ticked.
    answers_ = {2};
    // The second button cancels, and the tick makes that answer permanent: Duplicate is stored as
    // 0 for "no copy" and Warn as 0 for "do not ask".
    tick_ = true;
    EXPECT_FALSE(command_.OpenFile(&host_, song_.c_str(), false, false, false));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "File Already Open|This file is already open. Would you like to create a duplicate file?");
    EXPECT_EQ(Setting("FileAlreadyOpen", "Duplicate"), "0");
    EXPECT_EQ(Setting("FileAlreadyOpen", "Warn"), "0");
    // Even a cancelled open is useful to the user: the window that already shows the file comes
    // forward.
    EXPECT_EQ(host_.activated, std::vector<std::string>{"song.wav"});
    EXPECT_EQ(host_.shown.size(), 1u);

    // Not asked again: the open window comes forward.
    EXPECT_FALSE(command_.OpenFile(&host_, song_.c_str(), false, false, false));
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(host_.activated.size(), 2u);

    // A path that differs in letter case is another file here.
    const std::string upper = files_ + "/Song.wav";
    ASSERT_TRUE(Sox("'" + song_ + "' '" + upper + "'"));
    EXPECT_TRUE(command_.OpenFile(&host_, upper.c_str(), false, false, false));
    EXPECT_EQ(host_.shown.size(), 2u);

    // "Duplicate" set: a second window named with "_1", its history saying so.
    WriteSettingString(kSettingsCurrentUser, "FileAlreadyOpen", "Duplicate", "1");
    // Warn is still 0 from the earlier answer, so the changed Duplicate setting takes effect
    // without a question and the number of alerts stays at 1.
    EXPECT_TRUE(command_.OpenFile(&host_, song_.c_str(), false, false, false));
    ASSERT_EQ(host_.shown.size(), 3u);
    KREditDocument* duplicate = host_.active->Document();
    EXPECT_EQ(duplicate->path, files_ + "/song_1.wav");
    EXPECT_EQ(std::string(duplicate->Slot(duplicate->UndoIndex()).actionName), "Loaded Duplicate File");
    // The recorded title is already the new one, so the document had its "_1" path by the time the
    // tab was refreshed.
    EXPECT_EQ(host_.retitled, std::vector<std::string>{"song_1.wav"});
    EXPECT_EQ(alerts_.size(), 1u);
    // Each walk over the windows that these opens began was also ended.
    EXPECT_EQ(host_.walks, 0);
}

TEST_F(FileCommands, AnOpenArrivingDuringALoadIsOpenedAfterItByTheRunningLoop)
{
    const std::string second = files_ + "/second.wav";
    ASSERT_TRUE(Sox("-n -r 8000 -c 1 '" + second + "' synth 0.25 sine 100"));
    std::vector<bool> nested;
    // The host calls this from inside ShowLoadedDocument, so the nested OpenFile runs while the
    // outer one is still busy. Showing the second file calls it again, and the check for an empty
    // list keeps that from queueing a third open.
    host_.onShown = [&] {
        if (nested.empty())
            nested.push_back(command_.OpenFile(&host_, second.c_str(), false, false, false));
    };
    EXPECT_TRUE(command_.OpenFile(&host_, song_.c_str(), false, false, false));
    EXPECT_EQ(nested, std::vector<bool>{false}); // queued, not opened inside the first load
    // The nested call returned false, yet its file was opened: the outer call took it from the
    // queue once the first file was shown.
    EXPECT_EQ(host_.shown, (std::vector<std::string>{song_, second}));
    EXPECT_TRUE(command_.pending.empty());
    // A quarter of a second at 8000 Hz is 2000 frames, so the active window is the second file's.
    EXPECT_EQ(host_.active->Length(), 2000);

    // At the open-file limit nothing more is loaded.
    host_.limit = 2;
    host_.onShown = nullptr;
    const std::string third = files_ + "/third.wav";
    ASSERT_TRUE(Sox("'" + second + "' '" + third + "'"));
    // Two files are open and the limit is 2, so the host refuses. The refused path must not stay
    // in the queue, where a later open would pick it up.
    EXPECT_FALSE(command_.OpenFile(&host_, third.c_str(), false, false, false));
    EXPECT_EQ(host_.shown.size(), 2u);
    EXPECT_TRUE(command_.pending.empty());
}

TEST_F(FileCommands, APlsPlaylistOpensItsFilesFromItsFolder)
{
    mkdir((files_ + "/list").c_str(), 0700);
    const std::string pls = files_ + "/list/mix.PLS";
    // The list mixes what such files may contain: an extension in capitals, Windows line ends, an
    // indented key in lower case and spaces around the equals sign. The title and count lines give
    // no items.
    std::ofstream(pls) << "[playlist]\r\nFile1=../song.wav\r\nTitle1=Song\r\n  file2 = " << song_
                       << "x\r\nNumberOfEntries=2\r\n";
    const std::vector<PlaylistItem> items = ReadPlaylist(pls.c_str(), nullptr);
    ASSERT_EQ(items.size(), 2u);
    // The folder and the entry are simply joined, and the ".." stays in the path. The second entry
    // is absolute and kept as it is, although no such file exists: reading a list does not check
    // its files.
    EXPECT_EQ(items[0].path, files_ + "/list/../song.wav");
    EXPECT_EQ(items[1].path, song_ + "x");

    const std::string simple = files_ + "/mix.pls";
    std::ofstream(simple) << "[playlist]\nFile1=song.wav\nTitle1=Song\n";
    answers_ = {1}; // "Load Separately"
    EXPECT_TRUE(command_.OpenFile(&host_, simple.c_str(), false, false, false));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Loading Playlist|Load contents of the playlist separately?");
    EXPECT_EQ(host_.shown, std::vector<std::string>{song_});

    // The file limit stops a playlist.
    host_.limit = 1;
    alerts_.clear();
    answers_ = {1};
    // One file is open and the limit is 1, so nothing is loaded, but the call still returns true
    // because the playlist itself was handled.
    EXPECT_TRUE(command_.OpenFile(&host_, simple.c_str(), false, false, false));
    EXPECT_EQ(host_.shown.size(), 1u);
}

// One HTTP/1.0 answer per connection on 127.0.0.1, for as many requests as asked.
class LoopbackServer
{
public:
    LoopbackServer(std::string body, int requests) : body_(std::move(body))
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in address is 0, so the system picks a free one, and getsockname reads it back
        // for Url. Listening starts before the thread does, so a client can connect as soon as the
        // constructor returns.
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, requests] {
            for (int i = 0; i < requests; ++i) {
                // Waits for the next client. It fails once the destructor has shut the socket
                // down, which is how the thread ends when fewer requests arrive than were
                // announced.
                const int peer = accept(fd_, nullptr, nullptr);
                if (peer < 0)
                    return;
                std::string request;
                char buffer[1024];
                // A request may arrive in several pieces, so reading goes on until the blank line
                // that ends the headers, or until the client closes or an error occurs.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = read(peer, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    request.append(buffer, size_t(n));
                }
                {
                    // The test thread reads targets_ too, hence the lock. The request line is
                    // stored before the answer is sent, so a client that has its answer can rely
                    // on finding its request in Targets.
                    std::lock_guard<std::mutex> lock(mutex_);
                    targets_.push_back(request.substr(0, request.find("\r\n")));
                }
                const bool found = request.find(" /missing") == std::string::npos;
                const std::string answer =
                    found ? "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                "\r\n\r\n" + body_
                          : std::string("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                (void)!write(peer, answer.data(), answer.size());
                close(peer);
            }
        });
    }
    ~LoopbackServer()
    {
        // Shutting down wakes a thread blocked in accept, so the join can finish. The descriptor
        // is closed only after the join, as the thread uses it until then.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> Targets()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }

private:
    std::string body_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(FileCommands, AnM3uFetchesWebLinesAndResolvesTheRest)
{
    std::ifstream in(song_, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> targets;
    const std::string m3u = files_ + "/radio.m3u";
    {
        // Two requests are expected, one for each http line. The inner block ends the server, and
        // joins its thread, before the targets are compared.
        LoopbackServer server(wave, 2);
        std::ofstream(m3u) << "#EXTM3U\n#EXTINF:1,Song\n"
                           << server.Url("/tune.wav?x=1") << "\n\n  song.wav  \n"
                           << server.Url("/missing.wav") << "\nftp://example.invalid/a.wav\n";
        CountingTask task;
        const std::vector<PlaylistItem> items = ReadPlaylist(m3u.c_str(), &task);
        // The comment lines, the blank line and the address that answered 404 give no item, which
        // leaves three. A failed fetch drops its own line and the rest of the list goes on.
        ASSERT_EQ(items.size(), 3u);
        // The web line became a file in the caches folder holding what was served.
        const std::string caches = root_ + "/cache/klangor/0";
        EXPECT_EQ(items[0].path.rfind(caches, 0), 0u) << items[0].path;
        // The extension comes from the path of the address without its query: "/tune.wav?x=1"
        // gives ".wav".
        EXPECT_EQ(items[0].path.substr(items[0].path.size() - 4), ".wav");
        std::ifstream fetched(items[0].path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(fetched)), std::istreambuf_iterator<char>()),
                  wave);
        struct stat st
        {
        };
        ASSERT_EQ(stat(items[0].path.c_str(), &st), 0);
        // The fetched copy can be read and written by its owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(items[1].path, song_);
        // Another scheme is resolved as a name, never fetched.
        EXPECT_EQ(items[2].path, files_ + "/ftp://example.invalid/a.wav");
        targets = server.Targets();
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"GET /tune.wav?x=1 HTTP/1.0", "GET /missing.wav HTTP/1.0"}));
    DIR* dir = opendir((root_ + "/cache/klangor").c_str());
    int fetchedFiles = 0;
    // A folder that could not be opened ends the loop at once with a count of 0, which then fails
    // the check below. Fetched files are recognised by the leading 0 of their names.
    while (dirent* e = dir ? readdir(dir) : nullptr)
        fetchedFiles += e->d_name[0] == '0';
    if (dir)
        closedir(dir);
    EXPECT_EQ(fetchedFiles, 1); // the failed fetch left nothing
}

TEST_F(FileCommands, XmlAndWplPlaylistsListTheirItems)
{
    const std::string xml = files_ + "/set.xml";
    std::ofstream(xml)
        << "<?xml version=\"1.0\"?>\n<playlist><playitem><path>/music/a.wav</path><title>A</title>"
           "</playitem><playitem><path>b.wav</path></playitem></playlist>";
    std::vector<PlaylistItem> items = ReadPlaylist(xml.c_str(), nullptr);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "/music/a.wav");
    EXPECT_EQ(items[0].properties.at("title"), "A");
    // Unlike an entry in the .wpl list below, a relative path from this format is not joined to
    // the playlist's folder.
    EXPECT_EQ(items[1].path, "b.wav"); // used unchanged
    // Positions count from 0, so the second item has 1.
    EXPECT_EQ(items[1].position, 1u);

    const std::string wpl = files_ + "/set.wpl";
    std::ofstream(wpl) << "<?wpl version=\"1.0\"?><smil><head/><body><seq><media src=\"sub/c.wav\"/>"
                          "<media src=\"/abs/d.wav\"/></seq></body></smil>";
    items = ReadPlaylist(wpl.c_str(), nullptr);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, files_ + "/sub/c.wav");
    EXPECT_EQ(items[1].path, "/abs/d.wav");
}


// The stage function in the test captures nothing, so it reads this variable when a file is
// opened; the test changes it between the two loads.
bool gRunawayGrowing = false;

// Hands the commands a real view, where the base gives null. The test sets it to the view of the
// window on which it has registered its event handler.
class EventWindowHost : public StandInWindow
{
public:
    platform::View* CommandView() override { return view; }
    platform::View* view = nullptr;
};

TEST_F(FileCommands, ARunawayDecodeStopsAtItsBoundAndSaysWhy)
{
    filewindowtest::HostWindow window;
    window.Make(400, 300);
    filewindowtest::HostEvents events;
    RegisterWindowEventHandler(&window, &events);
    EventWindowHost host;
    host.view = window.view.get();
    const LOpenStages saved = GetOpenStages();
    LOpenStages stages = saved;
    // Replaces the video stage with one that ignores the file and delivers a source that runs past
    // its declared length, so the movie file needs no real content.
    stages.video = [](LSoundSource& out, LTaskContext*, const char*) {
        out = LSoundSource(new runawaytest::RunawaySource(20000, gRunawayGrowing));
    };
    SetOpenStages(stages);
    const std::string movie = files_ + "/runaway.mkv";
    std::ofstream(movie) << "not read: the stage above answers";

    // Growing: followed until the cache volume falls below its reserve; the
    // low-disk bar, not the failure box, and nothing left in the cache.
    gRunawayGrowing = true;
    runawaytest::spaceQueries = 0;
    SetFreeDiskSpaceProbe(runawaytest::ShrinkingFreeSpace);
    EXPECT_FALSE(LoadAudioFileIntoWindow(&host, movie.c_str(), false, false, false));
    SetFreeDiskSpaceProbe(nullptr);
    // Runs what the load posted, so that an event delivered through the run loop has arrived
    // before the codes are compared.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(events.Codes(), std::vector<int64_t>{kEventLowDiskWhileDecoding});
    EXPECT_TRUE(alerts_.empty());
    // Stopping at the disk reserve must also give the space back, so neither the audio nor the
    // companion file of the unfinished cache may remain.
    EXPECT_EQ(CacheFileCount(".aud"), 0);
    EXPECT_EQ(CacheFileCount(".grf"), 0);

    // Not growing: one block past what it declared, then the open fails and says why.
    events.events.clear();
    gRunawayGrowing = false;
    EXPECT_FALSE(LoadAudioFileIntoWindow(&host, movie.c_str(), false, false, false));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Error loading file|" + OverlongDecodeText(movie.c_str()));
    // The comparison above builds its text with the same function the code uses, so this checks a
    // fixed piece of the wording, with the file named without its folder.
    EXPECT_NE(alerts_[0].find("delivered more audio than \"runaway.mkv\" announced"), std::string::npos);
    EXPECT_EQ(CacheFileCount(".aud"), 0) << "a failed decode keeps no cache";

    SetOpenStages(saved);
    // The window and events are locals of this test, so the handler is taken off before they are
    // destroyed.
    UnregisterWindowEventHandler(&window);
}

} // namespace
