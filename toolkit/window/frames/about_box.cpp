#include "toolkit/window/frames/about_box.h"

#include "core/formats/rounding.h"

#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/paint/paint_types.h"

#include <cmath>
#include <utility>

namespace {

constexpr int32_t kAboutInfo[] = {101, 102, 103, 104, 107, 112};
constexpr float kCompactWidth = 42.5f, kCompactHeight = 15.0f;
constexpr double kTextPageWidth = 62.5, kTextPageHeight = 35.3;

void ShowAboutControl(LWindow* window, int32_t id, bool shown)
{
    if (platform::View* control = LControl::Find(window->view.get(), id)) {
        control->SetHidden(!shown);
        platform::ControlChanged(control);
    }
}

void SetAboutText(LWindow* window, const std::string& text)
{
    platform::View* control = LControl::Find(window->view.get(), LAboutBox::kText);
    if (dynamic_cast<platform::TextLabel*>(control))
        LTextStatic::SetText(window, LAboutBox::kText, text.c_str());
    else if (control)
        LTextField::SetText(window, LAboutBox::kText, text.c_str());
}

// The label's font: the system font (or the label's) changed by the variant.
void ApplyFontVariant(LWindow* window, int32_t id, bool bold, float factor)
{
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(window->view.get(), id));
    if (!label)
        return;
    LGuiFont font;
    LGuiFont::CreateVariant(&font, label, nullptr, bold ? 2 : 0, 0, 0, 0, factor);
    if (!font.font)
        return;
    label->bold = font.font->Bold();
    label->pointSize = font.font->PointSize();
    platform::ControlChanged(label);
}

// The modal window of the box; the box builds and switches its pages.
class LAboutBoxWindow : public LLayoutWindow
{
public:
    explicit LAboutBoxWindow(LAboutBox* owner) : box(owner) {}
    void Create() override
    {
        box->window = this;
        box->CreateControls();
    }
    void OnCommand(int command, int extraDetail) override
    {
        if (command == LAboutBox::kTabs)
            box->OnTabChanged();
        else
            LLayoutWindow::OnCommand(command, extraDetail);
    }

    LAboutBox* box;
};

} // namespace

void LAboutBox::Show(LMainWindow* owner)
{
    if (GetMainFrameServices().showAboutBox)
        GetMainFrameServices().showAboutBox(owner);
}

void LAboutBox::Run(LWindow* owner, const LAboutBoxContent& shown)
{
    content = shown;
    compactPage = true;
    LAboutBoxWindow box(this);
    CreateInDialogUnits(&box, owner && owner->view ? owner->view.get() : nullptr, kCompactWidth,
                        kCompactHeight);
    window = nullptr;
}

void LAboutBox::CreateControls()
{
    if (!window || !window->view)
        return;
    platform::View* root = window->view.get();
    double h = window->charWidthPixels, v = window->charHeightPixels;
    double scale = GetBackingScaleFactor(root);
    const int rowGap = RoundAddHalfTruncate(0.59 * v);

    LTabView::Create(window, kTabs);
    const char* labels[] = {"About", "License Terms", "Credits", nullptr};
    LTabView::AddTabs(root, kTabs, labels);
    LTabView::SetSelectedCommand(root, kTabs, kTabs);
    const int W = RoundAddHalfTruncate(kCompactWidth * h), H = RoundAddHalfTruncate(kCompactHeight * v),
              margin = RoundAddHalfTruncate(1.25 * h);
    LWindow::MoveControl(window, kTabs, margin, rowGap, W - 2 * margin, H - 2 * rowGap);

    const int icon = RoundAddHalfTruncate(64 * scale);
    int y = RoundAddHalfTruncate(1.2 * v) + 2 * rowGap;
    AddImageControl(window, kIcon, content.iconResource, (W - icon) / 2, y, icon, icon);
    y += icon + rowGap;

    LTextStaticStyle centred;
    centred.alignment = 1;
    const int nameHeight = RoundAddHalfTruncate(1.25 * v);
    LTextStatic::CreateAt(window, kName, content.productName.c_str(), centred, 0, y, W, nameHeight);
    ApplyFontVariant(window, kName, true, 1.25f);
    y += nameHeight + rowGap;

    for (auto [id, text] :
         {std::pair{kVersion, &content.versionText}, std::pair{kDistributor, &content.distributorLine}}) {
        LTextStatic::CreateAt(window, id, text->c_str(), centred, 0, y, W, nameHeight);
        ApplyFontVariant(window, id, false, 0.8f);
        int height = LWindow::MeasureTextHeight(window, id, text->c_str(), W);
        if (height <= 0)
            height = nameHeight;
        LWindow::MoveControl(window, id, 0, y, W, height);
        y += height;
    }

    // The centred texts span the box and cross the tab view's border: no
    // background of their own, so the border shows through.
    const LGuiColorAlpha clear{{}, 0};
    for (int32_t id : {kName, kVersion, kDistributor})
        LTextStatic::SetBackground(root, id, &clear);

    const int linkWidth = LControl::MeasureLabelTextWidth(content.linkText.c_str());
    LHyperLink::CreateAt(window, kLink, content.linkText.c_str(), content.linkURL.c_str(), 0,
                         (W - linkWidth) / 2 + 12, y + rowGap - 3, linkWidth, RoundAddHalfTruncate(1.23 * v));

    LEditFlags flags;
    flags.resizeWithParent = 1; // the text follows its scroll view to each page size
    flags.readOnly = 1;
    flags.verticalScroller = 1;
    flags.border = 1;
    LEditView::Create(window, kText, flags, 0, -300, 500, 30);
    ShowAboutControl(window, kText, false);

    LRectangle area;
    GetScreenWorkArea(root, &area);
    workAreaWidth = area.right - area.left;
    textPageTop = (area.bottom - area.top - RoundAddHalfTruncate(kTextPageHeight * v) - area.top) / 2;
    halfWorkAreaWidth = workAreaWidth / 2;

    // Tabs with nothing to show go; a lone last tab too.
    largeText1 = content.licenseTerms;
    largeText2 = content.credits;
    auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(root, kTabs));
    if (content.credits.empty())
        RemoveTab(root, 2);
    if (content.licenseTerms.empty()) {
        RemoveTab(root, 1);
        // The credits now sit at index 1.
        largeText1 = content.credits;
    }
    if (tabs && tabs->count() == 1)
        RemoveTab(root, 0);

    SetAboutText(window, content.licenseTerms);
    window->SetTitle(content.windowTitle.c_str());
    ShowAboutPage();
}

void LAboutBox::ShowAboutPage()
{
    if (!window || !window->view)
        return;
    for (int32_t id : kAboutInfo)
        ShowAboutControl(window, id, compactPage);
}

void LAboutBox::OnTabChanged()
{
    if (!window || !window->view)
        return;
    int tab = LTabView::GetCurrentTab(window->view.get(), kTabs);
    if (tab == 0) {
        double U = window->charWidthPixels, V = window->charHeightPixels;
        ShowAboutControl(window, kText, false);
        int w = RoundAddHalfTruncate(kCompactWidth * U), h = RoundAddHalfTruncate(kCompactHeight * V),
            m = RoundAddHalfTruncate(1.25 * U), t = RoundAddHalfTruncate(0.59 * V);
        LWindow::MoveControl(window, kTabs, m, t, w - 2 * m, h - 2 * t);
        compactPage = true;
        ShowAboutPage();
        LWindow::SetClientSize(window, w, h, false);
    } else if (tab == 1 || tab == 2) {
        SetAboutText(window, tab == 1 ? largeText1 : largeText2);
        LayoutTextPage();
    }
}

void LAboutBox::LayoutTextPage()
{
    if (!window || !window->view)
        return;
    // A full-screen window cannot take the text page's size.
    if (platform::Window* native = window->nsWindow.get(); native && native->IsInFullScreen())
        native->ToggleFullScreen();
    double U = window->charWidthPixels, V = window->charHeightPixels;
    int W = RoundAddHalfTruncate(kTextPageWidth * U), H = RoundAddHalfTruncate(kTextPageHeight * V),
        b = RoundAddHalfTruncate(1.2 * V);
    LWindow::SetClientSize(window, W, H, false);
    int m = RoundAddHalfTruncate(1.25 * U), t = RoundAddHalfTruncate(0.59 * V);
    LWindow::MoveControl(window, kTabs, m, t, W - 2 * m, H - 2 * t);
    LWindow::MoveControl(window, kText, 2 * m, b + 2 * t, W - 4 * m, H - b - 4 * t);
    // The editor inside fills the text view's new visible area.
    if (auto* scroller = dynamic_cast<platform::ScrollView*>(LControl::Find(window->view.get(), kText))) {
        if (platform::View* editor = scroller->DocumentView()) {
            scroller->Tile();
            editor->SetFrameSize(scroller->ContentSize());
            platform::ControlChanged(editor);
        }
    }
    compactPage = false;
    ShowAboutPage();
    ShowAboutControl(window, kText, true);
}

void LAboutBox::RemoveTab(platform::View* view, int index)
{
    if (auto* tabs = view ? dynamic_cast<LCocoaTabViewImpl*>(LControl::Find(view, kTabs)) : nullptr)
        tabs->removeTab(index);
}
