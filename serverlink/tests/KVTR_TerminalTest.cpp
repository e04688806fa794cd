#include "serverlink/KVTR_Terminal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <atomic>
#include <thread>

using KVTR_Terminal::TTerminalDialog;
using KVTR_Terminal::TTerminalState;

namespace {

// The poll thread's side: one SendMessage of message 1246 from a thread of its own,
// while this thread serves the window until the call has returned (bounded).
Win::LRESULT SendFromPollThread(Win::HWND window)
{
    std::atomic<bool> done{false};
    Win::LRESULT result = -1;
    std::thread poll([&] {
        result = Win::SendMessage(window, KVTR_Terminal::WM_UPDATE_TERMINAL, 0, 0);
        done = true;
    });
    const bool finished = Win::WaitProcessing([&] { return done.load(); }, 5000);
    poll.join();
    EXPECT_TRUE(finished);
    return result;
}

// A poll thread's figures after one cycle and one write.
TTerminalState Cycle()
{
    TTerminalState s;
    s.Linked = true;
    s.CycleTime = 2003;
    s.ResponseTime = 41;
    s.Values = 57;
    s.PollLines = {"Открытие удаленного порта", "-->SERVER: (00)(01)(00)(00)(00)(08)(01)(03)(00)(00)(00)(0A)(C5)(CD)",
                   "SERVER-->: (00)(01)(00)(00)(00)(17)(01)(03)(14)"};
    s.CommandLines = {"Открытие удаленного порта", "No response from server."};
    return s;
}

TEST(TerminalWindow, ShowsItsInitialTextsAndRegistersItsHandle)
{
    EXPECT_EQ(KVTR_Terminal::TerminalWindow(), 0u);
    {
        TTerminalDialog window(nullptr, [](TTerminalState&) { return false; });
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Окно терминала драйвера MODBUS-TCP"));
        ASSERT_NE(window.Handle(), 0u);
        EXPECT_EQ(KVTR_Terminal::TerminalWindow(), window.Handle());
        EXPECT_EQ(window.Pages->tabText(0), QStringLiteral("Запросы"));
        EXPECT_EQ(window.Pages->tabText(1), QStringLiteral("Команды"));
        EXPECT_EQ(window.Requests->toPlainText(), QStringLiteral("(Terminal is locked)"));
        EXPECT_EQ(window.Commands->toPlainText(), QStringLiteral("(Terminal is locked)"));
        EXPECT_EQ(window.LockTerminal->text(), QStringLiteral("Блокировка терминала"));
        EXPECT_FALSE(window.LockTerminal->isChecked());
        EXPECT_EQ(window.OkButton->text(), QStringLiteral("Да"));
    }
    EXPECT_EQ(KVTR_Terminal::TerminalWindow(), 0u);
}

TEST(TerminalWindow, PollThreadsMessageShowsTheLastCycle)
{
    TTerminalState poll = Cycle();
    int asked = 0;
    TTerminalDialog window(nullptr, [&](TTerminalState& s) {
        ++asked;
        s = poll;
        return true;
    });
    window.show();
    EXPECT_EQ(SendFromPollThread(KVTR_Terminal::TerminalWindow()), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.LinkPanel->text(), QStringLiteral("Yes"));
    EXPECT_EQ(window.CycleTimePanel->text(), QStringLiteral("2003"));
    EXPECT_EQ(window.ResponseTimePanel->text(), QStringLiteral("41"));
    EXPECT_EQ(window.ValuesPanel->text(), QStringLiteral("57"));
    EXPECT_EQ(window.Requests->toPlainText(),
              QStringLiteral("Открытие удаленного порта\n"
                             "-->SERVER: (00)(01)(00)(00)(00)(08)(01)(03)(00)(00)(00)(0A)(C5)(CD)\n"
                             "SERVER-->: (00)(01)(00)(00)(00)(17)(01)(03)(14)"));
    EXPECT_EQ(window.Commands->toPlainText(), QStringLiteral("Открытие удаленного порта\nNo response from server."));

    // The next cycle failed: the link flag is down and nothing was decoded.
    poll.Linked = false;
    poll.Values = 0;
    poll.PollLines = {"Открытие удаленного порта"};
    SendFromPollThread(KVTR_Terminal::TerminalWindow());
    EXPECT_EQ(window.LinkPanel->text(), QStringLiteral("No"));
    EXPECT_EQ(window.ValuesPanel->text(), QStringLiteral("0"));
    EXPECT_EQ(window.Requests->toPlainText(), QStringLiteral("Открытие удаленного порта"));
}

TEST(TerminalWindow, LockedTerminalKeepsItsContents)
{
    TTerminalState poll = Cycle();
    int asked = 0;
    TTerminalDialog window(nullptr, [&](TTerminalState& s) {
        ++asked;
        s = poll;
        return true;
    });
    SendFromPollThread(window.Handle());
    window.LockTerminal->click();
    ASSERT_TRUE(window.LockTerminal->isChecked());

    poll.Linked = false;
    poll.Values = 3;
    poll.PollLines = {"other"};
    poll.CommandLines = {"other"};
    SendFromPollThread(window.Handle());
    EXPECT_EQ(asked, 1);  // the poll thread's figures are not even read
    EXPECT_EQ(window.LinkPanel->text(), QStringLiteral("Yes"));
    EXPECT_EQ(window.ValuesPanel->text(), QStringLiteral("57"));
    EXPECT_TRUE(window.Requests->toPlainText().startsWith(QStringLiteral("Открытие")));

    window.LockTerminal->click();
    SendFromPollThread(window.Handle());
    EXPECT_EQ(window.LinkPanel->text(), QStringLiteral("No"));
    EXPECT_EQ(window.Requests->toPlainText(), QStringLiteral("other"));
}

TEST(TerminalWindow, WithoutPollThreadTheInitialTextsStay)
{
    TTerminalDialog window(nullptr, [](TTerminalState& s) {
        s = Cycle();
        return false;  // no poll thread
    });
    SendFromPollThread(window.Handle());
    EXPECT_EQ(window.LinkPanel->text(), QString());
    EXPECT_EQ(window.Requests->toPlainText(), QStringLiteral("(Terminal is locked)"));
    EXPECT_EQ(window.Commands->toPlainText(), QStringLiteral("(Terminal is locked)"));
}

// A poll thread that still holds the handle of a window that has closed gets 0 at once.
TEST(TerminalWindow, ClosedWindowAnswersNothing)
{
    Win::HWND old = 0;
    {
        TTerminalDialog window(nullptr, [](TTerminalState& s) {
            s = Cycle();
            return true;
        });
        old = window.Handle();
    }
    EXPECT_FALSE(Win::IsWindow(old));
    EXPECT_EQ(SendFromPollThread(old), 0);
}

TEST(TerminalWindow, YesClosesTheWindow)
{
    TTerminalDialog window(nullptr, [](TTerminalState&) { return false; });
    window.show();
    window.OkButton->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

TEST(TerminalWindow, HeadlessShowReturnsAtOnce)
{
    bool asked = false;
    KVTR_Terminal::ShowTerminalWindow(nullptr, [&](TTerminalState&) {
        asked = true;
        return false;
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(KVTR_Terminal::TerminalWindow(), 0u);
}

}  // namespace
