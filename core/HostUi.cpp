#include "core/HostUi.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>

namespace HostUi {

namespace {

TUi HostsOwn;
std::atomic<TUi*> Current{&HostsOwn};

bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

bool TUi::MayShowWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool TUi::RunDialog(QDialog& dialog)
{
    return MayShowWindows() && dialog.exec() == QDialog::Accepted;
}

void TUi::RunMenu(QMenu& menu, QPoint at)
{
    if (MayShowWindows())
        menu.exec(at);
}

int32_t TUi::AnswerBox(MsgBoxes::TKind kind, const std::string& caption, const std::string& text, QWidget* owner)
{
    const int32_t unseen = kind == MsgBoxes::TKind::Question ? MsgBoxes::kNo : MsgBoxes::kYes;
    if (!OnGuiThread() || !MayShowWindows())
        return unseen;
    QMessageBox box(kind == MsgBoxes::TKind::Error  ? QMessageBox::Critical
                    : kind == MsgBoxes::TKind::Info ? QMessageBox::Information
                                                    : QMessageBox::Question,
                    QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton, owner);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = nullptr;
    if (kind == MsgBoxes::TKind::Question)
        no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no ? no : yes);
    // A message box is closed by its buttons, never "accepted": its answer is the button.
    RunDialog(box);
    return box.clickedButton() == yes ? MsgBoxes::kYes : MsgBoxes::kNo;
}

bool TUi::Pick(TPick, QWidget*, std::string& value, const TTextPicker& own, const TPickHint&)
{
    return MayShowWindows() && own && own(value);
}

bool TUi::PickFont(QWidget*, Canvas::TFont& font, const TFontPicker& own)
{
    return MayShowWindows() && own && own(font);
}

TUi& Ui()
{
    return *Current.load();
}

TUi* Install(TUi* ui)
{
    TUi* replaced = Current.exchange(ui ? ui : &HostsOwn);
    return replaced;
}

}  // namespace HostUi
