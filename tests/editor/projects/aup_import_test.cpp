// Audacity projects made here: an ".aup" file beside a data folder of
// little-endian float block files in their "e00/d00" folders, imported into a
// project and opened as one sound through the open dispatch.

#include "editor/projects/aup_import.h"

#include "audio/io/open/open_sound_file.h"
#include "audio/io/au/au_file.h"
#include "audio/storage/cache_streams.h"
#include "editor/files/file_names.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<float> Samples(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    std::vector<float> out(size_t(sound.GetLength()) * sound.GetChannels());
    if (!out.empty())
        source->Read(out.data(), sound.GetLength());
    return out;
}

class AupImportTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        saved_ = GetOpenStages();
        LOpenStages stages = saved_;
        stages.au = OpenAuFile;
        stages.aup = OpenAupAsSound;
        SetOpenStages(stages);
        data_ = root_ + "/song_data";
        aup_ = root_ + "/song.aup";
    }
    void TearDown() override
    {
        SetOpenStages(saved_);
        project_ = KRProject();
        DocumentFixture::TearDown();
    }
    // A float block file of mono samples, named e00<nn>.au in e00/d<nn>.
    std::string Block(int n, const std::vector<float>& samples)
    {
        char name[32], folder[32];
        snprintf(name, sizeof name, "e00%02x%04x.au", n, n);
        snprintf(folder, sizeof folder, "/e00/d%02x", n);
        EXPECT_EQ(system(("mkdir -p '" + data_ + folder + "'").c_str()), 0);
        std::string bytes = "dns.";
        for (uint32_t v : {44u, uint32_t(samples.size() * 4), 6u, 44100u, 1u})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char(v >> (8 * i)));
        bytes += "AudacityBlockFile112";
        bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
        std::ofstream(data_ + folder + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return name;
    }
    static std::string BlockXml(const std::string& file, size_t len, int64_t start = 0)
    {
        return "<waveblock start=\"" + std::to_string(start) + "\"><simpleblockfile filename=\"" + file +
               "\" len=\"" + std::to_string(len) + "\"/></waveblock>";
    }
    static std::string Clip(const std::string& offset, const std::string& blocks)
    {
        return "<waveclip offset=\"" + offset + "\"><sequence>" + blocks + "</sequence></waveclip>";
    }
    static std::string Track(const std::string& name, int linked, int rate, const std::string& clips)
    {
        return "<wavetrack name=\"" + name + "\" linked=\"" + std::to_string(linked) + "\" rate=\"" +
               std::to_string(rate) + "\">" + clips + "</wavetrack>";
    }
    void WriteAup(const std::string& tracks, const std::string& projname = "song_data")
    {
        std::ofstream(aup_) << "<?xml version=\"1.0\" standalone=\"no\" ?>\n<project projname=\"" << projname
                            << "\" rate=\"44100\">" << tracks << "</project>\n";
    }
    int Import()
    {
        AupImportRequest request;
        request.project = &project_;
        request.path = aup_;
        return ImportAupProject(nullptr, request);
    }

    LOpenStages saved_;
    std::string data_, aup_;
    KRProject project_;
};

TEST_F(AupImportTest, LinkedTracksBecomeOneStereoDocumentAndALastLinkedTrackStaysAlone)
{
    const std::string l = Block(1, {0.1f, 0.2f, 0.3f, 0.4f});
    const std::string r = Block(2, {-0.1f, -0.2f, -0.3f, -0.4f});
    const std::string alone = Block(3, {0.5f, 0.5f});
    WriteAup(Track("Lead", 1, 44100, Clip("0.0", BlockXml(l, 4))) +
             Track("Lead R", 0, 44100, Clip("0.0", BlockXml(r, 4))) +
             Track("Last", 1, 44100, Clip("0.0", BlockXml(alone, 2))));
    ASSERT_EQ(Import(), 0);
    ASSERT_EQ(project_.documents.size(), 2u);
    EXPECT_FALSE(project_.modified);
    const KREditDocument& stereo = *project_.documents[0];
    EXPECT_EQ(stereo.path, "Lead");
    EXPECT_EQ(stereo.sound.GetChannels(), 2);
    EXPECT_EQ(stereo.sound.GetRate(), 44100);
    const std::vector<float> got = Samples(stereo.sound);
    const std::vector<float> want = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, 0.4f, -0.4f};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    const KREditDocument& last = *project_.documents[1];
    EXPECT_EQ(last.path, "Last");
    EXPECT_EQ(last.sound.GetChannels(), 1);
    EXPECT_EQ(Samples(last.sound), (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(AupImportTest, TheLowerRateOfAJoinedPairIsResampledToTheHigher)
{
    std::vector<float> ones(441, 0.25f), halves(220, 0.5f);
    WriteAup(Track("L", 1, 44100, Clip("0.0", BlockXml(Block(1, ones), 441))) +
             Track("R", 0, 22050, Clip("0.0", BlockXml(Block(2, halves), 220))));
    ASSERT_EQ(Import(), 0);
    ASSERT_EQ(project_.documents.size(), 1u);
    const LCutListAudio& sound = project_.documents[0]->sound;
    EXPECT_EQ(sound.GetRate(), 44100);
    EXPECT_NEAR(double(sound.GetLength()), 441.0, 2.0);
    const std::vector<float> got = Samples(sound);
    // Away from the resampler's edges the right channel holds its level.
    EXPECT_NEAR(got[2 * 200], 0.25f, 1e-6);
    EXPECT_NEAR(got[2 * 200 + 1], 0.5f, 0.02);
}

TEST_F(AupImportTest, ClipsOverlapGapsAndMissingBlocksFollowTheirPositions)
{
    const float a = 0.125f, b = 0.25f, c = 0.375f;
    const std::string four = Block(1, {a, a, a, a});
    const std::string twos = Block(2, {b, b, b, b});
    const std::string three = Block(3, {c, c});
    // At 1000 Hz a clip offset of 0.002 s is frame 2.
    WriteAup(Track("Overlap", 0, 1000, Clip("0.0", BlockXml(four, 4)) + Clip("0.002", BlockXml(twos, 4))) +
             Track("Gap", 0, 1000, Clip("0.0", BlockXml(three, 2)) + Clip("0.005", BlockXml(three, 2))) +
             Track("Missing", 0, 1000,
                   Clip("0.0", "<waveblock start=\"0\"><simpleblockfile filename=\"e00ff00ff.au\" len=\"50\"/>"
                               "<simpleblockfile filename=\"" +
                                   three + "\" len=\"2\"/></waveblock>")));
    ASSERT_EQ(Import(), 0);
    ASSERT_EQ(project_.documents.size(), 3u);
    EXPECT_EQ(project_.documents[0]->sound.GetRate(), 1000);
    EXPECT_EQ(Samples(project_.documents[0]->sound), (std::vector<float>{a, a, b, b, b, b}));
    EXPECT_EQ(Samples(project_.documents[1]->sound), (std::vector<float>{c, c, 0, 0, 0, c, c}));
    EXPECT_EQ(Samples(project_.documents[2]->sound), (std::vector<float>{c, c}))
        << "a missing block is silent and takes no room";
}

// Damaged positions (found by the fuzz target): a block start past the 64-bit
// range, a clip offset of 1e300 s, a negative start and a length field past
// the range. Those blocks and clips are left out and the rest keep their
// places; the track's length once overflowed.
TEST_F(AupImportTest, BlocksAndClipsPastTheTrackRangeAreLeftOut)
{
    const std::string one = Block(1, {0.5f, 0.5f});
    const std::string two = Block(2, {0.25f, 0.25f, 0.25f, 0.25f});
    const std::string huge = "1111111111111111111111111111111111111111111111111111111111111110";
    WriteAup(Track("T", 0, 1000,
                   Clip("0.0", BlockXml(one, 2) + BlockXml(two, 4, 9223372036854775807) +
                                   "<waveblock start=\"" + huge + "\"><simpleblockfile filename=\"" + two +
                                   "\" len=\"4\"/></waveblock>" + BlockXml(two, 4, -5)) +
                       Clip("1e300", BlockXml(two, 4)) + Clip("-1e300", BlockXml(two, 4)) +
                       Clip("0.004", "<waveblock start=\"0\"><simpleblockfile filename=\"" + one + "\" len=\"" +
                                         huge + "\"/><simpleblockfile filename=\"" + two +
                                         "\" len=\"4\"/></waveblock>")));
    ASSERT_EQ(Import(), 0);
    ASSERT_EQ(project_.documents.size(), 1u);
    const LCutListAudio& sound = project_.documents[0]->sound;
    EXPECT_EQ(sound.GetRate(), 1000);
    // Frames 0-1 from the first clip, then at 4 the last clip's first block;
    // its second block would start past the range.
    EXPECT_EQ(Samples(sound), (std::vector<float>{0.5f, 0.5f, 0, 0, 0.5f, 0.5f}));

    LSoundSource mixed;
    OpenAupAsSound(mixed, nullptr, aup_.c_str());
    ASSERT_FALSE(mixed.IsEmpty());
    EXPECT_EQ(mixed->GetStatus(), kStreamOk);
    // The open places blocks by their own starts (offsets unused): a few
    // frames, never a length past the range.
    EXPECT_GE(mixed->GetLength(), 0);
    EXPECT_LE(mixed->GetLength(), 64);
}

// A linked pair whose clip lies a minute in renders the whole joined length;
// a cancel during that render (found by the fuzz target, where a clip
// minutes in outlasted its time-out) ends the import, which once went on.
TEST_F(AupImportTest, ACancelWhileALinkedPairIsJoinedEndsTheImport)
{
    WriteAup(Track("L", 1, 44100, Clip("60.0", BlockXml(Block(1, {0.5f, 0.5f}), 2))) +
             Track("R", 0, 8000, Clip("0.0", BlockXml(Block(2, {0.25f}), 1))));
    struct Asking : LNullTaskContext
    {
        int asked = 0;
        bool IsCancelled() override { return ++asked > 10; }
    } task;
    AupImportRequest request;
    request.project = &project_;
    request.path = aup_;
    EXPECT_EQ(ImportAupProject(&task, request), 1);
    EXPECT_TRUE(project_.documents.empty());
    EXPECT_LT(task.asked, 200) << "the join stopped at the cancel";

    // Not cancelled, the pair joins into one stereo document a minute long.
    project_ = KRProject();
    ASSERT_EQ(Import(), 0);
    ASSERT_EQ(project_.documents.size(), 1u);
    EXPECT_EQ(project_.documents[0]->sound.GetChannels(), 2);
    EXPECT_EQ(project_.documents[0]->sound.GetLength(), 60 * 44100 + 2);
}

TEST_F(AupImportTest, NamesThatLeaveTheDataFolderAreRefused)
{
    // A block file outside the data folder, reachable by "..".
    const std::string inside = Block(1, {0.5f});
    ASSERT_EQ(system(("cp '" + data_ + "/e00/d01/" + inside + "' '" + root_ + "/e0001outside.au'").c_str()), 0);
    WriteAup(Track("T", 0, 44100, Clip("0.0", BlockXml("../../../e0001outside.au", 1))));
    ASSERT_EQ(Import(), 0);
    ASSERT_EQ(project_.documents.size(), 1u);
    EXPECT_EQ(project_.documents[0]->sound.GetLength(), 0);

    project_ = KRProject();
    WriteAup(Track("T", 0, 44100, Clip("0.0", BlockXml(inside, 1))), "../song_data");
    EXPECT_EQ(Import(), 2);
    WriteAup(Track("T", 0, 44100, ""), "");
    EXPECT_EQ(Import(), 2);
    std::ofstream(aup_) << "<notaproject/>";
    EXPECT_EQ(Import(), 2);
}

TEST_F(AupImportTest, TheOpenDispatchGivesOneMonoSoundOfAllTracks)
{
    WriteAup(Track("A", 0, 44100, Clip("5.0", BlockXml(Block(1, {0.5f, 0.5f, 0.5f}), 3))) +
             Track("B", 1, 44100, Clip("0.0", BlockXml(Block(2, {0.25f, 0.25f}), 2))));
    LSoundSource sound;
    LNullTaskContext task;
    ASSERT_EQ(OpenSoundFileForEffect(&task, sound, aup_.c_str(), true), 0);
    ASSERT_EQ(sound->GetStatus(), kStreamOk);
    EXPECT_EQ(sound->GetChannels(), 1);
    EXPECT_EQ(sound->GetRate(), 44100);
    ASSERT_EQ(sound->GetLength(), 3) << "clip offsets are not used here";
    std::vector<float> got(3);
    sound->Read(got.data(), 3);
    // The stereo pair is folded by summing.
    EXPECT_NEAR(got[0], 0.75f, 1e-6);
    EXPECT_NEAR(got[1], 0.75f, 1e-6);
    EXPECT_NEAR(got[2], 0.5f, 1e-6);
}

TEST_F(AupImportTest, ACancelledOpenGivesTheNullSound)
{
    class Cancelled : public LNullTaskContext
    {
    public:
        bool IsCancelled() override { return true; }
    };
    WriteAup(Track("A", 0, 44100, Clip("0.0", BlockXml(Block(1, {0.5f}), 1))));
    LSoundSource sound;
    Cancelled task;
    OpenAupAsSound(sound, &task, aup_.c_str());
    EXPECT_EQ(sound.Get(), GetNullSoundSource());
}

} // namespace
