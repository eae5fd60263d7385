// The logo backgrounds of the main window's empty document area: view 11000
// shows the plain logo, or on some runs the logo with a QR code and two texts.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/guide/main_dialog_logo_facet.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "image/codecs/svg/svg_document.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/paint/meters/logo_background.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/paint/paint_types.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int32_t kLogoBackgroundId = 11000;
// Picture resources: the logo as a bitmap to tint, or (variant "FSwb") as a
// vector drawing.
const std::string kLogoResource = std::to_string(pictures::kLogo);
constexpr int32_t kVectorLogoSize = 350;
const std::string kQRCodeResource = std::to_string(pictures::kLogoCard);
constexpr const char* kQRTitle = "Take Klangor Anywhere";
constexpr const char* kQRText =
    "Get Klangor on your Phone by scanning this QR code with the camera on your device.";

const LRGBColor kTintDark = LRGBColor::FromBytes(16, 16, 18);
const LRGBColor kTintLight = LRGBColor::FromBytes(77, 80, 90);

// The logo; the bitmap's fully transparent pixels made the light tint, opaque.
void LoadLogo(LImageBuffer& logo)
{
    MakeLogoBackgroundImage(&logo);
    if (!logo.IsUsable() || logo.format.pixelFormat != kPixelFormatBGRA32 || IsFeatureVariantOn("FSwb"))
        return;
    uint8_t* pixels = logo.PrepareAndGetPixels();
    for (int32_t y = 0; y < logo.format.height; ++y) {
        uint8_t* p = pixels + size_t(y) * logo.format.rowStride;
        for (int32_t x = 0; x < logo.format.width; ++x, p += 4)
            if (p[3] == 0)
                p[0] = kTintLight.Blue8(), p[1] = kTintLight.Green8(), p[2] = kTintLight.Red8(), p[3] = 255;
    }
}

} // namespace

void MakeLogoBackgroundImage(LImageBuffer* image)
{
    image->Release();
    image->format = LImageFormat{};
    std::fill(std::begin(image->strides), std::end(image->strides), 0);
    if (IsFeatureVariantOn("FSwb")) {
        RenderSvgResource(SvgDocument::kLogoResource, kVectorLogoSize, kVectorLogoSize, image);
        return;
    }
    if (LoadResourceImageBuffer(kLogoResource.c_str(), *image))
        TintImageByLuminance(*image, kTintDark, kTintLight);
}

MainDialogLogoFacet::MainDialogLogoFacet(LDocumentHostMainWindow& window, MainDialogRefreshFacet& refresh,
                                         MainDialogDocuments& documents)
    : window_(window), refresh_(refresh), documents_(documents)
{
}

MainDialogLogoFacet::~MainDialogLogoFacet() = default;

bool MainDialogLogoFacet::ShowsQRBackgroundOnRun(int32_t run)
{
    return run >= 3 && (run - 3) % 5 == 0;
}

void MainDialogLogoFacet::CreateLogoBackgrounds()
{
    AddPaintControlHost(&window_, kLogoBackgroundId);
    // Nothing lays a new window out before it is resized: once creation is
    // over, the frame is laid out so the empty area shows its panel. The post
    // holds the window, not the facet: the view's binding says it still lives.
    if (window_.view) {
        platform::Ref<platform::View> keep = window_.view;
        LDocumentHostMainWindow* window = &window_;
        platform::RunLoop::Post([window, keep] {
            if (GetBoundWindow(keep.get()) != window || window->documentArea.width > 0)
                return;
            int clientWidth = 0, clientHeight = 0;
            window->GetSize(&clientWidth, &clientHeight);
            window->LayoutFrame(clientWidth, clientHeight);
        });
    }
    // The run counter has counted this run already.
    int32_t run = ReadSettingInt("Settings", "KlangorRuns", 0);
    if (!ShowsQRBackgroundOnRun(run)) {
        logoBackground = std::make_unique<LOrvoLogoBackgroundControl>();
        LoadLogo(logoBackground->background.logo);
        logoBackground->Attach(&window_, kLogoBackgroundId);
        return;
    }
    qrBackground = std::make_unique<LOrvoLogoQRBackgroundControl>();
    LExtendedBackground& b = qrBackground->background;
    LoadLogo(b.logo);
    if (LoadResourceImageBuffer(kQRCodeResource.c_str(), b.picture))
        TintImageByLuminance(b.picture, kTintDark, kTintLight);
    b.extended = true;
    b.caption = kQRTitle;
    b.note = kQRText;
    const double scale = window_.view ? GetBackingScaleFactor(window_.view.get()) : 1.0;
    LGuiFont::CreateVariant(&b.captionFont, nullptr, nullptr, 1, 1, 1, 1, float(3.0 * scale));
    LGuiFont::CreateVariant(&b.noteFont, nullptr, nullptr, 1, 1, 1, 1, float(1.5 * scale));
    b.captionFont.MeasureText(b.caption.c_str(), -1, &b.captionWidth, &b.captionHeight);
    int32_t lineHeight = 0;
    b.noteFont.MeasureText(b.note.c_str(), -1, &b.noteWidth, &lineHeight);
    b.noteLineHeight = lineHeight;
    qrBackground->Attach(&window_, kLogoBackgroundId);
}

void MainDialogLogoFacet::LayoutLogoBackground()
{
    platform::View* host = window_.view ? LControl::Find(window_.view.get(), kLogoBackgroundId) : nullptr;
    if (!host)
        return;
    const double s = GetBackingScaleFactor(window_.view.get());
    const int toolbar = window_.isTopLevel ? GetToolbarHeight(window_.view.get()) : 0;
    const platform::Rect& area = window_.documentArea;
    window_.PlaceSubview(host, int(area.x * s), int(area.y * s) + toolbar, int(area.width * s),
                         int(area.height * s));
    // A hidden document area holds only the untouched empty file: the logo shows.
    host->SetHidden(refresh_.Answers().HasStartScreenWindow() ||
                    (documents_.HasDocumentContainers() && !documents_.IsDocumentAreaHidden()));
    // Above the document host's own views, which fill the same area.
    platform::View* parent = host->Superview();
    if (parent && !parent->Subviews().empty() && parent->Subviews().back().get() != host) {
        platform::Ref<platform::View> keep(host);
        host->RemoveFromSuperview();
        parent->AddSubview(keep.get());
    }
    host->SetNeedsDisplay();
}
