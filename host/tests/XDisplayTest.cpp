// The small windows of the core and the libraries as an X server shows them. The probe
// (XDisplayProbe.cpp) runs the host with Palvesto, Quenfold and Skarnel on a copy of the
// demo project under an Xvfb of the test's own, without a window manager, and shows one
// window at a time over the console; the test reads the server's screen from the
// framebuffer file that Xvfb keeps (-fbdir, an XWD image of exactly what the screen shows)
// and looks at the window's place on it: its background colour and its texts are there, it
// is not a black rectangle, and the lens shows the screen below the pointer magnified. The
// service windows given the console as their owner stand centred on the console, which
// stands away from the screen's centre.
//
// Read the screen this way, not with "xwd -root": for a window that lies wholly inside a
// larger window of the same program (a dialog over the console), xwd reads the area
// through the larger window, whose image the server gives without what covers it, and
// writes black there although the screen shows the window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/DemoCopy.h"
#include "testing/TestPaths.h"

namespace {

// The screen of an XWD file of 32 bits a pixel (what Xvfb keeps for a 24-bit screen), as
// 0xRRGGBB values row by row.
struct TScreen {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

uint32_t BigEndian32(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The colour bits of a pixel value under a mask, widened to 8 bits.
uint32_t Channel(uint32_t value, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    const uint32_t bits = mask >> shift;
    return bits == 0xFF ? (value & mask) >> shift : ((value & mask) >> shift) * 255 / bits;
}

// The header's fields, 25 big-endian 32-bit words: header size, version (7), format (2,
// ZPixmap), depth, width, height, x offset, byte order, bitmap unit, bit order, pad, bits
// per pixel, bytes per line, visual class, red, green and blue masks, bits per RGB,
// colormap entries, colours in the file, window width, height, x, y and border. The
// colours (12 bytes each) and the window name follow the header's 100 bytes.
std::optional<TScreen> ReadXwd(const QByteArray& file, std::string* why)
{
    auto field = [&](int index) { return BigEndian32(file, 4 * index); };
    if (file.size() < 100 || field(1) != 7 || field(2) != 2) {
        *why = "not an XWD ZPixmap file";
        return std::nullopt;
    }
    const uint32_t headerSize = field(0), width = field(4), height = field(5), msbFirst = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const uint32_t red = field(14), green = field(15), blue = field(16);
    const uint64_t start = uint64_t(headerSize) + uint64_t(colours) * 12;
    if (bitsPerPixel != 32 || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        bytesPerLine < width * 4 || start + uint64_t(bytesPerLine) * height > uint64_t(file.size())) {
        *why = "an XWD file of " + std::to_string(bitsPerPixel) + " bits a pixel or cut short";
        return std::nullopt;
    }
    TScreen screen;
    screen.Width = static_cast<int>(width);
    screen.Height = static_cast<int>(height);
    screen.Pixels.reserve(size_t(width) * height);
    const auto* data = reinterpret_cast<const uint8_t*>(file.constData()) + start;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = data + size_t(y) * bytesPerLine + size_t(x) * 4;
            const uint32_t value = msbFirst ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                            : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            screen.Pixels.push_back(Channel(value, red) << 16 | Channel(value, green) << 8 | Channel(value, blue));
        }
    return screen;
}

// A window as the probe says it shows: "shown X Y W H REST".
struct TShown {
    int X = 0, Y = 0, W = 0, H = 0;
    std::string Rest;
};

std::optional<TShown> ParseShown(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    TShown s;
    if (!(in >> word >> s.X >> s.Y >> s.W >> s.H) || word != "shown" || s.W <= 0 || s.H <= 0)
        return std::nullopt;
    std::getline(in >> std::ws, s.Rest);
    return s;
}

int Luma(uint32_t rgb)
{
    return static_cast<int>((299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF)) / 1000);
}

// A dialog stands painted: most of it is its background colour (the colour most of its own
// drawing has), it is not black, and it has dark pixels of text. Empty when it holds,
// else what is wrong.
std::string CheckDialog(const TScreen& screen, const TShown& shown)
{
    const uint32_t background = std::stoul(shown.Rest, nullptr, 16);
    std::map<uint32_t, int> counts;
    int total = 0, black = 0, dark = 0;
    for (int y = std::max(shown.Y, 0); y < std::min(shown.Y + shown.H, screen.Height); ++y)
        for (int x = std::max(shown.X, 0); x < std::min(shown.X + shown.W, screen.Width); ++x) {
            const uint32_t p = screen.At(x, y);
            ++counts[p];
            ++total;
            black += p == 0;
            dark += Luma(p) < 100;
        }
    if (total == 0)
        return "the window is off the screen";
    if (2 * black >= total)
        return std::to_string(black) + " of its " + std::to_string(total) + " pixels are black";
    uint32_t most = 0;
    int mostCount = 0;
    for (const auto& [colour, count] : counts)
        if (count > mostCount) {
            most = colour;
            mostCount = count;
        }
    std::ostringstream why;
    if (most != background)
        why << "its most common colour is " << std::hex << most << ", its background " << background;
    else if (dark < 50)
        why << "only " << dark << " dark pixels: no text";
    return why.str();
}

// The lens shows the striped patch below the pointer, each stripe twice as wide (the
// demo's lens magnifies by 2): along its middle row, every red stripe that lies wholly
// inside the lens is 2 * STRIPE pixels wide, and green and blue are there too.
std::string CheckLens(const TScreen& screen, const TShown& shown)
{
    std::istringstream in(shown.Rest);
    std::string word;
    int px = 0, py = 0, pw = 0, stripe = 0;
    if (!(in >> word >> px >> py >> pw >> stripe) || word != "patch")
        return "no patch in \"" + shown.Rest + "\"";
    if (shown.X < 0 || shown.Y < 0 || shown.X + shown.W > screen.Width || shown.Y + shown.H > screen.Height)
        return "the lens is not wholly on the screen";
    int green = 0, blue = 0;
    for (int y = shown.Y; y < shown.Y + shown.H; ++y)
        for (int x = shown.X; x < shown.X + shown.W; ++x) {
            green += screen.At(x, y) == 0x00FF00;
            blue += screen.At(x, y) == 0x0000FF;
        }
    std::vector<int> runs;
    const int y = shown.Y + shown.H / 2;
    for (int x = shown.X; x < shown.X + shown.W;) {
        if (screen.At(x, y) != 0xFF0000) {
            ++x;
            continue;
        }
        const int begin = x;
        while (x < shown.X + shown.W && screen.At(x, y) == 0xFF0000)
            ++x;
        if (begin > shown.X && x < shown.X + shown.W)
            runs.push_back(x - begin);
    }
    std::ostringstream why;
    if (runs.size() < 2 || green == 0 || blue == 0)
        why << "the patch is not in the lens: " << runs.size() << " red stripes, " << green << " green and " << blue
            << " blue pixels";
    for (int run : runs)
        if (run != 2 * stripe) {
            why << "a red stripe " << run << " pixels wide, not " << 2 * stripe;
            break;
        }
    return why.str();
}

class XDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "Xvfb (Debian's xvfb, installed by setup.sh) is needed for this test";
        ASSERT_TRUE(Frames.isValid());
        Server.start("Xvfb",
                     {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-fbdir", Frames.path()});
        ASSERT_TRUE(Server.waitForStarted(10000));
        QByteArray display;
        while (!display.contains('\n') && Server.waitForReadyRead(10000))
            display += Server.readAllStandardOutput();
        ASSERT_TRUE(display.contains('\n')) << "Xvfb gave no display number";
        Display = ":" + QString::fromLatin1(display.trimmed());

        // The demo with the two libraries whose windows stay in this process.
        Project.Write("project.ini",
                      "[Project]\nName=Demo\nDecimalSeparator=,\n\n[Modules]\n"
                      "Palvesto=extension;Palvesto.Ext;\nQuenfold=extension;Quenfold.Ext;\n"
                      "Skarnel=extension;Skarnel.Ext;\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", Display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        Probe.setProcessEnvironment(env);
        Probe.setProcessChannelMode(QProcess::SeparateChannels);
        Probe.start(QString::fromStdString(TestPaths::Bin("/xdisplay_probe")),
                    {QString::fromStdString(Project.Root), QString::fromStdString(TestPaths::BinDir())});
        ASSERT_TRUE(Probe.waitForStarted(10000));
        ASSERT_EQ(NextLine(30000), "ready") << Errors();
    }

    void TearDown() override
    {
        if (Probe.state() != QProcess::NotRunning) {
            Probe.closeWriteChannel();
            if (!Probe.waitForFinished(15000)) {
                Probe.kill();
                Probe.waitForFinished(5000);
            }
        }
        if (Server.state() != QProcess::NotRunning) {
            Server.terminate();
            if (!Server.waitForFinished(10000)) {
                Server.kill();
                Server.waitForFinished(5000);
            }
        }
    }

    // The probe's next line, waiting up to the time; empty when none came.
    std::string NextLine(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Probe.canReadLine()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Probe.waitForReadyRead(static_cast<int>(left.count())))
                break;
        }
        return Probe.canReadLine() ? Probe.readLine().trimmed().toStdString() : std::string();
    }

    void Send(const std::string& request)
    {
        Probe.write(QByteArray::fromStdString(request + "\n"));
        Probe.waitForBytesWritten(5000);
    }

    std::string Errors() { return Probe.readAllStandardError().toStdString(); }

    std::optional<TScreen> ReadScreen(std::string* why)
    {
        QFile file(Frames.filePath("Xvfb_screen0"));
        if (!file.open(QIODevice::ReadOnly)) {
            *why = "no framebuffer file";
            return std::nullopt;
        }
        return ReadXwd(file.readAll(), why);
    }

    // Looks at the screen (the probe has said the window shown once the server drew it);
    // answers the fault, empty when check holds. On a fault the screen is kept beside the
    // test as xdisplay_NAME.png.
    std::string LookAtScreen(const std::string& name, const TShown& shown,
                             const std::function<std::string(const TScreen&, const TShown&)>& check)
    {
        std::string fault;
        const std::optional<TScreen> screen = ReadScreen(&fault);
        if (!screen)
            return fault;
        fault = check(*screen, shown);
        if (!fault.empty()) {
            QImage picture(screen->Width, screen->Height, QImage::Format_RGB32);
            for (int y = 0; y < screen->Height; ++y)
                for (int x = 0; x < screen->Width; ++x)
                    picture.setPixel(x, y, 0xFF000000 | screen->At(x, y));
            picture.save(QDir::current().filePath(QString::fromStdString("xdisplay_" + name + ".png")), "PNG");
        }
        return fault;
    }

    QTemporaryDir Frames;
    QProcess Server;
    QString Display;
    DemoCopy::TDemoCopy Project{TestPaths::Source("/demo")};
    QProcess Probe;
};

TEST_F(XDisplay, SmallWindowsStandPaintedOverTheConsole)
{
    struct TCase {
        const char* Name;  // also the file name of the screen kept on a fault
        const char* Request;
        std::function<std::string(const TScreen&, const TShown&)> Check;
    };
    const TCase cases[] = {
        {"core_error_box", "error", CheckDialog},
        {"pelistor_about", "about Pelistor.agn", CheckDialog},
        {"veltmark_about", "about Veltmark.dlm", CheckDialog},
        {"palvesto_analog", "run Palvesto 0", CheckDialog},
        // Round, shaped by its frame, and asking for the operator's password.
        {"palvesto_discrete_shaped", "run Palvesto 1", CheckDialog},
        {"morlavin_too_many_tags", "tags", CheckDialog},
        {"quenfold_lens", "lens", CheckLens},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Send(c.Request);
        const std::string line = NextLine(30000);
        const std::optional<TShown> shown = ParseShown(line);
        ASSERT_TRUE(shown) << "the probe answered \"" << line << "\"\n" << Errors();
        EXPECT_EQ(LookAtScreen(c.Name, *shown, c.Check), "") << line;
        Send("close");
        ASSERT_EQ(NextLine(30000), "closed") << Errors();
    }
}

TEST_F(XDisplay, ServiceWindowsStandOverTheConsole)
{
    Send("console");
    int cx = 0, cy = 0, cw = 0, ch = 0;
    {
        std::istringstream in(NextLine(30000));
        std::string word;
        ASSERT_TRUE(in >> word >> cx >> cy >> cw >> ch && word == "console" && cw > 0 && ch > 0) << Errors();
    }
    const int centreX = cx + cw / 2, centreY = cy + ch / 2;
    ASSERT_GT(std::abs(centreX - 640) + std::abs(centreY - 512), 200) << "the console stands at the screen's centre";

    struct TCase {
        const char* Name;
        const char* Request;
    };
    const TCase cases[] = {
        {"skarnel_scheme_window_setup", "setting Skarnel 0"},
        {"skarnel_copy_screen_setup", "setting Skarnel 1"},
        {"pelistor_setup", "setup Pelistor.agn"},
        {"pelistor_state", "state Pelistor.agn"},
        {"brisvane_setup", "setup Brisvane.dlm"},
        {"brisvane_terminal", "state Brisvane.dlm"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Send(c.Request);
        const std::string line = NextLine(30000);
        const std::optional<TShown> shown = ParseShown(line);
        ASSERT_TRUE(shown) << "the probe answered \"" << line << "\"\n" << Errors();
        EXPECT_EQ(LookAtScreen(c.Name, *shown, CheckDialog), "") << line;
        // Qt centres a child on its owner allowing 10 by 40 pixels for a frame, which a
        // server without a window manager does not draw; the screen's centre lies far off.
        EXPECT_LE(std::abs(shown->X + shown->W / 2 - centreX), 12) << line << ": not centred on the console";
        EXPECT_LE(std::abs(shown->Y + shown->H / 2 - centreY), 42) << line << ": not centred on the console";
        Send("close");
        ASSERT_EQ(NextLine(30000), "closed") << Errors();
    }
}

}  // namespace
