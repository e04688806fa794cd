#pragma once
// The yes/no question of the library's dialogs: "Да" or "Нет" to a message shown beside a
// question picture. Every question of the action and condition setup goes through
// AskYesNo, and callers take any answer other than mrNo as yes.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace YesNoDlg {

// Modal results of the dialog's buttons.
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// "Внимание": the message centred and word-wrapped; "Да" is the default button, "Нет"
// also answers Escape, and the third button "Отмена" is hidden.
class TSaveSchemeDlg : public QDialog {
public:
    explicit TSaveSchemeDlg(QWidget* owner);
    void SetMessage(const std::string& message);

    QLabel* Picture;
    QLabel* MessageLabel;
    QPushButton* YesButton;
    QPushButton* NoButton;
    QPushButton* CancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closing by the window frame is Escape's answer.
    void reject() override { done(mrNo); }
};

// Asks the message (cut to 255 characters) in a TSaveSchemeDlg owned by owner and answers
// its modal result. A run without windows answers mrNo, so nothing is accepted that nobody
// saw.
int AskYesNo(QWidget* owner, const std::string& message);

// The messages asked so far (as shown, after the cut), oldest first.
std::vector<std::string> Asked();
void ClearAsked();

}  // namespace YesNoDlg
