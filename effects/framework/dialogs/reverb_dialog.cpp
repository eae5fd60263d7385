/*
 * Runs the Reverb dialog from three parts: free functions that model a room, a two-page panel of
 * controls, and a dialog that carries values between the panel and the caller's five variables. A
 * control's command arrives in the panel's OnCommand, which recalculates dependent controls where
 * needed and sends message 101 up the view chain; the dialog answers with ValuesChanged. Starting
 * a preview or pressing OK copies the controls out through WriteBack. Create has to fill the
 * controls and build the layout before it sets created, since until then OnCommand hands
 * everything to the base class.
 */
#include "effects/framework/dialogs/reverb_dialog.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "effects/processors/room_reverb.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_page_stack.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>

// Row order matters beyond this table: the pull-down lists the rows in this order and the settings
// keep the index of the chosen row, so moving or inserting a row changes what a stored index
// selects. The same holds for the wall and ceiling tables.
const ReverbMaterial kReverbFloors[kReverbFloorMaterials] = {
    {"Concrete", 0.015}, {"Marble", 0.01}, {"Carpet", 0.14}, {"Wood", 0.1}, {"Water", 0.013},
};
// Keep the row count equal to kReverbWallMaterials: with fewer initializers the array still
// compiles, but its last rows get a null name, which Create would hand to the pull-down.
const ReverbMaterial kReverbWalls[kReverbWallMaterials] = {
    {"Concrete", 0.015}, {"Concrete block", 0.31}, {"Marble", 0.01}, {"Wood", 0.14},    {"Brick", 0.03},
    {"Curtain", 0.11},   {"Fiberglass", 0.8},      {"Glass", 0.04},  {"Plaster", 0.02},
};
// There is no Curtain row here, so indexes are not interchangeable with the wall table: 5 is
// Fiberglass here and Curtain there.
const ReverbMaterial kReverbCeilings[kReverbCeilingMaterials] = {
    {"Concrete", 0.015}, {"Concrete block", 0.31}, {"Marble", 0.01}, {"Wood", 0.14},
    {"Brick", 0.03},     {"Fiberglass", 0.8},      {"Glass", 0.04},  {"Plaster", 0.02},
};
// The zeros of row 0 are placeholders that are not shown: ApplyPreset answers row 0 with the
// values the dialog opened with.
const ReverbPreset kReverbPresets[kReverbPresetRows] = {
    {"Select Preset", 0, 0, 0},  {"Living Room", 50, 25, 50}, {"Bathroom", 250, 50, 50},
    {"Auditorium", 500, 75, 50}, {"Hangar", 1000, 100, 50},
};

namespace {

constexpr const char* kSection = "StoredValues";
// Metres per second, to match room sizes in metres.
constexpr double kSpeedOfSound = 340.29;
// The lower bound keeps the divisor in ReverbDecayMs above zero. Both bounds equal the range of
// the meanAbsorption window.
constexpr double kMinAbsorption = 0.001, kMaxAbsorption = 1.0;

// An index outside the table, such as -1, reads row 0 instead of memory beyond the array.
double Coefficient(const ReverbMaterial* table, int count, int index)
{
    return table[index >= 0 && index < count ? index : 0].coefficient;
}

} // namespace

// ---- the room model ----

double ReverbFirstEchoPath(const ReverbRoom& room)
{
    // X runs along the width and Y along the length. Negative sizes become 0 first because
    // std::clamp requires an upper bound that is not below the lower one.
    const double L = std::max(room.length, 0), W = std::max(room.width, 0), H = std::max(room.height, 0);
    // The position windows go up to 200 whatever the room size, so a source at X = 50 in a room 15
    // wide is treated as standing at the wall, X = 15.
    const double sx = std::clamp<double>(room.sourceX, 0, W), sy = std::clamp<double>(room.sourceY, 0, L);
    const double lx = std::clamp<double>(room.listenerX, 0, W), ly = std::clamp<double>(room.listenerY, 0, L);
    auto sq = [](double v) { return v * v; };
    const double direct = std::sqrt(sq(sx - lx) + sq(sy - ly));
    // Reflection in a wall replaces the distance along that axis by the sum of both distances to
    // the wall: for X = W that is (W - sx) + (W - lx). The last entry is the ceiling, with source
    // and listener both taken at floor level, hence a height of 2H.
    const double images[5] = {
        std::sqrt(sq(2 * W - sx - lx) + sq(sy - ly)), // wall at X = W
        std::sqrt(sq(sx - lx) + sq(2 * L - sy - ly)), // wall at Y = L
        std::sqrt(sq(sx + lx) + sq(sy - ly)),         // wall at X = 0
        std::sqrt(sq(sx - lx) + sq(sy + ly)),         // wall at Y = 0
        std::sqrt(sq(sx - lx) + sq(sy - ly) + sq(2 * H)),
    };
    // A source standing on a wall coincides with its image, so that path equals the direct one and
    // is skipped. In the default room the direct path is 10 m; the wall at Y = L also gives 10 and
    // drops out, the others give 18.9, 17.2, 30 and 14.1, and 14.1 is returned.
    double first = -1;
    for (double d : images)
        if (d > direct && (first < 0 || d < first))
            first = d;
    // Still negative when no image path is longer than the direct one, as in a room of zero size,
    // where the result is 0.
    return first < 0 ? direct : first;
}

// Converts the whole echo path, not its excess over the direct path. The default room's 14.142 m
// gives 41.56 ms, cut to 41.
int32_t ReverbPredelayMs(const ReverbRoom& room)
{
    return int32_t(std::trunc(ReverbFirstEchoPath(room) * 1000.0 / kSpeedOfSound));
}

// For the default room with a = 0.5 the volume is 1500 and the surface 950, so 0.161 x 1500 x 1000
// / 475 = 508.4, cut to 508.
int32_t ReverbDecayMs(const ReverbRoom& room, double a)
{
    const double L = room.length, W = room.width, H = room.height;
    const double volume = L * W * H;
    const double surface = 2 * (L * W + L * H + W * H);
    a = std::clamp(a, kMinAbsorption, kMaxAbsorption);
    // A room without surface would divide by zero; it gets the lower limit of the result instead.
    if (surface <= 0)
        return 1;
    const double ms = std::trunc(0.161 * volume * 1000.0 / (surface * a));
    // Clamped while still a double, so that a huge value cannot overflow the conversion to
    // int32_t.
    return int32_t(std::clamp(ms, 1.0, 4000.0));
}

double ReverbMeanAbsorption(const ReverbRoom& room, int floor, int wall, int ceiling)
{
    const double L = room.length, W = room.width, H = room.height;
    // a is the floor area, counted a second time for the ceiling, and b is the area of the four
    // walls. In the default room a = 300 and b = 350, so a carpet floor with concrete walls and
    // ceiling gives (42 + 5.25 + 4.5) / 950 = 0.054.
    const double a = L * W, b = 2 * (W + L) * H;
    if (2 * a + b <= 0)
        return kMinAbsorption;
    return (Coefficient(kReverbFloors, kReverbFloorMaterials, floor) * a +
            Coefficient(kReverbWalls, kReverbWallMaterials, wall) * b +
            Coefficient(kReverbCeilings, kReverbCeilingMaterials, ceiling) * a) /
           (2 * a + b);
}

// ---- the panel ----

ReverbSettingsPanel::ReverbSettingsPanel() = default;

// Takes the window down while the member windows still exist, because OnDestroy goes through them.
ReverbSettingsPanel::~ReverbSettingsPanel()
{
    if (IsAlive())
        DestroyWindow();
}

// Lets OnDestroy loop over the ten integer windows. A window added here also needs the bound 10
// raised here and in OnDestroy; meanAbsorption has another type and is handled separately.
KRSliderEditDialog* ReverbSettingsPanel::Windows(int i)
{
    KRSliderEditDialog* all[] = {&decay,      &predelay,  &diffusion, &roomLength, &roomWidth,
                                 &roomHeight, &listenerX, &listenerY, &sourceX,    &sourceY};
    return i >= 0 && i < 10 ? all[i] : nullptr;
}

// Climbs from the superview of the panel's outer view to the nearest view bound to another window
// and stops there, so at most one window is told. If that owner has no view, nothing is sent and
// the search does not go on.
void ReverbSettingsPanel::SendChanged()
{
    platform::View* outer = OuterView();
    for (platform::View* v = outer ? outer->Superview() : nullptr; v; v = v->Superview())
        if (LWindow* owner = GetBoundWindow(v); owner && owner != this) {
            if (owner->view)
                SendInterWinMessage(owner->view.get(), kReverbChangedMessage, 0, 0);
            return;
        }
}

void ReverbSettingsPanel::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const LTextStaticStyle plain{};

    // 1. Tabs, labels, windows, dB controls and pull-downs.
    LTabView::Create(this, kReverbTabViewId);
    static const char* const kTabs[] = {"Simple", "Room Design", nullptr};
    LTabView::AddTabs(v, kReverbTabViewId, kTabs);

    // Ties each label to its window and id, so that one loop can create both.
    struct Row
    {
        int32_t label;
        const char* text;
        KRSliderEditDialog* window;
        int32_t id;
    };
    const Row rows[] = {
        {kReverbDecayLabelId, "Decay Time (ms):", &decay, kReverbDecayId},
        {kReverbPredelayLabelId, "Predelay (ms):", &predelay, kReverbPredelayId},
        {kReverbDiffusionLabelId, "Diffusion (%):", &diffusion, kReverbDiffusionId},
        {kReverbLengthLabelId, "Length (m):", &roomLength, kReverbLengthId},
        {kReverbWidthLabelId, "Width (m):", &roomWidth, kReverbWidthId},
        {kReverbHeightLabelId, "Height (m):", &roomHeight, kReverbHeightId},
        {kReverbListenerXLabelId, "Listener X (m):", &listenerX, kReverbListenerXId},
        {kReverbListenerYLabelId, "Listener Y (m):", &listenerY, kReverbListenerYId},
        {kReverbSourceXLabelId, "Source X (m):", &sourceX, kReverbSourceXId},
        {kReverbSourceYLabelId, "Source Y (m):", &sourceY, kReverbSourceYId},
    };
    // The windows have to exist before their stored values are set further down.
    for (const Row& r : rows) {
        LTextStatic::CreateStyled(this, r.label, r.text, plain);
        r.window->CreateAtPlaceholder(this, r.id);
    }
    LTextStatic::CreateStyled(this, kReverbMeanLabelId, "Mean Absorption Coeff.:", plain);
    meanAbsorption.CreateAtPlaceholder(this, kReverbMeanId);

    // Both gains share a range of -60 to 12 dB.
    const LdB<signed char> lo(-60), hi(12);
    for (auto [label, text, id] : {std::tuple{kReverbWetLabelId, "Wet Signal Gain:", kReverbWetId},
                                   std::tuple{kReverbDryLabelId, "Dry Signal Gain:", kReverbDryId}}) {
        LTextStatic::CreateStyled(this, label, text, plain);
        AddPaintControlHost(this, id);
        LDBEdit::Create(this, id);
        LDBEdit::SetRange(v, id, &lo, &hi, nullptr);
    }
    LTextStatic::CreateStyled(this, kReverbPresetLabelId, "Preset:", plain);
    LPullDownList::Create(this, kReverbPresetId);
    // Items go in by table order, so the selected index can be used directly as a row of
    // kReverbPresets in ApplyPreset.
    for (const ReverbPreset& p : kReverbPresets)
        LPullDownList::AddItem(v, kReverbPresetId, p.name);
    LPullDownList::SetSelectedIndex(v, kReverbPresetId, 0);

    LGroup::Create(this, kReverbDimensionsGroupId, "Room Dimensions");
    LGroup::Create(this, kReverbPositionsGroupId, "Source and Listener Positions");
    LGroup::Create(this, kReverbAbsorptionGroupId, "Room Absorption");
    struct Materials
    {
        int32_t label, id;
        const char* text;
        const ReverbMaterial* table;
        int count;
    };
    const Materials materials[] = {
        {kReverbFloorLabelId, kReverbFloorId, "Floor:", kReverbFloors, kReverbFloorMaterials},
        {kReverbWallLabelId, kReverbWallId, "Wall:", kReverbWalls, kReverbWallMaterials},
        {kReverbCeilingLabelId, kReverbCeilingId, "Ceiling:", kReverbCeilings, kReverbCeilingMaterials},
    };
    for (const Materials& m : materials) {
        LTextStatic::CreateStyled(this, m.label, m.text, plain);
        LPullDownList::Create(this, m.id);
        for (int i = 0; i < m.count; ++i)
            LPullDownList::AddItem(v, m.id, m.table[i].name);
        // Row 0 is the starting choice and stays selected if the stored index turns out to be
        // unusable.
        LPullDownList::SetSelectedIndex(v, m.id, 0);
    }

    // The stored room, each default from what was read before it.
    const int32_t l = ReadSettingInt(kSection, "ReverbRoomLength", 20);
    // The position defaults below build on these raw readings: with nothing stored, length 20 and
    // width 15 put the source at (7, 20) and the listener at (7, 10).
    const int32_t w = ReadSettingInt(kSection, "ReverbRoomWidth", 15);
    const int32_t h = ReadSettingInt(kSection, "ReverbRoomHeight", 5);
    // Settings can hold any integer, so each value is limited to the range of its window before it
    // is shown.
    roomLength.SetValue(std::clamp(l, 1, 200));
    roomWidth.SetValue(std::clamp(w, 1, 200));
    roomHeight.SetValue(std::clamp(h, 1, 50));
    sourceX.SetValue(std::clamp(ReadSettingInt(kSection, "ReverbSourcePosX", w / 2), 0, 200));
    sourceY.SetValue(std::clamp(ReadSettingInt(kSection, "ReverbSourcePosY", l), 0, 200));
    listenerX.SetValue(std::clamp(ReadSettingInt(kSection, "ReverbListPosX", w / 2), 0, 200));
    listenerY.SetValue(std::clamp(ReadSettingInt(kSection, "ReverbListPosY", l / 2), 0, 200));
    // The setting holds thousandths: the default 500 is shown as 0.5. The mean is loaded on its
    // own, not worked out from the materials selected below.
    meanAbsorption.SetValueDouble(std::clamp(ReadSettingInt(kSection, "ReverbMeanAbsCoeff", 500) / 1000.0,
                                             kMinAbsorption, kMaxAbsorption));
    for (auto [id, key, count] :
         {std::tuple{kReverbFloorId, "ReverbFloorAbsCoeffIdx", kReverbFloorMaterials},
          std::tuple{kReverbWallId, "ReverbWallAbsCoeffIdx", kReverbWallMaterials},
          std::tuple{kReverbCeilingId, "ReverbCeilingAbsCoeffIdx", kReverbCeilingMaterials}}) {
        // A stored index beyond the table is ignored, for instance one saved when the table had
        // more rows.
        const int32_t index = ReadSettingInt(kSection, key, 0);
        if (index >= 0 && index < count)
            LPullDownList::SetSelectedIndex(v, id, index);
    }

    // Creates pages, which the tab selection below needs in order to pick a page.
    BuildLayout();

    // The stored page.
    const int32_t tab = ReadSettingInt(kSection, "ReverbTabSel", int32_t(selectedTab));
    created = true;
    // A stored tab other than 1 falls back to the first page. SelectTab also writes the corrected
    // number back to the settings.
    SelectTab(tab == 1 ? 1u : 0u);
    LTabView::SelectTab(v, kReverbTabViewId, int(selectedTab));
    LTabView::SetSelectedCommand(v, kReverbTabViewId, kReverbTabCommand);
    if (pages)
        pages->Show(this, true);

    // Commands are attached last, after the stored and default selections are in place, so filling
    // these controls does not run the handlers.
    LDBEdit::SetCommand(v, kReverbWetId, kReverbWetCommand);
    LDBEdit::SetCommand(v, kReverbDryId, kReverbDryCommand);
    LPullDownList::SetSelectionChangeCommand(v, kReverbPresetId, kReverbPresetCommand);
    LPullDownList::SetSelectionChangeCommand(v, kReverbFloorId, kReverbFloorCommand);
    LPullDownList::SetSelectionChangeCommand(v, kReverbWallId, kReverbWallCommand);
    LPullDownList::SetSelectionChangeCommand(v, kReverbCeilingId, kReverbCeilingCommand);
}

// Builds a tab row, a gap and a page stack, then fills the stack with the two pages. Sizes are
// multiples of the character width and height, so the layout follows the font.
void ReverbSettingsPanel::BuildLayout()
{
    const double C = charWidthPixels, L = charHeightPixels;
    const int slider = RoundAddHalfTruncate(1.29 * L), line = RoundAddHalfTruncate(1.23 * L);
    const int label = RoundAddHalfTruncate(20 * C);
    LGUILayoutTable* root =
        rootTable.ResetWithMargins(RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.94 * L),
                                   RoundAddHalfTruncate(2 * C), RoundAddHalfTruncate(0.94 * L));
    root->BeginRow();
    root->AddControl(kReverbTabViewId, RoundAddHalfTruncate(20 * C), RoundAddHalfTruncate(1.53 * L), 100, 0);
    root->EndRow();
    root->BeginRow();
    root->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0));
    root->EndRow();
    root->BeginRow();
    // The pointer stays valid only as long as the layout table that owns the stack.
    pages = new LGUILayoutPageStack();
    root->AddCell(pages);
    root->EndRow();

    // Native inputs stand taller than a line: a gap keeps the rows apart.
    auto gap = [&](LGUILayoutTable* t) {
        t->BeginRow();
        t->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0));
        t->EndRow();
    };
    auto windowRow = [&](LGUILayoutTable* t, int32_t labelId, LEmbeddedWindow* w) {
        AddLabelWindowRowWeighted(t, this, labelId, label, w, slider, 100);
        gap(t);
    };
    auto controlRow = [&](LGUILayoutTable* t, int32_t labelId, int32_t id) {
        AddLabelLineControlRowWeighted(t, this, labelId, label, id, line, 100);
        gap(t);
    };

    auto* simple = new LGUILayoutTable(this);
    simple->horizontalWeight = simple->verticalWeight = 100;
    windowRow(simple, kReverbDecayLabelId, &decay);
    windowRow(simple, kReverbPredelayLabelId, &predelay);
    windowRow(simple, kReverbDiffusionLabelId, &diffusion);
    controlRow(simple, kReverbWetLabelId, kReverbWetId);
    controlRow(simple, kReverbDryLabelId, kReverbDryId);
    controlRow(simple, kReverbPresetLabelId, kReverbPresetId);
    // An empty cell with full weights takes up the spare height, so the rows above stay together
    // at the top.
    simple->BeginRow();
    simple->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    simple->CloseRow();
    // The order of AddChild gives the page index: this is page 0 and the room page is 1, matching
    // the order of kTabs and the values of selectedTab.
    pages->AddChild(simple);

    auto* room = new LGUILayoutTable(this);
    room->horizontalWeight = room->verticalWeight = 100;
    LGroupBoxTable* group = AddSubTableRow(room, kReverbDimensionsGroupId);
    group->Begin(this);
    windowRow(group, kReverbLengthLabelId, &roomLength);
    windowRow(group, kReverbWidthLabelId, &roomWidth);
    windowRow(group, kReverbHeightLabelId, &roomHeight);
    group->End();
    gap(room);
    group = AddSubTableRow(room, kReverbPositionsGroupId);
    group->Begin(this);
    windowRow(group, kReverbSourceXLabelId, &sourceX);
    windowRow(group, kReverbSourceYLabelId, &sourceY);
    windowRow(group, kReverbListenerXLabelId, &listenerX);
    windowRow(group, kReverbListenerYLabelId, &listenerY);
    group->End();
    gap(room);
    group = AddSubTableRow(room, kReverbAbsorptionGroupId);
    group->Begin(this);
    windowRow(group, kReverbMeanLabelId, &meanAbsorption);
    controlRow(group, kReverbFloorLabelId, kReverbFloorId);
    controlRow(group, kReverbWallLabelId, kReverbWallId);
    controlRow(group, kReverbCeilingLabelId, kReverbCeilingId);
    group->End();
    room->BeginRow();
    room->AddCell(new LGUILayoutCell(0, 0, 100, 100));
    room->CloseRow();
    pages->AddChild(room);
    root->CloseRow();
}

// Destroys the embedded windows that are still alive, then clears created so that late commands go
// to the base class instead of reading controls that are gone.
void ReverbSettingsPanel::OnDestroy()
{
    for (int i = 0; i < 10; ++i)
        if (Windows(i)->IsAlive())
            Windows(i)->DestroyWindow();
    if (meanAbsorption.IsAlive())
        meanAbsorption.DestroyWindow();
    created = false;
}

void ReverbSettingsPanel::OnLayout(int x, int y, int w, int h)
{
    // The page is chosen before the base class lays out the table, so that the table is arranged
    // for the visible page.
    if (pages)
        pages->SelectPage(selectedTab, this);
    LEmbeddedWindow::OnLayout(x, y, w, h);
    // Skipped while Create is still running, which shows the pages itself once the tab is known.
    if (pages && created)
        pages->Show(this, true);
    // The dB edits take their size from their views, so this has to follow the layout that resizes
    // them. Get may return null, in which case the edit is skipped.
    for (int32_t id : {kReverbWetId, kReverbDryId})
        if (LDBEdit* edit = LDBEdit::Get(view.get(), id))
            edit->UpdateSizeFromView();
}

// Also called by Create, so opening the panel writes the setting too. Without a page stack only
// the number is kept, and OnLayout applies it later.
void ReverbSettingsPanel::SelectTab(uint32_t tab)
{
    selectedTab = tab;
    WriteSettingInt(kSection, "ReverbTabSel", int32_t(tab));
    if (pages)
        pages->SelectPage(tab, this);
}

// Positions are returned as shown, even outside the room; ReverbFirstEchoPath limits them for its
// own calculation, and StoreRoom saves them unchanged.
ReverbRoom ReverbSettingsPanel::ReadRoom() const
{
    ReverbRoom r;
    r.length = roomLength.GetValue();
    r.width = roomWidth.GetValue();
    r.height = roomHeight.GetValue();
    r.sourceX = sourceX.GetValue();
    r.sourceY = sourceY.GetValue();
    r.listenerX = listenerX.GetValue();
    r.listenerY = listenerY.GetValue();
    return r;
}

double ReverbSettingsPanel::MeanAbsorption() const
{
    // Before the window exists there is no value to read, so the lower bound stands in.
    if (!meanAbsorption.view)
        return kMinAbsorption;
    return std::clamp(meanAbsorption.GetValueDouble(), kMinAbsorption, kMaxAbsorption);
}

// Overwrites whatever predelay and decay were entered on the Simple page. The mean is used as
// shown, whether it was typed in or came from the materials. Both values are set before the
// message goes out, so the dialog reads a matching pair.
void ReverbSettingsPanel::RoomChanged()
{
    const ReverbRoom room = ReadRoom();
    predelay.SetValue(ReverbPredelayMs(room));
    decay.SetValue(ReverbDecayMs(room, MeanAbsorption()));
    SendChanged();
}

// The room's size is needed as well as the three choices, because it sets how much each surface
// weighs.
void ReverbSettingsPanel::MaterialChanged()
{
    platform::View* v = view.get();
    const double mean = ReverbMeanAbsorption(ReadRoom(), LPullDownList::GetSelectedIndex(v, kReverbFloorId),
                                             LPullDownList::GetSelectedIndex(v, kReverbWallId),
                                             LPullDownList::GetSelectedIndex(v, kReverbCeilingId));
    meanAbsorption.SetValueDouble(std::clamp(mean, kMinAbsorption, kMaxAbsorption));
    SendChanged();
}

// Row 0 brings back all five opening values, gains included, while rows 1 to 4 change decay,
// predelay and diffusion and leave the gains alone. Another row, such as -1 for no selection,
// changes no control, but the message is still sent.
void ReverbSettingsPanel::ApplyPreset(int row)
{
    if (row == 0) {
        ShowValues(opening);
    } else if (row > 0 && row < kReverbPresetRows) {
        decay.SetValue(kReverbPresets[row].decay);
        predelay.SetValue(kReverbPresets[row].predelay);
        diffusion.SetValue(kReverbPresets[row].diffusion);
    }
    SendChanged();
}

ReverbValues ReverbSettingsPanel::Values() const
{
    ReverbValues r;
    r.decay = decay.GetValue();
    r.predelay = predelay.GetValue();
    // Limited before the cast, since uint8_t would wrap larger numbers: 300 would become 44.
    r.diffusion = uint8_t(std::clamp(diffusion.GetValue(), 1, 100));
    LDBEdit::GetValue(&r.wet, view.get(), kReverbWetId);
    LDBEdit::GetValue(&r.dry, view.get(), kReverbDryId);
    return r;
}

void ReverbSettingsPanel::ShowValues(const ReverbValues& r)
{
    decay.SetValue(r.decay);
    predelay.SetValue(r.predelay);
    diffusion.SetValue(r.diffusion);
    LDBEdit::SetValue(view.get(), kReverbWetId, &r.wet);
    LDBEdit::SetValue(view.get(), kReverbDryId, &r.dry);
}

// The counterpart of the reading in Create: key names and the factor of 1000 for the mean have to
// agree in both places.
void ReverbSettingsPanel::StoreRoom() const
{
    const ReverbRoom r = ReadRoom();
    WriteSettingInt(kSection, "ReverbRoomLength", r.length);
    WriteSettingInt(kSection, "ReverbRoomWidth", r.width);
    WriteSettingInt(kSection, "ReverbRoomHeight", r.height);
    WriteSettingInt(kSection, "ReverbSourcePosX", r.sourceX);
    WriteSettingInt(kSection, "ReverbSourcePosY", r.sourceY);
    WriteSettingInt(kSection, "ReverbListPosX", r.listenerX);
    WriteSettingInt(kSection, "ReverbListPosY", r.listenerY);
    // The window holds three places; 0.029 x 1000 is 28.999... in binary,
    // so the truncation gets a hair of room to keep the thousandth shown.
    WriteSettingInt(kSection, "ReverbMeanAbsCoeff", int32_t(std::trunc(MeanAbsorption() * 1000.0 + 1e-6)));
    platform::View* v = view.get();
    WriteSettingInt(kSection, "ReverbFloorAbsCoeffIdx", LPullDownList::GetSelectedIndex(v, kReverbFloorId));
    WriteSettingInt(kSection, "ReverbWallAbsCoeffIdx", LPullDownList::GetSelectedIndex(v, kReverbWallId));
    WriteSettingInt(kSection, "ReverbCeilingAbsCoeffIdx",
                    LPullDownList::GetSelectedIndex(v, kReverbCeilingId));
}

void ReverbSettingsPanel::OnCommand(int command, int extraDetail)
{
    // Setting up the controls may raise commands before the layout and stored values are complete;
    // they are passed on without recalculating anything.
    if (!created) {
        LEmbeddedWindow::OnCommand(command, extraDetail);
        return;
    }
    switch (command) {
    // The embedded windows report with their own id as the command, whereas the pull-downs and dB
    // edits use separate command numbers.
    case kReverbLengthId:
    case kReverbWidthId:
    case kReverbHeightId:
    case kReverbListenerXId:
    case kReverbListenerYId:
    case kReverbSourceXId:
    case kReverbSourceYId:
    case kReverbMeanId:
        RoomChanged();
        return;
    case kReverbFloorCommand:
    case kReverbWallCommand:
    case kReverbCeilingCommand:
        MaterialChanged();
        return;
    case kReverbPresetCommand:
        ApplyPreset(LPullDownList::GetSelectedIndex(view.get(), kReverbPresetId));
        return;
    // These five are the output values themselves, so nothing has to be recalculated and only the
    // message is sent.
    case kReverbDecayId:
    case kReverbPredelayId:
    case kReverbDiffusionId:
    case kReverbWetCommand:
    case kReverbDryCommand:
        SendChanged();
        return;
    case kReverbTabCommand: {
        const int tab = LTabView::GetCurrentTab(view.get(), kReverbTabViewId);
        // A negative index means no current tab; cast to uint32_t it would become a huge page
        // number.
        if (tab >= 0)
            SelectTab(uint32_t(tab));
        return;
    }
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

// ---- the dialog ----

ReverbDialog::ReverbDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                           int32_t* decay, int32_t* predelay, uint8_t* diffusion, LdB<signed char>* wet,
                           LdB<signed char>* dry)
    : KREffectDialog(play, waveform, player, kReverbDialogTitle, true), predelay(predelay), decay(decay),
      diffusion(diffusion), wet(wet), dry(dry)
{
}

ReverbDialog::~ReverbDialog()
{
    if (IsAlive())
        DestroyWindow();
}

void ReverbDialog::Destroy()
{
    // The base class goes first; the panel is then destroyed only if it is still alive, which
    // avoids destroying it twice.
    KREffectDialog::Destroy();
    if (panel.IsAlive())
        panel.DestroyWindow();
}

void ReverbDialog::WriteBack()
{
    // Without a panel view there are no controls to read, so the caller's values stay as they are.
    if (!panel.view)
        return;
    const ReverbValues v = panel.Values();
    *decay = v.decay;
    *predelay = v.predelay;
    *diffusion = v.diffusion;
    *wet = v.wet;
    *dry = v.dry;
}

bool ReverbDialog::OnOK()
{
    // The caller's values come from the Simple page's controls, into which the room model has
    // already written its predelay and decay. The room itself is saved separately.
    WriteBack();
    panel.StoreRoom();
    return true;
}

void ReverbDialog::OnCommand(int command, int extra)
{
    KREffectDialog::OnCommand(command, extra);
}

void ReverbDialog::ShowHelp()
{
    OpenHelpTopic("reverb");
}

void ReverbDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // The settings below are read from the caller's variables, so these must first be brought up
    // to date with the controls.
    WriteBack();
    RoomReverbProcess process;
    RoomReverbSettings& s = process.settings;
    s.decay_ms = *decay;
    s.predelay_ms = *predelay;
    s.diffusion = *diffusion;
    // Packs four 16-bit fields into one 64-bit value, lowest first: 20, 200, 800 and 16000. The
    // ull suffix is needed because shifts by 32 and 48 do not fit a 32-bit integer.
    s.band_limits = 20ull | (200ull << 16) | (800ull << 32) | (16000ull << 48);
    s.length_factors[0] = s.length_factors[1] = s.length_factors[2] = 1.0;
    s.wet = *wet;
    s.dry = *dry;
    // A null input becomes an empty LSoundSource.
    process.CreateStream(out, input ? *input : LSoundSource());
}

// The panel has to be created before ShowValues can reach its controls. The caller's values are
// kept in opening first, so that preset row 0 can return to them later.
void ReverbDialog::BuildControls()
{
    panel.AttachToParent(this);
    panel.Create();
    panel.isOpen = true;
    panel.UpdateControls();
    panel.opening = {*decay, *predelay, *diffusion, *wet, *dry};
    panel.ShowValues(panel.opening);
    // Registers the dialog as its own event handler only if none is found, so a repeated call does
    // not add a second one.
    if (!FindWindowEventHandler(this))
        RegisterWindowEventHandler(this, this);
}

void ReverbDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    // 101 is also the id of the decay window, but that one arrives as a command in the panel's
    // OnCommand, so the two do not clash.
    if (id == kReverbChangedMessage) {
        ValuesChanged();
        return;
    }
    // Of the remaining messages only the preview's play position goes on to the base class; others
    // are dropped here.
    if (id == int32_t(kPreviewPlayPositionMessage))
        KREffectDialog::OnMessage(id, p1, p2);
}

void ReverbDialog::LayoutControls()
{
    const double C = charWidthPixels, L = charHeightPixels;
    const int side = RoundAddHalfTruncate(2 * C), top = RoundAddHalfTruncate(0.94 * L);
    int w = 0, h = 0;
    GetSize(&w, &h);
    // 25.5 lines, or what the taller page needs where the controls stand
    // taller than their lines: the dialog grows instead of the page
    // running under the preview row.
    int panelH = RoundAddHalfTruncate(25.5 * L);
    if (panel.view) {
        // At least 1, so that a dialog not yet sized or narrower than its margins does not pass a
        // zero or negative width to the layout.
        const int inner = std::max(1, w - 2 * side);
        // The table is measured and fitted to the width first, because minHeight is read right
        // after. With a line height of 16 the base height is 408 pixels; a minimum of 450 would
        // replace it, one of 380 would not.
        panel.rootTable.Measure(panel.rootTable.GetStartThreshold(&panel, inner));
        panel.rootTable.FitToWidth(inner);
        panelH = std::max(panelH, panel.rootTable.minHeight);
    }
    LGUILayoutTable* table = rootTable.AddMarginTable(side, top, side, top);
    table->BeginRow();
    table->AddCell(new LGUILayoutWindowCell(&panel, std::max(1, w - 2 * side), panelH, 100, 0));
    table->EndRow();
}
