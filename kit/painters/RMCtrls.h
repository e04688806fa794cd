#pragma once
// A panel that can carry a caption bar of its own above its client area, like a small
// window title, painted in colours of its own.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas/Canvas.h"

namespace RMCtrls {

enum TRMComponentsOption : uint8_t {
    ocNoCaption = 1,            // no caption bar
    ocSmallCaption = 2,         // the small caption of tool windows
    ocDragUsingClientArea = 4,  // stored, no effect
    ocNoDragUsingCaption = 8,   // the caption does not act as a title bar for the mouse
};
using TRMComponentsOptions = uint8_t;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TPanelBevel { bvNone, bvLowered, bvRaised };

// System metrics of the frame, at 96 DPI.
constexpr int32_t kDlgFrame = 3;
constexpr int32_t kCaptionHeight = 19;
constexpr int32_t kSmallCaptionHeight = 15;

class TRMPanel : public QWidget {
public:
    // name: the component name, which the new panel takes as its caption.
    explicit TRMPanel(QWidget* parent = nullptr, const std::string& name = "RMPanel1");
    ~TRMPanel() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    Canvas::TColor CaptionColor() const { return FCaptionColor; }
    void SetCaptionColor(Canvas::TColor colour);
    Canvas::TColor CaptionTextColor() const { return FCaptionTextColor; }
    void SetCaptionTextColor(Canvas::TColor colour);
    TRMComponentsOptions Options() const { return FOptions; }
    void SetOptions(TRMComponentsOptions options);
    TAlignment TextAlign() const { return FTextAlign; }
    void SetTextAlign(TAlignment align);
    Canvas::TColor Color() const { return FColor; }
    void SetColor(Canvas::TColor colour);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel bevel);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel bevel);

    // Fired after every change of the panel's position or size.
    std::function<void(TRMPanel*)> OnPosChanged;

    bool HasCaptionBar() const { return !(FOptions & ocNoCaption); }
    // The caption bar in panel coordinates; empty without one.
    Canvas::TRect CaptionRect() const;
    // True when a mouse press at p would drag the panel by its caption.
    bool HitsCaption(QPoint p) const;
    // How often the frame was asked to repaint since the panel was made.
    int FrameRepaints() const { return FFrameRepaints; }

    // Paints the whole panel (frame, caption bar, client area) on a canvas of its size.
    void PaintTo(Canvas::TCanvas& canvas) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void RecreateWindow();
    void RepaintFrame();

    std::string FCaption;
    Canvas::TColor FCaptionColor = Canvas::clActiveCaption;
    Canvas::TColor FCaptionTextColor = Canvas::clInactiveCaptionText;
    TRMComponentsOptions FOptions = ocNoCaption;
    TAlignment FTextAlign = TAlignment::taLeftJustify;
    Canvas::TColor FColor = Canvas::clBtnFace;
    TPanelBevel FBevelInner = TPanelBevel::bvNone;
    TPanelBevel FBevelOuter = TPanelBevel::bvRaised;
    int FFrameRepaints = 0;
    bool FDragging = false;
    QPoint FDragOffset;
    QMetaObject::Connection FFocusWatch;
};

}  // namespace RMCtrls
