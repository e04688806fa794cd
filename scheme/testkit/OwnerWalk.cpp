#include "scheme/testkit/OwnerWalk.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <string_view>

namespace OwnerWalk {

namespace {

QString TitleOf(const QWidget* window)
{
    if (!window)
        return QStringLiteral("none");
    if (const auto* menu = qobject_cast<const QMenu*>(window); menu && !menu->title().isEmpty())
        return menu->title();
    if (!window->windowTitle().isEmpty())
        return window->windowTitle();
    return QString::fromLatin1(window->metaObject()->className());
}

// The confirm row's buttons close the dialog; they are not walked.
bool Confirms(const QAbstractButton& button)
{
    static const QStringList kTexts = {QStringLiteral("Да"),     QStringLiteral("Отмена"), QStringLiteral("Нет"),
                                       QStringLiteral("OK"),     QStringLiteral("Ok"),     QStringLiteral("Cancel"),
                                       QStringLiteral("Закрыть")};
    if (button.objectName() == QLatin1String("OkBitBtn") || button.objectName() == QLatin1String("CancelBitBtn"))
        return true;
    if (kTexts.contains(button.text().remove('&').trimmed()))
        return true;
    if (const auto* box = qobject_cast<const QDialogButtonBox*>(button.parentWidget())) {
        const QDialogButtonBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(&button));
        return role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole ||
               role == QDialogButtonBox::YesRole || role == QDialogButtonBox::NoRole;
    }
    return false;
}

// A button a walk presses: a push or tool button of the dialog itself, not the parts of a
// tab bar, spin box, line edit or calendar.
bool Pressable(const QAbstractButton& button, const QDialog& dialog)
{
    if (button.window() != &dialog || qobject_cast<const QCheckBox*>(&button) ||
        qobject_cast<const QRadioButton*>(&button) || Confirms(button))
        return false;
    for (const QWidget* w = button.parentWidget(); w && w != &dialog; w = w->parentWidget())
        if (qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QLineEdit*>(w) || qobject_cast<const QCalendarWidget*>(w))
            return false;
    return true;
}

// Brings forward every page and sub-page the widget lies on.
void Reveal(QWidget* widget, QDialog& dialog)
{
    for (QWidget* w = widget; w && w != &dialog; w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
}

// The project's own dialogs are walked; the platform's are only noted.
bool OwnDialog(const QDialog& dialog)
{
    const char* name = dialog.metaObject()->className();
    return name[0] != 'Q' || std::string_view(name) == "QDialog";
}

// Notes and closes the windows that show past the host: a menu or dialog run with its own
// exec would otherwise wait for a user.
class TStrayWatch : public QObject {
public:
    explicit TStrayWatch(TWalk& walk) : FWalk(walk) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        if (!window->isWindow() || type == Qt::ToolTip || type == Qt::Desktop)
            return false;
        FWalk.NoteStray(window);
        return false;
    }

private:
    TWalk& FWalk;
};

}  // namespace

TWalk::TWalk(QWidget* owner) : FReplaced(HostUi::Install(this))
{
    FOpeners.emplace_back(owner);
    FStrayWatch = std::make_unique<TStrayWatch>(*this);
}

TWalk::~TWalk()
{
    FStrayWatch.reset();
    HostUi::Install(FReplaced);
}

std::string TWalk::Faults() const
{
    std::string lines;
    for (const TOpened& o : FOpened)
        if (!o.OverOpener)
            lines += o.Class + " \"" + o.Title + "\" opened from \"" + o.Opener + "\" over \"" + o.Parent + "\"\n";
    return lines;
}

bool TWalk::MayShowWindows()
{
    return true;
}

void TWalk::Note(const QString& className, const QString& title, QWidget* parent)
{
    QWidget* opener = FOpeners.back();
    // A window given a widget inside the opener (a page, a button) is the opener's child
    // all the same: Qt keeps it above the opener's window and centres it there.
    QWidget* over = parent ? parent->window() : nullptr;
    FOpened.push_back(TOpened{className.toStdString(), title.toStdString(), TitleOf(opener).toStdString(),
                              TitleOf(over).toStdString(), opener && over == opener});
}

bool TWalk::RunDialog(QDialog& dialog)
{
    Note(QString::fromLatin1(dialog.metaObject()->className()), TitleOf(&dialog), dialog.parentWidget());
    FHandled.emplace_back(&dialog);
    const bool walk = static_cast<int>(FOpeners.size()) <= kDepth && OwnDialog(dialog);
    QPointer<QDialog> shown(&dialog);
    QTimer::singleShot(0, &dialog, [this, shown, walk] {
        if (shown && walk)
            Walk(*shown);
        if (shown && shown->isVisible())
            shown->reject();
    });
    dialog.exec();
    FHandled.erase(std::remove(FHandled.begin(), FHandled.end(), QPointer<QWidget>(&dialog)), FHandled.end());
    // Every dialog counts as cancelled: the walk changes nothing it is asked to keep.
    return false;
}

void TWalk::RunMenu(QMenu& menu, QPoint)
{
    Note(QStringLiteral("QMenu"), TitleOf(&menu), menu.parentWidget());
}

int32_t TWalk::AnswerBox(MsgBoxes::TKind kind, const std::string& caption, const std::string&, QWidget* owner)
{
    Note(QStringLiteral("message box"), QString::fromStdString(caption), owner);
    return kind == MsgBoxes::TKind::Question ? MsgBoxes::kNo : MsgBoxes::kYes;
}

void TWalk::NoteStray(QWidget* window)
{
    if (std::find(FHandled.begin(), FHandled.end(), QPointer<QWidget>(window)) != FHandled.end())
        return;
    FHandled.emplace_back(window);
    Note(QString::fromLatin1(window->metaObject()->className()) + " (shown past the host)", TitleOf(window),
         window->parentWidget());
    QPointer<QWidget> stray(window);
    QTimer::singleShot(0, window, [stray] {
        if (auto* dialog = qobject_cast<QDialog*>(stray.data()))
            dialog->reject();
        else if (stray)
            stray->close();
    });
}

void TWalk::Walk(QDialog& dialog)
{
    FOpeners.emplace_back(&dialog);
    std::vector<QAbstractButton*> pressed;
    auto pressAll = [&] {
        for (const QPointer<QAbstractButton> button : dialog.findChildren<QAbstractButton*>()) {
            if (!button || std::find(pressed.begin(), pressed.end(), button.data()) != pressed.end() ||
                !Pressable(*button, dialog))
                continue;
            Reveal(button, dialog);
            if (!button->isEnabled())
                continue;
            pressed.push_back(button);
            button->click();
        }
    };
    pressAll();
    for (const QPointer<QCheckBox> box : dialog.findChildren<QCheckBox*>())
        if (box && box->window() == &dialog && box->isEnabled() && !box->isChecked()) {
            Reveal(box, dialog);
            box->click();
        }
    pressAll();
    FOpeners.pop_back();
}

}  // namespace OwnerWalk
