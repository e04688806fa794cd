#include "core/GDBApi.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/data/Stream.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace GDBApi {

namespace {

TPanelMaker Maker;  // GUI thread only

// Where the background picture starts, and what follows it up to the title.
constexpr std::streamoff kPictureAt = 540;
constexpr std::streamoff kTitleAfterPicture = 4 + 256;

// The title of a scheme file; empty for a file that is not a scheme or is cut short. Only
// a regular file is opened, so a FIFO in the folder cannot hold the listing.
std::string ReadTitle(const std::string& path)
{
    try {
        Stream::TFileStream in(path, Stream::TFileMode::OpenRead);
        const int64_t size = in.Size();
        uint8_t signature[256] = {};
        if (in.Read(signature, sizeof signature) != sizeof signature ||
            FixedText::ReadShort(signature, sizeof signature) != "GDB")
            return {};
        uint8_t head[6] = {};
        in.SetPosition(kPictureAt);
        if (in.Read(head, sizeof head) != sizeof head || head[0] != 'B' || head[1] != 'M')
            return {};
        uint32_t pictureSize = 0;
        std::memcpy(&pictureSize, head + 2, 4);
        const int64_t titleAt = kPictureAt + int64_t{pictureSize} + kTitleAfterPicture;
        if (titleAt + 256 > size)
            return {};
        uint8_t title[256] = {};
        in.SetPosition(titleAt);
        if (in.Read(title, sizeof title) != sizeof title)
            return {};
        return FixedText::ReadShort(title, sizeof title);
    } catch (const Stream::EStreamError&) {
        return {};
    }
}

// The listing kept while a TFormsSnapshot lives, for its own thread only.
thread_local int SnapshotDepth = 0;
thread_local std::optional<std::vector<TForm>> Snapshot;

std::vector<TForm> ScanForms()
{
    std::vector<TForm> forms;
    const std::optional<std::string> folder = Project::ResolvePath("FORMS\\");
    if (!folder)
        return forms;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(*folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::string file = entry.path().filename().string();
        const std::string stem = entry.path().stem().string();
        if (stem.empty() || !StrUtils::AnsiSameText(entry.path().extension().string(), ".gdb"))
            continue;
        forms.push_back(TForm{stem, file, ReadTitle(entry.path().string())});
    }
    std::sort(forms.begin(), forms.end(),
              [](const TForm& a, const TForm& b) { return StrUtils::AnsiCompareText(a.Name, b.Name) < 0; });
    return forms;
}

// The picker: the forms by name with the title of the chosen one.
std::optional<std::string> RunPicker(const std::vector<TForm>& forms, const std::string& current, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Выбор мнемосхемы"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    auto* title = new QLabel(&dialog);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(list);
    layout->addWidget(title);
    layout->addWidget(buttons);
    for (const TForm& form : forms) {
        auto* item = new QListWidgetItem(QString::fromStdString(form.Name), list);
        item->setToolTip(QString::fromStdString(form.Title));
        if (StrUtils::AnsiSameText(form.Name, current))
            list->setCurrentItem(item);
    }
    auto update = [&] {
        ok->setEnabled(list->currentItem() != nullptr);
        title->setText(list->currentItem() ? list->currentItem()->toolTip() : QString());
    };
    QObject::connect(list, &QListWidget::currentItemChanged, &dialog, [&] { update(); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&] { dialog.accept(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    update();
    if (!HostUi::Ui().RunDialog(dialog) || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->text().toStdString();
}

}  // namespace

std::vector<TForm> Forms()
{
    if (SnapshotDepth > 0) {
        if (!Snapshot)
            Snapshot = ScanForms();
        return *Snapshot;
    }
    return ScanForms();
}

bool FindForm(const std::string& name, TForm& form, int32_t& number)
{
    std::vector<TForm> scanned;
    if (SnapshotDepth > 0 && !Snapshot)
        Snapshot = ScanForms();
    const std::vector<TForm>& forms = SnapshotDepth > 0 ? *Snapshot : (scanned = ScanForms());
    // The listing is sorted by the same comparison that matches names.
    const auto at = std::lower_bound(forms.begin(), forms.end(), name, [](const TForm& f, const std::string& n) {
        return StrUtils::AnsiCompareText(f.Name, n) < 0;
    });
    if (at == forms.end() || !StrUtils::AnsiSameText(at->Name, name))
        return false;
    form = *at;
    number = static_cast<int32_t>(at - forms.begin()) + 1;
    return true;
}

TFormsSnapshot::TFormsSnapshot()
{
    ++SnapshotDepth;
}

TFormsSnapshot::~TFormsSnapshot()
{
    if (--SnapshotDepth == 0)
        Snapshot.reset();
}

void SetPanelMaker(TPanelMaker maker)
{
    Maker = std::move(maker);
}

}  // namespace GDBApi

using namespace GDBApi;

extern "C" {

int32_t GDBGetFormInfoByName(const char* name, TFormInfo* info)
{
    if (!name || !info)
        return kBadArgument;
    if (!Project::Current())
        return kNoProject;
    TForm form;
    int32_t number = 0;
    if (!FindForm(Cp1251::ToUtf8(name), form, number))
        return kNotFound;
    std::memset(info, 0, sizeof *info);
    info->Number = number;
    FixedText::WriteZ(info->Name, form.Name);
    FixedText::WriteZ(info->Description, form.Title);
    FixedText::WriteZ(info->FileName, form.FileName);
    return kOk;
}

int16_t GDBNavigatorDialog(uint32_t owner, const void*, char* name)
{
    if (!name)
        return 0;
    std::string value = FixedText::ReadZ(name, kNameBuffer);
    // The picker shows over the window whose handle the caller gave.
    QWidget* parent = WidgetWindow::WidgetOf(owner);
    const bool chosen = HostUi::Ui().Pick(HostUi::TPick::Scheme, parent, value, [parent](std::string& current) {
        if (!Project::Current() || QThread::currentThread() != qApp->thread())
            return false;
        const std::optional<std::string> answer = RunPicker(Forms(), current, parent);
        if (answer)
            current = *answer;
        return answer.has_value();
    });
    if (!chosen)
        return 0;
    FixedText::WriteZ(name, kNameBuffer, value);
    return 1;
}

uint32_t GDBLoadGDBPanel(uint32_t holder, const char* name, int32_t)
{
    if (!name || !Maker.Load || !Project::Current())
        return 0;
    return Maker.Load(holder, Cp1251::ToUtf8(name));
}

int32_t GDBShowHideGDBPanel(uint32_t panel, int32_t show)
{
    return Maker.ShowHide && Maker.ShowHide(panel, show != 0) ? 1 : 0;
}

int32_t GDBFreeGDBPanel(uint32_t panel)
{
    return Maker.Free && Maker.Free(panel) ? 1 : 0;
}

uint8_t GDBGetFormProperty(const char* name, TFormProperty* record)
{
    if (!name || !record || record->Size != static_cast<int32_t>(sizeof(TFormProperty)))
        return 0;
    TForm form;
    int32_t number = 0;
    if (!FindForm(Cp1251::ToUtf8(name), form, number))
        return 0;
    std::memset(record, 0, sizeof *record);
    record->Size = static_cast<int32_t>(sizeof *record);
    record->Number = number;
    FixedText::WriteZ(record->Caption, form.Title.empty() ? form.Name : form.Title);
    FixedText::WriteZ(record->Name, form.Name);
    FixedText::WriteZ(record->FileName, form.FileName);
    return 1;
}
}
