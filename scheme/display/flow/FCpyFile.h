#pragma once
// The copy dialog of the animation element ("Копируется файл..."): copies a clip into
// the project in ten pieces with a progress gauge, keeping the window alive between them.
// It ends with OK after a complete copy and with result 4 after any error.
#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;

namespace FCpyFile {

constexpr int kCopyFailed = 4;

class TCopyFileDialog : public QDialog {
public:
    TCopyFileDialog(QWidget* owner, const std::string& source, const std::string& destination);

    // The copy itself; the dialog's result follows it.
    bool Copy();

    QLabel* SourceLabel;
    QLabel* DestinationLabel;
    QProgressBar* Gauge;

private:
    std::string FSource;
    std::string FDestination;
};

// Copies through the dialog (shown when there is a display); True after a complete copy.
bool CopyWithProgress(QWidget* owner, const std::string& source, const std::string& destination);

}  // namespace FCpyFile
