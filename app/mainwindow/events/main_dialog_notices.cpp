// Notices that events put on the message bar: little disk space while
// loading (only when emptying the Trash would not help and another writable
// local volume could take the working folder), automatic trim regions turned
// off, left and right channels that seem swapped, a file whose extension
// does not match its content, and a file with DC offset.

#include "app/mainwindow/events/main_dialog_notices_facet.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/events/shown_notices_readings.h"

#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/events/disk_volumes.h"
#include "audio/storage/audinfo.h"
#include "core/settings/feature_flags.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/frames/main_window.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Kinds stored with SetMessageBarKind beside the text, so that a later event can tell whether the
// notice on the bar is its own before hiding it.
constexpr int32_t kNoticeLowDiskSpace = 14;
constexpr int32_t kNoticeInvertedChannels = 23;
constexpr int32_t kNoticeDcOffset = 24;
constexpr int32_t kNoticeWrongExtension = 26;
constexpr int32_t kNoticeNone = 27;
constexpr int32_t kCloseCommand = 11001;

// text cut to 259 bytes, as the notice's fields hold it.
void CopyField(char (&out)[260], const char* text)
{
    // Null gives an empty field, and snprintf ends the text with a zero even when it cuts.
    snprintf(out, sizeof out, "%s", text ? text : "");
}

} // namespace

std::string ShownNoticesReadings::TrashFolder()
{
    return UserTrashFolder();
}

bool ShownNoticesReadings::ReadMountTable(std::string* text)
{
    std::ifstream in("/proc/self/mounts");
    if (!in)
        return false;
    // Read through to the end of the stream, because files under /proc do not report a usable size
    // beforehand.
    std::stringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

void MainDialogNoticesFacet::ShowEventNotice(const char* text, const char* link1, int32_t command1,
                                             const char* link2, int32_t command2, int32_t closeCommand)
{
    // Kept even when there is no window view to show the bar in.
    dispatch_.lastMessageBarText = text;
    if (!window_.view)
        return;
    // The bar is created with the first notice that needs it; later ones reuse it.
    if (!window_.messageBar.BarView())
        window_.messageBar.Create(&window_);
    window_.messageBar.Show(text, link1, command1, link2, command2, nullptr, -1, closeCommand, 0);
}

void MainDialogNoticesFacet::OnNoticeEvent(int32_t code, int64_t p1, int64_t p2)
{
    switch (code) {
    case 109: {
        // Each answer but kEmpty ends the event, so a Trash that holds files or gives some other
        // state brings up no notice.
        if (ReadTrashState(Readings().TrashFolder()) != TrashState::kEmpty)
            return;
        std::string table;
        // Two volumes are the least that leaves one to switch to. A mount table that can't be
        // read, or is empty, counts as no choice.
        if (!Readings().ReadMountTable(&table) || table.empty() || CountWritableLocalVolumes(table) < 2)
            return;
        ShowEventNotice(
            "You are running out of disk space. You can change your working folder to a different "
            "drive in order to be able to load more files.",
            "Audio Options", 9096, nullptr, -1, kCloseCommand);
        messageBar_.SetMessageBarKind(kNoticeLowDiskSpace);
        break;
    }
    case 131:
        frame_.EditorTools().DisableAutoTrimRegions();
        ShowEventNotice("Automatic Trim Region Tool Disabled. To turn it on again, please use the Trim menu.",
                        nullptr, -1, nullptr, -1, -1);
        break;
    case 148:
        // This notice gives way to whatever is on the bar; 109, 131 and 154 replace it.
        if (window_.messageBar.IsShown())
            return;
        ShowEventNotice("The Left and Right Channels seem to be Inverted.", "Fix", 4058, "Ignore", 4059,
                        kCloseCommand);
        messageBar_.SetMessageBarKind(kNoticeInvertedChannels);
        break;
    case 149:
        // The kind is compared so that 149 takes back the notice of 148 and leaves another one
        // standing.
        if (window_.messageBar.IsShown() && messageBar_.MessageBarKind() == kNoticeInvertedChannels) {
            window_.messageBar.Hide();
            messageBar_.SetMessageBarKind(kNoticeNone);
        }
        break;
    case 154: {
        char name[260], format[260], text[1024];
        CopyField(name, reinterpret_cast<const char*>(p1));
        CopyField(format, reinterpret_cast<const char*>(p2));
        // The buffer has room for the whole sentence: three fields of at most 259 bytes and some
        // 80 of fixed text stay below 1024, so the cut is made below, at a character's start.
        snprintf(text, sizeof text,
                 "The file \"%s\" has %s content. Rename the file extension to .%s to open it in Klangor.",
                 name, format, format);
        // The notice holds 259 bytes; a character is not split.
        size_t n = strlen(text);
        if (n > 259) {
            n = 259;
            // In UTF-8 a byte of the form 10xxxxxx continues a character. With a two-byte
            // character at 258 and 259, text[259] is such a byte, n goes back to 258 and the whole
            // character is dropped.
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                --n;
            text[n] = 0;
        }
        ShowEventNotice(text, "More Info", 11015, nullptr, -1, -1);
        messageBar_.SetMessageBarKind(kNoticeWrongExtension);
        break;
    }
    default:
        break;
    }
}

void MainDialogToolEventsFacet::ShowDcOffsetNotice(KRFileWindow* window)
{
    // The analysis' answer: the first byte of the window's first cache
    // segment's chunk, nonzero when an offset was found.
    bool found = false;
    if (window && !window->dcOffsetIgnored && window->Document())
        for (const LCutListSegment& segment : window->Document()->sound.GetSegments()) {
            uint8_t offset = 0;
            // A failed read counts as no offset found.
            found = ReadAudInfoFirstByte(segment.id, kAudInfoDCOffset, &offset) && offset != 0;
            // The first segment alone decides, and a sound without segments leaves found false.
            break;
        }
    const bool offered = ChooseFeatureVariant("KLANGORDcoffstcaon", "KLANGORDcoffstcaoff");
    if (!found || !offered) {
        // Takes down this notice when it no longer fits the window given, for instance after a
        // switch to another file. Notices of other kinds stay.
        if (window_.messageBar.IsShown() && facets_.messageBar.MessageBarKind() == kNoticeDcOffset) {
            window_.messageBar.Hide();
            facets_.messageBar.SetMessageBarKind(kNoticeNone);
        }
        return;
    }
    // A notice already on the bar, this one included, is not replaced.
    if (window_.messageBar.IsShown())
        return;
    facets_.notices.ShowEventNotice("This file seems to contain DC offset", "Fix", 4018, "Ignore", 4065, kCloseCommand);
    facets_.messageBar.SetMessageBarKind(kNoticeDcOffset);
}
