// Palvesto.Ext as the host sees it: the module loaded with dlopen and driven through its
// eleven exports, its dialogs answered from inside their own event loops.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cstring>

#include "core/ExtRecords.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/win/WidgetWindow.h"
#include "tagtools/palvesto/tests/TagToolsFixture.h"
#include "testing/LoadedModule.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using ExtRecords::TExtInitInfo;
using ExtRecords::TExtLibraryInfo;
using ExtRecords::TExtServiceInfo;

const Guid::TGuid kAnalog = *Guid::FromString("{2F2EE686-3502-4ED4-9F68-6DA4A0682D0A}");
const Guid::TGuid kDiscrete = *Guid::FromString("{BC48E156-36FB-4CF4-ACC5-4DD78491D719}");
const Guid::TGuid kLogical = *Guid::FromString("{9A2D608C-0D78-422D-938A-DA458213D40E}");
const Guid::TGuid kGenerator = *Guid::FromString("{12BAAA99-1622-448F-8392-75C64E366AD7}");
const Guid::TGuid kOther = *Guid::FromString("{00000000-0000-0000-0000-000000000001}");

struct TPalvesto : TExtModule {
    TPalvesto() : TExtModule(TestPaths::Bin("/Palvesto.Ext"), TOnClose::FreeLibrary) {}
};

class PalvestoExports : public TagToolsTest::TProjectTest {};

std::string Cp(const std::string& utf8)
{
    return Cp1251::FromUtf8(utf8);
}

TEST_F(PalvestoExports, IdentityAndServiceTable)
{
    TPalvesto lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    TExtLibraryInfo info{};
    info.Size = sizeof info;
    ASSERT_EQ(lib.GetLibraryInfo(&info), 0);  // before init
    EXPECT_EQ(Guid::FromBytes(info.Guid), *Guid::FromString("{097516E8-70AB-4346-B891-72056E8A2748}"));
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Библиотека работы с тегами Kovaltrima. Версия 1.0");
    EXPECT_EQ(FixedText::ReadZ(info.ShortName), "Palvesto");
    EXPECT_EQ(FixedText::ReadZ(info.Notice), "");
    EXPECT_EQ(info.ServiceCount, 4);
    EXPECT_EQ(info.Flag1, 0);
    EXPECT_EQ(info.Flag2, 1);

    TExtServiceInfo service{};
    service.Size = sizeof service;
    EXPECT_EQ(lib.GetServiceInfo(0, &service), -3);
    EXPECT_EQ(lib.SetupLibrary(nullptr), -3);
    ASSERT_EQ(lib.Init(false), 0);
    EXPECT_EQ(lib.Init(false), -2);
    EXPECT_EQ(lib.SetupLibrary(nullptr), -5);
    const std::pair<Guid::TGuid, const char*> services[] = {
        {kAnalog, "Диалог изменения аналоговых параметров"},
        {kDiscrete, "Диалог изменения дискретных параметров"},
        {kLogical, "Диалог изменения логических параметров"},
        {kGenerator, "Генератор сигналов произвольной формы"},
    };
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(lib.GetServiceInfo(i, &service), 0);
        EXPECT_EQ(Guid::FromBytes(service.Guid), services[i].first);
        EXPECT_EQ(FixedText::ReadZ(service.Name), services[i].second);
    }
    EXPECT_EQ(lib.GetServiceInfo(4, &service), -1);
    service.Size = 1299;
    EXPECT_EQ(lib.GetServiceInfo(0, &service), -1);
    EXPECT_EQ(lib.FreeLibrary(), 0);
    EXPECT_EQ(lib.FreeLibrary(), -3);
}

TEST_F(PalvestoExports, ResultTexts)
{
    TPalvesto lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    const std::pair<int32_t, const char*> texts[] = {
        {0, "Успешное выполнение операции."},
        {-1, "Ошибка в передаваемых библиотеке параметрах."},
        {-2, "Попытка реинициализации библиотеки."},
        {-3, "Библиотека не инициализирована."},
        {-4, "Ошибка запуска сервиса не в режиме исполнения."},
        {-5, "Отмена действия пользователем"},
        {-6, "Код ошибки не зарегистрирован в системе"},
    };
    char buffer[256];
    for (const auto& [code, text] : texts) {
        ASSERT_EQ(lib.GetErrorDescription(code, buffer, sizeof buffer), 0);
        EXPECT_EQ(Cp1251::ToUtf8(buffer), text);
    }
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(lib.GetErrorDescription(0, buffer, 10), 0);
    EXPECT_EQ(std::string(buffer), Cp("Успешное "));
    EXPECT_EQ(lib.GetErrorDescription(0, nullptr, 10), -1);
    EXPECT_EQ(lib.GetErrorDescription(0, buffer, 0), -1);
}

TEST_F(PalvestoExports, ModesOfTheServices)
{
    TPalvesto lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    std::vector<char> params(4097, '\0');
    EXPECT_EQ(lib.RunService(0, kGenerator, ""), -3);
    ASSERT_EQ(lib.Init(false), 0);
    EXPECT_EQ(lib.RunService(0, kGenerator, ""), -4);
    EXPECT_EQ(lib.ServiceSetting(0, kOther, params.data()), -1);
    EXPECT_EQ(lib.ServiceSetting(0, kAnalog, nullptr), -1);
    ASSERT_EQ(lib.FreeLibrary(), 0);
    ASSERT_EQ(lib.Init(true), 0);
    EXPECT_EQ(lib.ServiceSetting(0, kAnalog, params.data()), -4);
    EXPECT_EQ(lib.RunService(0, kOther, ""), -1);
    // An unknown tag: the generator starts and stops at its first tick.
    EXPECT_EQ(lib.RunService(0, kGenerator, Cp("[General]\r\nTag Name=Nothing\r\n").c_str()), 0);
    // Without anyone to answer, a value dialog is not shown.
    EXPECT_EQ(lib.RunService(0, kAnalog, nullptr), -5);
}

TEST_F(PalvestoExports, DiscreteAndLogicalShareOneSettingsDialog)
{
    TPalvesto lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    ASSERT_EQ(lib.Init(false), 0);
    ScriptedUi::TScript ui;
    for (const Guid::TGuid& guid : {kDiscrete, kLogical}) {
        std::vector<char> params(4097, '\0');
        std::string title;
        ui.Drive([&](QWidget* w) {
            title = w->windowTitle().toStdString();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == "Да")
                    b->click();
        });
        ASSERT_EQ(lib.ServiceSetting(0, guid, params.data()), 0);
        EXPECT_EQ(title, "Свойства сервиса изменения тегов...");
        const std::string text = Cp1251::ToUtf8(params.data());
        EXPECT_NE(text.find("List of Labels=Выключено,Включено\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Step="), std::string::npos);
    }
}

TEST_F(PalvestoExports, AnalogDialogWritesTheTagFromTheRunService)
{
    TPalvesto lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    ASSERT_EQ(lib.Init(true), 0);
    ScriptedUi::TScript ui;
    ui.Drive([&](QWidget* w) {
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->echoMode() == QLineEdit::Normal)
                e->setText("64");
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Да")
                b->click();
    });
    EXPECT_EQ(lib.RunService(0, kAnalog, Cp("[Common]\r\nTag=Shown\r\n").c_str()), 0);
    EXPECT_EQ(TagToolsTest::ValueOf("Shown"), 64.0f);
}

// The host hands its owner as a handle: the value dialog, the settings dialog and the about
// box open as children of the widget it stands for, kept above it; the value dialog in the
// screen's centre (it places itself), the others centred on the owner.
TEST_F(PalvestoExports, EveryWindowOpensOverTheOwnersWidget)
{
    QWidget owner;
    owner.setGeometry(20, 20, 560, 700);
    owner.show();
    const uint32_t handle = WidgetWindow::HandleOf(&owner);
    struct TShown {
        std::string Title;
        QWidget* Parent = nullptr;
        bool Above = false;
        QPoint FromOwner, FromScreen;
    };
    std::vector<TShown> shown;
    ScriptedUi::TScript ui;
    for (int i = 0; i < 3; ++i)
        ui.Drive([&shown, &owner](QWidget* dialog) {
            TShown s;
            s.Title = dialog->windowTitle().toStdString();
            s.Parent = dialog->parentWidget();
            s.Above = dialog->windowHandle() && dialog->windowHandle()->transientParent() == owner.windowHandle();
            s.FromOwner = dialog->frameGeometry().center() - owner.frameGeometry().center();
            s.FromScreen = dialog->frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
            shown.push_back(s);
            static_cast<QDialog*>(dialog)->reject();
        });
    TPalvesto design;
    ASSERT_EQ(design.Init(false), 0);
    std::vector<char> params(4097, '\0');
    EXPECT_EQ(design.ServiceSetting(handle, kAnalog, params.data()), -5);
    EXPECT_EQ(design.AboutLibrary(handle), 0);
    ASSERT_EQ(design.FreeLibrary(), 0);
    ASSERT_EQ(design.Init(true), 0);
    EXPECT_EQ(design.RunService(handle, kAnalog, Cp("[Common]\r\nCaption=Уставка\r\nTag=Shown\r\n").c_str()), 0);
    ASSERT_EQ(shown.size(), 3u);
    const char* titles[] = {"Свойства сервиса изменения тегов...", "О библиотеке", "Уставка"};
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(shown[i].Title, titles[i]);
        EXPECT_EQ(shown[i].Parent, &owner);
        EXPECT_TRUE(shown[i].Above) << "kept above its owner";
        const QPoint offset = i == 2 ? shown[i].FromScreen : shown[i].FromOwner;
        EXPECT_LE(offset.manhattanLength(), 4) << (i == 2 ? "centred on the screen" : "centred on its owner");
    }
}

TEST_F(PalvestoExports, FreeStopsAnEndlessGenerator)
{
    TPalvesto lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    ASSERT_EQ(lib.Init(true), 0);
    TagToolsTest::TNotices notices({"Shown"});
    const std::string profile =
        "[General]\r\nTag Name=Shown\r\nRepeat=0\r\nPeriod=100\r\nType=0\r\nMinimum=1\r\nMaximum=2\r\n";
    ASSERT_EQ(lib.RunService(0, kGenerator, Cp(profile).c_str()), 0);
    // The worker's notices arrive through this thread's messages.
    ASSERT_TRUE(Win::WaitProcessing([&] { return notices.Entries.size() >= 3; }, 10000));
    EXPECT_EQ(lib.FreeLibrary(), 0);  // joins the worker
    const size_t seen = notices.Entries.size();
    Win::ProcessMessages();
    EXPECT_EQ(notices.Entries.size(), seen);
    ASSERT_EQ(lib.Init(true), 0);  // and it can start again
}

}  // namespace
