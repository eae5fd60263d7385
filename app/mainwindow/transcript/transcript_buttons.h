#pragma once

// Buttons of the transcript editor's header: the two-image button view (a
// first and a second picture from the resources, a colour, a tool tip and a
// caption; a click sends its id to the window) and the editor's icon button,
// which shows only its first picture.

#include "toolkit/paint/widgets/image_text_button.h"

namespace viewmsg {
constexpr uint32_t kSetButtonColour = 0x16000001;
} // namespace viewmsg

class LTwoImageButtonView : public LViewImageTextButton
{
public:
    LTwoImageButtonView(LViewContainer* parent, int32_t id, const LViewBox& rect = {});

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;

protected:
    void PaintBackground(LPaintContext& context);
    void PaintFirstImage(LPaintContext& context);
    void PaintCaption(LPaintContext& context);
};

class LSndTranscriptDlgIconButton : public LTwoImageButtonView
{
public:
    using LTwoImageButtonView::LTwoImageButtonView;
    // Background, first picture and focus; never the second picture or text.
    void Paint(LPaintContext& context) override;
};
