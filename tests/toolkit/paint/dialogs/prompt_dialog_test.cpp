/*
 * Exercises the decimal text check and the modal text prompts: their layout, the buffer handed
 * back, refusals with a tip, and help. The prompts run their real modal loop, so a test stores a
 * script in onReady before it calls RunDialog; the script reads controls, types, and ends the loop
 * by pressing OK or Cancel. What it sees goes into captured locals, which are compared once
 * RunDialog has returned. Decimal checks depend on the locale's separator, so tests that need a
 * certain one switch the thread's locale and put the old one back.
 */
#include "toolkit/paint/dialogs/prompt_dialog.h"

#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "tests/installed_package.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(DecimalText, DigitsWithOneSignAndOneSeparator)
{
    struct Case
    {
        const char* text;
        char separator;
        bool passes;
    } cases[] = {
        {"12", '.', true},   {"-1.5", '.', true}, {".5", '.', true},    {"5.", '.', true},
        {"-.5", '.', true},  {"1.2.3", '.', false}, {"1-2", '.', false}, {"--1", '.', false},
        {"abc", '.', false}, {"", '.', false},   {"1 ", '.', false},
        // A sign or a separator alone holds no number.
        {"-", '.', false},   {".", '.', false},  {"-.", '.', false},
        {"1,5", ',', true},  {"1.5", ',', false}, {"1,5", '.', false},
    };
    // The separator must match exactly: with ',' the text "1.5" fails and with '.' the text "1,5"
    // fails, so neither form is a fallback for the other.
    for (const Case& c : cases)
        EXPECT_EQ(IsDecimalText(c.text, c.separator), c.passes) << c.text << " " << c.separator;
}

TEST(DecimalText, SeparatorFollowsTheLocale)
{
    locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    KLANGOR_NEED_PACKAGE(german, "the de_DE.UTF-8 locale");
    // uselocale changes this thread only and returns the locale that was in use. That one must be
    // put back before freelocale, because a locale still in use may not be freed.
    locale_t before = uselocale(german);
    EXPECT_EQ(LocaleDecimalSeparator(), ',');
    EXPECT_TRUE(IsDecimalText("1,5", LocaleDecimalSeparator()));
    EXPECT_FALSE(IsDecimalText("1.5", LocaleDecimalSeparator()));
    uselocale(before);
    freelocale(german);
    // The "C" locale is chosen explicitly so that the '.' result does not depend on the locale the
    // test run was started in.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    before = uselocale(c);
    EXPECT_EQ(LocaleDecimalSeparator(), '.');
    uselocale(before);
    freelocale(c);
}

// Runs the prompt with a script inside its modal loop.
template <class Dialog> struct Scripted : Dialog
{
    using Dialog::Dialog;
    // The script has to close the dialog itself, since no user is there to end the modal loop.
    std::function<void(Scripted&)> onReady;
    void OnReady() override
    {
        if (onReady)
            onReady(*this);
    }
    platform::View* Control(int32_t id) { return LControl::Find(this->view.get(), id); }
    void Type(const char* text) { LTextField::SetText(this, kPromptInputId, text); }
    // The id must name a button in the dialog, because the result of the cast is used without a
    // check.
    void Press(int32_t id) { dynamic_cast<platform::Button*>(Control(id))->PerformClick(); }
    // Gives "" when there is no tip and also when the tip belongs to another control, so comparing
    // it with a message checks the anchor as well as the text.
    std::string TipText()
    {
        LCocoaTooltipImpl* tip = GetTipWindow(&this->bubbleTip);
        // The tip points at the input.
        if (!tip || this->bubbleTip.control.get() != Control(kPromptInputId))
            return "";
        return tip->text();
    }
};

class PromptDialogTest : public ToolkitUi
{
protected:
    void TearDown() override
    {
        // The opener is set outside any one dialog and would stay in force for later tests.
        // Clearing it here also covers a test that a fatal assertion ended early.
        SetHelpTopicOpener(nullptr);
        ToolkitUi::TearDown();
    }
};

TEST_F(PromptDialogTest, RecordAndControlsSitAtTheirPlaces)
{
    LDialogGenData record = PromptDialogRecord();
    EXPECT_EQ(record.width, 480);
    EXPECT_EQ(record.height, 125);
    EXPECT_STREQ(record.title, "Enter your text");
    EXPECT_FALSE(record.closable);

    RecordingWindow w;
    w.Open({100, 100, 600, 300});
    CreatePromptControls(&w, 0, 0, true);
    // The frames fit the record's width of 480, not the 600 of this window, with 18 free at both
    // sides: 18 + 444 and 362 + 100 both end at 462. Cancel ends at 248 + 100 = 348, which leaves
    // 14 before OK.
    struct Case
    {
        int32_t id;
        platform::Rect frame;
    } cases[] = {
        {kPromptLabelId, {18, 14, 444, 21}}, {kPromptInputId, {18, 40, 444, 21}},
        {kDialogSeparatorId, {18, 72, 444, 1}}, {kCmdHelp, {18, 88, 21, 21}},
        {kCmdOK, {362, 88, 100, 21}},          {kCmdCancel, {248, 88, 100, 21}},
    };
    for (const Case& c : cases) {
        platform::View* v = LControl::Find(w.view.get(), c.id);
        ASSERT_NE(v, nullptr) << c.id;
        EXPECT_EQ(v->Frame(), c.frame) << c.id;
    }
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(w.view.get(), kPromptLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Put your text here:");
    EXPECT_EQ(dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), kCmdOK))->title, "OK");
    EXPECT_EQ(dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), kCmdCancel))->title, "Cancel");
}

TEST_F(PromptDialogTest, OkReturnsTheTextAndCancelLeavesTheBuffer)
{
    // 300 characters meet a buffer of 260 bytes: OK keeps the first 259 and the last byte holds
    // the terminator.
    static const std::string longText(300, 'x');
    struct Case
    {
        // A null label is built from the title plus a colon, so "Preset Name" shows as "Preset
        // Name:"; a given label is shown unchanged.
        const char* label;
        const char* typed;
        int32_t end;
        bool result;
        std::string buffer, shownLabel;
    } cases[] = {
        {nullptr, "Region 2", kCmdOK, true, "Region 2", "Preset Name:"},
        {"Name of the marker", "Marker", kCmdOK, true, "Marker", "Name of the marker"},
        {nullptr, "dropped", kCmdCancel, false, "initial", "Preset Name:"},
        {nullptr, longText.c_str(), kCmdOK, true, std::string(259, 'x'), "Preset Name:"},
    };
    for (const Case& c : cases) {
        char buffer[260] = "initial";
        std::string shownLabel, firstText, title, ok;
        bool selectedAll = false;
        Scripted<PromptDialog> d(buffer, "Preset Name", c.label, nullptr, nullptr, "Save");
        d.onReady = [&](Scripted<PromptDialog>& s) {
            shownLabel = dynamic_cast<platform::TextLabel*>(s.Control(kPromptLabelId))->text;
            auto* field = dynamic_cast<platform::TextField*>(s.Control(kPromptInputId));
            firstText = field->StringValue();
            // 7 is the length of "initial": the prompt opens with the old text fully selected, so
            // that typing replaces it.
            selectedAll = field->SelectionStart() == 0 && field->SelectionEnd() == 7;
            title = s.nsWindow->Title();
            ok = dynamic_cast<platform::Button*>(s.Control(kCmdOK))->title;
            s.Type(c.typed);
            s.Press(c.end);
        };
        EXPECT_EQ(d.RunDialog(nullptr, PromptDialogRecord()), c.result) << c.buffer;
        EXPECT_EQ(std::string(buffer), c.buffer);
        EXPECT_EQ(shownLabel, c.shownLabel);
        EXPECT_EQ(firstText, "initial");
        EXPECT_TRUE(selectedAll);
        EXPECT_EQ(title, "Preset Name");
        EXPECT_EQ(ok, "Save");
    }
}

TEST_F(PromptDialogTest, DecimalAndNonEmptyPromptsRefuseWithATipAtTheInput)
{
    // Empty text is accepted here although IsDecimalText refuses "", so an empty field counts as a
    // valid answer to this prompt.
    struct Case
    {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"", true}, {"-1.5", true}, {"12", true}, {"1.2.3", false}, {"1-2", false}, {"abc", false}, {"-", false},
    };
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t before = uselocale(c);
    for (const Case& cs : cases) {
        char buffer[260] = "";
        bool accepted = false;
        std::string tip;
        Scripted<DecimalPromptDialog> d(buffer, "Gain", nullptr, nullptr, nullptr, "OK");
        d.onReady = [&](Scripted<DecimalPromptDialog>& s) {
            s.Type(cs.typed);
            s.Press(kCmdOK);
            // An accepted OK has either destroyed the window already or marked it as closing, and
            // both count.
            accepted = !s.IsAlive() || s.closing;
            if (s.IsAlive() && !s.closing) {
                // The tip is read before Cancel, while the refused dialog is still open. Cancel is
                // then needed to leave the loop.
                tip = s.TipText();
                s.Press(kCmdCancel);
            }
        };
        d.RunDialog(nullptr, PromptDialogRecord());
        EXPECT_EQ(accepted, cs.accepted) << cs.typed;
        EXPECT_EQ(tip, cs.accepted ? "" : "Please enter a decimal number") << cs.typed;
        // A refused OK has already written the text to the buffer and the following Cancel does
        // not undo that, so "abc" ends up there. Cancel without an earlier OK leaves the buffer as
        // it was.
        EXPECT_EQ(std::string(buffer), cs.typed) << "the refused text stays in the buffer";
    }
    uselocale(before);
    freelocale(c);

    for (const char* message : {"Please provide a preset name.", ""}) {
        char buffer[260] = "";
        std::string tip;
        bool refused = false;
        Scripted<NonEmptyPromptDialog> d(buffer, kPresetNameTitle, kPresetNameLabel, nullptr,
                                         kPresetNamePlaceholder, kPresetNameOk, message);
        d.onReady = [&](Scripted<NonEmptyPromptDialog>& s) {
            s.Press(kCmdOK);
            refused = s.IsAlive() && !s.closing;
            if (refused) {
                tip = s.TipText();
                s.Press(kCmdCancel);
            }
        };
        bool ok = d.RunDialog(nullptr, PromptDialogRecord());
        // With "" the OK goes through and RunDialog gives true. With a message the OK is refused
        // and the script's Cancel makes it false.
        EXPECT_EQ(ok, !*message) << "an empty message accepts the empty input";
        EXPECT_EQ(refused, *message != 0);
        EXPECT_EQ(tip, message);
    }
}

TEST_F(PromptDialogTest, WithoutATopicHelpHidesAndTheRowStays)
{
    // Static storage lets the opener below use the vector without a capture. It is cleared because
    // its contents survive when the test is repeated in one process.
    static std::vector<std::string> opened;
    opened.clear();
    SetHelpTopicOpener([](const char* topic) { opened.push_back(topic); });
    platform::Rect okWith, cancelWith, okWithout, cancelWithout;
    bool helpHidden = false, helpShown = false;
    // The cast gives both list entries the type const char*; a bare nullptr would have a type of
    // its own and the list would not deduce.
    for (const char* topic : {"prompt_help", static_cast<const char*>(nullptr)}) {
        char buffer[260] = "";
        Scripted<PromptDialog> d(buffer, "Name", nullptr, topic, nullptr, "OK");
        d.onReady = [&](Scripted<PromptDialog>& s) {
            platform::View* help = s.Control(kCmdHelp);
            (topic ? helpShown : helpHidden) = topic ? !help->IsHidden() : help->IsHidden();
            (topic ? okWith : okWithout) = s.Control(kCmdOK)->Frame();
            (topic ? cancelWith : cancelWithout) = s.Control(kCmdCancel)->Frame();
            // Help is asked for directly because the button is hidden in the second pass. Without
            // a topic the request still opens "index", hence the two entries checked at the end.
            s.ShowHelp();
            s.Press(kCmdCancel);
        };
        d.RunDialog(nullptr, PromptDialogRecord());
    }
    EXPECT_TRUE(helpShown);
    EXPECT_TRUE(helpHidden);
    EXPECT_EQ(okWith, okWithout);
    EXPECT_EQ(cancelWith, cancelWithout);
    EXPECT_LT(cancelWith.MaxX(), okWith.x);
    EXPECT_EQ(opened, (std::vector<std::string>{"prompt_help", "index"}));
}

} // namespace
