// The project writer over real documents (sox-made WAVs rendered into real
// caches), read back with the SDF reader.

#include "editor/projects/project_writer.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/threads/task_context.h"
#include "editor/files/file_names.h"
#include "tests/editor/projects/project_tree.h"
#include "tests/editor/filewindow/document_fixture.h"

#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A task context that records what the writer shows and can cancel at a
// chosen test, or run a step (a handler) at a chosen progress report.
class RecordingTask : public LNullTaskContext
{
public:
    // Lets cancelAt tests pass and cancels from the next one on: 0 cancels at the first test, 3 at
    // the fourth. At -1 the first operand is false, so nothing is counted.
    bool IsCancelled() override { return cancelAt >= 0 && ++tests > cancelAt; }
    void SetStatusText(const char* text, int) override { texts.push_back(text); }
    // The fraction is stored before the handler runs, because a handler may read progress.back()
    // to see which report it was called for.
    void SetProgress(double fraction) override
    {
        progress.push_back(fraction);
        if (onProgress)
            onProgress();
    }
    int cancelAt = -1;
    int tests = 0;
    std::vector<std::string> texts;
    std::vector<double> progress;
    std::function<void()> onProgress;
};

// Containers of documents, as the main window's walk hands them over.
class ListWalk : public KRProjectWindowWalk
{
public:
    void LockWindows() override { ++locks; }
    void UnlockWindows() override { ++unlocks; }
    size_t ContainerCount() override { return containers.size(); }
    size_t WindowCount(size_t c) override { return containers[c].size(); }
    KREditDocumentPtr DocumentAt(size_t c, size_t w) override
    {
        // A closing window still counts in WindowCount but yields a null document, so closing one
        // in mid-save leaves the indices of the others unchanged.
        return containers[c][w].closing ? KREditDocumentPtr() : containers[c][w].document;
    }
    struct Window
    {
        KREditDocumentPtr document;
        bool closing = false;
    };
    std::vector<std::vector<Window>> containers;
    int locks = 0, unlocks = 0;
};

// Owns what a save request points at. Tests fill project_ and walk_, mostly through Add, call
// Save, then read path_ back. The request holds plain pointers to both members, so they must stay
// in place during the call.
class ProjectWriterTest : public DocumentFixture
{
protected:
    // frames of a sox sine at 44100 Hz with the given channels, as a document.
    KREditDocumentPtr MakeDocument(const char* name, int channels, double seconds)
    {
        const std::string wav = root_ + "/" + name + ".wav";
        // In stereo the two sines give each channel its own pitch, so samples written in the wrong
        // channel order would not match. Error output is discarded, so a missing sox shows up as a
        // non-zero status.
        std::string command = "sox -V1 -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + wav + "' synth " +
                              std::to_string(seconds) + " sine 440 sine 660 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        LCutListAudio sound;
        // The WAV is rendered into a cache first and the document is then built over that cut
        // list. The document still gets the WAV's path, which lets a test pass the same source to
        // SoxFloats.
        EXPECT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
        KREditDocumentPtr doc = KREditDocumentPtr::Adopt(new KREditDocument(wav.c_str(), sound));
        return doc;
    }
    // The WAV's samples as 32-bit floats, converted by sox.
    std::string SoxFloats(const std::string& wav)
    {
        const std::string raw = wav + ".f32";
        std::string command = "sox -V1 '" + wav + "' -t raw -e floating-point -b 32 -L '" + raw + "' 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0);
        return ReadProjectBytes(raw);
    }
    int Save(bool autoSave, LTaskContext* task = nullptr)
    {
        KRProjectSaveRequest request;
        request.path = path_;
        request.project = &project_;
        request.windows = &walk_;
        request.autoSave = autoSave;
        return WriteProjectFile(task, request);
    }
    void Add(size_t container, const KREditDocumentPtr& doc)
    {
        // Containers are created up to the index asked for, so Add(1, doc) on an empty walk leaves
        // container 0 present and empty.
        if (walk_.containers.size() <= container)
            walk_.containers.resize(container + 1);
        walk_.containers[container].push_back({doc, false});
        project_.AddDocument(doc, true);
    }

    void SetUp() override
    {
        DocumentFixture::SetUp();
        path_ = root_ + "/song.krp";
    }
    void TearDown() override
    {
        // Drops the references held by the walk and the project while the base fixture is still
        // set up; the base teardown comes last, mirroring SetUp.
        walk_.containers.clear();
        project_ = KRProject();
        DocumentFixture::TearDown();
    }

    std::string path_;
    KRProject project_;
    ListWalk walk_;
};

TEST_F(ProjectWriterTest, AFullSaveHasTheHeaderTrailerAndRecordOrderAndEmbedsTheSamples)
{
    KREditDocumentPtr a = MakeDocument("first", 2, 2.0);
    KREditDocumentPtr b = MakeDocument("second", 1, 0.5);
    // Each position gets a different value, so a field written under another's id shows up in the
    // comparisons below.
    a->cursor = 1000;
    a->selectionStart = 2000;
    a->selectionEnd = 3000;
    a->viewStart = 10;
    a->viewEnd = 88200;
    a->AddBookmark("Verse", 4410);
    Add(0, a);
    Add(1, b);
    project_.regionsModified = true;
    project_.settingsModified = true;

    ASSERT_EQ(Save(false), kProjectWritten);

    const std::string bytes = ReadProjectBytes(path_);
    // Twelve header bytes and four trailer bytes must fit. Stopping here also keeps size() - 4
    // below from wrapping around on an empty or tiny file.
    ASSERT_GT(bytes.size(), 16u);
    const unsigned char header[] = {0x6c, 0x73, 0x64, 0x66, 0x01, 0x00, 0x1a, 0x00, 0x00, 0x00, 0x07, 0x00};
    // The explicit length of 12 matters because the array contains zero bytes, at which a C-string
    // constructor would stop.
    EXPECT_EQ(bytes.substr(0, 12), std::string(reinterpret_cast<const char*>(header), 12));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "lsdf");

    ProjectChunk root = ReadProjectTree(path_);
    EXPECT_EQ(root.Ids(), (std::vector<uint16_t>{1001, 1002, 1010, 3009}));
    const ProjectChunk* files = root.Child(1001);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->Ids(), (std::vector<uint16_t>{2000, 2000}));
    const ProjectChunk& first = files->children[0];
    // Order is checked here, not just presence. The sound comes as 2010 with its samples; an
    // auto-save puts an edit list under 2009 in the same place.
    EXPECT_EQ(first.Ids(), (std::vector<uint16_t>{2001, 2012, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2011,
                                                  2010, 5001}));
    EXPECT_EQ(first.Child(2001)->Text(), a->path);
    // Containers are numbered into the group index.
    EXPECT_EQ(first.Child(2012)->U64(), 0u);
    EXPECT_EQ(files->children[1].Child(2012)->U64(), 1u);
    EXPECT_EQ(first.Child(2002)->U64(), 1000u);
    EXPECT_EQ(first.Child(2003)->U64(), 2000u);
    EXPECT_EQ(first.Child(2004)->U64(), 3000u);
    EXPECT_EQ(first.Child(2005)->U64(), 10u);
    EXPECT_EQ(first.Child(2006)->U64(), 88200u);
    EXPECT_EQ(first.Child(2007)->U64(), 1u);
    EXPECT_EQ(first.Child(2008)->U64(), 0u) << "a full save writes the project flag clear";

    const ProjectChunk* marks = first.Child(2011);
    ASSERT_EQ(marks->Ids(), (std::vector<uint16_t>{3000}));
    const ProjectChunk& mark = marks->children[0];
    EXPECT_EQ(mark.Ids(), (std::vector<uint16_t>{3001, 3002, 3003, 3004, 3005, 3006, 3007}));
    EXPECT_EQ(mark.Child(3001)->Text(), "Verse");
    EXPECT_EQ(mark.Child(3003)->U64(), 4410u);
    EXPECT_EQ(mark.Child(3007)->type, kSDFEightBytes);
    EXPECT_EQ(int64_t(mark.Child(3007)->U64()), a->bookmarks.front().creationTime);

    const ProjectChunk* sound = first.Child(2010);
    EXPECT_EQ(sound->Ids(), (std::vector<uint16_t>{8192, 8193, 8201, 8202}));
    EXPECT_EQ(sound->Child(8192)->U64(), 44100u);
    EXPECT_EQ(sound->Child(8193)->U64(), 2u);
    EXPECT_EQ(sound->Child(8201)->U64(), 88200u);
    // 2 s of stereo at 44.1 kHz: 88200 frames x 2 channels x 4 bytes.
    ASSERT_EQ(sound->Child(8202)->data.size(), 705600u);
    const std::string sox = SoxFloats(a->path);
    ASSERT_EQ(sox.size(), 705600u);
    const float* ours = reinterpret_cast<const float*>(sound->Child(8202)->data.data());
    const float* theirs = reinterpret_cast<const float*>(sox.data());
    // The tolerance is a little over one 16-bit step: 1/32768 is about 3.05e-5, so one step of
    // difference passes and two, about 6.1e-5, fail. ASSERT stops at the first mismatch instead of
    // reporting up to 176400.
    for (size_t i = 0; i < 705600 / 4; ++i)
        ASSERT_NEAR(ours[i], theirs[i], 5e-5) << "sample " << i;

    // The flags of a full save.
    EXPECT_EQ(a->projectModified, 0);
    EXPECT_EQ(b->projectModified, 0);
    EXPECT_EQ(a->projectIndex, -1);
    EXPECT_FALSE(project_.modified);
    EXPECT_FALSE(project_.regionsModified);
    EXPECT_FALSE(project_.settingsModified);
    EXPECT_EQ(walk_.locks, 1);
    EXPECT_EQ(walk_.unlocks, 1);
}

TEST_F(ProjectWriterTest, AProjectWithoutDocumentsStillHasItsListsAndSettings)
{
    // Turning this on makes chunk 1010 non-zero, so the check below can tell a written value from
    // a default 0.
    project_.losslessMode = true;
    ASSERT_EQ(Save(false), kProjectWritten);
    ProjectChunk root = ReadProjectTree(path_);
    EXPECT_EQ(root.Ids(), (std::vector<uint16_t>{1001, 1002, 1010, 3009}));
    EXPECT_TRUE(root.Child(1001)->children.empty());
    EXPECT_TRUE(root.Child(1002)->children.empty());
    EXPECT_EQ(root.Child(1010)->U64(), 1u);
    EXPECT_EQ(root.Child(3009)->U64(), 0u);
}

TEST_F(ProjectWriterTest, TheBookmarkListFlagNeedsBookmarksAndAShownList)
{
    struct Case
    {
        bool bookmark;
        bool shown;
        uint64_t expected;
    } cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
    KREditDocumentPtr a = MakeDocument("marks", 1, 0.1);
    Add(0, a);
    for (const Case& c : cases) {
        // The document is reused for each row, so the bookmark of an earlier row has to go before
        // this row is set up.
        a->bookmarks.clear();
        if (c.bookmark)
            a->AddBookmark("B", 10);
        project_.bookmarkListShown = c.shown;
        ASSERT_EQ(Save(false), kProjectWritten);
        EXPECT_EQ(ReadProjectTree(path_).Child(3009)->U64(), c.expected) << c.bookmark << c.shown;
    }
}

TEST_F(ProjectWriterTest, AnAutoSaveStoresEditListsAndThePathAndChangesNoFlag)
{
    KREditDocumentPtr a = MakeDocument("take", 1, 0.25);
    // A second segment far into a cache, with a gain, whose positions pass 32 bits.
    LCutListSegment far = a->sound.GetSegments().front();
    // 2^32 + 5 needs more than 32 bits, and its low half is 5. Chunks 8199 and 8200 must therefore
    // hold the full offset and length, while 8195 and 8196 hold just 5 and 7. The copied segment
    // keeps the id of the front one.
    far.offset = (int64_t(1) << 32) + 5;
    far.length = (int64_t(1) << 32) + 7;
    far.gain = 0.3f;
    a->sound.AppendSegment(far);
    Add(0, a);
    // Differs from path_, the file being written, so chunk 1003 can be seen to carry the project's
    // own path.
    project_.path = "/somewhere/real.krp";
    project_.modified = true;
    project_.regionsModified = true;
    project_.settingsModified = true;

    ASSERT_EQ(Save(true), kProjectWritten);
    ProjectChunk root = ReadProjectTree(path_);
    EXPECT_EQ(root.Ids(), (std::vector<uint16_t>{1001, 1002, 1003, 1010, 3009}));
    EXPECT_EQ(root.Child(1003)->Text(), "/somewhere/real.krp");
    const ProjectChunk& record = root.Child(1001)->children[0];
    EXPECT_EQ(record.Ids(), (std::vector<uint16_t>{2001, 2012, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2011,
                                                   2009, 5001}));
    EXPECT_EQ(record.Child(2008)->U64(), 1u);
    const ProjectChunk* list = record.Child(2009);
    EXPECT_EQ(list->Ids(), (std::vector<uint16_t>{8192, 8193, 4096, 4096}));
    // Sample rate and channel count precede the segments, so index 2 is the rendered segment and
    // index 3 the appended one.
    const ProjectChunk& seg = list->children[3];
    EXPECT_EQ(seg.Ids(), (std::vector<uint16_t>{8194, 8199, 8200, 8195, 8196, 8198, 8197}));
    EXPECT_EQ(seg.Child(8194)->U64(), far.id);
    EXPECT_EQ(seg.Child(8199)->U64(), (uint64_t(1) << 32) + 5);
    EXPECT_EQ(seg.Child(8200)->U64(), (uint64_t(1) << 32) + 7);
    EXPECT_EQ(seg.Child(8195)->U64(), 5u);
    EXPECT_EQ(seg.Child(8196)->U64(), 7u);
    float gain;
    memcpy(&gain, seg.Child(8198)->data.data(), 4);
    EXPECT_EQ(gain, 0.3f);
    // The same gain in fixed point with 24 fractional bits: 0.3f is slightly above 0.3 and gives
    // 5033165, where the double 0.3 would floor to 5033164. A gain of 1 gives 16777216, as checked
    // for the first segment.
    EXPECT_EQ(seg.Child(8197)->U64(), uint64_t(std::floor(double(0.3f) * 16777216.0)));
    const ProjectChunk& whole = list->children[2];
    EXPECT_EQ(whole.Child(8197)->U64(), 16777216u);
    EXPECT_EQ(whole.Child(8200)->U64(), uint64_t(a->sound.GetSegments().front().length));

    EXPECT_EQ(a->projectModified, 1);
    EXPECT_TRUE(project_.modified);
    EXPECT_TRUE(project_.regionsModified);
    EXPECT_TRUE(project_.settingsModified);
}

TEST_F(ProjectWriterTest, RegionsAreWrittenWithBothUnitsAttributeAndKind)
{
    RegionNode r;
    r.name = "Intro";
    r.fileName = "take.wav";
    // Frames and milliseconds agree at 44100 Hz: 4410 frames are 100 ms and 88200 frames are 2000
    // ms. Both pairs are set by hand and must reach separate chunks, milliseconds in 4003 and
    // 4004, frames in 4007 and 4008.
    r.start = 4410;
    r.end = 88200;
    r.rate = 44100;
    r.startMilliseconds = 100;
    r.endMilliseconds = 2000;
    r.colourId = 137;
    r.value2 = 2;
    project_.regions.push_back(r);
    RecordingTask task;
    ASSERT_EQ(Save(false, &task), kProjectWritten);
    // Kept in a named variable because Child returns pointers into the tree, which would dangle if
    // the tree were a temporary.
    const ProjectChunk tree = ReadProjectTree(path_);
    const ProjectChunk* regions = tree.Child(1002);
    ASSERT_EQ(regions->Ids(), (std::vector<uint16_t>{4000}));
    const ProjectChunk& n = regions->children[0];
    EXPECT_EQ(n.Ids(), (std::vector<uint16_t>{4001, 4002, 4003, 4004, 4007, 4008, 4011, 4009, 4010}));
    EXPECT_EQ(n.Child(4001)->Text(), "Intro");
    EXPECT_EQ(n.Child(4002)->Text(), "take.wav");
    EXPECT_EQ(n.Child(4003)->U64(), 100u);
    EXPECT_EQ(n.Child(4004)->U64(), 2000u);
    EXPECT_EQ(n.Child(4007)->U64(), 4410u);
    EXPECT_EQ(n.Child(4008)->U64(), 88200u);
    EXPECT_EQ(n.Child(4011)->U64(), 44100u);
    EXPECT_EQ(n.Child(4009)->U64(), 137u);
    EXPECT_EQ(n.Child(4010)->U64(), 2u);
    EXPECT_NE(std::find(task.texts.begin(), task.texts.end(), "Saving region: Intro"), task.texts.end());
    EXPECT_NE(std::find(task.texts.begin(), task.texts.end(), "Saving regions..."), task.texts.end());
}

TEST_F(ProjectWriterTest, KeptChunksGoBackToTheirPlaces)
{
    // The single data byte is derived from the id, 7101 giving 189, so a payload attached to the
    // wrong chunk can be told apart.
    auto kept = [](uint16_t id, int32_t order) {
        LSDFUnknownChunk c;
        c.id = id;
        c.type = kSDFByte;
        c.data = {uint8_t(id & 0xFF)};
        c.order = order;
        return c;
    };
    // Read as: 7000 first, 1001, 7001, 1002, ..., 7002 last.
    project_.keptRoot = {kept(7000, 0), kept(7001, 2), kept(7002, 9)};
    // Orders 1 and 3 leave place 2 for 7001 between the two lists. 7002, at 9, comes after even
    // 1010 and 3009, for which no order is set here.
    project_.fileListOrder = 1;
    project_.regionListOrder = 3;
    KREditDocumentPtr a = MakeDocument("kept", 1, 0.1);
    // In the record: 7100 before everything, 7101 between 2003 (read at 4) and 2004 (read at 6).
    a->keptProjectChunks = {kept(7100, 0), kept(7101, 5)};
    a->chunkOrder[kProjectOrderSelectionStart] = 4;
    a->chunkOrder[kProjectOrderSelectionEnd] = 6;
    Add(0, a);
    ASSERT_EQ(Save(false), kProjectWritten);
    ProjectChunk root = ReadProjectTree(path_);
    EXPECT_EQ(root.Ids(), (std::vector<uint16_t>{7000, 1001, 7001, 1002, 1010, 3009, 7002}));
    const ProjectChunk& record = root.Child(1001)->children[0];
    EXPECT_EQ(record.Ids(), (std::vector<uint16_t>{7100, 2001, 2012, 2002, 2003, 7101, 2004, 2005, 2006, 2007, 2008,
                                                   2011, 2010, 5001}));
    EXPECT_EQ(record.Child(7101)->data, (std::vector<uint8_t>{uint8_t(7101 & 0xFF)}));
}

TEST_F(ProjectWriterTest, TagsAreWrittenInTheirThreeForms)
{
    KREditDocumentPtr a = MakeDocument("tagged", 1, 0.1);
    // A picture copied into the set's own folder.
    const std::string picture = root_ + "/cover.png";
    {
        // The braces close the stream, and so flush it, before AddFileCopy is given the picture.
        // Since 7 is odd, the pattern passes through all 256 byte values, zero included, which
        // would expose any handling of the data as text.
        std::ofstream out(picture, std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            out.put(char(i * 7));
    }
    ASSERT_TRUE(a->tags.AddFileCopy("Picture/0", picture.c_str()));
    const std::string folder = a->tags.PictureFolder();
    // A one-chunk file as the reader keeps an unknown tag entry chunk.
    const std::string chunkFile = root_ + "/kept.ftdchunk";
    {
        LFileHandle f(open(chunkFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&f, kSDFTypeEmbeddedFile, kSDFFlagsDefault));
        ASSERT_TRUE(w.WriteUInt32(77, 0xDEADBEEF));
        ASSERT_TRUE(w.Close());
    }
    a->tags.Set("Artist", "Someone");
    // The sdf/ prefix marks a value that names a chunk file: the saved key loses the prefix, and
    // the file's chunk stands where a text value would be.
    a->tags.Set("sdf/Odd", chunkFile.c_str());
    // Values that only look like files of the folder stay text.
    a->tags.Set("Deeper", (folder + "/sub/x.png").c_str());
    // This value and the one before begin with the folder's path, so a plain prefix test would
    // take them for pictures. One lies in a subfolder and the other climbs out with "..", and both
    // must be stored as text.
    a->tags.Set("Escape", (folder + "/../cover.png").c_str());
    Add(0, a);
    ASSERT_EQ(Save(false), kProjectWritten);

    const ProjectChunk tree = ReadProjectTree(path_);
    const ProjectChunk* tags = tree.Child(1001)->children[0].Child(5001);
    ASSERT_NE(tags, nullptr);
    // Ascending byte order of the keys.
    std::vector<std::string> keys;
    for (const ProjectChunk& e : tags->children) {
        ASSERT_EQ(e.id, 101);
        ASSERT_FALSE(e.children.empty());
        EXPECT_EQ(e.children[0].id, 1) << "the key comes first";
        keys.push_back(e.children[0].Text());
    }
    // The order follows the full key: sdf/Odd comes after Picture/0 because lower-case s sorts
    // after upper-case P, though it is stored as Odd. Sorting the stripped names would put Odd
    // before Picture/0.
    EXPECT_EQ(keys, (std::vector<std::string>{"Artist", "Deeper", "Escape", "Picture/0", "Odd"}));
    EXPECT_EQ(tags->children[0].Child(2)->Text(), "Someone");
    EXPECT_EQ(tags->children[1].Child(2)->Text(), folder + "/sub/x.png");
    EXPECT_EQ(tags->children[2].Child(2)->Text(), folder + "/../cover.png");
    // An embedded picture takes child 3 in place of the text in child 2. Inside it, 1 is the
    // extension with its dot and 2 the bytes.
    const ProjectChunk* file = tags->children[3].Child(3);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Child(1)->Text(), ".png");
    const std::string content = ReadProjectBytes(picture);
    EXPECT_EQ(std::string(file->Child(2)->data.begin(), file->Child(2)->data.end()), content);
    const ProjectChunk& odd = tags->children[4];
    ASSERT_EQ(odd.Ids(), (std::vector<uint16_t>{1, 77}));
    EXPECT_EQ(odd.children[1].type, kSDFUInt32);
    EXPECT_EQ(odd.children[1].U64(), 0xDEADBEEFu);
}

// A project save runs the writers' one table: new, replaced and through a
// link, the link kept and the file it names holding the project.
TEST_F(ProjectWriterTest, ASaveFollowsTheFileModeRule)
{
    Add(0, MakeDocument("moded", 1, 0.2));
    ExpectFileModeRule([&](int n) { return root_ + "/mode" + std::to_string(n) + ".krp"; },
                       [&](const std::string& path) {
                           path_ = path;
                           return Save(false) == kProjectWritten;
                       });
}

TEST_F(ProjectWriterTest, FailuresAndCancelsKeepTheFormerProject)
{
    KREditDocumentPtr a = MakeDocument("keep", 2, 1.0);
    Add(0, a);
    ASSERT_EQ(Save(false), kProjectWritten);
    const std::string former = ReadProjectBytes(path_);
    // A changed cursor makes a newly written project differ from the former bytes, so an overwrite
    // cannot pass unnoticed. The flags are set again because the first save cleared them.
    a->cursor = 5;
    a->projectModified = 1;
    project_.modified = true;

    // Each case arranges one failure, through the task or through the document, and names the
    // result it expects. With cancelAt at 3 the fourth test cancels, which by the count below is
    // the second sample block, after writing has begun.
    struct Case
    {
        const char* name;
        std::function<void(RecordingTask*)> arrange;
        int expected;
    } cases[] = {
        // Tests: the file loop, the bookmark-less record, then one per block.
        {"cancel during the sample copy", [](RecordingTask* t) { t->cancelAt = 3; }, kProjectCancelled},
        {"cancel before the first file", [](RecordingTask* t) { t->cancelAt = 0; }, kProjectCancelled},
        {"missing kept-chunk file",
         [&](RecordingTask*) { a->tags.Set("sdf/Gone", (root_ + "/no-such.ftdchunk").c_str()); }, kProjectFailed},
    };
    for (const Case& c : cases) {
        RecordingTask task;
        c.arrange(&task);
        EXPECT_EQ(Save(false, &task), c.expected) << c.name;
        EXPECT_EQ(ReadProjectBytes(path_), former) << c.name;
        // Nothing was saved, so the project is still marked as changed.
        EXPECT_EQ(a->projectModified, 1) << c.name;
        EXPECT_TRUE(project_.modified) << c.name;
        EXPECT_EQ(a->projectIndex, -1) << c.name;
        // Takes the tag out again, so that the missing file of one case cannot fail a later one.
        a->tags.Remove("sdf/Gone");
    }
    // No temporary file was left beside the project.
    std::string listing;
    // The -A option lists names that begin with a dot, which the search for .song depends on. The
    // finished song.krp has no dot before song and does not match.
    FILE* ls = popen(("ls -A '" + root_ + "'").c_str(), "r");
    char line[512];
    while (fgets(line, sizeof line, ls))
        listing += line;
    pclose(ls);
    EXPECT_EQ(listing.find(".song"), std::string::npos) << listing;
}

TEST_F(ProjectWriterTest, AWindowClosedDuringTheSaveIsNotWritten)
{
    KREditDocumentPtr a = MakeDocument("stays", 1, 0.5);
    KREditDocumentPtr b = MakeDocument("goes", 1, 0.5);
    Add(0, a);
    // Both windows sit in one container and both documents are in project_, so leaving out the
    // second has to come from the walk returning null for it.
    Add(0, b);
    RecordingTask task;
    // A handler that runs during the first file's progress closes the second
    // while the walk is locked.
    bool lockedAtClose = false;
    task.onProgress = [&] {
        // Reports of 0 are passed over, so the window closes once the save is under way. The
        // closing test makes the handler act once, so lockedAtClose keeps the value from that
        // moment.
        if (task.progress.back() > 0 && !walk_.containers[0][1].closing) {
            walk_.containers[0][1].closing = true;
            lockedAtClose = walk_.locks == 1 && walk_.unlocks == 0;
        }
    };
    ASSERT_EQ(Save(false, &task), kProjectWritten);
    const ProjectChunk tree = ReadProjectTree(path_);
    const ProjectChunk* files = tree.Child(1001);
    ASSERT_EQ(files->children.size(), 1u);
    EXPECT_EQ(files->children[0].Child(2001)->Text(), a->path);
    EXPECT_NE(std::find(task.texts.begin(), task.texts.end(), "Saving file: 'stays'"), task.texts.end());
    EXPECT_EQ(std::find(task.texts.begin(), task.texts.end(), "Saving file: 'goes'"), task.texts.end());
    EXPECT_EQ(task.texts.front(), "Saving files...");
    EXPECT_TRUE(lockedAtClose);
}

TEST_F(ProjectWriterTest, AnUnwritableFolderFails)
{
    project_.regions.clear();
    // The parent folder does not exist, so no file can be created there. With no documents or
    // regions added, the target path is what makes the save fail.
    path_ = root_ + "/no-folder/x.krp";
    EXPECT_EQ(Save(false), kProjectFailed);
}

} // namespace
