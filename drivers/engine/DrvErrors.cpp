/*
 * Turns driver error reports into text and delivers them, and holds the process-wide reporter and
 * server block that other code fetches through ErrorReporter and ServerBlock. The base reporter
 * keeps recent lines in memory and notifies a log window; the server reporter writes to the
 * block's error store and notifies the server window instead. Both drop reports while Enabled is
 * false and swallow exceptions raised during delivery.
 */
#include "drivers/engine/DrvErrors.h"

#include <map>

#include "drivers/engine/DrvSettingsText.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvShared {

using DrvSettingsText::CutChars;

namespace {

// Neither pointer is owned here. The atomics cover only the exchange of the pointer, so the object
// must outlive every caller that has fetched it.
std::atomic<TDriverErrorClass*> GReporter{nullptr};
std::atomic<Intercom::TIntercomInterface*> GBlock{nullptr};

}  // namespace

// ---------------------------------------------------------------------------------------
// Error reporter

void TDriverErrorClass::AddLine(int32_t code, const std::string& text)
{
    std::lock_guard lock(FLock);
    // Dropping the oldest line once ErrorLinesMax are held keeps the list at that size after the
    // push.
    if (FLines.size() > size_t(ErrorLinesMax - 1))
        FLines.erase(FLines.begin());
    FLines.push_back(std::to_string(code) + ": " + text);
}

std::vector<std::string> TDriverErrorClass::Lines() const
{
    std::lock_guard lock(FLock);
    return FLines;
}

std::string TDriverErrorClass::CodeText(int32_t code, int32_t argument) const
{
    static const std::map<int32_t, const char*> texts = {
        {0, "Успешное выполнение операции."},
        {-2, "Ошибка дублирования физического адреса тега."},
        {-3, "Устройству приписан пустой префикс или такого префикса нет в базе тегов."},
        {-4, "Попытка реинициализации драйвера."},
        {-5, "Драйвер не инициализирован."},
        {-6, "Ошибка в параметрах функции."},
        {-7, "Функция не поддерживается драйвером."},
        {-8, "Ошибка обработки команды (Адрес=%d)."},
        {-9, "Ошибка CRC в ответе устройства %d."},
        {-10, "Ошибка в поле адреса устройства %d."},
        {-11, "Ошибка протокола. Код ошибка %d."},
        {-12, "Ошибка длины блока данных."},
        {-13, "Панель %d не отвечает"},
        {-14, "Ошибка открытия порта приема/передачи"},
        {-15, "Ошибка записи в физический порт."},
        {-24, "Не возможно обработать команду."},
        {-31, "Не известный тип принятого блока."},
    };
    const auto it = texts.find(code);
    if (it == texts.end())
        return "Общая незарегистрированная ошибка драйвера.";
    // A plain text replacement, not printf formatting: texts without %d ignore the argument. Code
    // -9 with argument 5 names device 5.
    return StrUtils::StringReplace(it->second, "%d", std::to_string(argument), StrUtils::ReplaceAll);
}

void TDriverErrorClass::Log(int32_t code, const std::string& text)
{
    try {
        const std::string cut = CutChars(text, 1024);
        TLogRecord record{};
        record.Size = sizeof(TLogRecord);
        record.Time = Intercom::Now();
        record.Code = code;
        FixedText::WriteZ(record.Text, 1025, cut);
        AddLine(code, cut);
        // The record lives in this stack frame, which works because SendMessage returns only after
        // the window has handled it. FLock is already released, so the handler may call Lines().
        if (const Win::HWND window = LogWindow.load())
            Win::SendMessage(window, LogWindowMessage, LogWindowParam, reinterpret_cast<Win::LPARAM>(&record));
    } catch (...) {
        // A report must never take its caller down.
    }
}

void TDriverErrorClass::Report(int32_t code, int32_t argument, const std::exception* error)
{
    // Code 0 stands for success and is not reported unless an exception comes with it.
    if (!Enabled || (code == 0 && !error))
        return;
    Log(code, error ? std::string(error->what()) : CodeText(code, argument));
}

void TDriverErrorClass::ReportText(int32_t code, const std::string& text)
{
    if (Enabled)
        Log(code, text);
}

void TServerErrorClass::Store(int32_t code, const std::string& text)
{
    try {
        Intercom::TIntercomInterface* block = ServerBlock();
        // Without an open block the report is dropped whole: the window is not notified either.
        if (!block || !block->Opened())
            return;
        block->Errors.StoreError(code, text);
        if (const Win::HWND window = ServerWindow.load())
            Win::SendMessage(window, ServerLogMessage, Win::WPARAM(intptr_t(code)),
                             reinterpret_cast<Win::LPARAM>(text.c_str()));
    } catch (...) {
        // As the base reporter: never raise into the caller.
    }
}

// Unlike the base version, this one stores code 0 too.
void TServerErrorClass::Report(int32_t code, int32_t argument, const std::exception* error)
{
    if (Enabled)
        Store(code, error ? std::string(error->what()) : CodeText(code, argument));
}

void TServerErrorClass::ReportText(int32_t code, const std::string& text)
{
    if (Enabled)
        Store(code, text);
}

void SetErrorReporter(TDriverErrorClass* reporter)
{
    GReporter.store(reporter);
}

TDriverErrorClass* ErrorReporter()
{
    return GReporter.load();
}

void SetServerBlock(Intercom::TIntercomInterface* block)
{
    GBlock.store(block);
}

Intercom::TIntercomInterface* ServerBlock()
{
    return GBlock.load();
}

}  // namespace DrvShared
