#include "scheme/display/line/DisplayKit.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/painters/GradientPaint.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace DisplayKit {

namespace {

constexpr int kLogoWidth = 360;
constexpr int kLogoHeight = 40;
constexpr int kGradientStyle = 2;
constexpr Canvas::TColor kLogoFrom = 0xE6DED9;
constexpr Canvas::TColor kLogoTo = 0xFFFFFF;
constexpr int kNameLength = 100;
constexpr size_t kPickerBuffer = 301;

}  // namespace

QLabel* AddLogoStrip(QWidget* dialog, QVBoxLayout* layout)
{
    auto* strip = new QLabel(dialog);
    strip->setFixedSize(kLogoWidth, kLogoHeight);
    auto logo = GradientPaint::MakeGradientBitmap(kLogoWidth, kLogoHeight, kLogoFrom, kGradientStyle, kLogoTo);
    strip->setPixmap(QPixmap::fromImage(logo->Image()));
    layout->addWidget(strip);
    return strip;
}

void PickTagName(QLineEdit* edit)
{
    char buffer[kPickerBuffer] = {};
    FixedText::WriteZ(buffer, sizeof buffer, edit->text().toStdString());
    if (VLNavigatorDialog(0, buffer) != 0)
        edit->setText(QString::fromStdString(FixedText::ReadZ(buffer, sizeof buffer)));
}

void ShowColor(QLabel* swatch, int32_t color)
{
    swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(Canvas::ToQColor(color).name()));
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

TColorButton::TColorButton(QWidget* parent, const char* caption, int32_t color) : QWidget(parent), FColor(color)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Panel = new QLabel(this);
    Panel->setFixedSize(60, 22);
    Panel->setFrameShape(QFrame::Box);
    Button = new QPushButton(QString::fromUtf8(caption), this);
    row->addWidget(Panel);
    row->addWidget(Button);
    connect(Button, &QPushButton::clicked, this, [this] { Click(); });
    SetColor(color);
}

void TColorButton::SetColor(int32_t color)
{
    FColor = color;
    ShowColor(Panel, color);
}

void TColorButton::AnswerDoubleClick()
{
    Panel->installEventFilter(this);
}

bool TColorButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel && event->type() == QEvent::MouseButtonDblClick && Button->isEnabled()) {
        Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TColorButton::Click()
{
    if (const std::optional<int32_t> chosen = PickColor(this, FColor))
        SetColor(*chosen);
}

TPropertyDialog::TPropertyDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags,
                                 const char* okText, const char* cancelText)
    : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8(caption));
    if (tags)
        tags->CopyTo(&Tags);
    auto* layout = new QVBoxLayout(this);
    LogoPanel = AddLogoStrip(this, layout);
    Pages = new QTabWidget(this);
    // The dialog grows to show every page's tab rather than hide some behind arrows.
    Pages->setUsesScrollButtons(false);
    layout->addWidget(Pages);
    auto* buttons = ButtonRow = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton(QString::fromUtf8(okText), this);
    CancelButton = new QPushButton(QString::fromUtf8(cancelText), this);
    OkButton->setDefault(true);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TPropertyDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TPropertyDialog::reject);
}

QVBoxLayout* TPropertyDialog::AddPage(const char* title)
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    Pages->addTab(page, QString::fromUtf8(title));
    return layout;
}

QVBoxLayout* TPropertyDialog::AddGroup(QVBoxLayout* page, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), page->parentWidget());
    auto* layout = new QVBoxLayout(group);
    page->addWidget(group);
    return layout;
}

void TPropertyDialog::AddTagRow(QVBoxLayout* page, const char* caption)
{
    QVBoxLayout* group = AddGroup(page, caption);
    auto* row = new QHBoxLayout;
    QWidget* parent = group->parentWidget();
    TagEdit = new QLineEdit(parent);
    TagEdit->setMaxLength(kNameLength);
    TagEdit->setMinimumWidth(200);
    if (Tags.GetCount() > 0)
        TagEdit->setText(QString::fromStdString(Tags.Item(0)->Name));
    TagButton = new QPushButton("...", parent);
    TagButton->setFixedWidth(30);
    row->addWidget(TagEdit);
    row->addWidget(TagButton);
    group->addLayout(row);
    connect(TagButton, &QPushButton::clicked, this, [this] { TagButtonClick(); });
}

void TPropertyDialog::ColourPanelsAnswerDoubleClick()
{
    // The class declares no meta-object of its own: findChildren would take any widget for it.
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* b = dynamic_cast<TColorButton*>(w))
            b->AnswerDoubleClick();
}

void TPropertyDialog::TagButtonClick()
{
    PickTagName(TagEdit);
}

void TPropertyDialog::accept()
{
    Collect();
    if (TagEdit) {
        // The list holds one tag: a name replaces the bound one, no name unbinds it.
        const std::string typed = TagEdit->text().toStdString();
        const std::string name = TrimTagName ? StrUtils::Trim(typed) : typed;
        if (!name.empty())
            Tags.AddByName(name);
        else
            Tags.FreeAll();
    }
    QDialog::accept();
}

void CopyTagsBack(const TPropertyDialog& dialog, VarBase::TBaseVarList* tags)
{
    if (!tags)
        return;
    tags->FreeAll();
    dialog.Tags.CopyTo(tags);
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
