/*
 * Keeps a device's settings as text and answers what an editor needs to show and change them.
 * SetDefaults walks KeyTable and fills the list from the default texts; the read methods,
 * SetProperty and DeleteProperty then go through Find, which wants the key's exact case. Captions,
 * hints and the key branches of GetEditInfo, TextToValue and ValueToText go by the upper-cased key
 * instead. For a choice, GetEditInfo hands out the shown texts, TextToValue turns the picked index
 * into the stored text, and ValueToText turns that back for display.
 */
#include "drivers/engine/DrvProperties.h"

#include <map>

#include "drivers/engine/DrvSettingsText.h"
#include "platform/text/StrUtils.h"

namespace DrvShared {

namespace {

// SetDefaults adds the items in this order. The spelling matters, since Find and the lookup in
// Defaults compare case: a renamed key needs the same change in Defaults, and its upper-cased form
// in Captions and Hints.
const std::vector<TPropertyKey> BaseKeys = {
    {"DeviceName", pkText},          {"DeviceIPAddress", pkText},  {"DeviceAddress", pkInteger},
    {"IPPort", pkInteger},           {"TimeOut", pkInteger},       {"RetryCount", pkInteger},
    {"Enabled", pkBoolean},          {"RoutingPrefix", pkText},    {"ReqwestInterval", pkInteger},
    {"PINGTimeOut", pkInteger},      {"ICMPOnConnect", pkBoolean}, {"VarConnectStateName", pkTagName},
    {"CommandStateName", pkTagName}, {"RS232Port", pkChoice},      {"RS232BaudRate", pkChoice},
    {"RS232StopBits", pkChoice},     {"RS232ByteSize", pkChoice},  {"RS232Parity", pkChoice},
};

// RS232StopBits and RS232Parity hold stored codes here, not shown texts: "0" is shown as "1" stop
// bit and as parity "None".
const std::map<std::string, std::string> Defaults = {
    {"DeviceName", "New device"}, {"DeviceIPAddress", ""}, {"DeviceAddress", "1"},    {"IPPort", "502"},
    {"TimeOut", "100"},           {"RetryCount", "3"},     {"Enabled", "TRUE"},       {"RoutingPrefix", "KOVALTRIMA"},
    {"ReqwestInterval", "2000"},  {"PINGTimeOut", "500"},  {"ICMPOnConnect", "TRUE"}, {"VarConnectStateName", ""},
    {"CommandStateName", ""},     {"RS232Port", "COM1"},   {"RS232BaudRate", "9600"}, {"RS232StopBits", "0"},
    {"RS232ByteSize", "8"},       {"RS232Parity", "0"},
};

// Keyed in upper case because GetCaption upper-cases the key before the lookup; an entry in mixed
// case would not be found.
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
// The position of each text is its stored value, so the order must stay: "Odd" is stored as 1.
// TextToValue and ValueToText both loop over five entries, and a sixth text would need both bounds
// raised.
const char* const ParityTexts[] = {"None", "Odd", "Even", "Mark", "Space"};

// N is deduced from the array, so a text added to a table reaches the choices with no count to
// update.
template <size_t N>
void FillChoices(TStringList& choices, const char* const (&texts)[N])
{
    for (const char* text : texts)
        choices.Add(text);
}

}  // namespace

using namespace DrvSettingsText;

// ---------------------------------------------------------------------------------------
// Property list

TDevicePropertyList::~TDevicePropertyList()
{
    // FreeItem is virtual: once this destructor is done, the base class can no longer reach the
    // override below, so the items have to be freed here.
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

// KeyTable and GetDefaultValue are virtual, so a derived list gets its extra keys here without
// replacing this method. For the same reason it must not be called from the base constructor,
// where the derived versions are not yet in force.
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
    // Clearing first means the source has to be another list; given itself, it would have nothing
    // left to copy.
    FreeAll();
    for (int32_t i = 0; i < source.Count; ++i)
        Add(new TDevicePropertyItem(*source.Item(i)));
}

TDevicePropertyItem* TDevicePropertyList::Find(const std::string& key) const
{
    // Just the searched key is trimmed, not the item names; SetProperty trims a name before
    // storing it, which keeps such items findable. With "IPPort" in the list, " IPPort " finds it
    // and "ipport" does not.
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
    // The default covers both a missing key and a text that is not a number.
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
    const std::string name = StrUtils::Trim(key);
    if (name.empty())
        return false;
    // Kind is overwritten along with the value, so a caller that changes just the value must pass
    // the item's present kind. The value is not checked against the range GetEditInfo gives.
    if (TDevicePropertyItem* item = Find(name)) {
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
    // The outputs are filled before the lookup so that the early return leaves none of them stale.
    choices.Clear();
    minimum = 0;
    maximum = INT32_MAX;
    kind = pkInteger;
    const TDevicePropertyItem* item = Find(key);
    if (!item)
        return false;
    kind = item->Kind;
    const std::string upper = Upper(key);
    // The item's kind is tested before the key name: a property stored as boolean gets FALSE at
    // index 0 and TRUE at index 1, whatever it is called.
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
        // The range of a choice is that of its index: 15 baud rates give 0 to 14, 255 ports give 0
        // to 254.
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
    // Stop bits are stored by position: "1" becomes "0", "1.5" becomes "1", and "2" already equals
    // its position, so it passes unchanged.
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
        for (int i = 0; i < 5; ++i)
            if (text == ParityTexts[i])
                return std::to_string(i);
        return text;
    }
    return text;
}

// Inverse of TextToValue, for stored values only: given a text that is already shown, stop bits
// "1" would come out as "1.5".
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
        // An unknown parity shows as "None", while unknown stop bits and byte sizes are shown as
        // stored.
        return "None";
    }
    return stored;
}

bool TDevicePropertyList::GetCaption(const std::string& key, std::string& text) const
{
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

}  // namespace DrvShared
