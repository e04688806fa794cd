// Shows a known pattern at the top-left of an X server's screen and writes what the lens
// grabs round a point of it, magnified, to a PNG file:
//   lens_grab_probe OUT.png X Y SCALING
// Exit code 0 when the picture was written, 1 when the screen could not be grabbed, 2 for
// bad arguments.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "tagtools/quenfold/LibSupportForm.h"

namespace {

// Stripes of 4 pixels: red, green, blue and white across, black every fourth row.
class TPattern : public QWidget {
public:
    TPattern() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        for (int x = 0; x < width(); x += 4)
            p.fillRect(x, 0, 4, height(), colours[(x / 4) % 4]);
        for (int y = 3; y < height(); y += 4)
            p.fillRect(0, y, width(), 1, Qt::black);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString out = argv[1];
    const QPoint centre(std::atoi(argv[2]), std::atoi(argv[3]));
    const int scaling = std::atoi(argv[4]);
    TPattern pattern;
    pattern.setGeometry(0, 0, 200, 200);
    pattern.show();
    int code = 1;
    int attempts = 0;
    // Grabs once the pattern stands on the screen (its first stripe is red), for at most
    // 250 looks 20 ms apart.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QImage corner = LibSupportForm::GrabMagnified(QPoint(1, 1), QSize(2, 2), 1);
        const bool shown = !corner.isNull() && (corner.pixel(0, 0) & 0xFFFFFF) == 0xFF0000;
        if (shown) {
            const QImage picture = LibSupportForm::GrabMagnified(centre, QSize(40, 40), scaling);
            code = !picture.isNull() && picture.save(out, "PNG") ? 0 : 1;
        }
        if (shown || ++attempts >= 250 || corner.isNull())
            app.quit();
    });
    poll.start(20);
    app.exec();
    return code;
}
