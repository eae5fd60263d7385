// The task dialog in the headless backend: its views, their fonts, insets
// and colours, the table's terminator, the ampersand rule, the keys, the
// mouse, the ends of a run and the fitting of the window to the content.
// The host's character cell is 8 x 17 pixels.

#include "platform/runloop/run_loop.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/task_dialog.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace viewmsg;
using namespace taskdialog;

// Runs the dialog; the script runs inside the modal loop once it is up.
// A guard ends a run that nothing else ends with "late".
int32_t RunWith(TaskDialog& d, const std::function<void()>& script, bool* timedOut = nullptr)
{
    bool late = false;
    // The script and the guard are queued before Run, because Run does not return until the dialog
    // has ended. Both find the dialog through d.host, and the script is passed over when no host
    // is up.
    platform::RunLoop::AddTimer(10, [&] {
        if (d.host)
            script();
    });
    // A dialog that nothing ends would block the whole test program. After 3000 ms the guard ends
    // it with a code that no expected result equals, so a hang shows up as a wrong return value
    // even where the caller passes no timedOut.
    auto guard = platform::RunLoop::AddTimer(3000, [&] {
        if (d.host) {
            late = true;
            d.host->EndDialog(int32_t(FourCharCode("late")));
        }
    });
    int32_t r = d.Run();
    // The guard refers to the local flag and to the caller's dialog, so it must not outlive this
    // call. Left pending, it could fire inside the modal loop of a later run.
    platform::RunLoop::Cancel(guard);
    if (timedOut)
        *timedOut = late;
    return r;
}

using Trio = std::array<int, 3>;
Trio Bytes(const LGuiColor& c)
{
    // Only the high byte of each channel is kept, so the expectations can be written as 0 to 255:
    // a channel of 0x2222 becomes 0x22, which is 34.
    return {c.rgb.red >> 8, c.rgb.green >> 8, c.rgb.blue >> 8};
}

LView* Child(const TaskDialog& d, int32_t id)
{
    return d.layoutOwner.FindChild(id);
}

bool Selected(LView* v)
{
    // The view writes its answer into this byte. Starting at 0 makes a view that does not handle
    // the message read as unselected; a null view gives false as well, so a false result alone
    // does not show that the view exists.
    uint8_t on = 0;
    LTypedValue m = LTypedValue::Record(kGetSelected, &on, 1);
    return v && v->HandleEvent(m) == kHandled && on;
}

void Key(uint16_t keyCode)
{
    // The key names no dialog; it goes to whatever the headless backend has in front. It therefore
    // has to be sent from a script, while the modal loop is running.
    platform::headless::KeyDown(keyCode);
    platform::headless::KeyUp(keyCode);
}

// Press and release through the paint adapter, at the centres of the views.
void Press(TaskDialog& d, LView* v)
{
    // The bounds are positions in the content and no scroll offset is added, so this suits dialogs
    // that are not scrolled. A Cancel button from x 594 to 690 is pressed at x 642.
    d.adapter.OnLButtonDown(int((v->bounds.x1 + v->bounds.x2) / 2), int((v->bounds.y1 + v->bounds.y2) / 2));
}
// Separate from Press so that a test can let the button go over another view than the one it went
// down on.
void Release(TaskDialog& d, LView* v)
{
    d.adapter.OnLButtonUp(int((v->bounds.x1 + v->bounds.x2) / 2), int((v->bounds.y1 + v->bounds.y2) / 2));
}

// The ids here are what a run returns, while the views are numbered 200 plus the position in the
// table: entry 301 is view 201. The links point at these entries instead of copying them, so a
// table has to outlive its dialog. The last entry has texts, so reading past the end would show up
// as a view 203.
const TaskDialogButton kThree[] = {
    {300, "&Free some space", "Delete the temporary files of closed documents."},
    {301, "Save && quit", "Keep what is open and leave."},
    {302, "Go on",
     "Work on until the disk is full. Recording may then stop without warning at any moment, "
     "and whatever was not saved before that moment is lost for good."},
    {-1, "Hidden", "An entry after the end."},
};

TEST(TaskDialogText, AmpersandsGoAndDoubledOnesShowOnce)
{
    struct Row
    {
        const char* in;
        const char* out;
    } rows[] = {
        {"&Save", "Save"},
        {"Rock && Roll", "Rock & Roll"},
        {"a&&&b", "a&b"},
        {"&&&&", "&&"},
        {"end&", "end"},
        {"", ""},
        {"no ampersand", "no ampersand"},
    };
    // A pair gives one ampersand and a single one is dropped, read from left to right. In "a&&&b"
    // the first two give "&" and the third goes, which leaves "a&b"; in "end&" the last one has no
    // partner and goes too.
    for (const Row& r : rows) {
        char out[260];
        StripAmpersands(r.in, out);
        EXPECT_STREQ(out, r.out) << r.in;
    }
    // The buffer starts with a letter in it, so the check fails if a null text leaves the buffer
    // untouched instead of emptying it.
    char out[260] = "x";
    StripAmpersands(nullptr, out);
    EXPECT_STREQ(out, "");

    // 258 letters and an "é": the cut at 259 bytes drops the whole character.
    std::string longText(258, 'a');
    // The "é" takes two bytes in UTF-8. After 258 letters one byte is still free below the limit
    // of 259, and filling it would leave half a character at the end.
    longText += "\xC3\xA9 and more";
    StripAmpersands(longText.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(258, 'a'));
    // "&&" pairs count once toward the 259.
    std::string pairs;
    // The input is 600 bytes long. A limit counted on the input would stop after about 129 pairs;
    // counted on the output it gives 259 ampersands, and the last byte of the buffer holds the
    // terminator.
    for (int i = 0; i < 300; ++i)
        pairs += "&&";
    StripAmpersands(pairs.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(259, '&'));
}

TEST(TaskDialogTable, EndsAtTheFirstIdThatIsNotPositive)
{
    // The entry 5001 stands behind the terminator and must not be counted. Starting one entry
    // later makes the terminator the first entry, which gives a table of length 0, the same as no
    // table.
    const TaskDialogButton zero[] = {
        {5000, "a", "b"}, {0, "c", "d"}, {5001, "e", "f"}, {-1, nullptr, nullptr}};
    struct Row
    {
        const TaskDialogButton* table;
        int32_t count;
    } rows[] = {{kThree, 3}, {zero, 1}, {zero + 1, 0}, {nullptr, 0}};
    for (const Row& r : rows) {
        // The count is read straight after construction, so it has to be settled by the
        // constructor and not by a run.
        TaskDialog d(nullptr, "t", "h", "c", r.table, 0);
        EXPECT_EQ(d.buttonCount, r.count);
    }
    // Without a host nothing is built.
    TaskDialog d(nullptr, "t", "h", "c", kThree, 0);
    d.BuildLayout();
    EXPECT_TRUE(d.Children().empty());
}

TEST(TaskDialogLink, FaceAndFrameFollowHoverSelectionAndPress)
{
    const TaskDialogButton entry{7, "Go &on", "and on"};
    struct Row
    {
        bool selected, hover, pressed;
        Trio face, edge;
    } rows[] = {
        {false, false, false, {65, 67, 76}, {65, 67, 76}},
        {false, true, false, {77, 80, 90}, {110, 110, 110}},
        {true, false, false, {65, 67, 76}, {85, 115, 175}},
        {true, true, false, {77, 80, 90}, {85, 115, 175}},
        {true, true, true, {48, 49, 55}, {60, 90, 150}},
        {false, true, true, {48, 49, 55}, {60, 90, 150}},
    };
    // Pressed decides both colours when it is set. Otherwise the face follows hover alone, and the
    // edge takes the selection first and hover second. A selected link under the mouse thus has
    // the hover face {77, 80, 90} with the selection frame {85, 115, 175}. With no state set the
    // edge has the colour of the face, so no frame is seen.
    for (const Row& r : rows) {
        viewtest::TestRoot root(240, 80);
        auto* link = root.AddChild<LViewCommandLink>(200, LViewBox{0, 0, 200, 60});
        link->entry = &entry;
        link->captionFont = LFontSpec{{}, 20, kFontSizePixels, 1.0f, 0};
        link->descriptionFont = LFontSpec{{}, 16, kFontSizePixels, 1.0f, 0};
        link->insetX = 8;
        link->insetY = 12;
        link->arrowWidth = 32;
        link->arrowHeight = 20;
        link->FitToWidth(200);
        link->selected = r.selected;
        link->hover = r.hover;
        link->pressed = r.pressed;
        viewtest::Bitmap bmp(240, 80);
        link->Paint(bmp.ctx);
        std::string what = std::to_string(r.selected) + std::to_string(r.hover) + std::to_string(r.pressed);
        EXPECT_EQ(bmp.Rgb(3, 3), r.face) << what;
        EXPECT_EQ(bmp.Rgb(0, 30), r.edge) << what << " left edge";
        EXPECT_EQ(bmp.Rgb(100, 59), r.edge) << what << " bottom edge";
        EXPECT_FALSE(bmp.Painted(201, 30)) << "nothing outside the link";
        // White ink of the arrow in its box, and of the caption right of it.
        auto whiteIn = [&](int x1, int y1, int x2, int y2) {
            for (int y = y1; y < y2; ++y)
                for (int x = x1; x < x2; ++x)
                    if (bmp.Rgb(x, y) == Trio{255, 255, 255})
                        return true;
            return false;
        };
        // The arrow box runs from the inset 8 to 8 + 32 = 40 across and from 12 to 12 + 20 = 32
        // down. The caption starts one more inset to the right, at 48, and ends at 200 - 8 = 192.
        EXPECT_TRUE(whiteIn(8, 12, 40, 32)) << what << " arrow";
        EXPECT_TRUE(whiteIn(48, 12, 192, 32)) << what << " caption";
        // The description is indented like the caption, so the strip below the arrow has to stay
        // free of white ink even though the link goes on down to y 60.
        EXPECT_FALSE(whiteIn(4, 40, 44, 58)) << what << " nothing below the arrow";
    }
}

class TaskDialogRun : public ToolkitUi
{
};

TEST_F(TaskDialogRun, ViewsFontsInsetsColoursAndTheFittedWindow)
{
    TaskDialog d(nullptr, "Low disk space", "The disk is almost full",
                 "Only a few minutes of recording fit on the disk that holds the temporary files.", kThree,
                 0);
    // The checks sit in the script, and a script that did not run would fail none of them. An
    // ASSERT that fails in there leaves only the script, so EndDialog is not reached and the guard
    // ends the run.
    bool checked = false;
    int32_t r = RunWith(d, [&] {
        checked = true;
        EXPECT_EQ(d.host->nsWindow->Title(), "Low disk space");
        for (int32_t id : {100, 101, 110, 111, 200, 201, 202})
            EXPECT_NE(Child(d, id), nullptr) << id;
        EXPECT_EQ(Child(d, 203), nullptr) << "the entry after the terminator is not shown";
        // Four views are there for any table: heading 100, content 101, rule 110 and Cancel 111.
        // The three links make seven.
        EXPECT_EQ(d.Children().size(), 7u);

        auto* heading = dynamic_cast<LViewLabel*>(Child(d, 100));
        auto* content = dynamic_cast<LViewLabel*>(Child(d, 101));
        ASSERT_TRUE(heading && content);
        EXPECT_EQ(heading->font.size, 21.0f) << "1.25 lines of 17 pixels, in whole pixels";
        EXPECT_EQ(heading->font.sizeUnit, kFontSizePixels);
        EXPECT_EQ(heading->font.style, 0);
        EXPECT_EQ(content->font.size, 17.0f);
        EXPECT_EQ(heading->format.vertical, 1);
        EXPECT_EQ(content->format.vertical, 1);
        EXPECT_EQ(Bytes(heading->textColour), (Trio{255, 255, 255}));
        EXPECT_EQ(Bytes(content->textColour), (Trio{205, 205, 205}));
        EXPECT_STREQ(heading->caption, "The disk is almost full");
        EXPECT_EQ(Bytes(d.background), (Trio{0x22, 0x22, 0x28})) << "the dark face the views are drawn for";

        auto* button = dynamic_cast<LViewButton*>(Child(d, 111));
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->caption, "Cancel");

        for (int i = 0; i < 3; ++i) {
            auto* link = dynamic_cast<LViewCommandLink*>(Child(d, 200 + i));
            ASSERT_NE(link, nullptr);
            // The address is compared, not the text: the link refers to the caller's table itself.
            EXPECT_EQ(link->entry, &kThree[i]);
            EXPECT_EQ(link->captionFont.size, 21.0f);
            EXPECT_EQ(link->descriptionFont.size, 17.0f);
            EXPECT_EQ(link->captionFont.style, 0);
            EXPECT_EQ(link->insetX, 8.0f);
            EXPECT_EQ(link->insetY, 14.0f) << "0.8 of 17, rounded";
            EXPECT_EQ(link->arrowWidth, 32.0f);
            EXPECT_GT(link->arrowHeight, 0.0f);
            EXPECT_EQ(Bytes(link->fill), (Trio{65, 67, 76}));
            EXPECT_EQ(Bytes(link->hoverFill), (Trio{77, 80, 90}));
            EXPECT_EQ(Bytes(link->pressedFill), (Trio{48, 49, 55}));
            EXPECT_EQ(Bytes(link->selectedFrame), (Trio{85, 115, 175}));
            EXPECT_EQ(Bytes(link->hoverFrame), (Trio{110, 110, 110}));
            EXPECT_EQ(Bytes(link->pressedFrame), (Trio{60, 90, 150}));
            // Margins of 1.75 characters (14 pixels) on both sides of the 88-character width.
            EXPECT_EQ(link->bounds.x1, 14.0f);
            EXPECT_EQ(link->bounds.x2, 704.0f - 14.0f);
            // Its height: the insets above and below, the caption and the description.
            float h = 2 * 14 + (link->captionRect[3] - link->captionRect[1]) +
                      (link->descriptionRect[3] - link->descriptionRect[1]);
            // The height is rounded up to whole pixels, so the next link, which starts exactly
            // where this one ends, lies on a pixel edge too.
            EXPECT_EQ(link->bounds.Height(), std::ceil(h));
            // The link is 690 - 14 = 676 wide. Three insets of 8 (left, between arrow and caption,
            // right) and the arrow's 32 go off that, which leaves 620 for the text.
            EXPECT_EQ(link->captionRect[2] - link->captionRect[0], 676.0f - (3 * 8 + 32));
        }
        // The long description wraps and makes its link taller.
        EXPECT_GT(Child(d, 202)->bounds.Height(), Child(d, 201)->bounds.Height());
        EXPECT_TRUE(Selected(Child(d, 200)));
        EXPECT_FALSE(Selected(Child(d, 201)));
        EXPECT_EQ(d.focusChild, Child(d, 200)->handle);
        // The result already holds the id of the selected entry before anything is chosen. It
        // follows the selection, while the value returned by Run depends on how the dialog ends.
        EXPECT_EQ(d.result, 300u);

        // Rows top down: margin 15 (0.875 x 17), heading, 9 (0.5 x 17), content, 9, the links.
        EXPECT_EQ(heading->bounds.y1, 15.0f);
        EXPECT_EQ(content->bounds.y1, heading->bounds.y2 + 9);
        EXPECT_EQ(Child(d, 200)->bounds.y1, content->bounds.y2 + 9);
        EXPECT_EQ(Child(d, 201)->bounds.y1, Child(d, 200)->bounds.y2);
        EXPECT_EQ(Child(d, 110)->bounds.y1, Child(d, 202)->bounds.y2 + 9);
        EXPECT_EQ(Child(d, 110)->bounds.Height(), 1.0f);
        EXPECT_EQ(Child(d, 110)->bounds.Width(), 676.0f);
        // Cancel: 12 x 1.75 units at the right edge, 15 (0.875 x 17) below the rule.
        EXPECT_EQ(button->bounds, (LViewBox{690 - 96, Child(d, 110)->bounds.y2 + 15, 690,
                                            Child(d, 110)->bounds.y2 + 15 + 30}));
        // The window grew to the content (height 0 asked for).
        int w = 0, hgt = 0;
        d.host->GetSize(&w, &hgt);
        EXPECT_EQ(w, 704);
        // The height is the lower edge of Cancel plus the same 15 pixel margin as at the top. The
        // width stays at 88 characters of 8 pixels, 704.
        EXPECT_EQ(hgt, int(button->bounds.y2) + 15);
        EXPECT_EQ(d.bounds.Height(), float(hgt));
        EXPECT_FALSE(d.scrollable);
        // Centred at its grown size: centring it again moves nothing.
        platform::Rect placed = d.host->nsWindow->Frame();
        d.host->CenterOnScreen();
        EXPECT_EQ(d.host->nsWindow->Frame(), placed);
        // Run turns this command into -1, so callers can tell a cancelled dialog from a chosen
        // entry, whose id is positive.
        d.host->EndDialog(kCmdCancel);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(r, -1);
}

TEST_F(TaskDialogRun, KeysChooseTheThirdLinkEscapeAndTheButtonsCancel)
{
    struct Row
    {
        const char* what;
        std::function<void(TaskDialog&)> act;
        int32_t result;
    } rows[] = {
        {"Down, Down, Return",
         [](TaskDialog&) { Key(platform::kKeyDown), Key(platform::kKeyDown), Key(platform::kKeyReturn); }, 302},
        {"Return", [](TaskDialog&) { Key(platform::kKeyReturn); }, 300},
        {"Down, Up, Return",
         [](TaskDialog&) { Key(platform::kKeyDown), Key(platform::kKeyUp), Key(platform::kKeyReturn); }, 300},
        {"Escape", [](TaskDialog&) { Key(platform::kKeyEscape); }, -1},
        {"Cancel clicked", [](TaskDialog& d) { Press(d, Child(d, 111)), Release(d, Child(d, 111)); }, -1},
        {"close box", [](TaskDialog& d) { d.host->Close(); }, -1},
        {"a click on the second link",
         [](TaskDialog& d) { Press(d, Child(d, 201)), Release(d, Child(d, 201)); }, 301},
    };
    // Each row needs a dialog of its own, starting with the first link selected. From there "Down,
    // Down" takes the result from 300 over 301 to 302, and Return ends the run with that id.
    for (const Row& r : rows) {
        TaskDialog d(nullptr, "t", "Heading", "Content", kThree, 0);
        bool late = false;
        EXPECT_EQ(RunWith(
                      d, [&] { r.act(d); }, &late),
                  r.result)
            << r.what;
        EXPECT_FALSE(late) << r.what;
    }
}

TEST_F(TaskDialogRun, EdgesKeepTheSelectionAndReturnNeedsTheFocusedLinkSelected)
{
    // Up on the first and Down on the last link keep the selection.
    {
        TaskDialog d(nullptr, "t", "Heading", "Content", kThree, 0);
        bool late = false;
        int32_t r = RunWith(
            d,
            [&] {
                Key(platform::kKeyUp);
                EXPECT_EQ(d.result, 300u);
                EXPECT_TRUE(Selected(Child(d, 200)));
                // Four steps are sent though two reach the last link. The surplus ones must
                // neither wrap round to the first link nor clear the selection.
                Key(platform::kKeyDown), Key(platform::kKeyDown), Key(platform::kKeyDown), Key(platform::kKeyDown);
                EXPECT_EQ(d.result, 302u);
                EXPECT_TRUE(Selected(Child(d, 202)));
                EXPECT_FALSE(Selected(Child(d, 201)));
                EXPECT_EQ(d.focusChild, Child(d, 202)->handle) << "the focus follows the selection";
                d.host->EndDialog(kCmdCancel);
            },
            &late);
        EXPECT_EQ(r, -1);
        EXPECT_FALSE(late);
    }
    // A default other than the first: that link is selected, the first has the
    // focus, and Return ends nothing until the focus reaches the selected one.
    {
        TaskDialog d(nullptr, "t", "Heading", "Content", kThree, 302);
        bool late = false;
        int32_t r = RunWith(
            d,
            [&] {
                EXPECT_TRUE(Selected(Child(d, 202)));
                EXPECT_FALSE(Selected(Child(d, 200)));
                EXPECT_EQ(d.focusChild, Child(d, 200)->handle);
                // The focus is on view 200 and the selection on view 202. Return acts on the
                // focused link, finds it unselected and leaves the dialog open, so the end code
                // stays unset.
                Key(platform::kKeyReturn);
                EXPECT_NE(d.host, nullptr);
                EXPECT_EQ(d.endCode, LViewDialog::kNoEndCode) << "Return on an unselected link ends nothing";
                // Down acts from the focused (first) link.
                Key(platform::kKeyDown);
                // The step is counted from the focus: 200 goes to 201. Counted from the selected
                // last link it would have stayed at 302. Focus and selection now agree, so the
                // next Return ends the run with 301.
                EXPECT_EQ(d.result, 301u);
                Key(platform::kKeyReturn);
            },
            &late);
        EXPECT_EQ(r, 301);
        EXPECT_FALSE(late);
    }
    // Tab moves the focus to the next link, which becomes the selected one.
    {
        TaskDialog d(nullptr, "t", "Heading", "Content", kThree, 0);
        int32_t r = RunWith(d, [&] {
            Key(platform::kKeyTab);
            EXPECT_EQ(d.focusChild, Child(d, 201)->handle);
            EXPECT_EQ(d.result, 301u);
            Key(platform::kKeyReturn);
        });
        EXPECT_EQ(r, 301);
    }
}

TEST_F(TaskDialogRun, APressOnOneLinkAndAReleaseOnAnotherEndsNothing)
{
    TaskDialog d(nullptr, "t", "Heading", "Content", kThree, 0);
    bool late = false;
    int32_t r = RunWith(
        d,
        [&] {
            Press(d, Child(d, 201));
            EXPECT_EQ(d.result, 301u) << "the press selects";
            // A release ends the dialog only over the link that is selected at that moment. The
            // press selected 201, so letting go over 202 changes neither the selection nor the end
            // code.
            Release(d, Child(d, 202));
            EXPECT_EQ(d.endCode, LViewDialog::kNoEndCode);
            EXPECT_EQ(d.result, 301u);
            EXPECT_FALSE(Selected(Child(d, 202)));
            // Released on the selected one, it ends.
            Press(d, Child(d, 200));
            Release(d, Child(d, 201));
            EXPECT_EQ(d.endCode, LViewDialog::kNoEndCode) << "200 was selected by the press";
            // The two broken clicks before this must leave no pressed state behind that would
            // spoil a complete one. This pair selects 202 and ends the run with its id, 302.
            Press(d, Child(d, 202));
            Release(d, Child(d, 202));
        },
        &late);
    EXPECT_EQ(r, 302);
    EXPECT_FALSE(late);
}

TEST_F(TaskDialogRun, AnEmptyTableShowsHeadingContentAndCancelOnly)
{
    const TaskDialogButton none[] = {{0, "never", "shown"}};
    struct Row
    {
        bool closeCaption;
        uint16_t key;
        const char* caption;
    } rows[] = {{false, platform::kKeyReturn, "Cancel"}, {true, platform::kKeyEscape, "Close"}};
    for (const Row& row : rows) {
        TaskDialog d(nullptr, "t", "Heading", "Content", none, 0);
        // The caption has to be chosen before the run, since the button is built when the dialog
        // comes up.
        d.closeCaption = row.closeCaption;
        bool late = false;
        int32_t r = RunWith(
            d,
            [&] {
                EXPECT_EQ(d.Children().size(), 4u);
                for (int32_t id : {100, 101, 110, 111})
                    EXPECT_NE(Child(d, id), nullptr) << id;
                auto* button = dynamic_cast<LViewButton*>(Child(d, 111));
                ASSERT_NE(button, nullptr);
                EXPECT_STREQ(button->caption, row.caption);
                // Entry ids are positive, so 0 cannot be mistaken for a selected link.
                EXPECT_EQ(d.result, 0u) << "nothing to select";
                // Return reaches the focused Cancel button; no link is chosen.
                Key(row.key);
            },
            &late);
        EXPECT_EQ(r, -1) << row.caption;
        EXPECT_FALSE(late);
    }
}

TEST_F(TaskDialogRun, ContentTallerThanAFixedHeightScrolls)
{
    TaskDialog d(nullptr, "t", "Heading", "Content", kThree, 0);
    // The height is given in lines of 17 pixels. A height other than 0 is kept as asked, and
    // content that does not fit scrolls instead of making the window grow.
    d.height = 10;
    int32_t r = RunWith(d, [&] {
        int w = 0, h = 0;
        d.host->GetSize(&w, &h);
        EXPECT_EQ(h, 170) << "the asked height, 10 lines";
        EXPECT_TRUE(d.scrollable);
        EXPECT_TRUE(d.vBarShown);
        EXPECT_FALSE(d.hBarShown) << "the content is laid out beside the bar";
        // The bar takes 3 characters of 8 pixels from the 704, so a link has to end at 680 or
        // before. Laid out to the full width, the content would need a horizontal bar as well.
        EXPECT_LE(Child(d, 200)->bounds.x2, 704.0f - 24) << "clear of the 3-character bar";
        // A link chosen by key scrolls into view, down and back up.
        auto inView = [&](int32_t id) {
            LView* v = Child(d, id);
            return v->bounds.y1 + float(d.contentOffsetY) >= 0 &&
                   v->bounds.y2 + float(d.contentOffsetY) <= 170;
        };
        // This has to hold first: if the third link were visible from the start, the check after
        // the two Down keys would prove nothing about scrolling.
        ASSERT_FALSE(inView(202)) << "the third link starts out of view";
        Key(platform::kKeyDown), Key(platform::kKeyDown);
        EXPECT_EQ(d.result, 302u);
        EXPECT_TRUE(inView(202)) << d.contentOffsetY;
        Key(platform::kKeyUp), Key(platform::kKeyUp);
        EXPECT_TRUE(inView(200)) << d.contentOffsetY;
        // The wheel scrolls the content up, at most to its end.
        for (int i = 0; i < 50; ++i)
            d.adapter.OnMouseWheel(100, 100, -120);
        // Without this check the next one would also pass at offset 0 if the content happened to
        // be exactly 170 high.
        EXPECT_LT(d.contentOffsetY, 0);
        // The offset is negative and stops where the bottom of the content meets the bottom of the
        // window. Content 400 high, for example, would stop at -(400 - 170) = -230, however many
        // wheel steps follow.
        EXPECT_EQ(d.contentOffsetY, -(int32_t(d.contentBounds.y2) - 170));
        EXPECT_EQ(d.contentBounds.y2, Child(d, 111)->bounds.y2 + 15) << "the bottom margin scrolls into view";
        d.host->EndDialog(kCmdCancel);
    });
    EXPECT_EQ(r, -1);
}

TEST_F(TaskDialogRun, DoubledAmpersandsAreMeasuredAsOne)
{
    // A caption of "&&" pairs that fits on one line once each pair is one
    // character, but would need two lines measured as written.
    LFontSpec font{{}, 21.0f, kFontSizePixels, 1.0f, 0};
    // This width of 620 and the 21 pixel font repeat what the layout test expects of a link's
    // caption. They have to change together with the layout, or the caption built below no longer
    // fits its line closely.
    float textWidth = 676 - (3 * 8 + 32);
    std::string doubled, single;
    // The next length is measured before it is added, so the single form stays under the limit by
    // at least 2 pixels. The doubled form gains one more ampersand in each round.
    while (MeasureTextWidth(font, (single + "& ").c_str()) < textWidth - 2) {
        doubled += "&& ";
        single += "& ";
    }
    // The test needs this gap: only if the caption as written is wider than the line would
    // measuring it unstripped give a second line.
    ASSERT_GT(MeasureTextWidth(font, doubled.c_str()), textWidth);
    // The table holds a pointer into the string, so the string must stay alive and unchanged until
    // the dialog is done.
    const TaskDialogButton table[] = {
        {1, doubled.c_str(), "d"},
        {2, "One line", "d"},
        {0, nullptr, nullptr},
    };
    TaskDialog d(nullptr, "t", "Heading", "Content", table, 0);
    RunWith(d, [&] {
        // Both descriptions are the same single letter, so a difference in height could only come
        // from the caption taking a second line.
        EXPECT_EQ(Child(d, 200)->bounds.Height(), Child(d, 201)->bounds.Height());
        d.host->EndDialog(kCmdCancel);
    });
}

} // namespace
