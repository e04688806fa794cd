#pragma once
// The look of the table element shared by all its rows: title row, captions, borders,
// hint, geometry, grid lines, colours, fonts, the invalid-data marker and the link-control
// options. Persisted as the ini text of section "KVGreed" in one DTAG text block.
// DrawCellText draws a cell's text as the table's cells are drawn.
#include <cstdint>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/IniText.h"
#include "platform/data/Stream.h"

namespace PKVGreed {

inline constexpr const char* kSection = "KVGreed";
inline constexpr const char* kTagColCaption = "Параметр";
inline constexpr const char* kValueCaption = "Значение";

struct TKVGreedProperties {
    bool CaptionEnabled = true;
    std::string TagColCaption = kTagColCaption;
    std::string ValueCaption = kValueCaption;
    std::string InvalidDataStr = "####";
    uint8_t CaptionAlignment = 0;
    int32_t CaptionMargine = 0;
    uint8_t BorderStyle = 1;
    uint8_t ValueCellBorder = 0;
    std::string Hint;
    bool HintDisabled = false;
    bool UseFixedCol = true;
    int32_t FirstColonWidth = 200;
    int32_t DefRowHeight = 18;
    int32_t GridLineWidth = 1;
    uint8_t ScrollStyle = 0;
    int32_t Margine = 0;
    uint8_t TagNameAlignment = 0;
    uint8_t TagValueAlignment = 2;
    bool ColSizing = true;
    bool FixedVertLine = true;
    bool FixedHorzLine = true;
    bool VertLine = true;
    bool HorzLine = true;
    Canvas::TColor Color = 0xFFFFFF;
    Canvas::TColor CaptionBkGndColor = 0xC0C0C0;
    Canvas::TColor FixedColor = 0xC0C0C0;
    Canvas::TColor SelectedColor = 0x800000;
    Canvas::TColor NormalColor = 0xFFFFFF;
    Canvas::TFont Font;
    Canvas::TFont CaptionFont;
    bool InvertLinkState = false;
    bool UseDefdataStr = true;
    bool UseDynamicColColor = false;
    bool UseDynamicCaptionColor = false;
    Canvas::TColor DynamicColColor = 0x000080;
    Canvas::TColor DynamicColFontColor = 0xFFFFFF;
    Canvas::TColor DynamicCaptionColor = 0x000080;
    Canvas::TColor DynamicCaptionFontColor = 0;

    // Provisional values and fresh fonts.
    void SetDefaults();
    // The element defaults with the given font in both fonts.
    void ResetForFont(const Canvas::TFont& font);
    // The 38 keys; false when the ini object raised (what was done stays).
    bool SaveToIni(IniText::TIniText& ini) const;
    bool LoadFromIni(const IniText::TIniText& ini);
    // The ini text, trimmed, in one DTAG text block.
    bool SaveToStream(Stream::TStream* stream) const;
    // False when the block cannot be read (nothing changed).
    bool LoadFromStream(Stream::TStream* stream);
    // The trimmed ini text the block carries.
    std::string ToIniText() const;
    friend bool operator==(const TKVGreedProperties&, const TKVGreedProperties&) = default;
};

// Draws the text vertically centred into the cell bitmap with the canvas's font and brush:
// alignment 0 left at the margin, 1 right at the margin, 2 centred, any other at x = 0.
void DrawCellText(Bitmap::TBitmap& cell, const std::string& text, int32_t margin, uint8_t alignment);

}  // namespace PKVGreed
