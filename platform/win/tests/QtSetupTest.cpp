#include "platform/win/QtSetup.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

// Qt's own buttons inside the Russian windows: the standard button texts come from Qt's
// translations, not from this system's code.
TEST(QtSetup, StandardButtonsSpeakRussian)
{
    QtSetup::Prepare();
    ASSERT_TRUE(QtSetup::RussianLoaded()) << "Qt's Russian translations (qt6-translations-l10n) are missing";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "Отмена");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().toStdString(), "Сохранить");
    QMessageBox message(QMessageBox::Question, "Вопрос", "Да или нет?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(message.button(QMessageBox::Yes)->text().toStdString(), "&Да");
    EXPECT_EQ(message.button(QMessageBox::No)->text().toStdString(), "&Нет");
}
