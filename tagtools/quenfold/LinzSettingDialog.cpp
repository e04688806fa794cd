/*
 * Lets the operator edit the lens's parameter text through spin boxes and combo boxes.
 * ShowLensSettingsDialog loads the caller's text into the controls, runs the dialog and, if it is
 * accepted, replaces the text with one built from the controls. The controls hold the only state
 * between loading and saving, and their ranges do part of the limiting.
 */
#include "tagtools/quenfold/LinzSettingDialog.h"
#include "core/HostUi.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/dialogs/DialogKit.h"
#include "platform/data/IniText.h"

namespace LinzSettingDialog {

namespace {

constexpr const char* kSection = "common";

}  // namespace

TLinzeParamsDialog::TLinzeParamsDialog(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Свойства линзы...");
    auto* root = new QVBoxLayout(this);
    auto* geometry = new QGroupBox(" Геометрические размеры ", this);
    auto* gform = new QFormLayout(geometry);
    WidthEdit = new QSpinBox(geometry);
    WidthEdit->setRange(200, 400);
    HeightEdit = new QSpinBox(geometry);
    HeightEdit->setRange(200, 400);
    // The index is stored as the SizingType number, so the items must keep the order of
    // TSizingMode: fixed, free, proportional. ViewCombo follows TLensStyle in the same way.
    SizingCombo = new QComboBox(geometry);
    SizingCombo->addItems(
        {"Запрет на изменение размеров", "Свободное изменение размеров", "Сохранять соотношение сторон"});
    gform->addRow("Ширина линзы:", WidthEdit);
    gform->addRow("Высота линзы:", HeightEdit);
    gform->addRow("Размер:", SizingCombo);
    auto* look = new QGroupBox(" Внешний вид ", this);
    auto* lform = new QFormLayout(look);
    ViewCombo = new QComboBox(look);
    ViewCombo->addItems({"Прямоугольная линза", "Круглая лупа"});
    ScalingEdit = new QSpinBox(look);
    ScalingEdit->setRange(2, 8);
    lform->addRow("Внешний вид линзы:", ViewCombo);
    lform->addRow("Увеличение линзы:", ScalingEdit);
    root->addWidget(geometry);
    root->addWidget(look);
    root->addLayout(DialogKit::MakeConfirmRow(this).Layout);
    // Gives the controls their defaults, so it must come after all five have been made.
    LoadParams("");
}

void TLinzeParamsDialog::LoadParams(const std::string& text)
{
    IniText::TIniText ini;
    try {
        ini.SetText(text);
    } catch (const std::exception&) {
        ini.Clear();
    }
    // The upper limit comes from the spin box, which cuts a setValue beyond its range: 900 becomes
    // 400.
    WidthEdit->setValue(std::max(ini.ReadInteger(kSection, "Width", 280), 200));
    HeightEdit->setValue(std::max(ini.ReadInteger(kSection, "Height", 280), 200));
    // A missing SizingType means 2 here, while ReadRunParams takes 1 for it.
    SizingCombo->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, "SizingType", 2), 0, 2));
    ViewCombo->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, "ViewType", 0), 0, 1));
    int scaling = ini.ReadInteger(kSection, "Scaling", 2);
    if (scaling <= 0)
        scaling = 2;
    // Zero and negative numbers have become 2 by now, and a 1 is raised to 2 by the spin box's
    // range.
    ScalingEdit->setValue(std::min(scaling, 8));
}

// Starts from an empty text, so keys other than these five don't outlive an accepted dialog.
std::string TLinzeParamsDialog::SaveParams() const
{
    IniText::TIniText ini;
    ini.WriteInteger(kSection, "Width", WidthEdit->value());
    ini.WriteInteger(kSection, "Height", HeightEdit->value());
    ini.WriteInteger(kSection, "SizingType", SizingCombo->currentIndex());
    ini.WriteInteger(kSection, "ViewType", ViewCombo->currentIndex());
    ini.WriteInteger(kSection, "Scaling", ScalingEdit->value());
    return ini.GetText();
}

bool ShowLensSettingsDialog(QWidget* owner, std::string& text)
{
    TLinzeParamsDialog dialog(owner);
    dialog.LoadParams(text);
    // On refusal the caller's text is left as it was.
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    text = dialog.SaveParams();
    return true;
}

}  // namespace LinzSettingDialog
