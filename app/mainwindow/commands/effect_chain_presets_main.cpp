// The main window's voice effect presets: the editor's preset command over the
// active file, with the main player for the preview.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/commands/shown_paste_dialogs.h"
#include "editor/commands/editor_frame.h"
#include "toolkit/window/frames/main_window.h"

#include "editor/commands/effects/effect_chain_presets.h"

// The request borrows the frame, the window's view and the preview player rather than owning them.
// A null name becomes the empty text, since a std::string must not be built from a null pointer.
bool MainDialogPasteCommandsFacet::ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                                          const std::string& title)
{
    ChainPresetRequest request;
    request.frame = &frame_;
    request.player = &host_.PreviewPlayer();
    request.owner = window_.view.get();
    request.command = command;
    request.name = name ? name : "";
    request.path = path;
    request.title = title;
    request.runPreview = [this](EffectChainPreviewDialog& dialog) { return dialogs_->RunEffectChainPreview(dialog); };
    // The leading :: is needed: inside this method the plain name finds the member, which takes
    // four arguments and not a request.
    return ::ApplyEffectChainPreset(request);
}

bool ShownPasteDialogs::RunEffectChainPreview(EffectChainPreviewDialog& dialog)
{
    // Without the :: this call would find only the one-argument member itself and recurse without
    // end.
    return ::RunEffectChainPreview(dialog, window_.view.get());
}
