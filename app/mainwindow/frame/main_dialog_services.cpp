// Small services of the main window that other parts call: the title and the
// status line, lookups over the open file windows and the promotion tests.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/frame/main_dialog_services_facet.h"
#include "app/mainwindow/speech/speech_commands.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "app/mainwindow/guide/promotion_checks.h"
#include "app/mainwindow/speech/speech_to_text_dlg.h"

#include "app/entry/process_entry.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/files/file_names.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/speech_overlay.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/main_window.h"

#include <atomic>
#include <string>

namespace {

// -1 until drawn, then 0 or 1.
std::atomic<int> gBatchPromotionVariant{-1};

} // namespace

bool IsSiblingSuggestionRun(int32_t runs)
{
    return runs >= 0 && runs <= 70 && runs % 7 == 0;
}

bool IsBatchPromotionDue()
{
    int on = gBatchPromotionVariant.load();
    if (on < 0) {
        on = ChooseFeatureVariant("KLANGORPrombtchv2on", "KLANGORPrombtchv2off") ? 1 : 0;
        gBatchPromotionVariant.store(on);
    }
    if (!on)
        return false;
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "BatchPromotion", "", value);
    return value[0] == 0 || (value[0] == '0' && value[1] == 0);
}

void ResetBatchPromotionVariantForTesting()
{
    gBatchPromotionVariant.store(-1);
}

std::string MainDialogServicesFacet::WindowTitleOf(const KRProject& project)
{
    if (project.path.empty())
        return {};
    char title[260];
    GetFileTitle(title, project.path.c_str());
    return title;
}

std::string MainDialogServicesFacet::ProductStatusLine()
{
    return std::string("Klangor v ") + kProgramVersionText + " \xC2\xA9 Orvo Software";
}

void MainDialogServicesFacet::SetWindowTitle()
{
    // A window without a title has no name in the desktop's window list and
    // switcher: without a project it is named after the program.
    const std::string title = WindowTitleOf(*project_.GetProject());
    window_.SetTitle(title.empty() ? MainDialogFrameFacet::IdleCaption() : title.c_str());
    if (window_.statusBar.Exists())
        window_.statusBar.SetPartText(ProductStatusLine().c_str(), 0);
    if (window_.view && startScreen_.startScreenView && refresh_.Answers().HasStartScreenWindow())
        LResizable::FitToScreen(&window_, &window_);
}

KRFileWindow* MainDialogServicesFacet::FindFileWindowByCacheId(uint16_t cacheId)
{
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (const auto& w : container->windows) {
            if (!w || w->closing)
                continue;
            // Exactly the whole cache: one segment from its first frame.
            const LCutListAudio::Segments& segments = GetDocumentCutList(w->Document())->GetSegments();
            if (segments.size() == 1 && segments.front().offset == 0 && segments.front().id == cacheId)
                return w.get();
        }
    return nullptr;
}

int MainDialogServicesFacet::RefreshSpeechOverlays(uint16_t cacheId)
{
    // The overlay's own test (the feature and "Settings"/"SpeechAnalysis"),
    // not the refresh's seam, which answers no until the speech menu lands.
    if (!::IsSpeechAnalysisShown())
        return 0;
    int refreshed = 0;
    // The window the Navigate Speech window works on keeps the phrases it draws.
    const KRSpeechToTextDlg* navigator = speech_.SpeechNavigator();
    const KRFileWindow* navigated = navigator && navigator->view ? navigator->ShownFileWindow() : nullptr;
    for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
        for (const auto& w : container->windows) {
            // A window a take is growing in is refreshed when the take ends.
            if (!w || w->closing || !w->Document() || w->recording || w.get() == navigated)
                continue;
            const LCutListAudio::Segments& segments = w->Document()->sound.GetSegments();
            if (segments.empty() || segments.front().id != cacheId)
                continue;
            if (SpeechOverlay* overlay = w->mainView.speech.get()) {
                overlay->StartAnalysis();
                ++refreshed;
            }
        }
    documents_.UnlockFileWindowList();
    return refreshed;
}

bool MainDialogServicesFacet::ShowSiblingProductSuggestion()
{
    // The multitrack program is a desktop application of another system
    // (related_programs.h): on its runs there is nothing to launch or open,
    // so no message bar is shown.
    return IsSiblingSuggestionRun(ReadSettingInt("Settings", "Runs", 0));
}
