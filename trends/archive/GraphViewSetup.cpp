/*
 * Edits the settings of the archive trend window as text: the constructor turns a parameter text
 * into widget states, the user changes them, and BuildText turns the states back into a text with
 * the same keys. ShowTrendViewSetupDialog runs this round trip and replaces the caller's text only
 * when the dialog is accepted. The tag rows are held by the TTagListBox, which gets its directory
 * lookup and its picker from here as callables; AddRow, AddTag and RemoveTag pass straight on to
 * it.
 */
#include "trends/archive/GraphViewSetup.h"
#include "core/HostUi.h"

#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/KVApi.h"
#include "core/MsgBoxes.h"
#include "kit/extframe/ExtFrame.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace GraphViewSetup {

TTrendViewSetupDialog::TTrendViewSetupDialog(QWidget* owner, const std::string& paramText) : QDialog(owner)
{
    setWindowTitle("Настройка сервиса работы с трендами...");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TrendSetupParts::NewHeading());

    auto* props = new QGroupBox(" Свойства ");
    auto* form = new QFormLayout(props);
    FCaption = new QLineEdit;
    form->addRow("Заголовок выборки:", FCaption);
    auto* colour = new QPushButton("Цвет фона");
    form->addRow(colour);
    FRange = new QButtonGroup(this);
    form->addRow(TrendSetupParts::NewRangeBox(FRange));
    layout->addWidget(props);

    FTags = new TrendSetupParts::TTagListBox(
        " Теги ",
        [](const std::string& name) -> std::optional<std::string> {
            DBDateUtils::TTagInfo info;
            // An empty optional tells the list that the directory has no such tag, which is
            // different from a known tag with a blank description.
            if (!DBDateUtils::TagInfoByName(name, info))
                return std::nullopt;
            return FixedText::ReadZ(info.Description);
        },
        // The product API's picker over this dialog: a 301-character buffer, 300 of them
        // for the name.
        [this](char* name) { return KVTagNavigatorDialog(WidgetWindow::HandleOf(this), name, 300) != 0; });
    FTags->List()->setColumnWidth(0, 70);
    layout->addWidget(FTags);
    FAutomatic = TrendSetupParts::NewAutomaticBox();
    FNormalize = TrendSetupParts::NewNormalizeBox();
    layout->addWidget(FAutomatic);
    layout->addWidget(FNormalize);
    layout->addWidget(TrendSetupParts::NewOkCancel(this));
    // The lambda reads FColour when the button is clicked, so it may be connected before the
    // colour is read from the text below.
    connect(colour, &QPushButton::clicked, this,
            [this, colour] { TrendSetupParts::PickColour(this, FColour, colour); });

    const std::string text = StrUtils::Trim(paramText);
    FCaption->setText(QString::fromStdString(Lib_Init::ReadParamString(text, "Common", "Caption", "")));
    FColour = Lib_Init::ReadParamInteger(text, "Common", "Color", GraphViewWindow::kDefaultColor);
    TrendSetupParts::PaintSwatch(colour, FColour);
    const int preset = Lib_Init::ReadParamInteger(text, "Common", "Range", 0);
    // button() gives null for a number that no preset has, so an odd Range in the text leaves the
    // choice as NewRangeBox set it.
    if (QAbstractButton* b = FRange->button(preset))
        b->setChecked(true);
    FAutomatic->setChecked(Lib_Init::ReadParamBool(text, "Common", "Automatic Y", false));
    FNormalize->setChecked(Lib_Init::ReadParamBool(text, "Common", "Normalization Y", false));
    FTags->Load(text, "Не верное значение тега");
}

void TTrendViewSetupDialog::AddRow(const std::string& name)
{
    FTags->AddRow(name, "Не верное значение тега");
}

void TTrendViewSetupDialog::AddTag()
{
    FTags->AddTag();
}

void TTrendViewSetupDialog::RemoveTag()
{
    FTags->RemoveTag();
}

std::string TTrendViewSetupDialog::BuildText() const
{
    IniText::TIniText ini;
    ini.WriteString("Common", "Caption", FCaption->text().toStdString());
    ini.WriteInteger("Common", "Color", FColour);
    // checkedId() is -1 while no preset is chosen; max turns that into 0, the value the
    // constructor also assumes for a missing key.
    ini.WriteInteger("Common", "Range", std::max(0, FRange->checkedId()));
    ini.WriteBool("Common", "Automatic Y", FAutomatic->isChecked());
    ini.WriteBool("Common", "Normalization Y", FNormalize->isChecked());
    // The Tags section even without a tag, as the original writes it.
    return ini.GetText() + FTags->TagsSection();
}

int32_t ShowTrendViewSetupDialog(QWidget* owner, std::string& paramText)
{
    // Where windows may not be shown the caller gets the same answer as for a cancelled dialog,
    // and no widget is created.
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    TTrendViewSetupDialog dialog(owner, paramText);
    if (!HostUi::Ui().RunDialog(dialog))
        return ExtFrame::kCancelled;
    paramText = dialog.BuildText();
    return ExtFrame::kOk;
}

}  // namespace GraphViewSetup
