#pragma once
// The screen copy (service 1): the whole screen into a BMP or JPEG file, named in the
// parameter text or chosen in the preview dialog, and the service's setup dialog.
//
// Parameter text, section "common": "File Name" (its extension chooses the format: ".bmp"
// whatever the case gives BMP, anything else JPEG) and "GetFileNameDlg" (ask in the
// preview dialog; True by default).
#include <QByteArray>
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "platform/canvas/Bitmap.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace CopyScreenProc {

inline constexpr const char* kSection = "common";
inline constexpr const char* kFileNameKey = "File Name";
inline constexpr const char* kAskKey = "GetFileNameDlg";
inline constexpr const char* kSetupCaption = "Настройка сервиса получения копии экрана...";
constexpr int kJpegQuality = 70;

// A new bitmap of that size copied from the screen at (x, y).
std::unique_ptr<Bitmap::TBitmap> CaptureScreenRect(int32_t x, int32_t y, int32_t width, int32_t height);
// The JPEG image (quality 70, colour) of a bitmap; nothing for a missing or empty one.
std::optional<QByteArray> BitmapToJpeg(const Bitmap::TBitmap* bitmap);

// The service: True when the copy was saved or the operator cancelled; False when
// anything failed.
bool RunCopyScreen(uint32_t owner, const std::string& params);

class TCopyScreenSetup : public QDialog {
public:
    TCopyScreenSetup(QWidget* owner, const std::string& params);
    // "Да": the text is rebuilt from the controls.
    void accept() override;
    std::string Result;
    QLineEdit* FileNameEdit;
    QPushButton* ChooseButton;
    QCheckBox* AskCheck;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

// The dialog over owner, run through the host: True with the new text on "Да", False on
// "Отмена" and without windows.
bool ExecuteCopyScreenSetup(uint32_t owner, std::string& params);

// Puts the screen copy and its setup dialog in place of service 1.
void RegisterService();

}  // namespace CopyScreenProc
