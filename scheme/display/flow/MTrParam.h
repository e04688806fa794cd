#pragma once
// The micro-trend's stored blocks (the 40-byte parameters and the 284-byte pen), its pens
// with their point lists, and its property dialog ("Параметры микро-тренда...").
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scheme/display/flow/TrendLst.h"
#include "scheme/display/line/DisplayKit.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QSpinBox;

namespace MTrParam {

// The most pens a micro-trend holds.
constexpr int32_t kMaxPens = 8;
// The time window: the dialog offers 30..3000 s; applying raises a smaller one to 7 s.
constexpr int32_t kMinWindowDialog = 30;
constexpr int32_t kMaxWindowDialog = 3000;
constexpr int32_t kMinWindow = 7;

// Cross-hair kinds.
constexpr uint8_t chBoth = 0;
constexpr uint8_t chVertical = 1;
constexpr uint8_t chHorizontal = 2;
constexpr uint8_t chNone = 3;

#pragma pack(push, 1)
struct TMicroTrendParams {
    float High;
    float Low;
    int32_t BkColor;
    uint8_t Transparent;
    uint8_t Padding1[3];
    int32_t Window;  // seconds
    int32_t CrossColor;
    uint8_t CrossKind;
    uint8_t Padding2[3];
    int32_t Reserved;  // 1000 in new elements, read back, no effect
    uint8_t NormalizeY;
    uint8_t InvertX;
    uint8_t InvertY;
    uint8_t Padding3;
    uint32_t PenListRef;  // meaningless in the stream
};

struct TTrendPen {
    uint8_t Name[256];  // ShortString[255]
    int32_t Id;
    float High;
    float Low;
    int32_t Color;
    int32_t Width;
    uint8_t UseWorkRange;
    uint8_t Padding[3];
    uint32_t PointListRef;  // meaningless in the stream
};
#pragma pack(pop)
static_assert(sizeof(TMicroTrendParams) == 40);
static_assert(offsetof(TMicroTrendParams, Window) == 16);
static_assert(offsetof(TMicroTrendParams, CrossKind) == 24);
static_assert(offsetof(TMicroTrendParams, Reserved) == 28);
static_assert(offsetof(TMicroTrendParams, NormalizeY) == 32);
static_assert(offsetof(TMicroTrendParams, PenListRef) == 36);
static_assert(sizeof(TTrendPen) == 284);
static_assert(offsetof(TTrendPen, Id) == 256);
static_assert(offsetof(TTrendPen, Color) == 268);
static_assert(offsetof(TTrendPen, UseWorkRange) == 276);
static_assert(offsetof(TTrendPen, PointListRef) == 280);

TMicroTrendParams DefaultParams();

// A pen: its stored record and, in memory, its points.
struct TPen {
    TTrendPen Record{};
    std::unique_ptr<TrendLst::TTrendDataList> Points;

    std::string Name() const;
    void SetName(const std::string& utf8);
};

// The element's pens in order.
using TTrendVariables = std::vector<TPen>;

// A new pen for a tag the directory knows: its id and full range, yellow, width 1; False
// for an unknown name.
bool NewPen(const std::string& name, TPen& pen);

class TMicroTrendParamsDlg : public DisplayKit::TPropertyDialog {
public:
    TMicroTrendParamsDlg(QWidget* owner, const TMicroTrendParams& params, const TTrendVariables& pens);

    void PenChosen(int row);
    void AddClick();
    void RemoveClick();
    void UpdateClick();
    void UpdateEnabled();

    TMicroTrendParams Params;
    TTrendVariables Pens;  // copies without points

    QCheckBox* TransparentCheck;
    ColorButton::TColorButton* BkColorButton;
    QComboBox* CrossKindBox;
    ColorButton::TColorButton* CrossColorButton;
    QSpinBox* WindowEdit;
    QCheckBox* NormalizeCheck;
    QListWidget* PenList;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QPushButton* UpdateButton;
    QLineEdit* NameEdit;
    QSpinBox* WidthEdit;
    ColorButton::TColorButton* PenColorButton;
    QCheckBox* WorkRangeCheck;
    QCheckBox* InvertXCheck;
    QCheckBox* InvertYCheck;

protected:
    bool Collect() override;

private:
    bool FFilling = false;
};

bool ExecuteMicroTrendDialog(QWidget* owner, TMicroTrendParams& params, TTrendVariables& pens);

}  // namespace MTrParam
