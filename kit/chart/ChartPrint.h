#pragma once
// Printing a chart of the kit's chart control: the chart draws itself anew at the size of
// its place on the page (the proportions it has on screen, as large as the page allows,
// centred), counted in screen pixels, so its texts and lines keep the size they have on
// screen relative to an inch whatever the printer's resolution.
// The page comes from the system's default printer; a caller may put another target in its
// place (a PDF file, a picture), which is how tests see what would be printed.
//
// Threads: the GUI thread.
#include <QSize>

#include <functional>
#include <memory>

#include "kit/chart/Chart.h"

class QPaintDevice;

namespace ChartPrint {

// Where a print goes: a paint device for one page (the caller may keep it to look at it
// afterwards), or nullptr when there is nowhere to print.
using TPrintTarget = std::function<std::shared_ptr<QPaintDevice>()>;

// The system's default printer at screen resolution, landscape for a wide chart (shape
// being the chart's size on screen); nullptr when the system has no default printer.
std::unique_ptr<QPaintDevice> DefaultPrinter(QSize shape);

// Where on a page of that size a chart of that shape goes.
QRect FitOnPage(QSize shape, QSize page);

// Prints the chart with the proportions of shape on one page of the target (the default
// printer when target is empty). Without a printer, or when the page cannot be painted,
// the core's error box says so and the answer is false.
bool PrintChart(Chart::TChart& chart, QSize shape, const TPrintTarget& target = {});

}  // namespace ChartPrint
