#pragma once
// The settings of the self-painted spin edits (date, time, one option of a list): value,
// scroller, background, frame, separators, text and buttons, kept as ini text in the
// sections DATAS, BACKGROUND, FRAME, SEPARATOR, TEXT and BUTTONS. A text that fails the
// load's checks returns the whole set to its defaults. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/format/DateTime.h"

namespace IniText {
class TIniText;
}

namespace KV_SpinProperty {

using Canvas::TColor;

// Gradient colours a text may list; more is taken for a broken text.
constexpr int32_t kMaxGradientColors = 1024;

class TKVSpinProperty {
public:
    explicit TKVSpinProperty(int32_t separatorCount = 2);
    virtual ~TKVSpinProperty() = default;

    virtual void SetDefaults();
    virtual void SaveToIni(IniText::TIniText* ini) const;
    // False (and the defaults) when a checked key fails.
    virtual bool LoadFromIni(const IniText::TIniText* ini);

    // True: mono on, gradient and tile off; false: mono off only while another kind is on.
    void SetBkGndMono(bool on);
    void SetFrameBorderType(int v) { FFrameBorderType = v; }
    void SetFrameFirstColor(TColor v) { FFrameFirstColor = v; }
    void SetFrameWidth(int32_t v) { FFrameWidth = v; }
    void SetSeparatorWidth(uint16_t v) { FSeparatorWidth = v; }
    void SetButtonsHeight(int32_t v) { FButtonsHeight = v; }

    int32_t SeparatorCount;
    bool FScrollerValue = true;
    int32_t FScrollerDelay = 1000;
    bool FBkGndMono = false;
    bool FBkGndGradient = true;
    bool FBkGndTile = false;
    TColor FBkGndColor = 0xC0C0C0;
    std::vector<TColor> FBkGndGradientColors;
    int FBkGndGradientDirection = 0;
    std::shared_ptr<Bitmap::TBitmap> TilePicture;
    int FFrameBorderType = 0;
    TColor FFrameFirstColor = 0;
    TColor FFrameSecondColor = 0x00FFFF;
    int32_t FFrameWidth = 0;
    uint16_t FSeparatorWidth = 1;
    TColor FSeparatorFirstColor = 0;
    TColor FSeparatorSecondColor = 0;
    Canvas::TFont FTextFont;
    int32_t FButtonsHeight = 25;
    TColor FButtonFColor = 0;
    TColor FButtonSColor = 0xFFFFFF;
    int FButtonGradDirect = 0;
    TColor FButtonPushFColor = 0;
    TColor FButtonPushSColor = 0;
    int FButtonPushGradDirect = 0;
    uint16_t FButtonPushDepth = 3;
    int FButtonFrameBorder = 2;
    int FButtonPushFrameBorder = 3;
    TColor FButtonFrameFColor = 0;
    TColor FButtonFrameSColor = 0;
    int32_t FButtonFrameWidth = 1;
    std::string FButtonsTopCaption = "+";
    std::string FButtonsBottomCaption = "-";
    Canvas::TFont FButtonsCaptionFont;
};

// "d-m-y" style: three distinct letters of letters, separated by "-".
bool ValidFormat(const std::string& format, const char* letters);

class TKVDateSpinProperty : public TKVSpinProperty {
public:
    TKVDateSpinProperty();
    void SetDefaults() override;
    void SaveToIni(IniText::TIniText* ini) const override;
    bool LoadFromIni(const IniText::TIniText* ini) override;
    void SetValue(DateTime::TDateTime v) { Value = v; }

    DateTime::TDateTime Value;
    std::string FFormatString = "d-m-y";
    bool FShowMonthName = true;
};

class TKVTimeSpinProperty : public TKVSpinProperty {
public:
    TKVTimeSpinProperty();
    void SetDefaults() override;
    void SaveToIni(IniText::TIniText* ini) const override;
    bool LoadFromIni(const IniText::TIniText* ini) override;
    void SetValue(DateTime::TDateTime v) { Value = v; }

    DateTime::TDateTime Value;
    std::string FFormatString = "h-m-s";
    bool FShowItemsName = true;
};

class TKVOptionalSpinProperty : public TKVSpinProperty {
public:
    TKVOptionalSpinProperty();
    void SetDefaults() override;
    void SaveToIni(IniText::TIniText* ini) const override;
    bool LoadFromIni(const IniText::TIniText* ini) override;
    // No items: -1; no ring: clamped; ring: below 0 to the last, above the last to 0.
    void SetItemIndex(int32_t index);
    void SetItems(std::vector<std::string> items);
    const std::vector<std::string>& Items() const { return FItems; }
    int32_t ItemIndex() const { return FItemIndex; }

    bool FRingSwitch = true;

private:
    void ClampIndex();
    std::vector<std::string> FItems;
    int32_t FItemIndex = -1;
};

}  // namespace KV_SpinProperty
