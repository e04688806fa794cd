#include "scheme/frame/panel/CopyScreenProc.h"
#include "core/HostUi.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "core/MsgBoxes.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/model/ServiceRunner.h"
#include "scheme/frame/panel/CopyScreenDialog.h"

namespace CopyScreenProc {

namespace {

std::string LowerExtension(const std::string& name)
{
    std::string ext = std::filesystem::path(name).extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

}  // namespace

std::unique_ptr<Bitmap::TBitmap> CaptureScreenRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto bitmap = std::make_unique<Bitmap::TBitmap>(width, height);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return bitmap;
    const QImage image = screen->grabWindow(0, x, y, width, height).toImage();
    if (!image.isNull())
        bitmap->AssignImage(image.size() == QSize(width, height) ? image : image.copy(0, 0, width, height));
    return bitmap;
}

std::optional<QByteArray> BitmapToJpeg(const Bitmap::TBitmap* bitmap)
{
    if (!bitmap || bitmap->Empty())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(bitmap->Image().convertToFormat(QImage::Format_RGB888)))
        return std::nullopt;
    return bytes;
}

bool RunCopyScreen(uint32_t owner, const std::string& params)
{
    try {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect();
        std::unique_ptr<Bitmap::TBitmap> copy = CaptureScreenRect(0, 0, area.width(), area.height());
        std::string name = StrUtils::Trim(Lib_Init::ReadParamString(params, kSection, kFileNameKey, ""));
        const bool ask = Lib_Init::ReadParamBool(params, kSection, kAskKey, true);
        if (ask || name.empty()) {
            name = CopyScreenDialog::AskSaveScreenFile(owner, *copy);
            if (name.empty())
                return true;
        }
        if (LowerExtension(name) == ".bmp") {
            copy->SaveToFile(name);
            return true;
        }
        const std::optional<QByteArray> jpeg = BitmapToJpeg(copy.get());
        if (!jpeg)
            return false;
        QFile file(QString::fromStdString(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(*jpeg) == jpeg->size() && file.flush();
    } catch (const std::exception&) {
        return false;
    }
}

TCopyScreenSetup::TCopyScreenSetup(QWidget* owner, const std::string& params) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8(kSetupCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Имя целевого файла по умолчанию:", this));
    auto* row = new QHBoxLayout;
    FileNameEdit =
        new QLineEdit(QString::fromStdString(Lib_Init::ReadParamString(params, kSection, kFileNameKey, "")), this);
    ChooseButton = new QPushButton("Выбрать...", this);
    row->addWidget(FileNameEdit);
    row->addWidget(ChooseButton);
    layout->addLayout(row);
    AskCheck = new QCheckBox("Запрашивать имя целевого файла", this);
    AskCheck->setChecked(Lib_Init::ReadParamBool(params, kSection, kAskKey, true));
    layout->addWidget(AskCheck);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton("Да", this);
    CancelButton = new QPushButton("Отмена", this);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TCopyScreenSetup::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChooseButton, &QPushButton::clicked, this, [this] {
        FileNameEdit->setText(
            QString::fromStdString(CopyScreenDialog::ChooseFileName(this, FileNameEdit->text().toStdString())));
    });
}

void TCopyScreenSetup::accept()
{
    Result = std::string("[") + kSection + "]\r\n" + kFileNameKey + "=" +
             StrUtils::Trim(FileNameEdit->text().toStdString()) + "\r\n" + kAskKey + "=" +
             (AskCheck->isChecked() ? "1" : "0") + "\r\n";
    QDialog::accept();
}

bool ExecuteCopyScreenSetup(uint32_t owner, std::string& params)
{
    TCopyScreenSetup dialog(OwnerWindow::Resolve(owner), params);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    params = dialog.Result;
    return true;
}

void RegisterService()
{
    ServiceRunner::SetServiceRunner(
        ExtServices::kScreenCopyService,
        {[](uint32_t owner, const std::string& params) {
             return RunCopyScreen(owner, params) ? ExtServices::kOk : ExtServices::kCancelled;
         },
         [](uint32_t owner, std::string& params) {
             return ExecuteCopyScreenSetup(owner, params) ? ExtServices::kOk : ExtServices::kCancelled;
         }});
}

}  // namespace CopyScreenProc
