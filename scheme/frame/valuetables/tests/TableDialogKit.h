#pragma once
// Driving the table editors offscreen: temporary folders that take byte vectors, the
// message boxes shown, the export and import buttons' file picks.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <cstdint>
#include <string>
#include <vector>

#include "core/MsgBoxes.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

namespace TableTest {

// A temporary folder that also takes byte vectors as file contents.
class TTempDir : public TempDir::TTempDir {
public:
    using TempDir::TTempDir::Write;
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
};

// The boxes shown since the last Clear.
struct TBoxes {
    TBoxes() { MsgBoxes::ClearLog(); }
    ~TBoxes() { MsgBoxes::ClearLog(); }
    std::vector<MsgBoxes::TShownBox> Shown() const { return MsgBoxes::Log(); }
};

// Clicks button with the file pick it opens answered by file; the pick must be of kind and
// titled title.
inline void PickAndClick(ScriptedUi::TScript& ui, QAbstractButton* button, HostUi::TPick kind, const std::string& file,
                         const char* title)
{
    ui.QueuePick(kind, file);
    button->click();
    EXPECT_EQ(ui.PendingPicks(), 0u) << title;
    EXPECT_EQ(ui.LastPickKind(), kind) << title;
    EXPECT_EQ(ui.LastPickHint().Title, title);
}

}  // namespace TableTest
