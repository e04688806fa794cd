#include "tagtools/palvesto/SignalsSetupDlg.h"
#include "core/HostUi.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

#include "core/VLApi.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/format/Locale.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace SignalsSetupDlg {

const char* const kUnknownTag = "Тег не существует или не доступен для этого сервиса.";
const char* const kMinimumBelowTag = "Минимальное значение профиля меньше минимума тега.";
const char* const kMaximumAboveTag = "Максимальное значение профиля больше максимума тега.";

TSignalSetupDialog::TSignalSetupDialog(QWidget* owner, const SignalsProcess::TSignalProfileInfo& info)
    : QDialog(owner), FInfo(info)
{
    setWindowTitle("Свойства...");
    auto* root = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    root->addWidget(Pages);
    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    TagField = new TagSetupKit::TTagField(general);
    // Every number edit holds -1..65535, as the settings always had it.
    RepeatEdit = new QSpinBox(general);
    RepeatEdit->setRange(-1, 65535);
    PeriodEdit = new QSpinBox(general);
    PeriodEdit->setRange(-1, 65535);
    MinimumEdit = new QDoubleSpinBox(general);
    MinimumEdit->setRange(-1, 65535);
    MinimumEdit->setDecimals(3);
    MaximumEdit = new QDoubleSpinBox(general);
    MaximumEdit->setRange(-1, 65535);
    MaximumEdit->setDecimals(3);
    MinimumEdit->setLocale(DialogKit::NumberLocale());
    MaximumEdit->setLocale(DialogKit::NumberLocale());
    TypeCombo = new QComboBox(general);
    TypeCombo->addItems({"Ступенчатый сигнал вверх", "Ступенчатый сигнал вниз", "Профиль пользователя"});
    form->addRow("Базовай тег:", TagField);
    form->addRow("Повторы:", RepeatEdit);
    form->addRow("Период (мсек):", PeriodEdit);
    form->addRow("Минимум:", MinimumEdit);
    form->addRow("Максимум:", MaximumEdit);
    form->addRow("Тип сигнала:", TypeCombo);
    Pages->addTab(general, "Общие");
    Pages->addTab(new QWidget, "Профили");

    TagField->SetName(info.TagName);
    RepeatEdit->setValue(info.Repeat);
    PeriodEdit->setValue(info.Period);
    MinimumEdit->setValue(info.Minimum);
    MaximumEdit->setValue(info.Maximum);
    TypeCombo->setCurrentIndex(info.Type <= 2 ? info.Type : 2);

    const DialogKit::TConfirmRow row = DialogKit::MakeConfirmRow(this);
    root->addLayout(row.Layout);
    disconnect(row.Ok, nullptr, this, nullptr);
    connect(row.Ok, &QPushButton::clicked, this, [this] { Ok(); });
}

void TSignalSetupDialog::Ok()
{
    SignalsProcess::TSignalProfileInfo info = FInfo;
    info.TagName = StrUtils::Trim(TagField->Name());
    info.Repeat = RepeatEdit->value();
    info.Period = PeriodEdit->value();
    info.Minimum = static_cast<float>(MinimumEdit->value());
    info.Maximum = static_cast<float>(MaximumEdit->value());
    info.Type = static_cast<uint8_t>(std::max(TypeCombo->currentIndex(), 0));

    CoreRecords::TVariableInfo tag{};
    int32_t unused = 0;
    const char* error = nullptr;
    if (info.TagName.empty() || VLGetVariableInfoByName(Cp1251::FromUtf8(info.TagName).c_str(), &unused, &tag) != 0)
        error = kUnknownTag;
    else if (tag.Min > info.Minimum)
        error = kMinimumBelowTag;
    else if (tag.Max < info.Maximum)
        error = kMaximumAboveTag;
    if (error) {
        Lib_Init::ShowErrorMessage(WidgetWindow::HandleOf(this), "Ошибка", error);
        return;
    }
    FInfo = info;
    accept();
}

bool ShowSignalSetupDialog(QWidget* owner, std::string& text)
{
    TSignalSetupDialog dialog(owner, SignalsProcess::ReadSignalProfileInfo(text));
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    text = SignalsProcess::WriteSignalProfileInfo(dialog.Info());
    return true;
}

}  // namespace SignalsSetupDlg
