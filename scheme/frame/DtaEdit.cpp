#include "scheme/frame/DtaEdit.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

#include "core/MsgBoxes.h"
#include "platform/format/Locale.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/GradientPaint.h"
#include "scheme/frame/HBremsolt.h"

namespace DtaEdit {

namespace {

constexpr Canvas::TColor kHeaderColour = 0xE6DED9;
constexpr int kHeaderStyle = 2;

class TCharFilter : public QObject {
public:
    TCharFilter(QObject* parent, const QString& allowed) : QObject(parent), FAllowed(allowed) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        case Qt::Key_Backspace:
            return true;
        default:
            break;
        }
        const QString typed = key->text();
        if (typed.isEmpty())
            return false;
        for (const QChar c : typed)
            if (!FAllowed.contains(c))
                return true;
        return false;
    }

private:
    QString FAllowed;
};

}  // namespace

THeaderBand::THeaderBand(QWidget* parent, const QString& text) : QWidget(parent)
{
    setObjectName("HeaderPanel");
    setMinimumHeight(52);
    FText = new QLabel(text, this);
    FText->setObjectName("HeaderText");
    FText->setWordWrap(true);
    FText->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(FText);
    MakePicture();
}

QString THeaderBand::Text() const
{
    return FText->text();
}

void THeaderBand::MakePicture()
{
    FPicture = GradientPaint::MakeGradientBitmap(std::max(1, width()), std::max(1, height()), kHeaderColour,
                                                 kHeaderStyle, Canvas::clWhite);
}

void THeaderBand::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    MakePicture();
}

void THeaderBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPicture)
        painter.drawImage(0, 0, FPicture->Image());
}

void LimitTypedChars(QLineEdit* edit, const QString& allowed)
{
    edit->installEventFilter(new TCharFilter(edit, allowed));
}

QLineEdit* CreateBoundEdit(QWidget* parent, const char* objectName, const QString& allowed)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(11);
    LimitTypedChars(edit, allowed);
    return edit;
}

QString BoundText(float value)
{
    return QString::fromStdString(NumFmt::FloatToStrF(static_cast<double>(value), NumFmt::TFloatFormat::Fixed, 10, 2));
}

bool TextToBound(const QString& text, float& value)
{
    double d = 0;
    if (!NumFmt::TryStrToFloat(text.toStdString(), d, Locale::DecimalSeparator()))
        return false;
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return false;
    value = static_cast<float>(d);
    return true;
}

void ShowError(const std::string& text)
{
    const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
    ErrorMessage(0, caption.c_str(), Cp1251::FromUtf8(HBremsolt::TranslateText(text)).c_str(), 0);
}

void ShowConversionError()
{
    ShowError("Ошибка конвертации данных из строки в число с плавающей запятой.");
}

void ShowHelp()
{
    const std::string text = HBremsolt::TranslateText("Здесь будет происходить вызов справочной системы.");
    InfoMessageExt(0, Cp1251::FromUtf8("Информация").c_str(), Cp1251::FromUtf8(text).c_str(), 0);
}

// ---- TEditDataLinkDialog ---------------------------------------------------------------

TEditDataLinkDialog::TEditDataLinkDialog(QWidget* owner, const DLinkLst::TDataToStrItem& row)
    : QDialog(owner), FRow(row)
{
    setWindowTitle(QStringLiteral("Соответствие диапазон-строка..."));
    Header = new THeaderBand(this, QStringLiteral("Редактор элемента соответствия строки и значением или диапазоном "
                                                  "значений тега, связанного с элементом."));
    const QString allowed = QStringLiteral("1234567890-+.");
    FromValueEdit = CreateBoundEdit(this, "FromValueEdit", allowed);
    ToValueEdit = CreateBoundEdit(this, "ToValueEdit", allowed);
    SourceStrEdit = new QLineEdit(this);
    SourceStrEdit->setObjectName("SourceStrEdit");
    SourceStrEdit->setMaxLength(250);

    auto* range = new QGroupBox(QStringLiteral(" Диапазон "), this);
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("Для значения от:"), range), 0, 0);
    rangeLayout->addWidget(FromValueEdit, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("До значения:"), range), 1, 0);
    rangeLayout->addWidget(ToValueEdit, 1, 1);

    OkBitBtn = new QPushButton(QStringLiteral("Да"), this);
    OkBitBtn->setObjectName("OkBitBtn");
    OkBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    HelpBitBtn = new QPushButton(QStringLiteral("Помощь"), this);
    HelpBitBtn->setObjectName("HelpBitBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);
    buttons->addWidget(HelpBitBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addWidget(range);
    layout->addWidget(new QLabel(QStringLiteral("Отобразить строку:"), this));
    layout->addWidget(SourceStrEdit);
    layout->addLayout(buttons);

    FromValueEdit->setText(BoundText(FRow.lo));
    ToValueEdit->setText(BoundText(FRow.hi));
    SourceStrEdit->setText(QString::fromStdString(DLinkLst::ItemText(FRow)));
    ChangeDataEdits();

    connect(FromValueEdit, &QLineEdit::textChanged, this, [this] { ChangeDataEdits(); });
    connect(ToValueEdit, &QLineEdit::textChanged, this, [this] { ChangeDataEdits(); });
    connect(OkBitBtn, &QPushButton::clicked, this, &TEditDataLinkDialog::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBitBtn, &QPushButton::clicked, this, [] { ShowHelp(); });
}

void TEditDataLinkDialog::ChangeDataEdits()
{
    OkBitBtn->setEnabled(!FromValueEdit->text().isEmpty() && !ToValueEdit->text().isEmpty());
}

void TEditDataLinkDialog::accept()
{
    if (!OkBitBtn->isEnabled())
        return;
    float lo = 0, hi = 0;
    if (!TextToBound(FromValueEdit->text(), lo) || !TextToBound(ToValueEdit->text(), hi)) {
        ShowConversionError();
        return;
    }
    FRow.lo = lo;
    FRow.hi = hi;
    DLinkLst::SetItemText(FRow, SourceStrEdit->text().toStdString());
    QDialog::accept();
}

bool ExecuteTextRowDialog(QWidget* owner, DLinkLst::TDataToStrItem& row)
{
    TEditDataLinkDialog dialog(owner, row);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace DtaEdit
