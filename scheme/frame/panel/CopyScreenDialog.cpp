#include "scheme/frame/panel/CopyScreenDialog.h"
#include "core/HostUi.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/MsgBoxes.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/StrUtils.h"

namespace CopyScreenDialog {

namespace {

// MulDiv: a * b / c rounded, halves away from zero.
int64_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    const int64_t p = a * b;
    return p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
}

}  // namespace

std::string ChooseFileName(QWidget* owner, const std::string& start)
{
    const std::string file =
        DialogKit::PickFile(owner, true, QString::fromUtf8(kSaveTitle), QString::fromUtf8(kSaveFilter), start, "bmp");
    return file.empty() ? start : file;
}

void ResampleBilinear(int32_t width, int32_t height, const Bitmap::TBitmap& source, Bitmap::TBitmap& target)
{
    const int32_t sw = source.Width(), sh = source.Height();
    if (width * height == 0 || (width == sw && height == sh) || sw < 2 || sh < 2) {
        target.Assign(source);
        target.SetPixelFormat(Bitmap::TPixelFormat::pf24bit);
        return;
    }
    target.SetPixelFormat(Bitmap::TPixelFormat::pf24bit);
    target.SetSize(width, height);
    const int64_t sx = MulDiv(sw - 1, 65536, width);
    const int64_t sy = MulDiv(sh - 1, 65536, height);
    for (int32_t r = 0; r < height; ++r) {
        const int64_t y = (r + 1) * sy;
        int32_t upperRow, lowerRow;
        if ((y >> 16) < sh - 1) {
            upperRow = y >= 65536 ? static_cast<int32_t>(y >> 16) - 1 : 0;
            lowerRow = y >= 65536 ? static_cast<int32_t>(y >> 16) : 1;
        } else {
            upperRow = sh - 2;
            lowerRow = sh - 1;
        }
        const int64_t fy = y & 65535;
        const uint8_t* upper = source.ScanLine(upperRow);
        const uint8_t* lower = source.ScanLine(lowerRow);
        uint8_t* out = target.ScanLine(r);
        for (int32_t c = 0; c < width; ++c) {
            const int64_t x = (c + 1) * sx;
            int32_t i = x >= 65536 ? static_cast<int32_t>(x >> 16) - 1 : 0;
            if (i >= sw - 1)
                i = sw - 2;
            const int64_t fx = x & 65535;
            const int64_t a = 65536 - fy, b = fy + 1;
            const int64_t ar = MulDiv(fx, a, 65536), br = MulDiv(fx, b, 65536);
            for (int k = 0; k < 3; ++k) {
                const int64_t v = ((a - ar) * upper[i * 4 + k] + ar * upper[(i + 1) * 4 + k] +
                                   (b - br) * lower[i * 4 + k] + br * lower[(i + 1) * 4 + k]) >>
                                  16;
                out[c * 4 + k] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
            out[c * 4 + 3] = 0;
        }
    }
}

QSize PreviewSize(int32_t width, int32_t height)
{
    const double scale = std::max(double(width) / kPreviewWidth, double(height) / kPreviewHeight);
    if (scale <= 0)
        return QSize(0, 0);
    return QSize(static_cast<int>(std::nearbyint(width / scale)), static_cast<int>(std::nearbyint(height / scale)));
}

TCopyScreenDialog::TCopyScreenDialog(QWidget* owner, const Bitmap::TBitmap& screen) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    Preview = new QLabel(this);
    Preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    Preview->setAlignment(Qt::AlignCenter);
    layout->addWidget(Preview);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Имя целевого файла:", this));
    FileNameEdit = new QLineEdit(this);
    ChooseButton = new QPushButton("Выбрать...", this);
    row->addWidget(FileNameEdit);
    row->addWidget(ChooseButton);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton("Да", this);
    CancelButton = new QPushButton("Отмена", this);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChooseButton, &QPushButton::clicked, this, [this] {
        FileNameEdit->setText(QString::fromStdString(ChooseFileName(this, FileNameEdit->text().toStdString())));
    });
    connect(FileNameEdit, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });

    // The preview is built under the hourglass.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSize size = PreviewSize(screen.Width(), screen.Height());
    ResampleBilinear(size.width(), size.height(), screen, PreviewBitmap);
    QApplication::restoreOverrideCursor();
    Preview->setPixmap(QPixmap::fromImage(PreviewBitmap.Image()));
    UpdateEnabled();
}

void TCopyScreenDialog::UpdateEnabled()
{
    OkButton->setEnabled(!StrUtils::Trim(FileNameEdit->text().toStdString()).empty());
}

std::string AskSaveScreenFile(uint32_t owner, const Bitmap::TBitmap& screen)
{
    TCopyScreenDialog dialog(OwnerWindow::Resolve(owner), screen);
    if (!HostUi::Ui().RunDialog(dialog))
        return {};
    return StrUtils::Trim(dialog.FileNameEdit->text().toStdString());
}

}  // namespace CopyScreenDialog
