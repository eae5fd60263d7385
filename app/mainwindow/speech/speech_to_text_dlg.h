#pragma once

// The Navigate Speech window: the recognised phrases of one file window as
// one text that is searched and edited, with the audio following the text.
// The worker recognises in the background; each notice from it runs a
// display pass that appends the new phrases. Edits go to the main window as
// messages to the frame's host, which changes the audio with its own
// clipboard commands.

#include "app/mainwindow/speech/speech_worker.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/frames/mdi_window.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/paint/background_painter.h"

#include <cstdint>
#include <functional>
#include <string>

class KRFileWindow;

// Controls.
enum : int32_t
{
    kSttStart = 1002,
    kSttSeparator = 1003,
    kSttSearchLabel = 1006,
    kSttKeyword = 1007,
    kSttSearch = 1008,
    kSttSettings = 1009,
    kSttHelp = 1010,
    kSttStop = 1011,
    kSttText = 1012,
    kSttInWave = 1013,
    kSttReplaceLabel = 1014,
    kSttReplacement = 1015,
    kSttStartLabel = 1016,
    kSttStartTime = 1017,
    kSttEndLabel = 1018,
    kSttEndTime = 1019,
    kSttReplace = 1020,
    kSttMenuSelectPhrase = 1021,
    kSttMenuUpdateTiming = 1022,
    kSttMenuCopy = 1023,
    kSttMenuCut = 1024,
    kSttMenuPaste = 1025,
    kSttMenuDelete = 1026,
    kSttRemoveFillers = 1027,
    kSttMenuRemoveFillers = 1028,
    kSttTextDoubleClick = 2000,
    kSttTextSelection = 2001,
    kSttTextRightClick = 2002,
};

// Blank pixels left and right of the phrase text.
constexpr int kSttTextMargin = 6;

// Messages to the host (the main window).
enum : int32_t
{
    kSttCloseMessage = 53,
    kSttSelectMessage = 55, // p1, p2: the selection in frames
    kSttCopyMessage = 69,
    kSttActivatedMessage = 80,
    kSttDeactivatedMessage = 81,
    kSttCutMessage = 134,
    kSttPasteMessage = 147,
    kSttDeleteMessage = 151,
    kSttLayoutMessage = 226,
    kSttInWaveMessage = 810,
    kSttRemoveFillersMessage = 908,
    // New phrases over the wave: redraw it if still pending. Not 906, which
    // the main window already gives the Join/Mix button.
    kSttRedrawMessage = 909,
};

enum : int32_t
{
    kSttRunning = 0,
    kSttFinished = 1,
    kSttEnded = 2,
    kSttStopped = 3,
};

inline constexpr const char* kSttPlacementKey = "STTDlg";

class KRSpeechToTextDlg : public LMDIWindow, public KRSpeechToTextListener
{
public:
    // The file window shown (may be null in a bare window) and its
    // document's edit list, which must outlive the window.
    KRSpeechToTextDlg(KRFileWindow* fileWindow, const LCutListAudio* editList);
    ~KRSpeechToTextDlg() override;

    void Create() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnCommand(int command, int extra) override;
    void UpdateControls() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void RequestClose() override;
    void EndDialog(int code) override;
    void ShowHelp() override;
    // The window's keys (its view's key handler and the main window's key
    // routing while this window is key); true when handled.
    bool OnKeyDown(LKey key);

    void PhraseAdded(const char* text, int64_t startMs, int64_t lengthMs) override;
    void RecognitionFinished() override;
    void RecognitionEnded() override;

    void StartRecognition(bool showInWave);
    void Stop();
    void ShowStatus();
    void ShowNewPhrases();

    // Editing (byte positions of the text).
    void SyncAudioSelection();
    void SelectWholePhrase();
    void Search();
    void CopyPhrases();
    void CutPhrases();
    void DeletePhrases();
    void PastePhrases();
    void ReplaceSelection();
    void SplitPhraseAtCaret();
    void RunSettings();
    void ShowContextMenu();

    // The text of 1012 in UTF-8 and its selection in bytes.
    std::string Text() const;
    void GetSelection(uint64_t* a, uint64_t* b) const;
    void SetSelection(uint64_t a, uint64_t b);
    // Replaces the selection with utf8 and leaves the caret after it.
    void ReplaceSelectedText(const std::string& utf8);
    const char* StatusText(int part) const;

    // The phrase list while the worker is idle; null while it runs.
    KRSpeechPhraseList* IdlePhrases();
    bool WorkerRunning() { return worker.IsRunning(); }

    KRFileWindow* ShownFileWindow() const { return fileWindow; }

    // The speech settings dialog; answers whether it ended with OK. Unset,
    // "Settings..." stays disabled.
    std::function<bool(KRSpeechToTextDlg&)> runSettingsDialog;
    // Whether the speech-analysis feature is on (button 1013, the overlay).
    std::function<bool()> speechAnalyzerFeature;

    bool displaying = false;
    LStatusBar statusBar;
    KRSpeechToTextWorker worker;
    const LCutListAudio* editList = nullptr;
    KRFileWindow* fileWindow = nullptr;
    int32_t state = kSttStopped;
    uint32_t phraseCount = 0;
    uint32_t phrasesShown = 0;
    std::string lastKeyword;
    bool lastSearchFound = false;
    int64_t selectionStart = 0, selectionEnd = 0;
    double progress = 0.01;
    bool firstOverlayPhrase = true;
    bool showInWave = false;
    bool destroying = false;
    // The window's own dark fill behind its controls.
    LBackgroundPainter background;

private:
    // The view's key handler: hands keys to OnKeyDown.
    struct Keys : LKeyHandler
    {
        KRSpeechToTextDlg* owner = nullptr;
        bool OnKeyDown(LKey key) override { return owner && owner->OnKeyDown(key); }
    };
    Keys keys_;
    void Post(int32_t id, int64_t p1, int64_t p2);
    bool HasInWaveButton() const;
    void ShowStatusHint();
    // The phrase over the file window's waveform (when shown there).
    void ShowPhraseInWave(const std::string& text, int64_t startMs, int64_t lengthMs);
    int64_t MsToFrames(int64_t ms) const;
    // Search from byte offset from; the found offset or npos.
    size_t FindKeyword(const std::string& keyword, size_t from) const;
    bool inWaveButton_ = false;
};
