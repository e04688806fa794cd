#include "kit/chart/ChartPrint.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

#include "core/MsgBoxes.h"
#include "platform/text/Cp1251.h"

namespace ChartPrint {

namespace {

constexpr double kScreenDpi = 96.0;

void ShowPrintError()
{
    ErrorMessageExt(0, Cp1251::FromUtf8("Ошибка").c_str(), Cp1251::FromUtf8("Принтер по умолчанию недоступен.").c_str(),
                    0);
}

}  // namespace

std::unique_ptr<QPaintDevice> DefaultPrinter(QSize shape)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::ScreenResolution);
    printer->setPageOrientation(shape.width() > shape.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!printer->isValid())
        return nullptr;
    return printer;
}

QRect FitOnPage(QSize shape, QSize page)
{
    if (shape.isEmpty() || page.isEmpty())
        return QRect(QPoint(0, 0), page.expandedTo(QSize(0, 0)));
    const QSize fitted = shape.scaled(page, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((page.width() - fitted.width()) / 2, (page.height() - fitted.height()) / 2), fitted);
}

bool PrintChart(Chart::TChart& chart, QSize shape, const TPrintTarget& target)
{
    std::shared_ptr<QPaintDevice> device = target ? target() : DefaultPrinter(shape);
    if (!device) {
        ShowPrintError();
        return false;
    }
    QPainter painter;
    if (!painter.begin(device.get())) {
        ShowPrintError();
        return false;
    }
    const QRect place = FitOnPage(shape, painter.viewport().size());
    // The chart's sizes are screen pixels: on a finer page it draws at the screen's density
    // and the picture is scaled up, so texts and lines keep their size on paper.
    const double scale = std::max(1.0, device->logicalDpiX() / kScreenDpi);
    const QImage picture = chart.Picture(static_cast<int32_t>(std::lround(place.width() / scale)),
                                         static_cast<int32_t>(std::lround(place.height() / scale)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, picture);
    // Ending the painter sends the page (a printer prints it, a file is closed).
    if (!painter.end()) {
        ShowPrintError();
        return false;
    }
    return true;
}

}  // namespace ChartPrint
