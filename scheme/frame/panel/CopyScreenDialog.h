#pragma once
// The preview dialog of the screen copy "Сохранить изображение как...": the screen
// shrunk into a 551 x 324 picture and the target file's name.
#include <QDialog>
#include <string>

#include "platform/canvas/Bitmap.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace CopyScreenDialog {

inline constexpr const char* kCaption = "Сохранить изображение как...";
constexpr int kPreviewWidth = 551;
constexpr int kPreviewHeight = 324;

// The save-picture dialog of the "Выбрать..." buttons.
inline constexpr const char* kSaveTitle = "Сохранить в файл...";
inline constexpr const char* kSaveFilter = "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)";
// The save-picture dialog starting from a name; the chosen name, or the start when
// nothing was chosen (or no display is present).
std::string ChooseFileName(QWidget* owner, const std::string& start);

// The bilinear resampler in 16.16 fixed point: target becomes width x height (both 24
// bits a pixel). A zero size, the source's own size, or a source narrower or lower than
// two pixels gives a copy of the source.
void ResampleBilinear(int32_t width, int32_t height, const Bitmap::TBitmap& source, Bitmap::TBitmap& target);

// The preview size of a picture: scaled by the larger of its width / 551 and height / 324.
QSize PreviewSize(int32_t width, int32_t height);

class TCopyScreenDialog : public QDialog {
public:
    TCopyScreenDialog(QWidget* owner, const Bitmap::TBitmap& screen);

    QLabel* Preview;
    QLineEdit* FileNameEdit;
    QPushButton* ChooseButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    Bitmap::TBitmap PreviewBitmap;

private:
    void UpdateEnabled();
};

// The dialog over owner, run through the host: the trimmed file name on "Да", an empty
// text otherwise (and without windows).
std::string AskSaveScreenFile(uint32_t owner, const Bitmap::TBitmap& screen);

}  // namespace CopyScreenDialog
