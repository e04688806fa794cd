#include "scheme/display/flow/FCpyFile.h"
#include "core/HostUi.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <vector>

#include "core/MsgBoxes.h"

namespace FCpyFile {

TCopyFileDialog::TCopyFileDialog(QWidget* owner, const std::string& source, const std::string& destination)
    : QDialog(owner), FSource(source), FDestination(destination)
{
    setWindowTitle("Копируется файл...");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    SourceLabel = new QLabel(QString::fromStdString(source), this);
    DestinationLabel = new QLabel(QString::fromStdString(destination), this);
    form->addRow("Источник:", SourceLabel);
    form->addRow("Приемник:", DestinationLabel);
    layout->addLayout(form);
    Gauge = new QProgressBar(this);
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    layout->addWidget(Gauge);
    setMinimumWidth(420);
}

bool TCopyFileDialog::Copy()
{
    bool ok = false;
    {
        std::ifstream in(FSource, std::ios::binary);
        std::ofstream out(FDestination, std::ios::binary | std::ios::trunc);
        if (in && out) {
            in.seekg(0, std::ios::end);
            const int64_t size = static_cast<int64_t>(in.tellg());
            in.seekg(0);
            // Ten pieces; a file shorter than ten bytes goes in one.
            const int64_t chunk = size < 10 ? std::max<int64_t>(size, 1) : size / 10;
            std::vector<char> buffer(static_cast<size_t>(chunk));
            int64_t position = 0;
            ok = size >= 0;
            while (ok && position < size) {
                const int64_t n = std::min(chunk, size - position);
                ok = static_cast<bool>(in.read(buffer.data(), n)) && static_cast<bool>(out.write(buffer.data(), n));
                QApplication::processEvents();
                position += n;
                Gauge->setValue(static_cast<int>(std::lround(static_cast<double>(position) * 100 / size)));
                Gauge->repaint();
            }
            ok = ok && static_cast<bool>(out.flush());
        }
    }
    done(ok ? QDialog::Accepted : kCopyFailed);
    return ok;
}

bool CopyWithProgress(QWidget* owner, const std::string& source, const std::string& destination)
{
    TCopyFileDialog dialog(owner, source, destination);
    if (!HostUi::Ui().MayShowWindows())
        return dialog.Copy();
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.Copy(); });
    return HostUi::Ui().RunDialog(dialog);
}

}  // namespace FCpyFile
