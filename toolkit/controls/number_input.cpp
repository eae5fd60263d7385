/*
 * Joins a text input and a stepper into one numeric field and keeps the two in step. The text is
 * the first source of the value; the stepper holds the range, the increment and the last number
 * that parsed. Typing arrives through a notification and updates the stepper, a stepper click
 * writes into the text, and the end of editing accepts the number or shows a tip. Changes go out
 * as window commands and as calls on pNotify. The LInputUpDown functions find the control by id
 * and do nothing, or return 0, when it is missing.
 */
#include "toolkit/controls/number_input.h"

#include "core/text/number_text.h"
#include "platform/ui/window.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace controls_detail;

namespace {

constexpr double kStepperGap = 3;
constexpr double kStepperWidth = 13;
// The end-of-edit range test counts a value this close to a bound as inside.
constexpr float kRangeSlack = 1.1920929e-07f;

// Needs at least one digit after the optional sign: "-12" and "+7" pass, while "", "-" and " 5" do
// not. The size of the number is not checked.
bool ScansAsInteger(const std::u16string& t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

} // namespace

bool LNumberValueFormatter::IsPartialStringValid(const std::u16string& t, std::string* error)
{
    // Accepted ahead of the integer test, which would refuse an empty text, so that the field can
    // be cleared.
    if (t.empty()) {
        nszPartialString = t;
        return true;
    }
    // A limit of 0 means no limit. A text that is too long is refused without setting an error
    // message.
    if (_maximumTextLength && t.size() > _maximumTextLength)
        return false;
    // A lone sign is a number on its way.
    if (!decimal_ && t != u"-" && !ScansAsInteger(t)) {
        if (error)
            *error = kNotANumberMessage;
        return false;
    }
    nszPartialString = t;
    return true;
}

// Going back to whole numbers drops the fraction digits. Turning decimals on leaves the digits as
// they were, so callers set them as well.
void LNumberValueFormatter::setDecimalFormat(bool decimal)
{
    decimal_ = decimal;
    if (!decimal)
        fractionDigits_ = 0;
}

std::string LNumberValueFormatter::StringForValue(double value) const
{
    int digits = decimal_ ? fractionDigits_ : 0;
    char buf[260];
    FormatDouble(buf, digits, 'f', value);
    std::string s = buf;
    // Zeros are stripped only after a point, or "100" would become "1". With two digits 2.5 goes
    // from "2.50" to "2.5", and 3 from "3.00" to "3".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    // A small negative value can round to nothing: -0.001 at two digits ends up as "-0" once its
    // zeros are stripped.
    if (s == "-0")
        s = "0";
    return s;
}

// Checks the characters itself before converting, so exponents and grouping are refused: "1e5" and
// "1,000" fail, " .5 " and "5." pass.
bool LNumberValueFormatter::ParseNumber(const std::string& text, double* out)
{
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos)
        return false;
    std::string t = text.substr(b, e - b + 1);
    size_t i = 0, digits = 0, points = 0;
    if (t[i] == '-' || t[i] == '+')
        ++i;
    for (; i < t.size(); ++i) {
        // The point count rises inside the condition, so the second point in "1.2.3" fails the
        // comparison and falls through to the refusal.
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    if (digits == 0)
        return false;
    return StringToDouble(t.c_str(), out);
}

// Scales by ten until the result is whole within a small tolerance. 6.259 with `most` 4 gives
// 6.259, 62.59, 625.9 and then 6259, so the answer is 3. The tolerance grows with the scaled value
// because multiplying leaves rounding error.
int LNumberValueFormatter::ExactPlaces(double value, int most)
{
    if (!std::isfinite(value))
        return -1;
    double scale = 1;
    for (int n = 0; n <= most; ++n, scale *= 10) {
        double scaled = value * scale;
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled)))
            return n;
    }
    return -1;
}

// The callbacks capture a bare `this`, and the destructor has to undo each of them. SetFrame comes
// last because it lays out both parts.
LCocoaInputUpDownImpl::LCocoaInputUpDownImpl(platform::Rect frame, LWindow* window)
    : LCocoaViewBase(frame, window), pWindow(window)
{
    textField = platform::MakeRef<LCocoaTextInputImpl>(platform::Rect{0, 0, frame.width, frame.height}, window);
    stepper = platform::MakeRef<LCocoaStepperImpl>(platform::Rect{0, 0, kStepperWidth, frame.height});
    stepper->valueWraps = false;
    stepper->maxValue = 100;
    stepper->onAction = [this] { stepperAction(); };
    changedToken_ = platform::NotificationCenter::Default().AddObserver(
        kTextInputChangedNotification, textField.get(),
        [this](const platform::Notification&) { handleTextFieldChanged(); });
    endToken_ = platform::NotificationCenter::Default().AddObserver(
        kTextInputDidEndEditingNotification, textField.get(),
        [this](const platform::Notification&) { handleEndEditing(); });
    setFormatInteger();
    textField->SetStringValue("0");
    AddSubview(textField.get());
    AddSubview(stepper.get());
    SetFrame(frame);
}

// The field and the stepper are reference counted and may outlive this object, so no callback into
// it may remain.
LCocoaInputUpDownImpl::~LCocoaInputUpDownImpl()
{
    platform::NotificationCenter::Default().RemoveObserver(changedToken_);
    platform::NotificationCenter::Default().RemoveObserver(endToken_);
    stepper->onAction = nullptr;
}

void LCocoaInputUpDownImpl::SetFrame(const platform::Rect& frame)
{
    LCocoaViewBase::SetFrame(frame);
    if (!textField || !stepper)
        return;
    textField->SetFrame({0, 0, frame.width, frame.height});
    stepper->SetFrame({0, 0, kStepperWidth, frame.height});
    // The stepper's fitted size, not kStepperWidth, decides the layout. If it fits at 13 wide in a
    // frame of 100, the field gets 84 and the stepper starts at 87.
    stepper->SizeToFit();
    double sw = stepper->Frame().width, sh = stepper->Frame().height;
    // A frame narrower than the stepper and the gap would give a negative width; the 13 wide frame
    // from Create is such a case.
    textField->SetFrame({0, 0, std::max(0.0, frame.width - (sw + kStepperGap)), frame.height});
    stepper->SetFrameOrigin({textField->Frame().width + kStepperGap, (frame.height - sh) / 2});
    SetNeedsDisplay();
    platform::ControlChanged(textField.get());
    platform::ControlChanged(stepper.get());
}

// Null when the field has no formatter or one of another type, so callers test the result.
LNumberValueFormatter* LCocoaInputUpDownImpl::formatter() const
{
    return dynamic_cast<LNumberValueFormatter*>(textField->GetFormatter());
}

// Installs a new formatter, so a text length limit set on the previous one is gone. places_ is
// read back from the formatter because a negative count becomes 0 there.
void LCocoaInputUpDownImpl::setFormatDouble(int fractionDigits)
{
    auto f = platform::MakeRef<LNumberValueFormatter>();
    f->setDecimalFormat(true);
    f->setMaximumFractionDigits(fractionDigits);
    textField->SetFormatter(f.get());
    places_ = f->maximumFractionDigits();
}

void LCocoaInputUpDownImpl::setFormatInteger()
{
    textField->SetFormatter(platform::MakeRef<LNumberValueFormatter>().get());
    places_ = 0;
}

// Changes the current formatter in place. The text already shown is not rewritten until the next
// value is set.
void LCocoaInputUpDownImpl::setDecimalPlaces(int n)
{
    if (auto* f = formatter()) {
        f->setDecimalFormat(n != 0);
        f->setMaximumFractionDigits(n);
        places_ = f->maximumFractionDigits();
    }
}

void LCocoaInputUpDownImpl::RestorePlaces()
{
    LNumberValueFormatter* f = formatter();
    if (f && f->isDecimal())
        f->setMaximumFractionDigits(places_);
}

// Affects the text field alone; the stepper keeps its enabled state.
void LCocoaInputUpDownImpl::setReadOnly(bool readOnly)
{
    textField->editable = !readOnly;
    textField->bReadOnlyFlag = readOnly;
    platform::ControlChanged(textField.get());
}

void LCocoaInputUpDownImpl::setEnabled(bool enabled)
{
    textField->setEnabled(enabled);
    stepper->SetEnabled(enabled);
}

// Takes two consecutive ids: with 1000 the compound is found by 1000 and its field by 1001, so the
// next id must stay free.
void LCocoaInputUpDownImpl::setID(int id)
{
    SetTag(id);
    textField->setID(id + 1);
}

void LCocoaInputUpDownImpl::ShowValue(double v)
{
    LNumberValueFormatter* f = formatter();
    if (f)
        f->clearPartialString();
    // Stands in when the field has no number formatter, and writes the value as a whole number.
    LNumberValueFormatter plain;
    textField->SetStringValue((f ? f : &plain)->StringForValue(v));
}

void LCocoaInputUpDownImpl::setValue(double v)
{
    RestorePlaces();
    ApplyValue(v);
}

// With two set places and `most` 4, 6.259 needs three and shows in full. One third yields -1 from
// ExactPlaces, so the maximum keeps the two set places.
void LCocoaInputUpDownImpl::setValueShowingOwnPlaces(double v, int most)
{
    RestorePlaces();
    LNumberValueFormatter* f = formatter();
    // Whole-number inputs stay whole.
    if (f && f->isDecimal())
        f->setMaximumFractionDigits(std::max(places_, LNumberValueFormatter::ExactPlaces(v, most)));
    ApplyValue(v);
}

// The text is written before the command goes out, so a handler that calls value() gets the new
// number although the stepper still has the old one. The range is not applied here.
void LCocoaInputUpDownImpl::ApplyValue(double v)
{
    // A command handler or pNotify may release the control; this reference keeps the members valid
    // until the method returns.
    platform::Ref<platform::View> keep(this);
    ShowValue(v);
    if (pWindow)
        SendCommand(this, textField->Tag(), pWindow);
    stepper->SetValue(v);
    if (pNotify)
        pNotify->OnValueChanged();
}

// Leaves the stepper alone, since stepperAction passes in the value the stepper already has.
void LCocoaInputUpDownImpl::setTextFieldValue(double v)
{
    platform::Ref<platform::View> keep(this);
    ShowValue(v);
    if (pWindow)
        SendCommand(this, textField->Tag(), pWindow);
    if (pNotify)
        pNotify->OnValueChanged();
}

// The text does not follow, so value() goes on returning the typed number as long as it parses.
void LCocoaInputUpDownImpl::setStepperValue(double v)
{
    stepper->SetValue(v);
    if (pNotify)
        pNotify->OnValueChanged();
}

double LCocoaInputUpDownImpl::value() const
{
    double v = 0;
    return LNumberValueFormatter::ParseNumber(textField->StringValue(), &v) ? v : stepper->value;
}

// A text such as "-" leaves the stepper at its last number, which value() then falls back on.
// Numbers outside the range are taken as typed until editing ends.
void LCocoaInputUpDownImpl::handleTextFieldChanged()
{
    double v = 0;
    if (LNumberValueFormatter::ParseNumber(textField->StringValue(), &v))
        stepper->value = v;
    if (pNotify)
        pNotify->OnValueChanged();
}

void LCocoaInputUpDownImpl::handleEndEditing()
{
    platform::Ref<platform::View> keep(this);
    if (LNumberValueFormatter* f = formatter())
        f->clearPartialString();
    double lo = stepper->minValue, hi = stepper->maxValue;
    double v = 0;
    // "-", "." and other non-numbers are no value at all, never 0.
    bool isNumber = LNumberValueFormatter::ParseNumber(textField->StringValue(), &v);
    // Comparing as float forgives tiny overshoots: with a maximum of 100, 100.000001 rounds to 100
    // as a float and is accepted, and the next step sets it to exactly 100.
    bool inRange = isNumber && ((lo <= v && v <= hi) || std::fabs(float(v) - float(lo)) <= kRangeSlack ||
                                std::fabs(float(v) - float(hi)) <= kRangeSlack);
    if (inRange) {
        double c = v <= lo ? lo : std::min(v, hi);
        // The places shown stay as they are: a widened value keeps them.
        ApplyValue(c);
        double shown = 0;
        LNumberValueFormatter::ParseNumber(textField->StringValue(), &shown);
        // Formatting may have rounded the number: 2.346 at two places shows as 2.35. The text then
        // differs from what was typed, so a text change is reported too.
        if (shown != c && pWindow)
            SendCommandWithKey(textField.get(), &kCommandKeyTextChange, pWindow);
        return;
    }
    if (!pWindow)
        return;
    // Out of range or not a number: the text stays as typed and no command is sent. The bounds
    // keep their trailing zeros, so 0 to 1 at two places reads "0.00 and 1.00".
    int d = formatter() ? formatter()->maximumFractionDigits() : 0;
    char a[260], b[260];
    FormatDouble(a, d, 'f', lo);
    FormatDouble(b, d, 'f', hi);
    std::string message = std::string("Please input a number between ") + a + " and " + b;
    LWindow::ShowControlBubbleTip(pWindow, &pWindow->bubbleTip, textField->Tag(), message.c_str());
}

void LCocoaInputUpDownImpl::stepperAction()
{
    platform::Ref<platform::View> keep(this);
    if (!textField->IsEditing() && textField->GetWindow())
        textField->GetWindow()->MakeFirstResponder(textField.get());
    // Must come before the value is shown, or a step would keep the extra places of a one-off
    // widening.
    RestorePlaces();
    setTextFieldValue(stepper->value);
    textField->setTextChanged(true);
    // Reports the step as a text change as well, so a window that listens for typing also hears
    // about steps.
    if (pWindow)
        SendCommandWithKey(textField.get(), &kCommandKeyTextChange, pWindow);
    // A command of the stepper's own, for panels that tell steps from typing.
    if (pWindow && GetCommandId(stepper.get(), &kCommandKeyClick) != -1)
        SendCommandWithKey(stepper.get(), &kCommandKeyClick, pWindow);
}

bool LCocoaInputUpDownImpl::PerformKeyEquivalent(const platform::Event& e)
{
    // Other flags on the event do not stop the keys below from working.
    constexpr uint32_t kMods = platform::kFlagCommand | platform::kFlagControl | platform::kFlagOption | platform::kFlagShift;
    if (textField->IsEditing() && e.type == platform::EventType::KeyDown && !(e.modifierFlags & kMods)) {
        switch (e.keyCode) {
        case platform::kKeyReturn:
            // Without a notify object Return goes on to the base class.
            if (pNotify) {
                pNotify->OnEnter();
                return true;
            }
            break;
        case platform::kKeyDown:
            // Steps from the typed number, not from the stepper's. The range is not applied, so
            // the result can pass a bound until editing ends.
            setValue(value() - stepper->increment);
            return true;
        case platform::kKeyUp:
            setValue(value() + stepper->increment);
            return true;
        default:
            break;
        }
    }
    return LCocoaViewBase::PerformKeyEquivalent(e);
}

// Toolkit functions.

namespace {

void CreateUpDown(LWindow* window, int32_t id, uint32_t flags, platform::Rect r)
{
    if (!window || !window->view)
        return;
    auto u = platform::MakeRef<LCocoaInputUpDownImpl>(r, window);
    u->setID(id);
    u->setReadOnly(flags & kInputUpDownReadOnly);
    // Edits report the compound's id.
    SetCommandId(u->textField.get(), id, &kCommandKeyTextChange);
    window->view->AddSubview(u.get());
    platform::ControlChanged(u->textField.get());
    platform::ControlChanged(u->stepper.get());
    // A control added to a window that is already dark has to be switched over here, its parts
    // included.
    if (window->darkTheme) {
        EnableDarkTheme(u.get(), true);
        ApplyDarkThemeToSubviews(u.get(), true);
    }
}

LCocoaInputUpDownImpl* FindUpDown(platform::View* view, int32_t id)
{
    return Find<LCocoaInputUpDownImpl>(view, id);
}

} // namespace

// Starts above the visible area at y = -300 with a token width, to be positioned later. The height
// is rounded in pixels and then scaled: a character height of 26 at scale 2 gives 33.54, 34 and
// finally 17.
void LInputUpDown::Create(LWindow* window, int32_t id, uint32_t flags)
{
    if (!window)
        return;
    double s = Scale(window);
    CreateUpDown(window, id, flags, {0, -300, 13, RoundAddHalfTruncate(1.29 * window->charHeightPixels) / s});
}

// The last parameter, the height, is ignored; it is derived from the character height as in
// Create.
void LInputUpDown::CreateAt(LWindow* window, int32_t id, uint32_t flags, int x, int y, int width, int)
{
    if (!window)
        return;
    double s = Scale(window);
    CreateUpDown(window, id, flags,
                 AlignToBacking({double(x), double(y), double(width),
                                 RoundAddHalfTruncate(1.29 * window->charHeightPixels) / s},
                                s));
}

int LInputUpDown::GetValue(platform::View* view, int32_t id)
{
    return int(GetValueDouble(view, id));
}

double LInputUpDown::GetValueDouble(platform::View* view, int32_t id)
{
    auto* u = FindUpDown(view, id);
    if (!u)
        return 0;
    // std::clamp requires ordered bounds, so a maximum below the minimum is raised to it: 10 and 5
    // yield 10.
    return std::clamp(u->value(), u->min(), std::max(u->min(), u->max()));
}

// With a range of 0 to 100 and 150 typed, this returns 150 where GetValue returns 100.
int LInputUpDown::GetRawValue(platform::View* view, int32_t id)
{
    auto* u = FindUpDown(view, id);
    return u ? int(std::trunc(u->value())) : 0;
}

// Overwrites a minimum set earlier.
void LInputUpDown::SetMax(platform::View* view, int32_t id, double max)
{
    SetRange(view, id, 0, max);
}

void LInputUpDown::Enable(platform::View* view, int32_t id, bool enable)
{
    if (auto* u = FindUpDown(view, id))
        u->setEnabled(enable);
}

void LInputUpDown::SetValue(platform::View* view, int32_t id, double value)
{
    if (auto* u = FindUpDown(view, id))
        u->setValue(value);
}

// The shown value is not adjusted to the new range; that waits for the end of editing, while
// GetValue clamps at once.
void LInputUpDown::SetRange(platform::View* view, int32_t id, double min, double max)
{
    if (auto* u = FindUpDown(view, id)) {
        u->setMin(min);
        u->setMax(max);
    }
}

void LInputUpDown::SetStep(platform::View* view, int32_t id, double step)
{
    if (auto* u = FindUpDown(view, id))
        u->setStep(step);
}

void LInputUpDown::SetDecimalPlaces(platform::View* view, int32_t id, int places)
{
    if (auto* u = FindUpDown(view, id))
        u->setDecimalPlaces(places);
}

// The pointer is stored without ownership, so the object must outlive the control or be replaced
// with null first.
void LInputUpDown::SetNotify(platform::View* view, int32_t id, LDecimalInputControlNotify* notify)
{
    if (auto* u = FindUpDown(view, id))
        u->pNotify = notify;
}
