#include "scheme/frame/valuetables/StripChooser.h"

#include <QLabel>
#include <QPixmap>
#include <QSpinBox>

#include <exception>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/Pictures.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/CountDlg.h"
#include "scheme/frame/valuetables/DtaEdit.h"

namespace StripChooser {

namespace {

// The number-of-states question over the picture: the count, or 0 when cancelled.
int AskCount(QWidget* owner, const QImage& picture, int minCount)
{
    CountDlg::TBitmapCountDialog ask(owner);
    ask.CountSpinEdit->setMinimum(minCount);
    ask.ImageView->setPixmap(QPixmap::fromImage(picture));
    return HostUi::Ui().RunDialog(ask) ? ask.Count() : 0;
}

// A picture file read for the question; the error box when it is none.
bool ReadForQuestion(QWidget* owner, const std::string& file, Bitmap::TBitmap& picture)
{
    if (LoadPictureFile(file, picture))
        return true;
    ErrorBox(owner, "Картинка не читается: " + file);
    return false;
}

// A picture file confirmed for a strip: the picture read and the number-of-states question
// answered; false (the error box shown for a file that is no picture) otherwise.
bool AskStrip(QWidget* owner, const std::string& file, int minCount, TChosenStrip& chosen)
{
    Bitmap::TBitmap picture;
    if (!ReadForQuestion(owner, file, picture))
        return false;
    const int count = AskCount(owner, picture.Image(), minCount);
    if (count == 0)
        return false;
    chosen = {file, picture, count};
    return true;
}

// The project's open dialog: Qt's own (not the desktop's), for one existing file.
DialogKit::TFilePick OpenPick(const char* title, const char* filter)
{
    DialogKit::TFilePick pick;
    pick.Title = QString::fromUtf8(title ? title : "");
    pick.Filter = QString::fromUtf8(filter ? filter : "");
    pick.QtDialog = true;
    return pick;
}

}  // namespace

std::string ChoosePictureFile(QWidget* owner, const char* title, const char* filter)
{
    return DialogKit::PickFile(owner, OpenPick(title, filter));
}

bool LoadPictureFile(const std::string& fileName, Bitmap::TBitmap& bitmap, std::string* error)
{
    try {
        Pictures::TPicture picture;
        picture.LoadFromFile(fileName);
        if (picture.Bitmap().Empty())
            throw BmpCodec::EInvalidGraphic("the picture is empty");
        bitmap.Assign(picture.Bitmap());
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

bool ChooseStrip(QWidget* owner, const char* title, TChosenStrip& chosen, int minCount, const char* filter)
{
    DialogKit::TFilePick pick = OpenPick(title, filter);
    // The chooser asks the question about a confirmed picture before it closes.
    TChosenStrip asked;
    bool askedInChooser = false;
    pick.BeforeClose = [&](QWidget* chooser, const std::string& file) {
        askedInChooser = AskStrip(chooser, file, minCount, asked);
        return askedInChooser;
    };
    const std::string file = DialogKit::PickFile(owner, pick);
    if (file.empty())
        return false;
    if (askedInChooser) {
        chosen = asked;
        return true;
    }
    // A file the answerer gave without this chooser: the question follows it.
    return AskStrip(owner, file, minCount, chosen);
}

void ErrorBox(QWidget* owner, const std::string& text)
{
    const std::string caption = Cp1251::FromUtf8("Ошибка");
    const std::string body = Cp1251::FromUtf8(text);
    ErrorMessage(DtaEdit::OwnerWindow(owner), caption.c_str(), body.c_str(), 0);
}

}  // namespace StripChooser
