/*
 * Supplies one maker function for each of two equaliser panels and registers it under its editor
 * kind.
 */
#include "effects/framework/equaliser/eq_panel_makers.h"

#include "effects/framework/equaliser/band_eq_panel.h"
#include "effects/framework/equaliser/visual_eq_panel.h"

#include <memory>

namespace {

// Its sliders get ids 300 to 319, clear of the panel's own controls.
constexpr int32_t kMadeBandPanelFirstId = 200;

std::unique_ptr<EQDialogBase> MakeBandPanel(LSoundProcess* process)
{
    // The cast doubles as the type check: a process of another class, or a null one, yields no
    // panel.
    auto* bands = dynamic_cast<BandEQProcess*>(process);
    return bands ? std::make_unique<BandEQPanel>(bands, kMadeBandPanelFirstId) : nullptr;
}

std::unique_ptr<EQDialogBase> MakeVisualPanel(LSoundProcess* process)
{
    // As with the band panel, a mismatch returns null and leaves the caller without a panel.
    auto* visual = dynamic_cast<VisualEQProcess*>(process);
    return visual ? std::make_unique<VisualEQPanel>(visual) : nullptr;
}

} // namespace

void RegisterEQPanelMakers()
{
    RegisterEQPanelMaker(kEditorBandEqualizer, MakeBandPanel);
    RegisterEQPanelMaker(kEditorVisualEqualizer, MakeVisualPanel);
}
