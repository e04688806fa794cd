#include "core/EVTApi.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>

#include "core/HostUi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace EVTApi {

namespace {

const Project::TEvent* Find(const Project::TProjectData& p, const std::string& name)
{
    for (const Project::TEvent& e : p.Events)
        if (StrUtils::AnsiSameText(e.Name, name))
            return &e;
    return nullptr;
}

// The current project and its event of the name (in 1251); the code says why there is none.
int32_t FindCurrent(const char* name, std::shared_ptr<const Project::TProjectData>& p, const Project::TEvent*& event)
{
    p = Project::Current();
    if (!p)
        return kNoProject;
    event = Find(*p, Cp1251::ToUtf8(name));
    return event ? kOk : kUnknownEvent;
}

std::optional<std::string> RunPicker(const Project::TProjectData& p, const std::string& current, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromUtf8("Выбор события"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const Project::TEvent& e : p.Events) {
        auto* item = new QListWidgetItem(QString::fromStdString(e.Name), list);
        item->setToolTip(QString::fromStdString(e.Description));
        if (StrUtils::AnsiSameText(e.Name, current))
            list->setCurrentItem(item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (!HostUi::Ui().RunDialog(dialog) || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->text().toStdString();
}

}  // namespace

std::string ErrorText(int32_t code)
{
    switch (code) {
    case kOk:
        return "Успешное выполнение операции.";
    case kUnknownEvent:
        return "Событие с таким именем в проекте не зарегистрировано.";
    case kBadArgument:
        return "Ошибка в параметрах вызова библиотеки событий.";
    case kNoProject:
        return "Проект не загружен.";
    default:
        return "Код ошибки не зарегистрирован в системе";
    }
}

}  // namespace EVTApi

extern "C" {

int32_t EVTRaiseEvent(const char* name)
{
    if (!name)
        return EVTApi::kBadArgument;
    std::shared_ptr<const Project::TProjectData> p;
    const Project::TEvent* event = nullptr;
    if (const int32_t code = EVTApi::FindCurrent(name, p, event); code != EVTApi::kOk)
        return code;
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, "EVT");
    FixedText::WriteZ(item.Text, event->Name);
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
    item.Time = stamp.Time;
    item.Date = stamp.Date;
    LLAddLogItem(-1, item);
    return EVTApi::kOk;
}

int32_t EVTShowError(uint32_t owner, int32_t code)
{
    if (code == EVTApi::kOk)
        return 0;
    const std::string caption = Cp1251::FromUtf8("Ошибка");
    const std::string text = Cp1251::FromUtf8(EVTApi::ErrorText(code));
    ErrorMessageExt(owner, caption.c_str(), text.c_str(), 0);
    return code;
}

int32_t EVTGetEventInfoByName(int32_t, const char* name, EVTApi::TEventInfo* info)
{
    if (!name || !info)
        return EVTApi::kBadArgument;
    std::shared_ptr<const Project::TProjectData> p;
    const Project::TEvent* event = nullptr;
    if (const int32_t code = EVTApi::FindCurrent(name, p, event); code != EVTApi::kOk)
        return code;
    std::memset(info, 0, sizeof *info);
    info->Index = static_cast<int32_t>(event - p->Events.data());
    FixedText::WriteZ(info->Name, event->Name);
    FixedText::WriteZ(info->Description, event->Description);
    return EVTApi::kOk;
}

int16_t EVTNavigatorDialog(int32_t, uint32_t owner, char* name)
{
    if (!name)
        return 0;
    std::string value = FixedText::ReadZ(name, EVTApi::kNameBuffer);
    // The picker shows over the window whose handle the caller gave.
    QWidget* parent = WidgetWindow::WidgetOf(owner);
    const bool chosen = HostUi::Ui().Pick(HostUi::TPick::Event, parent, value, [parent](std::string& current) {
        auto p = Project::Current();
        if (!p || QThread::currentThread() != qApp->thread())
            return false;
        const std::optional<std::string> answer = EVTApi::RunPicker(*p, current, parent);
        if (answer)
            current = *answer;
        return answer.has_value();
    });
    if (!chosen)
        return 0;
    FixedText::WriteZ(name, EVTApi::kNameBuffer, value);
    return 1;
}
}
