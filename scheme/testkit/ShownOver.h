#pragma once
// What a window given an owner must be on screen: the owner's child, kept above it (the
// owner's window is its transient parent) and centred on it. For the boxes and dialogs
// that the scheme's dialogs and elements open over themselves, shown through a script's
// Drive on the offscreen platform.
#include <QAbstractButton>
#include <QDialog>
#include <QPoint>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace ShownOver {

inline void ExpectShownOver(QWidget* shown, QWidget* owner)
{
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(shown->parentWidget(), owner) << "the owner's child";
    ASSERT_NE(shown->windowHandle(), nullptr);
    EXPECT_EQ(shown->windowHandle()->transientParent(), owner->window()->windowHandle()) << "kept above its owner";
    const QPoint offset = shown->frameGeometry().center() - owner->window()->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << "centred on its owner";
}

// Closes a message box that a Drive got, by its first button.
inline void CloseBox(QWidget* box)
{
    if (auto* button = box->findChild<QAbstractButton*>())
        button->click();
    if (box->isVisible())
        static_cast<QDialog*>(box)->reject();
}

}  // namespace ShownOver
