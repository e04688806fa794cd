#pragma once
// Driving the table editors offscreen: temporary folders that take byte vectors, the
// message boxes shown.
#include <gtest/gtest.h>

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

}  // namespace TableTest
