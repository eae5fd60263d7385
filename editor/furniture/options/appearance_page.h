#pragma once

// The "Appearance" and "Mouse" tabs of "Klangor Settings": display and
// prompt switches, and where zooming is centred.

#include "editor/furniture/options/options_sheet.h"

#include <cstdint>

enum : int32_t
{
    kAppearanceArrangeId = 34600,
    kAppearanceMaximizeId = 34601,
    kAppearanceBeatMarksId = 34604,
    kAppearanceStartScreenId = 34607,
    kAppearanceKeyDetectionId = 34615,
    kAppearanceTranscriptId = 34616,
    kAppearanceLastId = 34617,

    kMouseTitleId = 35600,
    kMouseCursorId = 35601,
    kMouseLocationId = 35602,
};

// Sent to the owner view after "ShowStartScreen" was written.
inline constexpr int32_t kStartScreenSettingMessage = 505;

class KRAppearanceOptionsPage : public KROptionsPage
{
public:
    // keyDetectionVariant: the key-signature box is offered at all.
    explicit KRAppearanceOptionsPage(bool keyDetectionVariant);

    void BuildControls(int x, int y) override;
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;

    const bool keyDetection;
    bool beatMarksPending = false;
};

class KRMouseOptionsPage : public KROptionsPage
{
public:
    KRMouseOptionsPage();
    void BuildControls(int x, int y) override;
    void Create() override;
    bool OnOK() override;
};
