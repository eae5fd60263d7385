// Split into files over real cache files made from sox-written WAVs: the
// parts are written by the save registry's writers and measured with soxi;
// the engine's questions are answered by a scripted alert.

#include "editor/files/split_engine.h"

#include "editor/files/save_commands.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/wave/wave_file.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/storage/cache_writer.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using cmdtest::Shell;

// Load writes its WAVs at this same rate, so the tests can take kRate frames as one second of the
// document: 60 * kRate is a one-minute part of 2646000 frames.
constexpr int64_t kRate = 44100;

// One alert as the presenter saw it. The texts are copied, so a test can still check them after
// SplitSoundToFiles has returned.
struct Asked
{
    std::string title, text;
    std::vector<std::string> buttons;
    unsigned style;
};

// Keeps the engine's own status lines (the save writes its own below them).
struct LineTask : LNullTaskContext
{
    std::vector<std::pair<int, std::string>> lines;
    void SetStatusText(const char* text, int line) override
    {
        // 13 is the length of the prefix with its trailing space, so the comparison stops before
        // the part number.
        if (std::strncmp(text, "Saving split ", 13) == 0)
            lines.emplace_back(line, text);
    }
};

// Names come back as a sorted set, so the order of readdir does not matter. Subdirectories are
// listed like files, names with a leading dot are skipped, and a folder that cannot be opened
// gives the same empty set as an empty one.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Holds one document, a request builder and a scripted user. A test calls Load, then Request,
// fills in the fields its kind of split needs, queues button numbers in `answers`, runs
// SplitSoundToFiles, and compares the files in out_ and the alerts in `asked`. The tests expect
// status 0 for a finished split, 1 for one the user cancelled and 2 for one that failed.
class SplitEngineTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        SetSaveWriterFactories(LSaveWriterFactories());
        out_ = root_ + "/parts";
        mkdir(out_.c_str(), 0755);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            asked.push_back({alert.messageText, alert.informativeText, alert.buttons, alert.style});
            // With no answer queued the second button is taken. That is Cancel in both two-button
            // questions, so a question the test did not foresee stops the split instead of letting
            // it go on.
            const int answer = answers.empty() ? 1 : answers.front();
            if (!answers.empty())
                answers.pop_front();
            alert.Respond(platform::kAlertFirstButton + answer);
        });
    }
    void TearDown() override
    {
        // The presenter captures `this`, so it must be removed before the fixture object is gone.
        platform::SetAlertPresenter(nullptr);
        // Without this reset the document would live until the fixture object is destroyed, which
        // is after the base TearDown has run.
        document.reset();
        DocumentFixture::TearDown();
    }

    // The sox-made file becomes the document (path: the WAV itself).
    void Load(const std::string& inputs, const std::string& effects, const char* name = "t")
    {
        const std::string wav = root_ + "/" + name + ".wav";
        ASSERT_EQ(
            system(("sox -V1 " + inputs + " -r 44100 -c 1 -b 16 '" + wav + "' " + effects + " 2>/dev/null")
                       .c_str()),
            0);
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        LCutListAudio sound;
        // The document works on a cache rendered from the WAV, while its path still names the WAV.
        // The test that splits over the document's own file depends on that path.
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
        document = std::make_unique<KREditDocument>(wav.c_str(), sound);
    }

    // Call it after Load, because it stores the raw pointer of the current document; before any
    // Load that pointer is null. Part length, count, interval and ranges keep their defaults until
    // the test sets them.
    KRSplitRequest Request(uint32_t kind, const char* base = "t")
    {
        KRSplitRequest r;
        r.kind = kind;
        r.folder = out_;
        r.baseName = base;
        r.extension = ".wav";
        r.document = document.get();
        return r;
    }

    int64_t Samples(const std::string& file)
    {
        // stoll ignores the newline after the number. Output that does not start with a number
        // makes it throw, which fails the test.
        return std::stoll(Shell("soxi -s '" + out_ + "/" + file + "'"));
    }

    std::string out_;
    std::unique_ptr<KREditDocument> document;
    std::vector<Asked> asked;
    std::deque<int> answers; // 0 the first button, 1 the second
};

TEST_F(SplitEngineTest, TenMinutesInFixedMinutesMakeTenNumberedOneMinuteFiles)
{
    Load("-n", "synth 600 sine 440");
    KRSplitRequest r = Request(kSplitFixedLength);
    // 60 x 44100 is 2646000 frames, and ten of those are exactly the 600 seconds loaded, so no
    // frames are left over.
    r.partLength = 60 * kRate;
    r.fixedPartCount = 10;
    LineTask task;
    ASSERT_EQ(SplitSoundToFiles(&task, &r), 0);
    EXPECT_TRUE(asked.empty());
    std::set<std::string> expected;
    for (int k = 1; k <= 10; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "t_%02d.wav", k);
        expected.insert(name);
        EXPECT_EQ(Trim(Shell("soxi -D '" + out_ + "/" + name + "'")), "60.000000") << name;
    }
    // Comparing the whole set also catches a surplus file, such as an empty eleventh part.
    EXPECT_EQ(FilesIn(out_), expected);
    ASSERT_EQ(task.lines.size(), 10u);
    // The status counts parts without padding, while the name after it carries the padded number
    // and no extension.
    EXPECT_EQ(task.lines[0], (std::pair<int, std::string>{0, "Saving split 1 to t_01"}));
    EXPECT_EQ(task.lines[9], (std::pair<int, std::string>{0, "Saving split 10 to t_10"}));
    // The parts hold the source's samples: the fourth minute matches sox's own cut.
    const std::string cut = root_ + "/cut.wav";
    // Part 4 starts after three parts of 60 seconds, hence the trim at 180.
    ASSERT_TRUE(cmdtest::Sox("'" + root_ + "/t.wav' '" + cut + "' trim 180 60"));
    // cmp compares the files byte for byte, headers included, and `same` is printed just when it
    // finds no difference.
    EXPECT_EQ(Shell("cmp '" + cut + "' '" + out_ + "/t_04.wav' && echo same"), "same\n");
}

// Three equal parts of a length that three does not divide: the last part
// keeps the frames over, so the parts add up to the whole sound.
TEST_F(SplitEngineTest, EqualPartsKeepTheFramesLeftOverInTheLastPart)
{
    // The null input gets the rate as well, so that `132302s` counts samples at 44100 Hz.
    Load("-r 44100 -n", "synth 132302s sine 440"); // 3 x 44100 + 2
    KRSplitRequest r = Request(kSplitFixedLength);
    // Integer division gives 44100, and 3 x 44100 = 132300 leaves 2 frames, so the last part is
    // expected to have 44102.
    r.partLength = 132302 / 3;
    r.fixedPartCount = 3;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_EQ(Samples("t_1.wav"), 44100);
    EXPECT_EQ(Samples("t_2.wav"), 44100);
    EXPECT_EQ(Samples("t_3.wav"), 44102);
}

TEST_F(SplitEngineTest, NumbersArePaddedToTheDigitsOfTheCount)
{
    struct Case
    {
        int index;
        uint32_t count;
        const char* name;
    };
    // The width comes from the count and not from the index: 1 of 9 gives `b_1`, 1 of 10 gives
    // `b_01` and 1 of 100 gives `b_001`. The last case has an index above its count and still
    // prints in full.
    for (const Case& c : {Case{1, 9, "b_1"}, Case{9, 9, "b_9"}, Case{1, 10, "b_01"}, Case{10, 10, "b_10"},
                          Case{1, 100, "b_001"}, Case{100, 100, "b_100"}, Case{7, 1, "b_7"}}) {
        char out[260];
        FormatSplitFileName(out, "b", c.index, c.count);
        EXPECT_STREQ(out, c.name) << c.index << "/" << c.count;
    }
}

TEST_F(SplitEngineTest, FortyPartsAreSplitWithoutAQuestionAndFortyOneAsk)
{
    // 41 seconds let the same request be used on both sides of the limit, with 40 and then 41
    // one-second parts.
    Load("-n", "synth 41 sine 440");
    KRSplitRequest r = Request(kSplitFixedLength);
    r.partLength = kRate;
    r.fixedPartCount = 40;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(FilesIn(out_).size(), 40u);
    // The folder is emptied so that the checks below count just the files of the later runs.
    Shell("rm -f '" + out_ + "'/*");

    r.fixedPartCount = 41;
    answers = {1}; // Cancel
    // Status 1 tells a cancelled split from a failed one. The empty folder checked below shows
    // that the question comes before the first part is written.
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Confirm large number of splits");
    EXPECT_EQ(asked[0].text, "This split operation will create 41 new files. Do you wish to continue?");
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Split", "Cancel"}));
    EXPECT_TRUE(FilesIn(out_).empty());
    answers = {0};
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_EQ(FilesIn(out_).size(), 41u);
    EXPECT_EQ(FilesIn(out_).count("t_41.wav"), 1u);
}

TEST_F(SplitEngineTest, BookmarkPartsAreNamedAfterTheirBookmarksAndStayInTheFolder)
{
    Load("-n", "synth 5 sine 440", "song");
    document->bookmarks.clear();
    auto add = [&](const char* name, int64_t at) {
        BookmarkNode b;
        b.name = name;
        b.position = at;
        b.rate = kRate;
        document->bookmarks.push_back(b);
    };
    // The marks at 1, 2, 3 and 5 seconds cut the 5-second sound into 0-1, 1-2, 2-3 and 3-5. The
    // stretch before the first mark has no bookmark to be named after, so it gets the numbered
    // name `song_1`.
    add("Verse", kRate);
    // The slash is dropped and the dots stay, giving `song.wav_..x.wav`. If the slash were kept,
    // the name would be read as a path through another folder.
    add("../x", 2 * kRate);
    // The colons become underscores in the file name, so `0:01:02.34` is written as `0_01_02.34`.
    add("0:01:02.34", 3 * kRate);
    add("End", 5 * kRate); // at the very end: no empty part
    KRSplitRequest r = Request(kSplitAtBookmarks, "song");
    LineTask task;
    ASSERT_EQ(SplitSoundToFiles(&task, &r), 0);
    const std::set<std::string> expected{"song_1.wav", "song.wav_Verse.wav", "song.wav_..x.wav",
                                         "song.wav_0_01_02.34.wav"};
    EXPECT_EQ(FilesIn(out_), expected);
    // These two look beside the parts folder for anything a bookmark name might have put there.
    EXPECT_EQ(FilesIn(root_).count("x.wav"), 0u);
    EXPECT_EQ(FilesIn(root_).count("song.wav_"), 0u);
    // The part from 3 seconds runs to the end of the sound, so it has 2 x 44100 = 88200 frames,
    // where the others have 44100.
    for (const std::string& f : expected)
        EXPECT_EQ(Samples(f), f == "song.wav_0_01_02.34.wav" ? 2 * kRate : kRate) << f;
    EXPECT_EQ(document->cursor, 5 * kRate) << "the cursor stays at the last bookmark";
    ASSERT_EQ(task.lines.size(), 4u);
    EXPECT_EQ(task.lines[3].second, "Saving split 4 to song.wav_0:01:02.34") << "shown before ':' goes";
}

TEST_F(SplitEngineTest, BookmarkAtTheStartAndTheDefaultNameAndNoBookmarks)
{
    Load("-n", "synth 2 sine 440", "song");
    KRSplitRequest r = Request(kSplitAtBookmarks, "song");
    // With no bookmarks there is nothing to cut at, so the whole sound becomes one numbered part.
    ASSERT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"song_1.wav"}));
    EXPECT_EQ(Samples("song_1.wav"), 2 * kRate);
    Shell("rm -f '" + out_ + "'/*");

    // The default name of a position is the bookmark's own name: no file name before it.
    document->cursor = kRate;
    BookmarkNode b;
    // MakeBookmarkName is given no position, so the cursor is moved to the bookmark's place before
    // the call and put back to 0 before the split.
    b.name = MakeBookmarkName(*document, kBookmarkNamePlain);
    b.position = kRate;
    BookmarkNode first;
    first.name = "Intro";
    // A bookmark at frame 0 leaves nothing before it, so no numbered `song_1` part is expected
    // this time.
    first.position = 0;
    document->bookmarks = {first, b};
    document->cursor = 0;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    // The default name already begins with the document's file name. The engine is expected not to
    // put `song.wav_` in front of it again.
    ASSERT_EQ(b.name.find("song.wav@"), 0u) << b.name;
    // Applies the engine's replacement of colons to the expected name, since a default name may
    // contain them.
    std::string second = b.name;
    for (char& c : second)
        if (c == ':')
            c = '_';
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"song.wav_Intro.wav", second + ".wav"}));
}

TEST_F(SplitEngineTest, AMissingFolderIsOfferedAndMadeOneLevelDeep)
{
    Load("-n", "synth 2 sine 440");
    KRSplitRequest r = Request(kSplitFixedLength);
    r.partLength = kRate;
    r.fixedPartCount = 2;
    const std::string fresh = root_ + "/fresh";
    r.folder = fresh;
    answers = {1};
    // Declining the folder counts as a cancel, status 1, and leaves the disk as it was.
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Folder does not exist");
    EXPECT_EQ(asked[0].text,
              "The destination folder does not exist. Would you like Klangor to create it for you?");
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Create the Folder", "Cancel"}));
    EXPECT_EQ(access(fresh.c_str(), F_OK), -1);

    answers = {0};
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_EQ(FilesIn(fresh), (std::set<std::string>{"t_1.wav", "t_2.wav"}));

    // Cleared so that the indexes start again: asked[0] is then the offer and asked[1] the failure
    // message.
    asked.clear();
    const std::string deep = root_ + "/no/such";
    r.folder = deep;
    // The first 0 accepts the offer and the second presses OK. Without the second, the presenter
    // would pick button 1, which the one-button alert does not have.
    answers = {0, 0};
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 2);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].title, "Couldn't Create Folder");
    EXPECT_EQ(
        asked[1].text,
        "Klangor was unable to create the destination folder for you. You will have to do it manually.");
    EXPECT_EQ(asked[1].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(asked[1].style, platform::kAlertCritical);
    // The missing parent was not made either, so a failed attempt leaves no half-built path
    // behind.
    EXPECT_EQ(access((root_ + "/no").c_str(), F_OK), -1);
}

TEST_F(SplitEngineTest, AFailedPartStopsTheSplitAndKeepsTheEarlierOnes)
{
    Load("-n", "synth 5 sine 440");
    KRSplitRequest r = Request(kSplitFixedLength);
    r.partLength = kRate;
    r.fixedPartCount = 5;
    // A directory already standing under the part's name makes the write fail without relying on
    // file permissions.
    ASSERT_EQ(mkdir((out_ + "/t_3.wav").c_str(), 0755), 0); // part 3 cannot be written
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 2);
    // `t_3.wav` in this set is the directory made above. `t_4.wav` and `t_5.wav` are absent
    // because the split stopped at part 3.
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"t_1.wav", "t_2.wav", "t_3.wav"}));
    EXPECT_EQ(Samples("t_2.wav"), kRate);

    r.kind = 4;
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 2);
}

// Paths are whole however deep the folder: parts under a nested folder of 300
// bytes (past the 259 a stored request keeps) keep their names; a name the
// file system refuses for its length, or a path past the system's 4096 bytes,
// stops the split with a message that names the folder.
TEST_F(SplitEngineTest, PartsUnderADeepFolderKeepTheirWholeNames)
{
    Load("-n", "synth 2 sine 440");
    auto nested = [](std::string folder, size_t size) {
        // Adds levels of at most 200 bytes, short enough for one file name, and trims the last so
        // the path ends at exactly `size`. From 50 bytes to 300: 50 + 1 + 200 = 251, then 300 -
        // 251 - 1 = 48 more letters after the slash. The loop condition keeps that subtraction
        // from going below zero.
        while (folder.size() < size)
            folder += "/" + std::string(std::min<size_t>(200, size - folder.size() - 1), 'f');
        return folder;
    };
    const std::string deep = nested(out_, 300);
    ASSERT_EQ(deep.size(), 300u);
    ASSERT_EQ(system(("mkdir -p '" + deep + "'").c_str()), 0);
    KRSplitRequest r = Request(kSplitFixedLength, "interview");
    r.folder = deep;
    r.partLength = kRate;
    r.fixedPartCount = 2;
    ASSERT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_EQ(FilesIn(deep), (std::set<std::string>{"interview_1.wav", "interview_2.wav"}));
    // Samples looks under out_, so soxi is called here with the deep path.
    for (const char* part : {"/interview_1.wav", "/interview_2.wav"})
        EXPECT_EQ(std::stoll(Shell("soxi -s '" + deep + part + "'")), kRate) << part;

    struct MessageTask : LNullTaskContext
    {
        std::vector<std::string> messages;
        void ShowMessage(const char* text) override { messages.push_back(text); }
    };
    {
        MessageTask task;
        // 250 letters plus `_1.wav` make a name of 256 bytes, one more than the usual limit of 255
        // for a single name.
        const std::string longBase(250, 'n');
        KRSplitRequest tooLong = Request(kSplitFixedLength, longBase.c_str());
        tooLong.folder = deep;
        tooLong.partLength = kRate;
        tooLong.fixedPartCount = 2;
        EXPECT_EQ(SplitSoundToFiles(&task, &tooLong), 2);
        ASSERT_EQ(task.messages.size(), 1u);
        EXPECT_NE(task.messages[0].find("in the folder \"" + deep + "\""), std::string::npos) << task.messages[0];
        EXPECT_NE(task.messages[0].find("too long"), std::string::npos) << task.messages[0];
        // The refused split added no file, not even one with a shortened name.
        EXPECT_EQ(FilesIn(deep), (std::set<std::string>{"interview_1.wav", "interview_2.wav"}));
    }

    // A folder of 4090 bytes that exists (made a level at a time): a part's
    // whole path passes the system's 4096 bytes and is refused, not cut.
    const std::string deepest = nested(out_, 4090);
    // The folder itself still fits, but adding the 16 bytes of `/interview_1.wav` gives 4106, past
    // the 4096.
    ASSERT_EQ(deepest.size(), 4090u);
    ASSERT_EQ(system(("mkdir -p '" + deepest + "'").c_str()), 0) << "mkdir -p makes a level at a time";
    MessageTask task;
    KRSplitRequest past = Request(kSplitFixedLength, "interview");
    past.folder = deepest;
    past.partLength = kRate;
    past.fixedPartCount = 2;
    EXPECT_EQ(SplitSoundToFiles(&task, &past), 2);
    ASSERT_EQ(task.messages.size(), 1u);
    EXPECT_NE(task.messages[0].find("in the folder \"" + deepest + "\""), std::string::npos) << task.messages[0];
    EXPECT_NE(task.messages[0].find("too long"), std::string::npos) << task.messages[0];
    // The search covers all of out_, so the 2 are the parts written under `deep` by the first
    // split.
    EXPECT_EQ(Shell("find '" + out_ + "' -name '*.wav' | wc -l"), "2\n") << "no part under the deepest folder";
}

TEST_F(SplitEngineTest, APartOverTheDocumentsOwnFileStopsBeforeWriting)
{
    // With base name `t` and the folder set to root_, the second part would be `t_2.wav`, the very
    // file this document was opened from.
    Load("-n", "synth 2 sine 440", "t_2");
    const std::string source = root_ + "/t_2.wav";
    // Reading from standard input keeps the file name out of the md5sum output, so the two results
    // can be compared as plain strings.
    const std::string before = Shell("md5sum < '" + source + "'");
    KRSplitRequest r = Request(kSplitFixedLength);
    r.folder = root_;
    r.partLength = kRate;
    r.fixedPartCount = 2;
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 2);
    EXPECT_EQ(Shell("md5sum < '" + source + "'"), before);
    // The clash is found when its part is reached and not before the split starts, so part 1 is
    // already on disk.
    EXPECT_EQ(Samples("../t_1.wav"), kRate) << "the part before it was written";
}

TEST_F(SplitEngineTest, AutomaticPartsEndAtThePausesPointsAndTheStatusUsesLineOne)
{
    const std::string one = root_ + "/one.wav";
    // 25 seconds of tone and 2 of silence make 27. Four copies make 108 seconds, with pauses
    // starting at 25, 52, 79 and 106.
    ASSERT_TRUE(cmdtest::Sox("-V1 -n -r 44100 -c 1 -b 16 '" + one + "' synth 25 sine 440 pad 0 2"));
    Load("'" + one + "' '" + one + "' '" + one + "' '" + one + "'", "");
    KRSplitRequest r = Request(kSplitAutomatic);
    r.intervalMs = 30000;
    LineTask task;
    ASSERT_EQ(SplitSoundToFiles(&task, &r), 0);
    // (88200 + 2205) / 2 = 45202 frames after a pause begins. The first point is then 1102500 +
    // 45202 = 1147702. The pause at 106 gets no point, since the last part runs to the end of the
    // sound.
    const int64_t half = (2 * kRate + kRate / 20) / 2;
    const int64_t points[] = {25 * kRate + half, 52 * kRate + half, 79 * kRate + half, 108 * kRate};
    int64_t start = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Samples("t_" + std::to_string(k + 1) + ".wav"), points[k] - start) << k;
        start = points[k];
    }
    EXPECT_EQ(FilesIn(out_).size(), 4u);
    EXPECT_EQ(task.lines.back(), (std::pair<int, std::string>{1, "Saving split 4 to t_4"}));

    // Too short for any point: nothing saved, status 0.
    Load("-n", "synth 0.01 sine 440", "short");
    Shell("rm -f '" + out_ + "'/*");
    // A new request is needed because Load has replaced the document that `r` points to.
    KRSplitRequest none = Request(kSplitAutomatic);
    none.intervalMs = 0;
    EXPECT_EQ(SplitSoundToFiles(nullptr, &none), 0);
    EXPECT_TRUE(FilesIn(out_).empty());
}

TEST_F(SplitEngineTest, SilenceRangesArePartsInListOrder)
{
    Load("-n", "synth 3 sine 440");
    KRSplitRequest r = Request(kSplitAtSilences);
    AppendSplitRange(&r.ranges, 0, kRate / 2);
    // The two numbers are start and end, not start and length: 44100 to 88200 gives a part of
    // 44100 frames. Sound outside the ranges, such as the half second before this one, goes into
    // no part.
    AppendSplitRange(&r.ranges, kRate, 2 * kRate);
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    EXPECT_EQ(Samples("t_1.wav"), kRate / 2);
    EXPECT_EQ(Samples("t_2.wav"), kRate);
    // The list belongs to the test, which frees it once the split has read it.
    FreeSplitRanges(&r.ranges);
}

// What the tag writer was given, per file name.
std::vector<std::pair<std::string, std::string>> gWritten;

// Stands in for the real tag writer and notes `title|marker count` per file, so `Song|1` is the
// title Song with one marker. It gets no context argument, hence the global list. Returning true
// reports the write as done.
bool RecordTags(const char* path, const TagSet& tags)
{
    const char* title = tags.Get("TITLE");
    // A missing title becomes an empty text, since a std::string must not be built from a null
    // pointer.
    gWritten.emplace_back(GetFileNamePart(path),
                          std::string(title ? title : "") + "|" + std::to_string(MarkerTagCount(tags)));
    return true;
}

TEST_F(SplitEngineTest, EveryPartGetsTheSourceTagsAndBookmarkPartsLoseTheMarkers)
{
    Load("-n", "synth 2 sine 440");
    document->tags.Set("TITLE", "Song");
    MarkerTag marker;
    marker.id = 1;
    marker.name = "m";
    marker.position = 10;
    AddMarkerTag(&document->tags, marker);
    ASSERT_EQ(MarkerTagCount(document->tags), 1);
    SetFileTagWriter(RecordTags);
    gWritten.clear();
    KRSplitRequest r = Request(kSplitFixedLength);
    r.partLength = kRate;
    r.fixedPartCount = 2;
    EXPECT_EQ(SplitSoundToFiles(nullptr, &r), 0);
    // The document has no bookmarks, so this makes the single part `b_1`.
    KRSplitRequest b = Request(kSplitAtBookmarks, "b");
    EXPECT_EQ(SplitSoundToFiles(nullptr, &b), 0);
    // The writer is global, so it is removed before the test ends or later tests would call
    // RecordTags too. The checks since it was set are EXPECTs, which do not leave the test early.
    SetFileTagWriter(nullptr);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"t_1.wav", "Song|1"}, {"t_2.wav", "Song|1"}, {"b_1.wav", "Song|0"}};
    // A vector is compared, so the order in which the parts were tagged counts as well.
    EXPECT_EQ(gWritten, expected);
    EXPECT_EQ(MarkerTagCount(document->tags), 1) << "the document keeps its own";
}

TEST_F(SplitEngineTest, AStoredRequestKeepsItsSettingsAndDropsItsRunTimeFields)
{
    KRSplitRequest fresh;
    EXPECT_EQ(fresh.saveToFiles, 1);
    EXPECT_EQ(fresh.partCount, 1u);
    EXPECT_EQ(fresh.byQuantity, 1);
    EXPECT_EQ(fresh.intervalMs, 0);
    EXPECT_EQ(fresh.document, nullptr);

    KRSplitRequest r = Request(kSplitAutomatic);
    r.intervalMs = 5400000;
    r.silenceThresholdDb = -40;
    r.silenceMs = 1500;
    r.partLength = 99;
    r.fixedPartCount = 7;
    // A made-up address that must never be followed or freed. It just has to be non-null, so that
    // zero bytes in the blob prove the pointer was dropped.
    r.ranges = reinterpret_cast<KRSplitRange*>(uintptr_t(0x1234));
    uint8_t blob[kSplitRequestBlobSize];
    ASSERT_TRUE(SplitRequestToBlob(r, blob));
    // Offsets as stored: the interval at 792, little-endian; no run-time field kept.
    int64_t interval = 0;
    // Builds the number from the highest byte down. 5400000 is stored as 192, 101, 82 and five
    // zeros: 82 x 256 + 101 = 21093, and 21093 x 256 + 192 = 5400000.
    for (int i = 7; i >= 0; --i)
        interval = interval * 256 + blob[792 + i];
    EXPECT_EQ(interval, 5400000);
    // The threshold takes one signed byte, so -40 is stored as 216.
    EXPECT_EQ(blob[820], uint8_t(int8_t(-40)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob + 5)), out_);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob + 525)), ".wav");
    for (int at : {808, 824, 840, 848, 856, 864})
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(blob[at + i], 0) << at;

    // What an old writer might have left: pointers and counts in the
    // run-time places, a folder text without its end.
    for (int at : {808, 824, 840, 848, 856, 864})
        blob[at] = 0x34;
    // 260 bytes fill the folder field including the place of its ending zero. The reader must stop
    // by itself, and it gives back 259 letters.
    std::memset(blob + 5, 'x', 260);
    KRSplitRequest back;
    // A blob one byte short is refused.
    EXPECT_FALSE(SplitRequestFromBlob(blob, sizeof blob - 1, &back));
    ASSERT_TRUE(SplitRequestFromBlob(blob, sizeof blob, &back));
    EXPECT_EQ(back.kind, kSplitAutomatic);
    EXPECT_EQ(back.intervalMs, 5400000);
    EXPECT_EQ(back.silenceThresholdDb, -40);
    EXPECT_EQ(back.silenceMs, 1500);
    EXPECT_EQ(back.folder, std::string(259, 'x'));
    EXPECT_EQ(back.baseName, "t");
    EXPECT_EQ(back.extension, ".wav");
    EXPECT_EQ(back.document, nullptr);
    // The non-zero bytes planted above must not come back as pointers or counts, because a stored
    // address means nothing in a later run.
    EXPECT_EQ(back.ranges, nullptr);
    EXPECT_EQ(back.bookmarks, nullptr);
    EXPECT_EQ(back.owner, nullptr);
    EXPECT_EQ(back.partLength, 0);
    EXPECT_EQ(back.fixedPartCount, 0u);

    // The stored field keeps 259 bytes of folder: a longer one is refused
    // and the bytes already there stay.
    KRSplitRequest fits = Request(kSplitFixedLength);
    fits.folder = std::string(259, 'a');
    ASSERT_TRUE(SplitRequestToBlob(fits, blob));
    ASSERT_TRUE(SplitRequestFromBlob(blob, sizeof blob, &back));
    EXPECT_EQ(back.folder, fits.folder);
    uint8_t kept[kSplitRequestBlobSize];
    std::memcpy(kept, blob, sizeof blob);
    KRSplitRequest longer = fits;
    longer.folder += "/b";
    EXPECT_FALSE(SplitRequestToBlob(longer, blob));
    // Starts again from the request that fits, so that the base name alone is too long this time.
    longer = fits;
    longer.baseName = std::string(260, 'n');
    EXPECT_FALSE(SplitRequestToBlob(longer, blob));
    EXPECT_EQ(std::memcmp(kept, blob, sizeof blob), 0);
}

} // namespace
