// The table's property dialog offscreen: it shows the element's values, OK writes the
// working copies back and Cancel changes nothing; the row commands, the buttons they
// enable, the tag pickers and the link-control tag.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "platform/format/Locale.h"
#include "scheme/tables/PKVGreedDlg.h"
#include "testing/ClippedTexts.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"

namespace {

using KVGreedData::TGreedItem;
using PKVGreedDlg::TKVGreedPropertiesDialog;

class GreedDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load(
            "id;name;value;min;max;wmin;wmax;format;description\n"
            "1;Level;5;0;100;10;90;0.000;Уровень в баке\n"
            "2;Flow;1;0;10;0;10;0;Расход\n"
            "3;Связь;0;0;1;0;1;0;Связь с контроллером\n");
        MsgBoxes::ClearLog();
        Props.ResetForFont(Canvas::TFont{});
        auto row = std::make_unique<TGreedItem>();
        row->TagName = "Level";
        row->comment = "Уровень";
        Rows.Add(std::move(row));
        Tags.SetMaxCount(1);
        Tags.AddByName("Flow");
    }
    // Runs the dialog with the given steps, then OK (or Cancel).
    bool Run(std::function<void(TKVGreedPropertiesDialog&)> steps, bool ok = true)
    {
        Ui.Answer<TKVGreedPropertiesDialog>([steps, ok](TKVGreedPropertiesDialog& d) {
            steps(d);
            (ok ? d.OkBitBtn : d.CancelBitBtn)->click();
            return d.result() == QDialog::Accepted;
        });
        return PKVGreedDlg::ExecuteGreedDialog(nullptr, &Props, &Rows, &Tags);
    }
    TempProject::TTempProject Project;
    ScriptedUi::TScript Ui;
    PKVGreed::TKVGreedProperties Props;
    KVGreedData::TGreedItemsList Rows;
    VarBase::TBaseVarList Tags;
};

TEST_F(GreedDialog, OkWritesBackTheEditedCopiesAndCancelChangesNothing)
{
    auto edit = [](TKVGreedPropertiesDialog& d) {
        // The client area: 542 x 442, wider only where the font at hand needs it for the
        // combos of "Вид" (their own test checks they show whole).
        EXPECT_EQ(d.height(), 442) << "the client area";
        EXPECT_GE(d.width(), 542) << "the client area";
        EXPECT_LE(d.width(), 620) << "the client area";
        EXPECT_FALSE(d.LinkImage->pixmap().isNull()) << "the link page's picture";
        EXPECT_EQ(d.LinkCtrlTagNameEdit->text(), "Flow");
        EXPECT_EQ(d.TagNameEdit->text(), "Level") << "the first row is selected";
        d.CaptionEnabledChkBox->setChecked(false);
        d.InvalidDataEdit->setText("нет");
        d.BaseColorBox->SetSelectedColor(0x123456);
        d.ValueCellBorderCmbBox->setCurrentIndex(2);
        d.TagCommentEdit->setText("Новый");
        d.RangeCheckEnabledChkBox->setChecked(true);
        d.ChangeTagBitBtn->click();
        d.LinkCtrlTagNameEdit->setText("  Level ");
    };
    const std::string before = Props.ToIniText();
    EXPECT_FALSE(Run(edit, false));
    EXPECT_EQ(Props.ToIniText(), before);
    EXPECT_EQ(Rows.Row(0)->comment, "Уровень");
    EXPECT_EQ(Tags.Item(0)->Name, "Flow");

    EXPECT_TRUE(Run(edit));
    EXPECT_FALSE(Props.CaptionEnabled);
    EXPECT_EQ(Props.InvalidDataStr, "нет");
    EXPECT_EQ(Props.Color, 0x123456);
    EXPECT_EQ(Props.ValueCellBorder, 2);
    ASSERT_EQ(Rows.Count(), 1);
    EXPECT_EQ(Rows.Row(0)->comment, "Новый");
    EXPECT_TRUE(Rows.Row(0)->RangeCheckEnabled);
    ASSERT_EQ(Tags.GetCount(), 1);
    EXPECT_EQ(Tags.Item(0)->Name, "Level") << "the new link tag replaces the old one";

    EXPECT_TRUE(Run([](TKVGreedPropertiesDialog& d) { d.LinkCtrlTagNameEdit->clear(); }));
    EXPECT_EQ(Tags.GetCount(), 0) << "an empty link field removes the link tag";
}

TEST_F(GreedDialog, RowCommandsKeepTheListAndItsButtonsInStep)
{
    EXPECT_TRUE(Run([](TKVGreedPropertiesDialog& d) {
        // An empty name is refused with a message; the list stays as it was.
        d.TagNameEdit->setText("   ");
        d.AddTagBitBtn->click();
        ASSERT_EQ(MsgBoxes::Log().size(), 1u);
        EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Ошибка");
        EXPECT_EQ(MsgBoxes::Log()[0].Text, "Имя тега не может быть пустым.");
        EXPECT_EQ(d.WorkingRows().Count(), 1);

        d.TagNameEdit->setText("Flow");
        d.TagCommentEdit->setText("Расход");
        d.TagNameStyle[0]->setChecked(true);
        d.TagValueStyle[3]->setChecked(true);
        d.AddTagBitBtn->click();
        ASSERT_EQ(d.WorkingRows().Count(), 2);
        EXPECT_EQ(d.ActiveTagsListBox->currentRow(), 1) << "the new row is selected";
        EXPECT_EQ(d.WorkingRows().Row(1)->TagNameFontStyle, 1);
        EXPECT_EQ(d.WorkingRows().Row(1)->TagValueFontStyle, 8);

        // Deleting the last row selects the new last row; deleting the only one resets.
        d.DeleteTagBitBtn->click();
        EXPECT_EQ(d.ActiveTagsListBox->currentRow(), 0);
        EXPECT_EQ(d.TagNameEdit->text(), "Level");
        d.DeleteTagBitBtn->click();
        EXPECT_EQ(d.WorkingRows().Count(), 0);
        EXPECT_EQ(d.TagNameEdit->text(), "");
        EXPECT_EQ(d.DelimiterEdit->text(), "0");
        EXPECT_FALSE(d.ActiveTagsListBox->isEnabled());
        EXPECT_FALSE(d.ChangeTagBitBtn->isEnabled());
        EXPECT_FALSE(d.DeleteTagBitBtn->isEnabled());
        EXPECT_FALSE(d.ActionEditorBitBtn->isEnabled());
        d.ActionEnabledCheckBox->setChecked(true);
        EXPECT_TRUE(d.ActionEditorBitBtn->isEnabled());
    }));
    EXPECT_EQ(Rows.Count(), 0);
}

TEST_F(GreedDialog, TagPickerFillsTheRowEditorsFromTheDescriptor)
{
    Ui.QueuePick(HostUi::TPick::Tags, std::string("Level"));
    Ui.QueuePick(HostUi::TPick::Tags, std::nullopt);
    Ui.QueuePick(HostUi::TPick::Tags, std::string("Flow"));
    EXPECT_TRUE(Run([](TKVGreedPropertiesDialog& d) {
        d.ActionEnabledCheckBox->setChecked(true);
        d.TagFormatEdit->setText("%d");
        d.GetKovaltrimaTagSBtn->click();
        EXPECT_EQ(d.TagNameEdit->text(), "Level");
        EXPECT_EQ(d.TagCommentEdit->text(), "Уровень в баке");
        EXPECT_EQ(d.TagFormatEdit->text(), "");
        EXPECT_EQ(d.DigitalSpinEdit->value(), 3) << "the three decimals of the format 0.000";
        EXPECT_EQ(d.LoRangeEdit->text().toStdString(), "10" + std::string(1, Locale::DecimalSeparator()) + "00");
        EXPECT_FALSE(d.ActionEnabledCheckBox->isChecked());
        // A cancelled picker changes nothing; the link picker fills the link field.
        d.TagLinkCtrlSButton->click();
        EXPECT_EQ(d.LinkCtrlTagNameEdit->text(), "Flow");
        d.TagLinkCtrlSButton->click();
        EXPECT_EQ(d.LinkCtrlTagNameEdit->text(), "Flow");
    }));
}

TEST_F(GreedDialog, LinkPickerPreselectsACyrillicLinkTag)
{
    // The picker itself runs here (no scripted answer): it must find the typed name among
    // the project's tags, which it cannot when the name reaches it in the wrong code page.
    QString preselected = "(picker not shown)";
    EXPECT_TRUE(Run([&](TKVGreedPropertiesDialog& d) {
        d.LinkCtrlTagNameEdit->setText("  Связь ");
        Ui.Drive([&](QWidget* picker) {
            auto* list = picker->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            preselected = list->currentItem() ? list->currentItem()->text() : QString();
            static_cast<QDialog*>(picker)->reject();
        });
        d.TagLinkCtrlSButton->click();
        EXPECT_EQ(d.LinkCtrlTagNameEdit->text(), "  Связь ") << "a cancelled picker changes nothing";
    }));
    EXPECT_EQ(preselected, "Связь");
}

// The hint memo takes no line break by Enter: the key goes to the dialog, whose default
// button "Да" confirms it, and the hint stays one line (a look with a line break could not
// be saved).
TEST_F(GreedDialog, EnterInTheHintMemoConfirmsTheDialogInsteadOfBreakingTheLine)
{
    bool closedByEnter = false;
    Ui.Drive([&](QWidget* w) {
        auto* d = dynamic_cast<TKVGreedPropertiesDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->activateWindow();
        d->HintMemo->setFocus();
        QTest::keyClicks(d->HintMemo, "Level 1");
        QTest::keyClick(d->HintMemo, Qt::Key_Return);
        QTest::keyClick(d->HintMemo, Qt::Key_Enter, Qt::ShiftModifier);
        closedByEnter = d->result() == QDialog::Accepted;
        EXPECT_EQ(d->HintMemo->toPlainText(), "Level 1");
        if (!closedByEnter)
            d->reject();
    });
    EXPECT_TRUE(PKVGreedDlg::ExecuteGreedDialog(nullptr, &Props, &Rows, &Tags));
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(Props.Hint, "Level 1");
}

// A line break that reaches the hint memo other than by Enter (pasted, or in a hint that
// was set) is stored as a blank: the hint stays one line and the table saves with it.
TEST_F(GreedDialog, PastedLineBreaksInTheHintBecomeBlanks)
{
    QGuiApplication::clipboard()->setText("Уровень\r\nв баке\nверхний");
    ASSERT_TRUE(Run([](TKVGreedPropertiesDialog& d) {
        d.HintMemo->setFocus();
        d.HintMemo->clear();
        QTest::keyClick(d.HintMemo, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d.HintMemo->toPlainText().toStdString(), "Уровень в баке верхний") << "pasted";
    }));
    EXPECT_EQ(Props.Hint, "Уровень в баке верхний");

    ASSERT_TRUE(Run([](TKVGreedPropertiesDialog& d) { d.HintMemo->setPlainText("a\nb"); }));
    EXPECT_EQ(Props.Hint, "a b");
    Stream::TMemoryStream saved;
    ASSERT_TRUE(Props.SaveToStream(&saved));
    saved.SetPosition(0);
    PKVGreed::TKVGreedProperties back;
    ASSERT_TRUE(back.LoadFromStream(&saved));
    EXPECT_EQ(back.Hint, "a b");
}

// The combo boxes of "Вид" show their longest item whole.
TEST_F(GreedDialog, ViewCombosShowTheirLongestItemWhole)
{
    Run(
        [](TKVGreedPropertiesDialog& d) {
            d.show();
            QWidget* view = d.ViewPageControl->widget(0);
            EXPECT_EQ(ClippedTexts::Find(*view), std::vector<std::string>{});
            for (QComboBox* combo : d.findChildren<QComboBox*>()) {
                if (!view->isAncestorOf(combo))
                    continue;
                int longest = 0;
                QString name;
                for (int i = 0; i < combo->count(); ++i)
                    if (const int w = combo->fontMetrics().horizontalAdvance(combo->itemText(i)); w > longest) {
                        longest = w;
                        name = combo->itemText(i);
                    }
                QStyleOptionComboBox option;
                option.initFrom(combo);
                option.editable = false;
                const QRect field =
                    combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
                EXPECT_GE(field.width(), longest) << name.toStdString();
                EXPECT_LE(combo->geometry().right(), combo->parentWidget()->width()) << name.toStdString();
            }
        },
        false);
}

}  // namespace
