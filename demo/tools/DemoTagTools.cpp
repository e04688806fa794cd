/*
 * Puts four buttons and a signal board into the scheme's right-hand column and writes a settings
 * file for each service the buttons run. The parameter texts below are what ties the two together:
 * each goes into a button's click action and, unchanged, into a file under the project's Services
 * folder. The generator's text names the tag that the board shows, so the two must agree. Add
 * makes room on the background first, then adds the elements, then writes the files; its result
 * speaks for the files alone.
 */
#include "demo/tools/DemoTagTools.h"

#include <filesystem>
#include <fstream>

#include "platform/text/Guid.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/OText.h"
#include "scheme/frame/actions/ActnData.h"

namespace DemoTagTools {

// Settings text in INI form with CRLF line ends. The range 0 to 100 stands only in the wording of
// Comment; no key here carries limits.
const char* const kSetpointDialog =
    "[Common]\r\nCaption=Уставка уровня\r\nComment=Установите уставку уровня в резервуаре, от 0 до 100 %.\r\n"
    "Label=Уставка, %:\r\nTag=Setpoint\r\nStep=5\r\nDigits=1\r\n";
// The labels run in the order of the tag's values, closed for 0 and open for 1, as on the valve
// board in the main scheme.
const char* const kValveDialog =
    "[Common]\r\nComment=Откройте или закройте клапан. Нужен пароль оператора.\r\nList of Labels=Закрыт,Открыт\r\n"
    "Tag=ValveOpen\r\nRepresentation=ValveOpen\r\nAccess Type=2\r\nDialog Type=3\r\n";
// The generator writes its second step "Period" ms after the first and begins the next
// cycle at its next 100 ms tick: with a period of 0 each value holds for one tick, a
// square wave of equal halves.
const char* const kGenerator =
    "[General]\r\nTag Name=GenSignal\r\nRepeat=0\r\nPeriod=0\r\nMinimum=10\r\nMaximum=90\r\nType=1\r\n";
// Unlike the three texts above, this one names no tag.
const char* const kLens = "[common]\r\nWidth=280\r\nHeight=200\r\nSizingType=1\r\nViewType=0\r\nScaling=2\r\n";

namespace {

// Library ids for the click actions. The settings files don't use them: their names begin with the
// instance name passed to WriteSettings.
constexpr const char* kPalvesto = "{097516E8-70AB-4346-B891-72056E8A2748}";
constexpr const char* kQuenfold = "{9176FF5C-293F-4A3A-8F47-43D6413BBBFA}";

void AddButton(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const char* caption, const char* library,
               const char* service, const char* params)
{
    OText::TTextLabel button(nullptr, Element::TElementCreateInfo{});
    OText::TTextLabelParams& p = button.Params();
    // This replaces the whole parameter block, so it must come before the single settings; after
    // them it would undo them.
    p = OText::DefaultParams();
    p.DefaultText = caption;
    p.BorderType = DisplayKit::btRaised;
    p.FillColor = 0xD8D8D8;
    p.ShadowDepth = 0;
    p.TextShadowDepth = 0;
    p.Font.Color = 0x000000;
    button.SetBounds(r);
    button.SetUseGlobalTable(false);
    // A click (event 7) runs the service with its parameter text.
    ActnData::TActionsList& actions = button.Actions();
    // The entry has to be added before it can be looked up, and both calls must name the same
    // event.
    actions.AddEvent(7);
    ActnData::TActionEntry* click = actions.FindEvent(7);
    click->Action.Enabled = 1;
    click->Action.Type = ActnData::atExtensionService;
    click->Action.Tail = ActnData::MakeServiceBlock(library, service, params);
    writer.AddElement(OText::kTypeCode, button);
}

// A board with the generator's signal.
void AddSignalBoard(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r)
{
    OText::TTextLabel board(nullptr, Element::TElementCreateInfo{});
    OText::TTextLabelParams& p = board.Params();
    p = OText::DefaultParams();
    p.FillColor = 0x303030;
    p.Font.Color = 0x00FF00;
    p.ShadowDepth = 0;
    p.TextShadowDepth = 0;
    p.Decimals = 1;
    p.Prefix = "Сигнал генератора ";
    p.Postfix = " %";
    board.SetBounds(r);
    board.Tags().AddByName("GenSignal");
    board.SetUseGlobalTable(false);
    // One row spans every value the signal can take, 10 and 90 included, and both its colours
    // equal FillColor, so the board stays dark. Change all three together.
    board.ColorTable().AddEntry(-1e9f, 1e9f, 0x303030, 0x303030, 0);
    writer.AddElement(OText::kTypeCode, board);
}

// The settings file of a service as the host's services page keeps it.
bool WriteSettings(const std::string& folder, const char* instance, const char* service, const char* params)
{
    const std::filesystem::path dir = std::filesystem::path(folder) / "Services";
    std::error_code ec;
    // With the error code passed in, a failure here doesn't throw, and a folder that already
    // exists is no error. If the folder can't be made, the file below doesn't open and the
    // function returns false.
    std::filesystem::create_directories(dir, ec);
    // The id is parsed and printed again, so the file name has Guid::ToString's spelling whatever
    // the literal's. A text that doesn't parse falls back to a default id.
    const std::string name =
        std::string(instance) + "." + Guid::ToString(Guid::FromString(service).value_or(Guid::TGuid{})) + ".ini";
    // Binary mode keeps the CRLF ends as they are; text mode on Windows would write CR CR LF. An
    // older file is replaced, not added to.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << params;
    return static_cast<bool>(out);
}

}  // namespace

bool Add(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder)
{
    // In the right-hand column, beside the pump's buttons.
    constexpr int32_t left = 1130, top = 620, bottom = top + 26;
    // Covers x 1130 to 1430 and y 620 to 674. Four buttons of 72 with three gaps of 4 fill the 300
    // across; the board ends at the lower edge.
    writer.GrowBackground(Canvas::Rect(left, top, left + 300, bottom + 28));
    AddButton(writer, Canvas::Rect(left, top, left + 72, bottom), "Уставка…", kPalvesto,
              "{2F2EE686-3502-4ED4-9F68-6DA4A0682D0A}", kSetpointDialog);
    AddButton(writer, Canvas::Rect(left + 76, top, left + 148, bottom), "Клапан…", kPalvesto,
              "{BC48E156-36FB-4CF4-ACC5-4DD78491D719}", kValveDialog);
    AddButton(writer, Canvas::Rect(left + 152, top, left + 224, bottom), "Генератор", kPalvesto,
              "{12BAAA99-1622-448F-8392-75C64E366AD7}", kGenerator);
    AddButton(writer, Canvas::Rect(left + 228, top, left + 300, bottom), "Линза", kQuenfold,
              "{C1706403-5C23-445F-932A-5D8D2C8E2420}", kLens);
    AddSignalBoard(writer, Canvas::Rect(left, bottom + 6, left + 300, bottom + 28));
    // The chain stops at the first file that fails, leaving the later ones unwritten, though the
    // elements are already in the writer. Each service id repeats the one given to its button
    // above and must change with it.
    return WriteSettings(projectFolder, "Palvesto", "{2F2EE686-3502-4ED4-9F68-6DA4A0682D0A}", kSetpointDialog) &&
           WriteSettings(projectFolder, "Palvesto", "{BC48E156-36FB-4CF4-ACC5-4DD78491D719}", kValveDialog) &&
           WriteSettings(projectFolder, "Palvesto", "{12BAAA99-1622-448F-8392-75C64E366AD7}", kGenerator) &&
           WriteSettings(projectFolder, "Quenfold", "{C1706403-5C23-445F-932A-5D8D2C8E2420}", kLens);
}

}  // namespace DemoTagTools
