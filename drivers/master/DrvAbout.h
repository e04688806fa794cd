#pragma once
// The driver's about box: the driver's about text and a "Да" button.
#include <QDialog>
#include <string>

#include "drivers/engine/DrvDevice.h"

class QLabel;
class QPushButton;

namespace DrvAbout {

class TAboutDialog : public QDialog {
public:
    // text: UTF-8, lines separated by CR LF or LF.
    TAboutDialog(QWidget* owner, const std::string& text);

    QLabel* MsgLabel;
    QPushButton* OkButton;
};

// Shows the driver's about text modally. Without an interactive display nothing is shown.
void ShowAboutBox(const DrvShared::TDriver& driver, QWidget* owner);

}  // namespace DrvAbout
