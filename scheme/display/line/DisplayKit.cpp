#include "scheme/display/line/DisplayKit.h"

#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/canvas/Canvas.h"

namespace DisplayKit {

void ShowColor(QLabel* swatch, int32_t color)
{
    swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(Canvas::ToQColor(color).name()));
}

void EnableWithLabel(QWidget* control, bool on)
{
    control->setEnabled(on);
    if (QWidget* parent = control->parentWidget())
        for (QLabel* label : parent->findChildren<QLabel*>())
            if (label->buddy() == control)
                label->setEnabled(on);
}

QSpinBox* Spin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

void AddRadios(QVBoxLayout* group, QRadioButton** buttons, const char* const* texts, size_t n, int checked)
{
    for (size_t i = 0; i < n; ++i) {
        buttons[i] = new QRadioButton(QString::fromUtf8(texts[i]), group->parentWidget());
        group->addWidget(buttons[i]);
    }
    buttons[checked >= 0 && size_t(checked) < n ? checked : 0]->setChecked(true);
}

uint8_t CheckedIndex(QRadioButton* const* buttons, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (buttons[i]->isChecked())
            return static_cast<uint8_t>(i);
    return 0;
}

TPropertyDialog::TPropertyDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags,
                                 const char* okText, const char* cancelText)
    : PropertyDialog::TPropertyDialog(owner, QString::fromUtf8(caption), tags,
                                      {PropertyDialog::THeader::Logo, okText, cancelText, PropertyDialog::THelp::None})
{
}

}  // namespace DisplayKit

#include <algorithm>

#include "kit/painters/Borders.h"
#include "platform/format/NumFmt.h"

namespace DisplayKit {

Canvas::TRect ShadowRect(const Canvas::TRect& r, uint8_t type, int32_t d)
{
    int32_t dx = 0, dy = 0;
    switch (type) {
    case 1:
        dx = d;
        dy = -d;
        break;
    case 2:
        dx = -d;
        dy = -d;
        break;
    case 3:
        dx = d;
        dy = d;
        break;
    case 4:
        dx = -d;
        dy = d;
        break;
    default:
        return r;
    }
    return Canvas::NormalizeRect(Canvas::Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy));
}

Canvas::TRect WidenByShadow(const Canvas::TRect& r, uint8_t type, int32_t d)
{
    Canvas::TRect w = r;
    switch (type) {
    case 1:
        w.Top -= d;
        w.Right += d;
        break;
    case 2:
        w.Top -= d;
        w.Left -= d;
        break;
    case 3:
        w.Bottom += d;
        w.Right += d;
        break;
    case 4:
        w.Bottom += d;
        w.Left -= d;
        break;
    default:
        break;
    }
    return w;
}

void DrawBoardBorder(Canvas::TCanvas& canvas, uint8_t type, const Canvas::TRect& r)
{
    switch (type) {
    case btSimple:
        Borders::DrawSingleBorder(canvas, 1, Canvas::clBlack, r);
        break;
    case btRaised:
        Borders::DrawRaisedFrame(canvas, 1, r);
        break;
    case btSunken:
        Borders::DrawSunkenFrame(canvas, 1, r);
        break;
    default:
        break;
    }
}

}  // namespace DisplayKit
