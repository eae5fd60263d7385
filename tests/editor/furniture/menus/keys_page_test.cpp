// The Keys page headless: "keys.dat" byte for byte (checked with xxd), the
// file written only under its lock and through a rename, the list's rows,
// duplicates, empty macros, deletions, and the hand-over to the main
// window's manager.

#include "editor/furniture/menus/keys_page.h"

#include "core/settings/settings_store.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/lock_holder.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

// A scratch folder removed with everything in it.
class TempFolder
{
public:
    // mkdtemp replaces the X's inside the array itself, so the pattern has to be a writable local
    // and not a pointer to a literal. If no folder can be made, path_ stays empty and the
    // destructor has nothing to remove.
    TempFolder()
    {
        char pattern[] = "/tmp/klangor-optrec-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempFolder()
    {
        // The "!" consumes the result of system(), because some compilers still warn about an
        // ignored result after a bare cast to void.
        if (!path_.empty())
            (void)!system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads the file with an outside tool, so the expected hex does not depend on the encoder under
// test. Plain xxd output wraps after 30 bytes by default; the wide column setting keeps longer
// files on one line, so no newline lands in the middle of the compared text. A missing file gives
// an empty string.
std::string Xxd(const std::string& path)
{
    std::string command = "xxd -p -c 4096 '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buffer[256];
    // A line longer than the buffer arrives in pieces of up to 255 characters, which are joined
    // here.
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Keeps zero bytes, since the string is built from iterators and not from a C string. A file that
// cannot be opened reads as empty.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The code packs the whole key: 0x00010061 has the character 0x61 ('a') in its low half and the
// Command bit above it. Caps and shifted are separate flags that the file stores in bytes of their
// own.
LKRMacroKeys Macro(uint32_t code, std::vector<int32_t> commands, bool caps = false, bool shifted = false)
{
    LKRMacroKeys m;
    m.key = LKey::Raw(code, caps, shifted);
    m.commands = std::move(commands);
    return m;
}

} // namespace

// Numbers are stored with the low byte first: 0x01030073 becomes 73 00 03 01, and 1004, which is
// 0x3ec, becomes ec 03 00 00. Caps comes before shifted in the flag bytes, so 00 01 means shifted
// alone.
TEST(KeysFile, SaveThenCloseIsWrittenByteForByte)
{
    TempFolder folder;
    const std::string path = folder.File("keys.dat");
    // Command-S with Shift held: key code 1, modifiers Command|Shift, 's'.
    ASSERT_TRUE(WriteMacroKeysFile(path.c_str(), {Macro(0x01030073, {1004, 1003}, false, true)}));
    // 00, the code, the two flag bytes, 0000, the count 02, 1004, 1003.
    EXPECT_EQ(Xxd(path), "00"
                         "73000301"
                         "0001"
                         "0000"
                         "02"
                         "ec030000"
                         "eb030000");
}

// The file holds no total of its macros. Records simply follow one another after the version byte,
// each one sized by its own command count, which is why an empty list leaves one byte.
TEST(KeysFile, ListsOfEveryShape)
{
    struct Case
    {
        const char* name;
        std::vector<LKRMacroKeys> macros;
        std::string hex;
    } cases[] = {
        {"no macros: the version byte alone", {}, "00"},
        {"two macros in list order, caps lock kept",
         {Macro(0x7a000000, {3006}, true), Macro(0x00010061, {1, 2, 3})},
         "00"
         "0000007a"
         "0100"
         "0000"
         "01"
         "be0b0000"
         "61000100"
         "0000"
         "0000"
         "03"
         "01000000"
         "02000000"
         "03000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so a file left by the case before cannot satisfy the
        // comparison.
        TempFolder folder;
        const std::string path = folder.File("keys.dat");
        ASSERT_TRUE(WriteMacroKeysFile(path.c_str(), c.macros));
        EXPECT_EQ(Xxd(path), c.hex);
    }
}

TEST(KeysFile, AMacroKeepsAtMost255CommandsAndTheCountAgrees)
{
    std::vector<int32_t> many(300);
    // Each id equals its position counted from 1, so the last id in the output tells how many were
    // kept.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = int32_t(i + 1);
    const std::vector<uint8_t> bytes = EncodeMacroKeys({Macro(0x00010061, many)});
    // One version byte, then nine bytes ahead of the commands: four of key code, two flags, two
    // zeros and the count. That puts the count at index 9 and the total at 1030 bytes. A count
    // merely narrowed from 300 to one byte would read 44 and disagree with the ids after it.
    ASSERT_EQ(bytes.size(), 1u + 9u + 4u * 255u);
    EXPECT_EQ(bytes[9], 255);
    // The last id kept is the 255th.
    EXPECT_EQ(bytes[bytes.size() - 4], 255);
    // 255 is stored as ff 00 00 00, while 256 would begin 00 01, so the two low bytes are enough
    // to tell them apart.
    EXPECT_EQ(bytes[bytes.size() - 3], 0);
}

TEST(KeysFile, ALockedOrUnwritableFileIsRefusedAndKeepsItsBytes)
{
    TempFolder folder;
    const std::string path = folder.File("keys.dat");
    ASSERT_TRUE(WriteMacroKeysFile(path.c_str(), {Macro(0x00010061, {1004})}));
    const std::string before = Bytes(path);
    {
        // The inner scope ends the lock before the last write below, which has to succeed on this
        // same path.
        ForeignLockHolder holder(path, LOCK_EX);
        EXPECT_FALSE(WriteMacroKeysFile(path.c_str(), {}));
    }
    EXPECT_EQ(Bytes(path), before) << "a refused lock must not truncate the file";
    // A folder that cannot exist: a path under a regular file.
    EXPECT_FALSE(WriteMacroKeysFile((path + "/keys.dat").c_str(), {}));
    EXPECT_FALSE(WriteMacroKeysFile("", {}));
    // The write went through a rename: no temporary file is left behind.
    ASSERT_TRUE(WriteMacroKeysFile(path.c_str(), {}));
    // An explicit length is needed: a string built from the literal "\0" would be empty and would
    // not match the single version byte.
    EXPECT_EQ(Bytes(path), std::string(1, '\0'));
    int entries = 0;
    // The -A option also lists names that begin with a dot, so a hidden temporary file would be
    // counted too. If ls cannot be started the count stays 0 and the expectation fails.
    if (FILE* ls = popen(("ls -A '" + folder.Path() + "'").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, ls))
            ++entries;
        pclose(ls);
    }
    EXPECT_EQ(entries, 1);
}

TEST(KeysRows, UserMacrosAloneOrWithTheBuiltInShortcutsByCategory)
{
    // The gaps in both tables are deliberate inputs: 42, 7777 and 5555 have no name, and 1003, 42
    // and 5555 have no category.
    const std::map<int32_t, std::string> names = {{1004, "Save File"}, {1003, "Close File"}, {3006, "Stop"}};
    const std::map<int32_t, int> categories = {{1004, 0}, {3006, 1}, {7777, 8}};
    KeysPageServices services;
    // The lambdas hold references to the two maps, so services may be used only while this test's
    // locals exist.
    services.commandName = [&](int32_t id) {
        auto found = names.find(id);
        return found == names.end() ? std::string() : found->second;
    };
    services.commandCategory = [&](int32_t id) {
        auto found = categories.find(id);
        return found == categories.end() ? -1 : found->second;
    };
    const std::vector<LKRMacroKeys> macros = {Macro(0x00010062, {1004, 1003}), Macro(0x00010061, {3006, 42})};
    const LKeyToCommandMap builtins[] = {{LKey::Raw(0x31000000), 3006},
                                         {LKey::Raw(0x00010073), 1004},
                                         {LKey::Raw(0x00010071), 7777},
                                         {LKey::Raw(0x00010072), 5555}};

    // Without the built-in shortcuts a row is key text, command text and list index. The macros
    // are passed with B before A, so sorting has to put index 1 first.
    const std::vector<KeysPageRow> plain = BuildKeysPageRows(macros, builtins, 4, false, services);
    ASSERT_EQ(plain.size(), 2u);
    // Sorted by the key text; the hidden column keeps the list index.
    EXPECT_EQ(plain[0][2], "1");
    // Command 42 has no name, yet its separator stays: "Stop", the arrow, then empty text.
    EXPECT_EQ(plain[0][1], "Stop->");
    EXPECT_EQ(plain[1][1], "Save File->Close File");
    EXPECT_EQ(plain[1][2], "0");
    EXPECT_LT(plain[0][0], plain[1][0]);

    const std::vector<KeysPageRow> all = BuildKeysPageRows(macros, builtins, 4, true, services);
    // Two user macros, four built-in shortcuts and three fixed lines: Show Full Menu and the two
    // drag operations. Here a row gains a leading category column, and the index moves to the
    // fourth column, where -1 marks a line that has no macro behind it.
    ASSERT_EQ(all.size(), 2u + 4u + 3u);
    std::vector<std::string> firsts;
    for (const KeysPageRow& row : all) {
        ASSERT_EQ(row.size(), 4u);
        firsts.push_back(row[0]);
    }
    EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end()));
    // Rows are looked up by command text because only the order of the category column is checked,
    // not the order of rows within one category.
    auto rowOf = [&](const std::string& third) {
        for (const KeysPageRow& row : all)
            if (row[2] == third)
                return row;
        return KeysPageRow{};
    };
    EXPECT_EQ(rowOf("Save File")[0], "File Operations");
    EXPECT_EQ(rowOf("Save File")[3], "-1");
    EXPECT_EQ(rowOf("Stop")[0], "Play Operations");
    EXPECT_EQ(rowOf("Show Full Menu"), (KeysPageRow{"File Operations", "Alt", "Show Full Menu", "-1"}));
    EXPECT_EQ(rowOf("Copy, Drag, and Paste"),
              (KeysPageRow{"Move and Select Operations", "Ctrl+Drag", "Copy, Drag, and Paste", "-1"}));
    EXPECT_EQ(rowOf("Cut, Drag, and Paste"),
              (KeysPageRow{"Move and Select Operations", "Ctrl+Shift+Drag", "Cut, Drag, and Paste", "-1"}));
    EXPECT_EQ(rowOf("Save File->Close File")[0], "Custom");
    // Category 8 and ids missing from the table are "Undefined".
    int undefined = 0;
    // The two are 7777, whose category is 8, and 5555, whose lookup gives -1. The macro holding
    // the unnamed 42 is not among them, since user macros are listed under "Custom".
    for (const KeysPageRow& row : all)
        undefined += row[0] == "Undefined";
    EXPECT_EQ(undefined, 2);
    EXPECT_STREQ(ShortcutCategoryName(9), "Help");
    EXPECT_STREQ(ShortcutCategoryName(8), "Undefined");
    EXPECT_STREQ(ShortcutCategoryName(-1), "Undefined");
}

// The key code alone decides, compared with the user's macros and with the built-in table. The
// optional last argument points at the element of the same list that is being edited, so that
// confirming it with its key unchanged is not refused.
TEST(KeysRows, AKeyIsTakenByAnotherMacroOrABuiltInShortcut)
{
    const std::vector<LKRMacroKeys> macros = {Macro(0x00010061, {1}), Macro(0x00010062, {2})};
    const LKeyToCommandMap builtins[] = {{LKey::Raw(0x00010073), 1004}};
    EXPECT_TRUE(IsMacroKeyTaken(0x00010061, macros, builtins, 1));
    EXPECT_TRUE(IsMacroKeyTaken(0x00010073, macros, builtins, 1));
    EXPECT_FALSE(IsMacroKeyTaken(0x00010063, macros, builtins, 1));
    // The flags are not part of the match.
    EXPECT_TRUE(IsMacroKeyTaken(0x00010061, {Macro(0x00010061, {1}, true, true)}, nullptr, 0));
    // The edited macro itself does not count.
    EXPECT_FALSE(IsMacroKeyTaken(0x00010061, macros, builtins, 1, &macros[0]));
    // Leaving out the first macro must not hide the second one, which owns this key.
    EXPECT_TRUE(IsMacroKeyTaken(0x00010062, macros, builtins, 1, &macros[0]));
}

// ---- the page in a window

namespace {

// Holds copies of the alert's texts, so a test can examine them after the alert itself has gone.
struct Alert
{
    std::string title, text;
    std::vector<std::string> buttons;
};

// Runs the page in a window with every question answered from a script: keys feeds the key
// capture, picked feeds the macro dialog and answers feeds the alerts. Tests fill these first,
// then call OnCommand or OnOK, and compare the page's own macros with those of the manager.
class KeysPage : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("keys-page"));
        // The built-in rows' variant decided off (it is read once per run).
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Zv0u");
        // Every alert is recorded and answered at once. With no scripted answer left the first
        // button is pressed, which for the remove question means "Remove".
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back({a.messageText, a.informativeText, a.buttons});
            const int answer = answers.empty() ? platform::kAlertFirstButton : answers.front();
            if (!answers.empty())
                answers.pop_front();
            a.Respond(answer);
        });
        host.Open({100, 100, 700, 600});
        services.keysFilePath = folder.File("keys.dat");
        services.commandName = [](int32_t id) { return "Command " + std::to_string(id); };
        // An empty queue stands for a cancelled capture. Each request takes one key, so a page
        // that asks again after a refusal gets the next one.
        services.captureKey = [this](platform::View*, LKey* key) {
            if (keys.empty())
                return false;
            *key = LKey::Raw(keys.front());
            keys.pop_front();
            return true;
        };
    }
    // The page goes before the host window it was created in. The presenter has to be cleared
    // because its lambda holds this fixture.
    void TearDown() override
    {
        if (page && page->IsAlive())
            page->DestroyWindow();
        page.reset();
        host.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // The page receives its own list by value, while the manager is passed by pointer. A test that
    // changes services has to do so before this call, as they are handed over at construction.
    void Open(std::vector<LKRMacroKeys> copy)
    {
        page = std::make_unique<KRKeysOptionsPage>(std::move(copy), &manager, builtins, 1, services);
        ASSERT_TRUE(page->Create(&host, KRKeysOptionsPage::Record()));
    }
    // The macro dialog's OK, pressed from inside its loop.
    void ConfirmMacroDialog()
    {
        // Only arranges the answer, so it has to be called before the command that opens the
        // dialog. The commands go in before OK is pressed, because the dialog refuses an empty
        // list.
        rawdialogs::Respond<KRMacroKeysDialog>([this](KRMacroKeysDialog& d) {
            // The picker is the main window's (its test is there): the list it would give.
            d.macro->commands.insert(d.macro->commands.end(), picked.begin(), picked.end());
            rawdialogs::Press(d, kCmdOK);
        });
    }
    int Rows() { return LListView::GetRowCount(page->view.get(), kKeysListId); }
    // Rows are sorted by key text, so a row number is not a list index. Gives -1 when no row shows
    // that macro.
    int RowOfMacro(int index)
    {
        for (int r = 0; r < Rows(); ++r)
            if (page->MacroIndexOfRow(r) == index)
                return r;
        return -1;
    }

    fwtest::ConfigSandbox config;
    TempFolder folder;
    RecordingWindow host;
    KeysPageServices services;
    KRMacroKeysManager manager;
    const LKeyToCommandMap builtins[1] = {{LKey::Raw(0x00010073), 1004}};
    std::unique_ptr<KRKeysOptionsPage> page;
    std::deque<uint32_t> keys;
    std::vector<int32_t> picked;
    std::vector<Alert> alerts;
    std::deque<int> answers;
};

} // namespace

TEST_F(KeysPage, AddingAMacroRefusesTakenKeysThenConfirmingWritesTheFileAndHandsTheListOver)
{
    Open({Macro(0x00010061, {3006})});
    ASSERT_EQ(Rows(), 1);
    // The built-in Command-S, then the page's own Command-A, then Command-B.
    keys = {0x00010073, 0x00010061, 0x00010062};
    // The first two keys are refused with an alert each and the capture is asked again; the third
    // is free and goes on to the dialog, which adds these two commands.
    picked = {1004, 1003};
    ConfirmMacroDialog();
    page->OnCommand(kKeysAddId, 0);
    ASSERT_EQ(alerts.size(), 2u);
    for (const Alert& a : alerts) {
        EXPECT_EQ(a.title, "Duplicated key");
        EXPECT_EQ(a.text, "This key has already been used, please select another one.");
    }
    ASSERT_EQ(page->macros.size(), 2u);
    EXPECT_EQ(page->macros[1].key.code, 0x00010062u);
    EXPECT_EQ(page->macros[1].commands, (std::vector<int32_t>{1004, 1003}));
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(manager.macros.empty()) << "nothing changes before the options are confirmed";

    // Confirmed from inside a running macro: it is told to stop.
    manager.state = 1;
    ASSERT_TRUE(page->OnOK());
    EXPECT_EQ(manager.state, 2);
    ASSERT_EQ(manager.macros.size(), 2u);
    EXPECT_EQ(manager.macros[1].commands, (std::vector<int32_t>{1004, 1003}));
    // Confirming hands the list over and leaves the page with none, so the page's macros must not
    // be relied on after OnOK succeeds.
    EXPECT_TRUE(page->macros.empty());
    // The file follows list order: the macro that was already there (3006 is be 0b 00 00), then
    // the added one with a count of 2.
    EXPECT_EQ(Xxd(services.keysFilePath), "00"
                                          "61000100"
                                          "0000"
                                          "0000"
                                          "01"
                                          "be0b0000"
                                          "62000100"
                                          "0000"
                                          "0000"
                                          "02"
                                          "ec030000"
                                          "eb030000");
}

TEST_F(KeysPage, AMacroWithoutCommandsIsRefusedByItsDialogAndCancelledAddsNothing)
{
    Open({});
    // A single key is queued, so the second Add further down finds the queue empty and counts as
    // cancelled.
    keys = {0x00010062};
    picked = {};
    // OK without commands: the dialog refuses and stays; Cancel ends it.
    rawdialogs::Respond<KRMacroKeysDialog>([](KRMacroKeysDialog& d) {
        // The second press can only work if the dialog is still open after the refused OK.
        rawdialogs::Press(d, kCmdOK);
        rawdialogs::Press(d, kCmdCancel);
    });
    page->OnCommand(kKeysAddId, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Command is empty");
    EXPECT_EQ(alerts[0].text, "Please add at least one macro command to this key.");
    EXPECT_TRUE(page->macros.empty());
    EXPECT_EQ(Rows(), 0);
    // A cancelled key capture adds nothing and asks nothing.
    page->OnCommand(kKeysAddId, 0);
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(KeysPage, ChangeAndDeleteFollowTheSelectionAndTheRemoveQuestion)
{
    Open({Macro(0x00010061, {1}), Macro(0x00010062, {2}), Macro(0x00010063, {3})});
    platform::View* v = page->view.get();
    page->UpdateControls();
    // With nothing selected both buttons are off. Change needs exactly one row, while Delete also
    // accepts several, as the later checks show.
    EXPECT_FALSE(LControl::Find(v, kKeysChangeId)->IsEnabled());
    EXPECT_FALSE(LControl::Find(v, kKeysDeleteId)->IsEnabled());

    // Change the second to the first's key: refused, the old macro kept.
    LListView::SelectRow(v, kKeysListId, RowOfMacro(1));
    page->UpdateControls();
    EXPECT_TRUE(LControl::Find(v, kKeysChangeId)->IsEnabled());
    // The dialog edits a macro of its own: the key set here never reaches the page's list, because
    // the duplicate check refuses it.
    rawdialogs::Respond<KRMacroKeysDialog>([](KRMacroKeysDialog& d) {
        d.macro->key = LKey::Raw(0x00010061);
        rawdialogs::Press(d, kCmdOK);
    });
    page->OnCommand(kKeysChangeId, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Duplicated key");
    EXPECT_EQ(page->macros[1].key.code, 0x00010062u);

    // Delete two of three: "Cancel" keeps them, "Remove" removes them.
    LListView::SetRowSelected(v, kKeysListId, RowOfMacro(0), true);
    LListView::SetRowSelected(v, kKeysListId, RowOfMacro(2), true);
    // The second macro is still selected from the change above and has to be dropped, or all three
    // would be deleted.
    LListView::SetRowSelected(v, kKeysListId, RowOfMacro(1), false);
    page->UpdateControls();
    EXPECT_FALSE(LControl::Find(v, kKeysChangeId)->IsEnabled());
    EXPECT_TRUE(LControl::Find(v, kKeysDeleteId)->IsEnabled());
    // One past the first button is "Cancel", the second in the alert's list.
    answers = {int(platform::kAlertFirstButton) + 1};
    page->OnCommand(kKeysDeleteId, 0);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "Confirm Remove");
    EXPECT_EQ(alerts[1].text, "Remove selected key(s)?");
    EXPECT_EQ(alerts[1].buttons, (std::vector<std::string>{"Remove", "Cancel"}));
    EXPECT_EQ(page->macros.size(), 3u);
    // The rows are selected again so the second try does not depend on what the cancelled one left
    // selected. No answer is queued now, so "Remove" is pressed.
    LListView::SetRowSelected(v, kKeysListId, RowOfMacro(0), true);
    LListView::SetRowSelected(v, kKeysListId, RowOfMacro(2), true);
    page->OnCommand(kKeysDeleteId, 0);
    // Indices 0 and 2 go in one command. Removing the first shifts the rest down, so the
    // survivor's key is checked and not just the count.
    ASSERT_EQ(page->macros.size(), 1u);
    EXPECT_EQ(page->macros[0].key.code, 0x00010062u);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(KeysPage, AFileThatCannotBeWrittenKeepsThePageOpenAndTheOldMacros)
{
    // A list different from the page's, so that a hand-over made in spite of the failed write
    // would show.
    manager.macros = {Macro(0x00010071, {9})};
    // The path runs through "keys.dat", which the next line creates as a regular file, so no
    // folder can exist there and the write must fail.
    services.keysFilePath = folder.File("keys.dat") + "/not-a-folder/keys.dat";
    std::ofstream(folder.File("keys.dat")) << "x";
    Open({Macro(0x00010061, {1})});
    manager.state = 1;
    EXPECT_FALSE(page->OnOK());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "File Error");
    EXPECT_EQ(alerts[0].text,
              "Klangor Audio Editor cannot open this file. The file does not exist or may be corrupted.");
    ASSERT_EQ(manager.macros.size(), 1u);
    EXPECT_EQ(manager.macros[0].key.code, 0x00010071u);
    EXPECT_EQ(manager.state, 1) << "a refused confirmation does not stop the running macro";
    EXPECT_EQ(page->macros.size(), 1u);
}
