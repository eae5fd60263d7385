// The project reader: projects written by the project writer (sox-made audio
// in real caches) read back and written again, and byte fixtures of the
// older layout built here field by field.

#include "editor/projects/project_reader.h"

#include "editor/projects/project_writer.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_writer.h"
#include "core/threads/task_context.h"
#include "editor/files/file_names.h"
#include "tests/editor/projects/project_tree.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks the project reader from two sides: projects saved by the project writer are loaded and
// compared, and files built chunk by chunk or byte by byte stand for damaged and older input. Save
// groups the documents into a ProjectWalk for the writer, and Load fills a separate KRProject, so
// both states can be compared side by side. RecordingTask notes what the reader reports and can
// cancel it after a chosen number of queries. Tests on shared caches compare use counts from
// before and after the load.
class RecordingTask : public LNullTaskContext
{
public:
    // Answers yes once more than cancelAt queries were made: with 2, the third one cancels. A
    // negative cancelAt switches this off and leaves the counter alone.
    bool IsCancelled() override { return cancelAt >= 0 && ++tests > cancelAt; }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetStatusText(const char* text, int) override { texts.push_back(text); }
    int cancelAt = -1;
    int tests = 0;
    std::vector<std::string> messages;
    std::vector<std::string> texts;
};

// Hands the writer its documents from plain vectors: the outer index is the window container, the
// inner one the window. No real windows are walked, so the lock calls do nothing.
class ProjectWalk : public KRProjectWindowWalk
{
public:
    void LockWindows() override {}
    void UnlockWindows() override {}
    size_t ContainerCount() override { return containers.size(); }
    size_t WindowCount(size_t c) override { return containers[c].size(); }
    KREditDocumentPtr DocumentAt(size_t c, size_t w) override { return containers[c][w]; }
    std::vector<std::vector<KREditDocumentPtr>> containers;
};

std::string ToolPath()
{
    char self[4096];
    // readlink does not end its result with a zero, so one byte of the buffer is held back for the
    // terminator set below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = '\0';
    std::string dir(self);
    // Replaces the program's own name after the last slash, since the dump tool is expected in the
    // same folder.
    return dir.substr(0, dir.rfind('/')) + "/sdfdump";
}

std::string Dump(const std::string& file)
{
    // The quotes keep paths with spaces in one piece, and 2>&1 puts the tool's error text into the
    // output that a failed check prints.
    const std::string command = "'" + ToolPath() + "' '" + file + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    // The output was read to its end first, so the tool cannot block on a full pipe while pclose
    // waits for it.
    EXPECT_EQ(pclose(p), 0) << out;
    // The first line names the file.
    return out.substr(std::min(out.size(), out.find('\n')));
}

void ExpectSameTree(const ProjectChunk& a, const ProjectChunk& b, const std::string& where)
{
    // The id lists must agree before the children are paired by index. On a mismatch the assertion
    // leaves this level, so the loop does not index into a differing list.
    ASSERT_EQ(a.Ids(), b.Ids()) << where;
    for (size_t i = 0; i < a.children.size(); ++i) {
        const std::string at = where + "/" + std::to_string(a.children[i].id);
        EXPECT_EQ(a.children[i].type, b.children[i].type) << at;
        EXPECT_EQ(a.children[i].data, b.children[i].data) << at;
        ExpectSameTree(a.children[i], b.children[i], at);
    }
}

// When the source is empty the read is skipped and the result keeps its full length as zeros.
std::vector<float> Samples(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    std::vector<float> out(size_t(sound.GetLength()) * sound.GetChannels());
    if (!out.empty() && !source.IsEmpty())
        source->Read(out.data(), sound.GetLength());
    return out;
}

LSDFUnknownChunk Kept(uint16_t id, int32_t order, uint16_t type = kSDFRaw)
{
    LSDFUnknownChunk c;
    c.id = id;
    c.type = type;
    // The id goes into the payload, low byte first, so a chunk that came back under the wrong id
    // shows: 7300 gives 84 1C 5A.
    c.data = {uint8_t(id), uint8_t(id >> 8), 0x5A};
    c.order = order;
    return c;
}

class ProjectReaderTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        path_ = root_ + "/song.krp";
    }
    void TearDown() override
    {
        // Releases the documents and the caches they use before the base fixture is torn down.
        project_ = KRProject();
        DocumentFixture::TearDown();
    }
    KREditDocumentPtr MakeDocument(const char* name, const std::vector<int16_t>& samples, int channels)
    {
        LCutListAudio sound;
        MakeTakeFromSamples(samples, channels, &sound, name);
        return KREditDocumentPtr::Adopt(new KREditDocument((root_ + "/" + name + ".wav").c_str(), sound));
    }
    // Writes the project's documents, grouped by their window group.
    int Save(KRProject& project, const std::string& path, bool autoSave)
    {
        ProjectWalk walk;
        for (const KREditDocumentPtr& d : project.documents) {
            // projectIndex selects the window container. A document without one (negative) gets a
            // new container behind those made so far; a gap in the indexes leaves empty
            // containers.
            const size_t group = d->projectIndex < 0 ? walk.containers.size() : size_t(d->projectIndex);
            if (walk.containers.size() <= group)
                walk.containers.resize(group + 1);
            walk.containers[group].push_back(d);
        }
        KRProjectSaveRequest request;
        request.path = path;
        request.project = &project;
        request.windows = &walk;
        request.autoSave = autoSave;
        return WriteProjectFile(nullptr, request);
    }
    int Load(KRProject& project, const std::string& path, bool autoSave = false, LTaskContext* task = nullptr)
    {
        ProjectLoadRequest request;
        request.path = path;
        request.project = &project;
        request.autoSave = autoSave;
        return ReadProjectFile(task, request);
    }
    void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    int CacheFileCount()
    {
        int n = 0;
        DIR* dir = opendir((root_ + "/soundcache").c_str());
        if (!dir)
            return 0;
        // Counts directory entries with ".aud" in their name; a folder that cannot be opened
        // counts as 0. Comparing two counts tells whether a load created cache files.
        while (dirent* e = readdir(dir))
            n += strstr(e->d_name, ".aud") != nullptr;
        closedir(dir);
        return n;
    }

    std::string path_;
    KRProject project_;
};

TEST_F(ProjectReaderTest, AFullSaveLoadsAndSavesAgainWithUnknownChunksInPlace)
{
    // Eight values in two channels make four frames, which is why the view ends at 4 and the
    // bookmark at 2 lies within the sound.
    KREditDocumentPtr a = MakeDocument("first", {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000}, 2);
    KREditDocumentPtr b = MakeDocument("second", {100, 200, 300}, 1);
    a->cursor = 1;
    a->selectionStart = 1;
    a->selectionEnd = 3;
    a->viewStart = 0;
    a->viewEnd = 4;
    a->AddBookmark("Verse", 2);
    a->bookmarks.front().kept = {Kept(7300, 0)};
    a->keptProjectChunks = {Kept(7100, 0), Kept(7101, 5)};
    // Moves the known chunks apart so that kept chunk 7101, with order 5, belongs between the
    // selection's start at 4 and its end at 6.
    a->chunkOrder[kProjectOrderSelectionStart] = 4;
    a->chunkOrder[kProjectOrderSelectionEnd] = 6;
    a->sound.KeptChunks() = {Kept(7200, 1)};
    a->projectIndex = 0;
    b->projectIndex = 1;
    a->tags.Set("Artist", "Someone");
    const std::string picture = root_ + "/cover.png";
    WriteBytes(picture, std::string("\x89PNG fake picture bytes", 23));
    ASSERT_TRUE(a->tags.AddFileCopy("Picture/0", picture.c_str()));
    // The orders 0, 2 and 9 put unknown chunks before, between and after the file list at 1 and
    // the region list at 3.
    project_.keptRoot = {Kept(7000, 0), Kept(7001, 2), Kept(7002, 9)};
    project_.fileListOrder = 1;
    project_.regionListOrder = 3;
    project_.keptFileList = {Kept(7400, 5)};
    RegionNode region;
    region.name = "Chorus";
    region.fileName = "first.wav";
    region.colourId = 141;
    region.value2 = 2;
    region.start = 1;
    region.end = 3;
    region.rate = 44100;
    region.kept = {Kept(7500, 0)};
    project_.regions.push_back(region);
    project_.losslessMode = true;
    project_.AddDocument(a, true);
    project_.AddDocument(b, true);
    ASSERT_EQ(Save(project_, path_, false), kProjectWritten);

    KRProject loaded;
    RecordingTask task;
    ASSERT_EQ(Load(loaded, path_, false, &task), kProjectWritten);
    EXPECT_EQ(loaded.path, path_);
    EXPECT_TRUE(loaded.losslessMode);
    EXPECT_FALSE(loaded.modified) << "the documents are added without the modified mark";
    ASSERT_EQ(loaded.documents.size(), 2u);
    const KREditDocument& la = *loaded.documents[0];
    EXPECT_EQ(la.path, a->path);
    EXPECT_EQ(la.projectIndex, 0);
    EXPECT_EQ(loaded.documents[1]->projectIndex, 1);
    EXPECT_EQ(la.cursor, 1);
    EXPECT_EQ(la.selectionStart, 1);
    EXPECT_EQ(la.selectionEnd, 3);
    EXPECT_EQ(la.viewEnd, 4);
    EXPECT_EQ(la.sound.GetChannels(), 2);
    EXPECT_EQ(la.sound.GetRate(), 44100);
    // Compared for exact equality: saving and loading must not alter a sample.
    EXPECT_EQ(Samples(la.sound), Samples(a->sound));
    EXPECT_EQ(Samples(loaded.documents[1]->sound), Samples(b->sound));
    ASSERT_EQ(la.bookmarks.size(), 1u);
    EXPECT_EQ(la.bookmarks.front().name, "Verse");
    EXPECT_EQ(la.bookmarks.front().position, 2);
    EXPECT_EQ(la.tags.Get("Artist"), std::string("Someone"));
    // The picture comes back as a file of a fresh private folder.
    const char* copy = la.tags.Get("Picture/0");
    ASSERT_NE(copy, nullptr);
    // The loaded copy must have a path of its own, or the two documents would share one picture
    // file.
    EXPECT_NE(std::string(copy), a->tags.Get("Picture/0"));
    EXPECT_EQ(std::string(copy).substr(std::string(copy).size() - 4), ".png");
    EXPECT_EQ(ReadProjectBytes(copy), ReadProjectBytes(picture));
    struct stat st;
    ASSERT_EQ(stat(la.tags.PictureFolder(), &st), 0);
    // Masks out the file type bits and checks that the folder is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(loaded.regions.size(), 1u);
    EXPECT_EQ(loaded.regions.front().name, "Chorus");
    EXPECT_EQ(loaded.regions.front().colourId, 141);
    EXPECT_EQ(loaded.regions.front().value2, 2);
    EXPECT_EQ(loaded.regions.front().end, 3);
    // The region was given frames but no milliseconds, and the load does not fill them in.
    EXPECT_EQ(loaded.regions.front().endMilliseconds, 0);
    EXPECT_NE(std::find(task.texts.begin(), task.texts.end(), "Loading file: 'first'"), task.texts.end());

    const std::string again = root_ + "/again.krp";
    ASSERT_EQ(Save(loaded, again, false), kProjectWritten);
    // Compares ids, types, data and order of the chunks throughout both files, so an unknown chunk
    // that was lost or moved shows up here.
    ExpectSameTree(ReadProjectTree(path_), ReadProjectTree(again), "");
    ASSERT_EQ(access(ToolPath().c_str(), X_OK), 0) << "sdfdump is not built beside the tests";
    EXPECT_EQ(Dump(path_), Dump(again));
}

TEST_F(ProjectReaderTest, AnAutoSaveReferencesTheCachesItNamesAndKeepsItsProjectPath)
{
    KREditDocumentPtr a = MakeDocument("auto", {10, 20, 30, 40}, 1);
    const uint16_t id = a->sound.GetSegments().front().id;
    project_.path = "/somewhere/real.krp";
    project_.AddDocument(a, true);
    const std::string autoPath = root_ + "/autosave";
    ASSERT_EQ(Save(project_, autoPath, true), kProjectWritten);
    // Taken after the save and before the load, so the difference of one below is the loaded
    // document's own use of the same cache.
    const uint16_t before = GetCacheUseCount(id);

    KRProject loaded;
    ASSERT_EQ(Load(loaded, autoPath, true), kProjectWritten);
    // The path comes from inside the auto-save, so a later save goes to the real project and not
    // to the auto-save file.
    EXPECT_EQ(loaded.path, "/somewhere/real.krp");
    ASSERT_EQ(loaded.documents.size(), 1u);
    EXPECT_EQ(GetCacheUseCount(id), before + 1);
    EXPECT_EQ(Samples(loaded.documents[0]->sound), Samples(a->sound));
}

// Writes a project by hand: each case spoils one record.
class HandMadeProject
{
public:
    // Opens the file truncated, so the rows of a table can reuse one path.
    explicit HandMadeProject(const std::string& path)
        : file_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644))
    {
        EXPECT_TRUE(w.Open(&file_, kSDFTypeProject, kSDFFlagsProject));
    }
    // Called explicitly because its result is checked, and because the file must be complete
    // before it is loaded.
    void Close() { EXPECT_TRUE(w.Close()); }
    LSDFWriter w;

private:
    LFileHandle file_;
};

TEST_F(ProjectReaderTest, DamagedRecordsFailTheLoad)
{
    struct Case
    {
        const char* what;
        void (*write)(LSDFWriter& w);
    };
    const Case cases[] = {
        {"region of rate 0",
         [](LSDFWriter& w) {
             w.BeginContainer(1002);
             w.BeginContainer(4000);
             w.WriteText(4001, "R");
             w.WriteUInt64(4007, 10);
             w.WriteUInt64(4008, 20);
             // A rate of 0 cannot turn frames into time, so the region is refused although its
             // start and end are present.
             w.WriteUInt32(4011, 0);
             w.EndContainer(4000);
             w.EndContainer(1002);
         }},
        {"region without end",
         [](LSDFWriter& w) {
             w.BeginContainer(1002);
             w.BeginContainer(4000);
             // The rate is valid, but neither the frame positions (4007, 4008) nor the millisecond
             // ones (4003, 4004) are written.
             w.WriteUInt32(4011, 44100);
             w.EndContainer(4000);
             w.EndContainer(1002);
         }},
        {"tag entry with key and no value",
         [](LSDFWriter& w) {
             w.BeginContainer(1001);
             w.BeginContainer(2000);
             w.BeginContainer(5001);
             w.BeginContainer(101);
             // The entry holds the key chunk alone, with nothing that could serve as its value.
             w.WriteText(1, "Artist");
             w.EndContainer(101);
             w.EndContainer(5001);
             w.EndContainer(2000);
             w.EndContainer(1001);
         }},
        {"tag file with a path for an extension",
         [](LSDFWriter& w) {
             w.BeginContainer(1001);
             w.BeginContainer(2000);
             w.BeginContainer(5001);
             w.BeginContainer(101);
             w.WriteText(1, "Picture/0");
             w.BeginContainer(3);
             // The extension becomes part of the name of the file the tag is unpacked to, so one
             // with slashes in it must fail the load.
             w.WriteText(1, "/../../x");
             w.BeginChunk(2, kSDFRaw);
             w.Write("abc", 3);
             w.EndChunk(2);
             w.EndContainer(3);
             w.EndContainer(101);
             w.EndContainer(5001);
             w.EndContainer(2000);
             w.EndContainer(1001);
         }},
    };
    for (const Case& c : cases) {
        {
            // This inner block ends before the load, which closes the file handle first.
            HandMadeProject p(path_);
            c.write(p.w);
            p.Close();
        }
        KRProject loaded;
        EXPECT_EQ(Load(loaded, path_), kProjectFailed) << c.what;
    }
}

// Older files kept a region's own audio: a mono edit list of one piece that
// names no cache (id 0xFFFF).
void WriteOldRegionSound(LSDFWriter& w, uint32_t rate, uint64_t frames)
{
    w.BeginContainer(4005);
    w.WriteUInt32(8192, rate);
    w.WriteUInt32(8193, 1);
    w.BeginContainer(4096);
    w.WriteUInt32(8194, 65535);
    // The frame count sets the length of the converted region: 11025 frames at 22050 Hz are half a
    // second.
    w.WriteUInt64(8200, frames);
    w.EndContainer(4096);
    w.EndContainer(4005);
}

TEST_F(ProjectReaderTest, RegionsInMillisecondsOnlyAndOldRegionSoundsAreConverted)
{
    {
        HandMadeProject p(path_);
        p.w.BeginContainer(1002);
        p.w.BeginContainer(4000);
        p.w.WriteText(4001, "ms only");
        p.w.WriteUInt64(4003, 1500);
        p.w.WriteUInt64(4004, 2500);
        // This stored 8000 is not the rate expected below. Without a sound the region is converted
        // at 44100: 1500 ms become 1500 x 44100 / 1000 = 66150 frames and 2500 ms become 110250.
        p.w.WriteUInt32(4011, 8000);
        p.w.EndContainer(4000);
        p.w.BeginContainer(4000);
        p.w.WriteText(4001, "old sound");
        p.w.WriteUInt64(4003, 1000);
        p.w.WriteUInt64(4004, 2000);
        p.w.WriteUInt64(4007, 44100);
        p.w.WriteUInt64(4008, 88200);
        p.w.WriteUInt32(4011, 44100);
        // The sound overrides the stored frames, end and rate. The start of 1000 ms becomes 22050
        // frames at 22050 Hz, the end 22050 + 11025 = 33075, and that end is 1500 ms rather than
        // the stored 2000.
        WriteOldRegionSound(p.w, 22050, 11025);
        p.w.EndContainer(4000);
        p.w.EndContainer(1002);
        p.Close();
    }
    KRProject loaded;
    ASSERT_EQ(Load(loaded, path_), kProjectWritten);
    ASSERT_EQ(loaded.regions.size(), 2u);
    const RegionNode& ms = loaded.regions.front();
    EXPECT_EQ(ms.colourId, 137);
    EXPECT_EQ(ms.rate, 44100u) << "no sound: 44100";
    EXPECT_EQ(ms.start, 66150);
    EXPECT_EQ(ms.end, 110250);
    const RegionNode& old = loaded.regions.back();
    EXPECT_EQ(old.rate, 22050u);
    EXPECT_EQ(old.start, 22050);
    EXPECT_EQ(old.end, 22050 + 11025);
    EXPECT_EQ(old.endMilliseconds, 1500);
    // Neither region stores an id, so the reader has to give them different ones.
    EXPECT_NE(ms.id, old.id);
}

TEST_F(ProjectReaderTest, AnOldRegionSoundAtTheEndOfTheTimeRangeHoldsItsEndThere)
{
    // A damaged region starts at the last millisecond there is; its old sound
    // of another rate moves it to frames and adds the sound's length.
    {
        HandMadeProject p(path_);
        p.w.BeginContainer(1002);
        p.w.BeginContainer(4000);
        p.w.WriteText(4001, "far");
        p.w.WriteUInt64(4003, uint64_t(std::numeric_limits<int64_t>::max()));
        p.w.WriteUInt64(4004, uint64_t(std::numeric_limits<int64_t>::max()));
        p.w.WriteUInt32(4011, 44100);
        WriteOldRegionSound(p.w, 22050, 49);
        p.w.EndContainer(4000);
        p.w.EndContainer(1002);
        p.Close();
    }
    KRProject loaded;
    ASSERT_EQ(Load(loaded, path_), kProjectWritten);
    ASSERT_EQ(loaded.regions.size(), 1u);
    const RegionNode& r = loaded.regions.front();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(r.rate, 22050u);
    // The start in frames would be about 22 times the largest 64-bit value, so it is held at the
    // maximum before the 49 frames are added.
    EXPECT_EQ(r.start, kMax);
    EXPECT_EQ(r.end, kMax) << "start + 49 frames, held to the range";
    // End x 1000 does not fit 64 bits, so the exact figure comes out only if the conversion avoids
    // that overflow.
    EXPECT_EQ(r.endMilliseconds, 418293516410647428) << "floor(end x 1000 / 22050)";
}

TEST_F(ProjectReaderTest, ACancelledLoadEndsWithOne)
{
    KREditDocumentPtr a = MakeDocument("cancel", {1, 2, 3}, 1);
    project_.AddDocument(a, true);
    ASSERT_EQ(Save(project_, path_, false), kProjectWritten);
    RecordingTask task;
    // The third query cancels, so the load of even this one small document must ask at least three
    // times.
    task.cancelAt = 2;
    KRProject loaded;
    EXPECT_EQ(Load(loaded, path_, false, &task), kProjectCancelled);
    // Cancelling has its own result and, unlike a damaged file, shows no message.
    EXPECT_TRUE(task.messages.empty());
}

// ---------------------------------------------------------------------------
// The older byte layout.

class Bytes
{
public:
    // The writers return the object itself, so a record can be chained in the order of its fields.
    Bytes& U8(unsigned v)
    {
        s.push_back(char(v));
        return *this;
    }
    Bytes& U16(unsigned v) { return Le(v, 2); }
    Bytes& U32(uint32_t v) { return Le(v, 4); }
    Bytes& I64(int64_t v) { return Le(uint64_t(v), 8); }
    Bytes& F32(float f)
    {
        uint32_t bits;
        // Copies the float's bits unchanged, so they are written as a 32-bit number in the same
        // byte order as the integers.
        memcpy(&bits, &f, 4);
        return U32(bits);
    }
    // A text shorter than 255 bytes has a one-byte length; otherwise the byte 255 comes first and
    // a 32-bit length follows. With escaped set a short text takes the long form too, which a
    // reader must also accept.
    Bytes& Str(const std::string& text, bool escaped = false)
    {
        if (escaped || text.size() >= 255)
            U8(255).U32(uint32_t(text.size()));
        else
            U8(unsigned(text.size()));
        s += text;
        return *this;
    }
    Bytes& Fixed(const std::string& text)
    {
        // The field is 260 bytes whatever the text. Copying at most 259 of them leaves a zero at
        // the end.
        std::string field(260, '\0');
        memcpy(field.data(), text.data(), std::min<size_t>(text.size(), 259));
        s += field;
        return *this;
    }
    // The narrow form keeps the sign: -2 is written as FE FF FF FF, and the reader must extend it
    // to 64 bits to get -2 back.
    Bytes& Pos(int64_t v, bool wide) { return wide ? I64(v) : U32(uint32_t(int32_t(v))); }
    // Low byte first, independent of the machine: 1000 in four bytes is E8 03 00 00.
    Bytes& Le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            s.push_back(char(v >> (8 * i)));
        return *this;
    }
    std::string s;
};

TEST_F(ProjectReaderTest, LegacyVersionsOneToSixLoad)
{
    struct Case
    {
        int version;
        // Versions 1 to 4 have integer samples and 32-bit positions, version 5 has floats and
        // 64-bit positions. Version 6 states both itself, so it is tried with mixed settings.
        bool floatAudio, wide;
    };
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, false, false}, {4, false, false},
                          {5, true, true},   {6, true, false},  {6, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.floatAudio ? " float" : "") +
                     (c.wide ? " wide" : ""));
        Bytes b;
        b.U8(unsigned(c.version));
        if (c.version == 6)
            b.U8(c.floatAudio).U8(c.wide);
        b.U8(1);
        const std::string path = "/music/Take One.wav";
        if (c.version == 1)
            b.Fixed(path).Fixed("ignored");
        else
            b.Str(path, true); // the escaped length form
        // 2^33 needs more than 32 bits, so a wide position that was cut short would read as 0 and
        // fail the check.
        const int64_t big = c.wide ? (int64_t(1) << 33) : 7;
        // The order is cursor, selection start, selection end, view start and view end.
        b.Pos(-2, c.wide).Pos(3, c.wide).Pos(big, c.wide).Pos(0, c.wide).Pos(4, c.wide);
        // Version 4 added two bytes here, the first of which comes back as the document's modified
        // mark.
        if (c.version >= 4)
            b.U8(1).U8(0);
        if (c.version >= 2) {
            // The number of bookmarks takes four bytes in version 6 and one byte before it.
            c.version == 6 ? b.U32(1) : b.U8(1);
            b.Str("Intro").Str("Take One.wav");
            // Version 2 stores a bookmark's time in milliseconds, later versions its frame
            // position, a rate and an id. Both forms mean the same place: 500 ms at 48000 Hz is
            // frame 24000.
            if (c.version <= 2)
                b.U32(500);
            else
                b.Pos(24000, c.wide).U32(48000).U32(9);
            b.U8(0).U32(1234567);
        }
        // The sound: 48 kHz stereo, two frames.
        b.U32(48000).U8(2);
        if (c.floatAudio)
            b.I64(2).F32(0.25f).F32(-0.5f).F32(1.0f).F32(0.0f);
        else
            b.U32(2).U32(uint32_t(262144)).U32(uint32_t(-524287)).U32(524287).U32(0);
        if (c.version == 1) {
            // Version 1 lists its bookmarks apart from the documents. The first one matches
            // /music/Take One.wav by file name despite the other folder, the backslashes and the
            // capitals; the second names a file that is not in the project and is dropped.
            b.U8(0).U8(2);
            b.Fixed("Global").Fixed("c:\\old\\TAKE ONE.WAV").U32(1000).U8(1).U32(5);
            b.Fixed("Elsewhere").Fixed("other.wav").U32(10).U8(1).U32(5);
        }
        // One region, read past.
        b.U8(1);
        if (c.version == 1)
            b.Fixed("Region").Fixed("/music/Take One.wav");
        else
            b.Str("Region").Str("Take One.wav");
        b.Pos(0, c.wide).Pos(1, c.wide);
        // The region has a sound of its own, so the reader must work out the length of that as
        // well in order to skip the region.
        b.U32(48000).U8(1);
        if (c.floatAudio)
            b.I64(1).F32(0.1f);
        else
            b.U32(1).U32(5);
        WriteBytes(path_, b.s);

        KRProject loaded;
        ASSERT_EQ(Load(loaded, path_), kProjectWritten);
        EXPECT_EQ(loaded.path, path_);
        EXPECT_FALSE(loaded.modified);
        EXPECT_TRUE(loaded.regions.empty());
        ASSERT_EQ(loaded.documents.size(), 1u);
        const KREditDocument& d = *loaded.documents[0];
        EXPECT_EQ(d.path, path);
        EXPECT_EQ(d.cursor, -2);
        EXPECT_EQ(d.selectionStart, 3);
        EXPECT_EQ(d.selectionEnd, big);
        EXPECT_EQ(d.viewEnd, 4);
        EXPECT_EQ(d.modified, c.version >= 4 ? 1 : 0);
        EXPECT_EQ(d.sound.GetRate(), 48000);
        EXPECT_EQ(d.sound.GetChannels(), 2);
        const std::vector<float> samples = Samples(d.sound);
        ASSERT_EQ(samples.size(), 4u);
        // Integer samples are divided by 524287: -524287 gives -1, and 262144 gives slightly more
        // than 0.5, hence the small tolerance.
        const float expected[] = {c.floatAudio ? 0.25f : float(262144.0 / 524287.0),
                                  c.floatAudio ? -0.5f : -1.0f, 1.0f, 0.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(samples[size_t(i)], expected[i], 1e-6) << i;
        ASSERT_EQ(d.bookmarks.size(), 1u) << "version 1's global bookmark goes by file name, case ignored";
        const BookmarkNode& mark = d.bookmarks.front();
        if (c.version == 1) {
            EXPECT_EQ(mark.name, "Global");
            EXPECT_EQ(mark.milliseconds, 1000);
            // The file gives just 1000 ms; the frame comes from the document's rate, 1000 x 48000
            // / 1000.
            EXPECT_EQ(mark.position, 48000);
        } else if (c.version == 2) {
            EXPECT_EQ(mark.milliseconds, 500);
            EXPECT_EQ(mark.position, 24000);
        } else {
            EXPECT_EQ(mark.name, "Intro");
            EXPECT_EQ(mark.id, 9u);
            EXPECT_EQ(mark.position, 24000);
            EXPECT_EQ(mark.milliseconds, 500);
            EXPECT_EQ(mark.shown, 0);
        }
    }
}

TEST_F(ProjectReaderTest, ALegacyAutoSaveReadsEditListsAndTheTrailingPath)
{
    LCutListAudio take;
    MakeTake(100, &take);
    const uint16_t id = take.GetSegments().front().id;
    const uint16_t before = GetCacheUseCount(id);
    Bytes b;
    b.U8(6).U8(1).U8(1).U8(1).Str("/music/a.wav");
    for (int i = 0; i < 5; ++i)
        b.I64(0);
    b.U8(0).U8(0).U32(0);
    // In an auto-save the sound is a list of pieces that name caches, here two, instead of the
    // samples themselves.
    b.U32(44100).U8(1).U8(0).U32(2);
    b.U16(id).I64(60).F32(1.0f).I64(10);
    // 0xFFFF names no cache, so this piece adds length without a use count: 60 + 5 frames give the
    // 65 expected below.
    b.U16(0xFFFF).I64(5).F32(1.0f).I64(0);
    // After the count of regions, here none, an auto-save ends with the path of the project it
    // belongs to.
    b.U8(0).Str("/projects/real.krp");
    WriteBytes(path_, b.s);
    KRProject loaded;
    ASSERT_EQ(Load(loaded, path_, true), kProjectWritten);
    EXPECT_EQ(loaded.path, "/projects/real.krp");
    ASSERT_EQ(loaded.documents.size(), 1u);
    EXPECT_EQ(loaded.documents[0]->sound.GetLength(), 65);
    EXPECT_EQ(GetCacheUseCount(id), before + 1);
    EXPECT_TRUE(loaded.modified) << "an auto-save keeps the modified mark";
}

TEST_F(ProjectReaderTest, LegacyFilesThatCannotBeReadFail)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // Set for the rows whose message is checked; the other rows just have to fail without
        // making a cache file.
        bool versionText;
    };
    Bytes huge;
    // A version-6 file of 200 bytes whose sound claims 2^31 frames.
    huge.U8(6).U8(1).U8(0).U8(1).Str("/a.wav");
    for (int i = 0; i < 5; ++i)
        huge.U32(0);
    // Stereo floats take 8 bytes a frame, so the claimed sound would need 16 GiB. The reader has
    // to compare the claim with the file's size before it makes room or renders.
    huge.U8(0).U8(0).U32(0).U32(44100).U8(2).I64(int64_t(1) << 31);
    huge.s.resize(200, '\0');
    Bytes manyMarks;
    manyMarks.U8(6).U8(1).U8(1).U8(1).Str("/a.wav");
    for (int i = 0; i < 5; ++i)
        manyMarks.I64(0);
    // Announces almost 2^32 bookmarks, and the file ends right after the count.
    manyMarks.U8(0).U8(0).U32(0xFFFFFFF0u);
    Bytes longString;
    // Uses the long form to claim about 2 GB of text, with a few bytes behind it.
    longString.U8(3).U8(1).U8(255).U32(0x7FFFFFFF).Str("short");
    Bytes cut;
    // Ends after the first of the five positions.
    cut.U8(6).U8(1).U8(1).U8(1).Str("/a.wav").I64(0);
    // The version rows build their first byte separately, because a literal that starts with a
    // zero byte would be taken as an empty string.
    const Case cases[] = {
        {"version 0", std::string(1, '\0') + "rest", true},
        {"version 7", std::string(1, '\7') + "rest", true},
        {"another SDF type", std::string("lsdf\1\0\x0b\0\0\0\1\0", 12), true},
        {"2^31 frames in 200 bytes", huge.s, false},
        {"bookmark count beyond the file", manyMarks.s, false},
        {"string longer than the file", longString.s, false},
        {"short record", cut.s, false},
    };
    for (const Case& c : cases) {
        WriteBytes(path_, c.bytes);
        RecordingTask task;
        KRProject loaded;
        // Counted before the load, since caches of earlier work may already lie in the folder.
        const int caches = CacheFileCount();
        EXPECT_EQ(Load(loaded, path_, false, &task), kProjectFailed) << c.what;
        EXPECT_EQ(CacheFileCount(), caches) << c.what << ": nothing was rendered";
        if (c.versionText) {
            ASSERT_EQ(task.messages.size(), 1u) << c.what;
            EXPECT_EQ(
                task.messages[0],
                "This file does not have the same version as this version of Klangor or it is corrupted.");
        }
    }
}

TEST_F(ProjectReaderTest, AMissingFileFailsWithoutAMessage)
{
    RecordingTask task;
    KRProject loaded;
    EXPECT_EQ(Load(loaded, root_ + "/none.krp", false, &task), kProjectFailed);
    // The caller learns of a missing file from the result alone, whereas a wrong version also
    // brings a message.
    EXPECT_TRUE(task.messages.empty());
}

TEST(ProjectTimes, ConvertByTheRateAndHoldHostileValuesToTheRange)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // Expected figures: floor(value x 1000 / rate) and floor(ms x rate / 1000), clamped.
    struct Case
    {
        // Results are rounded down: 1 frame at rate 3 is 333.3 ms and gives 333. A rate of 0 gives
        // 0 instead of a division by zero, and a result too large for 64 bits is held at the
        // limit.
        int64_t frames, rate, ms;
    } toMs[] = {
        {44100, 44100, 1000},
        {22050, 44100, 500},
        {1, 3, 333},
        {kMax - 1, kMax, 999},
        {262171057489711120, 1, kMax}, // a project file's hostile bookmark
        {kMin, 1, kMin},
        {5, 0, 0},
    };
    for (const Case& c : toMs)
        EXPECT_EQ(ProjectMillisecondsFromFrames(c.frames, c.rate), c.ms) << c.frames << " / " << c.rate;
    struct Back
    {
        // The way back follows the same rules: 1500 ms at 44100 give 66150 frames, both ends of
        // the range stay where they are, and a rate of 0 gives 0.
        int64_t ms, rate, frames;
    } toFrames[] = {
        {1000, 44100, 44100}, {1500, 44100, 66150}, {kMax, 44100, kMax}, {kMin, 44100, kMin}, {7, 0, 0},
    };
    for (const Back& c : toFrames)
        EXPECT_EQ(ProjectFramesFromMilliseconds(c.ms, c.rate), c.frames) << c.ms << " at " << c.rate;
}

} // namespace
