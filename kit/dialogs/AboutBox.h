#pragma once
// The about box that the libraries and modules show: a logo, their own about text and a
// "Да" button. Without a text of its own it shows the scheme library's.
#include <QDialog>
#include <cstdint>
#include <string>

namespace AboutBox {

// The maker's line that libraries may put under their about text.
extern const char* const kMakerNotice;
// The scheme library's caption and text (lines separated by CR LF).
extern const char* const kDefaultCaption;
std::string DefaultText();

class TAboutDialog : public QDialog {
public:
    // text: UTF-8, lines separated by CR LF or LF.
    explicit TAboutDialog(QWidget* owner, const std::string& caption = kDefaultCaption,
                          const std::string& text = DefaultText());
};

// Shows the about box modally as a child of owner and frees it when it closes.
void ShowAboutBox(QWidget* owner);
void ShowAboutBox(QWidget* owner, const std::string& caption, const std::string& text);
// An extension library's about box, as the host asks for it: over the widget its owner
// handle stands for (kit/dialogs/OwnerWindow.h), and only where windows may show.
void ShowLibraryAbout(uint32_t owner, const std::string& caption, const std::string& text);

}  // namespace AboutBox
