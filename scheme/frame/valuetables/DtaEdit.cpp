/*
 * Supplies the parts that the row dialogs share, and a dialog for range-to-text rows built from
 * them. A bound passes three stages: a key filter limits what is typed, EnableWhileFilled disables
 * OK while either edit is empty, and AcceptedBounds converts both texts when the dialog is
 * accepted. The dialog edits a copy of the row, which ExecuteTextRowDialog hands back after OK.
 * Message texts are written as UTF-8, and those that go through TranslateText are translated
 * first; the boxes receive them in code page 1251.
 */
#include "scheme/frame/valuetables/DtaEdit.h"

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

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/painters/GradientPaint.h"
#include "platform/format/Locale.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/frame/model/ExtServices.h"

namespace DtaEdit {

namespace {

constexpr Canvas::TColor kHeaderColour = 0xE6DED9;
constexpr int kHeaderStyle = 2;

// Sits in front of a line edit and drops unwanted key presses. Returning true swallows the event,
// returning false lets the edit handle it. Text set by code raises no key press and so is not
// filtered.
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
            // These keys must get through, or the dialog could not be confirmed, cancelled or
            // walked through from the keyboard.
            return false;
        case Qt::Key_Backspace:
            return true;
        default:
            break;
        }
        const QString typed = key->text();
        // Keys that produce no text, such as the arrows, pass through so that the cursor can still
        // move.
        if (typed.isEmpty())
            return false;
        // One character outside the allowed set rejects the whole key press.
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
    // Keeps the label from covering the gradient painted behind it.
    FText->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(FText);
    // A first picture for the initial size; resizeEvent replaces it when the size changes.
    MakePicture();
}

QString THeaderBand::Text() const
{
    return FText->text();
}

void THeaderBand::MakePicture()
{
    // A width or height of 0 is raised to 1, so a bitmap of no size is never requested.
    FPicture = GradientPaint::MakeGradientBitmap(std::max(1, width()), std::max(1, height()), kHeaderColour,
                                                 kHeaderStyle, Canvas::clWhite);
}

void THeaderBand::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The gradient is computed once per resize, so paintEvent merely copies the finished image.
    MakePicture();
}

void THeaderBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPicture)
        painter.drawImage(0, 0, FPicture->Image());
}

QString TextRowBoundChars()
{
    // The separator is read at each call, so a dialog takes the one in force when it is created.
    // With a comma the set is "1234567890-+,".
    return QStringLiteral("1234567890-+") + QChar::fromLatin1(Locale::DecimalSeparator());
}

void LimitTypedChars(QLineEdit* edit, const QString& allowed)
{
    // The edit is the filter's parent and deletes it, so nobody has to keep the pointer.
    edit->installEventFilter(new TCharFilter(edit, allowed));
}

QLineEdit* CreateBoundEdit(QWidget* parent, const char* objectName, const QString& allowed)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // Eleven characters have room for an entry such as -1234567.89.
    edit->setMaxLength(11);
    LimitTypedChars(edit, allowed);
    return edit;
}

QGroupBox* CreateRangeGroup(QWidget* parent, const QString& allowed, const QString& fromLabel, const QString& toLabel,
                            QLineEdit*& fromEdit, QLineEdit*& toEdit)
{
    // The edits go back to the caller through the reference arguments. Adding them to the layout
    // below moves them under the group box, which owns them from then on.
    fromEdit = CreateBoundEdit(parent, "FromValueEdit", allowed);
    toEdit = CreateBoundEdit(parent, "ToValueEdit", allowed);
    auto* range = new QGroupBox(QStringLiteral(" Диапазон "), parent);
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(new QLabel(fromLabel, range), 0, 0);
    rangeLayout->addWidget(fromEdit, 0, 1);
    rangeLayout->addWidget(new QLabel(toLabel, range), 1, 0);
    rangeLayout->addWidget(toEdit, 1, 1);
    return range;
}

void EnableWhileFilled(QPushButton* ok, QLineEdit* fromEdit, QLineEdit* toEdit)
{
    // The pointers are captured by value because the lambda outlives this function inside the
    // connections.
    auto update = [ok, fromEdit, toEdit] { ok->setEnabled(!fromEdit->text().isEmpty() && !toEdit->text().isEmpty()); };
    // Sets the initial state, as textChanged reports later changes and not the text already
    // present.
    update();
    // With the button as context, the connection ends when the button is destroyed and the lambda
    // cannot reach a dead pointer.
    QObject::connect(fromEdit, &QLineEdit::textChanged, ok, update);
    QObject::connect(toEdit, &QLineEdit::textChanged, ok, update);
}

QPushButton* CreateButton(QWidget* parent, const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* DialogButtonRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel, QPushButton* help)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    // The call is virtual, so a dialog's own accept override runs and may refuse to close.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog] { ShowHelp(dialog); });
    return row;
}

QString BoundText(float value)
{
    // Two decimals are kept, so a bound of 0.126 is shown as 0.13, and confirming the dialog
    // stores the number shown.
    return QString::fromStdString(NumFmt::FloatToStrF(static_cast<double>(value), NumFmt::TFloatFormat::Fixed, 10, 2));
}

bool TextToBound(const QString& text, float& value)
{
    double d = 0;
    if (!NumFmt::TryStrToFloat(text.toStdString(), d, Locale::DecimalSeparator()))
        return false;
    // Checked before the cast, because a finite double such as 1e39 does not fit a float. On
    // failure value keeps its old content.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return false;
    value = static_cast<float>(d);
    return true;
}

bool ReadBounds(const QLineEdit* fromEdit, const QLineEdit* toEdit, float& lo, float& hi)
{
    // The second bound is not tried once the first fails, so one error box appears at most. When
    // the second fails, lo has already been written; callers may use both values on true alone.
    if (!TextToBound(fromEdit->text(), lo) || !TextToBound(toEdit->text(), hi)) {
        ShowConversionError();
        return false;
    }
    return true;
}

Win::HWND OwnerWindow(QWidget* owner)
{
    // Message boxes attach to the top-level window around the widget; without an owner, HandleOf
    // is given null.
    return WidgetWindow::HandleOf(owner ? owner->window() : nullptr);
}

namespace {

void ErrorBox(Win::HWND owner, const std::string& text)
{
    const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
    ErrorMessage(owner, caption.c_str(), Cp1251::FromUtf8(HBremsolt::TranslateText(text)).c_str(), 0);
}

}  // namespace

void ShowError(QWidget* owner, const std::string& text)
{
    ErrorBox(OwnerWindow(owner), text);
}

void ShowConversionError()
{
    // There is no widget to take an owner from here, so the box belongs to the host window.
    ErrorBox(ExtServices::HostWindow(), "Ошибка конвертации данных из строки в число с плавающей запятой.");
}

void ShowHelp(QWidget* owner)
{
    const std::string text = HBremsolt::TranslateText("Здесь будет происходить вызов справочной системы.");
    InfoMessageExt(OwnerWindow(owner), Cp1251::FromUtf8("Информация").c_str(), Cp1251::FromUtf8(text).c_str(), 0);
}

void CreateRowDialogButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, QPushButton*& help)
{
    ok = CreateButton(parent, QStringLiteral("Да"), "OkBitBtn");
    // CreateButton turned autoDefault off for all three, so Enter presses this button even while
    // another one has the focus.
    ok->setDefault(true);
    cancel = CreateButton(parent, QStringLiteral("Отмена"), "CancelBitBtn");
    help = CreateButton(parent, QStringLiteral("Помощь"), "HelpBitBtn");
}

void LayOutRowDialog(QDialog* dialog, QWidget* header, QWidget* range, QLayout* side, QWidget* states, QPushButton* ok,
                     QPushButton* cancel, QPushButton* help)
{
    auto* middle = new QHBoxLayout;
    // The stretch gives the spare width to the side column, while the states group keeps its own.
    middle->addLayout(side, 1);
    middle->addWidget(states);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(header);
    layout->addWidget(range);
    layout->addLayout(middle);
    layout->addLayout(DialogButtonRow(dialog, ok, cancel, help));
}

bool AcceptedBounds(const QPushButton* ok, const QLineEdit* fromEdit, const QLineEdit* toEdit, float& lo, float& hi)
{
    // With OK disabled this fails silently; the error box is for texts that are filled in but
    // cannot be converted.
    return ok->isEnabled() && ReadBounds(fromEdit, toEdit, lo, hi);
}

// ---- TEditDataLinkDialog ---------------------------------------------------------------

TEditDataLinkDialog::TEditDataLinkDialog(QWidget* owner, const DLinkLst::TDataToStrItem& row)
    : QDialog(owner), FRow(row)
{
    setWindowTitle(QStringLiteral("Соответствие диапазон-строка..."));
    Header = new THeaderBand(this, QStringLiteral("Редактор элемента соответствия строки и значением или диапазоном "
                                                  "значений тега, связанного с элементом."));
    // The bounds are read with the decimal separator in force, so that is the one they take;
    // a fixed "." left no fraction to type where the separator is ",".
    QGroupBox* range = CreateRangeGroup(this, TextRowBoundChars(), QStringLiteral("Для значения от:"),
                                        QStringLiteral("До значения:"), FromValueEdit, ToValueEdit);
    SourceStrEdit = new QLineEdit(this);
    SourceStrEdit->setObjectName("SourceStrEdit");
    // Stays below the 255 characters that a row can hold, so a typed text is not cut by
    // SetItemText.
    SourceStrEdit->setMaxLength(250);

    OkBitBtn = new QPushButton(QStringLiteral("Да"), this);
    OkBitBtn->setObjectName("OkBitBtn");
    OkBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    HelpBitBtn = new QPushButton(QStringLiteral("Помощь"), this);
    HelpBitBtn->setObjectName("HelpBitBtn");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addWidget(range);
    layout->addWidget(new QLabel(QStringLiteral("Отобразить строку:"), this));
    layout->addWidget(SourceStrEdit);
    layout->addLayout(DialogButtonRow(this, OkBitBtn, CancelBitBtn, HelpBitBtn));

    FromValueEdit->setText(BoundText(FRow.lo));
    ToValueEdit->setText(BoundText(FRow.hi));
    SourceStrEdit->setText(QString::fromStdString(DLinkLst::ItemText(FRow)));
    // Runs after the edits are filled, so OK starts out enabled for a row whose bounds have text.
    EnableWhileFilled(OkBitBtn, FromValueEdit, ToValueEdit);
}

void TEditDataLinkDialog::accept()
{
    float lo = 0, hi = 0;
    // Locals receive the bounds, so a failed conversion leaves FRow as it was and the dialog open.
    if (!AcceptedBounds(OkBitBtn, FromValueEdit, ToValueEdit, lo, hi))
        return;
    FRow.lo = lo;
    FRow.hi = hi;
    // Converts the text to code page 1251 and zeroes the rest of the field, so nothing of the
    // previous text remains in the row.
    DLinkLst::SetItemText(FRow, SourceStrEdit->text().toStdString());
    QDialog::accept();
}

bool ExecuteTextRowDialog(QWidget* owner, DLinkLst::TDataToStrItem& row)
{
    TEditDataLinkDialog dialog(owner, row);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    // Copies the whole row back after OK; on cancel the dialog's copy is dropped and the caller's
    // row stays unchanged.
    row = dialog.Row();
    return true;
}

}  // namespace DtaEdit
