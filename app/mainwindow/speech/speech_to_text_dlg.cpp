#include "app/mainwindow/speech/speech_to_text_dlg.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/stream/sound_source.h"
#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/time_text.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/speech_overlay.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/meters/cursor_position.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kRunningText = "Speech to Text Conversion Continuing...";
constexpr const char* kRunningSystemText = "Speech to Text Conversion Continuing... (system engine)";

// The UTF-8 length of the character at s[i]; *units: the UTF-16 units it
// takes (a surrogate pair counts as one character of four bytes).
uint64_t Utf8BytesAt(const std::u16string& s, size_t i, size_t* units)
{
    const char16_t c = s[i];
    *units = 1;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {
        *units = 2;
        return 4;
    }
    return 3;
}

// Bytes of the first units UTF-16 units of s.
uint64_t BytesOfUnits(const std::u16string& s, size_t units)
{
    uint64_t bytes = 0;
    size_t step = 1;
    for (size_t i = 0; i < units && i < s.size(); i += step)
        bytes += Utf8BytesAt(s, i, &step);
    return bytes;
}

// The UTF-16 index of a byte offset (a byte inside a character rounds up to
// its end).
size_t UnitsOfBytes(const std::u16string& s, uint64_t bytes)
{
    uint64_t b = 0;
    size_t i = 0, step = 1;
    for (; i < s.size() && b < bytes; i += step)
        b += Utf8BytesAt(s, i, &step);
    return i;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

struct ButtonRow
{
    int32_t id;
    const char* text;
};

constexpr ButtonRow kButtons[] = {
    {kSttSearch, "Search"},     {kSttReplace, "Replace"}, {kSttRemoveFillers, "Remove filler words"},
    {kSttStart, "Start"},       {kSttStop, "Stop"},       {kSttSettings, "Settings..."},
    {kSttHelp, "Help"},
};

constexpr ButtonRow kLabels[] = {
    {kSttSearchLabel, "Search Keyword:"},
    {kSttReplaceLabel, "Replace selection with:"},
    {kSttStartLabel, "Start time:"},
    {kSttEndLabel, "End time:"},
};

const LKeyToCommandMap kMenuKeys[] = {
    {LKey::Raw('X' | kLKeyCommand), kSttMenuCut},
    {LKey::Raw('C' | kLKeyCommand), kSttMenuCopy},
    {LKey::Raw('V' | kLKeyOption), kSttMenuPaste},
    {LKey::Raw(uint32_t(0x33) << 24 | kLKeyCommand), kSttMenuDelete},
};

} // namespace

KRSpeechToTextDlg::KRSpeechToTextDlg(KRFileWindow* window, const LCutListAudio* sound)
    : editList(sound), fileWindow(window)
{
    worker.audioClipboard.SetFormat(44100, 1);
    speechAnalyzerFeature = [] { return IsSpeechAnalyzerFeatureOn(); };
}

KRSpeechToTextDlg::~KRSpeechToTextDlg()
{
    // Teardown runs as this class while the members still stand.
    if (view)
        DestroyWindow();
    worker.listener.store(nullptr);
    if (frame && frame->child == this)
        frame->child = nullptr;
}

bool KRSpeechToTextDlg::HasInWaveButton() const
{
    return inWaveButton_;
}

void KRSpeechToTextDlg::Create()
{
    platform::View* v = view.get();
    statusBar.Create(v);
    const int edges[5] = {1, 2, 3, 4, -1}; // OnSize places them
    statusBar.SetParts(5, edges);
    statusBar.SetProgressPart(3, -1);

    background.kind = kBackgroundColour;
    GetDarkBackgroundColour(&background.colour);
    AttachBackgroundPainter(&background, this);

    LEditFlags flags;
    flags.border = 1;
    flags.verticalScroller = 1;
    LEditView::Create(this, kSttText, flags, 0, 0, 100, 100);
    if (LCocoaEditViewImpl* text = LEditView::Find(v, kSttText)) {
        text->leftMargin = text->rightMargin = kSttTextMargin;
        platform::ControlChanged(text);
    }
    LTextInput::SetCommand(this, kSttText, &kCommandKeyDoubleClick, kSttTextDoubleClick);
    LTextInput::SetCommand(this, kSttText, &kCommandKeySelChange, kSttTextSelection);
    LTextInput::SetCommand(this, kSttText, &kCommandKeyRightClick, kSttTextRightClick);
    LSeparator::Create(this, kSttSeparator);
    LTextStaticStyle right;
    right.alignment = 2;
    for (const ButtonRow& l : kLabels)
        LTextStatic::CreateStyled(this, l.id, l.text, right);
    for (int32_t id : {kSttKeyword, kSttReplacement, kSttStartTime, kSttEndTime})
        LTextInput::Create(this, id, 0);
    for (const ButtonRow& b : kButtons)
        LButton::CreateCoolButton(this, b.id, b.text);
    inWaveButton_ = speechAnalyzerFeature && speechAnalyzerFeature();
    if (inWaveButton_)
        LButton::CreateCoolButton(this, kSttInWave, "Speech to Text in Wave Window");

    if (frame) {
        const int w = RoundHalfAwayFromZero(150 * charWidthPixels),
                  h = RoundHalfAwayFromZero(15 * charHeightPixels);
        if (frame->nsWindow)
            frame->SetMinimumSize(w, h);
        RestoreFramePlacement(kSttPlacementKey, w, h);
    }
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
    keys_.owner = this;
    keys_.window = this;
    keys_.view = v;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(v))
        base->SetKeyHandler(&keys_);
    StartRecognition(true);
}

void KRSpeechToTextDlg::OnDestroy()
{
    if (destroying)
        return;
    destroying = true;
    // Every path back to this window is cut before the wait below runs
    // main-thread work: notices, display passes and keys reach nothing.
    worker.listener.store(nullptr);
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()); base && base->KeyHandler() == &keys_)
        base->SetKeyHandler(nullptr);
    Stop();
    worker.SetPriority(kThreadPriorityHigh);
    if (worker.IsRunning()) {
        Hide();
        while (worker.IsRunning())
            RunLoopWaitUntil([this] { return !worker.IsRunning(); }, 1000);
    }
    if (frame && frame->nsWindow)
        frame->SavePlacement(kSttPlacementKey);
    statusBar.Destroy();
    AttachBackgroundPainter(nullptr, this);
    LMDIWindow::OnDestroy();
}

void KRSpeechToTextDlg::OnSize(int W, int H)
{
    if (!view || !statusBar.Exists())
        return;
    const double cwf = charWidthPixels, chf = charHeightPixels;
    const int cw = RoundHalfAwayFromZero(cwf);
    const int rowH = RoundHalfAwayFromZero(2 * chf);
    const int w = W;
    const int edges[5] = {std::max(LControl::MeasureTextWidth(this, 0, kRunningText) + cw, w / 3),
                          3 * w / 4 - RoundHalfAwayFromZero(8 * cwf), 3 * w / 4, w, -1};
    statusBar.SetParts(5, edges);
    int h = H;
    LStatusBar::PositionInWindow(view.get(), &W, &h);

    const int listH = h - 3 * rowH - 2 * RoundHalfAwayFromZero(chf);
    MoveControl(this, kSttText, 0, 0, w, std::max(0, listH));
    // The editor fills its scroller's content area; it does not follow the
    // scroller by itself.
    if (auto* scroller = dynamic_cast<LCustomCocoaScrollView*>(LControl::Find(view.get(), kSttText)))
        if (platform::View* editor = scroller->DocumentView()) {
            const platform::Size content = scroller->ContentSize();
            const platform::Rect now = editor->Frame();
            if (now.width != content.width || now.height != content.height)
                editor->SetFrame({0, 0, content.width, content.height});
        }
    MoveControl(this, kSttSeparator, 0, listH + cw, w, 2);

    const int L = LControl::MeasureTextWidth(this, 0, "Replace selection with:") + cw;
    const int y1 = listH + 2 * cw;
    const int c10 = RoundHalfAwayFromZero(10 * cwf), c13 = RoundHalfAwayFromZero(13 * cwf),
              c20 = RoundHalfAwayFromZero(20 * cwf);
    const int E = w - 6 * cw - L - c20 - 2 * (c13 + c10);
    int x = 0;
    MoveControl(this, kSttReplaceLabel, x, y1, L, rowH);
    x = L + cw;
    MoveControl(this, kSttReplacement, x, y1, E, rowH);
    x += E + cw;
    MoveControl(this, kSttStartLabel, x, y1, c10, rowH);
    x += c10 + cw;
    MoveControl(this, kSttStartTime, x, y1, c13, rowH);
    x += c13 + cw;
    MoveControl(this, kSttEndLabel, x, y1, c10, rowH);
    x += c10 + cw;
    MoveControl(this, kSttEndTime, x, y1, c13, rowH);
    x += c13 + cw;
    MoveControl(this, kSttReplace, x, y1, c20, rowH);

    const int y2 = y1 + rowH + cw;
    const int k = HasInWaveButton() ? 1 : 0;
    const int B = (w - (k + 4) * cw) / (k + 5);
    MoveControl(this, kSttSearchLabel, 0, y2, L, rowH);
    const int keywordW = w - L - 2 * cw - B;
    MoveControl(this, kSttKeyword, L + cw, y2, keywordW, rowH);
    MoveControl(this, kSttSearch, w - B, y2, B, rowH);

    const int y3 = y2 + rowH + cw;
    int i = 0;
    for (int32_t id : {kSttStart, kSttStop, kSttSettings, kSttRemoveFillers, kSttInWave}) {
        if (id == kSttInWave && !k)
            continue;
        MoveControl(this, id, i * (B + cw), y3, B, rowH);
        ++i;
    }
    const int helpX = i * (B + cw);
    MoveControl(this, kSttHelp, helpX, y3, std::max(0, w - helpX), rowH);
}

void KRSpeechToTextDlg::UpdateControls()
{
    if (!view)
        return;
    const bool idle = state != kSttRunning;
    LControl::Enable(this, kSttStart, idle);
    LControl::Enable(this, kSttSearch, idle);
    LControl::Enable(this, kSttRemoveFillers, idle);
    LControl::Enable(this, kSttStop, !idle);
    LControl::Enable(this, kSttSettings, idle && runSettingsDialog != nullptr);
}

void KRSpeechToTextDlg::Post(int32_t id, int64_t p1, int64_t p2)
{
    if (frame && frame->host && frame->host->view)
        SendInterWinMessage(frame->host->view.get(), id, p1, p2);
}

void KRSpeechToTextDlg::OnActivate()
{
    Post(kSttActivatedMessage, 0, 0);
}

void KRSpeechToTextDlg::OnDeactivate()
{
    Post(kSttDeactivatedMessage, 0, 0);
}

void KRSpeechToTextDlg::RequestClose()
{
    Stop();
    Post(kSttCloseMessage, 0, 0);
}

void KRSpeechToTextDlg::EndDialog(int)
{
    RequestClose();
}

void KRSpeechToTextDlg::ShowHelp()
{
    OpenHelpTopic("navigatespeech");
}

// Recognition and display ---------------------------------------------------------

void KRSpeechToTextDlg::StartRecognition(bool inWave)
{
    firstOverlayPhrase = true;
    showInWave = inWave;
    phraseCount = 0;
    phrasesShown = 0;
    lastKeyword.clear();
    selectionStart = selectionEnd = 0;
    progress = 0.01;
    rebuild = false;
    if (LCocoaEditViewImpl* text = LEditView::Find(view.get(), kSttText))
        text->setText("");
    state = kSttRunning;
    // Restart writes the engine back, stops a run in progress and waits for it.
    worker.Restart(editList, this, kThreadPriorityNormal);
    UpdateControls();
    ShowStatus();
}

void KRSpeechToTextDlg::Stop()
{
    if (state != kSttRunning)
        return;
    state = kSttStopped;
    UpdateControls();
    ShowStatus();
    if (worker.IsRunning())
        worker.Stop();
}

void KRSpeechToTextDlg::PhraseAdded(const char*, int64_t, int64_t)
{
    if (destroying)
        return;
    phraseCount += 1;
    ShowNewPhrases();
}

void KRSpeechToTextDlg::RecognitionFinished()
{
    if (destroying)
        return;
    state = kSttFinished;
    ShowNewPhrases();
    // The last phrases may come with the end: showing them leaves the
    // buttons as they were while running.
    UpdateControls();
}

void KRSpeechToTextDlg::RecognitionEnded()
{
    if (destroying)
        return;
    state = kSttEnded;
    ShowNewPhrases();
    // The last phrases may come with the end: showing them leaves the
    // buttons as they were while running.
    UpdateControls();
}

void KRSpeechToTextDlg::ShowNewPhrases()
{
    if (displaying || destroying || !view)
        return;
    displaying = true;
    LCocoaEditViewImpl* text = LEditView::Find(view.get(), kSttText);
    if (rebuild.exchange(false)) {
        if (text)
            text->setText("");
        phrasesShown = 0;
        // The wave's phrases are drawn again from the first one too: those
        // already there go, or each would be drawn twice.
        firstOverlayPhrase = true;
    }
    const int64_t totalMs = editList ? SoundLengthMs(*editList) : 0;
    bool shownAny = false;
    for (;;) {
        std::string phraseText;
        int64_t start = 0, length = 0;
        bool exists = false;
        {
            LLockGuard guard(worker.PhrasesLock());
            const uint64_t target = std::max<uint64_t>(worker.Phrases()->Count(), phraseCount);
            if (phrasesShown >= target)
                break;
            phrasesShown += 1;
            if (const KRSpeechPhrase* p = worker.Phrases()->At(phrasesShown)) {
                exists = true;
                phraseText.assign(p->text.Text() ? p->text.Text() : "", p->text.Length());
                start = p->start;
                length = p->length;
            }
        }
        if (!exists)
            continue;
        shownAny = true;
        if (text) {
            const size_t s = text->SelectionStart(), e = text->SelectionEnd();
            const std::u16string add = platform::ToUtf16(phraseText + " ");
            text->ReplaceText(text->Length(), 0, add);
            text->SetSelection(s, e);
        }
        ShowPhraseInWave(phraseText, start, length);
        const double p = totalMs > 0 ? double(start + length) / double(totalMs) : 0.0;
        progress = p > 0.01 ? std::min(p, 1.0) : 0.01;
        ShowStatus();
    }
    if (!shownAny) {
        UpdateControls();
        ShowStatus();
    }
    displaying = false;
}

void KRSpeechToTextDlg::ShowPhraseInWave(const std::string& text, int64_t startMs, int64_t lengthMs)
{
    if (!showInWave || !fileWindow || fileWindow->closing || !speechAnalyzerFeature || !speechAnalyzerFeature())
        return;
    SpeechOverlay* overlay = fileWindow->mainView.speech.get();
    if (!overlay)
        return;
    if (firstOverlayPhrase) {
        // The analyzer's words give way to the recognised phrases.
        overlay->loader.StopAndWait();
        overlay->ClearResults();
        firstOverlayPhrase = false;
    }
    if (text.empty())
        return;
    const int32_t rate = overlay->rate;
    const int64_t a = rate < 1 ? 0 : MillisecondsToFrames(startMs, rate);
    const int64_t b = rate < 1 ? 0 : MillisecondsToFrames(startMs + lengthMs, rate);
    auto* node = new TranscriptSegment;
    node->start = a;
    node->length = b - a;
    node->text.Assign(text.c_str());
    SplitTranscriptSegment(node);
    InsertTranscriptSegment(overlay->listState > kSpeechListReplacing ? &overlay->shown : &overlay->pending, node);
    if (overlay->view && overlay->view->speechAnalysisShown && overlay->view->view &&
        !overlay->view->view->IsHiddenOrHasHiddenAncestor()) {
        fileWindow->speechRedrawPending = true;
        if (frame && frame->host && frame->host->view)
            Post(kSttRedrawMessage, 0, 0);
        else
            overlay->view->Redraw(); // no main window to ask
    }
}

const char* KRSpeechToTextDlg::StatusText(int part) const
{
    return statusBar.Exists() && part < statusBar.PartCount() ? statusBar.GetText(part) : "";
}

void KRSpeechToTextDlg::ShowStatus()
{
    if (!statusBar.Exists())
        return;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%d%%", int(progress * 100));
    // The system engine is named when it stood in for the neural one.
    const bool system = worker.systemStoodIn.load();
    switch (state) {
    case kSttRunning:
        statusBar.SetPartText(system ? kRunningSystemText : kRunningText, 0);
        statusBar.SetPartText(percent, 2);
        statusBar.SetProgress(progress);
        break;
    case kSttFinished:
        statusBar.SetPartText(system ? "Speech to Text Conversion Finished (system engine)."
                                     : "Speech to Text Conversion Finished.",
                              0);
        statusBar.SetPartText("100%", 2);
        statusBar.SetProgress(1.0);
        break;
    case kSttEnded:
        statusBar.SetPartText(phraseCount == 0 ? (system ? "Speech to Text Conversion Failed (system engine)."
                                                         : "Speech to Text Conversion Failed.")
                              : system         ? "Speech to Text Conversion Finished (system engine)."
                                               : "Speech to Text Conversion Finished.",
                              0);
        statusBar.SetPartText("", 2);
        statusBar.SetProgress(1.0);
        break;
    default:
        statusBar.SetPartText("Speech to Text Conversion Stopped.", 0);
        statusBar.SetPartText(percent, 2);
        statusBar.SetProgress(progress);
        break;
    }
    ShowStatusHint();
}

void KRSpeechToTextDlg::ShowStatusHint()
{
    LCocoaEditViewImpl* text = LEditView::Find(view.get(), kSttText);
    const char* hint = "";
    if (text && text->Length() > 0)
        hint = "Double Click or Select to Navigate";
    else if (state == kSttFinished)
        hint = "Speech-Engine Couldn't Recognize any Text";
    statusBar.SetPartText(hint, 1);
}

// Text helpers --------------------------------------------------------------------

std::string KRSpeechToTextDlg::Text() const
{
    LCocoaEditViewImpl* text = view ? LEditView::Find(view.get(), kSttText) : nullptr;
    return text ? platform::ToUtf8(text->Text16()) : std::string();
}

void KRSpeechToTextDlg::GetSelection(uint64_t* a, uint64_t* b) const
{
    *a = *b = 0;
    LCocoaEditViewImpl* text = view ? LEditView::Find(view.get(), kSttText) : nullptr;
    if (!text)
        return;
    *a = BytesOfUnits(text->Text16(), text->SelectionStart());
    *b = BytesOfUnits(text->Text16(), text->SelectionEnd());
}

void KRSpeechToTextDlg::SetSelection(uint64_t a, uint64_t b)
{
    LCocoaEditViewImpl* text = view ? LEditView::Find(view.get(), kSttText) : nullptr;
    if (!text)
        return;
    text->SetSelection(UnitsOfBytes(text->Text16(), a), UnitsOfBytes(text->Text16(), b));
}

void KRSpeechToTextDlg::ReplaceSelectedText(const std::string& utf8)
{
    LCocoaEditViewImpl* text = view ? LEditView::Find(view.get(), kSttText) : nullptr;
    if (!text)
        return;
    const size_t s = text->SelectionStart(), e = text->SelectionEnd();
    const std::u16string with = platform::ToUtf16(utf8);
    text->ReplaceText(s, e - s, with);
    text->SetSelection(s + with.size(), s + with.size());
}

KRSpeechPhraseList* KRSpeechToTextDlg::IdlePhrases()
{
    if (worker.IsRunning())
        return nullptr;
    return worker.Phrases();
}

int64_t KRSpeechToTextDlg::MsToFrames(int64_t ms) const
{
    const int32_t rate = editList ? editList->GetRate() : 0;
    return rate < 1 ? 0 : MillisecondsToFrames(ms, rate);
}

// Commands ------------------------------------------------------------------------

void KRSpeechToTextDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kSttStart:
        StartRecognition(true);
        return;
    case kSttSearch:
        Search();
        return;
    case kSttSettings:
        RunSettings();
        return;
    case kSttHelp:
        ShowHelp();
        return;
    case kSttStop:
        Stop();
        return;
    case kSttInWave:
        Post(kSttInWaveMessage, 0, 0);
        return;
    case kSttReplace:
        ReplaceSelection();
        return;
    case kSttMenuSelectPhrase:
    case kSttMenuUpdateTiming:
    case kSttTextDoubleClick:
        SelectWholePhrase();
        return;
    case kSttMenuCopy:
        CopyPhrases();
        return;
    case kSttMenuCut:
        CutPhrases();
        return;
    case kSttMenuPaste:
        PastePhrases();
        return;
    case kSttMenuDelete:
        DeletePhrases();
        return;
    case kSttRemoveFillers:
    case kSttMenuRemoveFillers:
        Post(kSttRemoveFillersMessage, 0, 0);
        return;
    case kSttTextSelection:
        SyncAudioSelection();
        return;
    case kSttTextRightClick:
        ShowContextMenu();
        return;
    default:
        LWindow::OnCommand(command, extra);
        return;
    }
}

bool KRSpeechToTextDlg::OnKeyDown(LKey key)
{
    if (destroying)
        return false;
    const uint32_t mods = key.code & kLKeyModifierMask;
    const uint16_t ch = key.Character();
    const bool keyOnly = key.code > 0xFFFFFF;
    auto letter = [&](char c) { return !keyOnly && (ch == uint16_t(c) || ch == uint16_t(c - 'A' + 'a')); };
    if (mods == kLKeyCommand && letter('C'))
        CopyPhrases();
    else if (mods == kLKeyCommand && letter('X'))
        CutPhrases();
    else if (mods == kLKeyOption && letter('V'))
        PastePhrases();
    else if (mods == kLKeyCommand && keyOnly && key.KeyCode() == 0x33)
        DeletePhrases();
    else if (mods == kLKeyCommand && letter('F')) {
        LControl::SetFocus(this, kSttKeyword);
        LTextField::SelectAllText(this, kSttKeyword);
    } else if (mods == 0 && keyOnly && (key.KeyCode() == 0x24 || key.KeyCode() == 0x63))
        Search();
    else if (mods == kLKeyCommand && letter('A')) {
        // Consumed: the whole text is no phrase selection.
    } else
        return false;
    UpdateControls();
    return true;
}

void KRSpeechToTextDlg::SyncAudioSelection()
{
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    KRSpeechPhraseList* list = worker.Phrases();
    if (a != b) {
        if (!list || !editList)
            return;
        int64_t s = 0, e = 0;
        {
            LLockGuard guard(worker.PhrasesLock());
            if (!PhraseTimeAt(list, a, &s) || !PhraseTimeAt(list, b, &e))
                return;
        }
        e = std::min(e, SoundLengthMs(*editList));
        selectionStart = MsToFrames(s);
        selectionEnd = MsToFrames(e);
    } else {
        if (worker.IsRunning() || displaying)
            return;
        int64_t t = 0;
        if (!list || !PhraseTimeAt(list, a, &t))
            return;
        selectionStart = selectionEnd = MsToFrames(t);
    }
    Post(kSttSelectMessage, selectionStart, selectionEnd);
}

void KRSpeechToTextDlg::SelectWholePhrase()
{
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    int64_t start = 0, length = 0;
    uint64_t offset = 0, textLength = 0;
    {
        LLockGuard guard(worker.PhrasesLock());
        if (!FindPhraseAt(worker.Phrases(), a, &start, &offset, &textLength, &length))
            return;
    }
    const uint64_t first = a >= offset ? a - offset : 0;
    SetSelection(first, first + textLength);
    // A selection set here raises no change notice: the audio follows now.
    SyncAudioSelection();
}

size_t KRSpeechToTextDlg::FindKeyword(const std::string& keyword, size_t from) const
{
    const std::string text = LowerAscii(Text());
    return from > text.size() ? std::string::npos : text.find(keyword, from);
}

void KRSpeechToTextDlg::Search()
{
    if (platform::View* button = LControl::Find(view.get(), kSttSearch); !button || !button->IsEnabled())
        return;
    char buffer[260] = {};
    LTextField::GetText(this, kSttKeyword, buffer, sizeof buffer);
    const std::string keyword = LowerAscii(buffer);
    if (keyword.empty()) {
        lastKeyword.clear();
        return;
    }
    const bool continuing = keyword == lastKeyword;
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    size_t at = FindKeyword(keyword, continuing ? size_t(b) : 0);
    if (at == std::string::npos) {
        SetSelection(0, 0);
        if (continuing && lastSearchFound)
            at = FindKeyword(keyword, 0);
    }
    char status[300];
    if (at != std::string::npos) {
        std::snprintf(status, sizeof status, "'%s' Found", keyword.c_str());
        SetSelection(at, at + keyword.size());
        lastSearchFound = true;
    } else {
        std::snprintf(status, sizeof status, "'%s' Not Found", keyword.c_str());
        lastSearchFound = false;
    }
    if (statusBar.Exists())
        statusBar.SetPartText(status, 0);
    lastKeyword = keyword;
    SyncAudioSelection();
}

void KRSpeechToTextDlg::CopyPhrases()
{
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    if (a == b)
        return;
    if (KRSpeechPhraseList* list = IdlePhrases()) {
        CopyPhrasesToClipboard(list, std::min(a, b), std::max(a, b));
        if (editList)
            CopyClipboardAudio(list, *editList, &worker.audioClipboard);
    }
    Post(kSttCopyMessage, 0, 0);
}

void KRSpeechToTextDlg::CutPhrases()
{
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    if (a == b)
        return;
    KRSpeechPhraseList* list = IdlePhrases();
    const uint64_t textLength = Text().size();
    if (ExtendSelectionToSeparators(list, textLength, &a, &b))
        SetSelection(a, b);
    if (list && a < b) {
        RemovePhraseText(list, a, b, true);
        if (editList)
            CopyClipboardAudio(list, *editList, &worker.audioClipboard);
    }
    Post(kSttCutMessage, 0, 0);
    ReplaceSelectedText(a > 0 && b < textLength ? " " : "");
}

void KRSpeechToTextDlg::DeletePhrases()
{
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    if (a == b)
        return;
    KRSpeechPhraseList* list = IdlePhrases();
    const uint64_t textLength = Text().size();
    if (ExtendSelectionToSeparators(list, textLength, &a, &b))
        SetSelection(a, b);
    if (list && a < b)
        RemovePhraseText(list, a, b, false);
    Post(kSttDeleteMessage, 0, 0);
    ReplaceSelectedText(a > 0 && b < textLength ? " " : "");
}

void KRSpeechToTextDlg::SplitPhraseAtCaret()
{
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    KRSpeechPhraseList* list = IdlePhrases();
    if (a != b || !list)
        return;
    const uint32_t c = PhraseOffsetAt(list, a);
    if (c == 0 || c == kNoPhraseOffset)
        return;
    SplitPhraseAt(list, a);
    ReplaceSelectedText(" ");
}

void KRSpeechToTextDlg::PastePhrases()
{
    KRSpeechPhraseList* list = IdlePhrases();
    if (!list || !list->clipboard)
        return;
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    if (a != b)
        DeletePhrases();
    else
        SplitPhraseAtCaret();
    uint64_t s = 0, e = 0;
    GetSelection(&s, &e);
    const uint32_t cs = PhraseOffsetAt(list, s), ce = PhraseOffsetAt(list, e);
    std::string joined;
    KRSpeechPhrase* copies = nullptr;
    KRSpeechPhrase** tail = &copies;
    for (const KRSpeechPhrase* p = list->clipboard; p; p = p->next) {
        const std::string t(p->text.Text() ? p->text.Text() : "", p->text.Length());
        if (p != list->clipboard)
            joined += " ";
        joined += t;
        *tail = NewSpeechPhrase(t.c_str(), p->start, p->length);
        tail = &(*tail)->next;
    }
    InsertPhrasesAt(list, s, copies);
    bool cleared = false;
    CopyAudioToClipboard(&cleared, worker.audioClipboard);
    Post(kSttPasteMessage, 0, 0);
    const uint64_t textLength = Text().size();
    std::string inserted;
    if (cs != 0)
        inserted += " ";
    inserted += joined;
    if (ce != kNoPhraseOffset && s < textLength)
        inserted += " ";
    ReplaceSelectedText(inserted);
}

void KRSpeechToTextDlg::ReplaceSelection()
{
    std::string replacement;
    LTextField::GetTextLong(this, kSttReplacement, &replacement);
    char buffer[260] = {};
    int64_t startMs = 0, endMs = 0;
    ParseTimeMs(&startMs, LTextField::GetText(this, kSttStartTime, buffer, sizeof buffer));
    ParseTimeMs(&endMs, LTextField::GetText(this, kSttEndTime, buffer, sizeof buffer));
    uint64_t a = 0, b = 0;
    GetSelection(&a, &b);
    if (a != b)
        DeletePhrases();
    else
        SplitPhraseAtCaret();
    uint64_t s = 0, e = 0;
    GetSelection(&s, &e);
    const uint64_t textLength = Text().size();
    std::string inserted;
    if (KRSpeechPhraseList* list = IdlePhrases()) {
        const uint32_t cs = PhraseOffsetAt(list, s), ce = PhraseOffsetAt(list, e);
        InsertPhrasesAt(list, s, NewSpeechPhrase(replacement.c_str(), startMs, endMs - startMs));
        if (cs != 0)
            inserted += " ";
        inserted += replacement;
        if (ce != kNoPhraseOffset && e < textLength)
            inserted += " ";
    } else {
        inserted = replacement;
        if (e < textLength)
            inserted += " ";
    }
    ReplaceSelectedText(inserted);
}

void KRSpeechToTextDlg::RunSettings()
{
    if (!runSettingsDialog)
        return;
    struct Snapshot
    {
        int32_t engine, engineAgain;
        bool neural;
        bool operator==(const Snapshot& o) const
        {
            return engine == o.engine && engineAgain == o.engineAgain && neural == o.neural;
        }
    };
    auto take = [] {
        char ml[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "", ml);
        const int32_t engine = ReadSettingInt("SpeechCommand", "Engine", 0);
        return Snapshot{engine, engine, ml[0] != '0'};
    };
    const Snapshot before = take();
    if (!runSettingsDialog(*this))
        return;
    if (take() == before)
        return;
    if (IsFeatureVariantOn("QUii"))
        StartRecognition(true);
}

void KRSpeechToTextDlg::ShowContextMenu()
{
    LMenu holder;
    holder.window = this;
    holder.keys = kMenuKeys;
    holder.keyCount = sizeof kMenuKeys / sizeof kMenuKeys[0];
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    holder.menu = menu.get();
    const ButtonRow items[] = {
        {kSttMenuSelectPhrase, "Select whole phrase"}, {kSttMenuUpdateTiming, "Update audio timing"},
        {kSttMenuCopy, "Copy"},                         {kSttMenuCut, "Cut"},
        {kSttMenuPaste, "Paste"},                       {kSttMenuDelete, "Delete"},
        {kSttMenuRemoveFillers, "Remove filler words"},
    };
    for (const ButtonRow& item : items) {
        const LKeyToCommandMap* key = FindShortcutForCommand(kMenuKeys, holder.keyCount, item.id);
        LMenu::AddCommandWithShortcut(&holder, item.id, item.text, key ? key->key : LKey());
    }
    LPoint at;
    GetCursorPos(&at);
    LMenu::TrackPopup(&holder, this, nullptr, true, at.x, at.y);
}
