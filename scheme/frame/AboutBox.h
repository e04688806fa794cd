#pragma once
// The about box of the library: logo, library name, version and the maker's notice.
#include <QDialog>

namespace AboutBox {

class TAboutDialog : public QDialog {
public:
    explicit TAboutDialog(QWidget* owner);
};

// Shows the about box modally as a child of owner and frees it when it closes.
void ShowAboutBox(QWidget* owner);

}  // namespace AboutBox
