// The virtual screen: its property set's stream form, forms embedded through the core's
// screen-forms calls, the tag selecting the form and the operator's tab writing the tag,
// a form that would embed itself, the editor's picture, and the property dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <set>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/CNApi.h"
#include "core/GDBApi.h"
#include "core/HostUi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/FontPick.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/display/flow/PVirtualScreen.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using OVirtualScreen::TVirtualScreenElement;

constexpr const char* kTags =
    "id;name;value;min;max\n"
    "10;Level;5;0;100\n"
    "11;Page;0;0;10\n";
constexpr int32_t kPageId = 100002;

class VirtualScreenTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Load(kTags);
        Project.MakeDir("FORMS");
        for (int32_t code : ElementClasses::Global().TypeCodes())
            ElementClasses::Global().Unregister(code);
        ASSERT_TRUE(DisplayElements::Register(ElementClasses::Global()));
        OVirtualScreen::InstallFormPanels();
        Form("One", "Первая", {});
        Form("Two", "Вторая", {});
        Form("Three", "", {});
    }
    void TearDown() override
    {
        for (int32_t code : ElementClasses::Global().TypeCodes())
            ElementClasses::Global().Unregister(code);
        TElementFixture::TearDown();
    }
    // A form of the project, with a virtual screen over the listed forms when any.
    void Form(const std::string& name, const std::string& title, const std::vector<std::string>& forms)
    {
        SchemeWriter::TSchemeWriter writer;
        writer.Title = title;
        writer.Background = Bitmap::TBitmap(200, 150);
        if (!forms.empty()) {
            TElementCreateInfo design;
            design.Design = 1;
            TVirtualScreenElement screen(nullptr, design, Canvas::Rect(10, 10, 190, 140), {10, 10}, {190, 140});
            screen.Props().Forms = forms;
            screen.Tags().AddByName("Page");
            writer.AddElement(OVirtualScreen::kTypeCode, screen);
        }
        writer.SaveToFile(Project.Path("FORMS/" + name + ".gdb"));
    }
    static TVirtualScreenElement* ScreenOf(GDBPanel::TGDBPanel& panel)
    {
        return panel.Elements().Count > 0 ? dynamic_cast<TVirtualScreenElement*>(panel.Elements().ElementAt(0))
                                          : nullptr;
    }
    // The embedded panels in their holder, in form order.
    static std::vector<GDBPanel::TGDBPanel*> Embedded(TVirtualScreenElement& s)
    {
        std::vector<GDBPanel::TGDBPanel*> panels;
        for (uint32_t handle : s.Panels())
            for (QObject* child : s.Control()->Holder->children())
                if (auto* p = dynamic_cast<GDBPanel::TGDBPanel*>(child); p && p->Handle() == handle)
                    panels.push_back(p);
        return panels;
    }
    static float Page()
    {
        float v = 0;
        CNApi::GetByName("Page", &v, nullptr);
        return v;
    }
    static int32_t Visible(TVirtualScreenElement& s)
    {
        int32_t shown = -1, count = 0;
        const auto panels = Embedded(s);
        for (size_t i = 0; i < panels.size(); ++i)
            if (!panels[i]->isHidden()) {
                shown = static_cast<int32_t>(i);
                ++count;
            }
        return count == 1 ? shown : -1 - count;
    }
};

TEST_F(VirtualScreenTest, TheTagSelectsTheFormAndTheOperatorsTabWritesIt)
{
    Form("Main", "Главная", {"One", "Two", "Three", "Missing"});
    GDBPanel::TGDBPanel main(nullptr);
    main.SetShemeName("Main.gdb");
    ASSERT_TRUE(main.LoadScheme());
    TVirtualScreenElement* s = ScreenOf(main);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Panels().size(), 4u);
    EXPECT_EQ(s->Panels()[3], 0u) << "a form the project does not have";
    OVirtualScreen::TNavigator* tabs = s->Control()->Tabs;
    ASSERT_EQ(tabs->Count(), 4);
    EXPECT_EQ(tabs->TabText(0), "Первая");
    EXPECT_EQ(tabs->TabText(2), "Three") << "a form without a title shows its name";
    EXPECT_EQ(tabs->TabText(3), "unknoun");
    EXPECT_EQ(Visible(*s), 0);
    EXPECT_EQ(Page(), 0) << "loading writes nothing";

    struct TCase {
        float Value;
        int32_t Shown;
    } cases[] = {{1, 1}, {5, 1}, {-1, 3}, {2.5f, 2}, {0, 0}};
    for (const TCase& c : cases) {
        ASSERT_EQ(CNSetVariableValue(kPageId, c.Value, 0, 0), 0);
        s->TagValueChanged({kPageId, c.Value, 0, 0, 0});
        EXPECT_EQ(tabs->CurrentIndex(), c.Shown) << c.Value;
        EXPECT_EQ(Page(), c.Value) << "a value writes nothing back";
        if (c.Shown < 3) {
            EXPECT_EQ(Visible(*s), c.Shown) << c.Value;
        }
    }
    // The operator's tab writes its index; the visible tab again writes nothing.
    tabs->SetCurrentIndex(2);
    EXPECT_EQ(Visible(*s), 2);
    EXPECT_EQ(Page(), 2);
    ASSERT_EQ(CNSetVariableValue(kPageId, 7, 0, 0), 0);
    tabs->SetCurrentIndex(2);
    EXPECT_EQ(Page(), 7);
    // An embedded panel's message to the holder brings its tab forward.
    Win::SendMessage(s->Control()->Holder->Handle(), Win::WM_USER + 200, s->Panels()[1], 0);
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(Visible(*s), 1);
}

TEST_F(VirtualScreenTest, AFormThatEmbedsItselfIsRefusedWithAJournalLine)
{
    Form("Loop", "Петля", {"Inner", "One"});
    Form("Inner", "Внутренняя", {"Loop"});
    GDBPanel::TGDBPanel loop(nullptr);
    loop.SetShemeName("Loop.gdb");
    ASSERT_TRUE(loop.LoadScheme());
    TVirtualScreenElement* outer = ScreenOf(loop);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(outer->Panels()[0], 0u) << "Inner itself loads";
    const auto inner = Embedded(*outer);
    ASSERT_FALSE(inner.empty());
    TVirtualScreenElement* nested = ScreenOf(*inner[0]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->Panels(), std::vector<uint32_t>{0u}) << "Loop inside Inner inside Loop is refused";
    ASSERT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_NE(LLApi::Entries()[0].Text.find("Loop"), std::string::npos);
}

// The number of panels embedded under a scheme panel, at any depth, and how many are shown.
int32_t PanelsAlive(GDBPanel::TGDBPanel& top, int32_t* shown = nullptr)
{
    int32_t count = 0;
    if (shown)
        *shown = 0;
    for (QWidget* w : top.findChildren<QWidget*>())
        if (const auto* p = dynamic_cast<GDBPanel::TGDBPanel*>(w)) {
            ++count;
            if (shown && !p->isHidden())
                ++*shown;
        }
    return count;
}

TEST_F(VirtualScreenTest, AFormListedOverAndOverIsLoadedOnceAndItsTabsShareIt)
{
    Form("Main", "Главная", std::vector<std::string>(100, "One"));
    // Five forms, each listing the next ten times.
    Form("L4", "", {});
    for (int level = 3; level >= 0; --level)
        Form("L" + std::to_string(level), "", std::vector<std::string>(10, "L" + std::to_string(level + 1)));
    {
        GDBPanel::TGDBPanel main(nullptr);
        main.SetShemeName("Main.gdb");
        ASSERT_TRUE(main.LoadScheme());
        TVirtualScreenElement* s = ScreenOf(main);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->Panels().size(), 100u);
        EXPECT_NE(s->Panels()[0], 0u);
        EXPECT_EQ(s->Panels()[99], s->Panels()[0]);
        EXPECT_EQ(s->Control()->Tabs->Count(), 100);
        EXPECT_EQ(s->Control()->Tabs->TabText(99), "Первая");
        int32_t shown = 0;
        EXPECT_EQ(PanelsAlive(main, &shown), 1);
        // Moving between two lines of the form keeps it shown and writes the tag.
        s->Control()->Tabs->SetCurrentIndex(7);
        EXPECT_EQ(Page(), 7);
        PanelsAlive(main, &shown);
        EXPECT_EQ(shown, 1);
    }
    {
        GDBPanel::TGDBPanel top(nullptr);
        top.SetShemeName("L0.gdb");
        ASSERT_TRUE(top.LoadScheme());
        EXPECT_EQ(PanelsAlive(top), 4) << "one panel per level, not 10,000";
    }
    EXPECT_TRUE(LLApi::Entries().empty());
}

// The fuzz seed that once took seconds: a virtual screen of 5000 form lines, mostly forms
// the project lacks, with "Inner1" and "Inner2" among them, where the project's Inner forms
// are that same scheme again. Read, shown, ticked and painted as the fuzz target does it,
// every screen gets a tab per line, built at once.
TEST_F(VirtualScreenTest, TheSeedWithFiveThousandFormLinesLoads)
{
    std::ifstream in(TestPaths::Source("/fuzz/corpus/fuzz_scheme_file/vscreen_5000_names.gdb"), std::ios::binary);
    ASSERT_TRUE(in);
    const std::string seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* form : {"Fuzz", "Inner1", "Inner2", "Inner3"})
        std::ofstream(Project.Path("FORMS/" + std::string(form) + ".gdb"), std::ios::binary) << seed;
    GDBPanel::TGDBPanel panel(nullptr);
    panel.SetShemeName("Fuzz.gdb");
    ASSERT_TRUE(panel.LoadScheme());
    panel.SetActive(true);
    panel.Tick();
    panel.Tick();
    panel.RedrawAll();
    TVirtualScreenElement* s = ScreenOf(panel);
    ASSERT_NE(s, nullptr);
    const std::vector<std::string>& forms = s->Props().Forms;
    ASSERT_EQ(forms.size(), 5000u);
    OVirtualScreen::TNavigator* tabs = s->Control()->Tabs;
    ASSERT_EQ(tabs->Count(), 5000);
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(4999)}) {
        const bool inner = forms[i].rfind("Inner", 0) == 0;
        EXPECT_EQ(tabs->TabText(static_cast<int>(i)) == "unknoun", !inner) << forms[i];
        EXPECT_EQ(s->Panels()[i] != 0, inner) << forms[i];
    }
    // Every Inner form is loaded once in each holder, and so on inside it.
    int32_t screens = 0;
    for (QWidget* w : panel.findChildren<QWidget*>())
        if (auto* nested = dynamic_cast<GDBPanel::TGDBPanel*>(w)) {
            TVirtualScreenElement* inner = ScreenOf(*nested);
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->Control()->Tabs->Count(), 5000);
            ++screens;
        }
    EXPECT_GT(screens, 1);
    EXPECT_LE(screens, OVirtualScreen::kMaxEmbeddedPanels);
    QImage picture = panel.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    panel.SetActive(false);
    // Nothing beyond the refusals of the forms that would embed themselves.
    for (const LLApi::TJournalEntry& e : LLApi::Entries())
        EXPECT_NE(e.Text.find("не встраивается"), std::string::npos) << e.Text;
}

// The navigator on its own: a press picks a tab and tells it once; tabs beyond the right
// edge are reached with the arrows, and a tab made current is scrolled into view.
TEST(Navigator, APressPicksATabAndTheArrowsReachTheTabsBeyondTheEdge)
{
    QWidget window;
    window.resize(300, 60);
    OVirtualScreen::TNavigator nav(&window);
    std::vector<QString> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back(QStringLiteral("Form %1").arg(i));
    nav.SetTabs(texts);
    nav.setGeometry(0, 0, 300, nav.sizeHint().height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<int> told;
    nav.OnCurrentChanged = [&told](int i) { told.push_back(i); };
    EXPECT_EQ(nav.CurrentIndex(), 0);
    ASSERT_TRUE(nav.RightButton->isVisible());
    EXPECT_FALSE(nav.LeftButton->isEnabled());

    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.TabRect(2).center());
    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.TabRect(2).center());
    EXPECT_EQ(nav.CurrentIndex(), 2);
    EXPECT_EQ(told, std::vector<int>{2}) << "the tab already current is not told again";
    EXPECT_EQ(nav.TabAt(QPoint(nav.RightButton->x() + 2, 5)), -1) << "the arrows are no tab";

    const int lastShown = nav.TabAt(QPoint(nav.LeftButton->x() - 1, 5));
    ASSERT_GT(lastShown, 0);
    EXPECT_TRUE(nav.TabRect(lastShown + 1).isEmpty());
    QTest::mouseClick(nav.RightButton, Qt::LeftButton);
    EXPECT_EQ(nav.FirstShown(), 1);
    EXPECT_TRUE(nav.LeftButton->isEnabled());
    EXPECT_EQ(nav.TabAt(QPoint(1, 5)), 1);

    nav.SetCurrentIndex(39, false);
    const QRect last = nav.TabRect(39);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.right(), nav.LeftButton->x()) << "shown whole, left of the arrows";
    EXPECT_FALSE(nav.RightButton->isEnabled());
    EXPECT_EQ(told, std::vector<int>{2}) << "a silent change tells nothing";
    nav.SetCurrentIndex(0);
    EXPECT_EQ(nav.FirstShown(), 0);
    EXPECT_EQ(told, (std::vector<int>{2, 0}));
}

TEST_F(VirtualScreenTest, PanelsBeyondTheBudgetAreRefusedWithOneJournalLine)
{
    const int32_t extra = 6;
    std::vector<std::string> names;
    for (int32_t i = 0; i < OVirtualScreen::kMaxEmbeddedPanels + extra; ++i) {
        names.push_back("F" + std::to_string(i));
        Form(names.back(), "", {});
    }
    Form("Wide", "", names);
    {
        GDBPanel::TGDBPanel wide(nullptr);
        wide.SetShemeName("Wide.gdb");
        ASSERT_TRUE(wide.LoadScheme());
        TVirtualScreenElement* s = ScreenOf(wide);
        ASSERT_NE(s, nullptr);
        const std::vector<uint32_t>& panels = s->Panels();
        ASSERT_EQ(panels.size(), names.size());
        EXPECT_EQ(std::count(panels.begin(), panels.end(), 0u), extra);
        EXPECT_EQ(panels[static_cast<size_t>(OVirtualScreen::kMaxEmbeddedPanels)], 0u) << "the first beyond";
        EXPECT_EQ(PanelsAlive(wide), OVirtualScreen::kMaxEmbeddedPanels);
        EXPECT_EQ(s->Control()->Tabs->Count(), static_cast<int>(names.size()));
        ASSERT_EQ(LLApi::Entries().size(), 1u);
        EXPECT_NE(LLApi::Entries()[0].Text.find("F" + std::to_string(OVirtualScreen::kMaxEmbeddedPanels)),
                  std::string::npos)
            << LLApi::Entries()[0].Text;
    }
    // The panels went with the element: a new load has the whole budget again.
    GDBPanel::TGDBPanel again(nullptr);
    again.SetShemeName("Wide.gdb");
    ASSERT_TRUE(again.LoadScheme());
    EXPECT_EQ(PanelsAlive(again), OVirtualScreen::kMaxEmbeddedPanels);
    EXPECT_EQ(LLApi::Entries().size(), 2u) << "the budget ran out once more";
}

TEST_F(VirtualScreenTest, WithoutFormsTheControlSaysSo)
{
    Form("Empty", "", {"Nothing"});
    TElementCreateInfo design;
    design.Design = 1;
    TVirtualScreenElement screen(nullptr, design, Canvas::Rect(0, 0, 100, 60), {0, 0}, {100, 60});
    screen.Tags().AddByName("Page");
    Stream::TMemoryStream m;
    ASSERT_TRUE(screen.SaveToStream(&m));
    m.SetPosition(0);
    TVirtualScreenElement loaded(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&m));
    loaded.TagValueChanged({kPageId, 1, 0, 0, 0});
    EXPECT_EQ(loaded.Control()->Caption->text(), "Имя активной мнемосхемы не определено проектом.");
}

TEST_F(VirtualScreenTest, EditorShowsSampleTabsAndTheDialogEditsTheFormList)
{
    TElementCreateInfo design;
    design.Design = 1;
    TVirtualScreenElement screen(nullptr, design, Canvas::Rect(10, 10, 170, 110), {10, 10}, {170, 110});
    OVirtualScreen::TNavigator* tabs = screen.Control()->Tabs;
    ASSERT_EQ(tabs->Count(), 3);
    EXPECT_EQ(tabs->TabText(2), "Tab 3");
    EXPECT_EQ(screen.Control()->Caption->text(), "Virtual Screen");
    TImage img(200, 130);
    screen.Draw(img.Canvas, false);
    EXPECT_NE(img.At(90, 80), kBackground) << "the control's picture";
    EXPECT_EQ(img.At(5, 5), kBackground);

    ScriptedUi::TScript ui;
    ui.QueuePick(HostUi::TPick::Scheme, "Two");
    ui.QueuePick(HostUi::TPick::Scheme, "One");
    ui.QueuePick(HostUi::TPick::Scheme, "Two");
    ui.Answer([](QDialog& d) {
        auto& dialog = dynamic_cast<PVirtualScreen::TVirtualScreenPropertyDialog&>(d);
        EXPECT_FALSE(dialog.FormList->isEnabled());
        for (int i = 0; i < 3; ++i)
            dialog.AddFormClick();
        EXPECT_EQ(dialog.FormList->count(), 2) << "a form already listed is not added twice";
        EXPECT_EQ(dialog.FormList->currentRow(), 0);
        EXPECT_FALSE(dialog.UpButton->isEnabled());
        dialog.DownButton->click();
        dialog.BorderButtons[0]->setChecked(true);
        dialog.TagEdit->setText("Page");
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(screen.EditProperties(nullptr));
    EXPECT_EQ(screen.Props().Forms, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(screen.Props().BorderType, OVirtualScreen::vbNone);
    EXPECT_EQ(screen.Tags().Item(0)->Name, "Page");
}

TEST_F(VirtualScreenTest, TheViewPageHoldsFourPagesOfTheirOwn)
{
    TElementCreateInfo design;
    design.Design = 1;
    TVirtualScreenElement screen(nullptr, design, Canvas::Rect(10, 10, 170, 110), {10, 10}, {170, 110});
    ScriptedUi::TScript ui;
    ui.Answer([](QDialog& d) {
        auto& dialog = dynamic_cast<PVirtualScreen::TVirtualScreenPropertyDialog&>(d);
        auto titles = [](QTabWidget* pages) {
            QStringList t;
            for (int i = 0; i < pages->count(); ++i)
                t << pages->tabText(i);
            return t.join("|");
        };
        EXPECT_EQ(titles(dialog.Pages), "Вид|Данные|Переменная");
        QTabWidget* view = dialog.ViewPages;
        EXPECT_EQ(titles(view), "Общие|Бордюр|Навигатор|Вид");
        EXPECT_TRUE(dialog.Pages->widget(0)->isAncestorOf(view));
        // Each control on its own page, none of them on another.
        const std::vector<std::pair<int, QWidget*>> placed = {{0, dialog.AutoSizeCheck},  {1, dialog.BorderButtons[2]},
                                                              {1, dialog.BevelWidthEdit}, {2, dialog.NavigatorCheck},
                                                              {2, dialog.HintEdit},       {3, dialog.Sample},
                                                              {3, dialog.DesignList},     {3, dialog.Swatch}};
        for (const auto& [page, control] : placed)
            for (int i = 0; i < view->count(); ++i)
                EXPECT_EQ(view->widget(i)->isAncestorOf(control), i == page) << page << " " << i;
        // The sample follows a change made on another page.
        view->setCurrentIndex(2);
        dialog.AtTopCheck->setChecked(false);
        EXPECT_FALSE(dialog.Sample->Tabs->Look().AtTop);
        return false;
    });
    EXPECT_FALSE(screen.EditProperties(nullptr));
}

TEST_F(VirtualScreenTest, DitheredStripSoftTopAndTheNavigatorFontChangeTheLook)
{
    TElementCreateInfo design;
    design.Design = 1;
    TVirtualScreenElement screen(nullptr, design, Canvas::Rect(0, 0, 200, 100), {0, 0}, {200, 100});
    OVirtualScreen::TVScreenPropertyClass& p = screen.Props();
    p.BorderType = OVirtualScreen::vbNone;
    p.Navigator.Color = 0x0000FF;
    p.Navigator.LeftMargin = 0;
    p.Font.Style = Canvas::fsBold | Canvas::fsItalic;
    p.Font.Color = 0x00FF00;
    p.Font.SetSize(12);
    struct Row {
        uint8_t Dithered, SoftTop;
    };
    for (const Row& row : {Row{1, 1}, Row{0, 0}}) {
        SCOPED_TRACE(int(row.Dithered));
        p.Navigator.Dithered = row.Dithered;
        p.Navigator.SoftTop = row.SoftTop;
        screen.ApplyProperties();
        OVirtualScreen::TScreenControl& c = *screen.Control();
        const QImage img = c.grab().toImage();
        // Right of the last tab the strip shows its background.
        const QRect strip = c.Tabs->geometry();
        const int x = strip.right() - 4, y = strip.center().y();
        const std::set<QRgb> seen = {img.pixel(x, y), img.pixel(x + 1, y), img.pixel(x, y + 1)};
        const std::set<QRgb> expected =
            row.Dithered ? std::set<QRgb>{qRgb(255, 0, 0), qRgb(255, 255, 255)} : std::set<QRgb>{qRgb(255, 0, 0)};
        EXPECT_EQ(seen, expected) << "the navigator's colour $0000FF, dithered with white";
        // The first tab's top edge: a light line when soft, a black one when sharp.
        const QRect tab = c.Tabs->TabRect(1).translated(strip.topLeft());
        const QColor top = img.pixelColor(tab.center().x(), tab.top());
        EXPECT_EQ(top, row.SoftTop ? QColor(0xC0, 0xC0, 0xC0) : QColor(0, 0, 0));
        // The font keeps its style and its colour.
        EXPECT_TRUE(c.Tabs->font().bold());
        EXPECT_TRUE(c.Tabs->font().italic());
        int green = 0;
        for (int yy = tab.top(); yy <= tab.bottom(); ++yy)
            for (int xx = tab.left(); xx <= tab.right(); ++xx)
                green += img.pixelColor(xx, yy) == QColor(0, 255, 0);
        EXPECT_GT(green, 5) << "the tab's text in the font's colour";
    }
}

TEST_F(VirtualScreenTest, DesignItemsShowTheirColourAndADoubleClickEditsIt)
{
    TElementCreateInfo design;
    design.Design = 1;
    TVirtualScreenElement screen(nullptr, design, Canvas::Rect(10, 10, 170, 110), {10, 10}, {170, 110});
    screen.Props().Navigator.Color = 0x123456;
    screen.Props().Font.Style = Canvas::fsItalic;
    screen.Props().Font.Color = 0x0000FF;
    ScriptedUi::TScript ui;
    ui.Answer([&ui](QDialog& d) {
        auto& dialog = dynamic_cast<PVirtualScreen::TVirtualScreenPropertyDialog&>(d);
        QListWidget* list = dialog.DesignList;
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        EXPECT_EQ(items.join("|"),
                  "Фон элемента|Фон навигатора|Шрифт навигатора|Цвет выделенной закладки|Цвет не "
                  "выделенной закладки");
        list->setCurrentRow(PVirtualScreen::TVirtualScreenPropertyDialog::diNavigator);
        EXPECT_EQ(dialog.Swatch->grab().toImage().pixelColor(45, 20), QColor(0x56, 0x34, 0x12));

        // A double click on a colour: the colour dialog, its choice in the sample's tabs.
        ui.Drive([](QWidget* w) {
            auto* colours = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(colours, nullptr);
            colours->setCurrentColor(QColor(0, 0, 255));
            colours->accept();
        });
        QListWidgetItem* selected = list->item(PVirtualScreen::TVirtualScreenPropertyDialog::diSelected);
        emit list->itemDoubleClicked(selected);
        EXPECT_EQ(dialog.Props.Navigator.SelectedColor, 0xFF0000);
        EXPECT_EQ(dialog.Swatch->grab().toImage().pixelColor(45, 20), QColor(0, 0, 255));
        const QImage sample = dialog.Sample->grab().toImage();
        const QRect first = dialog.Sample->Tabs->TabRect(0).translated(dialog.Sample->Tabs->pos());
        EXPECT_EQ(sample.pixelColor(first.right() - 3, first.center().y()), QColor(0, 0, 255))
            << "the selected tab of the sample";

        // The font item: the font pick; the chosen style keeps the colour.
        ui.Drive([](QWidget* w) {
            auto* pick = dynamic_cast<FontPick::TFontPickDialog*>(w);
            ASSERT_NE(pick, nullptr);
            QFont f(pick->Fonts->currentFont().family(), 10);
            f.setBold(true);
            pick->Fonts->setCurrentFont(f);
            pick->accept();
        });
        emit list->itemDoubleClicked(list->item(PVirtualScreen::TVirtualScreenPropertyDialog::diFont));
        EXPECT_EQ(dialog.Props.Font.Style, Canvas::fsBold);
        EXPECT_EQ(dialog.Props.Font.Color, 0x0000FF);
        EXPECT_TRUE(dialog.Sample->Tabs->font().bold());
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    });
    const bool accepted = screen.EditProperties(nullptr);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(screen.Props().Navigator.SelectedColor, 0xFF0000);
    EXPECT_EQ(screen.Props().Navigator.Color, 0x123456);
    EXPECT_EQ(screen.Props().Font.Style, Canvas::fsBold);
    EXPECT_TRUE(screen.Control()->Tabs->font().bold());
}

}  // namespace
