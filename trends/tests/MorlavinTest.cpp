// Morlavin.Ext as the host sees it: the module loaded with dlopen and driven through its
// eleven exports.
#include <gtest/gtest.h>

#include <cstring>

#include "core/ExtRecords.h"
#include "core/HostUi.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/win/WidgetWindow.h"
#include "testing/HostProcess.h"
#include "testing/LoadedModule.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"
#include "trends/archive/ArcTableViewer.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWindow>
#include <fstream>

namespace {

using ExtRecords::TExtInitInfo;
using ExtRecords::TExtLibraryInfo;
using ExtRecords::TExtServiceInfo;

const Guid::TGuid kTrend = *Guid::FromString("{890119E7-7964-4F1D-A326-61B2ED9E2311}");
const Guid::TGuid kLive = *Guid::FromString("{84DBA1B1-7939-4F88-A94F-AC08101965E1}");
const Guid::TGuid kViewer = *Guid::FromString("{484C3B70-5F06-4945-AFFF-AD3E0141E252}");
// A well-formed GUID that none of the three services carries, so a refusal of it is about the
// unknown service and not about a malformed argument.
const Guid::TGuid kOther = *Guid::FromString("{00000000-0000-0000-0000-000000000001}");

struct TMorlavin : TExtModule {
    TMorlavin() : TExtModule(TestPaths::Bin("/Morlavin.Ext")) {}
};

TEST(Morlavin, IdentityAndServices)
{
    TMorlavin lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing << dlerror();
    TExtLibraryInfo info;
    // The record starts out full of junk, not zeros, so a field the call leaves unwritten shows
    // up; Flag1 is expected to be 0 and would pass by accident in a cleared record.
    std::memset(&info, 0x55, sizeof info);
    // The caller fills in Size before the call, and after the memset, which would otherwise
    // overwrite it.
    info.Size = 1820;
    ASSERT_EQ(lib.GetLibraryInfo(&info), 0) << "works before initialisation";
    EXPECT_EQ(Guid::ToString(Guid::FromBytes(info.Guid)), "{41749753-C5A1-4D98-BDC7-F8BF87541136}");
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Библиотека работы с трендами Kovaltrima. Версия 1.0");
    EXPECT_EQ(FixedText::ReadZ(info.ShortName), "Morlavin");
    EXPECT_EQ(info.ServiceCount, 3);
    EXPECT_EQ(info.Flag1, 0);
    EXPECT_EQ(info.Flag2, 1);

    TExtServiceInfo service{};
    service.Size = 1300;
    // Unlike GetLibraryInfo, the service list is closed until Init: the same call with the same
    // record answers 0 once Init has run.
    EXPECT_EQ(lib.GetServiceInfo(0, &service), -3) << "before initialisation";
    ASSERT_EQ(lib.Init(true), 0);
    // Services are asked for by position but run and configured by GUID, so the table pins both
    // the order and the pairing of index, GUID and name.
    struct TCase {
        int32_t Index;
        Guid::TGuid Guid;
        const char* Name;
    } cases[] = {
        {0, kTrend, "Работа с архивными данными в виде трендов"},
        {1, kLive, "Просмотр изменения значения тега в виде тренда."},
        {2, kViewer, "Расширенный просмотр архивных данных."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        ASSERT_EQ(lib.GetServiceInfo(c.Index, &service), 0);
        EXPECT_TRUE(Guid::FromBytes(service.Guid) == c.Guid);
        EXPECT_EQ(FixedText::ReadZ(service.Name), c.Name);
        EXPECT_FALSE(FixedText::ReadZ(service.Description).empty());
    }
    // With three services the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(lib.GetServiceInfo(3, &service), -1);
    EXPECT_EQ(lib.FreeLibrary(), 0);
}

TEST(Morlavin, InitialisationAndModes)
{
    TMorlavin lib;
    ASSERT_TRUE(lib.Loaded());
    EXPECT_EQ(lib.RunService(0, kLive, ""), -3) << "run before init";
    ASSERT_EQ(lib.Init(false), 0);
    // The second Init asks for the other mode and is refused without effect: RunService still
    // answers -4 afterwards, as design mode does. Changing the mode takes a FreeLibrary first.
    EXPECT_EQ(lib.Init(true), -2) << "init twice";
    EXPECT_EQ(lib.SetupLibrary(nullptr), -5);

    // Design mode: settings only.
    EXPECT_EQ(lib.RunService(0, kLive, ""), -4);
    char text[64] = "[Window Settings]";
    // In design mode a missing text gives the same -1 as an unknown GUID, so the caller can't tell
    // the two apart by the code.
    EXPECT_EQ(lib.ServiceSetting(0, kLive, nullptr), -1) << "a known GUID without a text";
    EXPECT_EQ(lib.ServiceSetting(0, kOther, text), -1);
    // The text buffer is both input and output. On a cancel it must come back exactly as it went
    // in, which the string comparison after this call checks.
    EXPECT_EQ(lib.ServiceSetting(0, kLive, text), -5) << "no display: cancelled";
    EXPECT_STREQ(text, "[Window Settings]");

    // Run mode after a free: running only.
    ASSERT_EQ(lib.FreeLibrary(), 0);
    // Once freed, the library is back in its uninitialised state and answers -3, the code
    // RunService gave before the first Init.
    EXPECT_EQ(lib.FreeLibrary(), -3);
    ASSERT_EQ(lib.Init(true), 0);
    EXPECT_EQ(lib.ServiceSetting(0, kLive, text), -4);
    EXPECT_EQ(lib.RunService(0, kOther, nullptr), -1);
    EXPECT_EQ(lib.AboutLibrary(0), 0);
    ASSERT_EQ(lib.FreeLibrary(), 0);
}

TEST(Morlavin, TheTrendSettingsAddTagsThroughTheProductApisPicker)
{
    TempDir::TTempDir dir;
    std::ofstream(dir.Root + "/tags.csv") << "id;name;description\n1;Level;Уровень\n";
    std::ofstream(dir.Root + "/project.ini") << "[Project]\nName=Picker\n";
    std::string error;
    ASSERT_TRUE(Project::Load(dir.Root, &error)) << error;
    TMorlavin lib;
    ASSERT_EQ(lib.Init(false), 0);
    // The dialog's result is written back into this buffer, so it is far larger than the text it
    // starts with.
    char text[4096] = "[Common]\r\nCaption=Тренды\r\n";
    {
        ScriptedUi::TScript ui;
        // Both the pick and the dialog script are set up before ServiceSetting is called, because
        // the dialog opens and closes inside that call. The queued pick answers the tag picker
        // which the add button brings up.
        ui.QueuePick(HostUi::TPick::Tags, std::string("Level"));
        ui.Drive([](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            // The buttons are found by tooltip or caption, so changing either text in the dialog
            // breaks this script. The tag has to be added first, since the second loop closes the
            // dialog; accepting it makes ServiceSetting answer 0, not the -5 of a cancel.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->toolTip() == "Добавить текущий тег в список")
                    b->click();
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == "Да")
                    b->click();
        });
        EXPECT_EQ(lib.ServiceSetting(0, kTrend, text), 0);
    }
    // Tags are numbered from 1 in the settings text, so the first one added is written as Tag1.
    EXPECT_NE(std::string(text).find("Tag1=Level"), std::string::npos) << text;
    ASSERT_EQ(lib.FreeLibrary(), 0);
    // The project is loaded and unloaded through free functions, so it doesn't end with a local
    // object and has to be unloaded by hand.
    Project::Unload();
}

// The host hands its owner as a handle: each of the library's windows opens as the child of
// the widget it stands for, kept above it; the settings of the trend service centred on it,
// the live trend's settings (which place themselves) centred on the screen.
TEST(Morlavin, EveryWindowOpensOverTheOwnersWidget)
{
    TMorlavin lib;
    ASSERT_EQ(lib.Init(false), 0);
    QWidget owner;
    // Off the screen's centre, and large enough for every dialog to stand whole over it.
    owner.setGeometry(20, 20, 640, 700);
    // Qt gives a widget its native window only when one is created, which showing it does. Without
    // this, owner.windowHandle() would be null and the transient parent check would have nothing
    // to compare with.
    owner.show();
    const uint32_t handle = WidgetWindow::HandleOf(&owner);
    // What a dialog looked like is copied while it is open, because the expectations run after the
    // library's calls have returned. Parent stays valid to compare, since it should point to
    // owner, which lives through the whole test.
    struct TShown {
        std::string Title;
        QWidget* Parent = nullptr;
        bool Above = false;
        QPoint FromOwner, FromScreen;
    };
    std::vector<TShown> shown;
    ScriptedUi::TScript ui;
    // One script is queued for each window the four calls open, and the windows are recorded in
    // call order.
    for (int i = 0; i < 4; ++i)
        ui.Drive([&shown, &owner](QWidget* dialog) {
            TShown s;
            s.Title = dialog->windowTitle().toStdString();
            s.Parent = dialog->parentWidget();
            // The parent widget and the transient parent are separate things: the latter belongs
            // to the native window and is what asks the window system to keep the dialog above its
            // owner.
            s.Above = dialog->windowHandle() && dialog->windowHandle()->transientParent() == owner.windowHandle();
            s.FromOwner = dialog->frameGeometry().center() - owner.frameGeometry().center();
            s.FromScreen =
                dialog->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
            shown.push_back(s);
            // Rejecting ends the modal dialog so that the library's call can return. For the three
            // settings windows it is also what produces the -5 expected below.
            static_cast<QDialog*>(dialog)->reject();
        });
    char text[4096] = "";
    EXPECT_EQ(lib.ServiceSetting(handle, kTrend, text), -5);
    EXPECT_EQ(lib.ServiceSetting(handle, kLive, text), -5);
    EXPECT_EQ(lib.ServiceSetting(handle, kViewer, text), -5);
    EXPECT_EQ(lib.AboutLibrary(handle), 0);
    ASSERT_EQ(shown.size(), 4u);
    const char* titles[] = {"Настройка сервиса работы с трендами...", "Настройка расширения Kovaltrima Chart",
                            "Настройка сервиса просмотра архивных данных...", "О библиотеке"};
    // The position in shown follows the order of the calls, so index 1 is the live trend, measured
    // from the screen's centre, and the others from the owner's. The distance is |dx| + |dy|: an
    // offset of (2, -2) gives 4 and passes, (3, 2) gives 5 and fails.
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(shown[i].Title, titles[i]);
        EXPECT_EQ(shown[i].Parent, &owner);
        EXPECT_TRUE(shown[i].Above) << "kept above its owner";
        const QPoint offset = i == 1 ? shown[i].FromScreen : shown[i].FromOwner;
        EXPECT_LE(offset.manhattanLength(), 4) << (i == 1 ? "centred on the screen" : "centred on its owner");
    }
    ASSERT_EQ(lib.FreeLibrary(), 0);
}

TEST(Morlavin, ErrorTexts)
{
    TMorlavin lib;
    ASSERT_TRUE(lib.Loaded());
    char buffer[10];
    // Filling the buffer with a letter leaves no zero byte in it, so the terminator read back can
    // only come from the call.
    std::memset(buffer, 'x', sizeof buffer);
    // The size counts the terminator: ten bytes hold nine characters and a zero. Cp1251 uses one
    // byte a character, so the cut falls after the ninth letter of the text and never inside one.
    ASSERT_EQ(lib.GetErrorDescription(-2, buffer, 10), 0);
    EXPECT_EQ(std::string(buffer), Cp1251::FromUtf8("Попытка р"));
    char full[128];
    ASSERT_EQ(lib.GetErrorDescription(-5, full, sizeof full), 0);
    EXPECT_EQ(Cp1251::ToUtf8(full), "Отмена действия пользователем");
    EXPECT_EQ(lib.GetErrorDescription(0, nullptr, 5), -1);
}

// End to end: kovhost runs Morlavin over a project whose archive records the values set
// through its line protocol; the archive viewer's table frame then holds them.
TEST(MorlavinHost, TheViewerReadsWhatTheHostRecorded)
{
    TempDir::TTempDir dir;
    std::ofstream(dir.Root + "project.ini") << "[Project]\nName=E2E\n\n[Modules]\nMorlavin=extension;Morlavin.Ext;\n\n"
                                               "[Archive]\nEnabled=1\n";
    std::ofstream(dir.Root + "tags.csv") << "id;name;description;min;max;wmin;wmax;archive\n"
                                            "1;Level;Уровень;0;100;0;100;1\n"
                                            "2;Flow;Расход;0;100;0;100;1\n"
                                            "3;Heat;Нагрев;0;100;0;100;1\n";
    {
        // The block lets the host finish before this process opens the same project directory, so
        // what is read later is what the host left behind.
        HostProcess::THostProcess host(dir.Root);
        ASSERT_TRUE(host.Running());
        // Commands are sent only after the last of the three services has been announced, so the
        // module is known to be ready.
        ASSERT_TRUE(host.WaitForLine("service Morlavin 2 Расширенный просмотр архивных данных."));
        // One change a tag: changes of one tag within a millisecond would share a row.
        host.Send("set Level 11");
        host.Send("set Flow 22");
        host.Send("set Heat 33");
        // Headless: no window; a viewer with nothing to show and nothing to choose ends with
        // its configuration error and still answers 0.
        host.Send("run Morlavin 2 [Common]\\nLockRequestParams=1");
        // The answer line holds the module, the service index and the result: service 2 answered
        // 0, and further down service 1 answers -5, a cancel. The \\n in the command is a
        // backslash and an n, which keeps a settings text of two lines within one line of the
        // protocol.
        ASSERT_TRUE(host.WaitForLine("ran Morlavin 2 0"));
        host.Send("run Morlavin 1 [Window Settings]");
        ASSERT_TRUE(host.WaitForLine("ran Morlavin 1 -5"));
        host.Quit(10000);
    }
    // Loaded again as a look, which records nothing of its own.
    std::string error;
    Project::TLoadOptions look;
    look.ReadOnlyArchive = true;
    ASSERT_TRUE(Project::Load(dir.Root, &error, look)) << error;
    {
        std::vector<DBDateUtils::TTagInfo> tags(3);
        ASSERT_TRUE(DBDateUtils::TagInfoByName("Level", tags[0]));
        ASSERT_TRUE(DBDateUtils::TagInfoByName("Flow", tags[1]));
        ASSERT_TRUE(DBDateUtils::TagInfoByName("Heat", tags[2]));
        ArcTableViewer::TArcTableViewerFrame frame;
        frame.Setup("[Common]\r\n");
        // Times are counted in days, so the request covers a day on either side of now and surely
        // holds records made moments ago.
        ASSERT_TRUE(frame.StartRequest(tags, DateTime::Now() - 1, DateTime::Now() + 1));
        // Each tag's starting value, recorded when the host started, and the value set.
        ASSERT_EQ(frame.Grid()->rowCount(), 6);
        QStringList values;
        for (int row = 0; row < 6; ++row)
            values << frame.Grid()->item(row, 3)->text() + "=" + frame.Grid()->item(row, 4)->text().left(2);
        // Sorting makes the check independent of the row order. Only the first two characters of a
        // value are compared, so 11 may be followed by decimals, while the text of a zero has to
        // be a bare 0.
        values.sort();
        EXPECT_EQ(values.join(" "), "Нагрев=0 Нагрев=33 Расход=0 Расход=22 Уровень=0 Уровень=11");
    }
    // The frame and the tags went out of scope with the block, so nothing still uses the project
    // when it is unloaded.
    Project::Unload();
}

}  // namespace
