#pragma once

// The modal runs the paste facet's commands hand over to a person: the
// automatic split's point search under its progress window, the voice
// preset's preview and the Batch Convert wizard. ShownPasteDialogs shows
// them; tests hand the facet a stand-in.

class EffectChainPreviewDialog;
struct KRSplitPointSearch;

class MainDialogPasteDialogs
{
public:
    virtual ~MainDialogPasteDialogs() = default;

    // Automatic splitting's point search under its progress window "Autosplit".
    virtual void RunAutoSplitSearch(KRSplitPointSearch* search) = 0;
    // The preview of the preset's processed selection, run modally; true on OK.
    virtual bool RunEffectChainPreview(EffectChainPreviewDialog& dialog) = 0;
    // Builds and runs the batch wizard modally (the facet's runningBatchConverter meanwhile).
    virtual void RunBatchWizard() = 0;
};
