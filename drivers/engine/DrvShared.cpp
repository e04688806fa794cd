/*
 * Runs the common part of a device driver: settings, device list, driver object, error reports and
 * the index that carries received values to tags. A configuration file is read into devices, each
 * keeping its settings as text in a property list, from which ApplyProperties fills the device's
 * fields. Connecting, polling and commands are handed to DrvCycles, while the message builders and
 * decoders here are empty defaults. Received values gather in a TReceiveVariables list until
 * FlushValues passes them through the process-wide index into the server block; index and block
 * must be set by then, or the values are reported and dropped.
 */
#include "drivers/engine/DrvShared.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>

#include "drivers/engine/DrvCycles.h"
#include "foundation/XMLData.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvShared {

namespace {

// Neither pointer owns its object: whoever sets one must keep the object alive until another is
// set and no thread still uses the old one. Being atomic, they can be swapped while threads read
// them, and readers must expect null.
std::atomic<TDriverErrorClass*> GReporter{nullptr};
std::atomic<Intercom::TIntercomInterface*> GBlock{nullptr};

// Keys, routing prefixes and Boolean texts are compared in this form, so " true " and "TRUE" count
// as the same text.
std::string Upper(const std::string& text)
{
    return StrUtils::AnsiUpperCase(StrUtils::Trim(text));
}

// A ShortString field: at most 255 characters of code page 1251.
std::string Short255(const std::string& text)
{
    // The length is measured in code page 1251, where a character is one byte, so the cut cannot
    // split a UTF-8 sequence: 300 Cyrillic letters are 600 bytes in UTF-8 but 300 here, and 255
    // letters remain. A text that fits is returned as it came, without the round trip through the
    // code page.
    std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() <= 255)
        return text;
    bytes.resize(255);
    return Cp1251::ToUtf8(bytes);
}

std::string CutChars(const std::string& text, size_t chars)
{
    // Same cut as Short255 with the limit chosen by the caller; Log uses it with 1024 to fit the
    // text field of a log record.
    std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() <= chars)
        return text;
    bytes.resize(chars);
    return Cp1251::ToUtf8(bytes);
}

// "TRUE" and "FALSE" in any case, or a number (not 0 = true); else the default.
bool TextToBool(const std::string& text, bool def)
{
    const std::string upper = Upper(text);
    if (upper == "TRUE")
        return true;
    if (upper == "FALSE")
        return false;
    // The integer form is tried before the real one, so "2" is true at this step, while "0.0" is
    // no integer and becomes false through the real number below. A text such as "abc" fails both
    // and gives the default.
    int32_t number;
    if (NumFmt::TryStrToInt(upper, number))
        return number != 0;
    double real;
    if (NumFmt::TryStrToFloat(upper, real))
        return real != 0;
    return def;
}

int32_t TextToInt(const std::string& text, int32_t def)
{
    return NumFmt::StrToIntDef(StrUtils::Trim(text), def);
}

// SetDefaults adds the items in this order, and SaveXML writes its attributes in list order. The
// names are also the attribute names in the configuration file, so respelling one makes LoadXML
// miss the value in existing files and fall back to the default.
const std::vector<TPropertyKey> BaseKeys = {
    {"DeviceName", pkText},          {"DeviceIPAddress", pkText},  {"DeviceAddress", pkInteger},
    {"IPPort", pkInteger},           {"TimeOut", pkInteger},       {"RetryCount", pkInteger},
    {"Enabled", pkBoolean},          {"RoutingPrefix", pkText},    {"ReqwestInterval", pkInteger},
    {"PINGTimeOut", pkInteger},      {"ICMPOnConnect", pkBoolean}, {"VarConnectStateName", pkTagName},
    {"CommandStateName", pkTagName}, {"RS232Port", pkChoice},      {"RS232BaudRate", pkChoice},
    {"RS232StopBits", pkChoice},     {"RS232ByteSize", pkChoice},  {"RS232Parity", pkChoice},
};

// Looked up with the exact spelling of BaseKeys. The values are in stored form, so the stop bits
// "0" here mean one stop bit once ValueToText shows them.
const std::map<std::string, std::string> Defaults = {
    {"DeviceName", "New device"}, {"DeviceIPAddress", ""}, {"DeviceAddress", "1"},    {"IPPort", "502"},
    {"TimeOut", "100"},           {"RetryCount", "3"},     {"Enabled", "TRUE"},       {"RoutingPrefix", "KOVALTRIMA"},
    {"ReqwestInterval", "2000"},  {"PINGTimeOut", "500"},  {"ICMPOnConnect", "TRUE"}, {"VarConnectStateName", ""},
    {"CommandStateName", ""},     {"RS232Port", "COM1"},   {"RS232BaudRate", "9600"}, {"RS232StopBits", "0"},
    {"RS232ByteSize", "8"},       {"RS232Parity", "0"},
};

const std::map<std::string, std::string> Captions = {
    {"DEVICENAME", "Имя устройства:"},
    {"DEVICEIPADDRESS", "IP адрес устройства:"},
    {"DEVICEADDRESS", "Логический адрес устройства:"},
    {"IPPORT", "Используемый IP порт:"},
    {"TIMEOUT", "Время ожидания ответа:"},
    {"RETRYCOUNT", "Количество попыток соединения:"},
    {"ENABLED", "Устройство активно:"},
    {"ROUTINGPREFIX", "Префикс роуминга тегов:"},
    {"REQWESTINTERVAL", "Частота опроса устройства:"},
    {"PINGTIMEOUT", "Время ожидания ответа ICMP:"},
    {"ICMPONCONNECT", "Использовать ICMP для проверки связи:"},
    {"VARCONNECTSTATENAME", "Тег контроля состояния связи:"},
    {"COMMANDSTATENAME", "Тег квитирования команд:"},
    {"RS232PORT", "Порт RS232 или логический порт:"},
    {"RS232BAUDRATE", "Скорость передачи по порту RS-232:"},
    {"RS232STOPBITS", "Количество сатртовых/стоповых бит:"},
    {"RS232BYTESIZE", "Размер байта при передаче по RS-232:"},
    {"RS232PARITY", "Проверять четность при передаче по RS-232:"},
};

const std::map<std::string, std::string> Hints = {
    {"DEVICENAME", "Имя устройства показывается в списках. Оно должно быть уникальным в пределах драйвера."},
    {"DEVICEIPADDRESS", "Фиксированный IP адрес устройства (IPv4)."},
    {"DEVICEADDRESS",
     "Логический адрес определяет устройство в пакете Kovaltrima и при работе через шлюзы протоколов."},
    {"IPPORT", "Номер IP порта, принадлежащий обслуживаемому протоколу."},
    {"TIMEOUT", "Время в миллисекундах, по истечении которого связь с устройством считается потерянной."},
    {"RETRYCOUNT", "Количество попыток, после которых тег контроля связи устанавливается в 1."},
    {"ENABLED", "Неактивное устройство не опрашивается и не получает команд."},
    {"ROUTINGPREFIX", "Префикс роуминга вместе с логическим адресом выбирает теги устройства."},
    {"REQWESTINTERVAL", "Интервал опроса в миллисекундах. Устройство опрашивается не чаще этого интервала."},
    {"PINGTIMEOUT", "Время ожидания ответа ICMP обычно много меньше времени ожидания ответа устройства."},
    {"ICMPONCONNECT", "При проверке по ICMP недоступное устройство считается потерявшим связь."},
    {"VARCONNECTSTATENAME", "Тег контроля связи принимает значение 1 при потере связи и 0 при её восстановлении."},
    {"COMMANDSTATENAME", "Значения тега квитирования команд описаны в документации драйвера."},
    {"RS232PORT",
     "При работе в нескольких потоках все устройства одного логического порта обслуживаются одним потоком."},
    {"RS232BAUDRATE", "Скорость передачи должна совпадать с настройкой устройства."},
    {"RS232STOPBITS", "Количество стоповых бит должно совпадать с настройкой устройства."},
    {"RS232BYTESIZE", "Размер байта должен совпадать с настройкой устройства."},
    {"RS232PARITY", "Контроль четности должен совпадать с настройкой устройства."},
};

const char* const BaudRates[] = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                 "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
const char* const StopBitTexts[] = {"1", "1.5", "2"};
const char* const ByteSizeTexts[] = {"8", "7"};
// The index of a text is the parity number that is stored and that ApplyProperties reads, so
// entries must not be reordered: "Even" is 2.
const char* const ParityTexts[] = {"None", "Odd", "Even", "Mark", "Space"};

template <size_t N>
void FillChoices(TStringList& choices, const char* const (&texts)[N])
{
    for (const char* text : texts)
        choices.Add(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Property list

TDevicePropertyList::~TDevicePropertyList()
{
    // The base class destructor can no longer call the FreeItem override below, so the items must
    // be freed while this class is still whole.
    FreeAll();
}

void TDevicePropertyList::FreeItem(void* item)
{
    delete static_cast<TDevicePropertyItem*>(item);
}

std::vector<TPropertyKey> TDevicePropertyList::KeyTable() const
{
    return BaseKeys;
}

// Both calls are virtual, so a derived list with more keys is filled by this same loop. Earlier
// items go first, so pointers obtained from Find before the call are no longer valid.
void TDevicePropertyList::SetDefaults()
{
    FreeAll();
    for (const TPropertyKey& key : KeyTable())
        Add(new TDevicePropertyItem{key.Name, GetDefaultValue(key.Name), key.Kind});
}

std::string TDevicePropertyList::GetDefaultValue(const std::string& key) const
{
    const auto it = Defaults.find(key);
    return it == Defaults.end() ? std::string() : it->second;
}

void TDevicePropertyList::Assign(const TDevicePropertyList& source)
{
    // The items are copied one by one, so the two lists share nothing afterwards. The source must
    // be a different list, since this line would empty it.
    FreeAll();
    for (int32_t i = 0; i < source.Count; ++i)
        Add(new TDevicePropertyItem(*source.Item(i)));
}

TDevicePropertyItem* TDevicePropertyList::Find(const std::string& key) const
{
    // The comparison keeps case, and with two items of one name the first in the list wins.
    const std::string name = StrUtils::Trim(key);
    for (int32_t i = 0; i < Count; ++i)
        if (Item(i)->Name == name)
            return Item(i);
    return nullptr;
}

std::string TDevicePropertyList::ReadString(const std::string& key, const std::string& def) const
{
    const TDevicePropertyItem* item = Find(key);
    return item ? item->Value : def;
}

int32_t TDevicePropertyList::ReadInteger(const std::string& key, int32_t def) const
{
    const TDevicePropertyItem* item = Find(key);
    // A missing key and an unreadable number both end in def, so a caller cannot tell them apart
    // by the result.
    return item ? TextToInt(item->Value, def) : def;
}

bool TDevicePropertyList::ReadBool(const std::string& key, bool def) const
{
    const TDevicePropertyItem* item = Find(key);
    return item ? TextToBool(item->Value, def) : def;
}

bool TDevicePropertyList::DeleteProperty(const std::string& key)
{
    TDevicePropertyItem* item = Find(key);
    if (!item)
        return false;
    FreeAt(TKVCollection::IndexOf(item));
    return true;
}

bool TDevicePropertyList::SetProperty(const std::string& key, const std::string& value, uint8_t kind)
{
    // Trimming before storing keeps the item findable, because Find trims the key it is given but
    // not the names in the list.
    const std::string name = StrUtils::Trim(key);
    if (name.empty())
        return false;
    if (TDevicePropertyItem* item = Find(name)) {
        // This changes the list alone: the device's fields keep their old values until
        // ApplyProperties runs.
        item->Value = value;
        item->Kind = kind;
    } else {
        Add(new TDevicePropertyItem{name, value, kind});
    }
    return true;
}

bool TDevicePropertyList::GetEditInfo(const std::string& key, TStringList& choices, int32_t& minimum, int32_t& maximum,
                                      uint8_t& kind) const
{
    choices.Clear();
    minimum = 0;
    maximum = INT32_MAX;
    kind = pkInteger;
    const TDevicePropertyItem* item = Find(key);
    if (!item)
        return false;
    kind = item->Kind;
    const std::string upper = Upper(key);
    // The kind stored in the item wins over the key name, so a boolean item gets the two texts and
    // the range 0 to 1 even if its key has a branch below.
    if (kind == pkBoolean) {
        choices.Add("FALSE");
        choices.Add("TRUE");
        maximum = 1;
    } else if (upper == "IPPORT") {
        minimum = 1;
        maximum = 65535;
    } else if (upper == "DEVICEADDRESS") {
        minimum = 1;
        maximum = 255;
    } else if (upper == "RS232PORT" || upper == "RS232BAUDRATE" || upper == "RS232STOPBITS" ||
               upper == "RS232BYTESIZE" || upper == "RS232PARITY") {
        if (upper == "RS232PORT")
            for (int port = 1; port <= 255; ++port)
                choices.Add("COM" + std::to_string(port));
        else if (upper == "RS232BAUDRATE")
            FillChoices(choices, BaudRates);
        else if (upper == "RS232STOPBITS")
            FillChoices(choices, StopBitTexts);
        else if (upper == "RS232BYTESIZE")
            FillChoices(choices, ByteSizeTexts);
        else
            FillChoices(choices, ParityTexts);
        // For a choice, minimum and maximum bound the index rather than the stored value: three
        // stop bit texts give 0 to 2. TextToValue expects such an index together with this same
        // choice list.
        maximum = choices.Count() - 1;
    }
    return true;
}

std::string TDevicePropertyList::TextToValue(const std::string& key, const TStringList& choices, int32_t index) const
{
    if (index < 0 || index >= choices.Count())
        return std::string();
    const std::string text = choices[index];
    const std::string upper = Upper(key);
    // The stored value is the position in StopBitTexts, which for "2" equals the text itself, so
    // only "1" and "1.5" need translating.
    if (upper == "RS232STOPBITS") {
        if (text == "1")
            return "0";
        if (text == "1.5")
            return "1";
        return text;
    }
    if (upper == "RS232BYTESIZE")
        return text == "7" ? "4" : text;
    if (upper == "RS232PARITY") {
        // Picking "Mark" returns "3", its position in the table. The bound must follow the number
        // of parity texts.
        for (int i = 0; i < 5; ++i)
            if (text == ParityTexts[i])
                return std::to_string(i);
        return text;
    }
    return text;
}

// Takes stored values and must be applied once: stored "0" gives "1" stop bit, and passing that
// result in again would give "1.5".
std::string TDevicePropertyList::ValueToText(const std::string& key, const std::string& stored) const
{
    const std::string upper = Upper(key);
    if (upper == "RS232STOPBITS") {
        if (stored == "0")
            return "1";
        if (stored == "1")
            return "1.5";
        return stored;
    }
    if (upper == "RS232BYTESIZE")
        return stored == "4" ? "7" : stored;
    if (upper == "RS232PARITY") {
        for (int i = 0; i < 5; ++i)
            if (stored == std::to_string(i))
                return ParityTexts[i];
        // A damaged or foreign parity value shows as "None" and not as raw text, so the result is
        // one of the offered choices.
        return "None";
    }
    return stored;
}

bool TDevicePropertyList::GetCaption(const std::string& key, std::string& text) const
{
    // The key is trimmed and upper-cased here, so "ipport" has a caption although Find would not
    // accept that spelling.
    const auto it = Captions.find(Upper(key));
    text = it == Captions.end() ? "???" : it->second;
    return it != Captions.end();
}

bool TDevicePropertyList::GetHint(const std::string& key, std::string& text) const
{
    const auto it = Hints.find(Upper(key));
    text = it == Hints.end() ? std::string() : it->second;
    return it != Hints.end();
}

// ---------------------------------------------------------------------------------------
// Received values

TReceiveVariables::~TReceiveVariables()
{
    FreeAll();
}

void TReceiveVariables::FreeItem(void* item)
{
    delete static_cast<TReceivedValue*>(item);
}

bool TReceiveVariables::AddValue(const std::string& prefix, int32_t deviceAddress, float value,
                                 const std::string& strAddress, int32_t tagAddress, bool hostUnits)
{
    // Running out of memory is turned into false, so the loss of one value does not unwind the
    // caller. Prefix and text address are cut to 255 characters first, the same limit
    // TVariableIndex::Build puts on the text address.
    try {
        Add(new TReceivedValue{Short255(prefix), deviceAddress, tagAddress, Short255(strAddress), value, hostUnits});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Drops items from the front until n remain and returns true when nothing had to go. With 5 values
// and n = 3, the first two are freed and the result is false.
bool TReceiveVariables::TrimTo(int32_t n)
{
    const bool none = Count <= n;
    // The second test ends the loop on an empty list when n is negative.
    while (Count > n && Count > 0)
        FreeAt(0);
    return none;
}

// ---------------------------------------------------------------------------------------
// Error reporter

void TDriverErrorClass::AddLine(int32_t code, const std::string& text)
{
    std::lock_guard lock(FLock);
    // The bound is tested before the new line goes in: with 101 lines held, 101 > 100 drops the
    // first one and the append brings the count back to 101.
    if (FLines.size() > size_t(ErrorLinesMax - 1))
        FLines.erase(FLines.begin());
    FLines.push_back(std::to_string(code) + ": " + text);
}

std::vector<std::string> TDriverErrorClass::Lines() const
{
    // The result is a copy taken under the lock, so a caller can walk it while other threads go on
    // adding lines.
    std::lock_guard lock(FLock);
    return FLines;
}

std::string TDriverErrorClass::CodeText(int32_t code, int32_t argument) const
{
    // A function-local static is initialised once even when several threads make the first call
    // together, and it is only read afterwards, so no lock is needed.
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
    // The argument is put in by plain text replacement: code -9 with argument 7 reads "Ошибка CRC
    // в ответе устройства 7.". A text without %d ignores the argument.
    return StrUtils::StringReplace(it->second, "%d", std::to_string(argument), StrUtils::ReplaceAll);
}

void TDriverErrorClass::Log(int32_t code, const std::string& text)
{
    try {
        // Cutting once here gives the line list and the window record the same text.
        const std::string cut = CutChars(text, 1024);
        // The braces zero the whole record, so the bytes the text does not reach are sent as zeros
        // and not as stack contents.
        TLogRecord record{};
        record.Size = sizeof(TLogRecord);
        record.Time = Intercom::Now();
        record.Code = code;
        // 1025 leaves room for 1024 characters and the terminating zero within the 1028 bytes of
        // Text.
        FixedText::WriteZ(record.Text, 1025, cut);
        // The line is stored before the window is told, and AddLine has released its lock by then,
        // so a window that calls Lines while handling the message finds the new line and does not
        // block on the list.
        AddLine(code, cut);
        // The record lives on this stack. That works because SendMessage returns only after the
        // window has handled the message; a posted message would leave the window with a dangling
        // pointer, and a window that wants to keep the record must copy it.
        if (const Win::HWND window = LogWindow.load())
            Win::SendMessage(window, LogWindowMessage, LogWindowParam, reinterpret_cast<Win::LPARAM>(&record));
    } catch (...) {
        // A report must never take its caller down.
    }
}

void TDriverErrorClass::Report(int32_t code, int32_t argument, const std::exception* error)
{
    // Code 0 alone means success and is not logged, but an exception is reported even with code 0.
    if (!Enabled || (code == 0 && !error))
        return;
    // An exception's own message takes the place of the table text, and the argument is then not
    // used.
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
        // Without an open memory block the report is dropped whole: the window is not told either,
        // and nothing falls back to the line list.
        if (!block || !block->Opened())
            return;
        block->Errors.StoreError(code, text);
        // The code is widened through intptr_t so that a negative one keeps its sign in the
        // unsigned parameter: -5 converts back to -5 at the receiver. The text pointer is valid
        // just for the duration of the call.
        if (const Win::HWND window = ServerWindow.load())
            Win::SendMessage(window, ServerLogMessage, Win::WPARAM(intptr_t(code)),
                             reinterpret_cast<Win::LPARAM>(text.c_str()));
    } catch (...) {
        // As the base reporter: never raise into the caller.
    }
}

void TServerErrorClass::Report(int32_t code, int32_t argument, const std::exception* error)
{
    // Code 0 has no early return here, unlike the base reporter, so a success is stored with its
    // own text as well.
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
    // The previous reporter is not deleted. Passing null turns reporting off for the callers here,
    // which test the pointer before use.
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

// ---------------------------------------------------------------------------------------
// Device

TDevice::TDevice() = default;

TDevice::~TDevice() = default;

TDevicePropertyList& TDevice::Properties()
{
    // The list is built with its defaults on first use, so callers can rely on a filled list
    // without a separate set-up call. No lock is taken: the first call must not race with another
    // one on the same device.
    if (!FProperties)
        FProperties.reset(CreatePropertyList());
    return *FProperties;
}

TDevicePropertyList* TDevice::CreatePropertyList()
{
    auto* list = new TDevicePropertyList;
    list->SetDefaults();
    return list;
}

// The source is not const because its property list may first be created by this call. Settings
// travel as texts and are then applied, so link state, failure count and logs stay those of this
// device.
void TDevice::Assign(TDevice& source)
{
    DeviceIndex = source.DeviceIndex;
    Properties().Assign(source.Properties());
    ApplyProperties();
}

void TDevice::ClearRequestLog()
{
    RequestLog.Clear();
}

void TDevice::ClearCommandLog()
{
    CommandLog.Clear();
}

void TDevice::LogData(int32_t direction, int32_t kind, TStringList* log, const std::string& data,
                      const std::string& caption)
{
    // The log is optional, and a null one skips the hex conversion too.
    if (log)
        log->Add(caption + DataToHex(data));
}

void TDevice::SetLinkTagOk()
{
    // The tag value 0 stands for a working link and 1 for a lost one. A device whose tag name is
    // blank, or a process without a server block, simply writes nothing.
    Intercom::TIntercomInterface* block = ServerBlock();
    if (block && !StrUtils::Trim(LinkStateName).empty())
        block->Dynamic.SetDynamicTagValue(LinkStateName, true, 0);
}

void TDevice::SetLinkTagLost()
{
    Intercom::TIntercomInterface* block = ServerBlock();
    if (block && !StrUtils::Trim(LinkStateName).empty())
        block->Dynamic.SetDynamicTagValue(LinkStateName, true, 1);
}

// Writes one line such as <session DeviceName="New device" IPPort="502" /> with an attribute for
// each property in list order. The line is added at the very end, so a refused value leaves lines
// as it was.
bool TDevice::SaveXML(int32_t indent, TStringList& lines)
{
    TDevicePropertyList& properties = Properties();
    // A negative indent counts as 0; converted to size_t directly it would ask for a huge string.
    std::string line(size_t(indent > 0 ? indent : 0), ' ');
    line += "<session ";
    for (int32_t i = 0; i < properties.Count; ++i) {
        const TDevicePropertyItem* item = properties.Item(i);
        // The reader has no escapes: a quote would end the value early and lose the rest.
        if (item->Value.find('"') != std::string::npos)
            return false;
        line += item->Name + "=\"" + item->Value + "\" ";
    }
    line += "/>";
    lines.Add(line);
    return true;
}

bool TDevice::LoadXML(const std::string& text)
{
    TDevicePropertyList& properties = Properties();
    // Defaults go in first, so an attribute that is absent from the text ends up with its default
    // and not with the value from an earlier load.
    properties.SetDefaults();
    std::string rest = StrUtils::Trim(text);
    // This early return leaves the property list at its defaults but does not touch the device's
    // fields, as ApplyProperties has not run.
    if (rest.empty())
        return false;
    for (;;) {
        std::string element;
        XMLData::CutNextElement(rest, element);
        if (element.empty())
            break;
        // Elements that do not parse or are not named session, in any letter case, are skipped
        // without failing the load.
        XMLData::TXMLDataItem item;
        if (!item.Parse(element) || StrUtils::LowerCase(item.Name) != "session")
            continue;
        for (int32_t i = 0; i < properties.Count; ++i) {
            TDevicePropertyItem* property = properties.Item(i);
            // The present value doubles as the fallback. With several session elements a later one
            // therefore overrides just the attributes it has.
            property->Value = item.GetAttr(property->Name, property->Value);
        }
    }
    ApplyProperties();
    return true;
}

// Copies the texts of the property list into typed fields and must run after every change of the
// list that should take effect. Keys without a branch, such as PINGTimeOut, change no field here
// and stay in the list.
void TDevice::ApplyProperties()
{
    TDevicePropertyList& properties = Properties();
    for (int32_t i = 0; i < properties.Count; ++i) {
        const TDevicePropertyItem* item = properties.Item(i);
        const std::string key = Upper(item->Name);
        const std::string& value = item->Value;
        // The fallbacks below apply to unreadable text and are not the defaults of a new list:
        // TimeOut "abc" gives 1000, while a fresh list holds "100". An unreadable address becomes
        // -1 and an unreadable Enabled becomes false.
        if (key == "DEVICENAME")
            Name = Short255(value);
        else if (key == "DEVICEIPADDRESS")
            IPAddress = Short255(value);
        else if (key == "DEVICEADDRESS")
            DeviceAddress = TextToInt(value, -1);
        else if (key == "IPPORT")
            IPPort = TextToInt(value, 0);
        else if (key == "RS232PORT")
            LogicalPort = value;
        else if (key == "RS232BAUDRATE")
            BaudRate = TextToInt(value, 9600);
        else if (key == "RS232STOPBITS")
            StopBits = uint8_t(TextToInt(value, 0));
        else if (key == "RS232BYTESIZE")
            ByteSize = uint8_t(TextToInt(value, 8));
        else if (key == "RS232PARITY")
            Parity = uint8_t(TextToInt(value, 0));
        else if (key == "TIMEOUT")
            TimeOut = TextToInt(value, 1000);
        else if (key == "RETRYCOUNT")
            RetryCount = TextToInt(value, 3);
        else if (key == "ENABLED")
            Enabled = TextToBool(value, false);
        else if (key == "ROUTINGPREFIX")
            RoutingPrefix = value;
        else if (key == "REQWESTINTERVAL")
            PollInterval = TextToInt(value, 1000);
        else if (key == "VARCONNECTSTATENAME")
            LinkStateName = value;
        else if (key == "COMMANDSTATENAME")
            CommandStateName = value;
    }
}

bool TDevice::ConnectProcedure(int32_t mode, TKovaltrimaConnection* connection, TStringList* log, int32_t argument)
{
    // The dialogue itself runs in DrvCycles, which gets this device as its first argument.
    return DrvCycles::ConnectProcedure(*this, mode, connection, log, argument);
}

bool TDevice::DisconnectProcedure(int32_t mode, TKovaltrimaConnection* connection, TStringList* log, int32_t argument)
{
    return DrvCycles::DisconnectProcedure(*this, mode, connection, log, argument);
}

void TDevice::BuildConnectMessage(TKovaltrimaConnection* connection, int32_t index, std::string& frame,
                                  TStringList* log, bool& answerExpected)
{
    // Both outputs are references the caller may reuse from one message to the next, so the empty
    // default must still reset them; a leftover frame would look like one to send.
    frame.clear();
    answerExpected = false;
}

int32_t TDevice::DecodeConnectAnswer(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                     const std::string& reply)
{
    // 0 is the code for a good reply, so a device with nothing to check does not fail the
    // dialogue.
    return 0;
}

void TDevice::BuildBroadcast(TKovaltrimaConnection* connection, std::string& frame, TStringList* log)
{
    frame.clear();
}

void TDevice::BuildRequest(TKovaltrimaConnection* connection, int32_t index, std::string& frame, TStringList* log,
                           bool& answerExpected)
{
    frame.clear();
    answerExpected = false;
}

int32_t TDevice::DecodeReply(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                             TReceiveVariables& values, const std::string& reply)
{
    return 0;
}

void TDevice::BuildDisconnectMessage(TKovaltrimaConnection* connection, int32_t index, std::string& frame,
                                     TStringList* log, bool& answerExpected)
{
    frame.clear();
    answerExpected = false;
}

int32_t TDevice::DecodeDisconnectAnswer(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                        const std::string& reply)
{
    return 0;
}

void TDevice::BuildCommand(TKovaltrimaConnection* connection, int32_t index, std::string& frame, TStringList* log,
                           bool& answerExpected, int32_t argument, const TCommandEntry& command)
{
    frame.clear();
    answerExpected = false;
}

int32_t TDevice::DecodeCommandReply(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                    int32_t argument, const std::string& reply, const TCommandEntry& command)
{
    return 0;
}

bool TDevice::RequestCycle(TDeviceList& list, TReceiveVariables& values)
{
    return DrvCycles::RequestCycle(*this, list, values);
}

bool TDevice::ExecuteCommand(TDeviceList& list, const TCommandEntry& command, uint8_t& state, TReceiveVariables& values)
{
    return DrvCycles::ExecuteCommand(*this, list, command, state, values);
}

std::string TDevice::DoExternalRequest(const std::string& request)
{
    return "Внешний запрос не поддерживается драйвером.";
}

// Turns single results into a debounced link state. With RetryCount = 3, three failures in a row
// just raise the count, and the fourth sets the tag to 1 and reports the loss. Later failures stay
// silent until a success clears the count and sets the tag back to 0.
void TDevice::UpdateLinkState(bool success)
{
    if (success) {
        // The tag is written on the change from lost to working, not at each good poll.
        if (!LinkFlag) {
            SetLinkTagOk();
            LinkFlag = true;
        }
        FailureCount = 0;
        return;
    }
    if (FailureCount < RetryCount) {
        // Raising the flag during the tolerated failures makes the loss get announced even for a
        // device that has not answered yet; with the flag down, the block below would skip it.
        LinkFlag = true;
        ++FailureCount;
        return;
    }
    // The flag is up just for the first failure past the limit, so the tag and the report go out
    // once for each loss.
    if (LinkFlag) {
        SetLinkTagLost();
        if (TDriverErrorClass* reporter = ErrorReporter())
            reporter->ReportText(-1, Name + ": Потеря связи с устройством.");
    }
    LinkFlag = false;
}

// ---------------------------------------------------------------------------------------
// Device list

TDeviceList::~TDeviceList()
{
    // The connection is dropped first, while the devices still exist.
    FreeConnection();
    FreeAll();
}

void TDeviceList::FreeItem(void* item)
{
    // The record owns its device, so both go together. A device taken from the list must not be
    // used after its record is freed.
    auto* record = static_cast<TDeviceRecord*>(item);
    delete record->Device;
    delete record;
}

TDevice* TDeviceList::Device(int32_t index) const
{
    const TDeviceRecord* record = Record(index);
    return record ? record->Device : nullptr;
}

TDriverOptions& TDeviceList::Options()
{
    // A list that belongs to a driver shares the driver's options, so loading a file changes them
    // for the whole driver; a list without an owner works on its own set.
    return Owner ? Owner->Options : FOwnOptions;
}

// The owner decides which class of device is made, so loading and copying give the driver's own
// kind. The caller holds the result until Append takes it over.
TDevice* TDeviceList::NewDevice()
{
    return Owner ? Owner->CreateDevice() : new TDevice;
}

void TDeviceList::Append(TDevice* device)
{
    // From here on the list owns the device. Its record starts with the current tick count.
    Add(new TDeviceRecord{device, Clock::TickCount64(), 0, 0});
}

void TDeviceList::Assign(TDeviceList& source)
{
    // The source has to be another list, since its devices would be gone after this line. Options
    // and the connection are not copied.
    FreeAll();
    for (int32_t i = 0; i < source.Count; ++i) {
        TDevice* device = NewDevice();
        device->Assign(*source.Device(i));
        Append(device);
    }
}

void TDeviceList::AddDefault()
{
    TDevice* device = NewDevice();
    // Applying the properties also creates the default list, so the new device starts with the
    // fields those defaults give, such as port 502 and address 1.
    device->ApplyProperties();
    Append(device);
}

void TDeviceList::FreeConnection()
{
    Connection.reset();
}

bool TDeviceList::DisconnectConnection()
{
    // Having no connection counts as already disconnected.
    return Connection ? Connection->Disconnect(nullptr) : true;
}

TDevice* TDeviceList::FindDevice(const std::string& prefix, int32_t deviceAddress) const
{
    // The prefix is compared trimmed and without regard to case, so " kovaltrima" finds a device
    // with KOVALTRIMA. Both prefix and address must match, and the first such device in list order
    // is returned.
    const std::string wanted = Upper(prefix);
    for (int32_t i = 0; i < Count; ++i) {
        TDevice* device = Device(i);
        if (device && device->DeviceAddress == deviceAddress && Upper(device->RoutingPrefix) == wanted)
            return device;
    }
    return nullptr;
}

bool TDeviceList::SaveToFile(const std::string& path)
{
    try {
        const TDriverOptions& options = Options();
        const std::string shortName = Owner ? Owner->ShortName() : "KVTRIM";
        auto boolText = [](bool value) { return std::string(value ? "True" : "False"); };
        // The whole document is built in memory before anything is written, so a device that
        // refuses to save leaves the existing file untouched.
        TStringList lines;
        // The remote access attributes are written for each driver, though LoadFromFile takes them
        // over only when the owner supports remote access. The root element carries the short
        // name, which is checked on loading.
        lines.Add("<" + shortName + " ThreadOnPort=\"" + boolText(options.ThreadOnPort) + "\"" +
                  " ErrorMngrDisabled=\"" + boolText(options.ErrorMngrDisabled) + "\"" + " GeneralCommandInterval=\"" +
                  std::to_string(options.GeneralCommandInterval) + "\"" + " AutoRunServer=\"" +
                  (options.AutoRunServer ? "-1" : "0") + "\"" + " CheckServerInterval=\"" +
                  std::to_string(options.CheckServerInterval) + "\"" + " RAPEnabled=\"" + boolText(options.RAPEnabled) +
                  "\"" + " RAPPort=\"" + std::to_string(options.RAPPort) + "\" >");
        for (int32_t i = 0; i < Count; ++i) {
            lines.Add("   <device>");
            if (!Device(i)->SaveXML(6, lines))
                return false;
            lines.Add("   </device>");
        }
        lines.Add("</" + shortName + ">");
        return lines.SaveToFile(path);
    } catch (...) {
        return false;
    }
}

bool TDeviceList::LoadFromFile(const std::string& path)
{
    // The old devices go before the file is even looked at, so a missing file leaves an empty list
    // and not the former one.
    FreeAll();
    std::error_code error;
    // The overload with an error code reports trouble as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    TStringList file;
    if (!file.LoadFromFile(path))
        return false;
    std::string text = StrUtils::Trim(file.Text());
    std::string element;
    XMLData::CutNextElement(text, element);
    XMLData::TXMLDataItem root;
    // The file must hold exactly one root element: text left over after it was cut out makes the
    // load fail.
    if (element.empty() || !StrUtils::Trim(text).empty() || !root.Parse(element))
        return false;
    const std::string shortName = Owner ? Owner->ShortName() : "KVTRIM";
    // The root name is compared with its case, which keeps one driver from reading a file saved
    // under another short name. The device elements below are matched in any case.
    if (root.Name != shortName)
        return false;

    // Options are taken over before the devices are read, so they stay changed even if a device
    // later makes the load fail.
    TDriverOptions& options = Options();
    options.ThreadOnPort = root.GetAttrBool("ThreadOnPort", false);
    options.ErrorMngrDisabled = root.GetAttrBool("ErrorMngrDisabled", false);
    options.GeneralCommandInterval = root.GetAttrInt("GeneralCommandInterval", 6000);
    options.AutoRunServer = root.GetAttrBool("AutoRunServer", true);
    options.CheckServerInterval = root.GetAttrInt("CheckServerInterval", 60);
    // Here the fallback is the present value, so a file without these attributes keeps the remote
    // access settings as they are, unlike the fixed fallbacks above.
    if (Owner && Owner->SupportsRemoteAccess()) {
        options.RAPEnabled = root.GetAttrBool("RAPEnabled", options.RAPEnabled);
        options.RAPPort = uint16_t(root.GetAttrInt("RAPPort", options.RAPPort));
    }

    std::string children = root.InnerText;
    for (;;) {
        children = StrUtils::Trim(children);
        // Success is reached only here, when each child has been consumed; a root with no devices
        // loads as an empty list.
        if (children.empty())
            return true;
        std::string child;
        XMLData::CutNextElement(children, child);
        XMLData::TXMLDataItem item;
        if (child.empty() || !item.Parse(child) || StrUtils::LowerCase(item.Name) != "device")
            return false;
        TDevice* device = NewDevice();
        // A device element with empty content makes LoadXML return false, and that one device
        // fails the whole file. It is not in the list yet, so it has to be deleted separately
        // before the list is cleared.
        if (!device->LoadXML(StrUtils::Trim(item.InnerText))) {
            delete device;
            FreeAll();
            return false;
        }
        // Count is read before the device is appended, so the index equals its position: the first
        // device gets 0.
        device->DeviceIndex = Count;
        Append(device);
    }
}

// ---------------------------------------------------------------------------------------
// Driver

TDriver::~TDriver()
{
    // The devices are destroyed before the driver's specific data, while the driver their list
    // points to through Owner still exists. Inside a destructor calls stay within this class,
    // which the qualified name below makes plain: a derived driver has to free its own data
    // itself.
    FDevices.reset();
    TDriver::FreeSpecificData();
}

TDeviceList& TDriver::Devices()
{
    // Created on first use, so loading, saving or reading the list can be the first thing done
    // with a driver.
    if (!FDevices)
        FDevices = MakeDeviceList();
    return *FDevices;
}

std::unique_ptr<TDeviceList> TDriver::MakeDeviceList()
{
    std::unique_ptr<TDeviceList> list(CreateDeviceList());
    // The back pointer makes the list use this driver's options, short name and device class. It
    // does not own the driver, so the list must not outlive it.
    list->Owner = this;
    return list;
}

bool TDriver::SaveConfig(const std::string& path)
{
    return Devices().SaveToFile(path);
}

bool TDriver::LoadConfig(const std::string& path)
{
    return Devices().LoadFromFile(path);
}

void TDriver::GetDeviceInfo(HostRecords::TDlmDeviceInfo& record)
{
    // Zeroing first gives the fields a defined content: if the GUID text does not parse, its bytes
    // stay zero.
    std::memset(&record, 0, sizeof(record));
    if (const auto guid = Guid::FromString(DeviceInfoGuid()))
        Guid::ToBytes(*guid, record.Guid);
    FixedText::WriteZ(record.Description, DeviceInfoDescription());
    const int32_t hostValues[6] = {-1, -1, -1, -1, 100, 100};
    std::memcpy(record.HostValues, hostValues, sizeof(hostValues));
    FixedText::WriteZ(record.Prefixes, RoutingPrefixes);
}

std::string TDriver::DeviceInfoDescription() const
{
    return "Abstract device driver. Версия 1.0";
}

std::string TDriver::DeviceInfoGuid() const
{
    return "{6C1F0D52-3A47-4E08-9B1D-2F5E7A90C413}";
}

std::string TDriver::BaseName() const
{
    return "KVDriver";
}

std::string TDriver::ShortName() const
{
    return "KVTRIM";
}

std::string TDriver::SetupCaption() const
{
    return "Свойства драйвера...";
}

std::string TDriver::AboutText() const
{
    return "\r\nАбстрактный драйвер обмена данными с периферийными устройствами (Send/Receive Master).\r\n"
           "\r\nВерсия 1.0\r\n";
}

std::string TDriver::DisplayName() const
{
    return "Abstract device driver";
}

TDevice* TDriver::CreateDevice()
{
    return new TDevice;
}

TDeviceList* TDriver::CreateDeviceList()
{
    return new TDeviceList;
}

// ---------------------------------------------------------------------------------------
// Utilities

bool SleepUnlessStopped(const std::atomic<bool>* stop, uint32_t ms)
{
    // Time is measured from one start point, so a slice that runs long does not add up over the
    // wait.
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        // The stop flag is tested before the time, so a request already made returns false even
        // for a wait of 0 ms. A null flag means the full time is always waited.
        if (stop && stop->load())
            return false;
        const uint64_t spent = Clock::TickCount64() - start;
        if (spent >= ms)
            return true;
        // Sleeping in slices bounds how late a stop is noticed. If StopPollMs were 50, a wait of
        // 120 ms would sleep about 50, 50 and 20. The difference cannot wrap, since spent is below
        // ms at this point.
        Clock::Sleep(uint32_t(std::min<uint64_t>(ms - spent, StopPollMs)));
    }
}

std::string DataToHex(const std::string& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 4);
    // The unsigned type keeps bytes from 80 hex upwards from indexing the digits with a negative
    // number. The bytes 01 AF come out as "(01)(AF)", four characters each, which is what the
    // reserve counts on.
    for (unsigned char byte : data) {
        text += '(';
        text += digits[byte >> 4];
        text += digits[byte & 15];
        text += ')';
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// Tag value index

namespace {
std::atomic<TVariableIndex*> GIndex{nullptr};
}

void SetVariableIndex(TVariableIndex* index)
{
    GIndex.store(index);
}

TVariableIndex* VariableIndex()
{
    return GIndex.load();
}

TVariableIndex::~TVariableIndex()
{
    FreeAll();
}

void TVariableIndex::FreeItem(void* item)
{
    delete static_cast<TIndexEntry*>(item);
}

const void* TVariableIndex::KeyOf(void* item) const
{
    // Hands out the address of the entry's std::string, the type to which Compare casts both its
    // arguments; the two must be changed together.
    return &static_cast<TIndexEntry*>(item)->Key;
}

int32_t TVariableIndex::Compare(const void* key1, const void* key2) const
{
    // The result is narrowed to -1, 0 or 1, as std::string::compare promises nothing but the sign.
    const int result = static_cast<const std::string*>(key1)->compare(*static_cast<const std::string*>(key2));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Joins the parts of a tag address into one search text: prefix " kovaltrima", device 1 and
// address 40001 give "PREFIX=KOVALTRIMA DEVICE=1 ADDRESS=40001 STRADDRESS=". The prefix is trimmed
// and upper-cased, but the text address is taken as it is, so callers must pass it trimmed and in
// the right case.
std::string TVariableIndex::MakeKey(const std::string& prefix, int32_t deviceAddress, int32_t tagAddress,
                                    const std::string& strAddress)
{
    return "PREFIX=" + Cp1251::FromUtf8(Upper(prefix)) + " DEVICE=" + std::to_string(deviceAddress) +
           " ADDRESS=" + std::to_string(tagAddress) + " STRADDRESS=" + Cp1251::FromUtf8(strAddress);
}

// Rebuilds the index from the tag table and returns whether the block is open, not whether entries
// were found. Entries keep the record number, so the index has to be built again when tags change
// their places, and the block must stay alive as long as SetValue may be called.
bool TVariableIndex::Build(Intercom::TIntercomInterface& block)
{
    FreeAll();
    FBlock = &block;
    const int32_t count = block.Tags.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TTagRecord record;
        // Records that cannot be read, and below those whose address does not parse, are left out;
        // SetValue then treats their tags as unknown.
        if (!block.Tags.ReadRecord(i, record))
            continue;
        TTagAddress address;
        if (!ParseTagAddress(StrUtils::Trim(FixedText::ReadZ(record.Info.Address)), address))
            continue;
        auto* entry = new TIndexEntry;
        entry->TagId = record.Info.Id;
        entry->Prefix = address.Prefix;
        entry->DeviceAddress = address.DeviceAddress;
        entry->TagAddress = address.TagAddress;
        entry->StrAddress = Short255(StrUtils::Trim(address.StrAddress));
        entry->RecordNumber = i;
        // One negative limit is enough to mark the tag as signed.
        entry->Signed = record.Info.Min < 0 || record.Info.Max < 0;
        entry->Inverted = record.Info.Inversion != 0;
        entry->Key = MakeKey(entry->Prefix, entry->DeviceAddress, entry->TagAddress, entry->StrAddress);
        int32_t at;
        // Search also gives the place where a missing key belongs, and inserting there keeps the
        // entries sorted for later searches. When two tags share an address, the first record
        // keeps it and the later one is dropped.
        if (Search(&entry->Key, at))
            delete entry;
        else
            InsertAt(at, entry);
    }
    return block.Opened();
}

bool TVariableIndex::SetValue(const std::string& prefix, int32_t deviceAddress, float value,
                              const std::string& strAddress, int32_t tagAddress, bool hostUnits)
{
    const std::string key = MakeKey(prefix, deviceAddress, tagAddress, strAddress);
    int32_t at;
    // A value with no matching tag counts as handled, so devices may deliver more than the tag
    // table uses without a report for each value.
    if (!Search(&key, at))
        return true;
    const TIndexEntry* entry = Entry(at);
    // The record is read again for each value, so a changed scale takes effect at once, while the
    // inversion comes from the entry as it was when the index was built.
    Intercom::TTagRecord record;
    if (!FBlock || !FBlock->Tags.ReadRecord(entry->RecordNumber, record)) {
        if (TDriverErrorClass* reporter = ErrorReporter())
            reporter->ReportText(-22, "Ошибка при получении информации об обрабатываемом теге.");
        return false;
    }
    // Values already in host units are written unchanged, with neither scale nor inversion.
    if (!hostUnits) {
        // The descriptor's scale is the divider of device values.
        const float divider = record.Info.Scale;
        // Scale 10 turns a device value of 235 into 23.5, and scale 0 means no scaling, which also
        // keeps the division from being by zero.
        if (divider != 0)
            value /= divider;
        // Inversion treats the value as a switch: 0 becomes 1 and anything else, such as 5,
        // becomes 0.
        if (entry->Inverted)
            value = value == 0 ? 1.0f : 0.0f;
    }
    return FBlock->Tags.WriteValue(entry->RecordNumber, value, Intercom::Now());
}

void FlushValues(TReceiveVariables& values)
{
    TVariableIndex* index = VariableIndex();
    Intercom::TIntercomInterface* block = ServerBlock();
    TDriverErrorClass* reporter = ErrorReporter();
    if (!index || !block || !block->Opened()) {
        if (reporter)
            reporter->ReportText(-20, "Ошибка при инициализации данных сервера доступа к устройству.");
        // The values are discarded even though nothing was written; kept, they would pile up from
        // poll to poll and be written late.
        values.FreeAll();
        return;
    }
    // Written in the order received, so of two values for one tag the later one remains. A failed
    // write is reported and the loop goes on with the next value.
    for (int32_t i = 0; i < values.Count; ++i) {
        const TReceivedValue* value = values.Item(i);
        // SetValue stands first in the condition so that it runs even when no reporter is set.
        if (!index->SetValue(value->Prefix, value->DeviceAddress, value->Value, value->StrAddress, value->TagAddress,
                             value->HostUnits) &&
            reporter)
            reporter->ReportText(-21, "Ошибка при записи нового значения тега: " + value->Prefix +
                                          ": DEVICE=" + std::to_string(value->DeviceAddress) +
                                          " ADDRESS=" + std::to_string(value->TagAddress));
    }
    // Emptying the list lets the next poll reuse it without writing these values again.
    values.FreeAll();
}

}  // namespace DrvShared
