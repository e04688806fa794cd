#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "drivers/master/DrvLog.h"

namespace {

using DrvLog::TLogWindow;

QString Memo(const TLogWindow& window)
{
    return window.LogMemo->toPlainText();
}

TEST(DrvLog, ShowsTheLinesKeptSoFar)
{
    DrvShared::TDriverErrorClass errors;
    errors.ReportText(0, "Конфигурационный файл не найден.");
    errors.ReportText(-3, "Устройству приписан пустой префикс или такого префикса нет в базе тегов.");
    TLogWindow window(nullptr, errors);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Журнал работы драйвера..."));
    EXPECT_EQ(window.ExplanationLabel->text().toStdString(), DrvLog::kExplanation);
    EXPECT_EQ(Memo(window),
              QStringLiteral("0: Конфигурационный файл не найден.\n"
                             "-3: Устройству приписан пустой префикс или такого префикса нет в базе тегов."));
    EXPECT_TRUE(window.LogMemo->isReadOnly());
}

TEST(DrvLog, MessageFromTheErrorClassShowsTheNewLineAtOnce)
{
    DrvShared::TDriverErrorClass errors;
    TLogWindow window(nullptr, errors);
    ASSERT_NE(window.Handle(), 0u);
    errors.LogWindow = window.Handle();

    errors.ReportText(-6, "Ошибка в параметрах функции.");
    EXPECT_EQ(Memo(window), QStringLiteral("-6: Ошибка в параметрах функции."));

    // The record the error class sends, through the window handle.
    errors.AddLine(7, "добавлено");
    DrvShared::TLogRecord record{};
    record.Size = sizeof(record);
    EXPECT_EQ(Win::SendMessage(window.Handle(), DrvShared::LogWindowMessage, DrvShared::LogWindowParam,
                               reinterpret_cast<Win::LPARAM>(&record)),
              0);
    EXPECT_TRUE(Memo(window).endsWith(QStringLiteral("\n7: добавлено")));
}

TEST(DrvLog, LineFromTheModuleThreadReachesTheOpenWindow)
{
    DrvShared::TDriverErrorClass errors;
    TLogWindow window(nullptr, errors);
    errors.LogWindow = window.Handle();
    std::thread worker([&] { errors.ReportText(1, "Ошибка записи файла конфигурации."); });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Memo(window) == QStringLiteral("1: Ошибка записи файла конфигурации."); }, 5000));
    worker.join();
}

TEST(DrvLog, ClosedWindowReleasesTheHandleAndLinesAreOnlyKept)
{
    DrvShared::TDriverErrorClass errors;
    Win::HWND handle = 0;
    {
        TLogWindow window(nullptr, errors);
        handle = window.Handle();
        errors.LogWindow = handle;
    }
    EXPECT_EQ(errors.LogWindow.load(), 0u);
    EXPECT_FALSE(Win::IsWindow(handle));
    for (int i = 0; i < 120; ++i)
        errors.ReportText(i, "строка");
    const std::vector<std::string> lines = errors.Lines();
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines.front(), "19: строка");

    TLogWindow reopened(nullptr, errors);
    EXPECT_EQ(Memo(reopened).count(QLatin1Char('\n')), 100);
}

TEST(DrvLog, HeadlessShowLeavesNoHandleBehind)
{
    DrvShared::TDriverErrorClass errors;
    DrvLog::ShowLogWindow(errors, nullptr);
    EXPECT_EQ(errors.LogWindow.load(), 0u);
}

}  // namespace
