// The screen copy (service 1): BMP and JPEG files of the screen (offscreen: the windows
// shown), the preview dialog and its resampler, the setup dialog, failures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/ExtRecords.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/model/ServiceRunner.h"
#include "scheme/frame/panel/CopyScreenDialog.h"
#include "scheme/frame/panel/CopyScreenProc.h"
#include "testing/LoadedModule.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class CopyScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExtRecords::TExtInitInfo init;
        std::memset(&init, 0, sizeof init);
        init.Size = sizeof init;
        init.RunMode = 1;
        ASSERT_EQ(ExtServices::InitLibrary(init), 0);
        CopyScreenProc::RegisterService();
        // A red window in the top-left corner of the screen.
        Window.setWindowFlags(Qt::FramelessWindowHint);
        Window.setGeometry(0, 0, 100, 80);
        Window.setStyleSheet("background-color: #ff0000");
        Window.setAutoFillBackground(true);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    void TearDown() override
    {
        ServiceRunner::ResetServiceRunners();
        ExtServices::FreeLibrary();
    }
    int32_t Run(const std::string& params)
    {
        return ExtServices::RunService(0, ExtServices::ServiceGuid(ExtServices::kScreenCopyService),
                                       Cp1251::FromUtf8(params).c_str());
    }
    // The library again in design mode (SetUp starts it in run mode).
    void RestartInDesignMode()
    {
        ExtServices::FreeLibrary();
        ASSERT_EQ(ExtServices::InitLibrary(ExtInitRecord(false)), 0);
        CopyScreenProc::RegisterService();
    }
    TempProject::TTempProject Dir;
    QWidget Window;
    ScriptedUi::TScript Ui;
};

TEST_F(CopyScreenTest, BmpWithoutDialogWhenTheTextNamesTheFile)
{
    const std::string file = Dir.Root + "copy.BMP";
    bool asked = false;
    Ui.AnswerEvery([&](QDialog&) { return asked = true; });
    ASSERT_EQ(Run("[common]\nFile Name= " + file + " \nGetFileNameDlg=0\n"), ExtServices::kOk);
    EXPECT_FALSE(asked);
    const std::vector<uint8_t> bytes = FileBytes(file);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(image.size(), screen);
    EXPECT_EQ(image.pixelColor(50, 40), QColor(255, 0, 0)) << "the shown window is on the copy";
}

TEST_F(CopyScreenTest, NameWithoutBmpExtensionIsJpegUnderThatExactName)
{
    for (const char* name : {"shot", "shot.jpg", "shot.png"}) {
        SCOPED_TRACE(name);
        const std::string file = Dir.Root + name;
        ASSERT_EQ(Run(std::string("[common]\nFile Name=") + file + "\nGetFileNameDlg=0\n"), ExtServices::kOk);
        const std::vector<uint8_t> bytes = FileBytes(file);
        ASSERT_GT(bytes.size(), 3u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        const QImage image =
            QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "JPG");
        ASSERT_FALSE(image.isNull());
        const QColor c = image.pixelColor(50, 40);
        EXPECT_GT(c.red(), 200);
        EXPECT_LT(c.green(), 50);
    }
}

TEST_F(CopyScreenTest, PreviewDialogAsksForTheNameAndCancellingIsSuccess)
{
    // Asked by default; "Да" only with a name that is not blank.
    std::string shownName = "?";
    Ui.Answer<CopyScreenDialog::TCopyScreenDialog>([&](CopyScreenDialog::TCopyScreenDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Сохранить изображение как...");
        shownName = d.FileNameEdit->text().toStdString();
        EXPECT_FALSE(d.OkButton->isEnabled());
        d.FileNameEdit->setText("   ");
        EXPECT_FALSE(d.OkButton->isEnabled());
        d.FileNameEdit->setText(QString::fromStdString(" " + Dir.Root + "asked.bmp "));
        EXPECT_TRUE(d.OkButton->isEnabled());
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        EXPECT_EQ(QSize(d.PreviewBitmap.Width(), d.PreviewBitmap.Height()),
                  CopyScreenDialog::PreviewSize(screen.width(), screen.height()));
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    ASSERT_EQ(Run("[common]\nFile Name=" + Dir.Root + "fixed.bmp\n"), ExtServices::kOk);
    EXPECT_EQ(shownName, "") << "the edit starts empty";
    EXPECT_TRUE(std::filesystem::exists(Dir.Root + "asked.bmp"));
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "fixed.bmp"));

    Ui.Answer<CopyScreenDialog::TCopyScreenDialog>([&](CopyScreenDialog::TCopyScreenDialog& d) {
        d.FileNameEdit->setText(QString::fromStdString(Dir.Root + "never.bmp"));
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_EQ(Run("[common]\nGetFileNameDlg=0\n"), ExtServices::kOk) << "an empty name asks too";
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "never.bmp"));
}

TEST_F(CopyScreenTest, SaveErrorsFailTheService)
{
    for (const char* name : {"missing/dir/x.bmp", "missing/dir/x.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run("[common]\nFile Name=" + Dir.Root + name + "\nGetFileNameDlg=0\n"), ExtServices::kCancelled);
    }
    EXPECT_FALSE(CopyScreenProc::BitmapToJpeg(nullptr));
    Bitmap::TBitmap empty;
    EXPECT_FALSE(CopyScreenProc::BitmapToJpeg(&empty));
}

TEST_F(CopyScreenTest, PreviewFitsTheControlKeepingTheAspect)
{
    EXPECT_EQ(CopyScreenDialog::PreviewSize(800, 600), QSize(432, 324));
    EXPECT_EQ(CopyScreenDialog::PreviewSize(1920, 1080), QSize(551, 310));
    EXPECT_EQ(CopyScreenDialog::PreviewSize(551, 324), QSize(551, 324));
}

TEST_F(CopyScreenTest, ResamplerWeighsTheFourNeighboursInFixedPoint)
{
    // 4 x 2 to 2 x 1: sx = 98304, sy = 65536. Column 0 takes half of columns 0 and 1 of
    // the upper row plus 1/65536 of the lower; column 1 takes column 2 of the upper row.
    Bitmap::TBitmap source(4, 2);
    const int upper[4] = {0, 200, 60, 90};
    const int lower[4] = {10, 100, 30, 40};
    for (int x = 0; x < 4; ++x) {
        source.Canvas().SetPixel(x, 0, Canvas::RGB(0, 0, upper[x]));
        source.Canvas().SetPixel(x, 1, Canvas::RGB(0, 0, lower[x]));
    }
    Bitmap::TBitmap target;
    CopyScreenDialog::ResampleBilinear(2, 1, source, target);
    ASSERT_EQ(target.Width(), 2);
    ASSERT_EQ(target.Height(), 1);
    EXPECT_EQ(target.PixelColor(0, 0), Canvas::RGB(0, 0, 100));
    EXPECT_EQ(target.PixelColor(1, 0), Canvas::RGB(0, 0, 60));

    // A 2 x 2 source to one pixel: the top-left pixel.
    Bitmap::TBitmap small(2, 2);
    small.Canvas().SetPixel(0, 0, 0x102030);
    small.Canvas().SetPixel(1, 0, 0xFFFFFF);
    small.Canvas().SetPixel(0, 1, 0xFFFFFF);
    small.Canvas().SetPixel(1, 1, 0xFFFFFF);
    CopyScreenDialog::ResampleBilinear(1, 1, small, target);
    EXPECT_EQ(target.PixelColor(0, 0), 0x102030);

    // Zero size, the same size, or a source of one pixel's width: a copy.
    Bitmap::TBitmap line(1, 5);
    line.Canvas().SetPixel(0, 3, 0x00AA00);
    CopyScreenDialog::ResampleBilinear(3, 3, line, target);
    EXPECT_EQ(target.Width(), 1);
    EXPECT_EQ(target.PixelColor(0, 3), 0x00AA00);
    CopyScreenDialog::ResampleBilinear(0, 0, small, target);
    EXPECT_EQ(target.Width(), 2);
}

TEST_F(CopyScreenTest, SetupDialogWritesBothKeysOnOk)
{
    ASSERT_NO_FATAL_FAILURE(RestartInDesignMode());
    const Guid::TGuid service = ExtServices::ServiceGuid(ExtServices::kScreenCopyService);
    Ui.Answer<CopyScreenProc::TCopyScreenSetup>([](CopyScreenProc::TCopyScreenSetup& d) {
        EXPECT_EQ(d.windowTitle(), "Настройка сервиса получения копии экрана...");
        EXPECT_EQ(d.FileNameEdit->text(), "old.bmp");
        EXPECT_TRUE(d.AskCheck->isChecked());
        d.FileNameEdit->setText("  /tmp/копия.jpg ");
        d.AskCheck->setChecked(false);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    char buffer[4097] = "[common]\r\nFile Name=old.bmp\r\n";
    ASSERT_EQ(ExtServices::ServiceSetting(0, service, buffer), ExtServices::kOk);
    EXPECT_EQ(Cp1251::ToUtf8(buffer), "[common]\r\nFile Name=/tmp/копия.jpg\r\nGetFileNameDlg=0\r\n");

    Ui.Answer<CopyScreenProc::TCopyScreenSetup>([](CopyScreenProc::TCopyScreenSetup& d) {
        d.FileNameEdit->setText("x");
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    const std::string before = buffer;
    EXPECT_EQ(ExtServices::ServiceSetting(0, service, buffer), ExtServices::kCancelled);
    EXPECT_EQ(std::string(buffer), before);
}

TEST_F(CopyScreenTest, BothDialogsOpenOverTheWindowTheServiceIsGiven)
{
    const uint32_t owner = OwnerWindow::HandleOf(&Window);
    QWidget* previewOver = nullptr;
    Ui.Answer<CopyScreenDialog::TCopyScreenDialog>([&](CopyScreenDialog::TCopyScreenDialog& d) {
        previewOver = d.parentWidget();
        return false;
    });
    EXPECT_EQ(ExtServices::RunService(owner, ExtServices::ServiceGuid(ExtServices::kScreenCopyService), ""),
              ExtServices::kOk);
    EXPECT_EQ(previewOver, &Window);

    ASSERT_NO_FATAL_FAILURE(RestartInDesignMode());
    QWidget* setupOver = nullptr;
    Ui.Answer<CopyScreenProc::TCopyScreenSetup>([&](CopyScreenProc::TCopyScreenSetup& d) {
        setupOver = d.parentWidget();
        return false;
    });
    char buffer[4097] = "";
    EXPECT_EQ(ExtServices::ServiceSetting(owner, ExtServices::ServiceGuid(ExtServices::kScreenCopyService), buffer),
              ExtServices::kCancelled);
    EXPECT_EQ(setupOver, &Window);
}

}  // namespace
