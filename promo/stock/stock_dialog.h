#pragma once

// The Sound Library window's controls as one panel page: the folder tree is
// the page's side panel; the sound list, the preview group and the download
// row are its content. The page forwards the controls' commands to the window
// that embeds it, which runs them.

#include "toolkit/paint/dialogs/panel_page.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/gui_image.h"

#include <cstdint>
#include <functional>
#include <string>

class LTreeNode;

// The preview strip's pictures and the partner library's banner.
inline constexpr int kStockPlayPicture = 430;
inline constexpr int kStockStopPicture = 432;
inline constexpr int kStockPartnerPicture = 470;

// A paint control showing one picture of the resources at its own size,
// at the left of the control and centred in its height.
class KRStockPictureControl : public LPaintControl
{
public:
    ~KRStockPictureControl() override;
    void Paint(LPaintContext& context) override;
    platform::Size PictureSize() const { return picture.GetSize(); }
    LGuiImage picture;
};

class StockDialog : public LPanelPage
{
public:
    explicit StockDialog(LWindow* ownerWindow);
    ~StockDialog() override;

    // The controls, the two panes and the page's own layout.
    void Create() override;
    // Remembers the selected row and folder.
    void OnDestroy() override;
    // Play and Stop want one selected row, the download buttons any.
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;

    // The partner library's layout (its banner and download button) or the
    // ordinary one; lays the page out again at its size when it changes.
    void SetPartnerLayout(bool partner);
    bool PartnerLayout() const { return partnerLayout_; }

    // Set by the window.
    std::function<std::string(LTreeNode*)> folderPathOf;
    bool playing = false;

private:
    LWindow* owner_;
    KRStockPictureControl partnerPicture_;
    bool partnerLayout_ = false;
};
