#pragma once

// What the main window's commands hand on to their neighbours: the effect
// chain over one file, a voice preset, the region list's actions and the
// menus that follow the recent effects. The dispatch facet does the work
// itself; a test that checks who is asked hands the facet a stand-in.

#include <cstdint>
#include <string>

class KRFileWindow;

class MainDialogDispatchNeighbours
{
public:
    virtual ~MainDialogDispatchNeighbours() = default;

    virtual void ApplyEffectChainToFile(KRFileWindow* window) = 0;
    virtual void PreviewEffectChainOnFile(KRFileWindow* window) = 0;
    // The two recent-effect rows of the context menus, read again.
    virtual void ReloadRecentEffectItems() = 0;
    // Every open file window rebuilds its selection tool bar and menu.
    virtual void RefreshSelectionMenus() = 0;
    // Region-list actions (8011-8021 but 8019 and 8020).
    virtual void RegionListCommand(int action) = 0;
    // True when the preset's chain went over the editable file.
    virtual bool ApplyVoicePreset(int32_t id, const std::string& path, const char* name) = 0;
};
