#pragma once

class MainDialog;

// The main window's creation steps in their order, each naming what it
// builds (documents/main_dialog_create.cpp). A friend of the window: they
// wire its facets and members together. The recent files' step runs again
// when the list is refreshed.
struct MainDialogCreationSteps
{
    struct Step
    {
        int number;
        const char* name;
        void (*run)(MainDialog& w);
    };
    static const Step kSteps[44];

    static void StepToolBarRowPatch(MainDialog& w);
    static void StepAnalyzerFlags(MainDialog& w);
    static void StepStartAnalyzers(MainDialog& w);
    static void StepAnalysisListener(MainDialog& w);
    static void StepPostedEventBinding(MainDialog& w);
    static void StepMenuBar(MainDialog& w);
    static void StepEffectSubmenus(MainDialog& w);
    static void StepCommandTable(MainDialog& w);
    static void StepRunCounter(MainDialog& w);
    static void StepLogoBackgrounds(MainDialog& w);
    static void StepTitle(MainDialog& w);
    static void StepWindowLook(MainDialog& w);
    static void StepDiscNotifications(MainDialog& w);
    static void StepSpeechFeature(MainDialog& w);
    static void StepSpectrumAndDrops(MainDialog& w);
    static void StepTabbedToolBar(MainDialog& w);
    static void StepStatusBarAndPanel(MainDialog& w);
    static void StepStartupResets(MainDialog& w);
    static void StepTransportTips(MainDialog& w);
    static void StepCaptionToolBar(MainDialog& w);
    static void StepMouseHandler(MainDialog& w);
    static void StepAutoArrange(MainDialog& w);
    static void StepTabButtons(MainDialog& w);
    static void StepPlayback(MainDialog& w);
    static void StepPlaySpeedMenus(MainDialog& w);
    static void StepListenerLinks(MainDialog& w);
    static void StepSideBar(MainDialog& w);
    static void StepClipboard(MainDialog& w);
    static void StepKeyboardMacros(MainDialog& w);
    static void StepRefresh(MainDialog& w);
    static void StepHelpMenu(MainDialog& w);
    static void StepAssistantBar(MainDialog& w);
    static void StepTimer(MainDialog& w);
    static void StepJoinSubmenu(MainDialog& w);
    static void StepAudioDevices(MainDialog& w);
    static void StepCrossfadeReset(MainDialog& w);
    static void StepSpeechMenuItems(MainDialog& w);
    static void StepPreroll(MainDialog& w);
    static void StepMenuDelegate(MainDialog& w);
    static void StepRecentFiles(MainDialog& w);
    static void StepAppActivation(MainDialog& w);
    static void StepStartingTab(MainDialog& w);
    static void StepRedraw(MainDialog& w);
    static void StepStartupCount(MainDialog& w);
    // Steps whose contents belong to the furniture, the player and the other
    // groups: they are run through the hook those groups install.
    static void RunHooked(MainDialog& w, int step);
    // Later groups hook the steps they own (tool bar, status bar, player
    // panel, logo backgrounds ...); called with the step number.
    static void (*stepHook)(MainDialog* window, int step);
};

