#pragma once

// The "Audio Tag Editor" sheet over a document's tag set: the "Tags" page
// (text fields, genre, category, date, rating and the artwork view with
// Browse and Remove), the "Custom" page (the comment list) and the "Lyrics"
// page. Each page reads the set when it is made and writes it back on OK;
// the tags reach the file with the document's next save.

#include "audio/meta/tags/tag_editor_fields.h"
#include "image/processing/image_buffer.h"
#include "platform/ui/object.h"
#include "toolkit/paint/dialogs/rating_control.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/dialogs/property_sheet.h"

#include <cstdint>
#include <string>

class TagSet;
namespace platform {
class Menu;
} // namespace platform

// ---- "Tags"

constexpr int32_t kTagsPageWidth = 764, kTagsPageHeight = 575;
constexpr int32_t kTagClearDataId = 10627;
constexpr int32_t kTagArtworkId = 10631;
constexpr int32_t kTagBrowseId = 10633;
constexpr int32_t kTagRemoveId = 10634;
constexpr int32_t kTagSeparatorId = 10635;
constexpr int32_t kTagGenreId = 10614;
constexpr int32_t kTagCategoryId = 10616;
constexpr int32_t kTagDateId = 10620;
constexpr int32_t kTagCommentId = 10624;
constexpr int32_t kTagRatingId = 10639;
constexpr int32_t kTagBpmId = 10642;
constexpr int32_t kTagEncodedById = 10650;
constexpr int32_t kTagIsrcId = 10652;
// The artwork view's menu.
constexpr int32_t kArtworkMenuBrowse = 1001;
constexpr int32_t kArtworkMenuRemove = 1002;
constexpr int32_t kTagEditorHelpTopic = 10061;

// A label and its control on the "Tags" page, in page order.
struct TagPageRow
{
    int32_t labelId;
    const char* label;
    int32_t controlId;
};
constexpr int kTagPageRowCount = 20;
extern const TagPageRow kTagPageRows[kTagPageRowCount];

// What the artwork view tells its page.
class TagArtworkHandler
{
public:
    virtual ~TagArtworkHandler() = default;
    virtual void OnArtworkClick() = 0;
    virtual void OnArtworkBrowse() = 0;
    virtual void OnArtworkRemove() = 0;
};

// The picture, scaled to the view, or "No Artwork Available".
class KRArtworkView : public LPaintControlPrePaint
{
public:
    ~KRArtworkView() override;

    // Decodes the file (JPEG, PNG, then BMP) under a shared lock; an empty
    // path or a file that decodes as none of them shows no picture. The
    // path is remembered either way. True when a picture shows.
    bool ShowFile(const std::string& path);
    bool HasPicture() const { return hasPicture_; }
    const LImageBuffer& Picture() const { return image_; }
    const std::string& ShownFile() const { return shownFile; }

    // "Browse", and "Remove" while a picture shows.
    platform::Ref<platform::Menu> BuildMenu() const;

    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void PaintContent(LPaintContext& context) override;

    TagArtworkHandler* handler = nullptr;
    bool dark = false;
    std::string shownFile;

private:
    LImageBuffer image_;
    bool hasPicture_ = false;
};

// The picture layer of the "Tags" page: the artwork view with Browse and
// Remove, and the picture list written on OK.
class KRTagPicturePage : public LPropertyPage, public TagArtworkHandler
{
public:
    explicit KRTagPicturePage(TagSet* tags);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;

    void OnArtworkClick() override { Browse(); }
    void OnArtworkBrowse() override { Browse(); }
    void OnArtworkRemove() override { RemovePicture(); }

    void Browse();
    // Shows the next picture of the list, or none past the last.
    void RemovePicture();
    // Shows the file: the view and the remembered file.
    void ShowPicture(const std::string& path);
    // Nothing shown, the index past the last picture.
    void ClearPicture();

    TagSet* tags;
    // The shown picture's record and its index in the list.
    uint8_t pictureType = 3;
    std::string picturePath;
    std::string pictureDescription;
    uint32_t pictureIndex = 0;
    KRArtworkView artwork;
};

class KRTagsPage : public KRTagPicturePage
{
public:
    explicit KRTagsPage(TagSet* tags);

    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    void ClearData();
    // The stars shown (0 to 5).
    uint8_t Stars() const { return rating.value; }
    void SetStars(uint8_t stars);

    LRatingControl rating;
    bool cleared = false;
    // "EditTags"/"bHighlightBPM": the BPM field takes the keyboard.
    bool focusBpm = false;
};

void BuildTagsPageControls(LWindow* window, int x, int y, bool buttons);

// ---- "Custom"

constexpr int32_t kCustomPageWidth = 764, kCustomPageHeight = 573;
constexpr int32_t kCustomListId = 11600;
constexpr int32_t kCustomNameId = 11603;
constexpr int32_t kCustomNameLabelId = 11604;
constexpr int32_t kCustomTextId = 11605;
constexpr int32_t kCustomTextLabelId = 11606;
constexpr int32_t kCustomAddId = 11609;
constexpr int32_t kCustomDeleteId = 11610;
constexpr int32_t kCustomSelectionCommand = 500;
constexpr const char* kEnterTagName = "<Enter Tag Name>";

class KRCustomTagsPage : public LPropertyPage
{
public:
    explicit KRCustomTagsPage(TagSet* tags);

    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    // The list's rows, in order.
    std::vector<TagCommentRow> Rows() const;
    // The combo's name ("" for "<Enter Tag Name>") and the text field's text.
    std::string EnteredName() const;
    std::string EnteredText() const;

    void AddTag();
    void DeleteTags();
    void SelectionChanged();

    TagSet* tags;
    std::string lastName, lastText;
};

void BuildCustomPageControls(LWindow* window, int x, int y, bool buttons);

// ---- "Lyrics"

constexpr int32_t kLyricsPageWidth = 764, kLyricsPageHeight = 539;
constexpr int32_t kLyricsLabelId = 12600;
constexpr int32_t kLyricsTextId = 12602;
constexpr int32_t kLyricsClearId = 12606;

class KRLyricsPage : public LPropertyPage
{
public:
    explicit KRLyricsPage(TagSet* tags);

    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    TagSet* tags;
};

void BuildLyricsPageControls(LWindow* window, int x, int y, bool buttons);

// ---- the sheet

// Runs "Audio Tag Editor" modally over the owner, starting on "Tags", with
// picture 0 shown; "Custom" only when asked for. True when ended with OK,
// every visited page having written the set.
bool RunAudioTagEditor(platform::View* ownerView, TagSet* tags, bool withCustomPage);

// The "Custom" page's feature variant ("Software"/"SVar").
bool TagEditorCustomPageChosen();
