#include "scheme/testkit/ElementContract.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/MsgBoxes.h"
#include "platform/data/Stream.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/OwnerWalk.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/ScriptedUi.h"

namespace ElementContract {

namespace {

// The scheme's size and colour; the canvas is larger and another colour outside it.
constexpr int32_t kSchemeWidth = 320;
constexpr int32_t kSchemeHeight = 240;
constexpr int32_t kCanvasWidth = 480;
constexpr int32_t kCanvasHeight = 360;
constexpr Canvas::TColor kSchemeColor = 0x3C7F5A;
constexpr Canvas::TColor kOutsideColor = 0xC83C3C;

std::vector<uint8_t> Saved(Element::TElement& element)
{
    Stream::TMemoryStream stream;
    element.SaveToStream(&stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// The canvas a check draws on: the scheme at (0, 0), the outside colour around it.
Bitmap::TBitmap Canvas(const Bitmap::TBitmap& scheme)
{
    Bitmap::TBitmap canvas(kCanvasWidth, kCanvasHeight);
    canvas.Canvas().Brush.Color = kOutsideColor;
    canvas.Canvas().FillRect(Canvas::Rect(0, 0, kCanvasWidth, kCanvasHeight));
    canvas.Canvas().Draw(0, 0, scheme.Image());
    return canvas;
}

// The smallest rectangle around the pixels that differ; empty when none does.
Canvas::TRect Difference(const Bitmap::TBitmap& a, const Bitmap::TBitmap& b)
{
    Canvas::TRect r{kCanvasWidth, kCanvasHeight, 0, 0};
    for (int32_t y = 0; y < kCanvasHeight; ++y)
        for (int32_t x = 0; x < kCanvasWidth; ++x)
            if (a.PixelColor(x, y) != b.PixelColor(x, y)) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.Left < r.Right ? r : Canvas::TRect{};
}

std::string Text(const Canvas::TRect& r)
{
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

QAbstractButton* CancelButton(QWidget* window)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&') == QStringLiteral("Отмена"))
            return b;
    return nullptr;
}

// Answers every dialog as the operator would cancel it: shown, then "Отмена" pressed (a
// dialog without one is rejected). The titles of the dialogs answered go into answered.
// A dialog that "Отмена" leaves open fails the case and is rejected, so nothing waits.
void CancelEveryDialog(ScriptedUi::TScript& ui, std::vector<std::string>& answered)
{
    constexpr int kLeftOpenMs = 5000;
    ui.AnswerEvery([&answered](QDialog& dialog) {
        answered.push_back(dialog.windowTitle().toStdString());
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (QAbstractButton* cancel = CancelButton(&dialog))
                cancel->click();
            else
                dialog.reject();
            if (!dialog.isVisible())
                return;
            QTimer::singleShot(kLeftOpenMs, &dialog, [&dialog] {
                if (!dialog.isVisible())
                    return;
                ADD_FAILURE() << "\"Отмена\" left the dialog \"" << dialog.windowTitle().toStdString() << "\" open";
                dialog.reject();
            });
        });
        return dialog.exec() == QDialog::Accepted;
    });
}

}  // namespace

std::vector<TCase> CasesOf(const ElementClasses::TRegistry& registry, const std::vector<TSample>& samples)
{
    std::vector<TCase> cases;
    for (const int32_t code : registry.TypeCodes()) {
        cases.push_back(
            TCase{code, "Designer", [&registry, code](QWidget* owner, const Element::TElementCreateInfo& info) {
                      const Element::TRect& r = kSampleRect;
                      return registry.CreateByPoints(code, owner, info, r, {r.Left, r.Top}, {r.Right, r.Bottom});
                  }});
        for (const TSample& s : samples)
            if (s.TypeCode == code)
                cases.push_back(TCase{code, s.Name, s.Make});
    }
    for (const TSample& s : samples)
        if (!registry.Find(s.TypeCode))
            cases.push_back(TCase{s.TypeCode, s.Name, nullptr});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<TCase>& info)
{
    std::string name = "Type" + std::to_string(info.param.TypeCode) + "_";
    for (const char c : info.param.Sample)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

void PrintTo(const TCase& c, std::ostream* os)
{
    *os << "type " << c.TypeCode << ", sample " << c.Sample;
}

}  // namespace ElementContract

using ElementContract::TCase;

void ElementClassContract::SetUp()
{
    Project.Load("id;name;value;min;max\n");
    Project.MakeDir("FORMS");
    MsgBoxes::ClearLog();
    ColorIndex::CreateGlobalTables();
    Scheme = Bitmap::TBitmap(ElementContract::kSchemeWidth, ElementContract::kSchemeHeight);
    Scheme.Canvas().Brush.Color = ElementContract::kSchemeColor;
    Scheme.Canvas().FillRect(Canvas::Rect(0, 0, ElementContract::kSchemeWidth, ElementContract::kSchemeHeight));
    ASSERT_TRUE(GetParam().Make) << "a sample of type " << GetParam().TypeCode << ", which has no class";
    ASSERT_NE(ElementClasses::Global().Find(GetParam().TypeCode), nullptr)
        << "the suite runs over the library's own registry";
}

void ElementClassContract::TearDown()
{
    ColorIndex::FreeGlobalTables();
}

std::unique_ptr<Element::TElement> ElementClassContract::Sample()
{
    Element::TElementCreateInfo info{};
    info.Background = &Scheme;
    info.Design = 1;
    return GetParam().Make(nullptr, info);
}

std::unique_ptr<Element::TElement> ElementClassContract::Loaded(const std::vector<uint8_t>& record)
{
    Element::TElementCreateInfo info{};
    info.Background = &Scheme;
    auto element = ElementClasses::Global().Create(GetParam().TypeCode, nullptr, info);
    if (!element)
        return nullptr;
    Stream::TMemoryStream stream(record);
    if (!element->LoadFromStream(&stream) || stream.Position() != stream.Size())
        return nullptr;
    return element;
}

TEST_P(ElementClassContract, RecordReadsBackToTheSameBytes)
{
    auto sample = Sample();
    ASSERT_NE(sample, nullptr);
    const std::vector<uint8_t> record = ElementContract::Saved(*sample);
    ASSERT_FALSE(record.empty());
    auto loaded = Loaded(record);
    ASSERT_NE(loaded, nullptr) << "the record is not read to its end";
    const std::vector<uint8_t> again = ElementContract::Saved(*loaded);
    // Where the two records part is what a reader of the failure needs.
    size_t at = 0;
    while (at < again.size() && at < record.size() && again[at] == record[at])
        ++at;
    EXPECT_TRUE(again == record) << "the records part at byte " << at << " of " << record.size() << " (read back "
                                 << again.size() << " bytes): " << (at < record.size() ? int(record[at]) : -1)
                                 << " written, " << (at < again.size() ? int(again[at]) : -1) << " read back";
}

TEST_P(ElementClassContract, RecordCutAtAnyLengthEndsTheLoadWithTheStructureMessage)
{
    auto sample = Sample();
    ASSERT_NE(sample, nullptr);
    const std::vector<uint8_t> record = ElementContract::Saved(*sample);
    const std::string expected = std::string("Ошибка в структуре файла: ") + Project.Root + "FORMS\\Cut.gdb";
    // The whole scheme once, then cut shorter and shorter: the record is its last part.
    // One panel reads every cut scheme, as a scheme window reads the next scheme.
    SchemeWriter::TSchemeWriter writer;
    writer.AddRaw(GetParam().TypeCode, record);
    writer.SaveToFile(Project.Path("FORMS/Cut.gdb"));
    const uintmax_t whole = std::filesystem::file_size(Project.Path("FORMS/Cut.gdb"));
    GDBPanel::TGDBPanel panel(nullptr);
    panel.SetShemeName("Cut.gdb");
    ASSERT_TRUE(panel.LoadScheme());
    ASSERT_TRUE(MsgBoxes::Log().empty()) << "the whole record: " << MsgBoxes::Log()[0].Text;
    ASSERT_EQ(panel.Elements().Count, 1);
    for (size_t length = record.size(); length-- > 0;) {
        SCOPED_TRACE("record cut to " + std::to_string(length) + " of " + std::to_string(record.size()) + " bytes");
        std::filesystem::resize_file(Project.Path("FORMS/Cut.gdb"), whole - record.size() + length);
        MsgBoxes::ClearLog();
        ASSERT_TRUE(panel.LoadScheme());
        const std::vector<MsgBoxes::TShownBox> shown = MsgBoxes::Log();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, expected);
        EXPECT_EQ(panel.Elements().Count, 0);
        if (HasFailure())
            break;
    }
}

TEST_P(ElementClassContract, DrawingStaysInsideWhatEraseRestores)
{
    auto loaded = Loaded(ElementContract::Saved(*Sample()));
    ASSERT_NE(loaded, nullptr);
    const Bitmap::TBitmap before = ElementContract::Canvas(Scheme);
    Bitmap::TBitmap canvas = ElementContract::Canvas(Scheme);
    loaded->Draw(canvas.Canvas(), false);
    const Canvas::TRect drawn = ElementContract::Difference(before, canvas);
    // A class that declares itself windowed (a table, a chart) shows its own window at run
    // time and paints nothing on the panel's picture: then there is nothing to erase. Any
    // other element is checked whatever it drew.
    const ElementClasses::TElementClass* elementClass = ElementClasses::Global().Find(GetParam().TypeCode);
    ASSERT_NE(elementClass, nullptr);
    if (elementClass->Windowed && drawn.IsEmpty())
        GTEST_SKIP() << "a windowed element paints nothing on the panel's picture";
    loaded->EraseBackground(canvas.Canvas());
    const Canvas::TRect left = ElementContract::Difference(before, canvas);
    EXPECT_TRUE(left.IsEmpty()) << "drawn " << ElementContract::Text(drawn) << ", bounds "
                                << ElementContract::Text(loaded->Bounds()) << ", still drawn after the erase "
                                << ElementContract::Text(left);
}

TEST_P(ElementClassContract, HitInsideAndNoneOutside)
{
    auto loaded = Loaded(ElementContract::Saved(*Sample()));
    ASSERT_NE(loaded, nullptr);
    const Element::TRect b = loaded->Bounds();
    const Element::TPoint centre{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    EXPECT_NE(loaded->HitTest(centre), 0) << "centre of " << ElementContract::Text(b);
    // Outside: beyond the bounds and anything the element draws.
    Bitmap::TBitmap canvas = ElementContract::Canvas(Scheme);
    loaded->Draw(canvas.Canvas(), false);
    Element::TRect reach = ElementContract::Difference(ElementContract::Canvas(Scheme), canvas);
    reach.Left = std::min(reach.Left, b.Left) - 10;
    reach.Top = std::min(reach.Top, b.Top) - 10;
    reach.Right = std::max(reach.Right, b.Right) + 10;
    reach.Bottom = std::max(reach.Bottom, b.Bottom) + 10;
    const Element::TPoint outside[] = {{reach.Left, centre.Y},   {reach.Right, centre.Y}, {centre.X, reach.Top},
                                       {centre.X, reach.Bottom}, {reach.Left, reach.Top}, {reach.Right, reach.Bottom}};
    for (const Element::TPoint& p : outside)
        EXPECT_EQ(loaded->HitTest(p), 0) << "(" << p.X << ", " << p.Y << ") outside " << ElementContract::Text(b);
}

TEST_P(ElementClassContract, CancelInThePropertyDialogChangesNothing)
{
    auto loaded = Loaded(ElementContract::Saved(*Sample()));
    ASSERT_NE(loaded, nullptr);
    const std::vector<uint8_t> before = ElementContract::Saved(*loaded);
    std::vector<std::string> answered;
    MsgBoxes::ClearLog();
    bool changed = false;
    {
        ScriptedUi::TScript ui;
        ElementContract::CancelEveryDialog(ui, answered);
        changed = loaded->EditProperties(nullptr);
    }
    // A message box takes the answer of one nobody saw ("Нет" to a question); it counts as
    // opened too.
    for (const MsgBoxes::TShownBox& box : MsgBoxes::Log())
        answered.push_back(box.Caption);
    EXPECT_FALSE(answered.empty()) << "no dialog or box opened";
    EXPECT_FALSE(changed);
    EXPECT_EQ(ElementContract::Saved(*loaded), before);
}

TEST_P(ElementClassContract, EveryWindowItsPropertyDialogOpensHasTheDialogAsParent)
{
    auto loaded = Loaded(ElementContract::Saved(*Sample()));
    ASSERT_NE(loaded, nullptr);
    QWidget scheme;
    scheme.setWindowTitle(QStringLiteral("Схема"));
    std::vector<OwnerWalk::TOpened> opened;
    std::string faults;
    {
        OwnerWalk::TWalk walk(&scheme);
        loaded->EditProperties(&scheme);
        opened = walk.Opened();
        faults = walk.Faults();
    }
    ASSERT_FALSE(opened.empty()) << "no property dialog opened";
    EXPECT_EQ(opened[0].Parent, "Схема") << "the property dialog over the scheme";
    std::string all;
    for (const OwnerWalk::TOpened& o : opened)
        all += "  " + o.Class + " \"" + o.Title + "\" from \"" + o.Opener + "\"\n";
    EXPECT_TRUE(faults.empty()) << "not over the window they were opened from:\n"
                                << faults << "every window that opened:\n"
                                << all;
}
