/*
 * Checks the text controls by building them under a test root and then reading their fields,
 * sending them messages or painting them into a bitmap. Messages are LTypedValue objects: some
 * carry a plain value, others the address and size of a record that the control reads or fills in,
 * so answers come back through the caller's own variable. The root keeps what the controls report
 * to it, such as commands, redraws and focus changes, and the tests count those entries. Expected
 * widths are measured at run time, while colours, default formats and sizes are fixed numbers.
 */
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::TestRoot;

// Records where the focus is given.
class FocusRoot : public TestRoot
{
public:
    FocusRoot() : TestRoot(300, 200) {}
    // Only notes the call, so a test can check which handle asked for the focus and with which
    // flag.
    void SetFocus(LHandle h, bool take) override { focus.push_back({h, take}); }
    std::vector<std::pair<LHandle, bool>> focus;
};

// Adds nothing but an empty Paint, so what the tests see is the base control's own defaults and
// message handling.
struct PlainControl : LViewTextControl
{
    using LViewTextControl::LViewTextControl;
    void Paint(LPaintContext&) override {}
};

// Reduces a colour to 8 bits per channel, so expected values can be written as plain byte triples
// and compared in one step.
std::array<int, 3> Bytes(const LGuiColor& c)
{
    return {c.rgb.Red8(), c.rgb.Green8(), c.rgb.Blue8()};
}

class ControlViews : public testing::Test
{
protected:
    // Runs before each test, so the fonts are pinned before any control is built or measured.
    void SetUp() override { testfonts::PinDejaVu(); }
};

TEST_F(ControlViews, DefaultColoursAndFormats)
{
    TestRoot root(300, 200);
    auto* control = new PlainControl(&root, 5, LViewBox{0, 0, 50, 20});
    // A control made with new has to be handed to the root by hand; the Add...View builders append
    // theirs to the root's children themselves.
    root.Adopt(control);
    LViewLabel* label = root.AddLabelView(6, {0, 0, 50, 20});
    LViewSeparator* rule = root.AddSeparatorView(7, {0, 30, 50, 40});
    LViewButton* button = root.AddButtonView(8, {0, 50, 50, 70});
    LViewLink* link = root.AddLinkView(9, {0, 80, 50, 100});
    using C = std::array<int, 3>;
    // One default colour each; the text in what is printed on a mismatch, since every row goes
    // through the same EXPECT_EQ.
    struct Row
    {
        const char* what;
        LGuiColor colour;
        C want;
    } rows[] = {
        {"control background", control->background, {0x22, 0x22, 0x28}},
        {"control frame", control->foreground, {0x22, 0x22, 0x28}},
        {"control disabled background", control->disabledBackground, {0x40, 0x40, 0x40}},
        {"control disabled frame", control->disabledFrame, {0x30, 0x30, 0x30}},
        {"control second text", control->secondTextColour, {0xeb, 0xeb, 0xeb}},
        {"control text", control->textColour, {0xff, 0xff, 0xff}},
        {"control grey", control->greyColour, {0x87, 0x87, 0x87}},
        {"control disabled text", control->disabledTextColour, {0xa0, 0xa0, 0xa0}},
        {"label text", label->textColour, {0xff, 0xff, 0xff}},
        {"label disabled text", label->disabledTextColour, {0xa0, 0xa0, 0xa0}},
        {"separator line", rule->lineColour, {0x80, 0x80, 0x80}},
        {"button background", button->background, {0x41, 0x43, 0x4c}},
        {"button frame", button->foreground, {0x22, 0x22, 0x28}},
        {"button hover", button->hoverBackground, {0x4d, 0x50, 0x5a}},
        {"button pressed", button->pressedBackground, {0x30, 0x31, 0x37}},
        {"button disabled background", button->disabledBackground, {0x30, 0x31, 0x37}},
        {"button disabled frame", button->disabledFrame, {0x30, 0x30, 0x30}},
        {"button disabled text", button->disabledTextColour, {0xa0, 0xa0, 0xa0}},
        {"link normal", link->normalColour, {0xff, 0xff, 0xff}},
        {"link hover", link->hoverColour, {0x32, 0x96, 0xff}},
        {"link disabled", link->disabledColour, {0xa0, 0xa0, 0xa0}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Bytes(r.colour), r.want) << r.what;

    // Packs a format as horizontal, vertical, wrap, lineBreak; the four numbers in the checks
    // below follow that order.
    auto fmt = [](const LDrawTextFormat& f) { return std::array<int, 4>{f.horizontal, f.vertical, f.wrap, f.lineBreak}; };
    EXPECT_EQ(fmt(control->format), (std::array<int, 4>{0, 1, 0, 3}));
    EXPECT_EQ(fmt(label->format), (std::array<int, 4>{0, 0, 1, 0}));
    EXPECT_EQ(fmt(button->format), (std::array<int, 4>{1, 1, 1, 3})) << "the builder centres the caption";
    EXPECT_EQ(fmt(link->format), (std::array<int, 4>{0, 0, 1, 0}));
    EXPECT_FALSE(control->focusCueWanted);
    EXPECT_TRUE(button->focusCueWanted);
    // The box runs from 0 to 20 vertically, hence 20.
    EXPECT_EQ(control->value, 20.0f) << "the height at construction";
    EXPECT_FLOAT_EQ(button->cornerValue, 0.8f);

    // Replaces the three background colours; the frame must still be the 0x22, 0x22, 0x28 checked
    // in the table above.
    SetAccentButtonColours(button);
    EXPECT_EQ(Bytes(button->background), (C{0x4c, 0x76, 0xc8}));
    EXPECT_EQ(Bytes(button->hoverBackground), (C{0x63, 0x8e, 0xe5}));
    EXPECT_EQ(Bytes(button->pressedBackground), (C{0x40, 0x6a, 0xbd}));
    EXPECT_EQ(Bytes(button->foreground), (C{0x22, 0x22, 0x28}));
}

TEST_F(ControlViews, BuildersAppendRegisterAndCreate)
{
    TestRoot root(300, 200);
    // Takes index 0 before the builders run, which shows that they append: built[i] must then sit
    // at children[i + 1].
    auto* first = root.AddChild<viewtest::LogView>(1);
    LView* built[] = {root.AddLabelView(2, {1, 2, 30, 40}), root.AddSeparatorView(3, {0, 0, 10, 10}),
                      root.AddButtonView(4, {0, 0, 10, 10}), root.AddLinkView(5, {0, 0, 10, 10})};
    ASSERT_EQ(root.children.size(), 5u);
    EXPECT_EQ(root.children[0], first);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root.children[size_t(i) + 1], built[i]);
        EXPECT_EQ(root.table->Lookup(built[i]->handle), built[i]);
        EXPECT_EQ(built[i]->parent, &root);
    }
    EXPECT_EQ(built[0]->bounds, (LViewBox{1, 2, 30, 40}));
    // Creation took the font to one character height (16 pixels) in pixel units.
    auto* label = static_cast<LViewLabel*>(built[0]);
    // The casts depend on the order of built: index 0 is the label and index 2 the button.
    auto* button = static_cast<LViewButton*>(built[2]);
    EXPECT_EQ(label->font.size, 16.0f);
    EXPECT_EQ(label->font.sizeUnit, kFontSizePixels);
    EXPECT_EQ(button->font.size, 16.0f);
    EXPECT_EQ(button->font.sizeUnit, kFontSizePixels);
}

TEST_F(ControlViews, ClickLogicSendsOncePerCompletedClick)
{
    // The codes are sent in order to one control, and commands is the total expected afterwards.
    // In the double click row the press and release give the first command and the double click
    // message gives the second with no release after it.
    struct Row
    {
        std::vector<uint32_t> codes;
        size_t commands;
        const char* what;
    } rows[] = {
        {{kLButtonDown, kLButtonUp}, 1, "press and release"},
        {{kLButtonUp}, 0, "a release alone"},
        {{kLButtonDown, kMouseLeft, kLButtonUp}, 0, "a leave between cancels"},
        {{kLButtonDown, kLButtonUp, kLButtonDblClk}, 2, "a double click sends again"},
        {{kLButtonDown, kLButtonUp, kLButtonUp}, 1, "the second release has no press"},
    };
    for (const Row& r : rows) {
        // A new root and control for each row, so a press left pending or a command already
        // recorded cannot count towards the next row.
        FocusRoot root;
        auto* c = new PlainControl(&root, 40, LViewBox{0, 0, 50, 20});
        root.Adopt(c);
        for (uint32_t code : r.codes) {
            // The leave message carries no position; the button messages use (3, 3), which lies
            // inside the 50 by 20 control.
            LTypedValue m = code == kMouseLeft ? LTypedValue(code, 0, 0) : LTypedValue::Point(code, 3, 3);
            EXPECT_EQ(c->OnInput(m), kHandled) << r.what;
        }
        EXPECT_EQ(root.commands.size(), r.commands) << r.what;
        for (auto& cmd : root.commands)
            EXPECT_EQ(cmd, (std::pair<int32_t, uint64_t>{40, 0})) << r.what;
        // Rows without a command are skipped, because at(0) throws when no focus change was
        // recorded.
        if (r.commands && r.codes[0] == kLButtonDown) {
            EXPECT_EQ(root.focus.at(0), (std::pair<LHandle, bool>{c->handle, true})) << r.what;
        }
        LTypedValue key(kKeyDown, 0x24000000, 0);
        EXPECT_EQ(c->OnInput(key), kNotHandled) << "the base takes no keys";
    }
}

TEST_F(ControlViews, PropertiesFontsCaptionsAndTypes)
{
    TestRoot root(300, 200);
    auto* c = new PlainControl(&root, 5, LViewBox{0, 0, 50, 20});
    root.Adopt(c);

    // The font record: 276 bytes, taken only in pixels.
    LFontSpec spec{};
    std::snprintf(spec.face, sizeof spec.face, "DejaVu Serif");
    spec.size = 30;
    spec.sizeUnit = kFontSizePoints;
    LTypedValue points = LTypedValue::Record(kSetFont, &spec, sizeof spec);
    EXPECT_EQ(c->HandleEvent(points), kHandled);
    // The message is still answered with kHandled, so only the unchanged size shows that it had no
    // effect.
    EXPECT_EQ(c->font.size, 16.0f) << "points are ignored";
    spec.sizeUnit = kFontSizePixels;
    // One byte short of the full record, which must be refused before the font changes.
    LTypedValue shortRecord = LTypedValue::Record(kSetFont, &spec, 275);
    EXPECT_EQ(c->HandleEvent(shortRecord), kPayloadError);
    EXPECT_EQ(shortRecord.error, kErrorWrongSize);
    // The size is right but the address is null, and this too must give kPayloadError.
    LTypedValue missing(kSetFont, 0, 276);
    EXPECT_EQ(c->HandleEvent(missing), kPayloadError);
    LTypedValue pixels = LTypedValue::Record(kSetFont, &spec, sizeof spec);
    EXPECT_EQ(c->HandleEvent(pixels), kHandled);
    EXPECT_EQ(c->font.size, 30.0f);
    LFontSpec out{};
    LTypedValue get = LTypedValue::Record(kGetFont, &out, sizeof out);
    EXPECT_EQ(c->HandleEvent(get), kHandled);
    EXPECT_STREQ(out.face, "DejaVu Serif");

    // A caption set to its own text does not redraw.
    root.invalidated.clear();
    LTypedValue set(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>("Hello")), 0);
    c->HandleEvent(set);
    EXPECT_EQ(root.invalidated.size(), 1u);
    LTypedValue same(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>("Hello")), 0);
    c->HandleEvent(same);
    EXPECT_EQ(root.invalidated.size(), 1u);

    // Wrong value types: error 3, "" and white.
    LTypedValue notText(kSetCaption | 0x04000000, uint64_t(reinterpret_cast<uintptr_t>("x")), 0);
    // Filled beforehand, so the empty result proves that the failing call cleared the buffer.
    char text[260] = "unchanged";
    LTypedValue::GetString(notText, text);
    EXPECT_EQ(notText.error, kErrorWrongType);
    EXPECT_STREQ(text, "");
    uint16_t rgb[3] = {0x1000, 0x2000, 0x3000};
    // A well-formed six-byte colour, but sent under a message that does not carry one; the code
    // decides the type, not the size.
    LTypedValue notColour = LTypedValue::Record(kSetEnabled, rgb, 6);
    LGuiColor colour{};
    LTypedValue::GetColor(notColour, &colour);
    EXPECT_EQ(notColour.error, kErrorWrongType);
    EXPECT_EQ(Bytes(colour), (std::array<int, 3>{0xff, 0xff, 0xff}));
    LTypedValue goodColour = LTypedValue::Record(kSetTextColour, rgb, 6);
    LTypedValue::GetColor(goodColour, &colour);
    // Channels are 16 bits wide and the high byte is what counts: 0x1000 reads as 0x10.
    EXPECT_EQ(Bytes(colour), (std::array<int, 3>{0x10, 0x20, 0x30}));
    std::string longText(300, 'a');
    // The 260-byte field holds 259 bytes and the terminator. Bytes 257 and 258 are C3 A9, the last
    // that fit, and the C3 at 259 falls outside, so the copy ends on a whole character.
    longText.replace(257, 3, "\xC3\xA9\xC3"); // a two-byte character across the cut
    LTypedValue longMessage(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>(longText.c_str())), 0);
    LTypedValue::GetString(longMessage, text);
    EXPECT_EQ(std::strlen(text), 259u);
    EXPECT_EQ(std::string(text + 257), "\xC3\xA9");
    // The whole form, for callers without a fixed field, keeps every byte.
    std::string whole = "unchanged";
    LTypedValue::GetString(longMessage, &whole);
    EXPECT_EQ(whole, longText);
    LTypedValue notWhole(kSetCaption | 0x04000000, uint64_t(reinterpret_cast<uintptr_t>("x")), 0);
    LTypedValue::GetString(notWhole, &whole);
    EXPECT_EQ(notWhole.error, kErrorWrongType);
    EXPECT_EQ(whole, "");

    // Focus: only an enabled, visible control can take it.
    uint8_t can = 9;
    LTypedValue ask = LTypedValue::Record(kCanTakeFocus, &can, 1);
    c->HandleEvent(ask);
    EXPECT_EQ(can, 1);
    LTypedValue off(kSetEnabled, 0, 0);
    c->HandleEvent(off);
    // The same message is sent again and overwrites the same byte.
    c->HandleEvent(ask);
    EXPECT_EQ(can, 0);
}

TEST_F(ControlViews, LabelsRoundUpButtonsAndLinksTruncateAndWrappingGrows)
{
    TestRoot root(600, 400);
    const char* text = "Search More on Help Pages";
    LViewLabel* label = root.AddLabelView(1, {0, 0, 400, 40});
    LViewButton* button = root.AddButtonView(2, {0, 50, 400, 90});
    LViewLink* link = root.AddLinkView(3, {0, 100, 400, 140});
    for (LView* v : {static_cast<LView*>(label), static_cast<LView*>(button), static_cast<LView*>(link)}) {
        LTypedValue set(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
        v->HandleEvent(set);
    }
    // The unrounded width, measured by the text layout itself.
    LPaintContext measure;
    measure.SelectFont(label->font);
    float w = 0, h = 0;
    const float box[4] = {0, 0, 0, 0};
    measure.MeasureText(&w, &h, text, box, LDrawTextFormat{});
    // With a whole width, rounding up and truncating would agree and the checks below could not
    // tell them apart. A width of 180.4, for example, gives 181 for the label and 180 for the
    // button and link.
    ASSERT_NE(w, std::floor(w)) << "the fixture needs a width that is not whole";
    auto width = [](LView* v) {
        // A control that leaves the record alone returns -1, which matches no real width.
        int32_t answer = -1;
        LTypedValue m = LTypedValue::Record(kGetCaptionWidth, &answer, 4);
        v->HandleEvent(m);
        return answer;
    };
    EXPECT_EQ(width(label), int32_t(std::ceil(w)));
    EXPECT_EQ(width(button), int32_t(w));
    EXPECT_EQ(width(link), int32_t(w));

    // 4000 is far wider than the caption, so this is the height of a single line.
    int32_t oneLine = label->GetHeightForWidth(4000);
    int32_t prev = oneLine;
    EXPECT_GT(oneLine, 0);
    // Half and then a quarter of the text width; each step must be strictly taller than the one
    // before.
    for (int32_t width : {int32_t(w / 2), int32_t(w / 4)}) {
        int32_t h2 = label->GetHeightForWidth(width);
        EXPECT_GT(h2, prev) << "at " << width;
        prev = h2;
    }
}

TEST_F(ControlViews, SeparatorDrawsOneLineAtItsCentreWithinTheInsets)
{
    TestRoot root(60, 20);
    LViewSeparator* rule = root.AddSeparatorView(1, {4, 2, 50, 11});
    rule->leftInset = 3;
    rule->rightInset = 5;
    // Full red in 16-bit channels; its high byte 0xff is the 255 read back from the bitmap.
    uint16_t red[3] = {0xff00, 0, 0};
    LTypedValue colour = LTypedValue::Record(kSetLineColour, red, 6);
    rule->HandleEvent(colour);
    viewtest::Bitmap bmp(60, 20);
    root.Paint(bmp.ctx);
    // y = (2 + 11) / 2 = 6; x from 7 to 45.
    EXPECT_EQ(bmp.Rgb(7, 6), (std::array<int, 3>{255, 0, 0}));
    // The ends come from the box and insets: 4 + 3 = 7 and 50 - 5 = 45. Columns 6 and 46 must stay
    // unpainted, and rows 5 and 7 show that the line is one pixel thick.
    EXPECT_EQ(bmp.Rgb(44, 6), (std::array<int, 3>{255, 0, 0}));
    EXPECT_FALSE(bmp.Painted(6, 6));
    EXPECT_FALSE(bmp.Painted(46, 6));
    EXPECT_FALSE(bmp.Painted(20, 5));
    EXPECT_FALSE(bmp.Painted(20, 7));
}

} // namespace
