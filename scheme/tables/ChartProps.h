#pragma once
// The chart property record of the trend chart element: one fixed 12828-byte record that
// mirrors every chart setting the element keeps (panel, walls, title and foot, gradient,
// axes, 3D), the element's own options (depth, time axis, scaling, divider, tool panel,
// pop-up menu) and eight pens. The record is made from a chart's design values, applied
// to a chart, edited by the chart property dialog and stored byte for byte as the
// element's block: the record (references written as zero), the background picture as a
// BMP file image when it is not empty, then six font blocks.
//
// Reading checks every size against the stream: a block that cannot be read leaves what
// was read so far (with valid picture and fonts) and answers false; the caller keeps the
// chart at its design values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/chart/Chart.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"

namespace ChartProps {

constexpr int32_t kPenCount = 8;
constexpr int32_t kDefaultInterval = 210;
constexpr int32_t kMinInterval = 10;
constexpr int32_t kMaxInterval = 100000000;

#pragma pack(push, 1)
struct TWallRecord {
    int32_t BrushColor;
    uint8_t BrushStyle;
    uint8_t Pad5[3];
    int32_t Color;
    int32_t PenColor;
    uint8_t PenStyle;
    uint8_t PenSmallDots;
    uint8_t PenVisible;
    uint8_t Pad19;
    int32_t PenWidth;
};
static_assert(sizeof(TWallRecord) == 24);
static_assert(offsetof(TWallRecord, Color) == 8 && offsetof(TWallRecord, PenColor) == 12);
static_assert(offsetof(TWallRecord, PenStyle) == 16 && offsetof(TWallRecord, PenWidth) == 20);

struct TChartPen {
    uint8_t TagName[256];  // ShortString[255]
    int32_t TagId;         // set when the pen's tag is bound; meaningless in a file
    uint8_t Active;
    uint8_t Pad261[3];
    int32_t SeriesColor;
    int32_t LineWidth;
    uint8_t Dark3D;
    uint8_t ColorEachPoint;
    uint8_t LineBrush;
    uint8_t Stairs;
    uint8_t InvertedStairs;
    uint8_t LinePenStyle;
    uint8_t LinePenSmallDots;
    uint8_t Pad279[5];
    int32_t LinePenColor;
    uint8_t LinePenVisible;
    uint8_t PointerVisible;
    uint8_t Pad290[2];
    int32_t PointerVertSize;
    int32_t PointerHorizSize;
    uint8_t PointerStyle;
    uint8_t MarksVisible;
    uint8_t MarksClip;
    uint8_t Pad303;
    int32_t MarksBackColor;
    uint8_t MarksTransparent;
    uint8_t Pad309[3];
    int32_t MarksArrowLength;
    uint8_t MarksFrameVisible;
    uint8_t MarksFrameStyle;
    uint8_t MarksFrameSmallDots;
    uint8_t Pad319;
    int32_t MarksFrameWidth;
    int32_t MarksFrameColor;
    uint8_t Reserved[848];
};
static_assert(sizeof(TChartPen) == 1176);
static_assert(offsetof(TChartPen, TagId) == 256 && offsetof(TChartPen, Active) == 260);
static_assert(offsetof(TChartPen, SeriesColor) == 264 && offsetof(TChartPen, LineWidth) == 268);
static_assert(offsetof(TChartPen, Dark3D) == 272 && offsetof(TChartPen, LinePenSmallDots) == 278);
static_assert(offsetof(TChartPen, LinePenColor) == 284 && offsetof(TChartPen, PointerVisible) == 289);
static_assert(offsetof(TChartPen, PointerVertSize) == 292 && offsetof(TChartPen, PointerStyle) == 300);
static_assert(offsetof(TChartPen, MarksBackColor) == 304 && offsetof(TChartPen, MarksTransparent) == 308);
static_assert(offsetof(TChartPen, MarksArrowLength) == 312 && offsetof(TChartPen, MarksFrameVisible) == 316);
static_assert(offsetof(TChartPen, MarksFrameWidth) == 320 && offsetof(TChartPen, MarksFrameColor) == 324);
static_assert(offsetof(TChartPen, Reserved) == 328);

// Axis fields shared by both axes at the same relative offsets (from the axis pen colour).
struct TChartRecord {
    int32_t Color;
    uint8_t BevelInner;
    uint8_t BevelOuter;
    uint8_t Pad6[2];
    int32_t BevelWidth;
    uint8_t BorderStyle;
    uint8_t Pad13[3];
    int32_t BorderWidth;
    int32_t MarginBottom;
    int32_t MarginLeft;
    int32_t MarginRight;
    int32_t MarginTop;
    int32_t BackColor;
    uint32_t PictureRef;
    uint8_t PicturePresent;
    uint8_t BackImageInside;
    uint8_t BackImageMode;
    uint8_t Pad47;
    TWallRecord BackWall;
    TWallRecord BottomWall;
    TWallRecord LeftWall;
    int32_t FrameColor;
    uint8_t FrameSmallDots;
    uint8_t FrameStyle;
    uint8_t FrameVisible;
    uint8_t Pad127;
    int32_t FrameWidth;
    uint8_t FootText[256];
    uint8_t FootAdjustFrame;
    uint8_t FootAlignment;
    uint8_t FootVisible;
    uint8_t Pad391;
    int32_t FootBrushColor;
    uint8_t FootBrushStyle;
    uint8_t Pad397[3];
    int32_t FootColor;
    uint32_t FootFontRef;
    int32_t FootFrameColor;
    uint8_t FootFrameStyle;
    uint8_t FootFrameVisible;
    uint8_t Pad414[2];
    int32_t FootFrameWidth;
    uint8_t GradientDirection;
    uint8_t Pad421[3];
    int32_t GradientStartColor;
    int32_t GradientEndColor;
    uint8_t GradientVisible;
    uint8_t Pad433[3];
    // Left axis.
    int32_t LeftAxisColor;
    uint8_t LeftAxisSmallDots;
    uint8_t LeftAxisStyle;
    uint8_t LeftAxisVisible;
    uint8_t Pad443;
    int32_t LeftAxisWidth;
    uint8_t LeftGridCentered;
    uint8_t LeftInverted;
    uint8_t LeftLabels;
    uint8_t Pad451;
    int32_t LeftLabelsAngle;
    uint8_t Reserved456;
    uint8_t LeftLabelsOnAxis;
    uint8_t LeftLogarithmic;
    uint8_t Pad459;
    int32_t LeftLabelsSize;
    float LeftMaximum;
    float LeftMinimum;
    int32_t LeftTitleSize;
    uint8_t LeftVisible;
    uint8_t Pad477[3];
    int32_t LeftGridColor;
    uint8_t LeftGridSmallDots;
    uint8_t LeftGridStyle;
    uint8_t LeftGridVisible;
    uint8_t Pad487;
    int32_t LeftGridWidth;
    uint32_t LeftLabelsFontRef;
    uint8_t LeftTitleCaption[256];
    int32_t LeftTitleAngle;
    uint32_t LeftTitleFontRef;
    int32_t LeftDivider;
    uint8_t ScaleToRange;
    uint8_t Pad765[3];
    // Bottom axis.
    int32_t BottomAxisColor;
    uint8_t BottomAxisSmallDots;
    uint8_t BottomAxisStyle;
    uint8_t BottomAxisVisible;
    uint8_t Pad775;
    int32_t BottomAxisWidth;
    uint8_t BottomGridCentered;
    uint8_t BottomInverted;
    uint8_t BottomLabels;
    uint8_t Pad783;
    int32_t BottomLabelsAngle;
    uint8_t SingleLineLabels;
    uint8_t BottomLabelsOnAxis;
    uint8_t Pad790[2];
    int32_t BottomLabelsSize;
    int32_t Interval;
    uint8_t TimeAxis;
    uint8_t Pad801[3];
    int32_t BottomTitleSize;
    uint8_t BottomVisible;
    uint8_t Pad809[3];
    int32_t BottomGridColor;
    uint8_t BottomGridSmallDots;
    uint8_t BottomGridStyle;
    uint8_t BottomGridVisible;
    uint8_t Pad819;
    int32_t BottomGridWidth;
    uint32_t BottomLabelsFontRef;
    uint8_t BottomTitleCaption[256];
    int32_t BottomTitleAngle;
    uint32_t BottomTitleFontRef;
    // Title.
    uint8_t TitleText[256];
    uint8_t TitleAdjustFrame;
    uint8_t TitleAlignment;
    uint8_t TitleVisible;
    uint8_t Pad1351;
    int32_t TitleBrushColor;
    uint8_t TitleBrushStyle;
    uint8_t Pad1357[3];
    int32_t TitleColor;
    uint32_t TitleFontRef;
    int32_t TitleFrameColor;
    uint8_t TitleFrameStyle;
    uint8_t TitleFrameVisible;
    uint8_t Pad1374[2];
    int32_t TitleFrameWidth;
    uint8_t View3D;
    uint8_t Pad1381[3];
    int32_t Chart3DPercent;
    uint8_t View3DWalls;
    uint8_t ControlPanelShown;
    uint8_t Pad1390[2];
    int32_t ControlPanelColor;
    uint8_t PopupAllowed;
    uint8_t PanelSwitchable;
    uint8_t Pad1398[2];
    TChartPen Pens[kPenCount];
    uint8_t Reserved[2020];
};
#pragma pack(pop)
static_assert(sizeof(TChartRecord) == 12828);
static_assert(offsetof(TChartRecord, BevelWidth) == 8 && offsetof(TChartRecord, BorderWidth) == 16);
static_assert(offsetof(TChartRecord, MarginTop) == 32 && offsetof(TChartRecord, BackColor) == 36);
static_assert(offsetof(TChartRecord, PicturePresent) == 44 && offsetof(TChartRecord, BackImageMode) == 46);
static_assert(offsetof(TChartRecord, BackWall) == 48 && offsetof(TChartRecord, BottomWall) == 72);
static_assert(offsetof(TChartRecord, LeftWall) == 96 && offsetof(TChartRecord, FrameColor) == 120);
static_assert(offsetof(TChartRecord, FrameWidth) == 128 && offsetof(TChartRecord, FootText) == 132);
static_assert(offsetof(TChartRecord, FootAdjustFrame) == 388 && offsetof(TChartRecord, FootBrushColor) == 392);
static_assert(offsetof(TChartRecord, FootColor) == 400 && offsetof(TChartRecord, FootFontRef) == 404);
static_assert(offsetof(TChartRecord, FootFrameColor) == 408 && offsetof(TChartRecord, FootFrameWidth) == 416);
static_assert(offsetof(TChartRecord, GradientDirection) == 420 && offsetof(TChartRecord, GradientVisible) == 432);
static_assert(offsetof(TChartRecord, LeftAxisColor) == 436 && offsetof(TChartRecord, LeftGridCentered) == 448);
static_assert(offsetof(TChartRecord, LeftLabelsAngle) == 452 && offsetof(TChartRecord, Reserved456) == 456);
static_assert(offsetof(TChartRecord, LeftMaximum) == 464 && offsetof(TChartRecord, LeftMinimum) == 468);
static_assert(offsetof(TChartRecord, LeftVisible) == 476 && offsetof(TChartRecord, LeftGridColor) == 480);
static_assert(offsetof(TChartRecord, LeftLabelsFontRef) == 492 && offsetof(TChartRecord, LeftTitleCaption) == 496);
static_assert(offsetof(TChartRecord, LeftTitleAngle) == 752 && offsetof(TChartRecord, LeftDivider) == 760);
static_assert(offsetof(TChartRecord, ScaleToRange) == 764 && offsetof(TChartRecord, BottomAxisColor) == 768);
static_assert(offsetof(TChartRecord, SingleLineLabels) == 788 && offsetof(TChartRecord, Interval) == 796);
static_assert(offsetof(TChartRecord, TimeAxis) == 800 && offsetof(TChartRecord, BottomVisible) == 808);
static_assert(offsetof(TChartRecord, BottomLabelsFontRef) == 824 && offsetof(TChartRecord, BottomTitleCaption) == 828);
static_assert(offsetof(TChartRecord, BottomTitleFontRef) == 1088 && offsetof(TChartRecord, TitleText) == 1092);
static_assert(offsetof(TChartRecord, TitleAdjustFrame) == 1348 && offsetof(TChartRecord, TitleFontRef) == 1364);
static_assert(offsetof(TChartRecord, TitleFrameWidth) == 1376 && offsetof(TChartRecord, View3D) == 1380);
static_assert(offsetof(TChartRecord, Chart3DPercent) == 1384 && offsetof(TChartRecord, ControlPanelShown) == 1389);
static_assert(offsetof(TChartRecord, ControlPanelColor) == 1392 && offsetof(TChartRecord, PanelSwitchable) == 1397);
static_assert(offsetof(TChartRecord, Pens) == 1400 && offsetof(TChartRecord, Reserved) == 10808);

// The fonts the record owns, in the order of their blocks after the record.
enum TFontSlot : int32_t { fnFoot, fnLeftLabels, fnLeftTitle, fnBottomLabels, fnBottomTitle, fnTitle, kFontCount };

// The record with the picture and fonts it owns.
struct TChartProperties {
    TChartRecord Rec{};
    Bitmap::TBitmap Picture;
    std::array<Canvas::TFont, kFontCount> Fonts;
};

// Zero-fills the record and gives it fresh objects and the element's own defaults
// (interval 210, tool panel shown, pop-up allowed and switchable, panel colour silver);
// with a chart, every chart field is read from it (pens with empty tag names, inactive).
void InitChartProperties(const Chart::TChart* chart, TChartProperties& p);
// Empties the picture, resets the fonts and zero-fills the record.
void FreeChartProperties(TChartProperties& p);
// The destination gets the source's bytes and its own copies of the picture and fonts.
void CopyChartProperties(const TChartProperties& source, TChartProperties& destination);
// Record to chart, in the order of the record's parts.
void ApplyChartProperties(Chart::TChart& chart, const TChartProperties& p);

// The stream block: false when the stream is missing or fails (what was written stays).
bool WriteChartProperties(Stream::TStream* stream, const TChartProperties& p);
// False when the stream is missing or a read fails; what was read stays.
bool ReadChartProperties(Stream::TStream* stream, TChartProperties& p);

// A record text field as UTF-8 lines joined with CR LF, and back.
std::string TextOf(const uint8_t (&field)[256]);
void SetText(uint8_t (&field)[256], const std::string& utf8);

}  // namespace ChartProps
