// Edit Audio Tags (command 1018) on an opened file: the "Audio Tag Editor"
// sheet over the document's tags, OK marking the document changed, and the
// next save writing what the sheet set into the file, read back by an
// outside reader (mutagen). Cancel changes nothing.

#include "tests/app/mainwindow/opened_files_fixture.h"

#include "app/startup/save_writers.h"
#include "app/startup/startup_seams.h"
#include "audio/io/save/save_registry.h"
#include "editor/tags/tag_editor.h"
#include "audio/meta/tags/picture_tags.h"
#include "editor/files/save_commands.h"
#include "tests/audio/meta/tags/tag_carrier_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/text_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the tag sheet without a user. The fixture installs the save writers and tag readers, and
// each test registers a response that edits the pages and presses a button while command 1018 has
// the sheet open. The response must be registered before the command is sent. The first test
// follows an edit from the sheet into the document and on into the saved WAV; the second checks
// that nothing typed reaches the document.
class EditTagsCommand : public OpenedFilesFixture
{
protected:
    void SetUp() override
    {
        OpenedFilesFixture::SetUp();
        // Kept before the install replaces the process-wide factories, so that TearDown can hand
        // them back to later tests.
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        InstallTagReaders();
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        // The "Custom" page's variant, decided beforehand.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORTagcustomon");
    }
    void TearDown() override
    {
        SetFileTagWriter(nullptr);
        SetSaveWriterFactories(saved_);
        OpenedFilesFixture::TearDown();
    }
    LSaveWriterFactories saved_;
};

TEST_F(EditTagsCommand, OkMarksTheDocumentChangedAndTheNextSaveWritesTheTags)
{
    KRFileWindow* w = Open("song.wav");
    ASSERT_TRUE(w && w->Document());
    ASSERT_FALSE(w->Document()->modified);
    std::string tabs;
    // The response runs inside OnCommand and writes to tabs by reference, so the tab labels can be
    // compared after the sheet is gone.
    rawdialogs::Respond<LPropertySheet>([&](LPropertySheet& s) {
        for (int i = 0; i < s.tabView->count(); ++i)
            tabs += std::string(s.tabView->tabViewItemAtIndex(i)->Label()) + "|";
        // A page of another type gives null and is skipped; the tag checks after the command then
        // fail instead of the test crashing here.
        auto* page = dynamic_cast<KRTagsPage*>(s.tabView->PageAt(0));
        if (page) {
            LTextField::SetText(page, 10602, "Edited title");
            page->SetStars(2);
        }
        s.tabView->selectTab(1);
        if (auto* custom = dynamic_cast<KRCustomTagsPage*>(s.tabView->PageAt(1))) {
            LComboBox::SetText(custom, kCustomNameId, "MusicMatch_Mood");
            LTextField::SetText(custom, kCustomTextId, "calm");
            rawdialogs::Press(*custom, kCustomAddId);
        }
        rawdialogs::Press(s, kCmdOK);
    });
    window_.OnCommand(1018, 0);
    EXPECT_EQ(tabs, "Tags|Custom|Lyrics|");
    EXPECT_TRUE(w->Document()->modified);
    EXPECT_STREQ(w->Document()->tags.Get("TITLE"), "Edited title");
    // The two stars set on the page are stored as the rating text 64.
    EXPECT_STREQ(w->Document()->tags.Get("RATING"), "64");
    // The entry added on the Custom page is counted among the comments.
    EXPECT_EQ(GetCommentCount(w->Document()->tags), 1);
    EXPECT_EQ(Setting("UsageStats", "CmEditTags"), "1");

    ASSERT_TRUE(window_.saveFacet.SaveCommand());
    const std::string path = folder_ + "/song.wav";
    // TIT2 is the ID3 title frame. Reading it with a separate program proves that the title is in
    // the file and not just in the document's memory.
    EXPECT_EQ(carrier::Mutagen("import mutagen.wave as m", "m.WAVE(f).tags[\"TIT2\"]", path), "Edited title");
}

TEST_F(EditTagsCommand, CancelLeavesTheDocumentAsItWas)
{
    KRFileWindow* w = Open("quiet.wav");
    ASSERT_TRUE(w && w->Document());
    rawdialogs::Respond<LPropertySheet>([&](LPropertySheet& s) {
        if (auto* page = dynamic_cast<KRTagsPage*>(s.tabView->PageAt(0)))
            LTextField::SetText(page, 10602, "Not kept");
        rawdialogs::Press(s, kCmdCancel);
    });
    window_.OnCommand(1018, 0);
    EXPECT_FALSE(w->Document()->modified);
    // Null and not an empty text: the cancelled edit did not even create the tag.
    EXPECT_EQ(w->Document()->tags.Get("TITLE"), nullptr);
    EXPECT_EQ(Setting("UsageStats", "CmEditTags"), "");
}

} // namespace
