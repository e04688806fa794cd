#include "kit/dialogs/MessageBoxes.h"

#include "core/HostUi.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace MessageBoxes {

namespace {

constexpr int kClientWidth = 351;
constexpr int kClientHeight = 129;
constexpr int kPictureWidth = 65;
constexpr int kPictureHeight = 73;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 22;
constexpr int kButtonTop = 99;
constexpr int kYesLeft = 96;
constexpr int kNoLeft = 180;

QPixmap StandardPicture(QStyle::StandardPixmap which)
{
    const QIcon icon = QApplication::style()->standardIcon(which);
    QPixmap picture(kPictureWidth, kPictureHeight);
    picture.fill(Qt::transparent);
    if (!icon.isNull()) {
        const QPixmap drawn = icon.pixmap(48, 48);
        QPainter painter(&picture);
        painter.drawPixmap((kPictureWidth - drawn.width()) / 2, (kPictureHeight - drawn.height()) / 2, drawn);
    }
    return picture;
}

QFrame* Panel(QWidget* parent, const QRect& bounds)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(bounds);
    return panel;
}

int Show(TMessageBoxDialog::TKind kind, QWidget* owner, const std::string& caption, const std::string& message,
         bool twoButtons)
{
    TMessageBoxDialog dialog(owner);
    dialog.Prepare(kind, caption, message, twoButtons);
    // Not shown (no display): one button is its own answer, two are answered "Нет".
    dialog.setResult(twoButtons ? kNo : kYes);
    HostUi::Ui().RunDialog(dialog);
    return dialog.result();
}

}  // namespace

TMessageBoxDialog::TMessageBoxDialog(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Внимание"));
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFrame* picturePanel = Panel(this, QRect(8, 8, 76, 84));
    picturePanel->setObjectName("PicturePanel");
    Picture = new QLabel(picturePanel);
    Picture->setObjectName("Picture");
    Picture->setGeometry(5, 5, kPictureWidth, kPictureHeight);
    ErrorPicture = StandardPicture(QStyle::SP_MessageBoxCritical);
    InformationPicture = StandardPicture(QStyle::SP_MessageBoxInformation);

    QFrame* textPanel = Panel(this, QRect(88, 8, 257, 84));
    textPanel->setObjectName("TextPanel");
    Message = new QLabel(textPanel);
    Message->setObjectName("Message");
    Message->setGeometry(8, 8, 241, 65);
    Message->setWordWrap(true);
    Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    YesButton = new QPushButton(QStringLiteral("Да"), this);
    YesButton->setObjectName("YesButton");
    YesButton->setGeometry(kYesLeft, kButtonTop, kButtonWidth, kButtonHeight);
    YesButton->setDefault(true);
    connect(YesButton, &QPushButton::clicked, this, [this] { done(kYes); });

    NoButton = new QPushButton(QStringLiteral("Нет"), this);
    NoButton->setObjectName("NoButton");
    NoButton->setGeometry(kNoLeft, kButtonTop, kButtonWidth, kButtonHeight);
    connect(NoButton, &QPushButton::clicked, this, [this] { done(kNo); });
}

void TMessageBoxDialog::Prepare(TKind kind, const std::string& caption, const std::string& message, bool twoButtons)
{
    setWindowTitle(QString::fromStdString(caption));
    Message->setText(QString::fromStdString(message));
    if (!twoButtons) {
        NoButton->hide();
        YesButton->move((width() - YesButton->width()) / 2, YesButton->y());
    }
    Picture->setPixmap(kind == TKind::Error ? ErrorPicture : InformationPicture);
}

void TMessageBoxDialog::reject()
{
    done(kNo);
}

int ShowErrorMessageBox(QWidget* owner, const std::string& caption, const std::string& message, bool twoButtons)
{
    return Show(TMessageBoxDialog::TKind::Error, owner, caption, message, twoButtons);
}

int ShowInformationMessageBox(QWidget* owner, const std::string& caption, const std::string& message, bool twoButtons)
{
    return Show(TMessageBoxDialog::TKind::Information, owner, caption, message, twoButtons);
}

}  // namespace MessageBoxes
