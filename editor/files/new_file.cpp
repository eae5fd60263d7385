/*
 * Makes empty audio windows in the stored default format and joins several audio files into one
 * such window. The format dialog hands its answer on through settings: OK writes the default rate
 * and channels, and the window builder reads them back, so asking has to come before creating. The
 * New File command checks, creates and counts; the join runs the same two steps and then loads,
 * converts and pastes each entry into the window that has become active. Untitled names draw on
 * one process-wide counter, which moves on with each window built, even if the host refuses it.
 */
#include "editor/files/new_file.h"

#include "editor/files/file_command_host.h"
#include "editor/files/file_loader.h"
#include "editor/files/file_names.h"
#include "editor/files/open_file.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

uint32_t gUntitledCounter = 0;
// The colour value of the regions a joined playlist gets.
constexpr int32_t kPlaylistRegionColour = 137;

// Off when the setting is missing or empty. Just the first character is tested: "0" and "012" are
// off, "1" and "no" are on.
bool SettingOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && value[0] != '0';
}

void RecordNewFileFailure(const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmNew");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement is not scanned again. from must
    // not be empty, since an empty string is found at every position.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// An empty window of the default format, named from the untitled pattern
// and made unique among the open windows.
std::unique_ptr<KRFileWindow> MakeEmptyFileWindow(LFileCommandHost* host, bool wholeName)
{
    const NewFileFormat format = ReadNewFileFormat();
    LCutListAudio sound;
    sound.SetFormat(format.rate, format.channels);
    const std::string name = ExpandFileNameFormat(true, nullptr, 0);
    auto window = std::make_unique<KRFileWindow>(host->FileCommandWindow().CommandView(), name.c_str(), &sound);
    std::string unique;
    if (MakeUniqueFileName(&unique, name.c_str(), wholeName,
                           [host](const char* n) { return host->FileWindowList().FindWindowByFileName(n) != nullptr; }))
        window->Document()->path = unique;
    return window;
}

} // namespace

NewFileFormat ReadNewFileFormat()
{
    NewFileFormat format;
    const int32_t rate = ReadSettingInt("Settings", "DefaultSampleRate", 44100);
    if (rate >= kMinNewFileRate && rate <= kMaxNewFileRate)
        format.rate = rate;
    const int32_t channels = ReadSettingInt("Settings", "DefaultChannels", 2);
    // The range check comes before the narrowing: a stored 258 would become 2 as a uint8_t, but
    // here it is refused and the default stays. Rate and channels are judged separately, so 4000
    // with 6 reads as 44100 with 6.
    if (channels >= 1 && channels <= 8)
        format.channels = uint8_t(channels);
    return format;
}

bool PromptsNewFileFormat()
{
    return SettingOn("Settings", "PromptSampleAndChannels");
}

uint32_t GetUntitledCounter()
{
    return gUntitledCounter;
}

void SetUntitledCounter(uint32_t value)
{
    gUntitledCounter = value;
}

// Each placeholder needs both of its own percent signs. In May 2025 "%YYYY%%MM%" gives "202505",
// but "%YYYY%MM%" gives "2025MM%" because the year has used up the shared sign.
std::string ExpandFileNameFormat(bool increase, const char* pattern, uint32_t number)
{
    std::string text;
    if (pattern) {
        text = pattern;
    } else {
        LStringLongTemplate<char> stored;
        ReadSettingLongString(kSettingsCurrentUser, "Settings", "FileNameFormat", "Untitled_%autonumber%",
                              &stored);
        text = stored.IsEmpty() ? std::string() : std::string(stored.Text());
    }
    // With increase set, the number passed in is ignored. The name gets the value before the step:
    // a counter of 4 gives 4 and is left at 5. It moves even when the pattern has no %autonumber%.
    if (increase)
        number = gUntitledCounter++;
    const time_t now = time(nullptr);
    struct tm local
    {
    };
    localtime_r(&now, &local);
    char field[16];
    auto two = [&field](int v) {
        snprintf(field, sizeof field, "%02d", v);
        return std::string(field);
    };
    snprintf(field, sizeof field, "%04d", local.tm_year + 1900);
    const std::string year = field;
    snprintf(field, sizeof field, "%u", number);
    const std::string numberText = field;
    // Placeholders are replaced as whole words; any other '%' stays as typed.
    text = ReplaceAll(text, "%autonumber%", numberText);
    text = ReplaceAll(text, "%YYYY%", year);
    text = ReplaceAll(text, "%MM%", two(local.tm_mon + 1));
    text = ReplaceAll(text, "%DD%", two(local.tm_mday));
    text = ReplaceAll(text, "%HH%", two(local.tm_hour));
    text = ReplaceAll(text, "%MIN%", two(local.tm_min));
    text = ReplaceAll(text, "%SS%", two(local.tm_sec));
    // A name goes into one folder: no separators.
    for (char& c : text)
        if (c == '/')
            c = '_';
    // An empty pattern or an empty stored format ends here. With number 7 the name becomes
    // "Untitled_7".
    if (text.empty())
        text = "Untitled_" + numberText;
    return text;
}

// Right edges meet at x + 382 (203 + 179, 18 + 364, 282 + 100), which leaves 18 points in the 400
// wide dialog; the last row ends at 135 of its 151 points of height.
void LayoutNewFileControls(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kNewFileRateLabelId, "Sample Rate:", LTextStaticStyle{}, x + 18, y + 14,
                          179, 21);
    LComboBox::CreateAt(window, kNewFileRateComboId, x + 203, y + 14, 179);
    LTextStatic::CreateAt(window, kNewFileChannelsLabelId, "Channels:", LTextStaticStyle{}, x + 18, y + 46,
                          179, 21);
    LButton::StartRadioGroup(window);
    LButton::CreateRadioButton(window, kNewFileMonoId, "Mono (Single)", x + 203, y + 46, 179, 21);
    LButton::CreateRadioButton(window, kNewFileStereoId, "Stereo (Dual)", x + 203, y + 72, 179, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 98, 364);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 114, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Set Defaults", x + 282, y + 114, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 168, y + 114, 100, 21);
    if (window->view) {
        LButton::SetCancelKey(window->view.get());
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
    }
}

// strtol stops at the first character that is not part of the number, so "44100 Hz" reads as 44100
// but "44,100" reads as 44 and is refused. Numbers too large for a long are clamped and fail the
// range test. The rate stays 0 for result 1.
int ClassifyNewFileRate(const char* text, int32_t* rate)
{
    *rate = 0;
    while (*text == ' ')
        ++text;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (end == text || value < kMinNewFileRate || value > kMaxNewFileRate)
        return 1;
    *rate = int32_t(value);
    for (const char* item : kNewFileRates)
        if (atol(item) == value)
            return 0;
    return 2;
}

void NewFileDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    SetTitle(defaultsUse_ ? "Set Defaults" : "New File");
    LButton::SetText(v, kCmdOK, defaultsUse_ ? "Set Defaults" : "OK");
    for (const char* item : kNewFileRates)
        LComboBox::AddItem(v, kNewFileRateComboId, item);
    const NewFileFormat format = ReadNewFileFormat();
    char text[32];
    snprintf(text, sizeof text, "%d", format.rate);
    LComboBox::SetText(this, kNewFileRateComboId, text);
    // There are two choices here, so a stored count of 6 selects Stereo, and pressing OK then
    // stores 2.
    LButton::SetState(v, format.channels == 1 ? kNewFileMonoId : kNewFileStereoId, 1);
    LControl::SetFocus(this, kCmdOK);
}

bool NewFileDialog::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return false;
    char text[260] = {};
    LComboBox::GetText(v, kNewFileRateComboId, text);
    int32_t rate = 0;
    switch (ClassifyNewFileRate(text, &rate)) {
    case 1: {
        char message[260];
        FormatToBuffer(message, sizeof message, "Sample rates must be between %d and %d samples per second.",
                       kMinNewFileRate, kMaxNewFileRate);
        LMessageBox box(v, message, "Klangor");
        box.style = 0;
        box.Show();
        return false;
    }
    case 2: {
        char message[400];
        FormatToBuffer(message, sizeof message, "%s is not a common sample rate. Do you wish to proceed?",
                       text);
        LMessageBox box(v, message, "Uncommon Sample Rate");
        box.style = 0;
        strcpy(box.button1, "Proceed");
        strcpy(box.button2, "No");
        // Anything but the first button counts as No: nothing has been stored yet and the dialog
        // stays open.
        if (box.Show() != 1)
            return false;
        break;
    }
    default:
        break;
    }
    // The settings are the dialog's result. The caller learns just that OK was pressed, and
    // ReadNewFileFormat fetches these values when the window is made.
    WriteSettingInt("Settings", "DefaultSampleRate", rate);
    WriteSettingInt("Settings", "DefaultChannels", LButton::GetState(v, kNewFileMonoId) == 1 ? 1 : 2);
    return true;
}

void NewFileDialog::ShowHelp()
{
    OpenHelpTopic(defaultsUse_ ? "general" : "files");
}

bool RunNewFileDialog(platform::View* ownerView, bool defaultsUse)
{
    LDialogGenData record;
    SetDialogGenData(&record, kNewFileDialogWidth, kNewFileDialogHeight,
                     defaultsUse ? "Set Defaults" : "New File", true, LayoutNewFileControls);
    NewFileDialog dialog(defaultsUse);
    return dialog.RunDialog(ownerView, record);
}

bool AskNewFileFormat(LFileCommandHost* host)
{
    // The limit is tested before the transport is stopped, so a refusal at this point leaves
    // playback running.
    if (!host->FileWindowList().AllowAnotherFile()) {
        RecordNewFileFailure("Max Files Reached");
        return false;
    }
    if (!host->FileCommandWindow().StopTransport())
        return false;
    if (!PromptsNewFileFormat())
        return true;
    if (RunNewFileDialog(host->FileCommandWindow().CommandView(), false))
        return true;
    RecordNewFileFailure("User Cancelled Settings Dialogue");
    return false;
}

void NewFileInNewContainer(LFileCommandHost* host)
{
    host->FileWindowList().AddNewFileWindow(MakeEmptyFileWindow(host, false), true);
}

bool CreateNewFileWindow(LFileCommandHost* host, bool quiet)
{
    const bool arrange = SettingOn("Settings", "AutoArrangeWindows");
    // Cascading comes before the window is added and tiling after it. The zoom test is made again
    // then because adding a window may change the active frame.
    if (arrange && !host->FileDocumentArea().IsActiveFrameZoomed())
        host->FileDocumentArea().CascadeWindows();
    // Without a container the window is added with a new one, and its name is made unique with the
    // whole-name flag off; in an existing container the flag is on and no container is made.
    if (!host->FileDocumentArea().HasActiveContainer()) {
        if (!host->FileWindowList().AddNewFileWindow(MakeEmptyFileWindow(host, false), true))
            return false;
    } else if (!host->FileWindowList().AddNewFileWindow(MakeEmptyFileWindow(host, true), false)) {
        return false;
    }
    SetFirstHistoryName(host, 1);
    if (arrange && !host->FileDocumentArea().IsActiveFrameZoomed())
        host->FileDocumentArea().TileHorizontally();
    // A quiet caller updates the views itself, as JoinIntoNewFile does once at its end.
    if (!quiet)
        host->FileCommandWindow().UpdateFileDependentViews(false);
    return true;
}

bool NewFileCommand(LFileCommandHost* host, bool quiet)
{
    // Showing the hidden area can be the whole command. With no active window, no document, or one
    // that is unmodified and without audio, it returns true without the checks and without
    // counting a use.
    if (host->FileDocumentArea().IsDocumentAreaHidden()) {
        host->FileDocumentArea().ShowDocumentArea();
        KRFileWindow* active = host->FileWindowList().ActiveFileWindow();
        const bool activeAudio = active && active->Document() && active->Document()->sound.GetLength() > 0;
        // The untouched window the area was hiding is the new file.
        if (!activeAudio && (!active || !active->Document() || !active->Document()->modified))
            return true;
    }
    if (!AskNewFileFormat(host) || !CreateNewFileWindow(host, quiet))
        return false;
    IncrementUsageCounter("CmNew");
    return true;
}

namespace {

int RunTask(LFileCommandHost* host, const char* title, std::function<int(LTaskContext*)> run)
{
    return RunFunctionWithProgress(host->FileCommandWindow().CommandWindow(), host->FileCommandWindow().CommandView(), title, run, kLoadCancelled);
}

} // namespace

bool JoinIntoNewFile(LFileCommandHost* host, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return true;
    if (!AskNewFileFormat(host) || !CreateNewFileWindow(host, true))
        return false;
    KRFileWindow* window = host->FileWindowList().ActiveFileWindow();
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document)
        return false;
    // New ids start above the highest one present: with regions 3 and 7 the first gets 8, and with
    // none it gets 1.
    uint32_t nextRegionId = 1;
    for (const RegionNode& region : document->regions)
        nextRegionId = std::max(nextRegionId, region.id + 1);
    // Where the next entry goes. It advances once an entry is pasted, so a skipped one leaves no
    // gap: lengths 1000, a failure and 500 give regions 0 to 1000 and 1000 to 1500.
    LSoundTime at = 0;
    for (const std::string& path : paths) {
        LCutListAudio part;
        FileLoadRequest request;
        request.path = path;
        request.sound = &part;
        request.promptSettings = true; // each raw or VOX entry asks
        request.owner = host->FileCommandWindow().CommandWindow();
        request.eventView = host->FileCommandWindow().CommandView();
        const int status = RunTask(host, "Loading Audio File Source", [&request](LTaskContext* task) {
            return LoadAudioFileIntoCutList(task, &request);
        });
        if (status == kLoadCancelled)
            return false;
        if (status == kLoadFailed) {
            char text[1200];
            FormatToBuffer(text, sizeof text, "%s %s", "Can't load the file ", path.c_str());
            LMessageBox box(host->FileCommandWindow().CommandView(), text, "Loading File Error");
            box.Show();
            continue;
        }
        const LCutListAudio& target = document->sound;
        if (part.GetRate() != target.GetRate() || part.GetChannels() != target.GetChannels()) {
            LConvertAudioRequest convert;
            convert.list = &part;
            convert.rate = target.GetRate();
            convert.channels = target.GetChannels();
            // Any result but 0 drops this entry alone. The document has not been touched yet, so
            // there is no undo state to take back.
            if (RunTask(host, "Convert Channels",
                        [&convert](LTaskContext* task) { return ConvertAudioFormat(task, convert); }) != 0)
                continue;
        }
        // Each entry is an undo step of its own. The state has to be saved before the paste, and a
        // failed paste discards it so that no empty step remains.
        document->PushUndoState("Loading Playlist File", true);
        const LSoundTime length = part.GetLength();
        PasteAudioRequest paste;
        paste.document = document;
        paste.target = &document->sound;
        paste.sound = &part;
        paste.position = at;
        if (RunTask(host, "Paste", [&paste](LTaskContext* task) { return PasteAudio(task, paste); }) != 0) {
            document->DiscardLastUndoState();
            continue;
        }
        RegionNode region;
        char title[260];
        GetFileTitle(title, path.c_str());
        region.name = title;
        region.fileName = document->path;
        region.colourId = kPlaylistRegionColour;
        region.id = nextRegionId++;
        region.start = at;
        region.end = at + length;
        region.rate = uint32_t(target.GetRate());
        // Multiplying before dividing keeps the milliseconds: 66150 samples at 44100 give 1500. A
        // rate of 0 gives 0 instead of a division by zero.
        region.startMilliseconds = target.GetRate() ? at * 1000 / target.GetRate() : 0;
        region.endMilliseconds = target.GetRate() ? (at + length) * 1000 / target.GetRate() : 0;
        document->regions.push_back(region);
        document->modified = 1;
        at += length;
    }
    document->selectionStart = document->selectionEnd = 0;
    if (window->OuterView()) {
        window->SyncWithDocument();
        if (document->sound.GetLength() > 0)
            window->SetVisibleRange(0, document->sound.GetLength(), kSourceOther, false);
    }
    host->FileWindowList().RefreshTabTitle(window);
    host->FileCommandWindow().UpdateFileDependentViews(false);
    return true;
}
