#pragma once

// The settings windows of the chain panels' built-in filter shapes: one per
// kind of shape, each keeping its numbers under a settings section named
// after its class. Every change is written and announced (69 to the owner)
// at once; there is no delay, no opening value and nothing undone on close.

#include "effects/framework/equaliser/eq_option_values.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>
#include <string>

inline constexpr int32_t kFilterSettingsChangedMessage = 69;

class EQFilterSettingsWindow : public LLayoutWindow
{
public:
    static constexpr int kMaxValues = 4;

    void Create() override;
    void OnDestroy() override {}
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // Every input, clamped, into the current values and the section; then 69
    // when there is an owner with a view.
    void Apply();
    // The builder's record: size, title and controls.
    virtual LDialogGenData Record() const = 0;
    virtual EQOptionForm Form() const = 0;
    virtual const char* Section() const = 0;

    char title[260] = {};
    int32_t values[kMaxValues] = {};
    LWindow* owner = nullptr; // the panel, not owned

protected:
    virtual void AdjustInputs() {}

private:
    bool filling_ = false;
};

// Band Pass (1), Band Stop/Cut (2) and Boost (any other index).
class LEQBandPassDlg : public EQFilterSettingsWindow
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
    const char* Section() const override { return "LEQBandPassDlg"; }
    int32_t StartFrequency() const { return values[0]; }
    int32_t EndFrequency() const { return values[1]; }
    int32_t Slope() const { return values[2]; }
    int32_t Amplitude() const { return values[3]; }

    int32_t shapeIndex = 1;

protected:
    void AdjustInputs() override;

private:
    mutable std::string keys_[4];
    mutable EQOptionRow rows_[4] = {};
};

class LEQNotchDlg : public EQFilterSettingsWindow
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
    const char* Section() const override { return "LEQNotchDlg"; }
    int32_t StartFrequency() const { return values[0]; }
    int32_t EndFrequency() const { return values[1]; }
};

// High Pass and Low Pass.
class LEQHighPassDlg : public EQFilterSettingsWindow
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
    const char* Section() const override { return "LEQHighPassDlg"; }
    int32_t Frequency() const { return values[0]; }
    int32_t Slope() const { return values[1]; }
};

// High Pass Shelf and Low Pass Shelf.
class LEQHighShelfDlg : public EQFilterSettingsWindow
{
public:
    LDialogGenData Record() const override;
    EQOptionForm Form() const override;
    const char* Section() const override { return "LEQHighShelfDlg"; }
    int32_t Frequency() const { return values[0]; }
    int32_t Slope() const { return values[1]; }
    int32_t Amplitude() const { return values[2]; }
};
