#include "scheme/frame/dialogs/YesNoDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <deque>
#include <memory>
#include <mutex>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"

namespace YesNoDlg {

namespace {

constexpr int kMaxMessage = 255;
constexpr size_t kAskedDepth = 100;

std::mutex Lock;
std::deque<std::string> AskedTexts;

}  // namespace

TSaveSchemeDlg::TSaveSchemeDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("SaveSchemeDlg");
    setWindowTitle(QStringLiteral("Внимание"));
    setModal(true);

    Picture = new QLabel(this);
    Picture->setObjectName("Image1");
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    Picture->setPixmap(icon.pixmap(32, 32));
    Picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName("Label1");
    MessageLabel->setAlignment(Qt::AlignCenter);
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setMinimumWidth(260);

    YesButton = new QPushButton(QStringLiteral("Да"), this);
    YesButton->setObjectName("YesBtn");
    YesButton->setDefault(true);
    NoButton = new QPushButton(QStringLiteral("Нет"), this);
    NoButton->setObjectName("NoBtn");
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName("CancelBtn");
    CancelButton->setVisible(false);
    connect(YesButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* top = new QHBoxLayout;
    top->addWidget(Picture);
    top->addWidget(MessageLabel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(YesButton);
    buttons->addWidget(NoButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

void TSaveSchemeDlg::SetMessage(const std::string& message)
{
    MessageLabel->setText(QString::fromStdString(message));
}

void TSaveSchemeDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(mrNo);
        return;
    }
    QDialog::keyPressEvent(event);
}

int AskYesNo(QWidget* owner, const std::string& message)
{
    // The message is a ShortString of the original interface: 255 characters at most.
    const std::string shown = QString::fromStdString(message).left(kMaxMessage).toStdString();
    {
        std::lock_guard<std::mutex> lock(Lock);
        AskedTexts.push_back(shown);
        while (AskedTexts.size() > kAskedDepth)
            AskedTexts.pop_front();
    }
    if (!HostUi::Ui().MayShowWindows())
        return mrNo;

    auto dialog = std::make_unique<TSaveSchemeDlg>(owner);
    dialog->SetMessage(shown);
    // The answer is the button that closed it, not whether it was "accepted"; a dialog that
    // no button closed (it never ran) confirms nothing.
    HostUi::Ui().RunDialog(*dialog);
    return dialog->result() == 0 ? mrNo : dialog->result();
}

std::vector<std::string> Asked()
{
    std::lock_guard<std::mutex> lock(Lock);
    return {AskedTexts.begin(), AskedTexts.end()};
}

void ClearAsked()
{
    std::lock_guard<std::mutex> lock(Lock);
    AskedTexts.clear();
}

}  // namespace YesNoDlg
