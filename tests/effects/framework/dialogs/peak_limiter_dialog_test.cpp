// The Peak Limiter dialog without a display: the percentage and the dB
// control kept in step (the figures of the dialog as a table), the edit's
// range, the preview's threshold, and OK.

#include "effects/framework/dialogs/peak_limiter_dialog.h"

#include "tests/audio/stream/test_sources.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Interleaved stereo: i / 2 is the frame, so both channels carry the same 300 Hz sine. Its peak of
// 0.95 lies above the 60 % threshold used for the preview.
LSoundSource Loud(int frames = 20000)
{
    std::vector<float> s(size_t(frames) * 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.95 * std::sin(2 * M_PI * 300 * double(i / 2) / 44100.0));
    return LSoundSource(new TestBufferSource(44100, 2, s));
}

class PeakLimiter : public ToolkitUiWithSettings
{
protected:
    // The start value is set before the dialog is built, as the dialog receives the address of
    // percent and writes changes back through it.
    void Open(float start)
    {
        percent = start;
        dialog = std::make_unique<PeakLimiterDialog>(Loud(), Loud(), nullptr, &percent);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 500, 200, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
    }
    void TearDown() override
    {
        // Released while the toolkit and the settings store of the base class are still up.
        dialog.reset();
        ToolkitUiWithSettings::TearDown();
    }
    int Db()
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, dialog->view.get(), kPeakDbEditId);
        return level.value;
    }
    std::string EditText()
    {
        // A control that is missing or of another type gives "?", so a comparison fails with a
        // message instead of reading through a null pointer.
        auto* edit =
            dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(dialog->view.get(), kPeakPercentEditId));
        return edit ? edit->textField->StringValue() : "?";
    }

    float percent = 0;
    std::unique_ptr<PeakLimiterDialog> dialog;
};

TEST_F(PeakLimiter, PercentAndDecibelsStayInStep)
{
    struct Case
    {
        float open;
        int db;
    } opened[] = {{100, 0}, {50, -6}, {70.8f, -3}, {89.1f, -1}};
    for (const Case& c : opened) {
        Open(c.open);
        EXPECT_EQ(Db(), c.db) << c.open;
        dialog.reset();
    }

    // Choosing a level in the dB control sets the percentage from its amplitude.
    Open(100);
    // The field shows one decimal at most, and none for 100.
    struct Choice
    {
        signed char db;
        const char* shown;
    } choices[] = {{-3, "70.8"}, {-6, "50.1"}, {0, "100"}, {-1, "89.1"}};
    for (const Choice& c : choices) {
        const LdB<signed char> level(c.db);
        LDBEdit::SetValue(dialog->view.get(), kPeakDbEditId, &level);
        dialog->OnCommand(kPeakDbChangedCommand, 0);
        // The record keeps 50.1187 for -6 dB although the field shows 50.1; the rounded text must
        // not be read back into it.
        EXPECT_NEAR(percent, 100 * std::pow(10.0, c.db / 20.0), 1e-3) << int(c.db);
        EXPECT_EQ(EditText(), c.shown) << int(c.db);
        EXPECT_EQ(Db(), c.db) << "no echo back into the dB control";
    }
}

TEST_F(PeakLimiter, TheEditKeepsItsRangeAndOkWritesIt)
{
    Open(80);
    auto* edit = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(dialog->view.get(), kPeakPercentEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->min(), 50);
    EXPECT_EQ(edit->max(), 100);
    EXPECT_DOUBLE_EQ(edit->step(), 0.1);
    // Typed values are held to 50..100 before the dB figure is derived: 120 becomes 100 and 0 dB,
    // 20 becomes 50 and -6 dB. 75.5 % is -2.44 dB, shown as -2.
    struct Case
    {
        double typed;
        float percent;
        int db;
    } cases[] = {{75.5, 75.5f, -2}, {120, 100, 0}, {20, 50, -6}, {60, 60, -4}};
    for (const Case& c : cases) {
        edit->setValue(c.typed);
        EXPECT_FLOAT_EQ(percent, c.percent) << c.typed;
        EXPECT_EQ(Db(), c.db) << c.typed;
    }
    edit->setValue(66.6);
    // Wiped so that the 66.6 below can only have been written by OnOK.
    percent = 0;
    EXPECT_TRUE(dialog->OnOK());
    EXPECT_FLOAT_EQ(percent, 66.6f);
}

TEST_F(PeakLimiter, ThePreviewLimitsAtThePercentageOfFullScale)
{
    // The factor is 32767 / 32768, which a float holds exactly, so exact comparison works here.
    EXPECT_EQ(PeakLimiterDialog::ThresholdFor(100), 0.999969482421875f);
    EXPECT_EQ(PeakLimiterDialog::ThresholdFor(50), float(0.5 * 0.999969482421875));
    Open(60);
    LSoundSource out;
    dialog->MakePreviewStream(out, &dialog->playInput);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    std::vector<float> buf(20000 * 2);
    out->Read(buf.data(), 20000);
    float peak = 0;
    for (float v : buf)
        peak = std::max(peak, std::abs(v));
    // 60 % gives a threshold of about 0.59998; the extra 1e-6 allows for float rounding.
    EXPECT_LE(peak, 0.6f * 0.999969482421875f + 1e-6f);
    EXPECT_GT(peak, 0.5f) << "limited, not silenced";
}

} // namespace
