/*
 * Scans the optical drives, lists the audio tracks of the selected one and, on OK, reads the
 * chosen tracks into the caller's vector. The longer drive work runs in tasks under a progress
 * window; each leaves its outcome in public fields that the dialog reads once RunWithProgress
 * returns. Create leads to LoadDrives and that to LoadTracks, while Refresh and a drive change
 * enter the same chain again. LoadTracks keeps the identity of the disc behind the rows, and OnOK
 * compares it with a fresh reading before it loads anything.
 */
#include "tools/cd/load_cd_dialog.h"

#include "core/files/process.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "platform/system/cd_drive.h"
#include "toolkit/controls/disc_media_observer.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "tools/cd/cd_track_load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kProductName = "Klangor Audio Editor";
constexpr const char* kNoDrivesText =
    "No CD-ROM drives have been detected. If you do have a CD-ROM drive installed, but see this message, please "
    "read the Help topic relating to Loading CD Tracks.";
// Pause between polls of a drive in transition. The number of polls has no limit, so only a new
// status or a cancel ends the wait.
constexpr uint32_t kTransitionStepMs = 100;

// OnOK reads the track number back from column 0 and the title from column 1, so reordering the
// columns means changing those calls too.
const LVColDynamicGlobal kTrackColumns[] = {
    {"Track", 9, 0, false},
    {"Name", 0, 0, true},
    {"Duration", 10, 0, false},
    {nullptr, 0, 0, false},
};

// Copies what fits and always terminates it: the 9-byte vendor field takes at most 8 characters.
// size must be at least 1, since size - 1 would wrap at 0.
void CopyCut(char* out, size_t size, const std::string& text)
{
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Clears the drive-scan flag however the scan ends.
struct ScanFlag
{
    // The destructor sets false rather than restoring an earlier value, so two of these must not
    // overlap.
    ScanFlag() { SetDiscNotificationsSuspended(true); }
    ~ScanFlag() { SetDiscNotificationsSuspended(false); }
};

} // namespace

// ---- the tasks ----

void ScanDrivesTask::Run()
{
    // Held for the whole of Run, so the early returns for cancel and failure lift the suspension
    // as well.
    ScanFlag flag;
    SetStatusText("Scanning Available Drives", 0);
    SetStatusText("Please Wait...", 1);
    drives.clear();
    const size_t count = std::min<size_t>(platform::CurrentDiscDrives().size(), platform::kMaxScannedDrives);
    for (size_t i = 0; i < count; ++i) {
        CdScannedDrive record;
        platform::DiscMediaStatus status = platform::ReadDiscMediaStatus(uint8_t(i));
        while (status == platform::DiscMediaStatus::kInTransition) {
            if (Sleep(kTransitionStepMs) != 0 || IsCancelled()) {
                result = 1;
                return;
            }
            status = platform::ReadDiscMediaStatus(uint8_t(i));
        }
        // One unreadable drive fails the whole scan; LoadDrives then shows an error and offers no
        // drive.
        if (status == platform::DiscMediaStatus::kUnreadable) {
            result = 2;
            return;
        }
        // A drive that cannot be opened still gets its record, with empty texts. That keeps
        // drives[i] the record of drive i, which the pull-down depends on.
        if (std::unique_ptr<platform::DiscDrive> drive = platform::OpenDriveByIndex(uint8_t(i))) {
            // Without a disc present the record keeps its default media type.
            if (status == platform::DiscMediaStatus::kPresent)
                record.mediaType = uint32_t(drive->MediaTypeIndex());
            CopyCut(record.vendor, sizeof record.vendor, drive->Vendor());
            CopyCut(record.product, sizeof record.product, drive->Product());
        }
        drives.push_back(record);
    }
    result = 0;
}

void ReadTocTask::Run()
{
    platform::DiscToc toc;
    // The identity is built from toc, the table as the drive gave it, and not from info_, which
    // the name lookup may have changed. It is empty when toc has no tracks.
    result = ReadDiscTrackTable(this, info_, &toc);
    identity = DiscIdentity(toc);
}

void CheckDiscTask::Run()
{
    SetStatusText("Reading Table of Contents", 0);
    SetStatusText("Please Wait...", 1);
    // The callback turns the task's Sleep into the retry wait: true means the pause ran its
    // course, false ends the retries.
    identity = DiscIdentity(drive_, [this](uint32_t ms) { return Sleep(ms) == 0; });
    // A cancelled check can also leave the identity empty, so the flag lets OnOK tell a cancel
    // from an empty drive.
    cancelled = IsCancelled();
}

void LoadTrackTask::Run()
{
    // target_ belongs to the caller and must outlive the task. The default limit applies to
    // opening the drive, 30000 ms.
    result = LoadCdTrack(this, drive_, track_.number, track_.start, track_.end, target_);
}

// ---- the dialog ----

void LoadCDDialog::LayoutLoadCDDialog(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    // Offsets are relative to (x, y). The groups span x + 18 to x + 462, and the OK button ends
    // there too (362 + 100), which leaves 18 on both sides of a 480 wide window at x = 0.
    LGroup::CreateAt(window, kCdDriveGroupId, "CD-ROM Drive", x + 18, y + 14, 444, 62);
    LPullDownList::CreateAt(window, kCdDriveListId, x + 30, y + 41, 312);
    LButton::CreatePushButtonAt(window, kCdRefreshId, "Refresh", x + 348, y + 40, 96, 21);
    LGroup::CreateAt(window, kCdTrackGroupId, "Select Track(s)", x + 18, y + 86, 444, 210);
    LListFlags flags;
    flags.sortableHeader = true;
    LListView::CreateAt(window, kCdTrackListId, &flags, x + 30, y + 112, 418, 170);
    LGroup::CreateAt(window, kCdLookupGroupId, "Track Information Automatic Discovery", x + 18, y + 306, 444, 56);
    LButton::CreateCheckBox(window, kCdLookupBoxId, "Perform online track name lookups", x + 30, y + 332, 418, 21);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 372, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 362, y + 372, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 372, 100, 21);
    if (!window->view)
        return;
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    LButton::SetCancelKey(window->view.get());
}

// LoadDrives comes last because it fills the controls set up here and, through LoadTracks, reads
// the lookup box.
void LoadCDDialog::Create()
{
    LListView::InitColumns(this, kCdTrackListId, kTrackColumns, nullptr);
    if (LCocoaListViewManager* m = LListView::Manager(view.get(), kCdTrackListId)) {
        sorter.manager = m; // the sorter reads the direction from it
        m->setLvSorter(&sorter);
    }
    LListView::ShowHeader(view.get(), kCdTrackListId, true);
    char stored[260] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "", stored);
    // Only a stored "0" clears the box; any other text ticks it.
    LButton::SetState(view.get(), kCdLookupBoxId, std::strcmp(stored, "0") == 0 ? 0 : 1);
    LButton::SetText(view.get(), kCmdOK, "Load");
    LPullDownList::SetSelectionChangeCommand(view.get(), kCdDriveListId, kCdDriveChanged);
    LoadDrives();
}

void LoadCDDialog::OnDestroy()
{
    if (!view)
        return;
    LListView::DetachManager(view.get(), kCdTrackListId);
    // The sorter is a member and outlives the detached manager, so its pointer is dropped here.
    sorter.manager = nullptr;
    char index[32];
    // May store a negative index when nothing is selected; LoadDrives turns that into 0 on the
    // next run.
    FormatToBuffer(index, sizeof index, "%d", LPullDownList::GetSelectedIndex(view.get(), kCdDriveListId));
    WriteSettingString(kSettingsCurrentUser, "Settings", "Drive", index);
}

void LoadCDDialog::UpdateControls()
{
    // Data tracks get no row, so a disc with data alone leaves Load disabled.
    LControl::Enable(this, kCmdOK, LListView::GetRowCount(view.get(), kCdTrackListId) > 0);
}

void LoadCDDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kCdRefreshId:
        LoadDrives();
        return;
    case kCdDriveChanged:
        LoadTracks();
        return;
    case kCdLookupBoxId:
        return; // stored only when tracks are loaded
    default:
        LWindow::OnCommand(command, extra);
    }
}

void LoadCDDialog::ShowHelp()
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    char url[2048];
    std::snprintf(url, sizeof url, "https://%s/kb/%d.html", host, kLoadCdHelpArticle);
    OpenURL(url);
}

// Empties the list only. disc and loadedDisc keep their values until LoadTracks or OnOK changes
// them.
void LoadCDDialog::ClearTracks()
{
    LListView::DeleteAllRows(view.get(), kCdTrackListId);
    UpdateControls();
}

// Maps a missing or out-of-range selection to kNoDrive, so that the cast to uint8_t cannot turn -1
// into 255 by accident.
uint8_t LoadCDDialog::SelectedDrive()
{
    const int index = LPullDownList::GetSelectedIndex(view.get(), kCdDriveListId);
    return index < 0 || index >= platform::kMaxScannedDrives ? platform::kNoDrive : uint8_t(index);
}

void LoadCDDialog::LoadDrives()
{
    LPullDownList::DeleteAllItems(view.get(), kCdDriveListId);
    ScanDrivesTask scan(this);
    scan.RunWithProgress(view.get());
    if (scan.result == 1) {
        ClearTracks();
        return;
    }
    if (scan.result != 0) {
        ShowErrorBox(view.get(), "Error Loading CD Drives", kProductName);
        ClearTracks();
        return;
    }
    if (scan.drives.empty()) {
        ShowErrorBox(view.get(), kNoDrivesText, kProductName);
        // This can run inside Create, so the dialog is closed through a posted command and not
        // directly.
        PostCommand(kCmdCancel, this);
        ClearTracks();
        return;
    }
    // One item per scanned drive, in scan order: SelectedDrive takes the item's index as the
    // drive's index.
    for (size_t i = 0; i < scan.drives.size(); ++i) {
        std::string name;
        if (std::unique_ptr<platform::DiscDrive> drive = platform::OpenDriveByIndex(uint8_t(i)))
            name = drive->Name();
        char item[512];
        std::snprintf(item, sizeof item, "%s %s (%s)", name.c_str(), scan.drives[i].vendor,
                      platform::MediaTypeText(int(scan.drives[i].mediaType)));
        LPullDownList::AddItem(view.get(), kCdDriveListId, item);
    }
    int stored = ReadSettingInt("Settings", "Drive", 0);
    // The stored index can be stale. With two drives left, a stored 2 falls back to the first
    // drive.
    if (stored < 0 || size_t(stored) >= scan.drives.size())
        stored = 0;
    LPullDownList::SetSelectedIndex(view.get(), kCdDriveListId, stored);
    LoadTracks();
}

void LoadCDDialog::LoadTracks()
{
    ClearTracks();
    const uint8_t drive = SelectedDrive();
    disc.drive = drive;
    disc.lookup = LButton::GetState(view.get(), kCdLookupBoxId) ? 1 : 0;
    // Texts of the previous disc are cleared first, so a disc without names does not inherit them.
    disc.album[0] = disc.artist[0] = disc.artistCredit[0] = disc.extra1[0] = disc.releaseDate[0] = 0;
    disc.extra2[0] = 0;
    disc.trackCount = 0;
    disc.tracks.clear();
    ReadTocTask task(this, &disc);
    task.RunWithProgress(view.get());
    // The disc the rows belong to is the one this read saw.
    loadedDisc = task.identity;
    if (task.result != 0)
        disc.tracks.clear(); // a table read in part is no table
    // Skipping data tracks makes row and track number differ: with track 1 as data, the first row
    // shows number 2. The number column therefore carries i + 1, which TrackNumbered turns back
    // into an index.
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const CDTrackInfo& t = disc.tracks[i];
        if (!t.audio)
            continue;
        char number[16], length[32];
        std::snprintf(number, sizeof number, "%i", int(i + 1));
        // 245 seconds become 245 / 60 = 4 and 245 % 60 = 5, shown as "4:05".
        std::snprintf(length, sizeof length, "%d:%.2d", int(t.length / 60), int(t.length % 60));
        LListView::AddRow(this, kCdTrackListId, number, t.title, length, nullptr);
    }
    UpdateControls();
}

const CDTrackInfo* LoadCDDialog::TrackNumbered(uint32_t number) const
{
    // 0 is also what strtoul gives for a cell without digits, so unreadable text ends up here as
    // no track.
    if (number == 0 || number > disc.tracks.size())
        return nullptr;
    return &disc.tracks[number - 1];
}

bool LoadCDDialog::OnOK()
{
    const uint8_t drive = SelectedDrive();
    CheckDiscTask check(this, drive);
    check.RunWithProgress(view.get());
    // A cancelled check proves nothing about the disc, so the rows and loadedDisc stay for another
    // try.
    if (check.cancelled)
        return false;
    const std::string& now = check.identity;
    const char* problem = nullptr;
    if (now.empty())
        problem = "The DVD/CD drive is empty";
    else if (now != loadedDisc)
        problem = "A different CD is in the drive. Please press Refresh to update the track list";
    if (problem) {
        ShowErrorBox(view.get(), problem, kProductName);
        // Rows and identity go together: the list has to be read again by LoadTracks before a load
        // can pass the check.
        ClearTracks();
        loadedDisc.clear();
        return false;
    }
    std::vector<int32_t> rows;
    {
        // Row indices are copied out first, and the iterator's block ends before SelectAll changes
        // the selection below.
        LListViewSelectionIterator it(view.get(), kCdTrackListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            if (it.Row() >= 0)
                rows.push_back(it.Row());
        }
        it.position = -1;
    }
    // No selection means the whole list, which holds audio tracks only.
    if (rows.empty()) {
        LListView::SelectAll(view.get(), kCdTrackListId);
        for (int32_t r = 0; r < LListView::GetRowCount(view.get(), kCdTrackListId); ++r)
            rows.push_back(r);
    }
    if (rows.empty() || !tracks)
        return false;
    WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB",
                       LButton::GetState(view.get(), kCdLookupBoxId) ? "1" : "0");
    // Sized once before the loop, because each task writes through a pointer into its element and
    // a growing vector would move the elements. Earlier contents are dropped.
    tracks->assign(rows.size(), KRCdTrack());
    for (size_t k = 0; k < rows.size(); ++k) {
        char number[260] = {};
        // The track is found by its displayed number and not by row index, since sorting and
        // skipped data tracks break any match between the two.
        LListView::GetItemTextAt(view.get(), kCdTrackListId, rows[k], 0, number);
        const CDTrackInfo* track = TrackNumbered(uint32_t(std::strtoul(number, nullptr, 10)));
        // Stays 2 when no track has that number, so such a row takes the same path as a failed
        // read.
        int result = 2;
        if (track) {
            LoadTrackTask task(this, drive, *track, &(*tracks)[k].sound);
            task.RunWithProgress(view.get());
            result = task.result;
        }
        if (result != 0) {
            // A track cut short is not handed on as if it were whole.
            tracks->resize(k);
            // The k tracks read before a cancel stay in the vector until the next OK assigns it
            // anew.
            if (result != 2)
                return false; // cancelled: the user chooses again
            char text[96];
            std::snprintf(text, sizeof text, "Track %lu could not be read from the CD",
                          std::strtoul(number, nullptr, 10));
            ShowErrorBox(view.get(), text, kProductName);
            // Loading again would fail at the same track: what was read goes
            // to the caller now. With nothing read the list stays for another choice.
            return k > 0;
        }
        LStringLongTemplate<char> title;
        LListView::GetItemLongText(view.get(), kCdTrackListId, rows[k], 1, &title);
        (*tracks)[k].name = title.Text() ? title.Text() : "";
    }
    return true;
}

bool RunLoadCdDialog(platform::View* owner, int drives, std::vector<KRCdTrack>* tracks)
{
    LoadCDDialog dialog;
    // Clamped before the cast, as a negative count would wrap to a large unsigned one.
    dialog.driveCount = uint16_t(std::max(0, drives));
    dialog.tracks = tracks;
    LDialogGenData record;
    SetDialogGenData(&record, 480, 409, "Load Audio CD Track(s)", true, LoadCDDialog::LayoutLoadCDDialog);
    return dialog.RunDialog(owner, record);
}
