#include "scheme/frame/dialogs/PropertyDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/VLApi.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/OwnerWindow.h"
#include "kit/painters/GradientPaint.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/dialogs/ActnGen.h"
#include "scheme/frame/valuetables/DtaEdit.h"

namespace PropertyDialog {

namespace {

constexpr int kNameLength = 100;
constexpr size_t kPickerBuffer = 301;

constexpr int kLogoWidth = 360;
constexpr int kLogoHeight = 40;
constexpr int kGradientStyle = 2;
constexpr Canvas::TColor kLogoFrom = 0xE6DED9;
constexpr Canvas::TColor kLogoTo = 0xFFFFFF;

QPushButton* AddHelp(QDialog* dialog, QHBoxLayout* row, THelp where)
{
    if (where == THelp::None)
        return nullptr;
    auto* help = new QPushButton(QStringLiteral("Помощь"), dialog);
    help->setObjectName("HelpBitBtn");
    if (where == THelp::Left)
        row->insertWidget(0, help);
    else
        row->addWidget(help);
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog] { DtaEdit::ShowHelp(dialog); });
    return help;
}

}  // namespace

QWidget* MakeHeader(QDialog* dialog, THeader kind)
{
    switch (kind) {
    case THeader::Logo: {
        auto* strip = new QLabel(dialog);
        strip->setFixedSize(kLogoWidth, kLogoHeight);
        auto logo = GradientPaint::MakeGradientBitmap(kLogoWidth, kLogoHeight, kLogoFrom, kGradientStyle, kLogoTo);
        strip->setPixmap(QPixmap::fromImage(logo->Image()));
        return strip;
    }
    case THeader::Panel: {
        auto* panel = new ActnGen::THeaderPanel(dialog);
        panel->setFixedHeight(40);
        return panel;
    }
    case THeader::Band:
        break;
    }
    auto* band = new DtaEdit::THeaderBand(dialog, dialog->windowTitle());
    band->setMinimumHeight(36);
    return band;
}

TConfirmRow MakeConfirmRow(QDialog* dialog, const TLook& look)
{
    TConfirmRow row{};
    row.Layout = new QHBoxLayout;
    row.Layout->addStretch(1);
    row.Ok = new QPushButton(QString::fromUtf8(look.OkText), dialog);
    row.Ok->setObjectName("OkBitBtn");
    row.Ok->setDefault(true);
    row.Cancel = new QPushButton(QString::fromUtf8(look.CancelText), dialog);
    row.Cancel->setObjectName("CancelBitBtn");
    row.Layout->addWidget(row.Ok);
    row.Layout->addWidget(row.Cancel);
    row.Help = AddHelp(dialog, row.Layout, look.Help);
    // Through the dialog's own accept, which its class may override.
    QObject::connect(row.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(row.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

void PickTagName(QLineEdit* edit)
{
    char buffer[kPickerBuffer] = {};
    FixedText::WriteZ(buffer, sizeof buffer, edit->text().toStdString());
    if (VLNavigatorDialog(OwnerWindow::HandleOf(edit), buffer) != 0)
        edit->setText(QString::fromStdString(FixedText::ReadZ(buffer, sizeof buffer)));
}

TTagRow::TTagRow(QWidget* parent, const std::string& name) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Edit = new QLineEdit(QString::fromStdString(name), this);
    Edit->setMaxLength(kNameLength);
    Edit->setMinimumWidth(200);
    Button = new QPushButton("...", this);
    Button->setFixedWidth(30);
    row->addWidget(Edit);
    row->addWidget(Button);
    connect(Button, &QPushButton::clicked, this, [this] { Pick(); });
}

std::string TTagRow::Name() const
{
    return StrUtils::Trim(Edit->text().toStdString());
}

void TTagRow::Pick()
{
    PickTagName(Edit);
}

TPropertyDialog::TPropertyDialog(QWidget* owner, const QString& caption, const VarBase::TBaseVarList* tags,
                                 const TLook& look)
    : QDialog(owner), HasTags(tags != nullptr)
{
    setWindowTitle(caption);
    if (tags)
        tags->CopyTo(&Tags);
    auto* layout = new QVBoxLayout(this);
    Header = MakeHeader(this, look.Header);
    layout->addWidget(Header);
    Pages = new QTabWidget(this);
    // The dialog grows to show every page's tab rather than hide some behind arrows.
    Pages->setUsesScrollButtons(false);
    layout->addWidget(Pages);

    const TConfirmRow confirm = MakeConfirmRow(this, look);
    ButtonRow = confirm.Layout;
    OkButton = confirm.Ok;
    CancelButton = confirm.Cancel;
    HelpButton = confirm.Help;
    layout->addLayout(ButtonRow);
}

QVBoxLayout* TPropertyDialog::AddPage(const char* title)
{
    return AddSubPage(Pages, title);
}

QVBoxLayout* TPropertyDialog::AddSubPage(QTabWidget* tabs, const char* title)
{
    tabs->setUsesScrollButtons(false);
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    tabs->addTab(page, QString::fromUtf8(title));
    return layout;
}

QVBoxLayout* TPropertyDialog::AddGroup(QVBoxLayout* page, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), page->parentWidget());
    auto* layout = new QVBoxLayout(group);
    page->addWidget(group);
    return layout;
}

QFormLayout* TPropertyDialog::AddFormPage(const char* title)
{
    auto* page = new QWidget(Pages);
    auto* form = new QFormLayout(page);
    Pages->addTab(page, QString::fromUtf8(title));
    return form;
}

QFormLayout* TPropertyDialog::AddFormGroup(QFormLayout* page, const char* title)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), page->parentWidget());
    auto* form = new QFormLayout(box);
    page->addRow(box);
    return form;
}

void TPropertyDialog::AddTagRow(QVBoxLayout* page, const char* caption)
{
    QVBoxLayout* group = AddGroup(page, caption);
    TagRow = new TTagRow(group->parentWidget(), FirstTagName());
    TagEdit = TagRow->Edit;
    TagButton = TagRow->Button;
    group->addWidget(TagRow);
}

QPushButton* TPropertyDialog::AddHelpButton(THelp where)
{
    HelpButton = AddHelp(this, ButtonRow, where);
    return HelpButton;
}

void TPropertyDialog::ColourPanelsAnswerDoubleClick()
{
    // The button class declares no meta-object of its own: findChildren would take any
    // widget for it.
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* b = dynamic_cast<ColorButton::TColorButton*>(w))
            b->AnswerDoubleClick();
}

void TPropertyDialog::accept()
{
    if (!Collect())
        return;
    if (TagEdit) {
        const std::string typed = TagEdit->text().toStdString();
        BindTag(TrimTagName ? StrUtils::Trim(typed) : typed);
    }
    QDialog::accept();
}

std::string TPropertyDialog::FirstTagName() const
{
    return Tags.GetCount() > 0 ? Tags.Item(0)->Name : std::string();
}

void TPropertyDialog::BindTag(const std::string& name)
{
    if (!name.empty())
        Tags.AddByName(name);
    else
        Tags.FreeAll();
}

void CopyTagsBack(const TPropertyDialog& dialog, VarBase::TBaseVarList* tags)
{
    if (!tags || !dialog.HasTags)
        return;
    tags->FreeAll();
    dialog.Tags.CopyTo(tags);
}

}  // namespace PropertyDialog
