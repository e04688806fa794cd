#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "drivers/master/DrvAbout.h"
#include "drivers/master/tests/DialogTestKit.h"

namespace {

TEST(DrvAbout, ShowsTheDriversAboutText)
{
    VeltDialogTest::TTestDriver driver;
    DrvAbout::TAboutDialog dialog(nullptr, driver.AboutText());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("О драйвере..."));
    EXPECT_TRUE(dialog.MsgLabel->wordWrap());
    EXPECT_EQ(dialog.MsgLabel->text(),
              QStringLiteral("\nДрайвер обмена данными с периферийными устройствами по протоколу  MODBUS TCP "
                             "(Master).\n\nВерсия 4.0\n\nKovaltrima"));
    dialog.OkButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
