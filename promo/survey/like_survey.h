#pragma once

// The "did you like it" survey: a two-page wizard. The first page asks
// whether the user liked the program (yes opens the like-it page, no moves
// on to a page for what went wrong, which is posted as a comment report);
// a small fixed share of installations never sees it.

#include "toolkit/window/dialogs/wizard.h"

#include <string>

inline constexpr int32_t kSurveyTextId = 111;
inline constexpr int32_t kSurveyLikedId = 112;
inline constexpr int32_t kSurveyNotLikedId = 113;
inline constexpr int32_t kSurveyRunAgainId = 114;
inline constexpr int32_t kSurveyAskNextTimeId = 115;
inline constexpr int32_t kFeedbackTextId = 202;
inline constexpr int32_t kFeedbackNoteId = 203;

class LikeSurveyPage : public LWizardPage
{
public:
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void OnPageShown() override;
    void OnLeavePage() override;

    bool runAgain = false;
    bool askLater = true;

private:
    void CloseWizard();
};

class FeedbackPage : public LWizardPage
{
public:
    void Create() override;
    bool OnOK() override;
    void OnPageShown() override;
    void OnLeavePage() override;
};

// True when the user chose "I don't remember (run it for me again now).".
bool RunLikeSurvey();

// The like-it page's address.
std::string MakeLikeItPageURL();

// Tests: the random draw of the holdout (null: rand()), and the wizard
// while it runs (called once it is on screen; null: nothing).
void SetSurveyDraw(int (*draw)());
void SetSurveyShownHook(void (*shown)(LWizard* wizard));
