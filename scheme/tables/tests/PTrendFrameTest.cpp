// The chart property dialog on the offscreen platform, driven through its controls.
#include <gtest/gtest.h>

#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "scheme/tables/OTrendManager.h"
#include "scheme/tables/PTrendFrame.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace PTrendFrame;

template <class T>
T* Find(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class TrendDialogTest : public FrameTest::TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Chart::TChart chart;
        OTrendManager::MakeDesignChart(chart);
        ChartProps::InitChartProperties(&chart, Record);
    }
    // Runs the dialog with the steps; answers as the steps say.
    bool Run(const std::function<bool(TTrendPropertyDialog&)>& steps)
    {
        Ui.Answer<TTrendPropertyDialog>(steps);
        return ShowChartProperties(nullptr, Record);
    }
    ChartProps::TChartProperties Record;
    ScriptedUi::TScript Ui;
};

}  // namespace

TEST_F(TrendDialogTest, PagesAndPensAsTheUserSeesThem)
{
    Run([](TTrendPropertyDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Свойства элемента...");
        std::vector<std::string> pages;
        for (int i = 0; i < d.Pages->count(); ++i)
            pages.push_back(d.Pages->tabText(i).toStdString());
        EXPECT_EQ(pages, (std::vector<std::string>{"Общие", "Абсцисса", "Ордината", "3D", "Управление", "Графики"}));
        EXPECT_EQ(d.SeriesComboBox->count(), 8);
        EXPECT_EQ(d.SeriesComboBox->itemText(7).toStdString(), "Восьмая серия данных");
        EXPECT_EQ(d.findChildren<QPushButton*>().size() > 6, true);
        int fonts = 0;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            fonts += b->text() == QString::fromUtf8("Шрифт");
        EXPECT_EQ(fonts, 6);
        EXPECT_EQ(Find<QLineEdit>(d, "Title_Text_Edit")->text().toStdString(), "Заголовок");
        EXPECT_EQ(Find<QSpinBox>(d, "Interval_SpinEdit")->value(), 210);
        EXPECT_EQ(Find<QSpinBox>(d, "LeftAxis_Maximum_SpinEdit")->value(), 100);
        return false;
    });
}

TEST_F(TrendDialogTest, SwitchingPensKeepsTheEditsOfEachAndOkStoresThem)
{
    ASSERT_TRUE(Run([](TTrendPropertyDialog& d) {
        d.TagNameEdit->setText("  Level  ");
        Find<QCheckBox>(d, "Series_Active_CheckBox")->setChecked(true);
        Find<QCheckBox>(d, "Series_Marks_Frame_Visible_CheckBox")->setChecked(false);
        d.SeriesComboBox->setCurrentIndex(7);
        EXPECT_EQ(d.TagNameEdit->text().toStdString(), "");
        d.TagNameEdit->setText("Неизвестный");
        EXPECT_EQ(d.TagDescription->text().toStdString(), "");  // unknown to the directory
        Find<QSpinBox>(d, "Series_LinePen_Width_SpinEdit")->setValue(4);
        d.SeriesComboBox->setCurrentIndex(0);
        EXPECT_EQ(d.TagNameEdit->text().toStdString(), "Level");
        EXPECT_TRUE(Find<QCheckBox>(d, "Series_Active_CheckBox")->isChecked());
        Find<QSpinBox>(d, "Interval_SpinEdit")->setValue(3600);
        Find<QCheckBox>(d, "View3D_CheckBox")->setChecked(true);
        Find<QSpinBox>(d, "LeftAxis_Minimum_SpinEdit")->setValue(-20);
        return true;
    }));
    const ChartProps::TChartRecord& r = Record.Rec;
    EXPECT_EQ(ChartProps::TextOf(r.Pens[0].TagName), "Level");
    EXPECT_EQ(r.Pens[0].Active, 1);
    EXPECT_EQ(r.Pens[0].MarksFrameVisible, 0);
    EXPECT_EQ(ChartProps::TextOf(r.Pens[7].TagName), "Неизвестный");
    EXPECT_EQ(r.Pens[7].LineWidth, 4);
    EXPECT_EQ(r.Interval, 3600);
    EXPECT_EQ(r.View3D, 1);
    EXPECT_EQ(r.LeftMinimum, -20.0f);
    EXPECT_EQ(r.LeftMaximum, 100.0f);

    // Reopened: the marker frame shows unchecked.
    Run([](TTrendPropertyDialog& d) {
        EXPECT_FALSE(Find<QCheckBox>(d, "Series_Marks_Frame_Visible_CheckBox")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(d, "Series_Marks_Frame_SmallDots_CheckBox") != nullptr);
        return false;
    });
}

TEST_F(TrendDialogTest, CancelLeavesTheRecordUntouched)
{
    const ChartProps::TChartRecord before = Record.Rec;
    EXPECT_FALSE(Run([](TTrendPropertyDialog& d) {
        d.TagNameEdit->setText("Level");
        Find<QSpinBox>(d, "Interval_SpinEdit")->setValue(99);
        d.Fonts[ChartProps::fnTitle].Name = "Other";
        return false;
    }));
    EXPECT_EQ(std::memcmp(&before, &Record.Rec, sizeof before), 0);
    EXPECT_NE(Record.Fonts[ChartProps::fnTitle].Name, "Other");
}

TEST_F(TrendDialogTest, FontsAndPictureGoIntoTheRecord)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(Run([&](TTrendPropertyDialog& d) {
        d.Fonts[ChartProps::fnBottomTitle].Name = "Arial";
        d.SetPicture(picture);
        return true;
    }));
    EXPECT_EQ(Record.Fonts[ChartProps::fnBottomTitle].Name, "Arial");
    EXPECT_EQ(Record.Picture.Width(), 4);
    EXPECT_EQ(Record.Rec.PicturePresent, 1);
    ASSERT_TRUE(Run([](TTrendPropertyDialog& d) {
        d.OnClearPicture();
        return true;
    }));
    EXPECT_TRUE(Record.Picture.Empty());
}
