#include "scheme/display/flow/PAnimate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/valuetables/ClEdtExt.h"

namespace PAnimate {

namespace {

constexpr const char* kCaption = "Свойства элемента анимации...";

QString Number(float v)
{
    return QString::fromStdString(NumFmt::FloatToStrF(v, NumFmt::TFloatFormat::General, 7, 0));
}

// The text as a number, or the class library's conversion error over owner.
bool ParseBound(QWidget* owner, const QString& text, float& value)
{
    bool ok = false;
    value = text.trimmed().replace(',', '.').toFloat(&ok);
    if (ok)
        return true;
    const std::string message = Cp1251::FromUtf8("'" + text.toStdString() + "' is not a valid floating point value");
    ErrorMessage(OwnerWindow::HandleOf(owner), Cp1251::FromUtf8("Ошибка").c_str(), message.c_str(), 0);
    return false;
}

}  // namespace

TAnimationPropertyDialog::TAnimationPropertyDialog(QWidget* owner, const OAnimate::TAnimationParams& params,
                                                   const ColorIndex::TColorIndexList& table,
                                                   const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags), Params(params)
{
    Table.AppendFrom(table);

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* activity = AddGroup(general, " Активность элемента ");
    auto* range = new QFormLayout;
    FromEdit = new QLineEdit(Number(params.From), activity->parentWidget());
    ToEdit = new QLineEdit(Number(params.To), activity->parentWidget());
    range->addRow("От:", FromEdit);
    range->addRow("До:", ToEdit);
    activity->addWidget(new QLabel("Активизировать в диапазоне значений переменной:", activity->parentWidget()));
    activity->addLayout(range);
    HideCheck = new QCheckBox("Скрыть элемент в неактивном состоянии", activity->parentWidget());
    HideCheck->setChecked(params.HideInactive != 0);
    activity->addWidget(HideCheck);
    QVBoxLayout* clip = AddGroup(general, " Анимационный файл  ");
    ClipEdit = new QLineEdit(QString::fromStdString(OAnimate::FileNameOf(params)), clip->parentWidget());
    ClipEdit->setReadOnly(true);
    clip->addWidget(ClipEdit);
    BrowseButton = new QPushButton("Просмотр...", clip->parentWidget());
    ClearButton = new QPushButton("Очистить", clip->parentWidget());
    clip->addWidget(BrowseButton);
    clip->addWidget(ClearButton);
    Sample = new AnimateCtl::TAnimateControl(clip->parentWidget());
    Sample->setMinimumSize(64, 64);
    Sample->SetColor(params.Color);
    clip->addWidget(Sample);

    QVBoxLayout* colour = AddPage("Цвет");
    QVBoxLayout* fill = AddGroup(colour, " Цвет заливки ");
    ColorButton =
        new ColorButton::TColorButton(fill->parentWidget(), ColorButton::Captioned("Изменить..."), params.Color);
    TableButton = new QPushButton("Таблица декодировки...", fill->parentWidget());
    fill->addWidget(ColorButton);
    fill->addWidget(TableButton);
    colour->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управляется переменной ");
    TagButton->setText("Выбрать...");
    tag->addStretch();
    TrimTagName = false;

    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(TableButton, &QPushButton::clicked, this,
            [this] { ClEdtExt::ExecuteColorTableEditor(this, &Table, false); });
    connect(ColorButton->Button, &QPushButton::clicked, this, [this] { Sample->SetColor(ColorButton->Color()); });
    ShowSample(OAnimate::ClipPath(OAnimate::FileNameOf(params)));
}

void TAnimationPropertyDialog::ShowSample(const std::string& fileName)
{
    std::error_code ec;
    if (!fileName.empty() && std::filesystem::is_regular_file(fileName, ec) && Sample->SetFileName(fileName))
        Sample->Play();
}

void TAnimationPropertyDialog::BrowseClick()
{
    const std::string name = DialogKit::PickFile(this, false, "Анимационный файл...", "Анимационный файл (*.avi)");
    if (name.empty())
        return;
    ClipEdit->setText(QString::fromStdString(name));
    ShowSample(name);
}

void TAnimationPropertyDialog::ClearClick()
{
    Sample->SetFileName("");
    ClipEdit->clear();
}

void TAnimationPropertyDialog::accept()
{
    float from = 0, to = 0;
    if (!ParseBound(this, FromEdit->text(), from) || !ParseBound(this, ToEdit->text(), to))
        return;
    TPropertyDialog::accept();
}

bool TAnimationPropertyDialog::Collect()
{
    OAnimate::SetFileNameOf(Params, StrUtils::Trim(ClipEdit->text().toStdString()));
    ParseBound(this, FromEdit->text(), Params.From);
    ParseBound(this, ToEdit->text(), Params.To);
    Params.HideInactive = HideCheck->isChecked() ? 1 : 0;
    Params.Color = ColorButton->Color();
    return true;
}

bool ExecuteAnimationDialog(QWidget* owner, OAnimate::TAnimationParams& params, ColorIndex::TColorIndexList& table,
                            VarBase::TBaseVarList* tags)
{
    TAnimationPropertyDialog dialog(owner, params, table, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    table.FreeAll();
    table.AppendFrom(dialog.Table);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PAnimate
