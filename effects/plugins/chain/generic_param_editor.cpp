/*
 * Turns an effect's parameter descriptions into a page of controls and carries edits back to the
 * effect. BuildControls files the controls it makes in four lists by kind, and BuildLayout places
 * what those lists and the view hold, so it has to run second. An edit comes in through OnCommand,
 * which finds the control's entry, limits slider values and hands the result to Apply, the one
 * place that writes to the effect. UpdateValues goes the other way, from effect to controls. Ids
 * worked out from the parameter index tie the lists, the view and the layout together.
 */
#include "effects/plugins/chain/generic_param_editor.h"

#include "core/formats/rounding.h"

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using Info = LSoundProcessParamInfo;

// Kinds that get a whole-number slider. Bool and decibel values are also read through IntegerAt
// but have controls of their own, so they stay out of this test.
bool IsIntegerKind(int32_t kind)
{
    return kind == Info::kInteger || kind == 1 || kind == Info::kByte || kind == Info::kInteger64 ||
           kind == Info::kUInt16;
}

// A value of the description at the kind's width (u8 and u16 unsigned, i16
// and i8 signed); 1-byte descriptions hold one byte whatever the kind.
int64_t IntegerAt(const LSoundProcessParamValue& v, int32_t kind, uint32_t size)
{
    // The type chosen decides the sign: a byte of 0xFA reads as 250 for kByte but as -6 for
    // kDecibel.
    switch (kind) {
    case 1:
        return v.As<int16_t>();
    case Info::kByte:
    case Info::kBool:
        return v.As<uint8_t>();
    case Info::kDecibel:
        return v.As<int8_t>();
    case Info::kUInt16:
        return size == 1 ? v.As<uint8_t>() : v.As<uint16_t>();
    default:
        if (size == 1)
            return v.As<int8_t>();
        return size == 8 ? v.As<int64_t>() : v.As<int32_t>();
    }
}

double RealAt(const LSoundProcessParamValue& v, int32_t kind)
{
    return kind == Info::kReal ? v.As<double>() : double(v.As<float>());
}

// The whole number narrowed as the kind takes it: 16 bits for kinds 1 and 9,
// 8 bits for kind 2, otherwise as it is.
int64_t Narrow(int64_t v, int32_t kind)
{
    // 70000 would become 4464 here. OnCommand clamps to limits read at the same width first, so
    // its values pass through unchanged.
    if (kind == 1)
        return int16_t(v);
    if (kind == Info::kUInt16)
        return uint16_t(v);
    if (kind == Info::kByte)
        return uint8_t(v);
    return v;
}

} // namespace

GenericParamEditor::GenericParamEditor(LSoundProcess* e) : effect(e) {}

GenericParamEditor::~GenericParamEditor()
{
    // The window goes first while the members it uses still exist. ClearItems may then run a
    // second time, which is harmless because the lists are already empty.
    if (IsAlive())
        DestroyWindow();
    ClearItems();
}

void GenericParamEditor::Create()
{
    if (!view)
        return;
    background.kind = kBackgroundWindowColour;
    AttachBackgroundPainter(&background, this);
    if (effect)
        BuildControls();
    // Runs without an effect too, which leaves the table with its margins and no rows.
    BuildLayout();
}

void GenericParamEditor::OnDestroy()
{
    // The panels are only queued for deletion here, so the layout rows that refer to them are
    // dropped before any panel is really gone.
    ClearItems();
    rootTable.DeleteRows();
    LEmbeddedWindow::OnDestroy();
}

void GenericParamEditor::SetEffect(LSoundProcess* e)
{
    // Stored before the view test, so a page that has no view yet picks the effect up in Create.
    effect = e;
    if (!view)
        return;
    // The layout measures the new labels and looks up the new panels, so the controls must exist
    // first. Both calls finish before the queued deletion of the old panels runs.
    BuildControls();
    BuildLayout();
    if (isOpen)
        RelayoutToViewSize();
}

void GenericParamEditor::ClearItems()
{
    // The panels die after the current event: this may run inside one of them.
    std::vector<LEmbeddedWindow*> old;
    for (const IntegerItem& item : integers)
        old.push_back(item.panel);
    for (const DecimalItem& item : decimals)
        old.push_back(item.panel);
    // The lists are emptied at once, so a late command from an old panel finds no entry and cannot
    // change the newly shown effect.
    integers.clear();
    decimals.clear();
    decibels.clear();
    checks.clear();
    for (LEmbeddedWindow* panel : old) {
        if (panel->view)
            LControl::ShowView(panel->OuterView(), false);
        // The task captures the panel alone and not this page, because the page may be destroyed
        // before the task runs.
        platform::RunLoop::Post([panel] {
            if (panel->IsAlive())
                panel->DestroyWindow();
            delete panel;
        });
    }
}

void GenericParamEditor::BuildControls()
{
    ClearItems();
    platform::View* v = view.get();
    if (!v)
        return;
    // Rows of an effect shown before go with their panels.
    for (int32_t id = kGenericLabelFirstId; LControl::Find(v, id) || LControl::Find(v, id + 1); id += 2) {
        // Ids are walked in pairs, 5000 and 5001, then 5002 and 5003, until a pair has neither
        // view. A leftover label would otherwise be found in place of the new one with the same
        // id.
        for (int32_t each : {id, id + 1})
            if (platform::View* old = LControl::Find(v, each))
                old->RemoveFromSuperview();
    }
    if (!effect)
        return;
    const int32_t count = effect->GetParamCount();
    for (int32_t i = 0; i < count; ++i) {
        // A fresh description for each parameter, since an effect may leave it untouched for an
        // index it does not know, as PhaserProcess does.
        Info info;
        effect->GetParamInfo(i, info);
        char label[600];
        if (info.unit[0])
            std::snprintf(label, sizeof label, "%s (%s):", info.name, info.unit);
        else
            std::snprintf(label, sizeof label, "%s:", info.name);
        // Parameter 3 gets label 5006 and control 5007. BuildLayout repeats this arithmetic, so
        // the two must change together.
        LTextStatic::CreateStyled(this, kGenericLabelFirstId + 2 * i, label, LTextStaticStyle{});
        const int32_t id = kGenericControlFirstId + 2 * i;
        if (IsIntegerKind(info.kind)) {
            const int32_t lo = int32_t(IntegerAt(info.minimum, info.kind, info.size));
            const int32_t hi = int32_t(IntegerAt(info.maximum, info.kind, info.size));
            auto* panel = new KRSliderEditDialog(lo, hi, id);
            panel->CreateAtPlaceholder(this, id);
            // The value is set before the entry is listed, so a command sent during this step
            // would match nothing in OnCommand and never reach Apply.
            panel->SetValue(int32_t(IntegerAt(info.current, info.kind, info.size)));
            integers.push_back({panel, id, i, info.kind, lo, hi});
        } else if (info.kind == Info::kReal || info.kind == Info::kFloat) {
            const double lo = RealAt(info.minimum, info.kind), hi = RealAt(info.maximum, info.kind);
            auto* panel = new KRSliderDecimalDialog(lo, hi, id, 2, true);
            panel->CreateAtPlaceholder(this, id);
            panel->SetValueDouble(RealAt(info.current, info.kind));
            decimals.push_back({panel, id, i, info.kind, lo, hi});
        } else if (info.kind == Info::kDecibel) {
            AddPaintControlHost(this, id);
            LDBEdit::Create(this, id);
            const LdB<signed char> lo(int8_t(IntegerAt(info.minimum, info.kind, info.size)));
            const LdB<signed char> hi(int8_t(IntegerAt(info.maximum, info.kind, info.size)));
            const LdB<signed char> now(int8_t(IntegerAt(info.current, info.kind, info.size)));
            LDBEdit::SetRange(v, id, &lo, &hi, nullptr);
            LDBEdit::SetValueOrSilence(v, id, &now);
            // The edit reports under its own id, which is how OnCommand finds its entry in
            // decibels.
            LDBEdit::SetCommand(v, id, id);
            decibels.push_back({id, i});
        } else if (info.kind == Info::kBool) {
            LButton::CreateCheckBox(this, id, "", 0, 0, 20, 20);
            LButton::SetState(v, id, IntegerAt(info.current, info.kind, info.size) != 0 ? 1 : 0);
            checks.push_back({id, i});
        }
    }
}

void GenericParamEditor::BuildLayout()
{
    const double C = charWidthPixels, L = charHeightPixels;
    // The table is reset before the early return, so rows of an earlier effect do not stay behind
    // when there is none now.
    LGUILayoutTable* root =
        rootTable.ResetWithMargins(RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.5 * L),
                                   RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.5 * L));
    if (!effect || !view)
        return;
    // Sizes follow the font: with characters 7 wide and 16 high a control cell is 210 by 21
    // pixels, and the gap between rows is 10.
    const int32_t cellW = RoundAddHalfTruncate(30 * C), cellH = RoundAddHalfTruncate(1.29 * L);
    const int32_t count = effect->GetParamCount();
    // One label column, as wide as the widest label, so the controls line up.
    char text[600];
    int32_t labelW = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t labelId = kGenericLabelFirstId + 2 * i;
        labelW = std::max(labelW,
                          LControl::MeasureTextWidth(this, labelId, LControl::GetText(this, labelId, text)) +
                              RoundAddHalfTruncate(C));
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t labelId = kGenericLabelFirstId + 2 * i, id = labelId + 1;
        // Slider panels are windows and go in by pointer, while dB edits and check boxes are
        // placed by id. A parameter of a kind BuildControls does not handle has a label and no
        // control cell.
        auto integer = std::find_if(integers.begin(), integers.end(), [&](const IntegerItem& it) { return it.id == id; });
        auto decimal = std::find_if(decimals.begin(), decimals.end(), [&](const DecimalItem& it) { return it.id == id; });
        root->BeginRow();
        LGUILayoutTable* row = AddWeightedNestedTable(root, this, 0.0);
        root->EndRow();
        row->AddCell(new LGUILayoutControlCell(labelId, labelW, cellH, 0, 0, 0, 1));
        row->AddStandardSpacing();
        if (integer != integers.end())
            row->AddCell(new LGUILayoutWindowCell(integer->panel, cellW, cellH, 0, 0));
        else if (decimal != decimals.end())
            row->AddCell(new LGUILayoutWindowCell(decimal->panel, cellW, cellH, 0, 0));
        else if (LControl::Find(view.get(), id))
            row->AddCell(new LGUILayoutControlCell(id, cellW, cellH, 0, 0, 0, 1));
        // An empty cell takes the spare width, so label and control stay at the left.
        row->AddCell(new LGUILayoutCell(0, 0, 100, 0));
        // A gap between rows: the edits stand a little taller than their cells.
        root->BeginRow();
        root->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.6 * L), 100, 0));
        root->EndRow();
    }
    // The last row takes the spare height and keeps the parameter rows together at the top.
    root->BeginRow();
    root->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    root->EndRow();
}

void GenericParamEditor::Apply(int32_t index, int32_t kind, int64_t integer, double real)
{
    // The count is asked for again because the control's entry dates from the last rebuild.
    if (!effect || index >= effect->GetParamCount())
        return;
    Info info;
    effect->GetParamInfo(index, info);
    LSoundProcessParamValue next;
    bool differs;
    if (kind == Info::kReal || kind == Info::kFloat) {
        const double now = RealAt(info.current, kind);
        // For a float parameter the edit is rounded to float before comparing. A double 0.1
        // differs from 0.1f widened to double, so without this an unchanged value would look like
        // an edit.
        const double wanted = kind == Info::kReal ? real : double(float(real));
        // Not-a-number compares unequal.
        differs = !(now == wanted);
        if (kind == Info::kReal)
            next.Put(real);
        else
            next.Put(float(real));
    } else {
        // Compared with its sign, then stored as raw bits: a level of -6 in a 1-byte description
        // is written as 250, which IntegerAt reads back as -6.
        differs = IntegerAt(info.current, kind, info.size) != integer;
        // In the width the description gives, so the effect reads all it expects.
        if (info.size == 1)
            next.Put(uint8_t(integer));
        else if (info.size == 8)
            next.Put(int64_t(integer));
        else
            next.Put(int32_t(integer));
    }
    // Stops here for an unchanged value, so refreshing the page does not echo back as a change
    // command.
    if (!differs)
        return;
    // The effect is updated before the command goes out, so whoever receives it reads the new
    // value.
    effect->SetParam(index, next.bytes);
    if (parent)
        SendCommandToWindow(kGenericParamChanged, 0, parent);
}

void GenericParamEditor::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    for (const IntegerItem& item : integers)
        if (item.id == command) {
            // Clamping comes before narrowing: with a maximum of 100 an entry of 70000 ends as
            // 100, not as its low 16 bits. std::clamp needs a minimum that is not above the
            // maximum, so the effect must describe its range in order.
            const int64_t value = std::clamp(item.panel->GetValue(), item.minimum, item.maximum);
            Apply(item.index, item.kind, Narrow(value, item.kind), 0.0);
            // Returns without touching item again, because the command sent by Apply may lead the
            // owner to rebuild the page and empty this list.
            return;
        }
    for (const DecimalItem& item : decimals)
        if (item.id == command) {
            const double value = std::clamp(item.panel->GetValueDouble(), item.minimum, item.maximum);
            Apply(item.index, item.kind, 0, value);
            return;
        }
    for (const ControlRecord& r : decibels)
        if (r.id == command) {
            LdB<signed char> level;
            LDBEdit::GetValue(&level, v, r.id);
            Apply(r.index, Info::kDecibel, level.value, 0.0);
            return;
        }
    for (const ControlRecord& r : checks)
        if (r.id == command) {
            Apply(r.index, Info::kBool, LButton::GetState(v, r.id) ? 1 : 0, 0.0);
            return;
        }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

void GenericParamEditor::UpdateValues()
{
    if (!effect || !view)
        return;
    platform::View* v = view.get();
    // Controls are matched by index and not remade, so the effect must still have the parameters
    // it had at the last BuildControls. A different set needs SetEffect.
    const int32_t count = effect->GetParamCount();
    for (int32_t i = 0; i < count; ++i) {
        Info info;
        effect->GetParamInfo(i, info);
        for (const IntegerItem& item : integers)
            if (item.index == i) {
                item.panel->SetValue(int32_t(IntegerAt(info.current, info.kind, info.size)));
                OnCommand(item.id, 0); // finds the value unchanged
            }
        for (const DecimalItem& item : decimals)
            if (item.index == i) {
                item.panel->SetValueDouble(RealAt(info.current, info.kind));
                OnCommand(item.id, 0);
            }
        for (const ControlRecord& r : decibels)
            if (r.index == i) {
                // dB edits and check boxes are only shown the value; unlike the sliders they do
                // not pass through OnCommand.
                const LdB<signed char> now(int8_t(IntegerAt(info.current, info.kind, info.size)));
                LDBEdit::SetValueOrSilence(v, r.id, &now);
            }
        for (const ControlRecord& r : checks)
            if (r.index == i)
                LButton::SetState(v, r.id, IntegerAt(info.current, info.kind, info.size) != 0 ? 1 : 0);
    }
}
