// The live trend window and its settings dialog on the offscreen platform, over a small
// project whose values are written through the core's connector.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/canvas/Bitmap.h"
#include "platform/data/IniText.h"
#include "testing/ClippedTexts.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"
#include "trends/chart/GradientUtils.h"
#include "trends/live/ChartSettingsForm.h"
#include "trends/live/KVChartScanerForm.h"

namespace {

using KVChartScanerForm::TKVChartScaner;

const char* const kTags =
    "id;name;description;min;max\n"
    "1;TankLevel;Уровень;0;100\n"
    "2;PumpSpeed;Скорость;0;1500\n"
    "3;Setpoint;Уставка;0;100\n";

class TLiveTrend : public ::testing::Test {
protected:
    void SetUp() override { Project.Load(kTags); }

    // A service text naming the tags, with one change on top of the defaults.
    static std::string Text(std::initializer_list<const char*> tags,
                            const std::function<void(PKVChart::TKVChartProperty&)>& change = {})
    {
        PKVChart::TKVChartProperty p;
        for (const char* tag : tags)
            p.Series().AddSeries(tag);
        if (change)
            change(p);
        return "[Window Settings]\r\nCaption=Насосная\r\n\r\n" + p.GetSettingsText();
    }

    TempProject::TTempProject Project;
};

TEST_F(TLiveTrend, HistoryAndLiveValuesBecomePoints)
{
    // Three changes a second apart, ten seconds ago.
    const DateTime::TTimeStamp start = DateTime::DateTimeToTimeStamp(DateTime::Now() - 10.0 / 86400);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CNApi::SetByIndex(0, 10.f * (i + 1), start.Time + 1000 * i, start.Date));
    TKVChartScaner window(nullptr, Text({"TankLevel", "PumpSpeed"}));
    EXPECT_EQ(window.windowTitle(), "Насосная");
    KV_Series::TKVSeriesManager& m = window.Property().Series();
    ASSERT_EQ(m.Count(), 2);
    KV_Series::TKVSeries* level = m.FindByName("TankLevel");
    EXPECT_GT(level->Id, CNApi::kInternalIdBase - 1) << "bound to the connector's id";
    const int32_t before = level->Count();
    EXPECT_GE(before, 3) << "the kept history is loaded";
    EXPECT_EQ(level->Item(0).Value, 30);

    ASSERT_TRUE(CNApi::SetByIndex(0, 55.5f, 0, 0));
    ASSERT_EQ(level->Count(), before + 1) << "the notice arrived as a window message";
    EXPECT_FLOAT_EQ(level->Item(0).Value, 55.5f);
    ASSERT_TRUE(CNApi::SetByIndex(2, 7, 0, 0));
    EXPECT_EQ(m.PointCount(), before + 1 + m.FindByName("PumpSpeed")->Count()) << "an unshown tag adds nothing";

    // The same time stamp twice, and an id of no series.
    CoreRecords::TTagValueEntry entry{level->Id, 1.f, 0.f, 0, 0};
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now() + 1);
    entry.Time = stamp.Time;
    entry.Date = stamp.Date;
    window.ValueChanged(entry);
    window.ValueChanged(entry);
    EXPECT_EQ(level->Count(), before + 2);
    entry.Id = 999999;
    window.ValueChanged(entry);
    EXPECT_EQ(m.PointCount(), before + 2 + m.FindByName("PumpSpeed")->Count());

    window.RefreshStatus();
    EXPECT_TRUE(window.StatusText(0).startsWith("Данные загружены за период с "));
    EXPECT_EQ(window.StatusText(1).toLongLong(), m.PointCount());
}

TEST_F(TLiveTrend, ClosingTheWindowEndsTheNotices)
{
    int32_t before = 0;
    {
        TKVChartScaner window(nullptr, Text({"TankLevel"}));
        before = window.Property().Series().GetSeries(0)->Count();
    }
    // The window is gone: a change must not reach it.
    EXPECT_TRUE(CNApi::SetByIndex(0, 42, 0, 0));
    EXPECT_GE(before, 0);
}

TEST_F(TLiveTrend, ControlsChangeTheLook)
{
    TKVChartScaner window(nullptr, Text({"TankLevel", "PumpSpeed"}, [](auto& p) { p.FShowLastSec = 90; }));
    PKVChart::TKVChartProperty& p = window.Property();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(window.WindowButton(i)->isChecked()) << "90 s has no button";
    EXPECT_TRUE(window.StepDownButton()->isChecked());

    window.WindowButton(2)->click();
    EXPECT_EQ(p.FShowLastSec, 120);
    EXPECT_TRUE(window.WindowButton(2)->isChecked());
    EXPECT_FALSE(window.WindowButton(0)->isChecked());
    window.StepUpButton()->click();
    EXPECT_EQ(p.FChartDrawStyle, 2);
    EXPECT_FALSE(window.StepDownButton()->isChecked());
    window.MainGridBox()->click();
    EXPECT_FALSE(p.FDrawGrid);
    window.XGridEdit()->setValue(4);
    EXPECT_EQ(p.FFrequencyXAxis, 4);
    window.StopDrawingBox()->click();
    EXPECT_TRUE(p.StopDrawing);

    // The second row: unchecking hides its series; the colour box recolours it.
    QTreeWidgetItem* row = window.TagList()->topLevelItem(1);
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Unchecked);
    KV_Series::TKVSeries* speed = p.Series().FindByName("PumpSpeed");
    EXPECT_FALSE(speed->Enabled);
    EXPECT_EQ(window.TagList()->currentItem(), row);
    window.ColorBox()->setCurrentIndex(window.ColorBox()->findData(Canvas::clGreen));
    EXPECT_EQ(speed->Color, Canvas::clGreen);
    window.WidthBox()->setValue(3);
    EXPECT_EQ(speed->Width, 3);
    EXPECT_EQ(p.Series().FindByName("TankLevel")->Width, 1);
}

TEST_F(TLiveTrend, TheWindowShowsEveryCaptionWhole)
{
    TKVChartScaner window(nullptr, Text({"TankLevel", "PumpSpeed"}));
    window.show();
    EXPECT_EQ(window.TagList()->height(), 111);
    EXPECT_EQ(window.TagList()->geometry().bottom() + 1, window.height() - 22) << "above the status bar";
    EXPECT_EQ(ClippedTexts::Find(window), std::vector<std::string>{});
}

TEST_F(TLiveTrend, ABrokenTextRunsWithTheDefaultChart)
{
    TKVChartScaner window(nullptr, "[CHART]\r\nFYScalingMode=9\r\n");
    EXPECT_EQ(window.windowTitle(), "График...");
    EXPECT_EQ(window.Property().Series().Count(), 0);
    window.RefreshStatus();
    EXPECT_EQ(window.StatusText(0), "Данные отсутстуют");
}

// ---- the settings dialog --------------------------------------------------------------

TEST_F(TLiveTrend, SettingsWriteTheCaptionAndTheChart)
{
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    ASSERT_TRUE(dialog.LoadSettings(Text({"TankLevel"}, [](auto& p) {
        p.FGradientBkGnd = false;
        p.FTileBackGround = false;
        p.FShowLastSec = 45;
        p.FLegendPosition = 5;
    })));
    EXPECT_EQ(dialog.FormCaptionEdit()->text(), "Насосная");
    EXPECT_EQ(dialog.ShowLastSecBox()->currentText(), "30");
    EXPECT_EQ(dialog.LegendPositionBox()->currentText(), "Сверху по центу");
    dialog.LegendPositionBox()->setCurrentIndex(5);
    emit dialog.LegendPositionBox()->activated(5);
    dialog.FormCaptionEdit()->setText("Новый");

    IniText::TIniText ini;
    ini.SetText(dialog.BuildText());
    EXPECT_EQ(ini.ReadString("Window Settings", "Caption", ""), "Новый");
    EXPECT_EQ(ini.ReadInteger("CHART", "FShowLastSec", 0), 30);
    EXPECT_TRUE(ini.ReadBool("BACKGROUND", "FTileBackGround", false)) << "a plain colour comes back as tiling";
    EXPECT_EQ(ini.ReadInteger("LEGEND", "FLegendPosition", -1), 6) << "item 5 is the right centre";
    EXPECT_EQ(ini.ReadInteger("Series Count", "Count", 0), 1);
    EXPECT_EQ(dialog.Property().Series().GetSeries(0)->Count(), 61) << "preview data";
}

// The boxes of the axes and scales and the border widths each set their own side.
TEST_F(TLiveTrend, SettingsSideControlsSetTheirOwnSide)
{
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    ASSERT_TRUE(dialog.LoadSettings(Text({"TankLevel"})));
    PKVChart::TKVChartProperty& p = dialog.Property();
    const struct {
        const char* Box;
        bool* Field;
    } boxes[] = {{"Левая ось ( Ось Х )", &p.FLeftAxis},    {"Правая ось ( Ось Х )", &p.FRightAxis},
                 {"Нижняя ось ( Ось Y )", &p.FBottomAxis}, {"Верхняя Ось ( Ось Y )", &p.FTopAxis},
                 {"Верхняя шкала", &p.FDrawTopRank},       {"Нижняя шкала", &p.FDrawBottomRank},
                 {"Правая шкала ", &p.FDrawRightRank},     {"Левая шкала", &p.FDrawLeftRank}};
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.Box);
        QCheckBox* box = nullptr;
        for (QCheckBox* b : dialog.findChildren<QCheckBox*>())
            if (b->text() == QString::fromUtf8(row.Box))
                box = b;
        ASSERT_NE(box, nullptr);
        const bool before = *row.Field;
        box->click();
        EXPECT_EQ(*row.Field, !before);
    }

    QGroupBox* borders = nullptr;
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        if (g->title() == "Ширина бордюров")
            borders = g;
    ASSERT_NE(borders, nullptr);
    const QList<QSpinBox*> widths = borders->findChildren<QSpinBox*>();
    ASSERT_EQ(widths.size(), 4);
    const int32_t* sides[] = {&p.FBorderLeftWidth, &p.FBorderRightWidth, &p.FBorderTopWidth, &p.FBorderBottomtWidth};
    for (int i = 0; i < 4; ++i) {
        widths[i]->setValue(20 + i);
        EXPECT_EQ(*sides[i], 20 + i) << "border " << i;
    }
}

TEST_F(TLiveTrend, SettingsHelpTextsAreWhole)
{
    // The Part's words; "\n" where it breaks a line (CR LF or CR alone).
    const char* const texts[] = {
        "Данное окно позволяем вам настроить весь функционал расширения KovaltrimaChart.\n\nНа правой панели "
        "отображается внешний вид настраиваемого компонента согласно установленному набору свойств, для более удобной "
        "работы с расширением.",
        "Данная вкладка позволяет настроить фон подложки\nОбласть непосредственно под самим графиком может быть "
        "настроена отдельно на вкладке \"График\"",
        "Данная вкладка позволяет настроить параметры осей и сетки графика.\nВ частности, возможно настроить толщину и "
        "цвет самих осей, возможно управлять наличием и цветом основной и вспомогательной сеток, а также их частотами "
        "по обоим координатным осям.",
        "Данная вкладка позволяет настроить внешний вид шкал графика.\nВыбирая соответствующие флаги, можно "
        "устанавливать или убирать те или иные шкалы.\nВсе вносимые изменения будут отражены на макете слева",
        "Данная вкладка позволяет настроить заливку области непосредственно под графиком.\nГрафик может быть залит "
        "монохромным цветом либо градиентной заливкой, в зависимости от выбранных пунктов. В случае если ни один из "
        "пунктов не выбран, фон под графиком будет прозрачным.",
        "Данная вкладка позволяет настроить характеристики таймера контроля данных.\nТаймер контролирует частоту "
        "обновления данных в сериях. Если новых данных не поступало дольше, чем заданное время, он автоматически "
        "продублирует последнее значение Y сместив его на величину инкремента по оси Х",
        "Данная вкладка позволяет настроить контролируемые теги.\nДобавляя новые переменные необходимо учитывать, что "
        "имя переменной должно быть уникальным. Не допускается использование двух одинаковых имён одновременно. В поле "
        "\"Заголовок\" можно ввести текст, который будет отображён в легенде.",
        "Данная вкладка позволяет настроить параметры легенды.\n\nПараметры расположения легенды могут быть также "
        "изменены в любой момент во время работы расширения.Здесь настраивается только расположение по умолчанию",
        "Данная вкладка позволяет настроить надписи над графиком и в заголовке окна.\n\nЕсли в поле \"Заголовок "
        "графика\" оставить пустую строку, место под заголовок предусмотрено не будет",
        "Данная вкладка позволяет настроить ширину бордюров с каждой стороны графика и параметрыперекрестия при "
        "нажатии мышкой над графиком\nСтороны у которых отображаются шкалы игнорируют параметры настройки бордюров",
        "Данная вкладка позволяет настроить параметры шкал графика.\nЕсли ось Y - это относительные значения, то "
        "каждое последующее значение будет определятся в процентном отношении от номинала. Номинальное значение "
        "указывается в редакторе технологических данных",
    };
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    for (int i = 0; i < ChartSettingsForm::kHelpLabels; ++i) {
        SCOPED_TRACE(i);
        const auto* label = dialog.findChild<QLabel*>(QString("InfoLabel_%1").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), texts[i]);
    }
}

// The header strip: a picture left of the help text, on the gradient (style 2, colours
// E6DED9, FFFFFF, E6DED9, FFFFFF) that shows around it and across the strip.
TEST_F(TLiveTrend, SettingsHeaderIsAPictureOnAPaintedGradient)
{
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    dialog.show();
    const auto* picture = dialog.findChild<QLabel*>("HeaderPicture");
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->pixmap().isNull());
    const QRect at = picture->geometry();
    EXPECT_LT(at.bottom(), 71) << "inside the header strip";
    EXPECT_LT(at.right(), dialog.findChild<QLabel*>("InfoLabel_0")->geometry().left()) << "left of the help text";

    Bitmap::TBitmap gradient(dialog.width(), 71);
    const Canvas::TColor colours[] = {0xE6DED9, 0xFFFFFF, 0xE6DED9, 0xFFFFFF};
    GradientUtils::PaintGradientBitmap(Canvas::Rect(0, 0, gradient.Width(), gradient.Height()), 2, colours, &gradient);
    const QImage shown = dialog.grab().toImage();
    const QImage image = picture->pixmap().toImage();
    int opaque = 0, clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor own = image.pixelColor(x, y);
            const QColor seen = shown.pixelColor(at.left() + x, at.top() + y);
            if (own.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(seen, own) << x << "," << y;
            } else if (own.alpha() == 0) {
                ++clear;
                EXPECT_EQ(seen, Canvas::ToQColor(gradient.PixelColor(at.left() + x, at.top() + y))) << x << "," << y;
            }
        }
    EXPECT_GT(opaque, image.width() * image.height() / 2) << "a picture, not an empty frame";
    EXPECT_GT(clear, 0) << "the gradient shows around it";
    EXPECT_EQ(shown.pixelColor(300, 70), Canvas::ToQColor(gradient.PixelColor(300, 70)));
}

TEST_F(TLiveTrend, SettingsPagesShowEveryCaptionWhole)
{
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    dialog.LoadSettings(Text({"TankLevel"}));
    dialog.show();
    EXPECT_EQ(ClippedTexts::Find(dialog), std::vector<std::string>{}) << "header";
    // Every page and inner page in turn.
    std::function<void(QTabWidget*)> walk = [&](QTabWidget* tabs) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            SCOPED_TRACE(tabs->tabText(i).toStdString());
            if (auto* inner = qobject_cast<QTabWidget*>(tabs->widget(i))) {
                walk(inner);
                continue;
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(ClippedTexts::Find(*tabs->widget(i)), std::vector<std::string>{});
            for (QSpinBox* spin : tabs->widget(i)->findChildren<QSpinBox*>())
                EXPECT_GE(spin->height(), spin->minimumSizeHint().height()) << spin->value();
        }
    };
    walk(dialog.Pages());
    // The tab captions fit without scroll buttons.
    EXPECT_LE(dialog.Pages()->tabBar()->sizeHint().width(), dialog.Pages()->width());
}

// The series' fields stand in their two groups; the seconds' edit stands between its two
// labels.
TEST_F(TLiveTrend, SettingsGroupTheSeriesFieldsAndFrameTheSecondsEdit)
{
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    dialog.show();
    auto group = [&dialog](QWidget* field) {
        for (QWidget* w = field->parentWidget(); w; w = w->parentWidget())
            if (auto* box = qobject_cast<QGroupBox*>(w))
                return box->title().toStdString();
        return std::string();
    };
    EXPECT_EQ(group(dialog.SeriesNameEdit()), "Общая информация о серии");
    EXPECT_EQ(group(dialog.SeriesIdEdit()), "Общая информация о серии");
    EXPECT_EQ(group(dialog.SeriesCaptionEdit()), "Общая информация о серии");
    EXPECT_EQ(group(dialog.SeriesEnableBox()), "Внешний вид серии");
    EXPECT_EQ(group(dialog.SeriesEnableBox()->parentWidget()), "Параметры графиков");

    QComboBox* seconds = dialog.ShowLastSecBox();
    const QLabel* before = nullptr;
    const QLabel* after = nullptr;
    for (const QLabel* label : seconds->parentWidget()->findChildren<QLabel*>()) {
        if (label->text() == "Показывать последние:")
            before = label;
        if (label->text() == "сек.")
            after = label;
    }
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // Its page and inner page shown.
    for (QWidget* w = seconds; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
            tabs->setCurrentWidget(w);
    QCoreApplication::processEvents();
    EXPECT_LE(before->geometry().right(), seconds->geometry().left());
    EXPECT_GE(after->geometry().left(), seconds->geometry().right());
}

TEST_F(TLiveTrend, SettingsFillControlsFollowTheirModes)
{
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    ASSERT_TRUE(dialog.LoadSettings(Text({"TankLevel"}, [](auto& p) {
        p.FGradientBkGnd = true;
        p.FChartBkGndTransparent = false;
        p.FGradientChart = true;
    })));
    EXPECT_TRUE(dialog.BkGndSecondColour()->isEnabled());
    dialog.GradientBkGndBox()->click();
    EXPECT_FALSE(dialog.BkGndSecondColour()->isEnabled());
    EXPECT_FALSE(dialog.GradDirectionBox()->isEnabled());
    dialog.GradientBkGndBox()->click();
    EXPECT_TRUE(dialog.BkGndSecondColour()->isEnabled());

    EXPECT_TRUE(dialog.ChartColourButton(0)->isEnabled());
    EXPECT_TRUE(dialog.ChartColourButton(1)->isEnabled());
    dialog.ChartFillModeBox()->setCurrentIndex(1);
    emit dialog.ChartFillModeBox()->activated(1);
    EXPECT_TRUE(dialog.Property().FChartBkGndTransparent);
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.ChartColourButton(0), dialog.ChartColourButton(1),
                                                      dialog.ChartGradDirectionBox(), dialog.GradientChartBox()})
        EXPECT_FALSE(w->isEnabled());
    dialog.ChartFillModeBox()->setCurrentIndex(0);
    emit dialog.ChartFillModeBox()->activated(0);
    EXPECT_TRUE(dialog.ChartColourButton(0)->isEnabled());
    EXPECT_TRUE(dialog.ChartColourButton(1)->isEnabled());
    dialog.GradientChartBox()->click();
    EXPECT_TRUE(dialog.ChartColourButton(0)->isEnabled());
    EXPECT_FALSE(dialog.ChartColourButton(1)->isEnabled());
    EXPECT_FALSE(dialog.ChartGradDirectionBox()->isEnabled());

    // A text with a transparent plot opens with the plot colours locked.
    ChartSettingsForm::TKVChartSettings transparent(nullptr);
    ASSERT_TRUE(transparent.LoadSettings(Text({"TankLevel"}, [](auto& p) { p.FChartBkGndTransparent = true; })));
    EXPECT_FALSE(transparent.ChartColourButton(0)->isEnabled());
    EXPECT_FALSE(transparent.ChartColourButton(1)->isEnabled());
}

TEST_F(TLiveTrend, SettingsAddAndDeleteSeries)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    MsgBoxes::ClearLog();
    ChartSettingsForm::TKVChartSettings dialog(nullptr);
    picks.QueuePick(HostUi::TPick::Tags, std::string("PumpSpeed"));
    dialog.AddSeries();
    EXPECT_EQ(picks.LastPickOwner(), &dialog) << "the picker shows over the form";
    ASSERT_EQ(dialog.SeriesList()->count(), 1);
    EXPECT_EQ(dialog.SeriesNameEdit()->text(), "PumpSpeed");
    EXPECT_EQ(dialog.SeriesCaptionEdit()->text(), "Скорость");
    EXPECT_EQ(dialog.SeriesIdEdit()->text(), "2");

    picks.QueuePick(HostUi::TPick::Tags, std::string("PumpSpeed"));
    dialog.AddSeries();
    ASSERT_FALSE(MsgBoxes::Log().empty());
    EXPECT_EQ(MsgBoxes::Log().back().Text, "Error series name. Name must be unique.");
    EXPECT_EQ(picks.LastBoxOwner(), &dialog);
    picks.QueuePick(HostUi::TPick::Tags, std::nullopt);
    dialog.AddSeries();
    EXPECT_EQ(dialog.SeriesList()->count(), 1);

    dialog.DeleteSeries();
    EXPECT_EQ(dialog.SeriesList()->count(), 0);
    EXPECT_EQ(dialog.SeriesNameEdit()->text(), "");
    EXPECT_EQ(dialog.SeriesIdEdit()->text(), "");
    EXPECT_FALSE(dialog.SeriesEnableBox()->isChecked());
    EXPECT_EQ(dialog.Property().Series().Count(), 0);
    dialog.DeleteSeries();  // nothing left: nothing happens
}

TEST(LegendItems, FiveAndSixMapCrosswise)
{
    const int expected[] = {0, 1, 2, 3, 4, 6, 5, 7};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ChartSettingsForm::LegendPositionOfItem(i), expected[i]);
        EXPECT_EQ(ChartSettingsForm::LegendItemOfPosition(expected[i]), i);
    }
}

}  // namespace
