// The generated parameter page without a display: labels and controls by
// parameter kind, ranges read at the kind's width, values that change the
// effect (and tell the window above with 2000) only when they differ, the
// silent dB state, and quiet updates after a preset.

#include "effects/plugins/chain/generic_param_editor.h"

#include "audio/stream/sound_process.h"
#include "effects/plugins/chain/phaser_process.h"
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Info = LSoundProcessParamInfo;

// The window above the page: records the commands it gets.
struct CommandOwner : LLayoutWindow
{
    void OnCommand(int command, int) override { commands.push_back(command); }
    ~CommandOwner() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    int Count(int command) const { return int(std::count(commands.begin(), commands.end(), command)); }
    std::vector<int> commands;
};

// One parameter of every kind the page knows, each value kept as SetParam
// gets it (its first bytes, at the description's width).
struct KindsEffect : LSoundProcess
{
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    int32_t GetParamCount() const override { return 8; }
    void SetParam(int32_t index, const void* value) override
    {
        std::memcpy(values[index].bytes, value, Size(index));
        ++sets;
    }
    uint32_t Size(int32_t index) const
    {
        Info info;
        GetParamInfo(index, info);
        return info.size;
    }
    void GetParamInfo(int32_t index, Info& info) const override
    {
        const int8_t lo = -40, hi = 12;
        switch (index) {
        case 0: info.Set(1, -300, 300, "Short", "") ; break;
        case 1: info.SetReal(Info::kReal, 0.5, 4.0, "Ratio", "x"); break;
        case 2: info.SetByte(Info::kDecibel, &lo, &hi, "Level", "dB"); break;
        case 3: info.Set(Info::kBool, 0, 1, "Link", ""); break;
        case 4: info.Set(6, 0, 0, "Header", ""); break;
        case 5: info.Set(Info::kFloat, 0, 0, "Mix", "");
                info.minimum.Put(0.0f); info.maximum.Put(1.0f); break;
        case 6: info.Set(Info::kUInt16, 0, 60000, "Wide", "Hz"); break;
        case 7: info.Set(Info::kByte, 0, 200, "Steps", ""); break;
        default: return;
        }
        std::memcpy(info.current.bytes, values[index].bytes, sizeof info.current.bytes);
    }

    LSoundProcessParamValue values[8];
    int sets = 0;
};

class GenericEditor : public ToolkitUi
{
protected:
    void Open(LSoundProcess* effect)
    {
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 900, 700, platform::kStyleTitled, false, nullptr));
        editor = new GenericParamEditor(effect);
        editor->CreateAtPlaceholder(&owner, 100);
    }
    void TearDown() override
    {
        if (editor) {
            if (editor->IsAlive())
                editor->DestroyWindow();
            delete editor;
        }
        if (owner.IsAlive())
            owner.LWindow::DestroyWindow();
        ToolkitUi::TearDown();
    }
    std::string Label(int32_t id)
    {
        auto* label = dynamic_cast<LCocoaTextStaticImpl*>(LControl::Find(editor->view.get(), id));
        return label ? label->text : "<none>";
    }
    GenericParamEditor::IntegerItem* Integer(int32_t id)
    {
        for (auto& item : editor->integers)
            if (item.id == id)
                return &item;
        return nullptr;
    }
    GenericParamEditor::DecimalItem* Decimal(int32_t id)
    {
        for (auto& item : editor->decimals)
            if (item.id == id)
                return &item;
        return nullptr;
    }
    // What a user's edit does: the number in the edit, then the panel's notice.
    void TypeInto(LSliderPanel* panel, double value)
    {
        LInputUpDown::SetValue(panel->view.get(), kSliderPanelInput, value);
        SendCommandToOwner(panel->view.get(), panel->notifyCommand);
    }
    void Click(int32_t id, int state)
    {
        LButton::SetState(editor->view.get(), id, state);
        SendCommandToWindow(id, 0, editor);
    }

    CommandOwner owner;
    GenericParamEditor* editor = nullptr;
};

TEST_F(GenericEditor, PhaserRowsAndOnlyRealChangesAreSent)
{
    PhaserProcess phaser;
    Open(&phaser);
    EXPECT_EQ(Label(5000), "Delay (ms):");
    EXPECT_EQ(Label(5002), "Gain (%):");
    ASSERT_EQ(editor->integers.size(), 2u);
    auto* delay = Integer(5001);
    auto* gain = Integer(5003);
    ASSERT_TRUE(delay && gain);
    EXPECT_EQ(delay->minimum, 0);
    EXPECT_EQ(delay->maximum, 10);
    EXPECT_EQ(gain->maximum, 100);
    EXPECT_EQ(delay->panel->GetValue(), 5);
    EXPECT_EQ(gain->panel->GetValue(), 100);

    TypeInto(delay->panel, 5); // the value the effect has
    EXPECT_EQ(owner.Count(kGenericParamChanged), 0);
    TypeInto(delay->panel, 8);
    EXPECT_EQ(phaser.delay, 8u);
    EXPECT_EQ(owner.Count(kGenericParamChanged), 1);
    TypeInto(gain->panel, 250); // clamped to the range
    EXPECT_EQ(phaser.gain, 100u);
    EXPECT_EQ(owner.Count(kGenericParamChanged), 1);

    // A preset, then the quiet update: the controls follow, nothing is sent.
    phaser.ApplyPreset(2);
    editor->UpdateValues();
    EXPECT_EQ(delay->panel->GetValue(), 7);
    EXPECT_EQ(gain->panel->GetValue(), 50);
    EXPECT_EQ(owner.Count(kGenericParamChanged), 1);
}

TEST_F(GenericEditor, EveryKindGetsItsControl)
{
    KindsEffect effect;
    effect.values[0].Put<int32_t>(-7);
    effect.values[1].Put(2.25);
    effect.values[2].Put<int8_t>(int8_t(-127)); // 129: silence
    effect.values[3].Put<int32_t>(0);
    effect.values[5].Put(std::numeric_limits<float>::quiet_NaN());
    effect.values[6].Put<int32_t>(50000);
    effect.values[7].Put<int32_t>(180);
    Open(&effect);
    struct Row
    {
        int32_t label;
        const char* text;
    } rows[] = {{5000, "Short:"}, {5002, "Ratio (x):"}, {5004, "Level (dB):"}, {5006, "Link:"},
                {5008, "Header:"}, {5010, "Mix:"},      {5012, "Wide (Hz):"},  {5014, "Steps:"}};
    for (const Row& r : rows)
        EXPECT_EQ(Label(r.label), r.text) << r.label;
    // Kinds 1, 9 and 2 slide whole numbers; 3 and 8 two places; 6 only a label.
    ASSERT_TRUE(Integer(5001) && Integer(5013) && Integer(5015));
    EXPECT_EQ(Integer(5001)->minimum, -300);
    EXPECT_EQ(Integer(5001)->panel->GetValue(), -7);
    EXPECT_EQ(Integer(5013)->maximum, 60000); // u16 read unsigned
    EXPECT_EQ(Integer(5013)->panel->GetValue(), 50000);
    EXPECT_EQ(Integer(5015)->panel->GetValue(), 180);
    ASSERT_TRUE(Decimal(5003) && Decimal(5011));
    EXPECT_EQ(Decimal(5003)->minimum, 0.5);
    EXPECT_EQ(Decimal(5003)->maximum, 4.0);
    EXPECT_EQ(Decimal(5003)->panel->places, 2u);
    EXPECT_EQ(Decimal(5003)->panel->GetValueDouble(), 2.25);
    EXPECT_EQ(Decimal(5011)->maximum, 1.0);
    EXPECT_EQ(LControl::Find(editor->view.get(), 5009), nullptr);
    EXPECT_EQ(editor->integers.size() + editor->decimals.size() + editor->decibels.size() + editor->checks.size(),
              7u);

    // The dB control shows silence and leaves 129 when left there.
    LdB<signed char> level;
    LDBEdit::GetValue(&level, editor->view.get(), 5005);
    EXPECT_EQ(level.value, -127);
    SendCommandToWindow(5005, 0, editor);
    EXPECT_EQ(effect.sets, 0);
    EXPECT_EQ(effect.values[2].As<uint8_t>(), 129);
    const LdB<signed char> minus6(-6);
    LDBEdit::SetValue(editor->view.get(), 5005, &minus6);
    SendCommandToWindow(5005, 0, editor);
    EXPECT_EQ(effect.values[2].As<int8_t>(), -6);
    EXPECT_EQ(owner.Count(kGenericParamChanged), 1);

    // The box toggled twice: two changes, ending at 0.
    Click(5007, 1);
    EXPECT_EQ(effect.values[3].As<int32_t>(), 1);
    Click(5007, 0);
    EXPECT_EQ(effect.values[3].As<int32_t>(), 0);
    EXPECT_EQ(owner.Count(kGenericParamChanged), 3);

    // Narrowing: kind 1 keeps 16 bits, kind 2 eight, in the description's width.
    TypeInto(Integer(5001)->panel, -300);
    EXPECT_EQ(effect.values[0].As<int32_t>(), -300);
    TypeInto(Integer(5015)->panel, 200);
    EXPECT_EQ(effect.values[7].As<int32_t>(), 200);
    EXPECT_EQ(owner.Count(kGenericParamChanged), 5);

    // A stored not-a-number always differs: the stepper's value is set.
    TypeInto(Decimal(5011)->panel, 0.25);
    EXPECT_EQ(effect.values[5].As<float>(), 0.25f);
    TypeInto(Decimal(5003)->panel, 2.25); // unchanged
    EXPECT_EQ(owner.Count(kGenericParamChanged), 6);
}

TEST_F(GenericEditor, AnotherEffectRebuildsTheRows)
{
    KindsEffect kinds;
    Open(&kinds);
    ASSERT_NE(LControl::Find(editor->view.get(), 5014), nullptr);
    PhaserProcess phaser;
    editor->SetEffect(&phaser);
    EXPECT_EQ(Label(5000), "Delay (ms):");
    EXPECT_EQ(LControl::Find(editor->view.get(), 5014), nullptr);
    EXPECT_EQ(editor->integers.size(), 2u);
    EXPECT_TRUE(editor->decimals.empty());
    EXPECT_TRUE(editor->decibels.empty());
    // The old panels go after the current event.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    editor->SetEffect(nullptr);
    EXPECT_EQ(LControl::Find(editor->view.get(), 5000), nullptr);
    EXPECT_TRUE(editor->integers.empty());
}

} // namespace
