// A document's tags reach the file through the real save command and the
// tag writer installed at start-up, in every format the writer knows; an
// outside reader (mutagen) finds them, and the decoded audio is what the save
// wrote before the tags went in.

#include "app/startup/save_writers.h"
#include "app/startup/startup_seams.h"

#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/audio/meta/tags/tag_carrier_helper.h"

#include "tests/editor/files/file_command_host_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using carrier::Capture;
using carrier::Mutagen;
using carrier::Trimmed;

class SaveWritesTags : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // The factories in place before the test are kept here so that TearDown can set them again
        // for the tests that follow in the same process.
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        InstallPictureRecognizer();
        InstallTagReaders();
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string root = folder_.File("user");
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        // From here on settings come from an empty folder, so a VanityTag stored by the person
        // running the tests cannot change the encoder name the tests expect.
        savetable::UseNewUserFolders(root);
        SetCacheFolder((root + "/soundcache").c_str());
        source_ = folder_.File("source.wav");
        ASSERT_TRUE(savetable::MakeSource(*savetable::FindSource("stereo48x24.wav"), source_));
        picture_ = folder_.File("cover.png");
        // Width and height differ, 5 by 3 after the scaling from 6 by 4, so a writer that swapped
        // them would be noticed.
        ASSERT_TRUE(RunMediaTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:s=6x4", "-vf",
                                  "scale=5:3,format=rgb24", "-frames:v", "1", "-y", picture_}));
        std::string size;
        ASSERT_TRUE(RunMediaTool(
            {"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", picture_},
            &size));
        ASSERT_EQ(Trimmed(size), "5,3") << "the outside reader's size of the picture";
    }
    void TearDown() override
    {
        // The tag writer, the picture size loader, the alert presenter and the factories are hooks
        // shared by the process; left in place they would act on later tests.
        SetFileTagWriter(nullptr);
        SetPictureSizeLoader(nullptr);
        platform::SetAlertPresenter(nullptr);
        SetSaveWriterFactories(saved_);
        SetCacheFolder("");
        // Posts still waiting are run now, so that work queued by this test does not run in the
        // middle of the next one.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }

    // Opens the source, gives the document the tags and saves it to target.
    bool OpenTagAndSave(const std::string& target, bool withPicture, TagSet* documentTags = nullptr)
    {
        // Declared before the window, which is given its address, so that the sound is destroyed
        // after the window.
        LCutListAudio sound;
        LNullTaskContext task;
        FileLoadRequest request;
        request.path = source_;
        request.sound = &sound;
        if (LoadAudioFileIntoCutList(&task, &request) != kLoadDone)
            return false;
        KRFileWindow window(nullptr, source_.c_str(), &sound);
        KREditDocument* document = window.Document();
        document->path = source_;
        document->modified = 1;
        document->tags.Set("TITLE", "Saved title");
        document->tags.Set("ARTIST", "Saved artist");
        // DISKNUMBER and PRODUCER are keys that change on the way out: the FLAC test expects them
        // as DISCNUMBER and PUBLISHER.
        document->tags.Set("DISKNUMBER", "2");
        document->tags.Set("PRODUCER", "Label");
        if (withPicture && !AddPicture(&document->tags, picture_.c_str(), "front", 3))
            return false;
        NoWindowSaveHost host;
        KRSaveState state;
        const bool ok = SaveFileToPath(&host, &state, false, &window, target.c_str());
        // Copied after the save, so the caller sees whether saving changed the document's own tags
        // and not only what went into the file.
        if (documentTags)
            documentTags->CopyFrom(document->tags);
        return ok;
    }

    MediaTestFolder folder_;
    LSaveWriterFactories saved_;
    std::string source_, picture_;
};

// For each extension the same document is saved, then mutagen is asked for the title and the
// encoder name by the expressions in the table. No VanityTag is stored here, so the encoder must
// be kDefaultVanityTag, written to the file without being added to the document.
TEST_F(SaveWritesTags, EveryFormatWithATagWriterCarriesTheDocumentsTags)
{
    struct Case
    {
        const char* extension;
        const char* setup; // mutagen imports
        const char* title; // expression over f
        const char* encodedBy;
    };
    const Case cases[] = {
        {".wav", "import mutagen.wave as m", "m.WAVE(f).tags[\"TIT2\"]", "m.WAVE(f).tags[\"TENC\"]"},
        {".aiff", "import mutagen.aiff as m", "m.AIFF(f).tags[\"TIT2\"]", "m.AIFF(f).tags[\"TENC\"]"},
        {".mp3", "import mutagen.id3 as m", "m.ID3(f)[\"TIT2\"]", "m.ID3(f)[\"TENC\"]"},
        {".ogg", "import mutagen.oggvorbis as m", "m.OggVorbis(f)[\"title\"][0]",
         "m.OggVorbis(f)[\"encodedby\"][0]"},
        {".flac", "import mutagen.flac as m", "m.FLAC(f)[\"title\"][0]", "m.FLAC(f)[\"encodedby\"][0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string target = folder_.File(std::string("saved") + c.extension);
        TagSet after;
        ASSERT_TRUE(OpenTagAndSave(target, false, &after));
        EXPECT_EQ(Mutagen(c.setup, c.title, target), "Saved title");
        EXPECT_EQ(Mutagen(c.setup, c.encodedBy, target), kDefaultVanityTag);
        EXPECT_EQ(after.Get("ENCODEDBY"), nullptr) << "the document's own tags stay as they were";
        // ffmpeg decodes the whole file to nowhere and prints errors only, so empty output means
        // that the tags left the sound decodable.
        EXPECT_EQ(Trimmed(Capture("ffmpeg -v error -i '" + target + "' -f null - 2>&1")), "");
    }
}

TEST_F(SaveWritesTags, ASavedFlacGetsRenamedKeysAndThePictureWithItsSize)
{
    const std::string target = folder_.File("pictured.flac");
    ASSERT_TRUE(OpenTagAndSave(target, true));
    const std::string tags = Capture("metaflac --export-tags-to=- '" + target + "'");
    // The newline in the searched text ends the value, so "DISCNUMBER=21" would not pass for
    // "DISCNUMBER=2".
    EXPECT_NE(tags.find("DISCNUMBER=2\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("PUBLISHER=Label\n"), std::string::npos) << tags;
    // The picture must go into a picture block of its own; the key under which the document holds
    // its bytes must not appear as a comment.
    EXPECT_EQ(tags.find("image_data"), std::string::npos) << tags;
    EXPECT_EQ(Mutagen("import mutagen.flac as m",
                      "[(p.mime, p.desc, p.width, p.height, p.type) for p in m.FLAC(f).pictures]", target),
              "[('image/png', 'front', 5, 3, 3)]");
}

TEST_F(SaveWritesTags, AVanitySettingNamesTheEncoderAndAnEmptyOneNoneAtAll)
{
    struct Case
    {
        const char* setting; // null: unset
        const char* expected;
    };
    // A stored empty string is not the same as no setting: with nothing stored the default name is
    // written, while "" leaves the comment out, and mutagen's get then prints None.
    const Case cases[] = {{"My studio", "['My studio']"}, {"", "None"}};
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "VanityTag", c.setting);
        // The setting is part of the file name, so the two cases write to different files.
        const std::string target = folder_.File(std::string("vanity") + c.setting + ".ogg");
        ASSERT_TRUE(OpenTagAndSave(target, false));
        EXPECT_EQ(Mutagen("import mutagen.oggvorbis as m", "m.OggVorbis(f).get(\"encodedby\")", target),
                  c.expected)
            << c.setting;
        // The artist shows that the other tags are still written when the encoder name is left
        // out.
        EXPECT_EQ(Mutagen("import mutagen.oggvorbis as m", "m.OggVorbis(f)[\"artist\"][0]", target),
                  "Saved artist");
    }
}

TEST_F(SaveWritesTags, NothingIsWrittenForAnEmptySetOrAMissingFile)
{
    const std::string file = folder_.File("kept.wav");
    ASSERT_TRUE(savetable::MakeSource(*savetable::FindSource("mono22.wav"), file));
    // md5sum reads its standard input here, so the line it prints holds no path and changes only
    // with the bytes of the file.
    const std::string before = Capture("md5sum < '" + file + "'");
    // Without this the default encoder name would be a tag to write, and the empty set would no
    // longer mean that there is nothing to do.
    WriteSettingString(kSettingsCurrentUser, "Settings", "VanityTag", "");
    TagSet empty;
    WriteEncodedByTag(file.c_str(), &empty);
    EXPECT_EQ(Capture("md5sum < '" + file + "'"), before);
    TagSet tags;
    tags.Set("TITLE", "x");
    WriteEncodedByTag(folder_.File("missing.wav").c_str(), &tags);
    EXPECT_NE(access(folder_.File("missing.wav").c_str(), F_OK), 0) << "no file is made";
    // The counterpart of the first call: the same file with one key in the set does change, so the
    // equal sum above does not come from a writer that does nothing.
    WriteEncodedByTag(file.c_str(), &tags);
    EXPECT_NE(Capture("md5sum < '" + file + "'"), before) << "a set with a key is written";
}

} // namespace
