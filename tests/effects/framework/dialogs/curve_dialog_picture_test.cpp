// The Stereo Pan and Envelope dialogs build their editor's picture of a
// ten-minute selection on the dialog's worker: the run loop keeps turning
// (a repeating timer keeps firing) while the picture is built, and the
// picture covers every column once it is done.

#include "effects/framework/dialogs/envelope_dialog.h"
#include "effects/framework/dialogs/stereo_pan_dialog.h"

#include "audio/stream/sound_source.h"
#include "tests/run_loop_wait.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;
constexpr LSoundTime kTenMinutes = LSoundTime(kRate) * 600;

// Holds the first read of the selection until the main loop has turned a
// few times. A picture built on the main thread can never see it open, so
// the wait ends by itself (once) and the picture goes on.
struct Gate
{
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(3), [this] { return open; });
        open = true;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

// Ten minutes of a stereo square wave, made as it is read; each read first
// passes the gate (when there is one).
class TenMinuteSource : public LSoundSourceBase
{
public:
    explicit TenMinuteSource(std::shared_ptr<Gate> gate)
        : LSoundSourceBase(kRate, 2, 1.0f), gate_(std::move(gate))
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        if (gate_)
            gate_->Wait();
        for (LSoundTime f = 0; f < frames; ++f, ++position_) {
            const float v = position_ < kTenMinutes ? ((position_ / 50) % 2 ? 0.5f : -0.5f) : 0.0f;
            buffer[2 * f] = buffer[2 * f + 1] = v;
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return kTenMinutes; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::shared_ptr<Gate> gate_;
    LSoundTime position_ = 0;
};

LSoundSource TenMinutes(const std::shared_ptr<Gate>& gate)
{
    return LSoundSource(new TenMinuteSource(gate));
}

class CurveDialogPicture : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        char tmpl[] = "/tmp/klangor-curve-picture-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data_ = tmpl;
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(system(("rm -rf '" + data_ + "'").c_str()), 0);
        ToolkitUiWithSettings::TearDown();
    }

public:
    // Shows the dialog with its editor at 600 x 101 and runs its ready step
    // while a 10 ms timer counts the loop's turns; answers the turns counted
    // by the time the picture was whole.
    int TurnsWhileBuilding(KREffectDialog& dialog, platform::View* editorView, KREffectPreviewView& editor,
                           Gate& gate)
    {
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(&dialog, 700, 400, platform::kStyleTitled, false, nullptr));
        dialog.PrepareAndShow(kPositionOnScreen, false);
        dialog.PlaceSubview(editorView, 10, 10, 600, 101);
        int turns = 0;
        const auto timer = platform::RunLoop::AddRepeatingTimer(10, [&] {
            if (++turns == 3)
                gate.Open();
            return true;
        });
        dialog.OnReady();
        // Every column of the editor's scale done.
        auto whole = [&] {
            if (dialog.IsPreviewSoundPending() || editor.IsGenerating() || editor.FramesPerPixel() <= 1.0)
                return false;
            const long columns = std::lround(double(kTenMinutes) / editor.FramesPerPixel());
            return columns > 0 && editor.ColumnsDone() == columns;
        };
        EXPECT_TRUE(xtest::Await(whole, 60000)) << editor.ColumnsDone() << " columns";
        const int counted = turns;
        platform::RunLoop::Cancel(timer);
        return counted;
    }

    std::string data_;
};

TEST_F(CurveDialogPicture, TheLoopTurnsWhileATenMinutePictureIsBuilt)
{
    struct Case
    {
        const char* name;
        std::function<int(CurveDialogPicture&, const std::shared_ptr<Gate>&)> run;
    } cases[] = {
        {"Stereo Pan",
         [](CurveDialogPicture& t, const std::shared_ptr<Gate>& gate) {
             std::vector<PositionValue> pans;
             KRCurvePoints points;
             points.width = points.height = 255;
             StereoPanDialog d(TenMinutes(nullptr), TenMinutes(gate), nullptr, &pans, &points);
             d.previewShown = false;
             return t.TurnsWhileBuilding(d, d.editor.view.get(), d.editor, *gate);
         }},
        {"Envelope",
         [](CurveDialogPicture& t, const std::shared_ptr<Gate>& gate) {
             FadeEffect effect;
             KRCurvePoints points;
             points.width = points.height = 255;
             EnvelopeDialog d(TenMinutes(nullptr), TenMinutes(gate), nullptr, &effect, &points);
             d.previewShown = false;
             return t.TurnsWhileBuilding(d, d.editor.view.get(), d.editor, *gate);
         }},
    };
    for (const Case& c : cases) {
        auto gate = std::make_shared<Gate>();
        const int turns = c.run(*this, gate);
        // The selection's first read waited for the third turn.
        EXPECT_GE(turns, 3) << c.name << ": the loop stood still while the picture was built";
    }
}

} // namespace
