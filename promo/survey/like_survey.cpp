#include "promo/survey/like_survey.h"

#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/text/text_utilities.h"
#include "platform/runloop/run_loop.h"
#include "promo/promo_services.h"
#include "promo/survey/comment_report.h"
#include "promo/survey/survey_schedule.h"
#include "toolkit/controls/command_link.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cmath>
#include <cstdlib>

namespace {

int (*gDraw)() = nullptr;
void (*gShown)(LWizard*) = nullptr;

constexpr int kPageWidth = 280, kPageHeight = 162;

// The page's measures in pixels.
struct PageMeasures
{
    int width, margin, gap, buttonHeight;
};

PageMeasures Measure(LWindow* page)
{
    const double s = page->view ? GetBackingScaleFactor(page->view.get()) : 1.0;
    PageMeasures m{};
    m.margin = int(std::lround(1.25 * page->charWidthPixels));
    m.width = int(520 * s) - 2 * m.margin;
    m.gap = int(std::lround(0.59 * page->charHeightPixels));
    m.buttonHeight = int(50 * s);
    return m;
}

// Height of a wrapped label text in the width (pixels).
int WrappedHeight(LWindow* page, const char* text, int width)
{
    const int textWidth = LControl::MeasureLabelTextWidth(text);
    const int lines = width > 0 ? std::max(1, (textWidth + width - 1) / width) : 1;
    return lines * int(std::lround(1.3 * page->charHeightPixels));
}

void StaticAt(LWindow* page, int32_t id, const char* text, int x, int y, int width, int height)
{
    const double s = page->view ? GetBackingScaleFactor(page->view.get()) : 1.0;
    LTextStatic::CreateAt(page, id, text, LTextStaticStyle{}, int(x / s), int(y / s), int(width / s),
                          int(height / s));
}

void ShowAndEnable(LWindow* wizard, int32_t id, bool on)
{
    if (!wizard || !wizard->view)
        return;
    LControl::ShowView(LControl::Find(wizard->view.get(), id), on);
    LControl::Enable(wizard, id, on);
}

void SetWizardButtonTitle(LWizard* wizard, int32_t id, const char* title)
{
    if (!wizard || !wizard->view)
        return;
    LButton::SetText(wizard->view.get(), id, title);
    LWindow::LayoutWizardButtons(wizard, wizard->width, wizard->height);
}

void ShowControls(LWindow* page, int32_t first, int32_t last, bool show)
{
    if (!page->view)
        return;
    for (int32_t id = first; id <= last; ++id)
        LControl::ShowView(LControl::Find(page->view.get(), id), show);
}

} // namespace

std::string MakeLikeItPageURL()
{
    char host[260], ref[kSettingTextSize];
    GetMakerHost(MakerHost::kWebSite, host);
    ReadSettingString(kSettingsCurrentUser, "Software", "Ref", "", ref);
    LStringLongTemplate<char> svar;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &svar);
    PromoUrl url;
    url.Append("https://%s/software/likeit.html", host);
    // No system mail account on Linux: "email=" stays empty.
    url.Append("?software=Klangor&version=24.62&appname=%s&domain=orvo&base=klangor&email=%s%s%s%s%s",
               "Klangor%20Audio%20Editor", "", ref[0] ? "&ref=" : "", ref,
               svar.IsEmpty() ? "" : "&svar=", svar.IsEmpty() ? "" : svar.Text());
    url.AppendUsageStatistics();
    return url.Text();
}

// The survey page ------------------------------------------------------------

void LikeSurveyPage::Create()
{
    runAgain = false;
    askLater = true;
    const PageMeasures m = Measure(this);
    const char* intro =
        "We'd love to hear about your experience. Help us to improve our products by selecting "
        "one of the answers below.";
    int y = 0;
    const int introHeight = WrappedHeight(this, intro, m.width);
    StaticAt(this, kSurveyTextId, intro, m.margin, y, m.width, introHeight);
    y += introHeight + m.gap;

    const bool now = IsPromoSettingSet("Software", "ShowSurveyNow");
    DeleteSetting("Software", "ShowSurveyNow");
    struct Link
    {
        int32_t id;
        const char* caption;
    };
    const Link links[] = {
        {kSurveyLikedId, "Yes, I liked Klangor."},
        {kSurveyNotLikedId, "No, I did not like it or had problems."},
        now ? Link{kSurveyAskNextTimeId, "Ask me next time."}
            : Link{kSurveyRunAgainId, "I don't remember (run it for me again now)."},
    };
    for (const Link& link : links) {
        LCommandLinkButton::Create(this, link.id, link.caption, "");
        LWindow::MoveControl(this, link.id, m.margin, y, m.width, m.buttonHeight);
        y += m.buttonHeight + m.gap;
    }
}

void LikeSurveyPage::OnPageShown()
{
    LControl::Enable(wizard, kCmdCancel, false);
    SetWizardButtonTitle(wizard, kCmdWizardFinish, "Ask Me Later");
    ShowAndEnable(wizard, kCmdWizardFinish, true);
    if (wizard && wizard->view) {
        LControl::ShowView(LControl::Find(wizard->view.get(), kCmdWizardBack), false);
        LControl::ShowView(LControl::Find(wizard->view.get(), kCmdOK), false);
    }
    ShowControls(this, kSurveyTextId, kSurveyAskNextTimeId, true);
}

void LikeSurveyPage::OnLeavePage()
{
    ShowControls(this, kSurveyTextId, kSurveyAskNextTimeId, false);
}

bool LikeSurveyPage::OnOK()
{
    if (askLater)
        WriteSettingString(kSettingsCurrentUser, "Software", "ShowSurvey", "1");
    return true;
}

void LikeSurveyPage::CloseWizard()
{
    LControl::Enable(wizard, kCmdCancel, true);
    if (wizard && wizard->view)
        PostCommandToView(wizard->view.get(), kCmdCancel);
}

void LikeSurveyPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kSurveyLikedId:
        askLater = false;
        OpenURL(MakeLikeItPageURL().c_str());
        CloseWizard();
        return;
    case kSurveyNotLikedId:
        askLater = false;
        ShowAndEnable(wizard, kCmdOK, true);
        if (wizard)
            EnableNext(true);
        if (view && IsShown() && wizard && wizard->IsAlive())
            wizard->NextPage();
        else
            advanceRequested = true;
        return;
    case kSurveyRunAgainId:
        runAgain = true;
        CloseWizard();
        return;
    case kSurveyAskNextTimeId:
        CloseWizard();
        return;
    default:
        LWizardPage::OnCommand(command, extraDetail);
    }
}

// The feedback page ----------------------------------------------------------

void FeedbackPage::Create()
{
    const PageMeasures m = Measure(this);
    const double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    LEditFlags flags;
    flags.border = 1;
    flags.verticalScroller = 1;
    const int editHeight = int(160 * s);
    LEditView::Create(this, kFeedbackTextId, flags, int(m.margin / s), 0, int(m.width / s), 160);
    const char* note =
        "This is entirely optional but we appreciate all information that helps us to improve our "
        "products.";
    StaticAt(this, kFeedbackNoteId, note, m.margin, editHeight + m.gap, m.width,
             WrappedHeight(this, note, m.width));
}

void FeedbackPage::OnPageShown()
{
    SetWizardButtonTitle(wizard, kCmdWizardFinish, "Submit");
    SetWizardButtonTitle(wizard, kCmdCancel, "I don't want to tell you");
    LControl::Enable(wizard, kCmdCancel, true);
    EnableNext(true);
    ShowControls(this, kFeedbackTextId, kFeedbackNoteId, true);
}

void FeedbackPage::OnLeavePage()
{
    ShowControls(this, kFeedbackTextId, kFeedbackNoteId, false);
}

bool FeedbackPage::OnOK()
{
    std::string text;
    if (view)
        if (LCocoaEditViewImpl* edit = LEditView::Find(view.get(), kFeedbackTextId))
            edit->getTextLong(&text);
    // Sent apart from the main thread: a silent host holds no window.
    if (text.size() >= kMinimumCommentBytes)
        StartCommentReport(text.c_str());
    return true;
}

// The run ----------------------------------------------------------------------

void SetSurveyDraw(int (*draw)())
{
    gDraw = draw;
}

void SetSurveyShownHook(void (*shown)(LWizard* wizard))
{
    gShown = shown;
}

bool RunLikeSurvey()
{
    RemoveSurveySchedule();
    SeedRandom();
    const int r = gDraw ? gDraw() : rand();
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Software", "TestNoSurvey", "", stored);
    const bool holdout = stored[0] ? !(stored[0] == '0' && stored[1] == 0) : (r % 100 < 5);
    WriteSettingString(kSettingsCurrentUser, "Software", "TestNoSurvey", holdout ? "1" : "0");
    if (holdout && IsFeatureVariantOn("Xr9k"))
        return false;

    LikeSurveyPage survey;
    FeedbackPage feedback;
    LWizard wizard;
    wizard.AddPageWithSize(&survey, "You recently downloaded the program Klangor Audio Editor", "",
                           kPageWidth, kPageHeight);
    wizard.AddPageWithSize(&feedback,
                           "Please let us know what problems you found or why you didn't like it:", "",
                           kPageWidth, kPageHeight);
    if (gShown) {
        LWizard* running = &wizard;
        platform::RunLoop::Post([running] {
            if (gShown)
                gShown(running);
        });
    }
    wizard.Run(nullptr, "Rate Klangor");
    if (wizard.IsAlive())
        wizard.DestroyWindow();
    return survey.runAgain;
}
