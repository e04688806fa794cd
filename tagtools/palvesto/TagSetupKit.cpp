#include "tagtools/palvesto/TagSetupKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <vector>

#include "core/VLApi.h"
#include "kit/dialogs/FontPick.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace TagSetupKit {

namespace {

}  // namespace

std::string TagInfo(const std::string& name)
{
    if (StrUtils::Trim(name).empty())
        return "";
    CoreRecords::TVariableInfo info{};
    int32_t unused = 0;
    if (VLGetVariableInfoByName(Cp1251::FromUtf8(name).c_str(), &unused, &info) != 0)
        return "";
    return FixedText::ReadZ(info.Description, sizeof info.Description);
}

std::optional<std::string> PickTag(QWidget* owner, const std::string& current)
{
    std::vector<char> buffer(301, '\0');
    const std::string name = Cp1251::FromUtf8(current).substr(0, 300);
    std::copy(name.begin(), name.end(), buffer.begin());
    if (VLNavigatorDialog(OwnerWindow::HandleOf(owner), buffer.data()) == 0)
        return std::nullopt;
    buffer.back() = '\0';
    return Cp1251::ToUtf8(buffer.data());
}

TFontPanel::TFontPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FView = new QLabel(this);
    FView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FView->setMinimumHeight(28);
    FButton = new QPushButton("...", this);
    FButton->setFixedWidth(32);
    layout->addWidget(FView, 1);
    layout->addWidget(FButton);
    connect(FButton, &QPushButton::clicked, this, [this] {
        Canvas::TFont font = FFont.value_or(Canvas::TFont{});
        if (FontPick::PickFont(this, font))
            SetFont(font);
    });
    SetFont(std::nullopt);
}

void TFontPanel::SetFont(const std::optional<Canvas::TFont>& font)
{
    FFont = font;
    const Canvas::TFont shown = font.value_or(Canvas::TFont{});
    FView->setFont(Canvas::ToQFont(shown));
    QPalette palette = FView->palette();
    palette.setColor(QPalette::WindowText, Canvas::ToQColor(shown.Color));
    FView->setPalette(palette);
    FView->setText(QString::fromStdString(shown.Name) + " " + QString::number(shown.Size()));
}

TTagField::TTagField(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    FEdit = new QLineEdit(this);
    FEdit->setReadOnly(true);
    FButton = new QPushButton("...", this);
    FButton->setFixedWidth(32);
    FInfo = new QLabel(this);
    FInfo->setWordWrap(true);
    grid->addWidget(FEdit, 0, 0);
    grid->addWidget(FButton, 0, 1);
    grid->addWidget(FInfo, 1, 0, 1, 2);
    connect(FButton, &QPushButton::clicked, this, [this] {
        if (const auto chosen = PickTag(this, Name())) {
            SetName(*chosen);
            if (OnChange)
                OnChange();
        }
    });
}

std::string TTagField::Name() const
{
    return FEdit->text().toStdString();
}

void TTagField::SetName(const std::string& name)
{
    FEdit->setText(QString::fromStdString(name));
    FInfo->setText(QString::fromStdString(TagInfo(name)));
}

}  // namespace TagSetupKit
