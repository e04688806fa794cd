#pragma once
// The rule by which the Modbus-TCP device driver turns a write of a tag into what the
// device holds. The tag's address names a device of the driver's configuration and a tag
// address ("PREFIX: DEVICE=d; ADDRESS=a"); the device's RequestType names its entry in the
// device description; the entry's command for that tag address lists the actions, and an
// action writes the host's value through its formula ("%VALUE%" standing for the value):
// rounded with halves to even into one register (function 6) or two (function 16), or
// as a coil (function 5), on when the value is above 0.
//
// The device server builds its command frames by these rules; the host reads the same
// configuration and description files to tell the operator what the device will hold.
// Texts are taken byte for byte (code page 1251 in the files). Nothing here keeps state;
// every function may run in any thread.
#include <cstdint>
#include <string>

namespace CommandRule {

struct TTagAddress {
    std::string Prefix;  // upper case
    int32_t DeviceAddress = -1;
    std::string StrAddress;
    int32_t TagAddress = -1;
};

// "PREFIX: DEVICE=d; ADDRESS=a", "PREFIX: ROUTING=text" or "PREFIX: text".
bool ParseTagAddress(const std::string& text, TTagAddress& address);

// A number as a formula argument: general form with this many significant digits and "."
// as the separator whatever the process separator is, so it stays one argument.
std::string FormulaNumber(double value, int precision);

// The value an action sends for the host's value: the host's value through the action's
// formula when it has one. False (with the evaluator's text) when the formula gives none.
bool ActionValue(const std::string& expression, double hostValue, double& value, std::string& error);

// What the device holds once an action of this function has written value: the value
// rounded (halves to even) for a register of function 6 or the pair of function 16, 1
// or 0 for the coil of function 5. False for another function and for a value the
// registers cannot carry (outside -32768..65535 for one register, outside the 32 bits of
// two), which the server does not send.
bool HeldValue(uint16_t function, double value, double& held);

// The action that writes a tag first, as the server finds it.
struct TWriteAction {
    uint16_t Function = 0;
    std::string Expression;
};

// The first action of the command for the tag at address, from the driver's
// configuration text (its devices' RoutingPrefix, DeviceAddress and RequestType) and the
// description text (lines that begin with ";" before the root are comments). False when
// no configured device serves the address or the description has no entry, command or
// action for it.
bool FindWriteAction(const std::string& configText, const std::string& descriptionText, const TTagAddress& address,
                     TWriteAction& action);

}  // namespace CommandRule
