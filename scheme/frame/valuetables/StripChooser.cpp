#include "scheme/frame/valuetables/StripChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>

#include <exception>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/Pictures.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/CountDlg.h"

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
bool ReadForQuestion(const std::string& file, Bitmap::TBitmap& picture)
{
    if (LoadPictureFile(file, picture))
        return true;
    ErrorBox("Картинка не читается: " + file);
    return false;
}

// A picture file confirmed for a strip: the picture read and the number-of-states question
// answered; false (the error box shown for a file that is no picture) otherwise.
bool AskStrip(QWidget* owner, const std::string& file, int minCount, TChosenStrip& chosen)
{
    Bitmap::TBitmap picture;
    if (!ReadForQuestion(file, picture))
        return false;
    const int count = AskCount(owner, picture.Image(), minCount);
    if (count == 0)
        return false;
    chosen = {file, picture, count};
    return true;
}

// The project's open dialog: Qt's own (not the desktop's), for one existing file.
void SetUpOpenDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
}

// The chooser that asks the question about a confirmed picture before it closes.
class TStripFileDialog : public QFileDialog {
public:
    TStripFileDialog(QWidget* owner, const char* title, const char* filter, int minCount)
        : QFileDialog(owner, QString::fromUtf8(title), QString(), QString::fromUtf8(filter)), FMinCount(minCount)
    {
        SetUpOpenDialog(*this);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder or a name that is not there: the chooser's own handling.
        if (files.size() != 1 || !QFileInfo(files.front()).isFile()) {
            QFileDialog::accept();
            return;
        }
        if (AskStrip(this, files.front().toStdString(), FMinCount, Chosen))
            QFileDialog::accept();
    }

    TChosenStrip Chosen;

private:
    int FMinCount;
};

}  // namespace

std::string ChoosePictureFile(QWidget* owner, const char* title, const char* filter)
{
    std::string file;
    const auto own = [&](std::string& value) {
        QFileDialog dialog(owner, QString::fromUtf8(title), QString(), QString::fromUtf8(filter));
        SetUpOpenDialog(dialog);
        if (!HostUi::Ui().RunDialog(dialog) || dialog.selectedFiles().isEmpty())
            return false;
        value = dialog.selectedFiles().front().toStdString();
        return true;
    };
    if (!HostUi::Ui().Pick(HostUi::TPick::OpenFile, owner, file, own, {title ? title : "", filter ? filter : ""}))
        return {};
    return file;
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
    std::string file;
    bool askedInChooser = false;
    const auto own = [&](std::string& value) {
        TStripFileDialog dialog(owner, title, filter, minCount);
        if (!HostUi::Ui().RunDialog(dialog) || dialog.Chosen.File.empty())
            return false;
        chosen = dialog.Chosen;
        askedInChooser = true;
        value = chosen.File;
        return true;
    };
    if (!HostUi::Ui().Pick(HostUi::TPick::OpenFile, owner, file, own, {title ? title : "", filter ? filter : ""}) ||
        file.empty())
        return false;
    // A file the answerer gave without this chooser: the question follows it.
    return askedInChooser || AskStrip(owner, file, minCount, chosen);
}

void ErrorBox(const std::string& text)
{
    const std::string caption = Cp1251::FromUtf8("Ошибка");
    const std::string body = Cp1251::FromUtf8(text);
    ErrorMessage(0, caption.c_str(), body.c_str(), 0);
}

}  // namespace StripChooser
