#pragma once
// The drawn button (type 31): a push button drawn entirely by the element from one of the
// five looks of its property set (PDrawButton). At run time it lives in a child window of
// the scheme panel, TButtonPanel, which follows the mouse by itself (hover, press) and
// raises the click; a click runs the element's event 14. The button writes no tag: its
// first tag, through the on/off table, only makes it look pressed, and its lock condition
// makes it look locked and inert.
//
// Stream form after the common record: the property set (one DTAG text block of ini
// text), then one DTAG text block written empty and ignored when read. A block the
// stream cannot hold raises Stream::EStreamError. Everything runs in the GUI thread.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scheme/controls/PDrawButton.h"
#include "scheme/frame/elements/Element.h"

namespace ODrawButton {

constexpr int32_t kTypeCode = 31;

// The button's window on the scheme panel: no bevel, never erased, painted from the
// element's picture; mouse enter, leave, press, release and click go to the element.
class TButtonPanel : public QWidget {
public:
    explicit TButtonPanel(QWidget* parent);

    uint8_t MouseInside = 0;
    std::function<Bitmap::TBitmap(uint8_t mouseInside)> OnPaint;
    // The cursor for entering (1) or leaving (0).
    std::function<Qt::CursorShape(uint8_t inside)> OnEnterLeave;
    std::function<void(Qt::MouseButton)> OnPress;
    std::function<void(Qt::MouseButton)> OnRelease;
    std::function<void()> OnClick;

    // Mouse enter and leave as the platform reports them (tests call these too).
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TDrawButton : public Element::TElement {
public:
    TDrawButton(QWidget* owner, const Element::TElementCreateInfo& info);
    TDrawButton(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                const Element::TPoint& a, const Element::TPoint& b);
    ~TDrawButton() override;

    bool NeedsConditionTags() const override { return true; }
    void Recalculate() override;
    void DrawGroupGrips(Canvas::TCanvas& canvas) override;
    void DrawGrips(Canvas::TCanvas& canvas, bool selected) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    // The picture is one pixel wider and higher than the bounds.
    void AdjustEraseRect() override;

    // The look for the state (also sets the enabled and on flags).
    int32_t SelectLook();
    // The button's picture, (W + 1) x (H + 1), with the mouse inside or not.
    Bitmap::TBitmap PaintButton(uint8_t mouseInside);
    void RenderButton(Canvas::TCanvas& canvas);
    Bitmap::TBitmap MakeBackground();
    void DrawCaption(Bitmap::TBitmap& background);
    void DrawBorder(Canvas::TCanvas& canvas);
    void BuildGlyphList();
    Qt::CursorShape MouseEnterLeave(uint8_t inside);
    void ButtonMouseDown(Qt::MouseButton button);
    void ButtonMouseUp(Qt::MouseButton button);
    void ButtonClick();

    PDrawButton::TDrawButtonParam& Params() { return FParams; }
    TButtonPanel* Control() const { return FControl; }
    int32_t Look() const { return FLook; }
    bool Pressed() const { return FPressed != 0; }
    bool On() const { return FOn != 0; }
    bool Enabled() const { return FEnabled != 0; }
    int32_t GlyphCount() const { return static_cast<int32_t>(FGlyphs.size()); }
    const std::string& ShownCaption() const { return FShownCaption; }

private:
    void Construct();
    void Repaint();
    void DrawGripSquares(Canvas::TCanvas& canvas, bool selected, bool group);

    QPointer<TButtonPanel> FControl;
    PDrawButton::TDrawButtonParam FParams;
    std::string FShownCaption = "Ok";
    uint8_t FMouseInside = 0;
    uint8_t FPressed = 0;
    uint8_t FEnabled = 1;
    uint8_t FOn = 0;
    std::vector<Bitmap::TBitmap> FGlyphs;  // the glyph strip's five frames; none without a glyph
    int32_t FLook = PDrawButton::lkNormal;
};

}  // namespace ODrawButton
