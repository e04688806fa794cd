// Quenfold.Ext's entry: the library's identity, its one service (the lens) and the
// support form it keeps between init and free.
#include "tagtools/quenfold/Quenfold.h"
#include "core/HostUi.h"

#include <QApplication>
#include <memory>

#include "core/MsgBoxes.h"
#include "kit/dialogs/AboutBox.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/extframe/Lib_Init.h"
#include "tagtools/quenfold/LinzSettingDialog.h"

namespace Quenfold {

namespace {

// The one holder of the support form, made on first use and shared by init, free, the runner and
// SupportForm(). It is empty outside a run-mode init, so callers test it before use.
std::unique_ptr<LibSupportForm::TWidgetSupportForm>& Form()
{
    static std::unique_ptr<LibSupportForm::TWidgetSupportForm> form;
    return form;
}

ExtFrame::TLibraryDescription Describe()
{
    ExtFrame::TLibraryDescription d;
    d.Guid = "{9176FF5C-293F-4A3A-8F47-43D6413BBBFA}";
    d.Description = "Набор виджетов пакета Kovaltrima";
    d.ShortName = "Quenfold";
    d.Notice = "Модуль расширения содержит набор различных дополнений к подсистеме визуализации Kovaltrima.";
    // These numbers have to agree with the cases of ResultText, which puts them into words.
    d.Codes.NotInitialised = -2;
    d.Codes.Reinitialised = -3;
    d.Codes.RunFailed = -6;
    d.Codes.Text = ResultText;
    d.Services = {
        {"{C1706403-5C23-445F-932A-5D8D2C8E2420}", "Линза в подсистеме визуализации.",
         "Сервис реализует всплывающую линзу поверх всех окон. Используется при создании HMI панелей с "
         "маленькой диагональю экрана."},
    };
    d.ShowAbout = [](uint32_t owner) {
        AboutBox::ShowLibraryAbout(owner, "О библиотеке",
                                   "Библиотека поддержки виджетов подсистемы визуализации Kovaltrima\r\nВерсия 1.0");
    };
    // Without a QApplication, or in design mode, init still goes through but makes no form.
    d.OnInit = [](const ExtRecords::TExtInitInfo& info) {
        Lib_Init::InitGlobals(info);
        // The lens is a window: only where the host runs widgets.
        if (info.RunMode != 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
            Form() = std::make_unique<LibSupportForm::TWidgetSupportForm>();
    };
    // Dropping the form destroys the magnifier with it, even one still on the screen, and a later
    // run-mode init makes a new form.
    d.OnFree = [] {
        Lib_Init::FreeGlobals();
        Form().reset();
    };
    return d;
}

}  // namespace

// A code without a case, such as the -6 given above for RunFailed, gets the default text.
std::string ResultText(int32_t code)
{
    switch (code) {
    case 0:
        return "Успешное выполнение операции.";
    case -1:
        return "Ошибка передачи параметров в функцию.";
    case -2:
        return "Модуль расширений не инициализирован.";
    case -3:
        return "Модуль расширений уже инициализирован.";
    case -4:
        return "Модуль расширений работает только в режиме исполнения.";
    case -5:
        return "Операция прервана пользователем.";
    default:
        return "Не зарегистрированная ошибка.";
    }
}

// The library is built once, at the first call, and every later call returns the same object.
ExtFrame::TExtLibrary& Library()
{
    static ExtFrame::TExtLibrary library = [] {
        ExtFrame::TExtLibrary l(Describe());
        l.SetRunner(
            0,
            [](uint32_t, const std::string& params) -> int32_t {
                if (!Form())
                    return ExtFrame::kBadParams;
                LibSupportForm::TMagnifier* lens = Form()->Magnifier();
                // A run request is a toggle: one that finds the lens showing hides it, ignores its
                // parameters and answers kBadParams, so that code doesn't always mean bad
                // parameters.
                if (lens->Showing()) {
                    lens->HideLens();
                    return ExtFrame::kBadParams;
                }
                // The settings go in before the lens is shown, because ShowAt grabs its first
                // picture at once with the size and scaling then in force.
                Form()->ApplyParams(params);
                lens->ShowAt(QPoint(-1, -1));
                return ExtFrame::kOk;
            },
            OwnerWindow::Setting([](QWidget* owner, std::string& params) -> int32_t {
                // Where windows may not be shown, the answer is the same as for a dialog the
                // operator cancelled.
                if (!HostUi::Ui().MayShowWindows())
                    return ExtFrame::kCancelled;
                return LinzSettingDialog::ShowLensSettingsDialog(owner, params) ? ExtFrame::kOk : ExtFrame::kCancelled;
            }));
        return l;
    }();
    return library;
}

// The pointer is only lent: the form stays with the holder and is gone after the free, so it
// shouldn't be kept across one.
LibSupportForm::TWidgetSupportForm* SupportForm()
{
    return Form().get();
}

}  // namespace Quenfold

KOV_EXT_LIBRARY_EXPORTS(Quenfold::Library)
