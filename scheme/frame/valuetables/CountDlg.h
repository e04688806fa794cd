#pragma once
// "Количество состояний": asked when a picture strip is loaded into an element, with the
// picture shown; the caller creates it, loads the picture into ImageView, runs it and
// reads the number of states from CountSpinEdit.
#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace CountDlg {

class TBitmapCountDialog : public QDialog {
public:
    explicit TBitmapCountDialog(QWidget* owner);

    // The number of states, 2..255.
    int Count() const;

    QScrollArea* ScrollBox;
    QLabel* ImageView;
    QSpinBox* CountSpinEdit;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;
    QPushButton* HelpBitBtn;
};

}  // namespace CountDlg
