#include "scheme/controls/ControlDialog.h"
#include "core/HostUi.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/dialogs/ActnGen.h"

namespace ControlDialog {

namespace {

constexpr int kNameLength = 100;
constexpr size_t kPickerBuffer = 301;

}  // namespace

TColorButton::TColorButton(QWidget* parent, const char* caption, int32_t color) : QWidget(parent), FColor(color)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QString::fromUtf8(caption), this), 1);
    Panel = new QLabel(this);
    Panel->setFixedSize(60, 22);
    Panel->setFrameShape(QFrame::Box);
    Panel->installEventFilter(this);
    Button = new QPushButton("...", this);
    Button->setFixedWidth(30);
    row->addWidget(Panel);
    row->addWidget(Button);
    connect(Button, &QPushButton::clicked, this, [this] { Click(); });
    SetColor(color);
}

bool TColorButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel && event->type() == QEvent::MouseButtonDblClick) {
        Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TColorButton::SetColor(int32_t color)
{
    FColor = color;
    Panel->setStyleSheet(QStringLiteral("background-color: %1").arg(Canvas::ToQColor(color).name()));
}

void TColorButton::Click()
{
    if (!HostUi::Ui().MayShowWindows())
        return;
    if (const auto chosen = DialogKit::PickColor(this, FColor))
        SetColor(*chosen);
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
    char buffer[kPickerBuffer] = {};
    FixedText::WriteZ(buffer, sizeof buffer, Edit->text().toStdString());
    if (VLNavigatorDialog(0, buffer) != 0)
        Edit->setText(QString::fromStdString(FixedText::ReadZ(buffer, sizeof buffer)));
}

TControlDialog::TControlDialog(QWidget* owner, const char* caption, const VarBase::TBaseVarList* tags)
    : QDialog(owner), HasTags(tags != nullptr)
{
    setWindowTitle(QString::fromUtf8(caption));
    if (tags)
        tags->CopyTo(&Tags);
    auto* layout = new QVBoxLayout(this);
    Header = new ActnGen::THeaderPanel(this);
    Header->setFixedHeight(40);
    layout->addWidget(Header);
    Pages = new QTabWidget(this);
    Pages->setUsesScrollButtons(false);
    layout->addWidget(Pages);
    DialogKit::TConfirmRow confirm = DialogKit::MakeConfirmRow(this);
    OkButton = confirm.Ok;
    CancelButton = confirm.Cancel;
    HelpButton = new QPushButton("Помощь", this);
    confirm.Layout->insertWidget(0, HelpButton);
    layout->addLayout(confirm.Layout);
    connect(HelpButton, &QPushButton::clicked, this, [] { ActnGen::ShowHelp(); });
}

QVBoxLayout* TControlDialog::AddPage(const char* title)
{
    return AddSubPage(Pages, title);
}

QVBoxLayout* TControlDialog::AddSubPage(QTabWidget* tabs, const char* title)
{
    // The dialog grows to show every page's tab rather than hide some behind arrows.
    tabs->setUsesScrollButtons(false);
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    tabs->addTab(page, QString::fromUtf8(title));
    return layout;
}

QVBoxLayout* TControlDialog::AddGroup(QVBoxLayout* page, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), page->parentWidget());
    auto* layout = new QVBoxLayout(group);
    page->addWidget(group);
    return layout;
}

void TControlDialog::accept()
{
    if (Collect())
        QDialog::accept();
}

std::string TControlDialog::FirstTagName() const
{
    return Tags.GetCount() > 0 ? Tags.Item(0)->Name : std::string();
}

void TControlDialog::BindTag(const std::string& name)
{
    if (!name.empty())
        Tags.AddByName(name);
    else
        Tags.FreeAll();
}

void CopyTagsBack(const TControlDialog& dialog, VarBase::TBaseVarList* tags)
{
    if (!tags || !dialog.HasTags)
        return;
    tags->FreeAll();
    dialog.Tags.CopyTo(tags);
}

}  // namespace ControlDialog
