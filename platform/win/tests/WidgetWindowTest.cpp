#include "platform/win/WidgetWindow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using WidgetWindow::HandleOf;
using WidgetWindow::WidgetOf;

TEST(WidgetWindow, AWidgetKeepsOneHandleThatStandsForItUntilItGoes)
{
    auto widget = std::make_unique<QWidget>();
    const Win::HWND h = HandleOf(widget.get());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(HandleOf(widget.get()), h) << "asked again: the same handle";
    EXPECT_TRUE(Win::IsWindow(h));
    EXPECT_EQ(WidgetOf(h), widget.get());

    QWidget other;
    EXPECT_NE(HandleOf(&other), h);
    EXPECT_EQ(WidgetOf(HandleOf(&other)), &other);

    widget.reset();
    EXPECT_EQ(WidgetOf(h), nullptr);
    EXPECT_FALSE(Win::IsWindow(h)) << "the handle the widget made goes with it";
}

TEST(WidgetWindow, AWindowsOwnHandleStandsForItOnceBound)
{
    const Win::HWND own =
        Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) -> Win::LRESULT { return 0; });
    ASSERT_NE(own, 0u);
    {
        QWidget window;
        WidgetWindow::Bind(own, &window);
        EXPECT_EQ(HandleOf(&window), own);
        EXPECT_EQ(WidgetOf(own), &window);
    }
    EXPECT_EQ(WidgetOf(own), nullptr) << "the widget is gone";
    EXPECT_TRUE(Win::IsWindow(own)) << "a bound handle stays its maker's";

    QWidget again;
    WidgetWindow::Bind(own, &again);
    Win::DestroyWindowHandle(own);
    EXPECT_EQ(WidgetOf(own), nullptr) << "the handle is gone";
}

TEST(WidgetWindow, HandlesOfNoWidgetStandForNone)
{
    const Win::HWND bare =
        Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) -> Win::LRESULT { return 0; });
    EXPECT_EQ(WidgetOf(bare), nullptr) << "a window with no widget, like the host's";
    EXPECT_EQ(WidgetOf(0), nullptr);
    EXPECT_EQ(HandleOf(nullptr), 0u);
    Win::DestroyWindowHandle(bare);
}
