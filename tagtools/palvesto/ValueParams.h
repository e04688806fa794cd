#pragma once
// The parameter text of Palvesto's three value-dialog services (analog, discrete,
// logical): every key of section "Common", read with the defaults of the side that reads
// it (the settings dialogs and the run-time dialogs differ), and written back in the
// order of the settings dialogs. The text is ini text in memory, never a file; a value
// that is not a number reads as the key's default, a font that is not a readable font
// block stays unset. Nothing here throws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace ValueParams {

inline constexpr const char* kSection = "Common";

enum class TKind { Analog, Switch };
enum class TSide { Settings, Run };

// Window types (Dialog Type).
enum TDialogType : uint8_t { dtStandard = 0, dtRect = 1, dtRectPointer = 2, dtRound = 3, dtRoundPointer = 4 };
// Access Type.
enum TAccess : uint8_t { acNone = 0, acOpenPassword = 1, acUserPassword = 2 };

extern const char* const kDefaultAnalogComment;
extern const char* const kDefaultAnalogLabel;
extern const char* const kDefaultLabels;
extern const char* const kDefaultErrorMessage;

struct TValueParams {
    std::string Caption;
    std::string Comment;
    std::string Label;         // analog
    std::string ListOfLabels;  // switch
    Canvas::TColor Color = 0;
    Canvas::TColor ControlColor = 0;
    Canvas::TColor MarkColor = 0;
    bool BorderEnabled = true;
    int32_t LabelSize = 3;
    std::optional<Canvas::TFont> CommentFont, ActiveFont, UnactiveFont;
    uint8_t AccessType = acNone;
    std::string Password;
    std::string Tag;
    bool Range = false;
    uint8_t DialogType = dtStandard;
    int32_t PointX = -1, PointY = -1;
    std::string FragmentName;
    bool PointIfVisible = true;
    double Step = 1;  // settings side: a whole number 1..10000
    int32_t Digits = 0;
    bool CheckProcess = false;
    std::string ControlTagName;
    int32_t TimeOut = 5000;
    std::string ErrorMessage;
    int32_t TypeOfControl = 0;
    double Minimum = 0, Maximum = 0;  // settings side: whole numbers
    bool InitCtrlTag = false;
    int32_t InitCtrlTagValue = 0;
    std::string Representation;
};

TValueParams Read(const std::string& text, TKind kind, TSide side);
// A new text with the keys of the kind's settings dialog, in its order.
std::string Write(const TValueParams& params, TKind kind);

// The switch's position labels: the comma-separated list, each label trimmed; empty
// labels of an empty list give none.
std::vector<std::string> SplitLabels(const std::string& list);

// A font block (20-byte header, 268-byte font record) and back; nullopt when the bytes
// are no font block.
std::vector<uint8_t> FontBlock(const Canvas::TFont& font);
std::optional<Canvas::TFont> FontFromBlock(const std::vector<uint8_t>& bytes);

}  // namespace ValueParams
