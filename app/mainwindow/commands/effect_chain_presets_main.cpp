// The main window's voice effect presets: the editor's preset command over the
// active file, with the main player for the preview.

#include "app/mainwindow/main_dialog.h"

#include "editor/commands/effects/effect_chain_presets.h"

bool MainDialog::ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                        const std::string& title)
{
    ChainPresetRequest request;
    request.frame = this;
    request.player = &PreviewPlayer();
    request.owner = view.get();
    request.command = command;
    request.name = name ? name : "";
    request.path = path;
    request.title = title;
    request.runPreview = [this](EffectChainPreviewDialog& dialog) { return RunEffectChainPreview(dialog); };
    return ::ApplyEffectChainPreset(request);
}

bool MainDialog::RunEffectChainPreview(EffectChainPreviewDialog& dialog)
{
    return ::RunEffectChainPreview(dialog, view.get());
}
