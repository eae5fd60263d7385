/*
 * Lets the user edit the new-file defaults, the save prompts and the default file name, and stores
 * them on OK. BuildControls places the controls and has to run before Create, which fills them
 * from the settings store; both finish with the two row-fitting passes, widths before heights. The
 * name pattern and the auto number are held as copies in the page, which OnCommand changes and the
 * Redraw methods show. OnOK reads the other choices straight from the controls, checks and writes
 * them in numbered steps, and returns false to keep the sheet open.
 */
#include "editor/furniture/options/general_page.h"

#include "core/settings/settings_store.h"
#include "editor/files/new_file.h"
#include "editor/files/save_commands.h"
#include "platform/graphics/font.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/native_rows.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Both ends are allowed: 6000 and 192000 pass the check in OnOK, 5999 and 192001 do not.
constexpr int32_t kMinRate = 6000, kMaxRate = 192000;
// Counted in bytes and without the terminating null. The text buffers in OnCommand and OnOK are
// sized from it, so they follow when it changes.
constexpr size_t kMaxPattern = 259;

// The position of a name is the layout index that Create and OnOK convert to and from the stored
// channel values. Reordering the names would change what saved settings mean.
const char* const kLayouts[] = {"Mono", "Stereo", "5.1", "Quad", "7.1"};
// The index is what gets stored as SaveFormatPrompt; index 2 also triggers the notice in OnOK.
const char* const kSavePrompts[] = {"Prompt Always", "Prompt on First Save of File", "Never Prompt"};
// Index 1 is stored as "1" and index 0 as "0", so this list has to stay at two entries in this
// order.
const char* const kSaveAsPrompts[] = {"Prompt Always", "Never Prompt"};

// The runner lives in a function-local static, so it is constructed on first use and can be
// installed before the other globals of the program are ready.
EmailSettingsRunner& EmailRunner()
{
    static EmailSettingsRunner runner;
    return runner;
}

// A key that is not stored comes back as an empty string, which lets callers tell "never set" from
// "0".
std::string ReadValue(const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", key, "", value);
    return value;
}

// Only the first character counts: an empty value and "0" are off, while "1" or "yes" are on. A
// setting that was never written is therefore off.
bool IsOn(const std::string& value)
{
    return !value.empty() && value[0] != '0';
}

void Write(const char* key, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", key, value);
}

// Settings are kept as text. The buffer is ample, as a 64-bit long needs at most 20 characters
// with its sign.
void WriteInt(const char* key, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    Write(key, text);
}

} // namespace

// The checks run in order and the first failure gives the message: "song/1" is told about the
// missing tag, not about the slash. The returned strings are literals, so the caller never frees
// them.
const char* CheckFileNamePattern(const std::string& pattern)
{
    if (pattern.find("%autonumber%") == std::string::npos)
        return "Please make sure that you use the %autonumber% formatting tag in the file name format.";
    if (pattern.empty())
        return "File name is blank. Please provide a file name.";
    // size() counts bytes, so a name of 259 bytes passes and one of 260 is refused.
    if (pattern.size() > kMaxPattern)
        return "File name may not be more than 260 characters long";
    if (pattern[0] == '.')
        return "File name may not start with a period";
    // The loop variable is unsigned on purpose. With a signed char, bytes from 128 up would be
    // negative and accented letters would be refused as control characters.
    for (unsigned char c : pattern)
        if (c < 32)
            return "File name may not contain control characters";
    // These characters separate the parts of a path, and the result has to stay a single file
    // name.
    if (pattern.find_first_of(":/\\") != std::string::npos)
        return "File name may not contain characters : / \\";
    return nullptr;
}

// One pass from the left takes the percent signs two at a time, and an odd one left over is kept:
// "%%%" becomes "%%", and "%%autonumber%%" becomes "%autonumber%". The result is not scanned
// again, so "%%%%" ends as "%%".
std::string CollapsePercentPairs(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%')
            ++i;
    }
    return out;
}

// Install the runner before the page is created, because Create looks at it once to decide whether
// the link is enabled. An empty runner takes the dialog away again.
void SetEmailSettingsRunner(EmailSettingsRunner runner)
{
    EmailRunner() = std::move(runner);
}

// Both values are working copies. Nothing the user does to them reaches the settings or the
// untitled counter until OnOK.
KRGeneralOptionsPage::KRGeneralOptionsPage(const std::string& p, uint32_t number)
    : KROptionsPage(kOptionsGeneralPage), pattern(p.empty() ? kDefaultFileNameFormat : p), autoNumber(number)
{
}

void KRGeneralOptionsPage::BuildControls(int x, int y)
{
    LTextStatic::CreateAt(this, kGeneralNewFileTitleId, "When Creating a New File", {}, x + 18, y + 14, 208,
                          21);
    LSeparator::CreateAt(this, kGeneralNewFileRuleId, x + 226, y + 22, 344);
    // Has to come before the two radio buttons so that they form one group, in which choosing one
    // clears the other.
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kGeneralPromptId, "Prompt for Sample Rate and Channels", x + 18, y + 43,
                               552, 21);
    LButton::CreateRadioButton(this, kGeneralUseDefaultsId, "Use Defaults", x + 18, y + 69, 552, 21);
    LTextStatic::CreateAt(this, kGeneralRateLabelId, "Sample Rate:", {}, x + 38, y + 97, 256, 21);
    LComboBox::CreateAt(this, kGeneralRateId, x + 294, y + 95, 276);
    LTextStatic::CreateAt(this, kGeneralChannelsLabelId, "Channels:", {}, x + 38, y + 129, 255, 21);
    LPullDownList::CreateAt(this, kGeneralChannelsId, x + 294, y + 127, 276);
    LTextStatic::CreateAt(this, kGeneralFormatTitleId, "Prompt for File Format Settings", {}, x + 18, y + 169,
                          264, 21);
    LSeparator::CreateAt(this, kGeneralFormatRuleId, x + 282, y + 177, 288);
    LTextStatic::CreateAt(this, kGeneralSaveLabelId, "For 'Save' operation:", {}, x + 38, y + 200, 255, 21);
    LPullDownList::CreateAt(this, kGeneralSaveId, x + 294, y + 198, 276);
    LTextStatic::CreateAt(this, kGeneralSaveAsLabelId, "For 'Save As' operation:", {}, x + 38, y + 230, 255,
                          21);
    LPullDownList::CreateAt(this, kGeneralSaveAsId, x + 294, y + 228, 276);
    LTextStatic::CreateAt(this, kGeneralNameTitleId, "Default file name", {}, x + 18, y + 270, 152, 21);
    LSeparator::CreateAt(this, kGeneralNameRuleId, x + 170, y + 278, 400);
    LTextStatic::CreateAt(this, kGeneralPatternLabelId, "Format:", {}, x + 18, y + 301, 268, 21);
    LTextInput::CreateAt(this, kGeneralPatternId, 0, x + 294, y + 299, 276);
    LTextStatic::CreateAt(this, kGeneralExampleId, "", {}, x + 38, y + 331, 226, 21);
    LButton::CreatePushButtonAt(this, kGeneralResetFormatId, "Reset Format", x + 270, y + 331, 300, 21);
    LTextStatic::CreateAt(this, kGeneralAutoNumberId, "", {}, x + 38, y + 363, 226, 21);
    LButton::CreatePushButtonAt(this, kGeneralResetNumberId, "Reset Auto Number", x + 270, y + 363, 300, 21);
    LTextStatic::CreateAt(this, kGeneralOtherTitleId, "Other Settings", {}, x + 18, y + 407, 128, 21);
    LSeparator::CreateAt(this, kGeneralOtherRuleId, x + 146, y + 415, 424);
    LHyperLink::CreateAt(this, kGeneralEmailLinkId, "Configure Email Settings...", nullptr, 0, x + 18,
                         y + 436, 552, int(1.23 * platform::SystemFontSize() + 0.5));
    // The common right edge of the rows: for example 294 + 276 for the lists, 270 + 300 for the
    // buttons and 146 + 424 for the last rule. FollowNativeRowWidths aligns to it, so it must be
    // set first.
    rowRight = x + 570;
    FollowNativeRowWidths();
    FollowNativeRowHeights();
}

// Works from the controls' current rectangles and never makes a title or a right-hand control
// narrower, so it can run again once the lists are filled.
void KRGeneralOptionsPage::FollowNativeRowWidths()
{
    const int right = rowRight;
    // A larger font makes a title wrap under its rule and a list wider than
    // its place: every title as wide as its words on one line, the rule
    // after it; every control at least as wide as it draws itself, its right
    // edge kept, its label ending before it.
    constexpr int kGap = 4;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    static const int32_t kTitles[][2] = {{kGeneralNewFileTitleId, kGeneralNewFileRuleId},
                                         {kGeneralFormatTitleId, kGeneralFormatRuleId},
                                         {kGeneralNameTitleId, kGeneralNameRuleId},
                                         {kGeneralOtherTitleId, kGeneralOtherRuleId}};
    for (const auto& [title, rule] : kTitles) {
        GetControlRect(this, title, &cx, &cy, &cw, &ch);
        const int width = std::max(cw, int(WidestNativeControl(this, title)));
        MoveControl(this, title, cx, cy, width, ch);
        // The rule gives up what the title gains. A title at x + 18 that grows from 208 to 240
        // moves its rule to x + 258 and leaves it 312 wide; a title reaching the right edge leaves
        // a rule of width 0.
        const int start = cx + width;
        GetControlRect(this, rule, &cx, &cy, &cw, &ch);
        MoveControl(this, rule, start, cy, std::max(0, right - start), ch);
    }
    // The example and the auto number say what the user typed: they are cut
    // to their room, not widened.
    static const struct {
        int32_t label, control;
        // True when the label is constant text that must not be cut.
        bool fixed;
    } kPairs[] = {{kGeneralRateLabelId, kGeneralRateId, true},
                  {kGeneralChannelsLabelId, kGeneralChannelsId, true},
                  {kGeneralSaveLabelId, kGeneralSaveId, true},
                  {kGeneralSaveAsLabelId, kGeneralSaveAsId, true},
                  {kGeneralPatternLabelId, kGeneralPatternId, true},
                  {kGeneralExampleId, kGeneralResetFormatId, false},
                  {kGeneralAutoNumberId, kGeneralResetNumberId, false}};
    for (const auto& [label, control, fixed] : kPairs) {
        GetControlRect(this, control, &cx, &cy, &cw, &ch);
        // The control grows to the left. A list that needs 300 instead of 276 starts at x + 270
        // rather than x + 294 and still ends at x + 570.
        const int width = std::max(cw, int(WidestNativeControl(this, control)));
        const int left = right - width;
        MoveControl(this, control, left, cy, width, ch);
        GetControlRect(this, label, &cx, &cy, &cw, &ch);
        // The label's words need their width; the room left is all it has.
        const int room = left - kGap - cx;
        // Zero for the two changing texts, so for them only the room counts in the line below.
        const int words = fixed ? int(WidestNativeControl(this, label)) : 0;
        // With the list starting at x + 270, a label at x + 38 has 270 - 4 - 38 = 228 of room and
        // shrinks from 256 to 228. If its words need 240 it gets 240, even though it then passes
        // the start of the list.
        MoveControl(this, label, cx, cy, std::max(std::min(cw, room), words), ch);
    }
}

// Walks the rows once, carrying down the distance by which earlier rows were pushed. The order of
// the table is essential, since each row is compared with the one before it. On a layout that
// already fits, the pass moves nothing.
void KRGeneralOptionsPage::FollowNativeRowHeights()
{
    // The rows top to bottom as placed above. A row is as tall as its
    // tallest native control in the current font: where one is taller than
    // the place it was given, it and the rows under it move down.
    static const std::vector<std::vector<int32_t>> kRows = {
        {kGeneralNewFileTitleId, kGeneralNewFileRuleId},
        {kGeneralPromptId},
        {kGeneralUseDefaultsId},
        {kGeneralRateLabelId, kGeneralRateId},
        {kGeneralChannelsLabelId, kGeneralChannelsId},
        {kGeneralFormatTitleId, kGeneralFormatRuleId},
        {kGeneralSaveLabelId, kGeneralSaveId},
        {kGeneralSaveAsLabelId, kGeneralSaveAsId},
        {kGeneralNameTitleId, kGeneralNameRuleId},
        {kGeneralPatternLabelId, kGeneralPatternId},
        {kGeneralExampleId, kGeneralResetFormatId},
        {kGeneralAutoNumberId, kGeneralResetNumberId},
        {kGeneralOtherTitleId, kGeneralOtherRuleId},
        {kGeneralEmailLinkId},
    };
    constexpr int kGap = 2;
    // shift is the offset for the current row and those below it. It only grows, so space further
    // down is not used to take the rows back up.
    int shift = 0, lastBottom = INT32_MIN;
    for (const std::vector<int32_t>& row : kRows) {
        int top = INT32_MAX, bottom = INT32_MIN;
        for (int32_t id : row) {
            int cx = 0, cy = 0, cw = 0, ch = 0;
            GetControlRect(this, id, &cx, &cy, &cw, &ch);
            top = std::min(top, cy);
            bottom = std::max(bottom, cy + std::max(ch, int(TallestNativeControl(this, id))));
        }
        if (top == INT32_MAX)
            continue;
        // Suppose the two radio buttons are 30 tall. The first ends at y + 73, so the second goes
        // from y + 69 to y + 75, a shift of 6. It ends at y + 105, and the sample rate row, whose
        // top is y + 95, needs a shift of 12 to start at y + 107.
        if (lastBottom != INT32_MIN && top + shift < lastBottom + kGap)
            shift = lastBottom + kGap - top;
        for (int32_t id : row) {
            int cx = 0, cy = 0, cw = 0, ch = 0;
            GetControlRect(this, id, &cx, &cy, &cw, &ch);
            // The rectangle is read again because the first loop had to see the whole row before
            // the shift was known.
            const int tall = std::max(ch, int(TallestNativeControl(this, id)));
            if (shift != 0 || tall != ch)
                MoveControl(this, id, cx, cy + shift, cw, tall);
        }
        // The bottom is stored where the row now stands, since the next row is tested with its own
        // shift added.
        lastBottom = bottom + shift;
    }
}

// Fills the controls that BuildControls has placed. Stored numbers are checked before they become
// a list index, so a damaged setting falls back to a default choice.
void KRGeneralOptionsPage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // 1.
    const bool prompt = IsOn(ReadValue("PromptSampleAndChannels"));
    // The two buttons are set as opposites. With nothing stored, prompt is false and "Use
    // Defaults" is chosen.
    LButton::SetState(v, kGeneralPromptId, prompt ? 1 : 0);
    LButton::SetState(v, kGeneralUseDefaultsId, prompt ? 0 : 1);
    // 2.
    for (const char* rate : kNewFileRates)
        LComboBox::AddItem(v, kGeneralRateId, rate);
    LComboBox::SetNumeric(v, kGeneralRateId);
    char text[32];
    std::snprintf(text, sizeof text, "%d", ReadSettingInt("Settings", "DefaultSampleRate", 44100));
    // The rate is set as text, not as a list index, because the user may have saved a rate that
    // the list does not offer.
    LComboBox::SetText(this, kGeneralRateId, text);
    // 3. The surround value is twice the layout's index.
    for (const char* layout : kLayouts)
        LPullDownList::AddItem(v, kGeneralChannelsId, layout);
    // A surround value with a nonzero low byte wins over the plain channel count: 4 gives index 2,
    // "5.1", and 8 gives index 4, "7.1". Otherwise the count less one is the index, so 1 channel
    // is "Mono" and 2 are "Stereo".
    const int32_t surround = ReadSettingInt("Settings", "DefaultSurroundChannels", 0);
    int layout = (surround & 0xff) != 0 ? surround / 2 : ReadSettingInt("Settings", "DefaultChannels", 2) - 1;
    // Anything outside the five names becomes "Stereo"; a stored count of 6 without a surround
    // value would give index 5.
    if (layout < 0 || layout > 4)
        layout = 1;
    LPullDownList::SetSelectedIndex(v, kGeneralChannelsId, layout);
    // 4.
    for (const char* item : kSavePrompts)
        LPullDownList::AddItem(v, kGeneralSaveId, item);
    int save = ReadSaveFormatPromptSetting();
    // An unknown value falls back to "Prompt Always", the choice that asks the most.
    if (save < 0 || save > 2)
        save = 0;
    LPullDownList::SetSelectedIndex(v, kGeneralSaveId, save);
    for (const char* item : kSaveAsPrompts)
        LPullDownList::AddItem(v, kGeneralSaveAsId, item);
    LPullDownList::SetSelectedIndex(v, kGeneralSaveAsId,
                                    IsOn(ReadValue("uppressSaveAsFormatPrompt")) ? 1 : 0);
    // 5.
    LTextField::SetText(this, kGeneralPatternId, pattern.c_str());
    // The command number is the control's own id, so each change of the text arrives in OnCommand
    // as kGeneralPatternId.
    LTextInput::SetCommand(this, kGeneralPatternId, &kCommandKeyTextChange, kGeneralPatternId);
    RedrawExample();
    RedrawAutoNumber();
    if (!EmailRunner())
        LHyperLink::SetEnabled(v, kGeneralEmailLinkId, false);
    // The lists are as wide as their longest row only now that they hold them.
    FollowNativeRowWidths();
    FollowNativeRowHeights();
}

// Uses the page's own pattern and number, so the example follows the typing before anything is
// saved.
void KRGeneralOptionsPage::RedrawExample()
{
    const std::string example = "Example: " + ExpandFileNameFormat(false, pattern.c_str(), autoNumber);
    LTextStatic::SetText(this, kGeneralExampleId, example.c_str());
}

void KRGeneralOptionsPage::RedrawAutoNumber()
{
    char text[64];
    std::snprintf(text, sizeof text, "Next Auto Number : %i", int(autoNumber));
    LTextStatic::SetText(this, kGeneralAutoNumberId, text);
}

// The rate and channel lists are usable only under "Use Defaults", the same condition under which
// OnOK reads and stores them.
void KRGeneralOptionsPage::UpdateControls()
{
    if (!view)
        return;
    const bool defaults = LButton::GetState(view.get(), kGeneralUseDefaultsId) == 1;
    LControl::Enable(this, kGeneralRateId, defaults);
    LControl::Enable(this, kGeneralChannelsId, defaults);
}

void KRGeneralOptionsPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kGeneralPatternId: {
        // Room for the longest allowed pattern and its terminating null.
        char text[kMaxPattern + 1];
        LTextField::GetText(this, kGeneralPatternId, text, sizeof text);
        pattern = text;
        RedrawExample();
        break;
    }
    case kGeneralResetFormatId:
        // The default takes the same route as a pattern being saved. The page's copy is set here
        // directly, and the example is redrawn from it.
        pattern = CollapsePercentPairs(kDefaultFileNameFormat);
        LTextField::SetText(this, kGeneralPatternId, pattern.c_str());
        RedrawExample();
        break;
    case kGeneralResetNumberId:
        // Changes the copy only; the process-wide counter is set in OnOK.
        autoNumber = 0;
        RedrawAutoNumber();
        break;
    case kGeneralEmailLinkId:
        // Calling an empty std::function throws, so the test is repeated here even though the link
        // is disabled without a runner. The dialog belongs to the sheet if the page sits in one,
        // otherwise to the page.
        if (EmailRunner())
            EmailRunner()(sheet ? static_cast<LWindow*>(sheet) : this);
        break;
    // Commands without a case here belong to the base class and return without the UpdateControls
    // below.
    default:
        KROptionsPage::OnCommand(command, extraDetail);
        return;
    }
    UpdateControls();
}

// False means the user has to correct something or has declined a question; the sheet then shows
// this page and stays open. The steps write as they go, so each value is checked before its own
// write.
bool KRGeneralOptionsPage::OnOK()
{
    platform::View* v = view.get();
    // A page without a view has nothing to save, and false would stop the whole sheet from
    // closing.
    if (!v)
        return true;
    // 1.
    const bool prompt = LButton::GetState(v, kGeneralPromptId) == 1;
    Write("PromptSampleAndChannels", prompt ? "1" : "0");
    // 2.
    if (LButton::GetState(v, kGeneralUseDefaultsId) == 1) {
        char text[260] = {};
        LComboBox::GetText(v, kGeneralRateId, text);
        // strtol stops at the first character that is not a digit. Empty text or plain words give
        // 0, which the range check refuses.
        const long rate = std::strtol(text, nullptr, 10);
        if (rate < kMinRate || rate > kMaxRate) {
            char message[260];
            std::snprintf(message, sizeof message,
                          "Sample rates must be between %d and %d samples per second.", kMinRate, kMaxRate);
            ShowBubbleAt(kGeneralRateId, message);
            return false;
        }
        // The typed text is compared, not the number. "44100 Hz" reads as 44100 and passes the
        // range check, but matches no list entry and so leads to the question.
        bool common = false;
        for (const char* item : kNewFileRates)
            common = common || std::strcmp(item, text) == 0;
        if (!common) {
            char question[400];
            std::snprintf(question, sizeof question,
                          "%s is not a common sample rate. Do you wish to proceed?", text);
            LMessageBox box(v, question, "Uncommon Sample Rate");
            box.style = 0;
            std::snprintf(box.button1, sizeof box.button1, "Proceed");
            std::snprintf(box.button2, sizeof box.button2, "No");
            // Show returns the number of the button, so 1 is "Proceed". Any other answer leaves
            // the stored rate and channels as they were.
            if (box.Show() != 1)
                return false;
        }
        WriteInt("DefaultSampleRate", rate);
        const int layout = LPullDownList::GetSelectedIndex(v, kGeneralChannelsId);
        // Undoes the conversion in Create: "Mono" is stored as 1 channel with surround 0, "Stereo"
        // as 2 with 0, and "Quad", index 3, as 2 with surround 6.
        WriteInt("DefaultChannels", layout == 0 ? 1 : 2);
        WriteInt("DefaultSurroundChannels", layout < 2 ? 0 : 2 * layout);
    }
    // 3.
    const int save = LPullDownList::GetSelectedIndex(v, kGeneralSaveId);
    const bool saveAsNever = LPullDownList::GetSelectedIndex(v, kGeneralSaveAsId) == 1;
    // A list without a selection reports a negative index, which is stored as "Prompt Always".
    WriteInt("SaveFormatPrompt", save < 0 ? 0 : save);
    Write("uppressSaveAsFormatPrompt", saveAsNever ? "1" : "0");
    // 4.
    if ((save == 2 || saveAsNever) && ReadValue("ShowPromptInfo") != "0") {
        LMessageBox box(
            v,
            "You have opted not to prompt for File Format Settings for save operation. Klangor will "
            "use the last used file format settings as default for all future save operation. For "
            "more details see help.",
            "Information");
        std::snprintf(box.button1, sizeof box.button1, "Proceed");
        std::snprintf(box.button2, sizeof box.button2, "Cancel");
        std::snprintf(box.button3, sizeof box.button3, "Help");
        box.showSuppression = true;
        std::snprintf(box.suppressionText, sizeof box.suppressionText, "Do not show this message again.");
        const int answer = box.Show();
        // The tick is stored whichever button closed the message. An absent ShowPromptInfo reads
        // as empty, not "0", so the message appears until it is ticked away.
        if (box.suppressed)
            Write("ShowPromptInfo", "0");
        // Help opens the page's topic and keeps the dialog open, so the user can reconsider and
        // press OK again.
        if (answer == 3) {
            ShowHelp();
            return false;
        }
        if (answer != 1)
            return false;
    }
    // 5.
    char text[kMaxPattern + 2] = {};
    // One byte larger than the longest valid pattern needs, so an entry of 260 bytes can reach the
    // length check instead of being cut to a valid 259.
    LTextField::GetText(this, kGeneralPatternId, text, sizeof text);
    std::string entered = text;
    // The pattern is checked as typed, and percent pairs are collapsed only for storing.
    if (const char* problem = CheckFileNamePattern(entered)) {
        ShowBubbleAt(kGeneralPatternId, problem);
        return false;
    }
    // 6.
    WriteSettingString(kSettingsCurrentUser, "Settings", "FileNameFormat",
                       CollapsePercentPairs(entered).c_str());
    // Reached only when every step has passed, so a reset of the number takes effect with OK and
    // is dropped on Cancel.
    SetUntitledCounter(autoNumber);
    return true;
}
