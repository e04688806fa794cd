#pragma once
// The product's own modal message boxes (error and information) that the data agent and
// the trend library show instead of the system's: a picture on the left, the message in a
// fixed panel that wraps long texts, "Да" and, when asked for, "Нет". GUI thread only.
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace MessageBoxes {

// Modal results.
constexpr int kYes = 1;
constexpr int kNo = 2;

class TMessageBoxDialog : public QDialog {
public:
    enum class TKind { Error, Information };

    explicit TMessageBoxDialog(QWidget* owner);

    // Caption, text, buttons and picture in one go, as the Show functions use them.
    void Prepare(TKind kind, const std::string& caption, const std::string& message, bool twoButtons);

    QLabel* Picture = nullptr;
    QLabel* Message = nullptr;
    QPushButton* YesButton = nullptr;
    QPushButton* NoButton = nullptr;

protected:
    // Escape and the window's close button answer "Нет".
    void reject() override;

private:
    QPixmap ErrorPicture;
    QPixmap InformationPicture;
};

// Both answer kYes for "Да" and kNo for "Нет", Escape or closing the window. owner may
// be nullptr; texts are UTF-8.
int ShowErrorMessageBox(QWidget* owner, const std::string& caption, const std::string& message, bool twoButtons);
int ShowInformationMessageBox(QWidget* owner, const std::string& caption, const std::string& message, bool twoButtons);

}  // namespace MessageBoxes
