#pragma once

// The modal run the split commands hand over to a person: the split dialog
// over the active file's request. ShownSplitDialogs shows it; tests hand
// the facet a stand-in.

class KRFileWindow;
struct KRSplitRequest;

class MainDialogSplitDialogs
{
public:
    virtual ~MainDialogSplitDialogs() = default;

    // The split dialog over the request; true on "Split".
    virtual bool RunSplitFileDialog(KRFileWindow* window, KRSplitRequest* request) = 0;
};
