// The design-mode settings dialogs of the value services and of the generator: the
// settings side's defaults, the checks of OK and the text they build.
#include <QClipboard>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/FontPick.h"
#include "platform/data/IniText.h"
#include "platform/format/Locale.h"
#include "tagtools/palvesto/SignalsSetupDlg.h"
#include "tagtools/palvesto/TagSetupKit.h"
#include "tagtools/palvesto/ValueSetupDlg.h"
#include "tagtools/palvesto/tests/TagToolsFixture.h"
#include "testing/ScriptedUi.h"

namespace {

using ValueSetupDlg::TLogicalSetupDialog;
using ValueSetupDlg::TValueSetupDialog;

class SetupDialogs : public TagToolsTest::TProjectTest {};

std::string Key(const std::string& text, const char* key)
{
    IniText::TIniText ini;
    ini.SetText(text);
    return ini.ReadString("Common", key, "<none>");
}

TEST_F(SetupDialogs, EmptyTextShowsTheSettingsDefaults)
{
    TValueSetupDialog analog(nullptr, "");
    EXPECT_EQ(analog.windowTitle(), "Свойства сервиса изменения тегов...");
    EXPECT_EQ(analog.StepEdit->value(), 100);
    EXPECT_EQ(analog.TimeOutEdit->value(), 5000);
    EXPECT_TRUE(analog.NoPasswordRadio->isChecked());
    EXPECT_FALSE(analog.PasswordEdit->isEnabled());
    EXPECT_FALSE(analog.TimeOutEdit->isEnabled());  // the watch is off

    TLogicalSetupDialog logical(nullptr, "");
    EXPECT_EQ(logical.LabelEdit->text(), "Выключено,Включено");
    EXPECT_EQ(logical.ControlColorButton->Color(), 0x808080);
    EXPECT_EQ(logical.LabelSizeEdit->value(), 3);
    EXPECT_TRUE(logical.BorderCheck->isChecked());
}

TEST_F(SetupDialogs, TextIsBuiltAnewAndRangesAreChecked)
{
    TValueSetupDialog dialog(nullptr, "[Common]\r\nTag=Level\r\nLegacy Key=1\r\nStep=5\r\n");
    dialog.MinimumEdit->setValue(10);
    dialog.MaximumEdit->setValue(5);
    dialog.OpenPasswordRadio->setChecked(true);
    EXPECT_TRUE(dialog.PasswordEdit->isEnabled());
    dialog.PasswordEdit->setText(" Клапан ");
    dialog.Ok();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const std::string text = dialog.Text();
    EXPECT_EQ(Key(text, "Legacy Key"), "<none>");
    EXPECT_EQ(Key(text, "Minimum"), "10");
    EXPECT_EQ(Key(text, "Maximum"), "10");  // the watch is off: the upper edit follows
    EXPECT_EQ(Key(text, "Access Type"), "1");
    EXPECT_EQ(Key(text, "Password"), "Клапан");
    EXPECT_EQ(Key(text, "Step"), "5");
    EXPECT_EQ(Key(text, "Tag"), "Level");
}

TEST_F(SetupDialogs, WatchedRangeUpsideDownKeepsTheDialogOpen)
{
    ScriptedUi::TScript ui;
    ui.AnswerBoxes({MsgBoxes::kYes});
    TLogicalSetupDialog dialog(nullptr, "");
    dialog.CheckProcessCheck->setChecked(true);
    EXPECT_TRUE(dialog.TimeOutEdit->isEnabled());
    dialog.MinimumEdit->setValue(10);
    dialog.MaximumEdit->setValue(5);
    dialog.Ok();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.TagPages->currentWidget(), dialog.ControlPage);
    const auto boxes = MsgBoxes::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Ошибка");
    EXPECT_EQ(boxes[0].Text, "Минимальное значение контролируемого тега больше максимального.");
    EXPECT_EQ(ui.LastBoxOwner(), &dialog) << "the box shows over the dialog";
}

TEST_F(SetupDialogs, TagInformationTexts)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    TValueSetupDialog dialog(nullptr, "[Common]\r\nRepresentation=Shown\r\n");
    EXPECT_EQ(dialog.TagField->Info()->text(), "");
    EXPECT_EQ(dialog.RepresentationField->Info()->text(), "Показание");
    picks.QueuePick(HostUi::TPick::Tags, std::string("Level"));
    QTest::mouseClick(dialog.TagField->Button(), Qt::LeftButton);
    EXPECT_EQ(dialog.TagField->Name(), "Level");
    EXPECT_EQ(dialog.TagField->Info()->text(), "Уровень");
    EXPECT_EQ(picks.LastPickOwner(), &dialog) << "the picker over the dialog";
}

TEST_F(SetupDialogs, SwitchFontsGoIntoTheText)
{
    TLogicalSetupDialog dialog(nullptr, "");
    Canvas::TFont font;
    font.Name = "Arial";
    font.SetSize(14);
    dialog.ActiveFontPanel->SetFont(font);
    EXPECT_EQ(dialog.ActiveFontPanel->View()->text(), "Arial 14");
    dialog.Ok();
    const auto p = ValueParams::Read(dialog.Text(), ValueParams::TKind::Switch, ValueParams::TSide::Run);
    ASSERT_TRUE(p.ActiveFont);
    EXPECT_EQ(p.ActiveFont->Name, "Arial");
    // The fonts not picked are written as their panels show them.
    ASSERT_TRUE(p.UnactiveFont);
    EXPECT_EQ(p.UnactiveFont->Name, "MS Sans Serif");
    EXPECT_EQ(p.UnactiveFont->Size(), 8);
}

// "Да" writes every font key of the dialog, whether a font was read, picked or neither:
// the analog dialog its comment font, the switch dialog all three.
TEST_F(SetupDialogs, OkWritesEveryFontKey)
{
    const std::string read = "[Common]\r\nComment=x\r\n";
    TValueSetupDialog analog(nullptr, read);
    analog.Ok();
    ASSERT_EQ(analog.result(), QDialog::Accepted);
    TLogicalSetupDialog logical(nullptr, read);
    logical.Ok();
    ASSERT_EQ(logical.result(), QDialog::Accepted);
    const struct {
        const char* Name;
        std::string Text;
        std::vector<const char*> Keys;
    } cases[] = {
        {"analog", analog.Text(), {"Comment Font"}},
        {"switch", logical.Text(), {"Comment Font", "Active Font", "Unactive Font"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        IniText::TIniText ini;
        ini.SetText(c.Text);
        for (const char* key : c.Keys) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(ini.ValueExists("Common", key));
            const auto font = ValueParams::FontFromBlock(ini.ReadBinary("Common", key));
            ASSERT_TRUE(font);
            EXPECT_EQ(font->Name, "MS Sans Serif");
            EXPECT_EQ(font->Size(), 8);
        }
    }
}

// The comment memo takes no line break: Enter goes to the dialog, a pasted break becomes a
// blank, and the comment is written as one line.
TEST_F(SetupDialogs, CommentMemoTakesNoLineBreak)
{
    TValueSetupDialog dialog(nullptr, "");
    dialog.show();
    dialog.activateWindow();
    dialog.CommentMemo->setFocus();
    QTest::keyClicks(dialog.CommentMemo, "V-12");
    QGuiApplication::clipboard()->setText("\r\nоткрыть\nполностью");
    QTest::keyClick(dialog.CommentMemo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.CommentMemo->toPlainText().toStdString(), "V-12 открыть полностью");
    QTest::keyClick(dialog.CommentMemo, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter confirms the dialog";
    EXPECT_EQ(dialog.CommentMemo->toPlainText().toStdString(), "V-12 открыть полностью");
    EXPECT_EQ(Key(dialog.Text(), "Comment"), "V-12 открыть полностью");
}

TEST_F(SetupDialogs, ColourAndFontButtonsTakeOnlyAConfirmedChoice)
{
    ScriptedUi::TScript ui;
    ColorButton::TColorButton colour(nullptr, ColorButton::Painted("Цвет"), 0);
    colour.SetColor(Canvas::RGB(1, 2, 3));
    for (const bool confirmed : {false, true})
        ui.Answer<QColorDialog>([confirmed](QColorDialog& dialog) {
            EXPECT_EQ(dialog.currentColor(), QColor(1, 2, 3)) << "the dialog opens on the button's colour";
            dialog.setCurrentColor(QColor(0x40, 0x80, 0xC0));
            return confirmed;
        });
    colour.Button->click();
    EXPECT_EQ(colour.Color(), Canvas::RGB(1, 2, 3)) << "cancelled";
    colour.Button->click();
    EXPECT_EQ(colour.Color(), Canvas::RGB(0x40, 0x80, 0xC0));

    TagSetupKit::TFontPanel panel(nullptr);
    Canvas::TFont base;
    base.SetSize(10);
    base.Color = Canvas::clRed;
    panel.SetFont(base);
    QFont chosen;
    for (const bool confirmed : {false, true})
        ui.Answer<FontPick::TFontPickDialog>([&chosen, confirmed](FontPick::TFontPickDialog& dialog) {
            EXPECT_EQ(dialog.Colour->Color(), Canvas::clRed) << "the pick opens on the font's colour";
            QFont font = dialog.Fonts->currentFont();
            font.setFamily("DejaVu Serif");
            font.setPointSize(14);
            font.setUnderline(true);
            font.setStrikeOut(true);
            dialog.Fonts->setCurrentFont(font);
            chosen = dialog.Fonts->currentFont();
            dialog.Colour->SetColor(Canvas::clBlue);
            return confirmed;
        });
    panel.Button()->click();
    ASSERT_TRUE(panel.Font());
    EXPECT_EQ(panel.Font()->Size(), 10) << "cancelled";
    EXPECT_EQ(panel.Font()->Color, Canvas::clRed) << "cancelled";
    panel.Button()->click();
    ASSERT_TRUE(panel.Font());
    EXPECT_EQ(panel.Font()->Name, chosen.family().toStdString());
    EXPECT_EQ(panel.Font()->Size(), 14);
    EXPECT_EQ(panel.Font()->Style, (chosen.bold() ? Canvas::fsBold : 0) | (chosen.italic() ? Canvas::fsItalic : 0) |
                                       Canvas::fsUnderline | Canvas::fsStrikeOut);
    EXPECT_EQ(panel.Font()->Color, Canvas::clBlue) << "the colour beside the font";
    EXPECT_EQ(panel.View()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(SetupDialogs, GeneratorChecksTheTagAndItsRange)
{
    struct TCase {
        const char* Tag;
        double Min, Max;
        const char* Error;  // nullptr: accepted
    };
    const TCase cases[] = {
        {"Nothing", 0, 1, "Тег не существует или не доступен для этого сервиса."},
        {"", 0, 1, "Тег не существует или не доступен для этого сервиса."},
        {"Free", -1, 0, "Минимальное значение профиля меньше минимума тега."},
        {"Shown", 0, 120, "Максимальное значение профиля больше максимума тега."},
        {"Shown", 10, 90, nullptr},
    };
    ScriptedUi::TScript ui;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tag);
        MsgBoxes::ClearLog();
        SignalsProcess::TSignalProfileInfo info;
        info.TagName = c.Tag;
        info.Minimum = static_cast<float>(c.Min);
        info.Maximum = static_cast<float>(c.Max);
        info.ProfileFile = "kept.txt";
        SignalsSetupDlg::TSignalSetupDialog dialog(nullptr, info);
        EXPECT_EQ(dialog.windowTitle(), "Свойства...");
        if (c.Error)
            ui.AnswerBoxes({MsgBoxes::kYes});
        dialog.Ok();
        if (c.Error) {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            ASSERT_EQ(MsgBoxes::Log().size(), 1u);
            EXPECT_EQ(MsgBoxes::Log()[0].Text, c.Error);
            EXPECT_EQ(ui.LastBoxOwner(), &dialog) << "the box shows over the dialog";
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.Info().Minimum, 10.0f);
            EXPECT_EQ(dialog.Info().ProfileFile, "kept.txt");
        }
    }
}

TEST_F(SetupDialogs, GeneratorNumbersShowAndReadTheProjectsSeparator)
{
    const char saved = Locale::DecimalSeparator();
    for (const char separator : {',', '.'}) {
        SCOPED_TRACE(std::string(1, separator));
        Locale::SetDecimalSeparator(separator);
        SignalsProcess::TSignalProfileInfo info;
        info.Minimum = 10.5f;
        info.Maximum = 1234.25f;
        SignalsSetupDlg::TSignalSetupDialog dialog(nullptr, info);
        const std::string sep(1, separator);
        EXPECT_EQ(dialog.MinimumEdit->text().toStdString(), "10" + sep + "500");
        EXPECT_EQ(dialog.MaximumEdit->text().toStdString(), "1234" + sep + "250") << "no thousands separator";
        dialog.MaximumEdit->selectAll();
        QTest::keyClicks(dialog.MaximumEdit, QString::fromStdString("80" + sep + "75"));
        EXPECT_DOUBLE_EQ(dialog.MaximumEdit->value(), 80.75);
    }
    Locale::SetDecimalSeparator(saved);
}

}  // namespace
