// Palvesto.Ext's entry: the library's identity, its four services and what it keeps
// between init and free (the library globals, the generator panel).
#include "tagtools/palvesto/Palvesto.h"
#include "core/HostUi.h"

#include <memory>

#include "core/MsgBoxes.h"
#include "kit/dialogs/AboutBox.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/extframe/Lib_Init.h"
#include "tagtools/palvesto/AnalogValueDlg.h"
#include "tagtools/palvesto/LogicalValueDlg.h"
#include "tagtools/palvesto/SignalsSetupDlg.h"
#include "tagtools/palvesto/ValueSetupDlg.h"

namespace Palvesto {

namespace {

// Returned by reference so that the init and free handlers can replace or empty the one shared
// holder. It is empty until an init in run mode, so callers must test it.
std::unique_ptr<SignalsProcess::TSignalGeneratorPanel>& Panel()
{
    static std::unique_ptr<SignalsProcess::TSignalGeneratorPanel> panel;
    return panel;
}

// A modal window only where someone can answer it; elsewhere the service is cancelled.
int32_t Modal(const std::function<bool()>& show, int32_t onOk)
{
    // When windows are not allowed, show is not called at all, so a settings request leaves its
    // parameter text unchanged.
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    return show() ? onOk : ExtFrame::kCancelled;
}

ExtFrame::TLibraryDescription Describe()
{
    ExtFrame::TLibraryDescription d;
    d.Guid = "{097516E8-70AB-4346-B891-72056E8A2748}";
    d.Description = "Библиотека работы с тегами Kovaltrima. Версия 1.0";
    d.ShortName = "Palvesto";
    d.Notice = "";
    // The order matters: a service's place in this list matches the number its handlers get in
    // SetRunners, from 0 for the analog dialog to 3 for the generator. Moving an entry means
    // renumbering there too.
    d.Services = {
        {"{2F2EE686-3502-4ED4-9F68-6DA4A0682D0A}", "Диалог изменения аналоговых параметров",
         "В специализированном окне предоставлена возможность изменить аналоговый параметр, "
         "зарегистрированный в проекте."},
        {"{BC48E156-36FB-4CF4-ACC5-4DD78491D719}", "Диалог изменения дискретных параметров",
         "Диалоговое окно позволяет изменить целочисленные теги или переменные системы."},
        {"{9A2D608C-0D78-422D-938A-DA458213D40E}", "Диалог изменения логических параметров",
         "Диалоговое окно позволяет изменить логические теги или переменные системы."},
        {"{12BAAA99-1622-448F-8392-75C64E366AD7}", "Генератор сигналов произвольной формы",
         "Генератор сигналов произвольной формы позволяет без использования макроязыка сгенерировать "
         "сигналы различного вида."},
    };
    d.ShowAbout = [](uint32_t owner) {
        AboutBox::ShowLibraryAbout(owner, "О библиотеке", "Библиотека работы с тегами Kovaltrima\r\nВерсия 2.0");
    };
    d.OnInit = [](const ExtRecords::TExtInitInfo& info) {
        Lib_Init::InitGlobals(info);
        // With a run mode of 0 no panel is made and run requests to the generator do nothing. On a
        // repeated init the new panel is built first; the assignment then destroys the old one,
        // which ends its worker.
        if (info.RunMode != 0)
            Panel() = std::make_unique<SignalsProcess::TSignalGeneratorPanel>();
    };
    d.OnFree = [] {
        // The panel goes before the globals, so its worker thread is no longer running when they
        // are released.
        Panel().reset();  // stops and joins the worker
        Lib_Init::FreeGlobals();
    };
    return d;
}

// Gives each service two handlers: one that runs it with a read-only parameter text, and one that
// edits that text in a settings dialog. The two switch services share their settings handler and
// differ at run time only in the mode passed on.
void SetRunners(ExtFrame::TExtLibrary& library)
{
    // Every window opens over the widget the host's owner handle stands for.
    using OwnerWindow::Run;
    using OwnerWindow::Setting;
    // Unlike the value dialogs below, a settings dialog passes its own result through, so a false
    // answer from it reaches the host as cancelled.
    auto analogSetting = Setting([](QWidget* owner, std::string& params) {
        return Modal([&] { return ValueSetupDlg::Execute(owner, params, ValueParams::TKind::Analog); }, ExtFrame::kOk);
    });
    auto switchSetting = Setting([](QWidget* owner, std::string& params) {
        return Modal([&] { return ValueSetupDlg::Execute(owner, params, ValueParams::TKind::Switch); }, ExtFrame::kOk);
    });
    // A value dialog answers 0 also when the operator cancelled it.
    library.SetRunner(0, Run([](QWidget* owner, const std::string& params) {
                          return Modal(
                              [&] {
                                  AnalogValueDlg::Execute(owner, params);
                                  return true;
                              },
                              ExtFrame::kOk);
                      }),
                      analogSetting);
    library.SetRunner(1, Run([](QWidget* owner, const std::string& params) {
                          return Modal(
                              [&] {
                                  LogicalValueDlg::Execute(owner, params, LogicalValueDlg::TMode::Discrete);
                                  return true;
                              },
                              ExtFrame::kOk);
                      }),
                      switchSetting);
    library.SetRunner(2, Run([](QWidget* owner, const std::string& params) {
                          return Modal(
                              [&] {
                                  LogicalValueDlg::Execute(owner, params, LogicalValueDlg::TMode::Logical);
                                  return true;
                              },
                              ExtFrame::kOk);
                      }),
                      switchSetting);
    // The generator opens no window when run, so this handler goes round Modal and also works
    // where windows are not allowed.
    library.SetRunner(
        3,
        [](uint32_t, const std::string& params) {
            // Start only loads the profile and wakes the worker, so the host gets its answer at
            // once while the signal goes on. The answer is kOk whether or not the profile named a
            // known tag.
            if (Panel())
                Panel()->Start(params);
            return ExtFrame::kOk;
        },
        Setting([](QWidget* owner, std::string& params) {
            return Modal([&] { return SignalsSetupDlg::ShowSignalSetupDialog(owner, params); }, ExtFrame::kOk);
        }));
}

}  // namespace

ExtFrame::TExtLibrary& Library()
{
    // Built on the first call and kept for the life of the module. The handlers are attached
    // inside the initialiser, so no caller can get the library without them.
    static ExtFrame::TExtLibrary library = [] {
        ExtFrame::TExtLibrary l(Describe());
        SetRunners(l);
        return l;
    }();
    return library;
}

SignalsProcess::TSignalGeneratorPanel* GeneratorPanel()
{
    // The pointer is only lent: a later init in run mode or the free destroys the panel, so
    // callers should fetch it anew instead of keeping it.
    return Panel().get();
}

}  // namespace Palvesto

KOV_EXT_LIBRARY_EXPORTS(Palvesto::Library)
