/*
 * Holds one chart's settings in memory and moves them to and from ini text. SaveToIni and
 * ReadChecked are mirror images: they must agree on section names, key names and value ranges, or
 * a saved chart will not load again. Reading overwrites the fields as it goes, and LoadFromIni
 * repairs a failed read by putting the whole set back to its defaults. Changes made by setters, by
 * the tile picture and by the series manager meet in Changed, which calls the one listener in
 * OnChange. The tile picture is kept as a bitmap in memory, a file in the product folder and a
 * bare file name in the ini text.
 */
#include "trends/chart/PKVChart.h"

#include <filesystem>
#include <system_error>

#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"

namespace PKVChart {

namespace {

// The sentinels of the strict load: a key that is missing or not a number reads as these.
constexpr int32_t kMissing = -10;
// Both sentinels lie below 0, the lower bound of every range checked in ReadChecked, so a missing
// key fails the same test as a value that is too small.
constexpr int32_t kMissingSmall = -1;

// True only for a regular file, so a folder of that name does not count. The error_code overload
// turns a failed lookup into false instead of an exception, and an empty path, as
// GetTileBitmapPath returns for a refused name, is false as well.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Deletes as far as possible: an empty path or a missing file is no error, and a removal that
// fails goes unreported because ec is not looked at.
void DeleteFile(const std::string& path)
{
    std::error_code ec;
    if (FileExists(path))
        std::filesystem::remove(path, ec);
}

// Folds a value outside 0..max to 0 before it is written, so that ReadChecked accepts it later.
// With max 2, a 2 stays 2 while 3 and -1 both become 0.
int32_t Enum(int32_t value, int32_t max)
{
    return value >= 0 && value <= max ? value : 0;
}

}  // namespace

Canvas::TFont DefaultFont()
{
    Canvas::TFont font;
    font.Name = "Verdana";
    font.SetSize(8);
    font.Color = Canvas::clBlack;
    return font;
}

// Guards each path built from the tile name. The colon rules out drive forms such as "C:a.bmp",
// which contain no slash. The test for ".." is a plain search, so a harmless-looking "a..b.bmp" is
// refused too.
bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

TKVChartProperty::TKVChartProperty(KV_Series::TClock clock)
{
    // The series manager must exist before SetDefaults runs, because that clears it and sets its
    // values.
    FSeries = std::make_unique<KV_Series::TKVSeriesManager>(std::move(clock));
    // Changes inside the series take the same route as the setters, so the listener needs to watch
    // only this object.
    FSeries->OnChange = [this] { Changed(); };
    SetDefaults();
    // SetDefaults leaves this flag alone, so a reset during a load does not switch it; it gets its
    // start value only here.
    CrossActive = false;
}

TKVChartProperty::~TKVChartProperty()
{
    // The callback captured this. Cutting it first keeps the series manager, while it is being
    // destroyed, from calling into an object that is itself half gone.
    FSeries->OnChange = nullptr;
}

void TKVChartProperty::Changed() const
{
    // Calling an empty std::function throws, and OnChange is empty until somebody assigns it, as
    // during construction.
    if (OnChange)
        OnChange();
}

// Serves the constructor and each failed load. The values repeat the member initialisers in the
// header, so a new default has to be changed in both places. It does not call Changed itself.
void TKVChartProperty::SetDefaults()
{
    FContinuousTime = true;
    FGradientBkGnd = true;
    BkGndFirstColor = 0xC0C0C0;
    BkGndSecondColor = 0xF0FBFF;
    BkGndDirection = 2;
    FTileBackGround = false;
    FTileBitmap.reset();
    // The counter moves although the picture is now absent, so that a painter comparing
    // generations drops what it drew with the old one.
    ++FTileGeneration;
    TileBitMapFileName.clear();
    FChartBkGndTransparent = false;
    FGradientChart = true;
    ChartGradFirstColor = 0xFFFFFF;
    ChartGradSecondColor = 0xFFA8A8;
    ChartGradDirection = 2;
    FLeftAxis = true;
    FRightAxis = false;
    FTopAxis = false;
    FBottomAxis = true;
    FAxisColor = 0x000000;
    FAxisWidth = 2;
    FDrawGrid = true;
    FDrawSubGrid = true;
    FGridWidth = 1;
    FGridColor = 0xFF0000;
    FSubGridColor = 0x008000;
    FFrequencyXAxis = 15;
    FFrequencyYAxis = 15;
    FLimitYPercentValue = 120;
    FDrawBottomRank = true;
    FDrawLeftRank = true;
    FDrawTopRank = false;
    FDrawRightRank = false;
    FRanksFont = DefaultFont();
    FXDigitCount = 1;
    FYDigitCount = 2;
    FBorderLeftWidth = FBorderRightWidth = FBorderTopWidth = FBorderBottomtWidth = 5;
    FCrossEnable = true;
    FCrossColor = 0x0000FF;
    FCrossWidth = 1;
    FLegendFont = DefaultFont();
    FLegendPosition = 0;
    FActiveLegend = false;
    FLegendFrameWidth = 1;
    FLegendColor = 0xC0C0C0;
    FLegendFirstColor = 0xFFFFFF;
    FLegendSecondColor = 0x000000;
    StopDrawing = false;
    FYScalingMode = 2;
    FShowLastSec = 60;
    FChartCaption.clear();
    FChartCaptionFont = DefaultFont();
    FXAxisStyle = 1;
    FChartDrawStyle = 1;
    CursorX = CursorY = 0;
    FSeries->Clear();
    // These three live in the series manager rather than in this class, yet they belong to the
    // defaults of the set.
    FSeries->XValueType = 1;
    FSeries->RepeatInterval = 1000;
    FSeries->HistorySeconds = 240;
}

// Returns false only for a null ini; the writes themselves are not checked. The cursor position,
// CrossActive and StopDrawing are left out because they are run-time state. A key added here needs
// its counterpart in ReadChecked.
bool TKVChartProperty::SaveToIni(IniText::TIniText* ini) const
{
    if (!ini)
        return false;
    auto colour = [&](const char* s, const char* k, TColor v) { ini->WriteInteger(s, k, v); };
    ini->WriteBool("BASE", "FContinuousTime", FContinuousTime);

    ini->WriteBool("BACKGROUND", "FGradientBkGnd", FGradientBkGnd);
    colour("BACKGROUND", "BkGndFirstColor", BkGndFirstColor);
    colour("BACKGROUND", "BkGndSecondColor", BkGndSecondColor);
    ini->WriteInteger("BACKGROUND", "BkGndDirection", Enum(BkGndDirection, 9));
    ini->WriteBool("BACKGROUND", "FTileBackGround", FTileBackGround);
    ini->WriteBool("BACKGROUND", "FChartBkGndTransparent", FChartBkGndTransparent);
    ini->WriteBool("BACKGROUND", "FGradientChart", FGradientChart);
    // Only the name goes into the text; the pixels were stored by SetTileBitmap when the picture
    // was set.
    ini->WriteString("BACKGROUND", "TileBitMapFileName", TileBitMapFileName);
    colour("BACKGROUND", "ChartGradFirstColor", ChartGradFirstColor);
    colour("BACKGROUND", "ChartGradSecondColor", ChartGradSecondColor);
    ini->WriteInteger("BACKGROUND", "ChartGradDirection", Enum(ChartGradDirection, 9));

    ini->WriteBool("AXISANDGRID", "FLeftAxis", FLeftAxis);
    ini->WriteBool("AXISANDGRID", "FRightAxis", FRightAxis);
    ini->WriteBool("AXISANDGRID", "FTopAxis", FTopAxis);
    ini->WriteBool("AXISANDGRID", "FBottomAxis", FBottomAxis);
    colour("AXISANDGRID", "FAxisColor", FAxisColor);
    ini->WriteInteger("AXISANDGRID", "FAxisWidth", FAxisWidth);
    ini->WriteBool("AXISANDGRID", "FDrawGrid", FDrawGrid);
    ini->WriteBool("AXISANDGRID", "FDrawSubGrid", FDrawSubGrid);
    ini->WriteInteger("AXISANDGRID", "FGridWidth", FGridWidth);
    colour("AXISANDGRID", "FGridColor", FGridColor);
    colour("AXISANDGRID", "FSubGridColor", FSubGridColor);
    ini->WriteInteger("AXISANDGRID", "FFrequencyXAxis", FFrequencyXAxis);
    ini->WriteInteger("AXISANDGRID", "FFrequencyYAxis", FFrequencyYAxis);

    ini->WriteInteger("RANK", "FLimitYPercentValue", FLimitYPercentValue);
    ini->WriteBool("RANK", "FDrawBottomRank", FDrawBottomRank);
    ini->WriteBool("RANK", "FDrawLeftRank", FDrawLeftRank);
    ini->WriteBool("RANK", "FDrawTopRank", FDrawTopRank);
    ini->WriteBool("RANK", "FDrawRightRank", FDrawRightRank);
    ini->WriteString("RANK", "FRanksFont", Lib_Init::FontToParamText(FRanksFont));
    ini->WriteInteger("RANK", "FXDigitCount", FXDigitCount);
    ini->WriteInteger("RANK", "FYDigitCount", FYDigitCount);

    ini->WriteInteger("BORDERS", "FBorderLeftWidth", FBorderLeftWidth);
    ini->WriteInteger("BORDERS", "FBorderRightWidth", FBorderRightWidth);
    ini->WriteInteger("BORDERS", "FBorderTopWidth", FBorderTopWidth);
    ini->WriteInteger("BORDERS", "FBorderBottomtWidth", FBorderBottomtWidth);

    ini->WriteBool("CROSS", "FCrossEnable", FCrossEnable);
    colour("CROSS", "FCrossColor", FCrossColor);
    ini->WriteInteger("CROSS", "FCrossWidth", FCrossWidth);

    ini->WriteString("LEGEND", "FLegendFont", Lib_Init::FontToParamText(FLegendFont));
    // The setter stores any byte, so the range is enforced here: a position of 8 is saved as 0.
    ini->WriteInteger("LEGEND", "FLegendPosition", Enum(FLegendPosition, 7));
    ini->WriteBool("LEGEND", "FActiveLegend", FActiveLegend);
    ini->WriteInteger("LEGEND", "FLegendFrameWidth", FLegendFrameWidth);
    colour("LEGEND", "FLegendColor", FLegendColor);
    colour("LEGEND", "FLegendFirstColor", FLegendFirstColor);
    colour("LEGEND", "FLegendSecondColor", FLegendSecondColor);

    ini->WriteInteger("CHART", "FYScalingMode", Enum(FYScalingMode, 2));
    ini->WriteInteger("CHART", "FShowLastSec", FShowLastSec);
    ini->WriteString("CHART", "FChartCaption", FChartCaption);
    ini->WriteString("CHART", "FChartCaptionFont", Lib_Init::FontToParamText(FChartCaptionFont));
    // Any style other than 1 is saved as 0, the only other value ReadChecked accepts.
    ini->WriteInteger("CHART", "FXAxisStyle", FXAxisStyle == 1 ? 1 : 0);
    ini->WriteInteger("CHART", "FChartDrawStyle", Enum(FChartDrawStyle, 2));

    FSeries->SaveToIni(ini);
    return true;
}

// Reads the sections in turn and stops at the first value that fails, with the fields before it
// already overwritten. It must therefore be called through LoadFromIni, which cleans up after a
// false.
bool TKVChartProperty::ReadChecked(const IniText::TIniText& ini)
{
    // Flags cannot fail the load: a missing one takes the given default, and these should match
    // SetDefaults.
    auto flag = [&](const char* s, const char* k, bool def) { return ini.ReadBool(s, k, def); };
    // A colour fails only when missing (or not a number).
    auto colour = [&](const char* s, const char* k, TColor& out) {
        const int32_t v = ini.ReadInteger(s, k, kMissing);
        out = v;
        return v != kMissing;
    };
    // Stores the value before testing it, so out holds the bad number after a failure. For 8-bit
    // and 16-bit fields the callers pass v and narrow only after the test; otherwise a direction
    // of 300 would be cut to 44 before it could be seen as wrong.
    auto ranged = [&](const char* s, const char* k, int32_t def, int32_t lo, int32_t hi, int32_t& out) {
        out = ini.ReadInteger(s, k, def);
        return out >= lo && out <= hi;
    };
    auto font = [&](const char* s, const char* k, Canvas::TFont& out) {
        return Lib_Init::ParamTextToFont(ini.ReadString(s, k, ""), &out);
    };
    // As an upper bound this lets every int32_t through, which leaves only the lower bound as a
    // test.
    constexpr int32_t kAny = INT32_MAX;
    // Scratch value shared by the checks below, including those inside the word lambda. Each
    // result must be stored in its field before the next check overwrites it.
    int32_t v = 0;

    FContinuousTime = flag("BASE", "FContinuousTime", true);

    FGradientBkGnd = flag("BACKGROUND", "FGradientBkGnd", true);
    TColor first = 0, second = 0;
    if (!colour("BACKGROUND", "BkGndFirstColor", first) || !colour("BACKGROUND", "BkGndSecondColor", second))
        return false;
    if (!ranged("BACKGROUND", "BkGndDirection", kMissing, 0, 9, v))
        return false;
    // Called only after both colours and the direction have passed. Unlike the plain assignments
    // around it, the setter also fires the change event, at a point where the later sections are
    // still unread.
    SetBackground(first, second, static_cast<uint8_t>(v));
    FTileBackGround = flag("BACKGROUND", "FTileBackGround", false);
    FChartBkGndTransparent = flag("BACKGROUND", "FChartBkGndTransparent", false);
    FGradientChart = flag("BACKGROUND", "FGradientChart", true);
    // Must be set before GetTileBitmapPath, which builds the path from this member.
    TileBitMapFileName = ini.ReadString("BACKGROUND", "TileBitMapFileName", "");
    {
        const std::string path = GetTileBitmapPath();
        bool loaded = false;
        if (FileExists(path)) {
            try {
                // Loaded into a separate bitmap, so an exception halfway through the file leaves
                // FTileBitmap untouched until the common clean-up below.
                auto picture = std::make_unique<Bitmap::TBitmap>();
                picture->LoadFromFile(path);
                FTileBitmap = std::move(picture);
                ++FTileGeneration;
                loaded = true;
            } catch (...) {
                // An unreadable picture counts as a missing one.
            }
        }
        // A lost picture does not fail the load; the chart just goes on without one. Clearing the
        // name keeps the next save from naming a picture that could not be opened. The file
        // itself, if there is one, is not deleted.
        if (!loaded) {
            FTileBitmap.reset();
            ++FTileGeneration;
            TileBitMapFileName.clear();
        }
    }
    if (!colour("BACKGROUND", "ChartGradFirstColor", first) || !colour("BACKGROUND", "ChartGradSecondColor", second))
        return false;
    if (!ranged("BACKGROUND", "ChartGradDirection", kMissing, 0, 9, v))
        return false;
    // Direct assignment, without the event that SetChartGradient would fire.
    ChartGradFirstColor = first;
    ChartGradSecondColor = second;
    ChartGradDirection = static_cast<uint8_t>(v);

    FLeftAxis = flag("AXISANDGRID", "FLeftAxis", true);
    FRightAxis = flag("AXISANDGRID", "FRightAxis", false);
    FTopAxis = flag("AXISANDGRID", "FTopAxis", false);
    FBottomAxis = flag("AXISANDGRID", "FBottomAxis", true);
    if (!colour("AXISANDGRID", "FAxisColor", FAxisColor))
        return false;
    // Widths and counts fail below 0; the stored fields are 16-bit.
    auto word = [&](const char* s, const char* k, uint16_t& out) {
        if (!ranged(s, k, kMissing, 0, kAny, v))
            return false;
        out = static_cast<uint16_t>(v);
        return true;
    };
    // For 32-bit fields, which need no narrowing and so are written directly rather than through
    // v.
    auto integer = [&](const char* s, const char* k, int32_t& out) { return ranged(s, k, kMissing, 0, kAny, out); };
    if (!word("AXISANDGRID", "FAxisWidth", FAxisWidth))
        return false;
    FDrawGrid = flag("AXISANDGRID", "FDrawGrid", true);
    FDrawSubGrid = flag("AXISANDGRID", "FDrawSubGrid", true);
    if (!word("AXISANDGRID", "FGridWidth", FGridWidth) || !colour("AXISANDGRID", "FGridColor", FGridColor) ||
        !colour("AXISANDGRID", "FSubGridColor", FSubGridColor) ||
        !word("AXISANDGRID", "FFrequencyXAxis", FFrequencyXAxis) ||
        !word("AXISANDGRID", "FFrequencyYAxis", FFrequencyYAxis))
        return false;

    if (!ranged("RANK", "FLimitYPercentValue", kMissingSmall, 0, kAny, FLimitYPercentValue))
        return false;
    FDrawBottomRank = flag("RANK", "FDrawBottomRank", true);
    FDrawLeftRank = flag("RANK", "FDrawLeftRank", true);
    FDrawTopRank = flag("RANK", "FDrawTopRank", false);
    FDrawRightRank = flag("RANK", "FDrawRightRank", false);
    if (!font("RANK", "FRanksFont", FRanksFont))
        return false;
    // The upper bound is the largest 16-bit value, so the cast below cannot change the number.
    if (!ranged("RANK", "FXDigitCount", kMissingSmall, 0, 65535, v))
        return false;
    FXDigitCount = static_cast<uint16_t>(v);
    if (!ranged("RANK", "FYDigitCount", kMissingSmall, 0, 65535, v))
        return false;
    FYDigitCount = static_cast<uint16_t>(v);

    if (!integer("BORDERS", "FBorderLeftWidth", FBorderLeftWidth) ||
        !integer("BORDERS", "FBorderRightWidth", FBorderRightWidth) ||
        !integer("BORDERS", "FBorderTopWidth", FBorderTopWidth) ||
        !integer("BORDERS", "FBorderBottomtWidth", FBorderBottomtWidth))
        return false;

    FCrossEnable = flag("CROSS", "FCrossEnable", true);
    // Stricter than the colour lambda: any negative value fails here, not just the sentinel.
    if (!ranged("CROSS", "FCrossColor", kMissing, 0, kAny, FCrossColor))
        return false;
    // The same limit of 5 as in SetCrossWidth, but a larger value in the text fails the load
    // instead of being cut down.
    if (!ranged("CROSS", "FCrossWidth", kMissing, 0, 5, v))
        return false;
    FCrossWidth = static_cast<uint16_t>(v);

    if (!font("LEGEND", "FLegendFont", FLegendFont))
        return false;
    if (!ranged("LEGEND", "FLegendPosition", kMissing, 0, 7, v))
        return false;
    FLegendPosition = static_cast<uint8_t>(v);
    FActiveLegend = flag("LEGEND", "FActiveLegend", false);
    if (!word("LEGEND", "FLegendFrameWidth", FLegendFrameWidth) || !colour("LEGEND", "FLegendColor", FLegendColor) ||
        !colour("LEGEND", "FLegendFirstColor", FLegendFirstColor) ||
        !colour("LEGEND", "FLegendSecondColor", FLegendSecondColor))
        return false;

    if (!ranged("CHART", "FYScalingMode", kMissing, 0, 2, v))
        return false;
    FYScalingMode = static_cast<uint8_t>(v);
    if (!integer("CHART", "FShowLastSec", FShowLastSec))
        return false;
    FChartCaption = ini.ReadString("CHART", "FChartCaption", "");
    if (!font("CHART", "FChartCaptionFont", FChartCaptionFont))
        return false;
    if (!ranged("CHART", "FXAxisStyle", kMissing, 0, 1, v))
        return false;
    FXAxisStyle = static_cast<uint8_t>(v);
    if (!ranged("CHART", "FChartDrawStyle", kMissing, 0, 2, v))
        return false;
    FChartDrawStyle = static_cast<uint8_t>(v);
    // The series come last, and their result decides the whole load: if they fail, the chart
    // settings read above are reset as well.
    return FSeries->LoadFromIni(&ini);
}

// A null ini returns false and leaves the current settings alone, while a text that fails the
// check returns false with everything reset to defaults. A caller that sees false cannot tell the
// two apart by the result.
bool TKVChartProperty::LoadFromIni(const IniText::TIniText* ini)
{
    if (!ini)
        return false;
    if (ReadChecked(*ini))
        return true;
    SetDefaults();
    return false;
}

// Builds the ini in memory and touches no file. The result of SaveToIni can be ignored because its
// only failure is a null pointer.
std::string TKVChartProperty::GetSettingsText() const
{
    IniText::TIniText ini;
    SaveToIni(&ini);
    return ini.GetText();
}

// Text that cannot even be parsed is treated like text that fails the check: defaults and false,
// with no exception passed on.
bool TKVChartProperty::SetSettingsText(const std::string& text)
{
    IniText::TIniText ini;
    try {
        ini.SetText(text);
    } catch (...) {
        SetDefaults();
        return false;
    }
    return LoadFromIni(&ini);
}

// The empty result is what stops the callers: FileExists and DeleteFile do nothing with it, and
// SetTileBitmap skips saving. The two parts are joined as they are, so the folder text has to end
// with a separator.
std::string TKVChartProperty::GetTileBitmapPath() const
{
    if (!IsBareFileName(TileBitMapFileName))
        return {};
    return Lib_Init::ProductFolder() + TileBitMapFileName;
}

// Takes a picture from any folder and makes it the tile. The extension is compared letter by
// letter, so "a.BMP" is refused. Any refusal leaves the current picture and its name as they were.
bool TKVChartProperty::LoadTileBitmap(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string ext = file.extension().string();
    if (!FileExists(path) || (ext != ".bmp" && ext != ".Bmp"))
        return false;
    // A local bitmap is filled first, so an unreadable file cannot damage the picture in use.
    Bitmap::TBitmap picture;
    try {
        picture.LoadFromFile(path);
    } catch (...) {
        return false;
    }
    // The name must be set before SetTileBitmap, which saves the copy under it. Only the last part
    // is kept: "pics/wood.bmp" gives "wood.bmp", which passes IsBareFileName.
    TileBitMapFileName = file.filename().string();
    SetTileBitmap(&picture);
    return true;
}

// With a picture, copies it, counts the change and tries to store the file; with nullptr, undoes
// both. The file's name comes from TileBitMapFileName, which the caller sets beforehand. Without a
// usable name the picture lives in memory only.
void TKVChartProperty::SetTileBitmap(const Bitmap::TBitmap* bitmap)
{
    if (bitmap) {
        if (!FTileBitmap)
            FTileBitmap = std::make_unique<Bitmap::TBitmap>();
        FTileBitmap->Assign(*bitmap);
        ++FTileGeneration;
        if (const std::string path = GetTileBitmapPath(); !path.empty()) {
            try {
                FTileBitmap->SaveToFile(path);
            } catch (...) {
                // The picture stays in use; only its copy for the next run is missing.
            }
        }
        // While tiling is off the new picture is not shown, so no repaint is asked for;
        // SetTileBackGround fires the event when it is switched on.
        if (FTileBackGround)
            Changed();
        return;
    }
    FTileBitmap.reset();
    ++FTileGeneration;
    // Uses the name still stored in TileBitMapFileName, which is not cleared here. If the file is
    // gone, the next load of the saved settings finds nothing and clears the name then.
    DeleteFile(GetTileBitmapPath());
    Changed();
}

// ---- setters ------------------------------------------------------------------------------

void TKVChartProperty::SetContinuousTime(bool v)
{
    // Fires no event. A caller who wants the listener to react at once has to call Changed()
    // afterwards.
    FContinuousTime = v;
}
// Like the other setters it does not compare with the old value, so setting the same value again
// still fires the event.
void TKVChartProperty::SetGradientBkGnd(bool v)
{
    FGradientBkGnd = v;
    Changed();
}
// Takes all three values together so that the listener hears of one change rather than three. The
// direction is not checked here; SaveToIni writes one above 9 as 0.
void TKVChartProperty::SetBackground(TColor first, TColor second, uint8_t direction)
{
    BkGndFirstColor = first;
    BkGndSecondColor = second;
    BkGndDirection = direction;
    Changed();
}
void TKVChartProperty::SetTileBackGround(bool v)
{
    FTileBackGround = v;
    Changed();
}
void TKVChartProperty::SetChartBkGndTransparent(bool v)
{
    FChartBkGndTransparent = v;
    Changed();
}
void TKVChartProperty::SetGradientChart(bool v)
{
    FGradientChart = v;
    Changed();
}
void TKVChartProperty::SetChartGradient(TColor first, TColor second, uint8_t direction)
{
    ChartGradFirstColor = first;
    ChartGradSecondColor = second;
    ChartGradDirection = direction;
    Changed();
}
void TKVChartProperty::SetLeftAxis(bool v)
{
    FLeftAxis = v;
    Changed();
}
void TKVChartProperty::SetRightAxis(bool v)
{
    FRightAxis = v;
    Changed();
}
void TKVChartProperty::SetTopAxis(bool v)
{
    FTopAxis = v;
    Changed();
}
void TKVChartProperty::SetBottomAxis(bool v)
{
    FBottomAxis = v;
    Changed();
}
// With all four axes hidden the colour is only stored, since nothing visible changes; it shows
// once an axis is switched on and that setter fires the event.
void TKVChartProperty::SetAxisColor(TColor v)
{
    FAxisColor = v;
    if (FLeftAxis || FRightAxis || FTopAxis || FBottomAxis)
        Changed();
}
void TKVChartProperty::SetAxisWidth(uint16_t v)
{
    FAxisWidth = v;
    if (FLeftAxis || FRightAxis || FTopAxis || FBottomAxis)
        Changed();
}
void TKVChartProperty::SetDrawGrid(bool v)
{
    FDrawGrid = v;
    Changed();
}
void TKVChartProperty::SetDrawSubGrid(bool v)
{
    FDrawSubGrid = v;
    Changed();
}
// Fires only while the grid is drawn; otherwise the colour waits for SetDrawGrid.
void TKVChartProperty::SetGridColor(TColor v)
{
    FGridColor = v;
    if (FDrawGrid)
        Changed();
}
void TKVChartProperty::SetSubGridColor(TColor v)
{
    FSubGridColor = v;
    if (FDrawGrid)
        Changed();
}
void TKVChartProperty::SetFrequencyXAxis(uint16_t v)
{
    FFrequencyXAxis = v;
    Changed();
}
void TKVChartProperty::SetFrequencyYAxis(uint16_t v)
{
    FFrequencyYAxis = v;
    Changed();
}
// Values outside 100..500 are dropped without notice: 99 and 501 leave the old limit and fire
// nothing, while 100 and 500 are accepted.
void TKVChartProperty::SetLimitYPercentValue(int32_t v)
{
    if (v < 100 || v > 500)
        return;
    FLimitYPercentValue = v;
    Changed();
}
void TKVChartProperty::SetDrawBottomRank(bool v)
{
    FDrawBottomRank = v;
    Changed();
}
void TKVChartProperty::SetDrawLeftRank(bool v)
{
    FDrawLeftRank = v;
    Changed();
}
void TKVChartProperty::SetDrawTopRank(bool v)
{
    FDrawTopRank = v;
    Changed();
}
void TKVChartProperty::SetDrawRightRank(bool v)
{
    FDrawRightRank = v;
    Changed();
}
// Copies the font, so the caller keeps its own. A null pointer keeps the current font but still
// fires the event; the other two font setters work the same way.
void TKVChartProperty::SetRanksFont(const Canvas::TFont* font)
{
    if (font)
        FRanksFont = *font;
    Changed();
}
void TKVChartProperty::SetXDigitCount(uint16_t v)
{
    FXDigitCount = v;
    Changed();
}
void TKVChartProperty::SetYDigitCount(uint16_t v)
{
    FYDigitCount = v;
    Changed();
}
// Border widths are stored unchecked, so callers must not pass a negative one: ReadChecked refuses
// it after a save, and the whole set then falls back to its defaults.
void TKVChartProperty::SetBorderLeftWidth(int32_t v)
{
    FBorderLeftWidth = v;
    Changed();
}
void TKVChartProperty::SetBorderRightWidth(int32_t v)
{
    FBorderRightWidth = v;
    Changed();
}
void TKVChartProperty::SetBorderTopWidth(int32_t v)
{
    FBorderTopWidth = v;
    Changed();
}
void TKVChartProperty::SetBorderBottomWidth(int32_t v)
{
    FBorderBottomtWidth = v;
    Changed();
}
// None of the three cross-hair setters fires the event, so changing them does not by itself make
// the listener recompose the chart.
void TKVChartProperty::SetCrossEnable(bool v)
{
    FCrossEnable = v;
}
void TKVChartProperty::SetCrossColor(TColor v)
{
    FCrossColor = v;
}
void TKVChartProperty::SetCrossWidth(uint16_t v)
{
    // Cuts to the largest width ReadChecked accepts, so 9 is stored as 5 and a saved chart can be
    // loaded again.
    FCrossWidth = v > 5 ? 5 : v;
}
void TKVChartProperty::SetLegendFont(const Canvas::TFont* font)
{
    if (font)
        FLegendFont = *font;
    Changed();
}
// As with the legend's frame width and colours, the event is fired only while the legend is shown;
// a hidden legend picks the value up when SetActiveLegend fires.
void TKVChartProperty::SetLegendPosition(uint8_t v)
{
    FLegendPosition = v;
    if (FActiveLegend)
        Changed();
}
void TKVChartProperty::SetActiveLegend(bool v)
{
    FActiveLegend = v;
    Changed();
}
void TKVChartProperty::SetLegendFrameWidth(uint16_t v)
{
    FLegendFrameWidth = v;
    if (FActiveLegend)
        Changed();
}
void TKVChartProperty::SetLegendColor(TColor v)
{
    FLegendColor = v;
    if (FActiveLegend)
        Changed();
}
void TKVChartProperty::SetLegendFirstColor(TColor v)
{
    FLegendFirstColor = v;
    if (FActiveLegend)
        Changed();
}
void TKVChartProperty::SetLegendSecondColor(TColor v)
{
    FLegendSecondColor = v;
    if (FActiveLegend)
        Changed();
}
// A mode above 2 stays in memory as given but is saved as 0, so it would differ after a reload.
void TKVChartProperty::SetYScalingMode(uint8_t v)
{
    FYScalingMode = v;
    Changed();
}
// Must not be negative, for the same reason as the border widths: the strict load rejects it.
void TKVChartProperty::SetShowLastSec(int32_t v)
{
    FShowLastSec = v;
    Changed();
}
void TKVChartProperty::SetChartCaption(const std::string& v)
{
    FChartCaption = v;
    Changed();
}
void TKVChartProperty::SetChartCaptionFont(const Canvas::TFont* font)
{
    if (font)
        FChartCaptionFont = *font;
    Changed();
}
void TKVChartProperty::SetXAxisStyle(uint8_t v)
{
    FXAxisStyle = v;
    Changed();
}
// The range is 0..2; a larger value is kept here but written as 0 by SaveToIni.
void TKVChartProperty::SetChartDrawStyle(uint8_t v)
{
    FChartDrawStyle = v;
    Changed();
}

}  // namespace PKVChart
