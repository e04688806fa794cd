// The agent's tag selector on a temporary project, driven through its controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "agent/tests/AgentProject.h"
#include "kit/dialogs/TagSelector.h"
#include "testing/ScriptedUi.h"

namespace {

using TagSelector::TTagSelectDialog;
using TagSelector::TTagSelectOptions;

const char* kTags =
    "id;name;group;source;type;address;description\n"
    "1;Pump1;Насосы;tag;analog;P:1;Давление насоса\n"
    "2;Pump2;Насосы;tag;discrete;P:2;Насос работает\n"
    "3;Alarm;Насосы;tag;logical;P:3;Авария\n"
    "4;Valve;Клапаны;tag;analog;P:4;Положение клапана\n"
    "5;Calc;Расчет;variable;analog;;Переменная\n";

std::vector<std::string> Texts(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

std::string Current(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text().toStdString() : "";
}

class TagSelectorTest : public testing::Test {
protected:
    void SetUp() override
    {
        Project.Load(kTags);
        TagSelector::LastDialogParams() = {};
    }
    void TearDown() override { TagSelector::LastDialogParams() = {}; }
    AgentTest::TTempProject Project;
};

TEST_F(TagSelectorTest, OpensOnTheFirstGroupWithEveryTypeAndNothingChosen)
{
    TTagSelectDialog dialog(nullptr, {}, "");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Выбрать теги или переменные...");
    EXPECT_TRUE(dialog.TagsRadio->isChecked());
    EXPECT_EQ(Texts(dialog.GroupList), (std::vector<std::string>{"Насосы", "Клапаны"}));
    EXPECT_EQ(Current(dialog.GroupList), "Насосы");
    // Measurements, then states, then messages.
    EXPECT_EQ(Texts(dialog.TagList), (std::vector<std::string>{"Pump1", "Pump2", "Alarm"}));
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    dialog.OkButton->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.Result().empty());
}

TEST_F(TagSelectorTest, OptionsDecideSourceAndTypes)
{
    TagSelector::LastDialogParams().ShowTags = false;
    {
        TTagSelectOptions tagsOnly;
        tagsOnly.VariablesAllowed = false;
        tagsOnly.LogicalAllowed = false;
        TTagSelectDialog dialog(nullptr, tagsOnly, "");
        EXPECT_TRUE(dialog.TagsRadio->isChecked());
        EXPECT_FALSE(dialog.VariablesRadio->isEnabled());
        EXPECT_FALSE(dialog.LogicalCheck->isChecked());
        EXPECT_FALSE(dialog.LogicalCheck->isEnabled());
        EXPECT_EQ(Texts(dialog.TagList), (std::vector<std::string>{"Pump1", "Pump2"}));
    }
    {
        // Both allowed: the last choice (variables) decides.
        TTagSelectDialog dialog(nullptr, {}, "");
        EXPECT_TRUE(dialog.VariablesRadio->isChecked());
        EXPECT_EQ(Texts(dialog.GroupList), std::vector<std::string>{"Расчет"});
        EXPECT_EQ(Texts(dialog.TagList), std::vector<std::string>{"Calc"});
        dialog.TagsRadio->click();
        EXPECT_EQ(Texts(dialog.GroupList), (std::vector<std::string>{"Насосы", "Клапаны"}));
        EXPECT_EQ(Current(dialog.TagList), "Pump1");
    }
}

TEST_F(TagSelectorTest, TypeFilterRefillsAndSelectsTheFirstItem)
{
    TTagSelectDialog dialog(nullptr, {}, "");
    dialog.DiscreteCheck->click();
    EXPECT_EQ(Texts(dialog.TagList), (std::vector<std::string>{"Pump1", "Alarm"}));
    EXPECT_EQ(Current(dialog.TagList), "Pump1");
    EXPECT_EQ(dialog.Description->text().toStdString(), "Давление насоса");
    EXPECT_TRUE(dialog.OkButton->isEnabled());

    dialog.AnalogCheck->click();
    dialog.LogicalCheck->click();
    EXPECT_EQ(dialog.TagList->count(), 0);
    EXPECT_FALSE(dialog.TagList->isEnabled());
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    EXPECT_TRUE(dialog.Description->text().isEmpty());
}

TEST_F(TagSelectorTest, SeveralTagsAreJoinedByLineEnds)
{
    TTagSelectOptions options;
    options.MultiSelect = true;
    TTagSelectDialog dialog(nullptr, options, "");
    dialog.TagList->item(0)->setSelected(true);
    dialog.TagList->item(2)->setSelected(true);
    dialog.OkButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), "Pump1\r\nAlarm");
}

TEST_F(TagSelectorTest, OpenedAgainShowsTheGroupAndTagChosenLast)
{
    {
        TTagSelectDialog dialog(nullptr, {}, "");
        dialog.GroupList->setCurrentRow(1);
        EXPECT_EQ(Current(dialog.TagList), "Valve");
        dialog.DiscreteCheck->click();
        dialog.OkButton->click();
        ASSERT_EQ(dialog.Result(), "Valve");
    }
    TTagSelectDialog dialog(nullptr, {}, "");
    EXPECT_EQ(Current(dialog.GroupList), "Клапаны");
    EXPECT_EQ(Current(dialog.TagList), "Valve");
    EXPECT_FALSE(dialog.DiscreteCheck->isChecked());
    EXPECT_EQ(dialog.Description->text().toStdString(), "Положение клапана");
}

TEST_F(TagSelectorTest, PreselectedNameOpensItsGroup)
{
    TagSelector::LastDialogParams().Group = "Клапаны";
    TTagSelectDialog dialog(nullptr, {}, " Alarm ");
    EXPECT_EQ(Current(dialog.GroupList), "Насосы");
    EXPECT_EQ(Current(dialog.TagList), "Alarm");
    EXPECT_EQ(dialog.Description->text().toStdString(), "Авария");
}

// Closes the next dialog through the named button.
void Click(ScriptedUi::TScript& ui, bool ok)
{
    ui.Drive([ok](QWidget* modal) {
        auto* dialog = dynamic_cast<TTagSelectDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        (ok ? dialog->OkButton : dialog->CancelButton)->click();
    });
}

TEST_F(TagSelectorTest, ExecuteAnswersTheChoiceOrLeavesTheNames)
{
    ScriptedUi::TScript ui;
    std::string names = "Pump2";
    Click(ui, true);
    EXPECT_TRUE(TagSelector::ExecuteTagSelectDialog(nullptr, {}, names));
    EXPECT_EQ(names, "Pump2");

    names = "Valve";
    Click(ui, false);
    EXPECT_FALSE(TagSelector::ExecuteTagSelectDialog(nullptr, {}, names));
    EXPECT_EQ(names, "Valve");
}

}  // namespace
