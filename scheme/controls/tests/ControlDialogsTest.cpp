// The property dialogs of the slider family and the speed button, offscreen: what "Да"
// copies back, the condition check, "Отмена", the frame browser, loading the glyph strip
// and the controls that depend on each other.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "platform/data/IniText.h"
#include "platform/format/Locale.h"
#include "scheme/controls/PKnob.h"
#include "scheme/controls/PSlider.h"
#include "scheme/controls/PSpeedButton.h"
#include "scheme/controls/PSwitchSlider.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/YesNoDlg.h"
#include "scheme/frame/valuetables/CountDlg.h"
#include "scheme/frame/valuetables/StripChooser.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TempProject.h"

namespace {

constexpr const char* kTags = "id;name;value;min;max\n10;Level;5;0;100\n11;Flow;1;0;10\n";

QStringList PageTitles(const QTabWidget* pages)
{
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    return titles;
}

class ControlDialogs : public ::testing::Test {
protected:
    void SetUp() override { Project.Load(kTags); }
    void TearDown() override { ActnData::SetAskYesNo(nullptr); }
    TempProject::TTempProject Project;
    ScriptedUi::TScript Ui;
};

TEST_F(ControlDialogs, SliderDialogCopiesBackOnYes)
{
    OSlider::TSliderProperty set;
    VarBase::TBaseVarList tags;
    tags.SetMaxCount(1);
    tags.AddByName("Level");
    Ui.Drive([](QWidget* w) {
        auto* d = dynamic_cast<PSlider::TSliderPropertyDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle().toStdString(), "Свойства элемента \"Слайдер\"...");
        EXPECT_EQ(PageTitles(d->Pages).join(',').toStdString(),
                  "Общие,Глиф,Указатель,Шкала,Маркера,Управление,Переменная");
        EXPECT_EQ(d->TagEdit->text(), "Level");
        d->HintEdit->setText("Уставка уровня");
        d->RangeBox->setCurrentIndex(2);
        d->OrientationBox->setCurrentIndex(1);
        d->ConditionEditor->SetText("Flow > 5");
        d->TagEdit->setText("  Flow ");
        d->OkButton->click();
    });
    ASSERT_TRUE(PSlider::ExecuteSliderDialog(nullptr, set, tags));
    EXPECT_EQ(set.Hint, "Уставка уровня");
    EXPECT_EQ(set.RangeMode, 2);
    EXPECT_EQ(set.Orientation, 1);
    EXPECT_EQ(set.DisabledCondition, "Flow > 5");
    ASSERT_EQ(tags.GetCount(), 1);
    EXPECT_EQ(tags.Item(0)->Name, "Flow");

    // "Отмена" leaves set and tags as they were; an emptied name would have unbound.
    Ui.Drive([](QWidget* w) {
        auto* d = dynamic_cast<PSlider::TSliderPropertyDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->HintEdit->setText("changed");
        d->TagEdit->clear();
        d->CancelButton->click();
    });
    EXPECT_FALSE(PSlider::ExecuteSliderDialog(nullptr, set, tags));
    EXPECT_EQ(set.Hint, "Уставка уровня");
    EXPECT_EQ(tags.GetCount(), 1);
}

TEST_F(ControlDialogs, ConditionWithAnErrorAsksAndNoKeepsTheDialogOpen)
{
    OSlider::TSliderProperty set;
    VarBase::TBaseVarList tags;
    PSlider::TSliderPropertyDialog d(nullptr, set, tags);
    std::vector<std::string> asked;
    int answer = YesNoDlg::mrNo;
    ActnData::SetAskYesNo([&](QWidget*, const std::string& message) {
        asked.push_back(message);
        return answer;
    });
    d.ConditionEditor->SetText("(Level >");
    d.accept();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Код ошибки -7"), std::string::npos) << asked[0];
    EXPECT_EQ(d.result(), QDialog::Rejected) << "No: the dialog stays open";
    answer = 6;  // yes: the faulty text is taken
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(set.DisabledCondition, "(Level >");
    // A sound condition asks nothing.
    asked.clear();
    PSlider::TSliderPropertyDialog good(nullptr, set, tags);
    good.ConditionEditor->SetText("Level > 5");
    good.accept();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(good.result(), QDialog::Accepted);
}

TEST_F(ControlDialogs, FrameBrowserWalksThePictureStrip)
{
    OKnob::TKnobProperty set;
    VarBase::TBaseVarList tags;
    PKnob::TKnobPropertyDialog d(nullptr, set, tags);
    EXPECT_EQ(PageTitles(&*d.Pages).join(',').toStdString(),
              "Общие,Глиф,Индикатор,Шкала,Маркера,Управление,Переменная");
    EXPECT_EQ(d.StateLabel->text().toStdString(), "-----------------");
    QImage strip(30, 10, QImage::Format_RGB32);
    strip.fill(Qt::gray);
    d.TakePicture(strip, 3);
    EXPECT_EQ(d.StateLabel->text().toStdString(), "Состояние 1 из 3");
    EXPECT_FALSE(d.PrevButton->isEnabled());
    EXPECT_TRUE(d.NextButton->isEnabled());
    d.NextButton->click();
    d.NextButton->click();
    EXPECT_EQ(d.StateLabel->text().toStdString(), "Состояние 3 из 3");
    EXPECT_FALSE(d.NextButton->isEnabled());
    d.accept();
    EXPECT_EQ(set.GliphNums, 3);
    EXPECT_EQ(set.BackGroundPicture.size(), QSize(30, 10));
    d.ClearPicture();
    EXPECT_EQ(d.StateLabel->text().toStdString(), "-----------------");
}

// "Загрузить..." on the glyph page goes through the picture chooser, which asks the number
// of frames (at least 1) over the picture before it closes: its OK takes the picture and
// the count; a cancelled question or chooser leaves the strip as it was. The pointer
// picture's "Загрузить..." takes a file without the question.
TEST_F(ControlDialogs, GlyphStripIsLoadedWithTheFramesAskedInTheChooser)
{
    TempDir::TTempDir dir;
    Bitmap::TBitmap three(30, 10);
    three.SaveToFile(dir.Path("three.bmp"));
    Bitmap::TBitmap other(8, 8);
    other.SaveToFile(dir.Path("other.bmp"));
    std::string answer;
    Ui.OnPick(HostUi::TPick::OpenFile, [&](QWidget*, std::string& file) {
        file = answer;
        return !answer.empty();
    });
    int minimum = 0;
    QSize shown;
    // Answers the question with count (0: cancel) and notes what it showed.
    auto question = [this, &minimum, &shown](int count) {
        Ui.Drive([&minimum, &shown, count](QWidget* w) {
            auto* ask = dynamic_cast<CountDlg::TBitmapCountDialog*>(w);
            ASSERT_NE(ask, nullptr);
            minimum = ask->CountSpinEdit->minimum();
            shown = ask->ImageView->pixmap().size();
            ask->CountSpinEdit->setValue(count);
            count > 0 ? ask->accept() : ask->reject();
        });
    };
    OSlider::TSliderProperty set;
    VarBase::TBaseVarList tags;
    PSlider::TSliderPropertyDialog d(nullptr, set, tags);

    answer = dir.Path("three.bmp");
    question(3);
    d.LoadButton->click();
    EXPECT_EQ(Ui.LastPickHint().Title, "Загрузить изображение...");
    EXPECT_EQ(Ui.LastPickHint().Filter, "Bitmaps (*.bmp)");
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(shown, QSize(30, 10));
    EXPECT_EQ(d.StateLabel->text().toStdString(), "Состояние 1 из 3");

    answer = dir.Path("other.bmp");
    question(0);
    d.LoadButton->click();
    EXPECT_EQ(shown, QSize(8, 8));
    EXPECT_EQ(d.StateLabel->text().toStdString(), "Состояние 1 из 3") << "a cancelled question changes nothing";
    answer.clear();
    d.LoadButton->click();
    EXPECT_EQ(d.StateLabel->text().toStdString(), "Состояние 1 из 3") << "a cancelled chooser changes nothing";

    answer = dir.Path("other.bmp");
    d.PointerPicture->LoadButton->click();
    EXPECT_EQ(d.PointerPicture->Picture.size(), QSize(8, 8));
    d.accept();
    EXPECT_EQ(set.GliphNums, 3);
    EXPECT_EQ(set.BackGroundPicture.size(), QSize(30, 10));
    EXPECT_EQ(set.PointerBitmap.size(), QSize(8, 8));
}

TEST_F(ControlDialogs, SwitchDialogKeepsLabelsWithinTheSwitchsLimit)
{
    OSwitchSlider::TSwitchSliderProperty set;
    VarBase::TBaseVarList tags;
    PSwitchSlider::TSwitchSliderPropertyDialog d(nullptr, set, tags);
    EXPECT_EQ(d.windowTitle().toStdString(), "Свойства элемента \"Слайдер-переключатель\"...");
    EXPECT_EQ(d.LabelsEdit->text().toStdString(), "OFF,MAN,AUTO");
    d.LabelsEdit->setText(QString(300, 'x'));
    EXPECT_EQ(d.LabelsEdit->text().size(), 255);
    d.LabelsEdit->setText("РУЧ,АВТ");
    d.ArrowStepEdit->setValue(2);
    d.accept();
    EXPECT_EQ(set.PositionLabels, "РУЧ,АВТ");
    EXPECT_EQ(set.KeyArrowStepSize, 2);
}

// The switch stores its pointer picture only when the set holds one: a new set writes no
// key; after the dialog's OK the set holds the preview's picture, and one cleared there is
// stored as the key with an empty value, which reads back as no pointer picture.
TEST_F(ControlDialogs, SwitchPointerPictureClearedInTheDialogIsStoredEmpty)
{
    const char* const section = OSwitchSlider::kSection;
    OSwitchSlider::TSwitchSliderProperty set;
    IniText::TIniText fresh;
    ASSERT_TRUE(set.SaveToIni(fresh));
    EXPECT_FALSE(fresh.ValueExists(section, "PointerBitmap"));

    set.PointerBitmap = QImage(4, 4, QImage::Format_RGB32);
    set.PointerBitmap.fill(Qt::white);
    VarBase::TBaseVarList tags;
    Ui.Answer<PSwitchSlider::TSwitchSliderPropertyDialog>([](PSwitchSlider::TSwitchSliderPropertyDialog& d) {
        EXPECT_EQ(d.PointerPicture->Picture.size(), QSize(4, 4));
        d.PointerPicture->ClearButton->click();
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(PSwitchSlider::ExecuteSwitchSliderDialog(nullptr, set, tags));
    EXPECT_TRUE(set.PointerBitmap.isNull());
    IniText::TIniText ini;
    ASSERT_TRUE(set.SaveToIni(ini));
    ASSERT_TRUE(ini.ValueExists(section, "PointerBitmap"));
    EXPECT_EQ(ini.ReadString(section, "PointerBitmap", "x"), "");
    OSwitchSlider::TSwitchSliderProperty back;
    ASSERT_TRUE(back.LoadFromIni(ini));
    EXPECT_TRUE(back.PointerBitmap.isNull());
}

TEST_F(ControlDialogs, StepEditsShowTheProjectsDecimalSeparator)
{
    const char saved = Locale::DecimalSeparator();
    for (const char separator : {',', '.'}) {
        SCOPED_TRACE(std::string(1, separator));
        Locale::SetDecimalSeparator(separator);
        OSlider::TSliderProperty set;
        set.KeyArrowStepSize = 0.5;
        VarBase::TBaseVarList tags;
        PSlider::TSliderPropertyDialog d(nullptr, set, tags);
        EXPECT_EQ(d.ArrowStepEdit->text().toStdString(), "0" + std::string(1, separator) + "500");
    }
    Locale::SetDecimalSeparator(saved);
}

TEST_F(ControlDialogs, SpeedButtonDialogSwitchesItsDependentControls)
{
    OSpeedButton::TWinBtnPropertyClass set;
    VarBase::TBaseVarList tags;
    PSpeedButton::TWinButtonProperty d(nullptr, set, tags);
    EXPECT_TRUE(d.CaptionEdit->isEnabled());
    d.NoCaptionBox->setChecked(true);
    EXPECT_FALSE(d.CaptionEdit->isEnabled());
    EXPECT_FALSE(d.CaptionTableButton->isEnabled());
    EXPECT_FALSE(d.OnOffTableButton->isEnabled());
    d.StyleBox->setCurrentIndex(1);
    EXPECT_TRUE(d.OnOffTableButton->isEnabled());
    EXPECT_FALSE(d.StateTableButton->isEnabled());
    d.GlyphCountEdit->setValue(4);
    EXPECT_TRUE(d.StateTableButton->isEnabled());
    EXPECT_EQ(d.BorderBox->itemText(6).toStdString(), "Без бордюра");
    d.BorderBox->setCurrentIndex(6);
    d.AlignCenter->setChecked(true);
    d.accept();
    EXPECT_FALSE(set.CaptionEnabled);
    EXPECT_EQ(set.ButtonStyle, OSpeedButton::bsChecked);
    EXPECT_EQ(set.NumGliphs, 4);
    EXPECT_EQ(set.PredefinedBorders, OSpeedButton::kNoBorders);
    EXPECT_EQ(set.Alligment, OSpeedButton::alCenter);
}

}  // namespace
