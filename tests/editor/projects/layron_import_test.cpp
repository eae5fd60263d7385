// Layron projects written here with the SDF writer beside a data folder of
// float cache files, imported into a project as each of the three types.

#include "editor/projects/layron_import.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_writer.h"
#include "core/threads/task_context.h"
#include "editor/files/file_names.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes small Layron projects and raw float caches to disk, imports them and examines the
// documents, regions, cache files and messages that result. WriteProject and Cache must come
// before Import, which finds their output through the project path. The imported documents gather
// in project_, so a test that imports repeatedly resets it in between. Clips are written at 1000
// Hz, which makes one frame last one millisecond and keeps the expected figures easy to follow.
class MessageTask : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Reads the whole cut list in one call into frames times channels floats. An empty sound returns
// an empty vector without a read.
std::vector<float> Samples(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    std::vector<float> out(size_t(sound.GetLength()) * sound.GetChannels());
    if (!out.empty())
        source->Read(out.data(), sound.GetLength());
    return out;
}

// A clip's start is in milliseconds of the project but its length is in frames of its cache. At
// the 1000 Hz used here the two add up directly: start 50 with 200 frames ends at 250.
struct ClipSpec
{
    // Matches a TrackSpec by its id, not by its position in the list.
    uint32_t track;
    // Unsigned, so that a test can also write starts beyond the signed 64-bit range.
    uint64_t startMs;
    const char* name;
    uint16_t cacheId;
    uint64_t frames;
};

struct TrackSpec
{
    uint32_t id;
    const char* name;
    uint32_t rate;
    uint32_t channels;
};

class LayronImportTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        path_ = root_ + "/mix.lyrp";
        // The request carries no folder, so the data folder has to be named after the project
        // file, with this ending added.
        data_ = path_ + ".ProjectData";
        ASSERT_EQ(mkdir(data_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        // The documents hold uses of sound caches, so they are let go before the base fixture is
        // torn down.
        project_ = KRProject();
        DocumentFixture::TearDown();
    }
    // A mono float cache file of the data folder.
    void Cache(uint16_t id, const std::vector<float>& samples)
    {
        // The file has no header, just four bytes a sample: 100 samples make 400 bytes. The
        // temporary stream closes at the end of this statement, so the data is written before an
        // import reads it.
        std::ofstream(data_ + "/" + std::to_string(id) + ".aud", std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 4));
    }
    void WriteProject(const std::vector<TrackSpec>& tracks, const std::vector<ClipSpec>& clips, uint32_t rate,
                      uint16_t flags = 21, const std::string& midi = std::string())
    {
        // Truncating lets a test call this again for the same path without leftovers of a longer
        // project.
        LFileHandle file(open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        LSDFWriter w;
        ASSERT_TRUE(w.Open(&file, kSDFTypeImportedProject, flags));
        // Containers nest, so they are closed in the reverse order of opening. An id has its
        // meaning within its container: 8192 is the clip list at the top level, the name inside
        // 8193 and the rate inside 8195.
        w.BeginContainer(4096);
        for (const TrackSpec& t : tracks) {
            w.BeginContainer(4097);
            w.WriteText(4104, t.name);
            w.WriteUInt32(4115, t.id);
            w.WriteUInt32(4116, t.rate);
            w.WriteUInt32(4117, t.channels);
            w.EndContainer(4097);
        }
        w.EndContainer(4096);
        w.BeginContainer(8192);
        for (const ClipSpec& c : clips) {
            w.BeginContainer(8194);
            w.BeginContainer(8193);
            w.WriteUInt32(8195, c.track);
            w.WriteUInt64(8196, c.startMs);
            w.WriteText(8192, c.name);
            w.EndContainer(8193);
            w.BeginContainer(8195);
            // The clip's own rate stays 1000 whatever its track says, so a track of another rate
            // makes the importer convert lengths.
            w.WriteUInt32(8192, 1000);
            w.WriteUInt32(8193, 1);
            w.BeginContainer(4096);
            w.WriteUInt32(8194, c.cacheId);
            w.WriteUInt64(8199, 0);
            w.WriteUInt64(8200, c.frames);
            w.WriteFloat(8198, 1.0f);
            w.EndContainer(4096);
            w.EndContainer(8195);
            w.EndContainer(8194);
        }
        w.EndContainer(8192);
        // The MIDI clip goes to the first track at time 0, so a caller that passes MIDI data must
        // also pass at least one track.
        if (!midi.empty()) {
            w.BeginContainer(12288);
            w.BeginContainer(12289);
            w.BeginContainer(8193);
            w.WriteUInt32(8195, tracks.front().id);
            w.WriteUInt64(8196, 0);
            w.WriteText(8192, "Tune");
            w.EndContainer(8193);
            w.BeginContainer(12290);
            w.BeginChunk(12304, kSDFRaw);
            // The size is passed along with the pointer because MIDI data contains zero bytes.
            w.Write(midi.data(), midi.size());
            w.EndChunk(12304);
            w.EndContainer(12290);
            w.EndContainer(12289);
            w.EndContainer(12288);
        }
        w.BeginContainer(16384);
        w.WriteUInt32(16404, rate);
        w.EndContainer(16384);
        ASSERT_TRUE(w.Close());
    }
    // Leaves renderMidi at the request's default; the MIDI test fills its own request to set it.
    int Import(uint32_t type, LTaskContext* task = nullptr)
    {
        LayronImportRequest request;
        request.project = &project_;
        request.path = path_;
        request.type = type;
        return ImportLayronProject(task, request);
    }

    std::string path_, data_;
    KRProject project_;
};

TEST_F(LayronImportTest, EachTrackMakesADocumentOfTheProjectLengthWithARegionPerClip)
{
    Cache(7, std::vector<float>(100, 0.5f));
    Cache(8, std::vector<float>(200, 0.25f));
    // Drums covers 0 to 100 ms and Bass 50 to 250 ms, so the longest track ends at 250 and Drums
    // has to be padded with silence up to there.
    WriteProject({{1, "Drums", 1000, 1}, {2, "Bass", 1000, 1}, {3, "Empty", 1000, 1}},
                 {{1, 0, "Beat", 7, 100}, {2, 50, "Line", 8, 200}}, 1000);
    ASSERT_EQ(Import(0), 0);
    // Later tracks of the file come first; the empty one makes nothing.
    ASSERT_EQ(project_.documents.size(), 2u);
    EXPECT_FALSE(project_.modified);
    const KREditDocument& bass = *project_.documents[0];
    const KREditDocument& drums = *project_.documents[1];
    EXPECT_EQ(bass.path, "Bass");
    EXPECT_EQ(drums.path, "Drums");
    EXPECT_EQ(bass.projectIndex, 2);
    EXPECT_EQ(drums.projectIndex, 1);
    for (const KREditDocument* d : {&bass, &drums}) {
        EXPECT_EQ(d->sound.GetRate(), 1000);
        EXPECT_EQ(d->sound.GetLength(), 250) << d->path << ": as long as the longest track";
        EXPECT_EQ(d->selectionStart, d->selectionEnd);
    }
    // The samples on both sides of a clip's edges are compared: Bass is silent at 49 and sounds
    // from 50 to 249, Drums sounds up to 99 and is silent from 100.
    const std::vector<float> b = Samples(bass.sound), dr = Samples(drums.sound);
    EXPECT_FLOAT_EQ(b[49], 0.0f);
    EXPECT_FLOAT_EQ(b[50], 0.25f);
    EXPECT_FLOAT_EQ(b[249], 0.25f);
    EXPECT_FLOAT_EQ(dr[0], 0.5f);
    EXPECT_FLOAT_EQ(dr[99], 0.5f);
    EXPECT_FLOAT_EQ(dr[100], 0.0f);
    ASSERT_EQ(project_.regions.size(), 2u);
    EXPECT_EQ(project_.regions.front().name, "Line");
    EXPECT_EQ(project_.regions.front().colourId, 141);
    EXPECT_EQ(project_.regions.front().start, 50);
    EXPECT_EQ(project_.regions.front().end, 250);
    EXPECT_EQ(project_.regions.back().name, "Beat");
    EXPECT_EQ(project_.regions.back().end, 100);
}

TEST_F(LayronImportTest, EachClipAndTheWholeProjectTypes)
{
    Cache(1, std::vector<float>(10, 0.5f));
    Cache(2, std::vector<float>(20, 0.25f));
    // Track One has rate 8000 but its clip is at 1000 Hz. As a document of its own the clip keeps
    // its 10 frames; the whole project takes the track's rate instead.
    WriteProject({{4, "One", 8000, 1}, {5, "Two", 1000, 1}}, {{4, 0, "A", 1, 10}, {5, 5, "B", 2, 20}}, 1000);
    ASSERT_EQ(Import(1), 0);
    ASSERT_EQ(project_.documents.size(), 2u);
    EXPECT_EQ(project_.documents[0]->path, "B");
    EXPECT_EQ(project_.documents[0]->projectIndex, 5);
    EXPECT_EQ(project_.documents[1]->sound.GetLength(), 10);
    EXPECT_TRUE(project_.regions.empty());

    // A fresh project keeps the two documents of the first import out of the counts below.
    project_ = KRProject();
    ASSERT_EQ(Import(2), 0);
    ASSERT_EQ(project_.documents.size(), 1u);
    const KREditDocument& whole = *project_.documents[0];
    EXPECT_EQ(whole.path, "Layron Project");
    EXPECT_EQ(whole.sound.GetRate(), 8000) << "the first track's rate";
    // The later clip ends at 5 + 20 = 25 ms, and 25 x 8000 / 1000 gives 200 frames.
    EXPECT_EQ(whole.sound.GetLength(), 200) << "25 ms at 8 kHz";
    EXPECT_TRUE(project_.regions.empty());
}

// A damaged project (found by the fuzz target) whose clip starts near the end
// of the 64-bit millisecond range: the clip is dropped, the others import at
// their places, whatever the type; the end of the dropped clip once overflowed.
TEST_F(LayronImportTest, AClipStartingPastTheLastMillisecondIsDropped)
{
    Cache(7, std::vector<float>(100, 0.5f));
    Cache(8, std::vector<float>(4, 0.25f));
    // "Far" turns negative when its start is read as signed, "Farther" starts at the largest
    // signed value, and "Past" ends at kLastLayronClipMs - 3 + 4, one millisecond beyond the
    // limit. "Near" ends at 14, so Drums with its 100 ms still sets the length.
    WriteProject({{1, "Drums", 1000, 1}, {2, "Bass", 1000, 1}},
                 {{1, 0, "Beat", 7, 100}, {2, UINT64_MAX - 3, "Far", 8, 4}, {2, uint64_t(INT64_MAX), "Farther", 8, 4},
                  {2, uint64_t(kLastLayronClipMs) - 3, "Past", 8, 4}, {2, 10, "Near", 8, 4}},
                 1000);
    struct Case
    {
        uint32_t type;
        size_t documents;
        // Zero stands for documents of differing lengths: with a document per clip, "Beat" has 100
        // frames and "Near" 4, so just the upper bound of 100 is checked.
        LSoundTime length; // of each document
    } cases[] = {{0, 2, 100}, {1, 2, 0}, {2, 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        project_ = KRProject();
        ASSERT_EQ(Import(c.type), 0);
        ASSERT_EQ(project_.documents.size(), c.documents);
        for (const auto& d : project_.documents)
            if (c.length)
                EXPECT_EQ(d->sound.GetLength(), c.length) << d->path;
            else
                EXPECT_LE(d->sound.GetLength(), 100) << d->path;
        for (const auto& d : project_.documents)
            EXPECT_TRUE(d->path != "Far" && d->path != "Farther" && d->path != "Past") << d->path;
    }

    std::list<LayronTrack> tracks(1);
    tracks.front().id = 3;
    LayronClip clip;
    clip.trackId = 3;
    clip.sound.SetFormat(1000, 1);
    // The limit itself still counts as valid: with no frames the clip's end equals
    // kLastLayronClipMs.
    clip.startMs = kLastLayronClipMs;
    EXPECT_TRUE(InsertLayronClip(tracks, LayronClip(clip))) << "a clip without sound ends where it starts";
    clip.startMs = -1;
    EXPECT_FALSE(InsertLayronClip(tracks, LayronClip(clip)));
    // The refused clip must leave the track as it was, holding the one inserted before.
    EXPECT_EQ(tracks.front().clips.size(), 1u);
}

TEST_F(LayronImportTest, ImportedCachesNeverReplaceOnesInUse)
{
    LCutListAudio take;
    MakeTake(64, &take);
    // The imported cache file is given the very id that the live take occupies, which forces the
    // importer to choose another id for its copy.
    const uint16_t used = take.GetSegments().front().id;
    const std::vector<float> before = Samples(take);
    Cache(used, std::vector<float>(30, 0.125f));
    WriteProject({{1, "T", 1000, 1}}, {{1, 0, "C", used, 30}}, 1000);
    ASSERT_EQ(Import(1), 0);
    // Comparing the samples, not just the ids, shows that the take's cache file was not
    // overwritten.
    EXPECT_EQ(Samples(take), before);
    ASSERT_EQ(project_.documents.size(), 1u);
    const LCutListAudio& clip = project_.documents[0]->sound;
    EXPECT_NE(clip.GetSegments().front().id, used);
    EXPECT_EQ(Samples(clip), std::vector<float>(30, 0.125f));
    struct stat st;
    EXPECT_EQ(stat(GetCacheFilePath(clip.GetSegments().front().id, ".grf").c_str(), &st), 0) << "its peak file";
}

TEST_F(LayronImportTest, MidiClipsAreRenderedOnlyWhenAsked)
{
    // One note of A4 for half a second at 120 beats a minute, 96 ticks a beat.
    auto be = [](uint32_t v, int n) {
        // MIDI files store numbers with the high byte first: be(96, 2) gives the bytes 00 60.
        std::string s;
        for (int i = n - 1; i >= 0; --i)
            s.push_back(char(v >> (8 * i)));
        return s;
    };
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end.
    const std::string events = std::string("\x00\xC0\x00\x00\x90\x45\x6E\x60\x80\x45\x00\x00\xFF\x2F\x00", 15);
    const std::string midi = "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(96, 2) + "MTrk" +
                             be(uint32_t(events.size()), 4) + events;
    Cache(1, std::vector<float>(100, 0.1f));
    WriteProject({{1, "Keys", 44100, 2}}, {{1, 0, "Pad", 1, 100}}, 44100, 21, midi);
    for (bool render : {false, true}) {
        project_ = KRProject();
        LayronImportRequest request;
        request.project = &project_;
        request.path = path_;
        request.type = 0;
        request.renderMidi = render;
        ASSERT_EQ(ImportLayronProject(nullptr, request), 0) << render;
        ASSERT_EQ(project_.documents.size(), 1u);
        std::vector<int32_t> attributes;
        for (const RegionNode& r : project_.regions)
            attributes.push_back(r.colourId);
        // Sorted, so the check does not depend on the order in which the regions were added. 141
        // marks an audio clip's region and 135 that of the rendered MIDI clip.
        std::sort(attributes.begin(), attributes.end());
        EXPECT_EQ(attributes, render ? (std::vector<int32_t>{135, 141}) : (std::vector<int32_t>{141})) << render;
        const KREditDocument& d = *project_.documents[0];
        if (!render) {
            // The 100 frames at 1000 Hz last 100 ms, which is 4410 frames at the track's rate.
            EXPECT_EQ(d.sound.GetLength(), 100 * 44100 / 1000);
            continue;
        }
        // The rendered note (with its release) makes the track longer and sounds.
        EXPECT_GT(d.sound.GetLength(), 22050);
        const std::vector<float> all = Samples(d.sound);
        float peak = 0;
        // Skips 8000 stereo frames, about 181 ms. The audio clip ends at frame 4410, so a peak
        // found from here on comes from the rendered note.
        for (size_t i = 2 * 8000; i < all.size(); ++i)
            peak = std::max(peak, std::fabs(all[i]));
        EXPECT_GT(peak, 0.01f);
    }
}

TEST_F(LayronImportTest, FilesThatAreNoLayronProjectFailWithTheirMessage)
{
    Cache(1, std::vector<float>(10, 0.5f));
    // Same contents as a project that imports, but with flags 20 in place of 21, so the flags
    // alone cause the refusal.
    WriteProject({{1, "T", 1000, 1}}, {{1, 0, "C", 1, 10}}, 1000, 20);
    MessageTask task;
    EXPECT_EQ(Import(0, &task), 2);
    EXPECT_EQ(task.messages, (std::vector<std::string>{"Unsupported Layron file project. Cannot open."}));

    std::ofstream(path_) << "not an SDF file at all";
    task.messages.clear();
    EXPECT_EQ(Import(0, &task), 2);
    EXPECT_EQ(task.messages,
              (std::vector<std::string>{"The file " + path_ + " is not a correct Layron project file. Cannot open."}));

    (void)system(("rm -rf '" + data_ + "'").c_str());
    task.messages.clear();
    // The path still holds the text of the step before, so an import that looked at the file
    // before the folder would show a message here.
    EXPECT_EQ(Import(0, &task), 2);
    EXPECT_TRUE(task.messages.empty()) << "a missing data folder fails silently";
    EXPECT_TRUE(project_.documents.empty());
}

// Rates past the signed range (a damaged project) count as none: the documents
// take the fallback rate, never a negative one.
TEST_F(LayronImportTest, RatesPastTheSignedRangeCountAsNone)
{
    struct Case {
        // Unsigned fields, as in the file, so that 3000000000 can be written although it does not
        // fit a signed 32-bit rate.
        uint32_t type, trackRate, projectRate;
        int32_t rate;
    };
    const Case cases[] = {
        {0, 1000, 3000000000u, 44100},      // the tracks' documents: the default rate
        {0, 1000, 2147483648u, 44100},      // one past the range
        {2, 3000000000u, 3000000000u, 1000}, // the whole project: the clip's own rate
        {2, 3000000000u, 8000, 8000},        // the project's rate where the track's is unusable
    };
    Cache(1, std::vector<float>(10, 0.5f));
    for (const Case& c : cases) {
        // Rewrites the project for the row's two rates; the clip stays at 1000 Hz, which is the
        // figure the third row falls back to.
        WriteProject({{1, "T", c.trackRate, 1}}, {{1, 0, "C", 1, 10}}, c.projectRate);
        project_ = KRProject();
        ASSERT_EQ(Import(c.type), 0) << c.type << " " << c.trackRate << " " << c.projectRate;
        ASSERT_FALSE(project_.documents.empty());
        EXPECT_EQ(project_.documents.front()->sound.GetRate(), c.rate)
            << c.type << " " << c.trackRate << " " << c.projectRate;
    }
}

} // namespace
