#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/HostUi.h"
#include "core/VLApi.h"
#include "drivers/master/DrvValEditor.h"
#include "drivers/master/tests/DialogTestKit.h"
#include "testing/ScriptedUi.h"

namespace {

using DrvValEditor::TSettingEditor;
using VeltDialogTest::TTestDriver;

// A list with one key of every kind the editor knows, beside the Modbus keys.
class TKindsList : public Modbus_Protocol::TModbus_Property {
public:
    TKindsList()
    {
        SetDefaults();
        SetProperty("Ratio", "2.5", DrvValEditor::pkDecimal);
        SetProperty("Formula", "x", DrvValEditor::pkOwnEditor);
    }
};

struct TTypedCase {
    const char* Name;
    const char* Key;
    const char* Typed;   // typed into the emptied edit
    const char* Shown;   // what the edit then holds
    const char* Stored;  // value after "Да"
};

TEST(DrvValEditor, TypedValuesAreFilteredByKindAndStoredOnOk)
{
    TTestDriver driver;
    const TTypedCase cases[] = {
        {"integer keeps digits", "TimeOut", "12a.-3", "123", "123"},
        {"empty integer becomes 0", "TimeOut", "", "", "0"},
        {"blank integer becomes 0", "RetryCount", "x ", "", "0"},
        {"decimal keeps digits and point", "Ratio", "1,5.x7", "15.7", "15.7"},
        {"text takes every key, untrimmed", "DeviceName", " Pump \"1\" ", " Pump \"1\" ", " Pump \"1\" "},
        {"tag name takes every key, trimmed", "VarConnectStateName", "  LINK_1 ", "  LINK_1 ", "LINK_1"},
        {"own-editor kind takes no key", "Formula", "abc", "x", "x"},
    };
    for (const TTypedCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TKindsList list;
        TSettingEditor editor(nullptr, list, row.Key);
        if (!editor.ValueEdit->isReadOnly())
            editor.ValueEdit->clear();
        QTest::keyClicks(editor.ValueEdit, QString::fromUtf8(row.Typed));
        EXPECT_EQ(editor.ValueEdit->text().toStdString(), row.Shown);
        editor.OkButton->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_EQ(list.ReadString(row.Key, "?"), row.Stored);
    }
}

TEST(DrvValEditor, ShowsValueHintAndOnlyTheControlsOfTheKind)
{
    TTestDriver driver;
    TKindsList list;
    {
        TSettingEditor editor(nullptr, list, "IPPort");
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Изменить значение параметра..."));
        EXPECT_EQ(editor.ValueEdit->text(), QStringLiteral("502"));
        std::string hint;
        list.GetHint("IPPort", hint);
        EXPECT_EQ(editor.DescriptionLabel->text().toStdString(), hint);
        EXPECT_FALSE(editor.ValueEdit->isHidden());
        EXPECT_TRUE(editor.ValueCombo->isHidden());
        EXPECT_TRUE(editor.TagButton->isHidden());
    }
    {
        TSettingEditor editor(nullptr, list, "CommandStateName");
        EXPECT_FALSE(editor.TagButton->isHidden());
        EXPECT_TRUE(editor.ValueCombo->isHidden());
    }
    {
        TSettingEditor editor(nullptr, list, "Enabled");
        EXPECT_TRUE(editor.ValueEdit->isHidden());
        EXPECT_TRUE(editor.TagButton->isHidden());
        EXPECT_FALSE(editor.ValueCombo->isHidden());
    }
}

TEST(DrvValEditor, BooleanIsChosenFromFalseTrueAndStoredAsTrueOrFalse)
{
    TTestDriver driver;
    TKindsList list;
    {
        // A new device shows the default "TRUE".
        TSettingEditor editor(nullptr, list, "Enabled");
        ASSERT_EQ(editor.ValueCombo->count(), 2);
        EXPECT_EQ(editor.ValueCombo->itemText(0), QStringLiteral("FALSE"));
        EXPECT_EQ(editor.ValueCombo->currentText(), QStringLiteral("TRUE"));
        editor.ValueCombo->setCurrentIndex(0);
        editor.OkButton->click();
        EXPECT_EQ(list.ReadString("Enabled", "?"), "False");
    }
    {
        TSettingEditor editor(nullptr, list, "Enabled");
        EXPECT_EQ(editor.ValueCombo->currentText(), QStringLiteral("FALSE"));
        editor.ValueCombo->setCurrentIndex(1);
        editor.OkButton->click();
        EXPECT_EQ(list.ReadString("Enabled", "?"), "True");
    }
    {
        // What was stored as "True" opens on "TRUE" again.
        TSettingEditor editor(nullptr, list, "Enabled");
        EXPECT_EQ(editor.ValueCombo->currentIndex(), 1);
    }
}

TEST(DrvValEditor, ChoiceListComesFromTheDescriptionAndUnknownValueFallsToFirst)
{
    TTestDriver driver;
    TKindsList list;
    StringList::TStringList names;
    int32_t minimum, maximum;
    uint8_t kind;
    ASSERT_TRUE(list.GetEditInfo("RequestType", names, minimum, maximum, kind));
    ASSERT_GE(names.Count(), 1);

    // The default "default" names no device of the built-in description.
    TSettingEditor editor(nullptr, list, "RequestType");
    ASSERT_EQ(editor.ValueCombo->count(), names.Count());
    EXPECT_EQ(editor.ValueCombo->currentIndex(), 0);
    EXPECT_EQ(editor.ValueEdit->text().toStdString(), names[0]);
    editor.OkButton->click();
    EXPECT_EQ(list.ReadString("RequestType", "?"), names[0]);
}

TEST(DrvValEditor, ChoosingAnEntryCopiesItsTextIntoTheEdit)
{
    TTestDriver driver;
    TKindsList list;
    TSettingEditor editor(nullptr, list, "Enabled");
    emit editor.ValueCombo->textActivated(QStringLiteral("FALSE"));
    EXPECT_EQ(editor.ValueEdit->text(), QStringLiteral("FALSE"));
}

TEST(DrvValEditor, TagButtonPutsThePickedNameIntoTheEdit)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    TTestDriver driver;
    TKindsList list;
    TSettingEditor editor(nullptr, list, "VarConnectStateName");
    picks.QueuePick(HostUi::TPick::Tags, std::string("СВЯЗЬ_1"));
    editor.TagButton->click();
    EXPECT_EQ(editor.ValueEdit->text(), QStringLiteral("СВЯЗЬ_1"));
    EXPECT_EQ(picks.LastPickOwner(), &editor) << "the picker over the editor";
    picks.QueuePick(HostUi::TPick::Tags, std::nullopt);
    editor.TagButton->click();
    EXPECT_EQ(editor.ValueEdit->text(), QStringLiteral("СВЯЗЬ_1"));
    editor.OkButton->click();
    EXPECT_EQ(list.ReadString("VarConnectStateName", "?"), "СВЯЗЬ_1");
}

TEST(DrvValEditor, CancelLeavesTheValueAndEditSettingAnswersFalse)
{
    TTestDriver driver;
    TKindsList list;
    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TSettingEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->ValueEdit->setText(QStringLiteral("777"));
        editor->CancelButton->click();
    });
    EXPECT_FALSE(DrvValEditor::EditSetting(nullptr, list, "TimeOut"));
    EXPECT_EQ(list.ReadString("TimeOut", "?"), "100");

    ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<TSettingEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->ValueEdit->setText(QStringLiteral("777"));
        editor->OkButton->click();
    });
    EXPECT_TRUE(DrvValEditor::EditSetting(nullptr, list, "TimeOut"));
    EXPECT_EQ(list.ReadString("TimeOut", "?"), "777");
}

TEST(DrvValEditor, KeyNotInTheListTakesNoInputAndChangesNothing)
{
    TTestDriver driver;
    TKindsList list;
    const int32_t before = list.Count;
    TSettingEditor editor(nullptr, list, "NoSuchKey");
    QTest::keyClicks(editor.ValueEdit, QStringLiteral("42"));
    EXPECT_TRUE(editor.ValueEdit->text().isEmpty());
    editor.OkButton->click();
    EXPECT_EQ(list.Count, before);
    EXPECT_EQ(list.Find("NoSuchKey"), nullptr);
}

}  // namespace
