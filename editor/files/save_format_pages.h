#pragma once

// The settings pages of the save formats, made for their dialogs by
// MakeSaveFormatPanel. Each page has its own pair in save_pages/, the value
// lists and row layout they share beside them. A page fills its controls
// from the record in Create, writes the record and the settings store on OK
// only (Restore Defaults changes controls alone), and lays its rows out as
// label and value cells.

#include "editor/files/save_format_dialogs.h"

#include <memory>

// The page of the context's format; null for formats without one.
std::unique_ptr<LSaveFormatPanel> MakeSaveFormatPanel(const SaveFormatPanelContext& context);
