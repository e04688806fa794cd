#pragma once
// The date and time board (type 13): the current date, time or both, read from the
// element's clock (its panel's) at every draw, on a board whose fill colour and display kind follow the bound
// tag's value through the element's value-to-colour table; six border kinds, a drop
// shadow and a font shadow. At run time the panel redraws it on every tick, so it works as
// a clock. Its properties are a set stored as ini text (section "TDate") in one DTAG text
// block after the common element record.
#include <cstdint>
#include <string>

#include "platform/canvas/Canvas.h"
#include "platform/format/DateTime.h"
#include "scheme/display/picture/BoardElement.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/BaseProperty.h"

namespace ODate {

constexpr int32_t kTypeCode = 13;

// What is shown.
constexpr uint8_t dtDate = 0;
constexpr uint8_t dtTime = 1;
constexpr uint8_t dtDateTime = 2;

// The board border kinds (also the message table's).
enum : uint8_t { bbNone = 0, bbSimple = 1, bbRaisedFrame = 2, bbRaisedPanel = 3, bbSunkenPanel = 4, bbSunkenFrame = 5 };

// Border kinds 2..5 on r: a one-pixel step, a middle step of middleWidth pixels (silver for
// the frames, the panel's own colours for the panels), a one-pixel step. Each step draws
// nested one-pixel frames, top and left in one colour, bottom and right in the other
// (button highlight and button shadow). Other kinds draw nothing.
void DrawBoardFrame(Canvas::TCanvas& canvas, const Canvas::TRect& r, uint8_t kind, int32_t middleWidth);
// The widest border that still draws anything on r: its larger side.
int32_t BorderLimit(const Canvas::TRect& r);

class TDateTimeTableProperty : public BaseProperty::TBasePropertyClass {
public:
    TDateTimeTableProperty() { SetDefaults(); }
    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    // Every key with its default; any error resets the set and answers False.
    bool LoadFromIni(const IniText::TIniText& ini) override;

    uint8_t DateTimeType;
    uint8_t BorderType;
    int32_t BorderWidth;
    int32_t BorderColor;
    bool Transparent;  // True: an opaque board (the dialog shows the negation)
    int32_t FillColor;
    uint8_t ShadowType;
    int32_t ShadowColor;
    int32_t ShadowDept;
    bool IsFontShadow;
    int32_t FontShadowColor;
    int32_t FontShadowDept;
    uint8_t Justify;
    bool VCenter;
    Canvas::TFont Font;
};

// The board's text for a moment: the short date, the long time, or both with a blank.
std::string ClockText(uint8_t type, DateTime::TDateTime now);

class TClockTable : public BoardElement::TBoardElement {
public:
    TClockTable(QWidget* owner, const Element::TElementCreateInfo& info);
    TClockTable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                const Element::TPoint& a, const Element::TPoint& b);
    ~TClockTable() override;

    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    void AdjustEraseRect() override;
    void AttachTimerList(TimerLst::TTimerList* list, int32_t index) override;

    TDateTimeTableProperty& Props() { return FProps; }
    void DrawBoard(Canvas::TCanvas& canvas) override;

private:
    TDateTimeTableProperty FProps;
};

}  // namespace ODate
