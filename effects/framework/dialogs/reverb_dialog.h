#pragma once

// The Reverb dialog: the five values of the room reverb (decay time,
// predelay, diffusion, wet and dry gain) on a "Simple" page, and a room model
// on a "Room Design" page whose changes set the predelay from the first echo
// path and the decay time from Sabine's formula. The caller's five values
// are written when a preview starts and on OK; the room model is stored only
// on OK, the chosen page at every change of tab.

#include "audio/stream/decibel.h"
#include "effects/framework/base/effect_dialog.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>

class LGUILayoutPageStack;

enum : int32_t
{
    kReverbDecayId = 101,
    kReverbPredelayId = 103,
    kReverbDiffusionId = 105,
    kReverbWetId = 107,
    kReverbDryId = 110,
    kReverbPresetId = 113,
    kReverbPresetCommand = 1004,
    kReverbFloorCommand = 1005,
    kReverbWallCommand = 1006,
    kReverbCeilingCommand = 1007,
    kReverbWetCommand = 1008,
    kReverbDryCommand = 1009,
    kReverbTabViewId = 15501,
    kReverbTabCommand = 15502,
    kReverbDecayLabelId = 16006,
    kReverbPredelayLabelId = 16008,
    kReverbDiffusionLabelId = 16010,
    kReverbWetLabelId = 16012,
    kReverbDryLabelId = 16014,
    kReverbPresetLabelId = 16016,
    kReverbLengthLabelId = 16050,
    kReverbWidthLabelId = 16051,
    kReverbHeightLabelId = 16052,
    kReverbListenerXLabelId = 16053,
    kReverbListenerYLabelId = 16054,
    kReverbSourceXLabelId = 16055,
    kReverbSourceYLabelId = 16056,
    kReverbMeanLabelId = 16057,
    kReverbFloorLabelId = 16058,
    kReverbWallLabelId = 16059,
    kReverbCeilingLabelId = 16060,
    kReverbLengthId = 17001,
    kReverbWidthId = 17002,
    kReverbHeightId = 17003,
    kReverbListenerXId = 17004,
    kReverbListenerYId = 17005,
    kReverbSourceXId = 17006,
    kReverbSourceYId = 17007,
    kReverbMeanId = 17008,
    kReverbFloorId = 17009,
    kReverbWallId = 17010,
    kReverbCeilingId = 17011,
    kReverbDimensionsGroupId = 17012,
    kReverbPositionsGroupId = 17013,
    kReverbAbsorptionGroupId = 17014,
};

// What the panel tells the dialog after every change.
inline constexpr int32_t kReverbChangedMessage = 101;
inline constexpr const char* kReverbDialogTitle = "Reverb";
// The dialog's size in dialog units (average character widths, line heights).
inline constexpr float kReverbDialogWidthUnits = 75.0f;
inline constexpr float kReverbDialogHeightUnits = 38.0f;

// The room of the "Room Design" page, in whole metres.
struct ReverbRoom
{
    int32_t length = 20, width = 15, height = 5;
    int32_t sourceX = 7, sourceY = 20;
    int32_t listenerX = 7, listenerY = 10;
};

// The length of the first echo path: the shortest mirror image of the source
// in a wall or the ceiling longer than the direct path (else the direct
// path). Positions are first held inside the floor plan.
double ReverbFirstEchoPath(const ReverbRoom& room);
// trunc(path x 1000 / 340.29).
int32_t ReverbPredelayMs(const ReverbRoom& room);
// trunc(0.161 V 1000 / (S a)) held in [1, 4000]; a held in [0.001, 1].
int32_t ReverbDecayMs(const ReverbRoom& room, double meanAbsorption);
// The area-weighted mean coefficient of the three materials (pull-down
// indexes; one out of its table counts as its first row).
double ReverbMeanAbsorption(const ReverbRoom& room, int floor, int wall, int ceiling);

inline constexpr int kReverbFloorMaterials = 5;
inline constexpr int kReverbWallMaterials = 9;
inline constexpr int kReverbCeilingMaterials = 8;
struct ReverbMaterial
{
    const char* name;
    double coefficient;
};
extern const ReverbMaterial kReverbFloors[kReverbFloorMaterials];
extern const ReverbMaterial kReverbWalls[kReverbWallMaterials];
extern const ReverbMaterial kReverbCeilings[kReverbCeilingMaterials];

// The five values as the caller keeps them.
struct ReverbValues
{
    int32_t decay = 250;
    int32_t predelay = 25;
    uint8_t diffusion = 50;
    LdB<signed char> wet{0};
    LdB<signed char> dry{0};
};

// Factory rows 1 to 4 of pull-down 113: decay, predelay, diffusion.
struct ReverbPreset
{
    const char* name;
    int32_t decay, predelay, diffusion;
};
inline constexpr int kReverbPresetRows = 5;
extern const ReverbPreset kReverbPresets[kReverbPresetRows];

class ReverbSettingsPanel : public LEmbeddedWindow
{
public:
    ReverbSettingsPanel();
    ~ReverbSettingsPanel() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    // The base layout, the page of the current tab, then the table.
    void OnLayout(int x, int y, int width, int height) override;

    // Stores the tab as "ReverbTabSel" and shows its page.
    void SelectTab(uint32_t tab);
    // The room read from the windows, each held in its range.
    ReverbRoom ReadRoom() const;
    // The mean coefficient, held in [0.001, 1].
    double MeanAbsorption() const;
    // Predelay and decay from the room, then 101.
    void RoomChanged();
    // The mean coefficient from the three materials, then 101.
    void MaterialChanged();
    void ApplyPreset(int row);
    // The controls' five values.
    ReverbValues Values() const;
    // Sets the windows and dB controls without their commands.
    void ShowValues(const ReverbValues& v);
    // The room model under "StoredValues".
    void StoreRoom() const;

    KRSliderEditDialog decay{1, 4000, kReverbDecayId};
    KRSliderEditDialog predelay{1, 2000, kReverbPredelayId};
    KRSliderEditDialog diffusion{1, 100, kReverbDiffusionId};
    KRSliderEditDialog roomLength{1, 200, kReverbLengthId};
    KRSliderEditDialog roomWidth{1, 200, kReverbWidthId};
    KRSliderEditDialog roomHeight{1, 50, kReverbHeightId};
    KRSliderEditDialog listenerX{0, 200, kReverbListenerXId};
    KRSliderEditDialog listenerY{0, 200, kReverbListenerYId};
    KRSliderEditDialog sourceX{0, 200, kReverbSourceXId};
    KRSliderEditDialog sourceY{0, 200, kReverbSourceYId};
    KRSliderDecimalDialog meanAbsorption{0.001, 1.0, kReverbMeanId, 3, true};
    LGUILayoutPageStack* pages = nullptr; // owned by the layout table
    ReverbValues opening;
    uint32_t selectedTab = 0;
    bool created = false;

protected:
    // Message 101 to the window owning the panel's view; nothing without one.
    virtual void SendChanged();

private:
    KRSliderEditDialog* Windows(int i);
    void BuildLayout();
};

class ReverbDialog : public KREffectDialog
{
public:
    ReverbDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                 int32_t* decay, int32_t* predelay, uint8_t* diffusion, LdB<signed char>* wet,
                 LdB<signed char>* dry);
    ~ReverbDialog() override;

    void Destroy() override;
    // The controls into the caller's values, the room into the settings.
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    // The controls into the caller's values, then the room reverb over the input.
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    // 101: the values changed.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void LayoutControls() override;

    ReverbSettingsPanel panel;
    int32_t* predelay;
    int32_t* decay;
    uint8_t* diffusion;
    LdB<signed char>* wet;
    LdB<signed char>* dry;

private:
    void WriteBack();
};
