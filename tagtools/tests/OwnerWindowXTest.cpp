// The libraries' windows over an owner on a real X server (an Xvfb of the test's own, no
// window manager): the probe (OwnerWindowProbe.cpp) opens each through its library's
// export with the owner's handle, and the server's own record says the window is the
// owner's transient (kept above it by any window manager) and where it stands.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <map>
#include <string>

#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

// A program or module of this build.
QString Bin(const char* name)
{
    return QString::fromStdString(TestPaths::Bin(name));
}

class OwnerWindowX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "Xvfb and xprop (Debian's xvfb and x11-utils) are needed for this test";
        Server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(Server.waitForStarted(10000));
        QByteArray display;
        while (!display.contains('\n') && Server.waitForReadyRead(10000))
            display += Server.readAllStandardOutput();
        ASSERT_TRUE(display.contains('\n')) << "Xvfb gave no display number";
        Display = ":" + QString::fromLatin1(display.trimmed());
        Project.Write("project.ini", "[Project]\nName=Owner\n");
        Project.Write("tags.csv", "id;name;type;value;min;max\n1;Level;analog;40;0;100\n");
    }
    void TearDown() override
    {
        if (Server.state() != QProcess::NotRunning) {
            Server.terminate();
            Server.waitForFinished(10000);
        }
    }

    // The probe's lines as keys and values.
    std::map<std::string, std::string> Probe(const QStringList& args)
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", Display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("OWNER_PROBE_PROJECT", QString::fromStdString(Project.Root));
        probe.setProcessEnvironment(env);
        probe.start(Bin("/owner_window_probe"), args);
        std::map<std::string, std::string> said;
        if (!probe.waitForFinished(60000)) {
            probe.kill();
            probe.waitForFinished(5000);
            ADD_FAILURE() << "the probe did not end";
            return said;
        }
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                said[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
        }
        return said;
    }

    QProcess Server;
    QString Display;
    TempDir::TTempDir Project;
};

// Components of "x,y" added up as distances.
int Distance(const std::string& offset)
{
    const QList<QByteArray> xy = QByteArray::fromStdString(offset).split(',');
    return xy.size() == 2 ? std::abs(xy[0].toInt()) + std::abs(xy[1].toInt()) : 1 << 20;
}

TEST_F(OwnerWindowX, TheLibrariesWindowsAreTheOwnersTransients)
{
    struct TCase {
        const char* Name;
        QStringList Args;
        const char* Title;
        bool OnScreenCentre;  // the window places itself in the screen's centre
    };
    const TCase cases[] = {
        {"trend settings",
         {Bin("/Morlavin.Ext"), "design", "setting", "{890119E7-7964-4F1D-A326-61B2ED9E2311}"},
         "Настройка сервиса работы с трендами...",
         false},
        {"live trend settings",
         {Bin("/Morlavin.Ext"), "design", "setting", "{84DBA1B1-7939-4F88-A94F-AC08101965E1}"},
         "Настройка расширения Kovaltrima Chart",
         true},
        {"value dialog",
         {Bin("/Palvesto.Ext"), "run", "run", "{2F2EE686-3502-4ED4-9F68-6DA4A0682D0A}",
          "[Common]\r\nCaption=Уставка\r\nTag=Level\r\n"},
         "Уставка",
         true},
        {"lens settings",
         {Bin("/Quenfold.Ext"), "design", "setting", "{C1706403-5C23-445F-932A-5D8D2C8E2420}"},
         nullptr,
         false},
        {"about box", {Bin("/Palvesto.Ext"), "design", "about", "-"}, "О библиотеке", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto said = Probe(c.Args);
        ASSERT_EQ(said["shown"], "1") << "the window never showed";
        if (c.Title) {
            EXPECT_EQ(said["title"], c.Title);
        }
        EXPECT_EQ(said["parent"], "1");
        EXPECT_FALSE(said["owner"].empty());
        EXPECT_EQ(said["transient"], said["owner"]) << "the server's WM_TRANSIENT_FOR names the owner";
        const std::string where = said["size"] + " from the owner's centre " + said["from_owner"] +
                                  ", from the screen's " + said["from_screen"];
        if (c.OnScreenCentre) {
            EXPECT_LE(Distance(said["from_screen"]), 4) << "centred on the screen: " << where;
        } else {
            // Without a window manager Qt allows 10 x 40 pixels for a frame nobody draws; the
            // owner's centre lies 152 pixels left of the screen's.
            EXPECT_LE(Distance(said["from_owner"]), 52) << "centred on its owner: " << where;
            EXPECT_GE(Distance(said["from_screen"]), 100) << "not on the screen's centre: " << where;
        }
    }
}

// A value dialog whose caption is empty has an empty title on the server, not the name
// of the program that shows it.
TEST_F(OwnerWindowX, ValueDialogWithAnEmptyCaptionHasNoTitle)
{
    auto said = Probe({Bin("/Palvesto.Ext"), "run", "run", "{2F2EE686-3502-4ED4-9F68-6DA4A0682D0A}",
                       "[Common]\r\nCaption=\r\nTag=Level\r\n"});
    ASSERT_EQ(said["shown"], "1") << "the window never showed";
    const std::string title = said["server_title"];
    // "_NET_WM_NAME(UTF8_STRING) = \"...\""
    const size_t open = title.find('"');
    ASSERT_NE(open, std::string::npos) << title;
    const std::string shown = title.substr(open + 1, title.rfind('"') - open - 1);
    EXPECT_EQ(shown.find_first_not_of(' '), std::string::npos) << "the title shows \"" << shown << "\"";
}

}  // namespace
