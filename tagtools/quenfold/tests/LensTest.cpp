// The lens: its run-time parameters, the settings dialog's text, the magnifier offscreen
// (it cannot grab there and says so once), and under its own Xvfb a known pattern grabbed
// and magnified by 2.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "core/LLApi.h"
#include "tagtools/quenfold/LibSupportForm.h"
#include "tagtools/quenfold/LinzSettingDialog.h"
#include "testing/TestPaths.h"

namespace {

using LibSupportForm::ReadRunParams;

// Checks the defaults, the limits and the order in which they are applied.
TEST(Lens, RunTimeParameters)
{
    struct TCase {
        const char* Text;
        uint16_t Width, Height;
        uint8_t Sizing, View;
        int32_t Scaling;
    };
    // 70000 - 65536 = 4464 shows that the width wraps before its lower limit is applied. That row
    // also spells the section "[Common]", so the section's name is matched whatever its case. The
    // next two take SizingType and Scaling past both ends, and the last has a Scaling that isn't a
    // number.
    const TCase cases[] = {
        {"", 280, 280, 1, 0, 2},
        {"[Common]\r\nWidth=70000\r\nHeight=100\r\n", 4464, 200, 1, 0, 2},
        {"[common]\r\nScaling=12\r\nSizingType=-3\r\nViewType=3\r\n", 280, 280, 0, 1, 8},
        {"[common]\r\nScaling=0\r\nSizingType=5\r\n", 280, 280, 2, 0, 2},
        {"[common]\r\nScaling=x\r\nWidth=300\r\n", 300, 280, 1, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto p = ReadRunParams(c.Text);
        EXPECT_EQ(p.Width, c.Width);
        EXPECT_EQ(p.Height, c.Height);
        EXPECT_EQ(p.SizingType, c.Sizing);
        EXPECT_EQ(p.ViewType, c.View);
        EXPECT_EQ(p.Scaling, c.Scaling);
    }
}

TEST(Lens, SettingsDialogDefaultsLimitsAndText)
{
    LinzSettingDialog::TLinzeParamsDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Свойства линзы...");
    dialog.LoadParams("");
    EXPECT_EQ(dialog.WidthEdit->value(), 280);
    EXPECT_EQ(dialog.SizingCombo->currentIndex(), 2);  // the lens itself takes 1
    EXPECT_EQ(dialog.ScalingEdit->value(), 2);
    // Width, Height and Scaling lie outside the controls' ranges here, so the saved text below
    // must hold the limited values.
    dialog.LoadParams("[common]\r\nWidth=100\r\nHeight=900\r\nScaling=12\r\nViewType=1\r\nSizingType=0\r\n");
    EXPECT_EQ(dialog.WidthEdit->value(), 200);
    EXPECT_EQ(dialog.HeightEdit->value(), 400);
    EXPECT_EQ(dialog.ScalingEdit->value(), 8);
    EXPECT_EQ(dialog.SaveParams(),
              "[common]\r\nWidth=200\r\nHeight=400\r\nSizingType=0\r\nViewType=1\r\nScaling=8\r\n\r\n");
    // What the dialog writes, the lens reads the same.
    const auto p = ReadRunParams(dialog.SaveParams());
    EXPECT_EQ(p.Width, 200);
    EXPECT_EQ(p.Height, 400);
    EXPECT_EQ(p.SizingType, 0);
    EXPECT_EQ(p.ViewType, 1);
    EXPECT_EQ(p.Scaling, 8);
}

// Needs a platform other than xcb, which the check of CanGrabScreen confirms.
TEST(Lens, OffscreenItSaysOnceThatItCannotGrab)
{
    // The journal outlives a single test, so it is emptied for the count of entries below to hold.
    LLApi::Clear();
    LibSupportForm::TMagnifier lens;
    EXPECT_FALSE(LibSupportForm::CanGrabScreen());
    lens.ShowAt(QPoint(-1, -1));
    EXPECT_TRUE(lens.Showing());
    // ShowAt has already tried once, and with no picture each of these five steps tries again, yet
    // the journal must hold one entry.
    for (int x = 0; x < 5; ++x)
        lens.Follow(QPoint(100 + x, 100));
    EXPECT_TRUE(lens.Picture().isNull());
    EXPECT_TRUE(lens.ToldCannotGrab());
    const auto entries = LLApi::Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Source, "Quenfold");
    EXPECT_EQ(entries[0].Text, LibSupportForm::kCannotGrab);
    // It stands beside the pointer, not over the spot it magnifies.
    EXPECT_FALSE(lens.geometry().contains(QPoint(104, 100)));
    lens.HideLens();
    EXPECT_FALSE(lens.Showing());
}

// The same lens goes from a fixed ellipse to a proportional rectangle, so the second Apply must
// also undo the mask and the fixed size left by the first.
TEST(Lens, LooksAndSizingModes)
{
    LibSupportForm::TMagnifier lens;
    LibSupportForm::TLensParams p;
    p.Width = 300;
    p.Height = 240;
    p.ViewType = LibSupportForm::lsLens;
    p.SizingType = LibSupportForm::smNone;
    lens.Apply(p);
    EXPECT_EQ(lens.size(), QSize(300, 240));
    EXPECT_EQ(lens.minimumSize(), lens.maximumSize());
    // The window's corner lies outside the ellipse, its middle inside.
    EXPECT_FALSE(lens.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(lens.mask().contains(QPoint(150, 120)));

    p.ViewType = LibSupportForm::lsRectangle;
    p.SizingType = LibSupportForm::smAspect;
    lens.Apply(p);
    EXPECT_TRUE(lens.mask().isEmpty());
    // The lens must be visible before the resize, since Qt puts off a hidden widget's resize event
    // until it is shown.
    lens.show();
    lens.resize(400, 240);  // as the operator drags the grip
    // 400 * 240 / 300 = 320, so the height follows the width.
    EXPECT_EQ(lens.size(), QSize(400, 320));
}

// The pattern of the probe: stripes of 4 pixels red, green, blue, white; every fourth row
// black.
QRgb PatternAt(int x, int y)
{
    // The black rows win over the stripes, as the probe paints them last.
    if (y % 4 == 3)
        return 0x000000;
    const QRgb colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // The colours repeat every 16 pixels: x = 5 gives index 1, green, and x = 16 is red again.
    return colours[(x / 4) % 4];
}

// The probe runs as a process of its own because the Qt platform is chosen once per application,
// and this grab needs xcb on the new server.
TEST(Lens, GrabUnderXvfbMagnifiesAKnownPatternByTwo)
{
    QProcess server;
    // With -displayfd 1 the server picks a free display itself and writes its number to standard
    // output, so no fixed number can clash with a running one.
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(10000)) << "Xvfb (Debian's xvfb) is needed for this test";
    QByteArray display;
    // The number may come in pieces, and the newline marks its end. The loop also ends when
    // nothing arrives within ten seconds.
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    ASSERT_TRUE(display.contains('\n')) << "Xvfb gave no display number";

    QTemporaryDir dir;
    const QString out = dir.filePath("grab.png");
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    probe.setProcessEnvironment(env);
    // Round (10, 10): a 20 x 20 spot from the screen's corner, magnified to 40 x 40.
    probe.start(QString::fromStdString(TestPaths::Bin("/lens_grab_probe")), {out, "10", "10", "2"});
    const bool finished = probe.waitForFinished(30000);
    // The server is stopped before the checks, since a failing ASSERT leaves the test at once.
    server.terminate();
    server.waitForFinished(10000);
    ASSERT_TRUE(finished);
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    QImage grabbed;
    ASSERT_TRUE(grabbed.load(out, "PNG"));
    ASSERT_EQ(grabbed.size(), QSize(40, 40));
    // Halving x and y undoes the magnification: picture pixels 8 and 9 both show screen pixel 4.
    // The spot starts at 10 - 20 / 2 = 0, so no offset is needed. The first five wrong pixels are
    // reported one by one, the rest only counted.
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((grabbed.pixel(x, y) & 0xFFFFFF) != PatternAt(x / 2, y / 2) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << (grabbed.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
