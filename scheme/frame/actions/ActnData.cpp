#include "scheme/frame/actions/ActnData.h"
#include "platform/win/WidgetWindow.h"

#include <QCursor>

#include <cstdio>
#include <cstring>

#include "core/EVTApi.h"
#include "core/ExtRecords.h"
#include "core/GDBApi.h"
#include "core/MLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "kit/base/HBremsolt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace ActnData {

namespace {

struct TEventText {
    const char* Name;
    const char* Description;
};

const char* const kUnregisteredName = "Не зарегистрированное событие";
const char* const kUnregisteredDescription =
    "Не зарегистрированное событие игнорируется всеми обработчиками в системе. Скорее всего Вы используете "
    "не последнюю персию системы.";

const TEventText kEvents[] = {
    {"Включить",
     "Событие вызывается при изменении состояния \"Выключить\" на состояние \"Включить\". Событие не "
     "вызывается, если изменение состояния вызвано изменением связанной с элементом переменной"},
    {"Выключить",
     "Событие вызывается при изменении состояния \"Включить\" на состояние \"Выключить\". Событие не "
     "вызывается, если изменение состояния вызвано изменением связанной с элементом переменной"},
    {"Создание",
     "Событие вызывается сразу после создания элемента или компонента системы. Как правило, это происходит "
     "только на старте системы."},
    {"Уничтожение",
     "Событие вызывается непосредственно перед уничтожением элемента или компонента системы. Как правило, это "
     "происходит только в конце работы системы."},
    {"Активация",
     "Событие вызывается перед активацией компонента системы, обычно связанного с показом элемента на экране"},
    {"Деактивация",
     "Событие вызывается перед деактивацией компонента системы, обычно связанного с концом показа элемента на "
     "экране"},
    {"Правая кнопка мыши", "Событие вызывается сразу после нажатия правой кнопки мыши над компонентом системы."},
    {"Левая кнопка мыши", "Событие вызывается сразу после нажатия левой кнопки мыши над компонентом системы."},
    {"Правая кнопка мыши+Ctrl",
     "Событие вызывается сразу после нажатия правой кнопки мыши над компонентом системы приодновременном "
     "удерживании в нажатом состоянии клавиши Ctrl."},
    {"Левая кнопка мыши+Ctrl",
     "Событие вызывается сразу после нажатия левой кнопки мыши над компонентом системы приодновременном "
     "удерживании в нажатом состоянии клавиши Ctrl."},
    {"Правая кнопка мыши+Shift",
     "Событие вызывается сразу после нажатия правой кнопки мыши над компонентом системы приодновременном "
     "удерживании в нажатом состоянии клавиши Shift."},
    {"Левая кнопка мыши+Shift",
     "Событие вызывается сразу после нажатия левой кнопки мыши над компонентом системы приодновременном "
     "удерживании в нажатом состоянии клавиши Shift."},
    {"Правая кнопка мыши+Ctrl+Shift",
     "Событие вызывается сразу после нажатия правой кнопки мыши над компонентом системы приодновременном "
     "удерживании в нажатом состоянии клавиш Ctrl и Shift."},
    {"Левая кнопка мыши+Ctrl+Shift",
     "Событие вызывается сразу после нажатия левой кнопки мыши над компонентом системы приодновременном "
     "удерживании в нажатом состоянии клавиш Ctrl и Shift."},
    {"Нажатие кнопки", nullptr},
    {"Значение тега изменено пользователем",
     "Событие вызывается после изменения значения связанного тега элементом управления."},
};

const char* const kTypeNames[] = {
    "Выполнить макрокод",       "Выполнить макрокоманду", "Активизировать событие",  "Активизировать  мнемосхему",
    "Активизировать компонент", "Закрыть приложение",     "Запустить приложение",    "Библиотека расширений",
    "Всплывающее меню",         "Выключить компьютер",    "Закрыть диалоговое окно",
};

// At most 255 characters, as the catalogue's short strings hold.
std::string Cut255(const std::string& utf8)
{
    const std::string bytes = Cp1251::FromUtf8(utf8);
    return bytes.size() <= 255 ? utf8 : Cp1251::ToUtf8(bytes.substr(0, 255));
}

Win::HWND Target = 0;
TPopupMenuBuffer MenuBuffer;

TAskYesNo AskHook;
TFormLookup FormHook;

// The characters of a short string field: the length byte is believed up to 255.
std::string ShortBytes(const uint8_t* field, size_t maxChars = 255)
{
    size_t n = field[0];
    if (n > maxChars)
        n = maxChars;
    return std::string(reinterpret_cast<const char*>(field + 1), n);
}

void PutShortBytes(uint8_t* field, const std::string& bytes)
{
    const size_t n = bytes.size() > 255 ? 255 : bytes.size();
    field[0] = static_cast<uint8_t>(n);
    std::memcpy(field + 1, bytes.data(), n);
}

ExtRecords::TActionCommandBlock NewCommandBlock()
{
    ExtRecords::TActionCommandBlock block;
    std::memset(&block, 0, sizeof block);
    block.Size = sizeof block;
    return block;
}

const TNameBlock* NameBlockOf(const TActionRecord& r)
{
    return r.Tail.size() == sizeof(TNameBlock) ? reinterpret_cast<const TNameBlock*>(r.Tail.data()) : nullptr;
}

bool Send(uint32_t command, ExtRecords::TActionCommandBlock& block)
{
    Win::SendMessage(Target, ExtRecords::kActionCommandMessage, command, reinterpret_cast<Win::LPARAM>(&block));
    return true;
}

bool RunClose(const TActionRecord& r, uint32_t command)
{
    const TNameBlock* names = NameBlockOf(r);
    if (!names || Target == 0)
        return false;
    auto block = NewCommandBlock();
    if (names->NoQuestion == 0)
        PutShortBytes(block.Text2, ShortBytes(names->Text));
    return Send(command, block);
}

bool RunAction(Win::HWND owner, const TActionRecord& r)
{
    switch (r.Type) {
    case atMacroCode: {
        if (!r.HasTail())
            return false;
        const int32_t rc = MLRunMacroCode(MLApi::kZolmerin, r.Tail.data(), static_cast<int32_t>(r.Tail.size()));
        return MLShowError(owner, MLApi::kZolmerin, rc) == 0;
    }
    case atMacroCommand: {
        if (r.Tail.size() != kMacroCommandSize)
            return false;
        MLApi::TMacroCommandHead head;
        std::memcpy(&head, r.Tail.data(), sizeof head);
        const int32_t rc = MLRun(head, r.Tail[sizeof head]);
        return MLShowError(owner, head.Language, rc) == 0;
    }
    case atRaiseEvent: {
        const TNameBlock* names = NameBlockOf(r);
        if (!names)
            return false;
        const std::string name = ShortBytes(names->Name, 100);
        const int32_t rc = EVTRaiseEvent(name.c_str());
        return EVTShowError(owner, rc) == 0;
    }
    case atShowScheme: {
        const TNameBlock* names = NameBlockOf(r);
        if (!names || Target == 0)
            return false;
        auto block = NewCommandBlock();
        PutShortBytes(block.Text1, ShortBytes(names->Name));
        return Send(cmShowScheme, block);
    }
    case atShowComponent: {
        const TNameBlock* names = NameBlockOf(r);
        if (!names || Target == 0)
            return false;
        auto block = NewCommandBlock();
        const std::string word = ShortBytes(names->Name);
        PutShortBytes(block.Text1, word);
        static const std::pair<const char*, uint32_t> kWords[] = {{"VARVIEWER", cmVarViewer},
                                                                  {"ARCVIEWER", cmArcViewer},
                                                                  {"GDBSELECT", cmGdbSelect},
                                                                  {"ALARMMNG", cmAlarmManager}};
        for (const auto& [text, command] : kWords)
            if (word == text)
                return Send(command, block);
        return true;
    }
    case atCloseApplication:
        return RunClose(r, cmCloseApplication);
    case atShutDown:
        return RunClose(r, cmShutDown);
    case atCloseDialog:
        return RunClose(r, cmCloseDialog);
    case atRunProgram: {
        const TNameBlock* names = NameBlockOf(r);
        if (!names || Target == 0)
            return false;
        auto block = NewCommandBlock();
        PutShortBytes(block.Text1, ShortBytes(names->Path));
        PutShortBytes(block.Text2, ShortBytes(names->Text));
        return Send(cmRunProgram, block);
    }
    case atExtensionService: {
        if (r.Tail.size() != kServiceBlockSize || Target == 0)
            return false;
        const auto* service = reinterpret_cast<const TServiceBlock*>(r.Tail.data());
        auto block = NewCommandBlock();
        PutShortBytes(block.Text1, ShortBytes(service->Library));
        PutShortBytes(block.Text2, ShortBytes(service->Service));
        // The text keeps its terminating zero inside the block's 4097 bytes.
        const size_t n = strnlen(service->Params, sizeof block.ServiceParams - 1);
        std::memcpy(block.ServiceParams, service->Params, n);
        return Send(cmRunService, block);
    }
    case atPopupMenu: {
        ClearPopupMenuBuffer();
        if (!r.HasTail() || Target == 0)
            return false;
        MenuBuffer.Menu = r.Tail;
        const QPoint at = QCursor::pos();
        MenuBuffer.X = at.x();
        MenuBuffer.Y = at.y();
        MenuBuffer.CaptureWindow = 0;  // no window of this process holds a capture handle
        Win::PostMessage(Target, ExtRecords::kActionCommandMessage, cmPopupMenu, 0);
        return true;
    }
    default:
        return true;
    }
}

std::string ErrorRecordText(int32_t code)
{
    MLApi::TMacroError error;
    MLGetMacroErrorStr(MLApi::kZolmerin, code, &error);
    return FixedText::ReadZ(error.Text);
}

// The screen-forms library knows the project's schemes.
bool DefaultFormLookup(const std::string& name)
{
    GDBApi::TFormInfo info{};
    return GDBGetFormInfoByName(Cp1251::FromUtf8(name).c_str(), &info) == GDBApi::kOk;
}

}  // namespace

void ClearAction(TActionRecord& record)
{
    record = TActionRecord{};
}

void FreeAction(TActionRecord& record)
{
    record = TActionRecord{};
}

void CopyAction(const TActionRecord& source, TActionRecord& target)
{
    ClearAction(target);
    target.Enabled = source.Enabled;
    target.Handler = source.Handler;
    target.Type = source.Type;
    target.Tail = source.Tail;
}

bool WriteAction(Stream::TStream* stream, const TActionRecord& record)
{
    if (!stream)
        return false;
    TActionHeader header;
    std::memset(&header, 0, sizeof header);
    header.Enabled = record.Enabled;
    FixedText::WriteShort(header.Handler, record.Handler);
    header.Type = record.Type;
    header.TailSize = static_cast<int32_t>(record.Tail.size());
    try {
        stream->WriteBuffer(&header, sizeof header);
        if (record.HasTail())
            stream->WriteBuffer(record.Tail.data(), record.Tail.size());
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

bool ReadAction(Stream::TStream* stream, TActionRecord& record)
{
    ClearAction(record);
    if (!stream)
        return false;
    try {
        TActionHeader header;
        stream->ReadBuffer(&header, sizeof header);
        record.Enabled = header.Enabled;
        record.Handler = FixedText::ReadShort(header.Handler);
        record.Type = header.Type;
        if (header.TailSize > 0) {
            if (header.TailSize > kMaxTailSize || header.TailSize > stream->Size() - stream->Position()) {
                ClearAction(record);
                return false;
            }
            record.Tail.resize(header.TailSize);
            stream->ReadBuffer(record.Tail.data(), record.Tail.size());
        }
    } catch (const Stream::EStreamError&) {
        ClearAction(record);
        return false;
    }
    return true;
}

std::vector<uint8_t> MakeNameBlock(uint8_t type, const std::string& name, const std::string& path,
                                   const std::string& text, bool noQuestion)
{
    TNameBlock block;
    std::memset(&block, 0, sizeof block);
    block.Type = type;
    FixedText::WriteShort(block.Name, name);
    FixedText::WriteShort(block.Path, path);
    FixedText::WriteShort(block.Text, text);
    block.NoQuestion = noQuestion ? -1 : 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    return std::vector<uint8_t>(bytes, bytes + sizeof block);
}

std::vector<uint8_t> MakeServiceBlock(const std::string& library, const std::string& service, const std::string& params)
{
    TServiceBlock block;
    std::memset(&block, 0, sizeof block);
    block.Type = atExtensionService;
    FixedText::WriteShort(block.Word, "USER_DEFINE");
    FixedText::WriteShort(block.Library, library);
    FixedText::WriteShort(block.Service, service);
    FixedText::WriteZ(block.Params, 4097, params);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    return std::vector<uint8_t>(bytes, bytes + sizeof block);
}

std::string GetEventName(uint8_t event)
{
    const char* name = event < std::size(kEvents) ? kEvents[event].Name : kUnregisteredName;
    return Cut255(HBremsolt::TranslateText(name));
}

std::string GetEventDescription(uint8_t event)
{
    const char* text = event < std::size(kEvents) && kEvents[event].Description ? kEvents[event].Description
                                                                                : kUnregisteredDescription;
    return Cut255(HBremsolt::TranslateText(text));
}

std::string GetActionTypeName(uint8_t type)
{
    return type < std::size(kTypeNames) ? kTypeNames[type] : "";
}

Win::HWND ActionTarget()
{
    return Target;
}

Win::HWND SetActionTarget(Win::HWND window)
{
    const Win::HWND previous = Target;
    Target = window;
    return previous;
}

TPopupMenuBuffer& PopupMenuBuffer()
{
    return MenuBuffer;
}

void ClearPopupMenuBuffer()
{
    MenuBuffer = TPopupMenuBuffer{};
}

void SetAskYesNo(TAskYesNo ask)
{
    AskHook = std::move(ask);
}

int32_t AskYesNo(QWidget* owner, const std::string& message)
{
    if (AskHook)
        return AskHook(owner, message);
    const std::string caption = Cp1251::FromUtf8("Внимание");
    const std::string text = Cp1251::FromUtf8(message);
    const Win::HWND window = WidgetWindow::HandleOf(owner ? owner->window() : nullptr);
    return QuestionMessageExt(window, caption.c_str(), text.c_str(), 0) == MsgBoxes::kNo ? 7 : 6;
}

void SetFormLookup(TFormLookup lookup)
{
    FormHook = std::move(lookup);
}

bool ValidateAction(QWidget* owner, TActionRecord& record)
{
    if (record.Enabled == 0)
        return true;
    auto tr = [](const char* text) { return HBremsolt::TranslateText(text); };
    std::string message;
    switch (record.Type) {
    case atMacroCode: {
        message = tr("Макрокод не может быть пустым. ");
        if (!record.HasTail())
            break;
        // The code's own head is checked against the tail before the calls that take no size.
        int32_t n = MLApi::CheckCode(MLApi::kZolmerin, record.Tail.data(), record.Tail.size());
        if (n == 0)
            n = MLGetMacroCodeTextLength(MLApi::kZolmerin, record.Tail.data());
        if (n < 0) {
            message = ErrorRecordText(n);
            break;
        }
        if (n == 0)
            break;
        std::vector<char> text(n);
        const int32_t rc = MLGetMacroCodeText(MLApi::kZolmerin, record.Tail.data(), text.data());
        if (rc < 0) {
            message = ErrorRecordText(rc);
            break;
        }
        MLApi::TMacroError error;
        std::memset(&error, 0, sizeof error);
        if (MLCheckMacroCommand(MLApi::kZolmerin, text.data(), &error) != 0) {
            char line[600];
            std::snprintf(line, sizeof line, tr("Ошибка в коде: (%d) \"%s\" строка %d. ").c_str(), error.Code,
                          FixedText::ReadZ(error.Text).c_str(), error.Line);
            message = line;
        } else {
            message.clear();
        }
        break;
    }
    case atMacroCommand: {
        message = tr("Имя макрокоманды не может быть пустым. ");
        if (record.Tail.size() != kMacroCommandSize)
            break;
        const std::string name(reinterpret_cast<const char*>(record.Tail.data()) + 4,
                               strnlen(reinterpret_cast<const char*>(record.Tail.data()) + 4, 101));
        if (name.empty())
            break;
        MLApi::TMacroCommandInfo info;
        message = MlGetMacroCommandInfo(0, name.c_str(), &info) != 0 ? tr("Не верное имя макрокоманды. ") : "";
        break;
    }
    case atRaiseEvent: {
        message = tr("Имя события не может быть пустым. ");
        const TNameBlock* names = NameBlockOf(record);
        if (!names || names->Name[0] == 0)
            break;
        const std::string name = ShortBytes(names->Name, 100);
        EVTApi::TEventInfo info;
        message = EVTGetEventInfoByName(0, name.c_str(), &info) == 0
                      ? ""
                      : tr("Событие с требуемым именем в проекте не зарегистрировано. ");
        break;
    }
    case atShowScheme: {
        message = tr("Имя мнемосхемы не может быть пустым. ");
        const TNameBlock* names = NameBlockOf(record);
        if (!names || names->Name[0] == 0)
            break;
        const std::string name = Cp1251::ToUtf8(ShortBytes(names->Name));
        const bool known = FormHook ? FormHook(name) : DefaultFormLookup(name);
        message = known ? "" : tr("Мнемосхемы с требуемым именем в проекте не зарегистрировано. ");
        break;
    }
    case atExtensionService: {
        const bool chosen = record.Tail.size() == kServiceBlockSize &&
                            reinterpret_cast<const TServiceBlock*>(record.Tail.data())->Library[0] != 0 &&
                            reinterpret_cast<const TServiceBlock*>(record.Tail.data())->Service[0] != 0;
        if (!chosen)
            message = tr("Вы не выбрали библиотеку расширений или сервис в этой библиотеке.");
        break;
    }
    default:
        break;
    }
    if (message.empty())
        return true;
    const std::string question = Cut255(message + tr("Заблокировать действие?"));
    if (AskYesNo(owner, question) == 7)
        return false;
    record.Enabled = 0;
    return true;
}

// ---- the table

TActionsList::~TActionsList()
{
    FreeAll();
}

void TActionsList::FreeItem(void* item)
{
    delete static_cast<TActionEntry*>(item);
}

int32_t TActionsList::Compare(const void* key1, const void* key2) const
{
    const uint8_t a = static_cast<const TActionEntry*>(key1)->Event;
    const uint8_t b = static_cast<const TActionEntry*>(key2)->Event;
    return a < b ? -1 : a > b ? 1 : 0;
}

bool TActionsList::AddEvent(uint8_t event)
{
    if (FindEvent(event))
        return false;
    auto* entry = new TActionEntry;
    entry->Event = event;
    entry->EventName = GetEventName(event);
    Add(entry);
    return true;
}

TActionEntry* TActionsList::FindEvent(uint8_t event) const
{
    TActionEntry key;
    key.Event = event;
    int32_t index = -1;
    return Search(&key, index) ? Entry(index) : nullptr;
}

bool TActionsList::CopyTo(TActionsList* other) const
{
    if (!other)
        return false;
    for (int32_t i = 0; i < Count; ++i) {
        const TActionEntry* entry = Entry(i);
        other->AddEvent(entry->Event);
        TActionEntry* target = other->FindEvent(entry->Event);
        if (!target)
            return false;
        CopyAction(entry->Action, target->Action);
    }
    return true;
}

bool TActionsList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        const int32_t count = Count;
        stream->WriteBuffer(&count, 4);
        for (int32_t i = 0; i < Count; ++i) {
            const TActionEntry* entry = Entry(i);
            stream->WriteBuffer(&entry->Event, 1);
            if (!WriteAction(stream, entry->Action))
                return false;
        }
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

bool TActionsList::LoadFromStream(Stream::TStream* stream)
{
    FreeAll();
    if (!stream)
        return false;
    try {
        int32_t count = 0;
        stream->ReadBuffer(&count, 4);
        if (count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t event = 0;
            stream->ReadBuffer(&event, 1);
            if (!AddEvent(event))
                return false;
            if (!ReadAction(stream, FindEvent(event)->Action)) {
                // Only whole entries stay: the one that failed is taken out again.
                int32_t index = -1;
                TActionEntry key;
                key.Event = event;
                if (Search(&key, index))
                    FreeAt(index);
                return false;
            }
        }
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

bool TActionsList::RunEvent(Win::HWND owner, uint8_t event)
{
    const TActionEntry* entry = FindEvent(event);
    if (!entry || entry->Action.Enabled == 0)
        return false;
    return RunAction(owner, entry->Action);
}

bool TActionsList::HasEnabledActions() const
{
    for (int32_t i = 0; i < Count; ++i)
        if (Entry(i)->Action.Enabled != 0)
            return true;
    return false;
}

}  // namespace ActnData
