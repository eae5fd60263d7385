/*
 * Runs the modal "Audio Tag Editor" sheet over a TagSet that the caller owns. RunAudioTagEditor
 * hands the same TagSet to the pages and gives the sheet one builder function per page. A builder
 * creates a page's controls by id, and the page's Create then fills those controls from the tags.
 * While the sheet is open, edits live in the controls and page fields; the pages' OnOK methods
 * write them back to the TagSet. Pictures are handled by a base layer that the "Tags" page
 * extends, so the page's overrides call that layer for create, destroy, OK and unhandled commands.
 */
#include "editor/tags/tag_editor.h"

#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/files/app_folders.h"
#include "core/files/file_lock.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "editor/files/save_commands.h" // kDefaultVanityTag
#include "image/codecs/picture_recognition.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/menu.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/date_time.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

// Each row is a label id, the label text and the id of the input beside it. The order matters:
// BuildTagsPageControls puts the first kLeftRows entries in the left column and the others in the
// right one, and ClearData walks the same left part by index. Moving a row therefore moves its
// control and can change whether "Clear Data" empties it.
const TagPageRow kTagPageRows[kTagPageRowCount] = {
    {10603, "Title:", 10602},      {10605, "Artist:", 10604},       {10607, "Album Artist:", 10606},
    {10609, "Album:", 10608},      {10611, "Track Number:", 10610}, {10613, "Disc Number:", 10612},
    {10615, "Genre:", 10614},      {10617, "Category:", 10616},     {10619, "Composer:", 10618},
    {10621, "Date:", 10620},       {10623, "URL:", 10622},          {10625, "Comment:", 10624},
    {10638, "Rating:", 10639},     {10641, "Play Count:", 10640},   {10643, "BPM:", 10642},
    {10645, "Producer:", 10644},   {10647, "Copyright:", 10646},    {10649, "Encoder:", 10648},
    {10651, "Encoded By:", 10650}, {10653, "ISRC:", 10652},
};

namespace {

// The left column ends with the comment; the right column's rows start
// below the artwork.
constexpr int kLeftRows = 12;
// Layout distances in the page's units. With a pitch of 32, left row 0 sits at y + 14 and the
// comment, row 11, at y + 14 + 352 = y + 366.
constexpr int kRowPitch = 32;
constexpr int kLabelWidth = 94;
constexpr int kInputWidth = 256;
constexpr int kCommentHeight = 127;
constexpr int kArtworkWidth = 216, kArtworkHeight = 204;
constexpr int kStarSize = 20;
// Picture files are read whole; no cover is anywhere near this.
constexpr off_t kLargestPicture = off_t(256) << 20;

void HelpPage()
{
    char topic[32];
    FormatToBuffer(topic, sizeof topic, "kb/%d.html", kTagEditorHelpTopic);
    OpenHelpTopic(topic);
}

// Reads the whole text of a control, whatever its length. The pages use it for what they write
// back, so long comments and lyrics are not cut.
std::string FieldText(LWindow* window, int32_t id)
{
    std::string text;
    LTextField::GetTextLong(window, id, &text);
    return text;
}

// A five-pointed star, filled or drawn as an outline, as the rating's picture.
LGuiImage MakeStar(int size, bool filled)
{
    LGuiImage star;
    // Four bytes per pixel, so a star of size 20 takes 1600 bytes, all zero and thus transparent
    // at first. The canvas draws straight into this buffer, which is declared first so that it is
    // destroyed after the canvas.
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    auto canvas = platform::Canvas::ForPixels(pixels.data(), size, size, size_t(size) * 4,
                                              platform::PixelLayout::PremultipliedBGRA());
    // Without a canvas the caller gets an empty image.
    if (!canvas)
        return star;
    // For size 20 the centre is 10, the outer radius 9 and the inner radius 3.6. The 1 taken off
    // the outer radius leaves a margin, so the outline's stroke is not cut at the edge.
    const double c = size / 2.0, outer = size / 2.0 - 1, inner = outer * 0.4;
    canvas->BeginPath();
    // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. For size
    // 20, i = 0 gives the tip at (10, 19), and i = 1 gives an inner corner at about (7.9, 12.9),
    // to its left.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        // The canvas counts y upwards: the first point is the top one.
        const double a = M_PI / 2 + i * M_PI / 5;
        const double x = c + r * std::cos(a), y = c + r * std::sin(a);
        if (i == 0)
            canvas->MoveTo(x, y);
        else
            canvas->LineTo(x, y);
    }
    canvas->ClosePath();
    if (filled) {
        canvas->SetFillColour({0.96, 0.70, 0.10, 1});
        canvas->Fill();
    } else {
        canvas->SetStrokeColour({0.55, 0.55, 0.55, 1});
        canvas->SetLineWidth(1);
        canvas->Stroke();
    }
    if (auto raster = canvas->MakeRaster())
        star.SetFromRaster(raster);
    return star;
}

} // namespace

// ---- the artwork view

KRArtworkView::~KRArtworkView()
{
    Detach();
}

// Replaces the shown picture with the one in the file; an empty path just clears the view. The old
// image is released first, so a file that can't be opened, read or decoded leaves "No Artwork
// Available" and returns false. The path is remembered in each of these cases.
bool KRArtworkView::ShowFile(const std::string& path)
{
    shownFile = path;
    hasPicture_ = false;
    image_.Release();
    if (!path.empty()) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st;
            // The shared lock lets other readers in but keeps out a writer that locks the file
            // too. The size test comes before the allocation: it turns away empty files and bounds
            // the buffer at 268435456 bytes, that size included. S_ISREG turns away folders and
            // devices, whose st_size says nothing about what can be read.
            if (LockFileWithRetry(fd, LOCK_SH | LOCK_NB, kLockTimeoutFile) == 0 && fstat(fd, &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kLargestPicture) {
                std::vector<uint8_t> bytes(size_t(st.st_size));
                size_t got = 0;
                // read may return fewer bytes than asked for, so the loop goes on from where it
                // stopped. An error, or a file that has become shorter since fstat, ends it early,
                // and the incomplete data is then not decoded.
                while (got < bytes.size()) {
                    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
                if (got == bytes.size())
                    hasPicture_ = DecodePictureData(bytes.data(), bytes.size(), &image_) != nullptr;
            }
            close(fd);
        }
    }
    Redraw();
    return hasPicture_;
}

// "Remove" is offered while a picture is showing. The ids differ from those of the page's buttons,
// but KRTagPicturePage::OnCommand treats both kinds alike.
platform::Ref<platform::Menu> KRArtworkView::BuildMenu() const
{
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LCocoaMenuImpl::AddItem(menu.get(), kArtworkMenuBrowse, "Browse");
    if (hasPicture_)
        LCocoaMenuImpl::AddItem(menu.get(), kArtworkMenuRemove, "Remove");
    return menu;
}

// The page sets handler to null before it detaches the view, so a click that arrives during
// teardown does nothing.
void KRArtworkView::OnLButtonUp(int, int)
{
    if (handler && view && view->IsEnabled())
        handler->OnArtworkClick();
}

void KRArtworkView::OnRButtonUp(int x, int y)
{
    if (!window || !view)
        return;
    platform::Ref<platform::Menu> menu = BuildMenu();
    LMenu holder;
    // holder borrows the raw pointer; the local reference above keeps the menu alive until
    // TrackPopup has returned.
    holder.menu = menu.get();
    LMenu::TrackPopup(&holder, window, view.get(), false, x, y);
}

// Draws either the picture, stretched to the full view without keeping its proportions, or the
// placeholder text. The fill takes 16-bit channels, hence the shift of the byte values by 8: 255
// becomes 0xFF00, the white used in the light theme.
void KRArtworkView::PaintContent(LPaintContext& c)
{
    if (hasPicture_) {
        // Transparent pixels show the view's background.
        if (dark)
            c.FillRectRGBA(uint16_t(kDarkViewBackground[0] << 8), uint16_t(kDarkViewBackground[1] << 8),
                           uint16_t(kDarkViewBackground[2] << 8), 255, 0, 0, float(width), float(height));
        else
            c.FillRectRGBA(0xFF00, 0xFF00, 0xFF00, 255, 0, 0, float(width), float(height));
        c.DrawImageBuffer(image_, 0, 0, float(width), float(height), 1.0f);
        return;
    }
    LRGBColor back, text;
    if (dark) {
        back = LRGBColor::FromBytes(kDarkViewBackground[0], kDarkViewBackground[1], kDarkViewBackground[2]);
        text = LRGBColor::FromBytes(190, 190, 196);
    } else {
        back = LRGBColor::FromBytes(232, 232, 232);
        text = LRGBColor::FromBytes(96, 96, 96);
    }
    c.FillRectRGBA(back.red, back.green, back.blue, 255, 0, 0, float(width), float(height));
    // The paint context is the caller's, so its font is put back after the text is drawn.
    const LGuiFont saved = c.font;
    c.font.font = platform::Font::Label(platform::SystemFontSize() * 1.2 * backingScale);
    const float box[4] = {0, 0, float(width), float(height)};
    const int format[4] = {1, 1, 1, 2};
    c.DrawTextInRect("No Artwork Available", box, format, LGuiSolidBrush(LGuiColorAlpha{text, 255}));
    c.font = saved;
}

// ---- the picture layer

KRTagPicturePage::KRTagPicturePage(TagSet* t) : tags(t) {}

// The controls must exist by now, since Attach looks for the host made under kTagArtworkId. The
// theme and handler are set before attaching, so the view has both from its first paint or click.
// picturePath was filled by RunAudioTagEditor before the sheet ran.
void KRTagPicturePage::Create()
{
    artwork.dark = darkTheme;
    artwork.handler = this;
    artwork.Attach(this, kTagArtworkId);
    ShowPicture(picturePath);
}

// The view is detached while the page's window still exists, so this comes before the base class's
// OnDestroy. The view's destructor calls Detach once more.
void KRTagPicturePage::OnDestroy()
{
    artwork.handler = nullptr;
    artwork.Detach();
    LPropertyPage::OnDestroy();
}

void KRTagPicturePage::ShowPicture(const std::string& path)
{
    artwork.ShowFile(path);
}

// Empties the view and points pictureIndex just past the last stored picture: with 2 pictures it
// becomes 2. A count of zero or below gives 0. The tags are left alone until OnOK.
void KRTagPicturePage::ClearPicture()
{
    artwork.ShowFile("");
    const int32_t n = GetImageCount(*tags);
    pictureIndex = n > 0 ? uint32_t(n) : 0;
    pictureType = 3;
    picturePath.clear();
    pictureDescription.clear();
}

// Lets the user pick a picture file and shows it. picturePath keeps its old value, because OnOK
// takes the path from the artwork view. Cancelling the dialog changes nothing, the remembered
// folder included.
void KRTagPicturePage::Browse()
{
    std::string folder = SettingText("Settings", "ImageSearchPath", "");
    if (folder.empty())
        GetUserFolder(folder, LUserFolderKind::Pictures, "Pictures");
    // Pairs of a description and its patterns, ended by an empty text.
    static const char kFilterText[] = "Supported Image Files\0*.jpg;*.jpeg;*.jpe;*.jfif;*.jif;*.png\0";
    // Built with an explicit length, because a std::string made from the bare pointer would stop
    // at the first zero byte and lose the patterns. sizeof also counts the literal's own
    // terminator, which forms the empty text that ends the list. Being static, it also keeps the
    // pointer valid for the whole dialog.
    static const std::string kFilter(kFilterText, sizeof kFilterText);
    std::string path;
    if (!ShowOpenFileDialog(view.get(), &path, "Select Artwork", &folder, kFilter.c_str(), "jpg"))
        return;
    ShowPicture(path);
    LControl::Enable(this, kTagRemoveId, true);
    // The folder: the path before its last slash or backslash.
    const size_t cut = path.find_last_of("/\\");
    // "/Music/Covers/front.jpg" stores "/Music/Covers". A path with no separator leaves the
    // setting as it was.
    if (cut != std::string::npos)
        WriteSettingString(kSettingsCurrentUser, "Settings", "ImageSearchPath", path.substr(0, cut).c_str());
}

// Steps on to the next stored picture. With 3 pictures and index 0, the first call shows picture 1
// and the second picture 2; the third reaches index 3, finds none and resets the fields to an
// empty picture.
void KRTagPicturePage::RemovePicture()
{
    artwork.ShowFile("");
    ++pictureIndex;
    std::string path, description;
    uint8_t type = 3;
    // A negative count is raised to 0 before the comparison, as it would otherwise turn into a
    // huge unsigned number and let any index through. GetPicture fills locals, so a failed call
    // leaves no half-changed fields.
    if (pictureIndex < uint32_t(std::max(GetImageCount(*tags), 0)) &&
        GetPicture(*tags, pictureIndex, &path, &description, &type)) {
        picturePath = path;
        pictureDescription = description;
        pictureType = type;
        ShowPicture(path);
    } else {
        pictureType = 3;
        picturePath.clear();
        pictureDescription.clear();
    }
    LControl::Enable(this, kTagRemoveId, GetImageCount(*tags) != 0);
}

// Hands over what the view shows at this moment, whether it came from the tags or from Browse;
// after a removal the path may be empty.
bool KRTagPicturePage::OnOK()
{
    ApplyShownPicture(tags, pictureIndex, artwork.ShownFile(), pictureDescription, pictureType);
    return true;
}

void KRTagPicturePage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kTagBrowseId:
    case kArtworkMenuBrowse:
        Browse();
        break;
    case kTagRemoveId:
    case kArtworkMenuRemove:
        RemovePicture();
        break;
    default:
        LPropertyPage::OnCommand(command, extraDetail);
        break;
    }
}

// ---- "Tags"

KRTagsPage::KRTagsPage(TagSet* t) : KRTagPicturePage(t) {}

// Creates the controls without values; KRTagsPage::Create fills them later. The rating and the
// artwork get plain hosts here, to which the page attaches its own drawing controls by the same
// ids.
void BuildTagsPageControls(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    const LTextStaticStyle style;
    for (int i = 0; i < kTagPageRowCount; ++i) {
        const TagPageRow& row = kTagPageRows[i];
        const bool left = i < kLeftRows;
        const int lx = x + (left ? 12 : 400);
        const int cx = lx + kLabelWidth + 4;
        // The right column starts lower to leave room for the artwork, which ends at y + 14 + 204
        // = y + 218. Its first row, index 12, is at y + 246 and its last, index 19, at y + 246 +
        // 224 = y + 470.
        const int ty = y + (left ? 14 + kRowPitch * i : 246 + kRowPitch * (i - kLeftRows));
        LTextStatic::CreateAt(w, row.labelId, row.label, style, lx, ty + 2, kLabelWidth, 21);
        switch (row.controlId) {
        case kTagGenreId:
        case kTagCategoryId:
            LComboBox::CreateAt(w, row.controlId, cx, ty, kInputWidth);
            break;
        case kTagDateId:
            LDateTimePicker::CreateAt(w, row.controlId, cx, ty, kInputWidth, 22);
            break;
        case kTagCommentId: {
            LEditFlags flags;
            flags.border = 1;
            flags.verticalScroller = 1;
            LEditView::Create(w, row.controlId, flags, cx, ty, kInputWidth, kCommentHeight);
            break;
        }
        case kTagRatingId:
            AddPaintControlHost(w, row.controlId);
            LWindow::MoveControl(w, row.controlId, cx, ty, 5 * kStarSize, kStarSize);
            break;
        default:
            LTextInput::CreateAt(w, row.controlId, 0, cx, ty, kInputWidth);
            break;
        }
    }
    // The comment is taller than a row, so the button is placed from its lower edge: y + 366 + 127
    // = y + 493, plus a gap of 12.
    const int commentBottom = y + 14 + kRowPitch * (kLeftRows - 1) + kCommentHeight;
    LButton::CreatePushButtonAt(w, kTagClearDataId, "Clear Data", x + 12 + kLabelWidth + 4,
                                commentBottom + 12, 120, 24);
    AddPaintControlHost(w, kTagArtworkId);
    LWindow::MoveControl(w, kTagArtworkId, x + 400, y + 14, kArtworkWidth, kArtworkHeight);
    LButton::CreatePushButtonAt(w, kTagBrowseId, "Browse", x + 400 + kArtworkWidth + 12, y + 14, 110, 24);
    LButton::CreatePushButtonAt(w, kTagRemoveId, "Remove", x + 400 + kArtworkWidth + 12, y + 46, 110, 24);
    LSeparator::CreateAt(w, kTagSeparatorId, x + 400, y + 14 + kArtworkWidth + 12, 354);
}

// Values above 5 are held at 5, the number of stars drawn.
void KRTagsPage::SetStars(uint8_t stars)
{
    rating.value = std::min<uint8_t>(stars, 5);
    rating.Redraw();
}

// The drop-down lists are filled before the tag values go in, so that a stored genre or category
// can be selected in them. For an empty TagSet, step 4 is skipped: the text fields stay blank, and
// "Encoded By" keeps the text from the settings.
void KRTagsPage::Create()
{
    platform::View* v = view.get();
    // 1. The picture layer.
    KRTagPicturePage::Create();
    rating.count = 5;
    rating.itemWidth = kStarSize;
    rating.itemHeight = kStarSize;
    rating.filledImage.image = MakeStar(kStarSize, true);
    rating.emptyImage.image = MakeStar(kStarSize, false);
    rating.owner = this;
    rating.commandId = uint32_t(kTagRatingId);
    rating.Attach(this, kTagRatingId);
    // 2.
    for (const std::string& genre : SortedGenreNames())
        LComboBox::AddItem(v, kTagGenreId, genre.c_str());
    for (const std::string& entry : TagCategoryEntries())
        LComboBox::AddItem(v, kTagCategoryId, entry.c_str());
    // 3.
    LTextField::SetText(this, kTagEncodedById,
                        SettingText("Settings", "VanityTag", kDefaultVanityTag).c_str());
    // 4.
    if (!tags->Empty()) {
        for (const TagEditorField& f : kTagEditorFields) {
            // Whole values: a value cut for showing would be written back cut.
            const char* value = tags->Get(f.key);
            LTextField::SetText(this, f.controlId, value ? value : "");
        }
        const char* genreValue = tags->Get("GENRE");
        const std::string genre = genreValue ? genreValue : "";
        const std::vector<std::string>& genres = SortedGenreNames();
        // A genre outside the known list is added as an item first, so that it can be selected and
        // is kept on OK.
        if (!genre.empty() && std::find(genres.begin(), genres.end(), genre) == genres.end())
            LComboBox::AddItem(v, kTagGenreId, genre.c_str());
        LComboBox::SelectItemWithText(v, kTagGenreId, genre.c_str());
        LComboBox::SetText(this, kTagGenreId, genre.c_str());
        const char* categoryValue = tags->Get("CATEGORY");
        std::string category = categoryValue ? categoryValue : "";
        // Cuts spaces from both ends: in "  News  " the first letter is at 2 and the last at 5, so
        // substr(2, 4) gives "News". A value of spaces alone has no such position and becomes
        // empty.
        const size_t first = category.find_first_not_of(' ');
        category = first == std::string::npos
                       ? ""
                       : category.substr(first, category.find_last_not_of(' ') + 1 - first);
        const std::vector<std::string>& entries = TagCategoryEntries();
        // The search starts at the second entry, so a value equal to the first one counts as not
        // found. begin() + 1 needs the list to hold at least one entry.
        if (!category.empty() && std::find(entries.begin() + 1, entries.end(), category) == entries.end())
            LComboBox::AddItem(v, kTagCategoryId, category.c_str());
        LComboBox::SelectItemWithText(v, kTagCategoryId, category.c_str());
        LComboBox::SetText(this, kTagCategoryId, category.c_str());
    }
    // 5.
    LDateTimePicker::SetTime(v, TagDateMoment(tags->Get("DATE"), tags->Get("TIME"), int64_t(time(nullptr))));
    // 6.
    SetStars(uint8_t(StarsFromRating(tags->Get("RATING"))));
    // 7.
    const std::string highlight = SettingText("EditTags", "bHighlightBPM", "");
    // Anything but an empty text or "0" turns this on. It is kept in a member because the focus
    // can't be set until OnReady.
    focusBpm = !highlight.empty() && highlight != "0";
    // 8.
    LControl::Enable(this, kTagRemoveId, GetImageCount(*tags) != 0);
}

void KRTagsPage::OnReady()
{
    KRTagPicturePage::OnReady();
    // The keyboard goes to a field once the sheet's window is up.
    if (focusBpm)
        LControl::SetFocus(this, kTagBpmId);
    // Cleared after its first use, so a later OnReady does not pull the keyboard focus away from
    // the user.
    focusBpm = false;
}

// The rating must let go of the page before the page's window goes, as the artwork does in the
// base class.
void KRTagsPage::OnDestroy()
{
    rating.owner = nullptr;
    rating.Detach();
    KRTagPicturePage::OnDestroy();
}

// Empties the controls and sets the cleared flag; the TagSet is not touched. Its entries are
// dropped in OnOK, so closing the sheet without OK keeps them.
void KRTagsPage::ClearData()
{
    for (int i = 0; i < kLeftRows; ++i) {
        const int32_t id = kTagPageRows[i].controlId;
        // Combo boxes need their own call, and the date is skipped because a picker can't be
        // blank: it is set to the current time below.
        if (id == kTagGenreId || id == kTagCategoryId)
            LComboBox::SetText(this, id, "");
        else if (id != kTagDateId)
            LTextField::SetText(this, id, "");
    }
    for (int32_t id : {10644, 10646, 10648, 10650})
        LTextField::SetText(this, id, "");
    LDateTimePicker::SetNow(view.get());
    ClearPicture();
    SetStars(0);
    cleared = true;
}

// The order counts: Clear has to run before any write, or it would wipe the picture and the values
// stored here. After it, the TagSet holds just what the steps below and the other pages put in.
bool KRTagsPage::OnOK()
{
    // 1.
    if (cleared)
        tags->Clear();
    // 2.
    KRTagPicturePage::OnOK();
    // 3.
    tags->Set("PRODUCERAPPVERSION", kProgramVersion);
    // 4.
    for (const TagEditorField& f : kTagEditorFields)
        tags->Set(f.key, FieldText(this, f.controlId).c_str());
    tags->Set("GENRE", FieldText(this, kTagGenreId).c_str());
    tags->Set("CATEGORY", FieldText(this, kTagCategoryId).c_str());
    // 5.
    char date[kDateTextSize] = {}, clock[kTimeTextSize] = {};
    FormatDateAndTime(LDateTimePicker::GetTime(view.get(), kTagDateId), date, clock);
    tags->Set("DATE", date);
    tags->Set("TIME", clock);
    // 6.
    if (const char* r = RatingForStars(Stars()))
        tags->Set("RATING", r);
    // 7.
    WriteSettingString(kSettingsCurrentUser, "Settings", "VanityTag",
                       FieldText(this, kTagEncodedById).c_str());
    return true;
}

// A click on the stars arrives as kTagRatingId, the command id given to the rating in Create.
// Commands not handled here go on to the picture layer, and from there to the property page.
void KRTagsPage::OnCommand(int command, int extraDetail)
{
    if (command == kTagClearDataId)
        ClearData();
    else if (command == kTagRatingId)
        UpdateControls();
    else
        KRTagPicturePage::OnCommand(command, extraDetail);
}

void KRTagsPage::ShowHelp()
{
    HelpPage();
}

// ---- "Custom"

namespace {

// Column 0 holds the row number, 1 the name and 2 the text; the code below reads and writes cells
// by these indexes. The entry with a null title ends the table.
const LVColDynamicGlobal kCustomColumns[] = {
    {" ", 6, 0, false},
    {"Tag Name", 25, 0, false},
    {"Tag Text", 60, 0, true},
    {nullptr, 0, 0, false},
};

// The first item is the prompt that stands in the box while no name is entered; EnteredName treats
// it as empty. The null ends the list.
const char* const kCustomNames[] = {kEnterTagName, "MusicMatch_Mood", "Sort Show", "iTunNORM",
                                    "iTunSMPB",    "iTunes_CDDB_IDs", "iTunPGAP",  nullptr};

std::string RowNumber(size_t n)
{
    char text[32];
    FormatToBuffer(text, sizeof text, "%zu", n);
    return text;
}

std::string ItemText(platform::View* v, int32_t row, int32_t column)
{
    LStringLongTemplate<char> text;
    LListView::GetItemLongText(v, kCustomListId, row, column, &text);
    return text.Text();
}

} // namespace

KRCustomTagsPage::KRCustomTagsPage(TagSet* t) : tags(t) {}

void BuildCustomPageControls(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LListFlags flags;
    LListView::CreateAt(w, kCustomListId, flags, kCustomColumns, "TagEditorCustom", x + 18, y + 14, 728, 391);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(w, kCustomNameLabelId, "Tag Name:", style, x + 18, y + 421, 86, 21);
    LComboBox::CreateAt(w, kCustomNameId, x + 108, y + 419, 400);
    LTextStatic::CreateAt(w, kCustomTextLabelId, "Tag Text:", style, x + 18, y + 453, 86, 21);
    LEditFlags edit;
    edit.border = 1;
    edit.verticalScroller = 1;
    LEditView::Create(w, kCustomTextId, edit, x + 108, y + 451, 400, 68);
    LButton::CreatePushButtonAt(w, kCustomAddId, "Add Tag", x + 553, y + 419, 193, 21);
    LButton::CreatePushButtonAt(w, kCustomDeleteId, "Delete Tag", x + 553, y + 451, 193, 21);
}

// Row numbers count from 1, while rows is indexed from 0. The selection command is set last, so
// filling the list can't trigger SelectionChanged.
void KRCustomTagsPage::Create()
{
    platform::View* v = view.get();
    const std::vector<TagCommentRow> rows = ReadCommentRows(*tags);
    for (size_t n = 1; n <= rows.size(); ++n)
        LListView::AddRow(this, kCustomListId, RowNumber(n).c_str(), rows[n - 1].name.c_str(),
                          rows[n - 1].text.c_str(), nullptr);
    LComboBox::AddItems(v, kCustomNameId, kCustomNames);
    LComboBox::SetText(this, kCustomNameId, kEnterTagName);
    LListView::SetSelectionChangeCommand(this, kCustomListId, kCustomSelectionCommand);
}

// The list control is the page's store: additions and deletions are made there, and this reads
// them back in display order. The number column is left out, as it is just for show.
std::vector<TagCommentRow> KRCustomTagsPage::Rows() const
{
    std::vector<TagCommentRow> rows;
    platform::View* v = view.get();
    const int32_t n = LListView::GetRowCount(v, kCustomListId);
    for (int32_t r = 0; r < n; ++r)
        rows.push_back({ItemText(v, r, 1), ItemText(v, r, 2)});
    return rows;
}

// The prompt counts as no name, so a tag can't be given the prompt's own text as its name.
std::string KRCustomTagsPage::EnteredName() const
{
    std::string name = FieldText(const_cast<KRCustomTagsPage*>(this), kCustomNameId);
    return name == kEnterTagName ? "" : name;
}

std::string KRCustomTagsPage::EnteredText() const
{
    return FieldText(const_cast<KRCustomTagsPage*>(this), kCustomTextId);
}

// Copies the selected row into the inputs, unless the user has typed something else there.
// lastName and lastText hold what was copied last: if the fields still match them, or are empty,
// they may be replaced. After a click on a row "Mood" / "Calm", changing the text to "Calmer"
// makes the next click leave both inputs alone.
void KRCustomTagsPage::SelectionChanged()
{
    platform::View* v = view.get();
    const int32_t row = LListView::GetFirstSelectedRow(v, kCustomListId);
    if (row < 0)
        return;
    // Input in progress stays.
    const std::string name = EnteredName(), text = EnteredText();
    if ((!name.empty() && name != lastName) || (!text.empty() && text != lastText))
        return;
    lastName = ItemText(v, row, 1);
    lastText = ItemText(v, row, 2);
    LComboBox::SetText(this, kCustomNameId, lastName.empty() ? kEnterTagName : lastName.c_str());
    LTextField::SetText(this, kCustomTextId, lastText.c_str());
}

// Appends a row to the list; the TagSet is not changed before OnOK. Both inputs are required, and
// a bubble tip at the missing one says so. Names are not compared with existing rows, so the same
// name can be entered twice. With 3 rows in the list, the new one gets number 4.
void KRCustomTagsPage::AddTag()
{
    const std::string name = EnteredName(), text = EnteredText();
    if (name.empty()) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kCustomNameId, "Please enter tag name.");
        return;
    }
    if (text.empty()) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kCustomTextId, "Please enter tag text.");
        return;
    }
    const int32_t count = LListView::GetRowCount(view.get(), kCustomListId);
    LListView::AddRow(this, kCustomListId, RowNumber(size_t(std::max(count, 0)) + 1).c_str(), name.c_str(),
                      text.c_str(), nullptr);
    LComboBox::SetText(this, kCustomNameId, kEnterTagName);
    LTextField::SetText(this, kCustomTextId, "");
}

// Works in three passes: it collects the selected rows, compares them with the inputs, then
// deletes. Row indexes are valid just until the first deletion, so collecting and comparing must
// come first.
void KRCustomTagsPage::DeleteTags()
{
    platform::View* v = view.get();
    if (LListView::GetSelectedCount(v, kCustomListId) <= 0) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kCustomListId, "Please select a tag to delete.");
        return;
    }
    const std::string name = EnteredName(), text = EnteredText();
    std::vector<int32_t> selected;
    {
        LListViewSelectionIterator it(v, kCustomListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            if (it.Row() >= 0)
                selected.push_back(it.Row());
        }
        it.position = -1;
    }
    bool clearInput = false;
    // If the inputs still show one of the rows to be deleted, they are emptied with it; text that
    // differs from those rows stays.
    for (int32_t r : selected)
        if (ItemText(v, r, 1) == name && ItemText(v, r, 2) == text)
            clearInput = true;
    if (clearInput) {
        LComboBox::SetText(this, kCustomNameId, kEnterTagName);
        LTextField::SetText(this, kCustomTextId, "");
    }
    // Sorting through reverse iterators puts the highest row first. Deleting rows 1 and 3 in the
    // order 3, 1 keeps index 1 correct; in the order 1, 3 the second row would already have moved
    // up to index 2.
    std::sort(selected.rbegin(), selected.rend());
    for (int32_t r : selected)
        LListView::DeleteRow(v, kCustomListId, r);
    const int32_t left = LListView::GetRowCount(v, kCustomListId);
    // Closes the gaps in the visible numbers: rows left as 1, 3, 4 become 1, 2, 3. AddTag relies
    // on this, since it numbers a new row by the count.
    for (int32_t r = 0; r < left; ++r)
        LListView::SetItemText(v, kCustomListId, r, 0, RowNumber(size_t(r) + 1).c_str());
}

// Passes on the complete list, not just the changes, so a deleted tag is known by its absence.
bool KRCustomTagsPage::OnOK()
{
    WriteCommentRows(tags, Rows());
    return true;
}

void KRCustomTagsPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kCustomSelectionCommand:
        SelectionChanged();
        break;
    case kCustomAddId:
        AddTag();
        break;
    case kCustomDeleteId:
        DeleteTags();
        break;
    default:
        LPropertyPage::OnCommand(command, extraDetail);
        break;
    }
}

void KRCustomTagsPage::ShowHelp()
{
    HelpPage();
}

// ---- "Lyrics"

KRLyricsPage::KRLyricsPage(TagSet* t) : tags(t) {}

void BuildLyricsPageControls(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LTextStatic::CreateAt(w, kLyricsLabelId, "Lyrics:", {}, x + 18, y + 14, 728, 21);
    LEditFlags flags;
    flags.border = 1;
    flags.verticalScroller = 1;
    flags.resizeWithParent = 1;
    LEditView::Create(w, kLyricsTextId, flags, x + 18, y + 40, 728, 425);
    LButton::CreatePushButtonAt(w, kLyricsClearId, "Clear All", x + 18, y + 477, 239, 21);
}

// A missing entry comes back as null and is shown as an empty text.
void KRLyricsPage::Create()
{
    const char* lyrics = tags->Get("LYRICS");
    LTextField::SetText(this, kLyricsTextId, lyrics ? lyrics : "");
}

bool KRLyricsPage::OnOK()
{
    WriteLyrics(tags, FieldText(this, kLyricsTextId));
    return true;
}

// "Clear All" empties the field alone; the stored lyrics stay until OnOK passes the empty text on.
void KRLyricsPage::OnCommand(int command, int extraDetail)
{
    if (command == kLyricsClearId)
        LTextField::SetText(this, kLyricsTextId, "");
    else
        LPropertyPage::OnCommand(command, extraDetail);
}

void KRLyricsPage::ShowHelp()
{
    HelpPage();
}

// ---- the sheet

bool TagEditorCustomPageChosen()
{
    return ChooseFeatureVariant("KLANGORTagcustomon", "KLANGORTagcustomoff");
}

// Returns what the sheet's Run reports, or false at once without tags. The TagSet must stay alive
// for the whole call, as the pages keep the pointer to it.
bool RunAudioTagEditor(platform::View* ownerView, TagSet* tags, bool withCustomPage)
{
    if (!tags)
        return false;
    bool accepted = false;
    {
        // Pages before the sheet, so the sheet goes first.
        KRTagsPage tagsPage(tags);
        // The first picture is put into the page's fields before the sheet runs, because Create
        // shows whatever picturePath holds.
        GetPicture(*tags, 0, &tagsPage.picturePath, &tagsPage.pictureDescription, &tagsPage.pictureType);
        tagsPage.pictureIndex = 0;
        KRCustomTagsPage customPage(tags);
        KRLyricsPage lyricsPage(tags);
        LPropertySheet sheet;
        LDialogGenData tagsRecord, customRecord, lyricsRecord;
        SetDialogGenData(&tagsRecord, kTagsPageWidth, kTagsPageHeight, "Tags", false, BuildTagsPageControls);
        SetDialogGenData(&customRecord, kCustomPageWidth, kCustomPageHeight, "Custom", false,
                         BuildCustomPageControls);
        SetDialogGenData(&lyricsRecord, kLyricsPageWidth, kLyricsPageHeight, "Lyrics", false,
                         BuildLyricsPageControls);
        sheet.AddPage(&tagsPage, tagsRecord, nullptr);
        // customPage is constructed in either case, but unless it is added here it gets no window
        // and takes no part in the editing.
        if (withCustomPage)
            sheet.AddPage(&customPage, customRecord, nullptr);
        sheet.AddPage(&lyricsPage, lyricsRecord, nullptr);
        accepted = sheet.Run(ownerView, "Audio Tag Editor", 0);
        // The window is destroyed while the pages still exist, since their OnDestroy methods
        // detach the artwork and the rating.
        if (sheet.IsAlive())
            sheet.DestroyWindow();
    }
    return accepted;
}
