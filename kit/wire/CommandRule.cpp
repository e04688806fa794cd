/*
 * Finds how a value is written to a Modbus tag and which number is to be sent. ParseTagAddress
 * splits the tag's text; FindWriteAction uses the parts to find the device in the configuration,
 * takes its request type and looks up the command of that name and tag address in the description.
 * The action it fills holds a function code and a formula: ActionValue applies the formula to the
 * host's value, and HeldValue rounds the result and checks that it fits what the function can
 * carry. Failures are reported by returning false.
 */
#include "kit/wire/CommandRule.h"

#include <cmath>
#include <cstdint>

#include "foundation/Evaluations.h"
#include "foundation/XMLData.h"
#include "platform/format/Locale.h"
#include "platform/format/NumFmt.h"
#include "platform/text/StrUtils.h"

namespace CommandRule {

namespace {

using XMLData::TXMLDataItem;

// The defaults of the Modbus-TCP driver's device properties that decide the match.
constexpr const char* kDefaultPrefix = "MODBUS-TCP";
// A configured device that gives no address therefore answers to device 1.
constexpr const char* kDefaultDeviceAddress = "1";
constexpr const char* kDefaultRequestType = "default";

// Callers pass -1 as def to mark text that is not a number.
int32_t TextToInt(const std::string& text, int32_t def)
{
    return NumFmt::StrToIntDef(StrUtils::Trim(text), def);
}

// Hands the elements of text, parsed, to visit until it answers true; true when one did.
template <typename Visit>
bool FindChild(const std::string& text, Visit&& visit)
{
    // A working copy, because CutNextElement takes each element off the front of the string it is
    // given.
    std::string rest = text;
    for (;;) {
        std::string element;
        XMLData::CutNextElement(rest, element);
        // Nothing more could be cut off, which is the only way the loop ends without a match.
        if (element.empty())
            return false;
        TXMLDataItem item;
        // An element that can't be parsed is skipped and the search goes on with the next one.
        if (item.Parse(element) && visit(item))
            return true;
    }
}

// The RequestType of the configured device with this prefix and device address.
bool FindRequestType(const std::string& configText, const TTagAddress& address, std::string& requestType)
{
    std::string text = StrUtils::Trim(configText);
    std::string element;
    XMLData::CutNextElement(text, element);
    TXMLDataItem root;
    if (element.empty() || !root.Parse(element))
        return false;
    // The search stops at the first device that matches, and requestType is written only then.
    return FindChild(root.InnerText, [&](const TXMLDataItem& device) {
        if (StrUtils::LowerCase(device.Name) != "device")
            return false;
        // Each session element of a device sets the properties it names; the last one wins.
        std::string prefix = kDefaultPrefix;
        std::string deviceAddress = kDefaultDeviceAddress;
        std::string type = kDefaultRequestType;
        // The visitor answers false every time so that all sessions are read, and the result is
        // not needed. Passing the current value as the default keeps what an earlier session set:
        // if the first gives DeviceAddress 5 and the second only a RequestType, the address stays
        // 5.
        FindChild(device.InnerText, [&](const TXMLDataItem& session) {
            if (StrUtils::LowerCase(session.Name) == "session") {
                prefix = session.GetAttr("RoutingPrefix", prefix);
                deviceAddress = session.GetAttr("DeviceAddress", deviceAddress);
                type = session.GetAttr("RequestType", type);
            }
            return false;
        });
        // Only the configured prefix is trimmed and upper-cased here, since ParseTagAddress has
        // already done so for the address. Device addresses are compared as numbers.
        if (StrUtils::AnsiUpperCase(StrUtils::Trim(prefix)) != address.Prefix ||
            TextToInt(deviceAddress, -1) != address.DeviceAddress)
            return false;
        requestType = type;
        return true;
    });
}

}  // namespace

// Accepts "prefix:text", "prefix:Routing=text" and "prefix:Device=n;Address=m", in any case and
// with spaces around the parts. "modbus-tcp: Device=3; Address=40" gives the prefix MODBUS-TCP,
// device 3 and tag address 40. On false the address may be partly filled.
bool ParseTagAddress(const std::string& text, TTagAddress& address)
{
    address = TTagAddress{};
    std::string own = StrUtils::Trim(text);
    if (own.empty())
        return false;
    // Keys are matched in upper while own keeps the letter case for StrAddress. Both are cut at
    // positions found in upper, so they must stay in step.
    std::string upper = StrUtils::AnsiUpperCase(own);
    size_t colon = upper.find(':');
    if (colon == std::string::npos)
        return false;
    address.Prefix = StrUtils::Trim(upper.substr(0, colon));
    own = StrUtils::Trim(own.substr(colon + 1));
    upper = StrUtils::Trim(upper.substr(colon + 1));

    size_t equals = upper.find('=');
    if (equals == std::string::npos) {
        address.StrAddress = own;
        return true;
    }
    const std::string key = StrUtils::Trim(upper.substr(0, equals));
    own = StrUtils::Trim(own.substr(equals + 1));
    upper = StrUtils::Trim(upper.substr(equals + 1));
    if (key == "ROUTING") {
        address.StrAddress = own;
        return true;
    }
    if (key != "DEVICE")
        return false;
    const size_t semicolon = upper.find(';');
    if (semicolon == std::string::npos)
        return false;
    // A device or tag number that can't be read becomes -1 and parsing still succeeds;
    // FindWriteAction later refuses a negative tag address.
    address.DeviceAddress = TextToInt(upper.substr(0, semicolon), -1);
    upper = StrUtils::Trim(upper.substr(semicolon + 1));
    equals = upper.find('=');
    if (equals == std::string::npos || StrUtils::Trim(upper.substr(0, equals)) != "ADDRESS")
        return false;
    address.TagAddress = TextToInt(upper.substr(equals + 1), -1);
    return true;
}

std::string FormulaNumber(double value, int precision)
{
    // A copy of the locale's settings, changed so that the formula text gets a point and no
    // grouping: a decimal comma would turn 1.5 into "1,5".
    Locale::TFormatSettings settings = Locale::Get();
    settings.DecimalSeparator = '.';
    settings.ThousandSeparator.clear();
    return NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::General, precision, 0, settings);
}

bool ActionValue(const std::string& expression, double hostValue, double& value, std::string& error)
{
    // Set first, so an empty formula passes the host's value through and a failed one leaves it
    // there.
    value = hostValue;
    const std::string formula = StrUtils::Trim(expression);
    if (formula.empty())
        return true;
    // The value goes in as text: with a host value of 12.5, "%value% * 10" becomes "12.5 * 10" and
    // yields 125.
    const std::string text = StrUtils::StringReplace(formula, "%VALUE%", FormulaNumber(hostValue, 8),
                                                     StrUtils::ReplaceAll | StrUtils::IgnoreCase);
    Evaluations::TEvaluation evaluation(Evaluations::TFunctionSet::DeviceServer);
    const Evaluations::TVariant result = evaluation.Evaluation(text, error);
    if (!error.empty() || result.IsNull() || result.IsEmpty())
        return false;
    value = result.AsDouble();
    return true;
}

bool HeldValue(uint16_t function, double value, double& held)
{
    // This has to come before the coil case, where NaN > 0 is false and NaN would be written as 0.
    if (!std::isfinite(value))
        return false;
    // Function 5 writes a single coil, so any positive value means on, and zero or less means off.
    if (function == 5) {
        held = value > 0 ? 1 : 0;
        return true;
    }
    // Rounding comes before the range check: 65535.4 becomes 65535 and fits function 6. In the
    // default rounding mode halves go to the even number, so 2.5 gives 2 and 65535.5 gives 65536,
    // which is refused.
    const double rounded = std::nearbyint(value);
    // The ranges join signed and unsigned readings, 16 bits for function 6 and 32 bits for
    // function 16. Other function codes fall through to false and leave held untouched.
    if ((function == 6 && rounded >= -32768 && rounded <= 65535) ||
        (function == 16 && rounded >= double(INT32_MIN) && rounded <= double(UINT32_MAX))) {
        held = rounded;
        return true;
    }
    return false;
}

bool FindWriteAction(const std::string& configText, const std::string& descriptionText, const TTagAddress& address,
                     TWriteAction& action)
{
    if (address.TagAddress < 0)
        return false;
    std::string requestType;
    if (!FindRequestType(configText, address, requestType))
        return false;
    // Comment lines before the root.
    size_t start = 0;
    while (start < descriptionText.size() && descriptionText[start] == ';') {
        const size_t end = descriptionText.find('\n', start);
        // A comment that runs to the end of the text has no newline; start then equals the size,
        // which substr still accepts.
        start = end == std::string::npos ? descriptionText.size() : end + 1;
    }
    TXMLDataItem root;
    if (!root.Parse(StrUtils::Trim(descriptionText.substr(start))) ||
        !StrUtils::SameText(root.Name, "EDDV2_Kovaltrima"))
        return false;
    // Kept apart from the searches' own results, which are true as soon as a device or command
    // matches, even if it holds no action.
    bool found = false;
    // The first entry of a name and the first command of a tag address are the ones kept.
    FindChild(root.InnerText, [&](const TXMLDataItem& device) {
        // The element name ignores case, but the entry's name must equal the request type exactly.
        if (!StrUtils::SameText(device.Name, "device") || device.GetAttr("name", "Unknown") != requestType)
            return false;
        FindChild(device.InnerText, [&](const TXMLDataItem& commands) {
            if (!StrUtils::SameText(commands.Name, "commands"))
                return false;
            // Answering true at the first matching command also ends the walk over further
            // commands blocks.
            return FindChild(commands.InnerText, [&](const TXMLDataItem& command) {
                if (!StrUtils::SameText(command.Name, "command") ||
                    command.GetAttrInt("tsaddress", -1) != address.TagAddress)
                    return false;
                // Only the first child element counts, whatever its name. A missing function
                // becomes 0, which HeldValue refuses.
                FindChild(command.InnerText, [&](const TXMLDataItem& first) {
                    action.Function = static_cast<uint16_t>(first.GetAttrInt("function", 0));
                    action.Expression = first.GetAttr("expression", "");
                    found = true;
                    return true;
                });
                return true;
            });
        });
        return true;
    });
    return found;
}

}  // namespace CommandRule
