// The "Audio Tag Editor" sheet run modally without a display and driven from
// inside its loop: what each page shows of a tag set, what OK writes back
// (rating, date, pictures after "Remove", "Clear Data", comments after a
// deletion, lyrics), the artwork chosen through the file panel, the bubble
// tips of the "Custom" page and the help topic.

#include "editor/tags/tag_editor.h"

#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "editor/files/save_commands.h" // kDefaultVanityTag
#include "platform/ui/file_panel.h"
#include "platform/ui/menu.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/run_tool.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/date_time.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the tag editor sheet modally with no display and compares the tag set before and after. A
// test fills a TagSet and hands Run a script; the script works the pages inside the modal loop,
// copies what it sees into locals and closes the sheet with OK or Cancel. The checks on those
// locals and on the set follow once Run has returned, when the pages are no longer needed.
// Settings and help topics are shared state, so the fixture redirects the settings folders and
// empties this list for each test.
std::vector<std::string> gHelpTopics;

// Gives each test a scratch home folder and small readers for fields, menus, files and settings.
// The readers turn control contents into plain strings, so that results can outlast the sheet they
// came from.
class TagEditorSheet : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        char pattern[] = "/tmp/klangor-tageditor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Home and the XDG folders point into the scratch folder before a test touches settings.
        // Values stored by one test therefore don't reach the next, and the file panel's first
        // folder can be predicted as root + "/Pictures".
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        gHelpTopics.clear();
        // The opener captures nothing and so records into the list at namespace scope. A null
        // topic is stored as an empty string, since a std::string cannot be built from a null
        // pointer.
        SetHelpTopicOpener([](const char* topic) { gHelpTopics.emplace_back(topic ? topic : ""); });
    }
    void TearDown() override
    {
        // The browse test's presenter refers to locals of its test body, which have ended by now,
        // so it is withdrawn first.
        platform::SetFilePanelPresenter(nullptr);
        SetHelpTopicOpener(nullptr);
        ToolkitUi::TearDown();
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Runs the sheet with the script inside its loop.
    bool Run(TagSet* tags, bool custom, std::function<void(LPropertySheet&)> script)
    {
        // The script has to be queued before the sheet starts, because the call after it blocks
        // until the sheet is closed. With custom set the tabs are Tags, Custom and Lyrics, at 0, 1
        // and 2; without it Lyrics moves up to 1.
        rawdialogs::Respond<LPropertySheet>([script](LPropertySheet& s) { script(s); });
        return RunAudioTagEditor(nullptr, tags, custom);
    }
    // A real picture made by ImageMagick.
    std::string Picture(const std::string& name, const char* colour)
    {
        const std::string path = root + "/" + name;
        EXPECT_TRUE(RunTool({"convert", "-size", "40x30", std::string("xc:") + colour, path})) << name;
        return path;
    }
    // Pictures are compared by content, so a check holds whether the set refers to the original
    // file or to a copy elsewhere. A path that cannot be opened gives an empty string.
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string Key(const char* section, const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
        return value;
    }
    static void Ok(LPropertySheet& s) { rawdialogs::Press(s, kCmdOK); }
    static std::string Text(LWindow* page, int32_t id)
    {
        // Reads into a growing string, unlike the fixed 260 bytes used for combo boxes, so the
        // values of 300 and 400 characters in these tests can be compared whole.
        std::string text;
        LTextField::GetTextLong(page, id, &text);
        return text;
    }
    static std::string Combo(LWindow* page, int32_t id)
    {
        char text[260] = {};
        LComboBox::GetText(page->view.get(), id, text);
        return text;
    }
    // Builds the context menu without popping it up, so what it offers can be read without a
    // presenter. The Ref keeps the menu alive while its items are read.
    static std::vector<std::string> MenuTitles(const KRArtworkView& view)
    {
        std::vector<std::string> titles;
        platform::Ref<platform::Menu> menu = view.BuildMenu();
        for (int i = 0; i < menu->ItemCount(); ++i)
            titles.push_back(menu->ItemAt(i)->Title());
        return titles;
    }
    // Gives null if the first tab holds another kind of page.
    static KRTagsPage* TagsPage(LPropertySheet& s) { return dynamic_cast<KRTagsPage*>(s.tabView->PageAt(0)); }

    std::string root;
};

TEST_F(TagEditorSheet, TagsPageShowsTheSetAndOkWritesItBack)
{
    TagSet tags;
    tags.Set("TITLE", "A Title");
    tags.Set("ARTIST", "Someone");
    tags.Set("COMMENT", "line one\nline two");
    tags.Set("ISRC", "USRC17607839");
    // 50 shows as two stars, and OK then writes the value that belongs to two stars, 64, rather
    // than the 50 it read.
    tags.Set("RATING", "50");
    tags.Set("DATE", "2019-05-06");
    tags.Set("TIME", "10:20:30");
    tags.Set("GENRE", "Chiptune");
    // The blanks at both ends are there to be trimmed: the page shows "Jazz Hour" and that is also
    // what OK writes.
    tags.Set("CATEGORY", "  Jazz Hour ");
    tags.Set("ENCODEDBY", "Studio B");
    const std::string longTitle(300, 't');
    tags.Set("ALBUM", longTitle.c_str());

    std::string title, comment, album, genre, category, encodedBy, tabs;
    int genreItems = 0, categoryItems = 0, stars = -1;
    int64_t shown = 0;
    // These start as the opposite of what is expected, so a script that never ran cannot pass the
    // checks.
    bool removeEnabled = true, hasPicture = true, bpmFocused = true;
    const bool accepted = Run(&tags, false, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        ASSERT_NE(page, nullptr);
        for (int i = 0; i < s.tabView->count(); ++i)
            tabs += std::string(s.tabView->tabViewItemAtIndex(i)->Label()) + "|";
        // The plain numbers are control ids: 10602 is the title field and 10608 the album field.
        title = Text(page, 10602);
        comment = Text(page, kTagCommentId);
        album = Text(page, 10608);
        encodedBy = Text(page, kTagEncodedById);
        genre = Combo(page, kTagGenreId);
        category = Combo(page, kTagCategoryId);
        // The cast reaches the combo box's own item list, which is needed to count entries and not
        // just read the chosen text.
        auto* genres = dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(page->view.get(), kTagGenreId));
        auto* categories =
            dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(page->view.get(), kTagCategoryId));
        ASSERT_TRUE(genres && categories);
        genreItems = genres->manager()->getItemCount();
        categoryItems = categories->manager()->getItemCount();
        stars = page->Stars();
        shown = LDateTimePicker::GetTime(page->view.get(), kTagDateId);
        removeEnabled = LControl::Find(page->view.get(), kTagRemoveId)->IsEnabled();
        hasPicture = page->artwork.HasPicture();
        // Waits for something that must not happen, so a passing run uses up the whole limit. The
        // highlight setting has not been written in this test, hence the focus should stay
        // elsewhere.
        bpmFocused = xtest::Await([page] { return LControl::HasFocus(page, kTagBpmId); }, 500);
        Ok(s);
    });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(bpmFocused);
    EXPECT_EQ(tabs, "Tags|Lyrics|");
    EXPECT_EQ(title, "A Title");
    EXPECT_EQ(comment, "line one\nline two");
    EXPECT_EQ(album, longTitle) << "whole: a value cut for showing would be written back cut";
    EXPECT_EQ(encodedBy, "Studio B") << "the set's own key, not the setting";
    EXPECT_EQ(genre, "Chiptune");
    EXPECT_EQ(genreItems, kGenreCount + 1) << "an unknown genre is added";
    EXPECT_EQ(category, "Jazz Hour");
    EXPECT_EQ(categoryItems, 31);
    EXPECT_EQ(stars, 2);
    // The expected moment is built as local time from both keys, DATE for the day and TIME for the
    // clock, which the single picker shows together.
    int64_t moment = 0;
    ASSERT_TRUE(MakeLocalTime(&moment, 2019, 5, 6, 10, 20, 30));
    EXPECT_EQ(shown, moment);
    EXPECT_FALSE(removeEnabled) << "no pictures";
    EXPECT_FALSE(hasPicture);

    EXPECT_STREQ(tags.Get("RATING"), "64");
    EXPECT_STREQ(tags.Get("DATE"), "2019-05-06");
    EXPECT_STREQ(tags.Get("TIME"), "10:20:30");
    EXPECT_STREQ(tags.Get("TITLE"), "A Title");
    EXPECT_EQ(std::string(tags.Get("ALBUM")), longTitle);
    EXPECT_STREQ(tags.Get("COMMENT"), "line one\nline two");
    EXPECT_STREQ(tags.Get("GENRE"), "Chiptune");
    EXPECT_STREQ(tags.Get("CATEGORY"), "Jazz Hour");
    // The set held no such key before; OK adds the version of the running program.
    EXPECT_STREQ(tags.Get("PRODUCERAPPVERSION"), kProgramVersion);
    // EXPECT_STREQ tells an empty string from a null pointer, so this passes when the key exists
    // with no text and fails when it is absent.
    EXPECT_STREQ(tags.Get("URL"), "") << "every field sets its key, empty or not";
    EXPECT_STREQ(tags.Get("image_count"), "0");
    // OK also stores the "Encoded by" text as a user setting. The test with an empty set shows the
    // other direction, where the field starts from the vanity tag.
    EXPECT_EQ(Key("Settings", "VanityTag"), "Studio B");
}

TEST_F(TagEditorSheet, AnEmptySetShowsNowAndTheVanityTagAndNoStarsWriteNoRating)
{
    TagSet tags;
    std::string encodedBy;
    int stars = -1;
    int64_t shown = 0;
    bool bpmFocused = false;
    // Written before the sheet opens, so that the setting is already there when the pages get
    // ready.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "EditTags", "bHighlightBPM", "1"));
    // The clock is read on both sides of the run, since the moment shown must lie between the two
    // readings. One second of slack on each side allows for rounding to whole seconds.
    const int64_t before = int64_t(time(nullptr));
    const bool accepted = Run(&tags, false, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        // Focus arrives some time after the script starts, so it is awaited rather than read once.
        ASSERT_NE(page, nullptr);
        // The sheet readies its pages once its window is up.
        bpmFocused = xtest::Await([page] { return LControl::HasFocus(page, kTagBpmId); }, 3000);
        encodedBy = Text(page, kTagEncodedById);
        stars = page->Stars();
        shown = LDateTimePicker::GetTime(page->view.get(), kTagDateId);
        Ok(s);
    });
    const int64_t after = int64_t(time(nullptr));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(bpmFocused) << "\"bHighlightBPM\" puts the keyboard in the BPM field";
    EXPECT_EQ(encodedBy, kDefaultVanityTag);
    EXPECT_EQ(stars, 0);
    EXPECT_GE(shown, before - 1);
    EXPECT_LE(shown, after + 1);
    EXPECT_EQ(tags.Get("RATING"), nullptr) << "no stars leave no rating";
    // The expected day comes from the moment the picker showed, not from a new reading of the
    // clock, so a run across midnight still compares equal days.
    char today[kDateTextSize] = {};
    FormatDate(shown, today);
    EXPECT_STREQ(tags.Get("DATE"), today);
    EXPECT_STREQ(tags.Get("ENCODEDBY"), kDefaultVanityTag);
}

TEST_F(TagEditorSheet, AYearAloneShowsNowAndOkWritesThatMoment)
{
    TagSet tags;
    // A year without month and day does not give the picker a moment, so it falls back to the
    // current time, and OK replaces "2019" with that full date.
    tags.Set("DATE", "2019");
    int64_t shown = 0;
    Run(&tags, false, [&](LPropertySheet& s) {
        shown = LDateTimePicker::GetTime(TagsPage(s)->view.get(), kTagDateId);
        Ok(s);
    });
    // The five seconds cover the time the sheet takes to open and close. The strings below need no
    // such tolerance because they are formatted from the shown moment itself.
    EXPECT_LE(std::llabs(shown - int64_t(time(nullptr))), 5);
    char date[kDateTextSize] = {}, clock[kTimeTextSize] = {};
    FormatDateAndTime(shown, date, clock);
    EXPECT_STREQ(tags.Get("DATE"), date);
    EXPECT_STREQ(tags.Get("TIME"), clock);
}

TEST_F(TagEditorSheet, RemoveOnceOfThreePicturesLeavesTwoTheFormerSecondFirst)
{
    TagSet tags;
    const std::string red = Picture("red.png", "red"), green = Picture("green.jpg", "green"),
                      blue = Picture("blue.bmp", "blue");
    // Different formats, descriptions and type numbers let the checks tell which picture ended up
    // in which place, and that its details moved along with it.
    ASSERT_TRUE(AddPicture(&tags, red.c_str(), "red", 3));
    ASSERT_TRUE(AddPicture(&tags, green.c_str(), "green", 4));
    ASSERT_TRUE(AddPicture(&tags, blue.c_str(), "blue", 5));
    tags.Set("TITLE", "pictures");
    bool first = false, second = false, enabled = false;
    std::string shownBefore, shownAfter;
    Run(&tags, false, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        ASSERT_NE(page, nullptr);
        first = page->artwork.HasPicture();
        shownBefore = page->artwork.ShownFile();
        // Takes out the picture on show, the first. Green moves from index 1 to 0 and blue from 2
        // to 1, and the view goes straight on to green.
        rawdialogs::Press(*page, kTagRemoveId);
        second = page->artwork.HasPicture();
        shownAfter = page->artwork.ShownFile();
        enabled = LControl::Find(page->view.get(), kTagRemoveId)->IsEnabled();
        Ok(s);
    });
    EXPECT_TRUE(first) << "the PNG decodes";
    EXPECT_TRUE(second) << "the JPEG decodes";
    EXPECT_EQ(Bytes(shownBefore), Bytes(red));
    EXPECT_EQ(Bytes(shownAfter), Bytes(green));
    // Two pictures are left, so the button has to stay usable; with none it is disabled, as the
    // first test checks.
    EXPECT_TRUE(enabled);
    EXPECT_STREQ(tags.Get("image_count"), "2");
    std::string path, description;
    uint8_t type = 0;
    // Picture indices count from 0. Index 0 must now carry green's bytes, its description and its
    // type 4, not just its file.
    ASSERT_TRUE(GetPicture(tags, 0, &path, &description, &type));
    EXPECT_EQ(Bytes(path), Bytes(green));
    EXPECT_EQ(description, "green");
    EXPECT_EQ(type, 4);
    ASSERT_TRUE(GetPicture(tags, 1, &path, &description, &type));
    EXPECT_EQ(Bytes(path), Bytes(blue));
    // With two pictures left the keys end at image_data1. A leftover third key would still name a
    // picture that was removed.
    EXPECT_EQ(tags.Get("image_data2"), nullptr);
}

TEST_F(TagEditorSheet, RemovePastTheLastPictureShowsNoneAndLeavesNone)
{
    TagSet tags;
    const std::string bmp = Picture("only.bmp", "blue");
    ASSERT_TRUE(AddPicture(&tags, bmp.c_str(), "", 3));
    bool shown = false, after = true;
    std::vector<std::string> menuBefore, menuAfter;
    Run(&tags, false, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        shown = page->artwork.HasPicture();
        menuBefore = MenuTitles(page->artwork);
        // Sends the command that choosing "Remove" in the context menu produces, instead of
        // pressing the button, so this covers the second way to the same removal.
        page->OnCommand(kArtworkMenuRemove, 0);
        after = page->artwork.HasPicture();
        menuAfter = MenuTitles(page->artwork);
        Ok(s);
    });
    EXPECT_TRUE(shown) << "the BMP decodes";
    EXPECT_FALSE(after);
    EXPECT_EQ(menuBefore, (std::vector<std::string>{"Browse", "Remove"}));
    // With nothing on show the menu is built without "Remove".
    EXPECT_EQ(menuAfter, (std::vector<std::string>{"Browse"}));
    // The count stays behind as "0", whereas the keys for the picture itself disappear.
    EXPECT_STREQ(tags.Get("image_count"), "0");
    EXPECT_EQ(tags.Get("IMAGE"), nullptr);
    EXPECT_EQ(tags.Get("image_data0"), nullptr);
}

TEST_F(TagEditorSheet, BrowseShowsTheChosenPictureStoresItsFolderAndOkAddsIt)
{
    TagSet tags;
    // The folder must exist before the next lines, as neither convert nor ofstream creates one.
    mkdir((root + "/art").c_str(), 0700);
    const std::string cover = Picture("art/cover.png", "orange");
    const std::string notAPicture = root + "/art/notes.jpg";
    std::ofstream(notAPicture) << "not a picture";
    std::vector<std::string> titles, folders, groups;
    // One answer for each panel, taken from the front: first a text file named like a JPEG, then
    // the real picture. The script may open no more panels than there are answers here.
    std::vector<std::string> answers{notAPicture, cover};
    // Stands in for the file panel: it notes the title, the type groups and the starting folder,
    // then confirms the next answer at once.
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        titles.push_back(panel.title);
        for (const platform::FileTypeGroup& g : panel.groups) {
            std::string group = g.name + ":";
            for (const std::string& e : g.extensions)
                group += " " + e;
            groups.push_back(group);
        }
        folders.push_back(panel.directory);
        panel.Confirm({answers.front()});
        answers.erase(answers.begin());
    });
    bool undecodable = true, decoded = false;
    Run(&tags, false, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        rawdialogs::Press(*page, kTagBrowseId);
        // Read between the two choices, because the second one replaces what the first left in the
        // view.
        undecodable = page->artwork.HasPicture();
        page->artwork.OnLButtonUp(5, 5); // a click on the view browses too
        decoded = page->artwork.HasPicture();
        Ok(s);
    });
    EXPECT_FALSE(undecodable) << "a file no decoder reads shows no picture";
    EXPECT_TRUE(decoded);
    // The size is asserted first since the checks below index both entries; one title and one
    // folder are recorded per panel.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Select Artwork");
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0], "Supported Image Files: jpg jpeg jpe jfif jif png");
    EXPECT_EQ(folders[0], root + "/Pictures") << "the user's Pictures folder at first";
    EXPECT_EQ(folders[1], root + "/art") << "then the folder last chosen";
    EXPECT_EQ(Key("Settings", "ImageSearchPath"), root + "/art");
    // Two files were chosen but one picture is stored: the text file that did not decode added
    // nothing to the set.
    EXPECT_STREQ(tags.Get("image_count"), "1");
    EXPECT_EQ(Bytes(tags.Get("image_data0")), Bytes(cover));
}

TEST_F(TagEditorSheet, ClearDataThenOkKeepsOnlyThePageValuesWithTheIsrc)
{
    TagSet tags;
    const std::string png = Picture("c.png", "red");
    ASSERT_TRUE(AddPicture(&tags, png.c_str(), "", 3));
    tags.Set("TITLE", "gone");
    tags.Set("PRODUCER", "gone too");
    tags.Set("ISRC", "USRC17607839");
    tags.Set("RATING", "255");
    // This key and SOMETHINGELSE have no field on the page, so nothing writes them again once the
    // data is cleared.
    tags.Set("marker_count", "0");
    tags.Set("SOMETHINGELSE", "x");
    std::string isrc, title;
    int stars = -1;
    Run(&tags, false, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        // Empties the fields and the stars but leaves the ISRC, which therefore goes back into the
        // set on OK.
        rawdialogs::Press(*page, kTagClearDataId);
        isrc = Text(page, kTagIsrcId);
        title = Text(page, 10602);
        stars = page->Stars();
        Ok(s);
    });
    EXPECT_EQ(isrc, "USRC17607839");
    EXPECT_EQ(title, "");
    EXPECT_EQ(stars, 0);
    EXPECT_STREQ(tags.Get("ISRC"), "USRC17607839");
    // Keys with a field on the page return as empty strings, because OK writes each field even
    // when it is blank. Keys without one are gone altogether, and so is the rating, as no stars
    // means no key.
    EXPECT_STREQ(tags.Get("TITLE"), "");
    EXPECT_STREQ(tags.Get("PRODUCER"), "");
    EXPECT_EQ(tags.Get("SOMETHINGELSE"), nullptr);
    EXPECT_EQ(tags.Get("marker_count"), nullptr);
    EXPECT_EQ(tags.Get("RATING"), nullptr);
    EXPECT_STREQ(tags.Get("image_count"), "0");
    EXPECT_EQ(tags.Get("image_data0"), nullptr);
}

TEST_F(TagEditorSheet, CancelWritesNothing)
{
    TagSet tags;
    tags.Set("TITLE", "kept");
    tags.Set("RATING", "50");
    const bool accepted = Run(&tags, true, [&](LPropertySheet& s) {
        KRTagsPage* page = TagsPage(s);
        LTextField::SetText(page, 10602, "changed");
        rawdialogs::Press(s, kCmdCancel);
    });
    EXPECT_FALSE(accepted);
    EXPECT_STREQ(tags.Get("TITLE"), "kept");
    // OK would have written the picker's date even though the set had none, so a null here shows
    // that the page was not written back at all.
    EXPECT_EQ(tags.Get("DATE"), nullptr);
    // The vanity tag is stored on OK as well, so a cancelled sheet must leave the setting
    // unwritten.
    EXPECT_EQ(Key("Settings", "VanityTag"), "<none>");
}

TEST_F(TagEditorSheet, DeletingTheSecondOfThreeCommentsLeavesTheFirstAndThird)
{
    TagSet tags;
    AddComment(&tags, "one", "first text");
    AddComment(&tags, "two", "second text");
    AddComment(&tags, "three", "third text");
    std::vector<std::string> numbers, after;
    std::string loadedName, loadedText, nameAfter, textAfter;
    Run(&tags, true, [&](LPropertySheet& s) {
        s.tabView->selectTab(1);
        auto* page = dynamic_cast<KRCustomTagsPage*>(s.tabView->PageAt(1));
        ASSERT_NE(page, nullptr);
        platform::View* v = page->view.get();
        for (int32_t r = 0; r < LListView::GetRowCount(v, kCustomListId); ++r) {
            char n[260] = {};
            LListView::GetItemTextAt(v, kCustomListId, r, 0, n);
            numbers.push_back(n);
        }
        // List rows count from 0, so row 1 is the one numbered "2". Selecting it here is followed
        // by sending the selection command by hand, which loads the row into the name and text
        // fields.
        LListView::SelectRow(v, kCustomListId, 1);
        page->OnCommand(kCustomSelectionCommand, 0);
        loadedName = Combo(page, kCustomNameId);
        loadedText = Text(page, kCustomTextId);
        rawdialogs::Press(*page, kCustomDeleteId);
        nameAfter = Combo(page, kCustomNameId);
        textAfter = Text(page, kCustomTextId);
        for (int32_t r = 0; r < LListView::GetRowCount(v, kCustomListId); ++r) {
            char n[260] = {};
            LListView::GetItemTextAt(v, kCustomListId, r, 0, n);
            after.push_back(n);
        }
        Ok(s);
    });
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(loadedName, "two");
    EXPECT_EQ(loadedText, "second text");
    EXPECT_EQ(nameAfter, kEnterTagName) << "the deleted row was the one loaded";
    EXPECT_EQ(textAfter, "");
    EXPECT_EQ(after, (std::vector<std::string>{"1", "2"})) << "renumbered";
    EXPECT_EQ(GetCommentCount(tags), 2);
    // Comment keys count from 1, unlike the picture keys. After the deletion "three" moves from
    // number 3 to 2.
    EXPECT_STREQ(tags.Get("ID3/comment_1_desc"), "one");
    EXPECT_STREQ(tags.Get("ID3/comment_1_text"), "first text");
    EXPECT_STREQ(tags.Get("ID3/comment_2_desc"), "three");
    EXPECT_STREQ(tags.Get("ID3/comment_2_text"), "third text");
    // The old third pair has to be removed as well; lowering the count alone would leave its text
    // behind in the set.
    EXPECT_EQ(tags.Get("ID3/comment_3_desc"), nullptr);
    EXPECT_EQ(tags.Get("ID3/comment_3_text"), nullptr);
    EXPECT_STREQ(tags.Get("ID3/comment_count"), "2");
}

TEST_F(TagEditorSheet, CustomPageAsksForANameATextAndASelection)
{
    TagSet tags;
    AddComment(&tags, "one", "first text");
    std::string noName, noText, noSelection, kept;
    int rowsAfterRefusals = 0, rowsAfterAdd = 0;
    std::string addedNumber, addedName, comboAfterAdd;
    const std::string longText(400, 'c');
    Run(&tags, true, [&](LPropertySheet& s) {
        s.tabView->selectTab(1);
        auto* page = dynamic_cast<KRCustomTagsPage*>(s.tabView->PageAt(1));
        ASSERT_NE(page, nullptr);
        platform::View* v = page->view.get();
        // The name box still shows its prompt, so a text alone must not be enough to add a row.
        // The refusal appears as a bubble tip at the control that needs filling in.
        LTextField::SetText(page, kCustomTextId, "some text");
        rawdialogs::Press(*page, kCustomAddId);
        noName = rawdialogs::TipAt(*page, kCustomNameId);
        LComboBox::SetText(page, kCustomNameId, "Mood");
        LTextField::SetText(page, kCustomTextId, "");
        rawdialogs::Press(*page, kCustomAddId);
        noText = rawdialogs::TipAt(*page, kCustomTextId);
        // Makes sure no row is selected, so that Delete has nothing to work on and has to ask for
        // a selection.
        LListView::DeselectAll(v, kCustomListId);
        rawdialogs::Press(*page, kCustomDeleteId);
        noSelection = rawdialogs::TipAt(*page, kCustomListId);
        rowsAfterRefusals = LListView::GetRowCount(v, kCustomListId);
        // A name typed before another row is chosen stays.
        LListView::SelectRow(v, kCustomListId, 0);
        // The row's text may load, but the typed "Mood" must survive. In the deletion test, where
        // nothing had been typed, the same command replaced the name with "two".
        page->OnCommand(kCustomSelectionCommand, 0);
        kept = Combo(page, kCustomNameId);
        // 400 characters are more than a 260 byte buffer holds, so a text cut short on its way
        // into the list or the set would show up in the last check.
        LTextField::SetText(page, kCustomTextId, longText.c_str());
        rawdialogs::Press(*page, kCustomAddId);
        rowsAfterAdd = LListView::GetRowCount(v, kCustomListId);
        char text[260] = {};
        // The new row comes after the existing one, at index 1. Column 0 holds its number and
        // column 1 its name.
        LListView::GetItemTextAt(v, kCustomListId, 1, 0, text);
        addedNumber = text;
        LListView::GetItemTextAt(v, kCustomListId, 1, 1, text);
        addedName = text;
        comboAfterAdd = Combo(page, kCustomNameId);
        Ok(s);
    });
    EXPECT_EQ(noName, "Please enter tag name.");
    EXPECT_EQ(noText, "Please enter tag text.");
    EXPECT_EQ(noSelection, "Please select a tag to delete.");
    EXPECT_EQ(rowsAfterRefusals, 1);
    EXPECT_EQ(kept, "Mood");
    EXPECT_EQ(rowsAfterAdd, 2);
    EXPECT_EQ(addedNumber, "2");
    EXPECT_EQ(addedName, "Mood");
    // A successful add puts the prompt back in the name box, so pressing Add again would ask for a
    // name.
    EXPECT_EQ(comboAfterAdd, kEnterTagName);
    EXPECT_EQ(GetCommentCount(tags), 2);
    EXPECT_STREQ(tags.Get("ID3/comment_2_desc"), "Mood");
    EXPECT_EQ(std::string(tags.Get("ID3/comment_2_text")), longText) << "kept whole";
}

TEST_F(TagEditorSheet, LyricsShowAndEmptiedLyricsAreRemoved)
{
    TagSet tags;
    tags.Set("LYRICS", "la la la\nla");
    std::string shown, afterClear;
    Run(&tags, true, [&](LPropertySheet& s) {
        ASSERT_EQ(s.tabView->count(), 3);
        s.tabView->selectTab(2);
        auto* page = dynamic_cast<KRLyricsPage*>(s.tabView->PageAt(2));
        ASSERT_NE(page, nullptr);
        shown = Text(page, kLyricsTextId);
        // Emptying the text is not yet a change to the set; OK carries it over.
        rawdialogs::Press(*page, kLyricsClearId);
        afterClear = Text(page, kLyricsTextId);
        Ok(s);
    });
    EXPECT_EQ(shown, "la la la\nla");
    EXPECT_EQ(afterClear, "");
    // Unlike the fields of the Tags page, which leave an empty string, empty lyrics take their key
    // away.
    EXPECT_EQ(tags.Get("LYRICS"), nullptr);
}

TEST_F(TagEditorSheet, HelpOpensTheTagEditorTopicOnEveryPage)
{
    TagSet tags;
    Run(&tags, true, [&](LPropertySheet& s) {
        for (int i = 0; i < s.tabView->count(); ++i) {
            s.tabView->selectTab(i);
            // Asks the page itself for help, once on each tab, so every page has to supply the
            // topic and not just the one shown first.
            s.tabView->PageAt(i)->ShowHelp();
        }
        rawdialogs::Press(s, kCmdCancel);
    });
    // Three equal entries also prove that the loop went over three pages.
    EXPECT_EQ(gHelpTopics, (std::vector<std::string>(3, "kb/10061.html")));
}

} // namespace
