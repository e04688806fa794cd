/*
 * Holds the look and behaviour settings of the spin controls and moves them to and from ini text.
 * The common class carries what all three share, and each derived class runs the common save or
 * load first and then handles its own keys in the same "DATAS" section. Loading is strict for most
 * common keys: one failure puts the defaults back and answers false, and the derived load stops
 * there. The derived keys are lenient and keep or default what they cannot use. The painters read
 * these fields directly, so the ranges checked while loading are what they later draw with.
 */
#include "trends/spin/KV_SpinProperty.h"

#include <algorithm>

#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"

namespace KV_SpinProperty {

namespace {

// Stands in for colours that may be missing from the ini without failing the load.
constexpr TColor kMissingColor = 0xC0C0C0;

Canvas::TFont Font(const char* name, int size, uint8_t style, TColor colour)
{
    Canvas::TFont f;
    f.Name = name;
    f.SetSize(size);
    f.Style = style;
    f.Color = colour;
    return f;
}

// The strict reader: the first failed key stops it.
class TReader {
public:
    // Keeps a reference to the ini, which must outlive the reader. Ok only ever goes from true to
    // false, so the caller can run through all keys and test it once at the end.
    explicit TReader(const IniText::TIniText& ini) : Ini(ini) {}
    // Fails when missing or negative.
    template <typename T>
    void Counted(const char* s, const char* k, T& out)
    {
        // The default of -1 turns a missing key into a failure, as no negative value is accepted.
        // After an earlier failure the key is still read, but the field is left alone.
        const int32_t v = Ini.ReadInteger(s, k, -1);
        if (v < 0)
            Ok = false;
        else if (Ok)
            out = static_cast<T>(v);
    }
    void Ranged(const char* s, const char* k, int hi, int& out)
    {
        // Unlike Counted, a missing key reads as 0, which lies in the range and is accepted. With
        // an upper limit of 3, the values 0 to 3 pass and 4 fails.
        const int32_t v = Ini.ReadInteger(s, k, 0);
        if (v < 0 || v > hi)
            Ok = false;
        else if (Ok)
            out = v;
    }
    void Font(const char* s, const char* k, Canvas::TFont& out)
    {
        // Once Ok is false the font text is not parsed at all, so a failed load leaves the field
        // to SetDefaults.
        if (Ok && !Lib_Init::ParamTextToFont(Ini.ReadString(s, k, ""), &out))
            Ok = false;
    }
    const IniText::TIniText& Ini;
    bool Ok = true;
};

}  // namespace

// The separator count is what Layout multiplies by the separator width when it works out the space
// for the parts: 2 for the three-part controls, 0 for the single option.
TKVSpinProperty::TKVSpinProperty(int32_t separatorCount) : SeparatorCount(separatorCount)
{
    // Named with its class because a constructor runs only this class's version; the derived parts
    // do not exist yet.
    TKVSpinProperty::SetDefaults();
}

// Sets every common field that LoadFromIni fills, which lets a failed load be undone completely. A
// new field read there needs its default here too.
void TKVSpinProperty::SetDefaults()
{
    FScrollerValue = true;
    FScrollerDelay = 1000;
    FBkGndMono = false;
    // The gradient is the one background mode switched on, and it has two colours to work with.
    FBkGndGradient = true;
    FBkGndTile = false;
    FBkGndColor = 0xC0C0C0;
    FBkGndGradientColors = {Canvas::RGB(212, 212, 212), Canvas::RGB(244, 244, 244)};
    FBkGndGradientDirection = 0;
    // Drops the tile picture as well, so after a failed load a picture set earlier is gone.
    TilePicture.reset();
    FFrameBorderType = 0;
    FFrameFirstColor = Canvas::RGB(59, 59, 59);
    FFrameSecondColor = 0x00FFFF;
    FFrameWidth = 0;
    // At a width of 1 only the second separator colour is drawn; the first shows from a width of
    // 3.
    FSeparatorWidth = 1;
    FSeparatorFirstColor = Canvas::RGB(59, 59, 59);
    FSeparatorSecondColor = 0;
    FTextFont = Font("Verdana", 8, 0, Canvas::RGB(53, 53, 53));
    // Applies to the upper and the lower button row alike: a control 60 high without a frame
    // leaves 10 for the text.
    FButtonsHeight = 25;
    FButtonFColor = 0;
    FButtonSColor = 0xFFFFFF;
    FButtonGradDirect = 0;
    FButtonPushFColor = Canvas::RGB(189, 189, 189);
    FButtonPushSColor = Canvas::RGB(241, 241, 241);
    FButtonPushGradDirect = 0;
    FButtonPushDepth = 3;
    FButtonFrameBorder = 2;
    FButtonPushFrameBorder = 3;
    FButtonFrameFColor = 0;
    FButtonFrameSColor = 0;
    FButtonFrameWidth = 1;
    FButtonsTopCaption = "+";
    FButtonsBottomCaption = "-";
    FButtonsCaptionFont = Font("Calibri", 15, Canvas::fsBold, Canvas::clWhite);
}

// Switching mono on switches the other two modes off. Switching it off works only while gradient
// or tiles are on, so this call never leaves the control without a background mode.
void TKVSpinProperty::SetBkGndMono(bool on)
{
    if (on) {
        FBkGndMono = true;
        FBkGndGradient = false;
        FBkGndTile = false;
    } else if (FBkGndGradient || FBkGndTile) {
        FBkGndMono = false;
    }
}

// The section and key names must match those in LoadFromIni letter for letter, or the strict
// reader rejects the file. The tile picture is not written, only the flag that asks for it.
void TKVSpinProperty::SaveToIni(IniText::TIniText* ini) const
{
    if (!ini)
        return;
    ini->WriteBool("DATAS", "FScrollerValue", FScrollerValue);
    ini->WriteInteger("DATAS", "FScrollerDelay", FScrollerDelay);
    ini->WriteBool("BACKGROUND", "FBkGndMono", FBkGndMono);
    ini->WriteBool("BACKGROUND", "FBkGndGradient", FBkGndGradient);
    ini->WriteBool("BACKGROUND", "FBkGndTile", FBkGndTile);
    ini->WriteInteger("BACKGROUND", "FBkGndColor", FBkGndColor);
    // Written before the numbered colours: with two colours the count is 2 and the keys end in 0
    // and 1. An empty list writes a count of 0 and no colour keys.
    ini->WriteInteger("BACKGROUND", "FBkGndGradientColors Count", int32_t(FBkGndGradientColors.size()));
    for (size_t i = 0; i < FBkGndGradientColors.size(); ++i)
        ini->WriteInteger("BACKGROUND", "FBkGndGradientColors" + std::to_string(i), FBkGndGradientColors[i]);
    ini->WriteInteger("BACKGROUND", "FBkGndGradientDirection", FBkGndGradientDirection);
    ini->WriteInteger("FRAME", "FFrameBorderType", FFrameBorderType);
    ini->WriteInteger("FRAME", "FFrameFirstColor", FFrameFirstColor);
    ini->WriteInteger("FRAME", "FFrameSecondColor", FFrameSecondColor);
    ini->WriteInteger("FRAME", "FFrameWidth", FFrameWidth);
    ini->WriteInteger("SEPARATOR", "FSeparatorWidth", FSeparatorWidth);
    ini->WriteInteger("SEPARATOR", "FSeparatorFirstColor", FSeparatorFirstColor);
    ini->WriteInteger("SEPARATOR", "FSeparatorSecondColor", FSeparatorSecondColor);
    // Fonts are stored as one text line and read back through Lib_Init::ParamTextToFont.
    ini->WriteString("TEXT", "FTextFont", Lib_Init::FontToParamText(FTextFont));
    ini->WriteInteger("BUTTONS", "FButtonsHeight", FButtonsHeight);
    ini->WriteInteger("BUTTONS", "FButtonFColor", FButtonFColor);
    ini->WriteInteger("BUTTONS", "FButtonSColor", FButtonSColor);
    ini->WriteInteger("BUTTONS", "FButtonGradDirect", FButtonGradDirect);
    ini->WriteInteger("BUTTONS", "FButtonPushFColor", FButtonPushFColor);
    ini->WriteInteger("BUTTONS", "FButtonPushSColor", FButtonPushSColor);
    ini->WriteInteger("BUTTONS", "FButtonPushGradDirect", FButtonPushGradDirect);
    ini->WriteInteger("BUTTONS", "FButtonPushDepth", FButtonPushDepth);
    ini->WriteInteger("BUTTONS", "FButtonFrameBorder", FButtonFrameBorder);
    ini->WriteInteger("BUTTONS", "FButtonPushFrameBorder", FButtonPushFrameBorder);
    ini->WriteInteger("BUTTONS", "FButtonFrameFColor", FButtonFrameFColor);
    ini->WriteInteger("BUTTONS", "FButtonFrameSColor", FButtonFrameSColor);
    ini->WriteInteger("BUTTONS", "FButtonFrameWidth", FButtonFrameWidth);
    ini->WriteString("BUTTONS", "FButtonsTopCaption", FButtonsTopCaption);
    ini->WriteString("BUTTONS", "FButtonsBottomCaption", FButtonsBottomCaption);
    ini->WriteString("BUTTONS", "FButtonsCaptionFont", Lib_Init::FontToParamText(FButtonsCaptionFont));
}

// Without an ini it answers false and leaves the settings untouched. With one, fields are written
// while reading, and a failure found anywhere is settled at the end by SetDefaults, so no
// half-loaded mixture remains.
bool TKVSpinProperty::LoadFromIni(const IniText::TIniText* ini)
{
    if (!ini)
        return false;
    TReader r(*ini);
    FScrollerValue = ini->ReadBool("DATAS", "FScrollerValue", true);
    r.Counted("DATAS", "FScrollerDelay", FScrollerDelay);
    // The three modes are read independently, so more than one may be on afterwards;
    // PaintBackground then layers them.
    FBkGndMono = ini->ReadBool("BACKGROUND", "FBkGndMono", false);
    FBkGndGradient = ini->ReadBool("BACKGROUND", "FBkGndGradient", true);
    FBkGndTile = ini->ReadBool("BACKGROUND", "FBkGndTile", false);
    FBkGndColor = ini->ReadInteger("BACKGROUND", "FBkGndColor", kMissingColor);
    int32_t count = 0;
    r.Counted("BACKGROUND", "FBkGndGradientColors Count", count);
    // Checked before the loop, so an excessive count neither empties the present list nor makes it
    // grow.
    if (count > kMaxGradientColors)
        r.Ok = false;
    if (r.Ok) {
        // The old colours go only once the count is accepted. A missing single colour becomes grey
        // instead of failing the load, and a count of 0 leaves the list empty, so no gradient is
        // painted.
        FBkGndGradientColors.clear();
        for (int32_t i = 0; i < count; ++i)
            FBkGndGradientColors.push_back(
                ini->ReadInteger("BACKGROUND", "FBkGndGradientColors" + std::to_string(i), kMissingColor));
    }
    r.Ranged("BACKGROUND", "FBkGndGradientDirection", 9, FBkGndGradientDirection);
    r.Ranged("FRAME", "FFrameBorderType", 3, FFrameBorderType);
    FFrameFirstColor = ini->ReadInteger("FRAME", "FFrameFirstColor", kMissingColor);
    FFrameSecondColor = ini->ReadInteger("FRAME", "FFrameSecondColor", kMissingColor);
    r.Counted("FRAME", "FFrameWidth", FFrameWidth);
    r.Counted("SEPARATOR", "FSeparatorWidth", FSeparatorWidth);
    // The separator colours go through the strict reader, unlike the frame colours above: a
    // missing one fails the whole load.
    r.Counted("SEPARATOR", "FSeparatorFirstColor", FSeparatorFirstColor);
    r.Counted("SEPARATOR", "FSeparatorSecondColor", FSeparatorSecondColor);
    r.Font("TEXT", "FTextFont", FTextFont);
    r.Counted("BUTTONS", "FButtonsHeight", FButtonsHeight);
    r.Counted("BUTTONS", "FButtonFColor", FButtonFColor);
    r.Counted("BUTTONS", "FButtonSColor", FButtonSColor);
    r.Ranged("BUTTONS", "FButtonGradDirect", 9, FButtonGradDirect);
    r.Counted("BUTTONS", "FButtonPushFColor", FButtonPushFColor);
    r.Counted("BUTTONS", "FButtonPushSColor", FButtonPushSColor);
    r.Ranged("BUTTONS", "FButtonPushGradDirect", 9, FButtonPushGradDirect);
    r.Counted("BUTTONS", "FButtonPushDepth", FButtonPushDepth);
    r.Ranged("BUTTONS", "FButtonFrameBorder", 3, FButtonFrameBorder);
    r.Ranged("BUTTONS", "FButtonPushFrameBorder", 3, FButtonPushFrameBorder);
    r.Counted("BUTTONS", "FButtonFrameFColor", FButtonFrameFColor);
    r.Counted("BUTTONS", "FButtonFrameSColor", FButtonFrameSColor);
    r.Counted("BUTTONS", "FButtonFrameWidth", FButtonFrameWidth);
    FButtonsTopCaption = ini->ReadString("BUTTONS", "FButtonsTopCaption", "+");
    FButtonsBottomCaption = ini->ReadString("BUTTONS", "FButtonsBottomCaption", "-");
    r.Font("BUTTONS", "FButtonsCaptionFont", FButtonsCaptionFont);
    // The single place where the reader's result is used; the plain reads above never fail the
    // load.
    if (!r.Ok) {
        SetDefaults();
        return false;
    }
    return true;
}

// Accepts five characters with dashes in the second and fourth place and each wanted letter
// exactly once, in any order.
bool ValidFormat(const std::string& format, const char* letters)
{
    if (format.size() != 5 || format[1] != '-' || format[3] != '-')
        return false;
    std::string used{format[0], format[2], format[4]};
    std::string wanted(letters);
    // Sorting both makes the order irrelevant: "y-m-d" becomes "dmy" and passes, while "d-d-y"
    // becomes "ddy" and fails. The painters rely on this when they pick the characters 0, 2 and 4.
    std::sort(used.begin(), used.end());
    std::sort(wanted.begin(), wanted.end());
    return used == wanted;
}

// ---- date -----------------------------------------------------------------------------

TKVDateSpinProperty::TKVDateSpinProperty() : TKVSpinProperty(2), Value(DateTime::Now()) {}

void TKVDateSpinProperty::SetDefaults()
{
    TKVSpinProperty::SetDefaults();
    FFormatString = "d-m-y";
    FShowMonthName = true;
}

// Stores the format and the month display; the date value itself is not written.
void TKVDateSpinProperty::SaveToIni(IniText::TIniText* ini) const
{
    if (!ini)
        return;
    TKVSpinProperty::SaveToIni(ini);
    ini->WriteString("DATAS", "FFormatString", FFormatString);
    ini->WriteBool("DATAS", "FShowMonthName", FShowMonthName);
}

bool TKVDateSpinProperty::LoadFromIni(const IniText::TIniText* ini)
{
    if (!TKVSpinProperty::LoadFromIni(ini))
        return false;
    const std::string format = ini->ReadString("DATAS", "FFormatString", "");
    // A missing or invalid format is no failure: the present format and month display both stay,
    // even if the ini holds a month key, and the answer is still true.
    if (ValidFormat(format, "dmy")) {
        FFormatString = format;
        FShowMonthName = ini->ReadBool("DATAS", "FShowMonthName", true);
    }
    return true;
}

// ---- time -----------------------------------------------------------------------------

TKVTimeSpinProperty::TKVTimeSpinProperty() : TKVSpinProperty(2), Value(DateTime::Now()) {}

void TKVTimeSpinProperty::SetDefaults()
{
    TKVSpinProperty::SetDefaults();
    // Here 'm' means minutes; the time painter translates it to its own letter.
    FFormatString = "h-m-s";
    FShowItemsName = true;
}

void TKVTimeSpinProperty::SaveToIni(IniText::TIniText* ini) const
{
    if (!ini)
        return;
    TKVSpinProperty::SaveToIni(ini);
    ini->WriteString("DATAS", "FFormatString", FFormatString);
    ini->WriteBool("DATAS", "FShowItemsName", FShowItemsName);
}

bool TKVTimeSpinProperty::LoadFromIni(const IniText::TIniText* ini)
{
    if (!TKVSpinProperty::LoadFromIni(ini))
        return false;
    const std::string format = ini->ReadString("DATAS", "FFormatString", "");
    // As with the date, the unit display is taken over only together with a valid format.
    if (ValidFormat(format, "hms")) {
        FFormatString = format;
        FShowItemsName = ini->ReadBool("DATAS", "FShowItemsName", true);
    }
    return true;
}

// ---- options --------------------------------------------------------------------------

TKVOptionalSpinProperty::TKVOptionalSpinProperty() : TKVSpinProperty(0) {}

// Resets the look and the wrapping, but leaves the items and the chosen index alone.
void TKVOptionalSpinProperty::SetDefaults()
{
    TKVSpinProperty::SetDefaults();
    FRingSwitch = true;
}

void TKVOptionalSpinProperty::ClampIndex()
{
    if (FItems.empty())
        FItemIndex = -1;
    if (FItemIndex > int32_t(FItems.size()) - 1)
        FItemIndex = int32_t(FItems.size()) - 1;
    if (FItemIndex < 0)
        FItemIndex = 0;
}

// Keeps the chosen index if the new list still reaches it; index 4 with three new items becomes 2.
// Nobody is notified from here.
void TKVOptionalSpinProperty::SetItems(std::vector<std::string> items)
{
    FItems = std::move(items);
    ClampIndex();
}

void TKVOptionalSpinProperty::SetItemIndex(int32_t index)
{
    const int32_t count = int32_t(FItems.size());
    if (count == 0) {
        FItemIndex = -1;
        return;
    }
    // With four items and no wrapping, -1 becomes 0 and 7 becomes 3. With wrapping, -1 becomes 3
    // and anything above 3 becomes 0, however far above, as this is a jump to the other end and
    // not a remainder.
    if (!FRingSwitch)
        FItemIndex = std::clamp(index, 0, count - 1);
    else if (index < 0)
        FItemIndex = count - 1;
    else if (index > count - 1)
        FItemIndex = 0;
    else
        FItemIndex = index;
}

// Stores the items and the wrapping; the chosen index is not written.
void TKVOptionalSpinProperty::SaveToIni(IniText::TIniText* ini) const
{
    if (!ini)
        return;
    TKVSpinProperty::SaveToIni(ini);
    ini->WriteInteger("DATAS", "CountItems", int32_t(FItems.size()));
    for (size_t i = 0; i < FItems.size(); ++i)
        ini->WriteString("DATAS", "List_" + std::to_string(i), FItems[i]);
    ini->WriteBool("DATAS", "FRingSwitch", FRingSwitch);
}

bool TKVOptionalSpinProperty::LoadFromIni(const IniText::TIniText* ini)
{
    if (!TKVSpinProperty::LoadFromIni(ini))
        return false;
    // A missing count reads as 0 and adds no items, without failing the load.
    const int32_t count = ini->ReadInteger("DATAS", "CountItems", 0);
    // The walk ends at the first missing item, whatever the count says.
    for (int32_t i = 0; i < count; ++i) {
        const std::string key = "List_" + std::to_string(i);
        if (!ini->ValueExists("DATAS", key))
            break;
        FItems.push_back(ini->ReadString("DATAS", key, ""));
    }
    // The ini holds no index, so the one from before is fitted to the list.
    ClampIndex();
    FRingSwitch = ini->ReadBool("DATAS", "FRingSwitch", true);
    return true;
}

}  // namespace KV_SpinProperty
