// The device driver's write rule: which action of the description writes a tag, and what
// the device holds after it, as rows.
#include <gtest/gtest.h>

#include <string>

#include "kit/wire/CommandRule.h"

namespace {

using CommandRule::TTagAddress;
using CommandRule::TWriteAction;

// Two devices under one prefix, a third under another; the description's entries are
// found by the device's RequestType (the default "default" for the one that names none).
const char* kConfig =
    "<MBUSTCP ThreadOnPort=\"False\" AutoRunServer=\"0\">\r\n"
    "   <device>\r\n"
    "      <session DeviceName=\"Pump\" DeviceAddress=\"1\" RoutingPrefix=\"velt\" RequestType=\"Pump\" />\r\n"
    "   </device>\r\n"
    "   <device>\r\n"
    "      <session DeviceName=\"Valve\" DeviceAddress=\"2\" RoutingPrefix=\"VELT\" RequestType=\"Valve\" />\r\n"
    "   </device>\r\n"
    "   <device>\r\n"
    "      <session DeviceName=\"Plain\" DeviceAddress=\"7\" />\r\n"
    "   </device>\r\n"
    "</MBUSTCP>\r\n";

// Each part sets up a wrong match for the lookup to avoid. The second comment line repeats the
// root's name. Valve stands before Pump and also has a command for tag address 3, so the entry
// must be chosen by name. Pump's request item carries tsaddress 3 too, but it is no command.
// "Again" repeats address 3 after "Set", and a second Pump entry holds the only command for
// address 8.
const char* kDescription =
    "; comment lines before the root\r\n"
    ";<EDDV2_Kovaltrima> is not the root\r\n"
    "<EDDV2_Kovaltrima>\r\n"
    "  <device name=\"Valve\">\r\n"
    "    <commands>\r\n"
    "      <command name=\"Open\" type=\"LongInt\" tsaddress=\"3\">\r\n"
    "        <action name=\"a\" address=\"4\" function=\"16\" size=\"2\" expression=\"%VALUE%*100\"/>\r\n"
    "      </command>\r\n"
    "    </commands>\r\n"
    "  </device>\r\n"
    "  <device name=\"Pump\">\r\n"
    "    <requestlist>\r\n"
    "      <reguest name=\"r\" address=\"0\" size=\"1\" function=\"3\">\r\n"
    "        <datablock><item name=\"i\" type=\"Word\" proc=\"Value\" tsaddress=\"3\"/></datablock>\r\n"
    "      </reguest>\r\n"
    "    </requestlist>\r\n"
    "    <commands>\r\n"
    "      <command name=\"Set\" type=\"Word\" tsaddress=\"3\">\r\n"
    "        <action name=\"first\" address=\"1\" function=\"6\" size=\"1\" expression=\"\"/>\r\n"
    "        <action name=\"second\" address=\"2\" function=\"16\" size=\"2\" expression=\"%VALUE%*2\"/>\r\n"
    "      </command>\r\n"
    "      <command name=\"Again\" type=\"Word\" tsaddress=\"3\">\r\n"
    "        <action name=\"never\" address=\"9\" function=\"5\" size=\"1\"/>\r\n"
    "      </command>\r\n"
    "      <command name=\"Start\" type=\"Word\" tsaddress=\"5\">\r\n"
    "        <action name=\"on\" address=\"0\" function=\"5\" size=\"1\"/>\r\n"
    "      </command>\r\n"
    "    </commands>\r\n"
    "  </device>\r\n"
    "  <device name=\"Pump\">\r\n"
    "    <commands>\r\n"
    "      <command name=\"Shadowed\" type=\"Word\" tsaddress=\"8\">\r\n"
    "        <action name=\"a\" address=\"8\" function=\"6\" size=\"1\"/>\r\n"
    "      </command>\r\n"
    "    </commands>\r\n"
    "  </device>\r\n"
    "  <device name=\"default\">\r\n"
    "    <commands>\r\n"
    "      <command name=\"Plain\" type=\"Word\" tsaddress=\"1\">\r\n"
    "        <action name=\"a\" address=\"1\" function=\"6\" size=\"1\" expression=\" 100 - %value% \"/>\r\n"
    "      </command>\r\n"
    "    </commands>\r\n"
    "  </device>\r\n"
    "</EDDV2_Kovaltrima>\r\n";

// Follows an address through both texts. For "velt: DEVICE=1; ADDRESS=3" the configuration gives
// the device with RequestType "Pump", the first Pump entry gives command "Set", and its first
// action gives function 6 with an empty expression. DEVICE=2 with the same prefix and tag address
// ends at Valve's function 16 instead.
TEST(CommandRule, TheFirstActionOfTheTagsCommandInItsDevicesEntry)
{
    // Device 7 names neither prefix nor request type, so its row relies on the defaults
    // "MODBUS-TCP" and "default"; its expression must come back with its spaces and lower case
    // intact. Address 4 occurs in the description only as an action's register, which must not
    // count as a tag address. An action without an expression attribute, as for the coil, gives
    // the same empty text as an empty attribute.
    const struct {
        const char* Name;
        const char* Address;
        bool Found;
        uint16_t Function;
        const char* Expression;
    } rows[] = {
        {"prefixes compare in upper case", "velt: DEVICE=1; ADDRESS=3", true, 6, ""},
        {"the device address picks the entry", "VELT: DEVICE=2; ADDRESS=3", true, 16, "%VALUE%*100"},
        {"a coil", "VELT: DEVICE=1; ADDRESS=5", true, 5, ""},
        {"default prefix and request type", "MODBUS-TCP: DEVICE=7; ADDRESS=1", true, 6, " 100 - %value% "},
        {"a second entry of a name is not kept", "VELT: DEVICE=1; ADDRESS=8", false, 0, ""},
        {"no command for the address", "VELT: DEVICE=1; ADDRESS=4", false, 0, ""},
        {"no device with that address", "VELT: DEVICE=3; ADDRESS=3", false, 0, ""},
        {"another prefix", "AGENT: DEVICE=1; ADDRESS=3", false, 0, ""},
        {"a string address", "VELT: ROUTING=x", false, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTagAddress address;
        // Rows that find nothing must still parse, including the ROUTING form, so their false
        // result comes from the lookup and not from the parser.
        ASSERT_TRUE(CommandRule::ParseTagAddress(row.Address, address));
        TWriteAction action;
        EXPECT_EQ(CommandRule::FindWriteAction(kConfig, kDescription, address, action), row.Found);
        // In rows that find nothing, the function and expression are only fillers and are not
        // compared.
        if (row.Found) {
            EXPECT_EQ(action.Function, row.Function);
            EXPECT_EQ(action.Expression, row.Expression);
        }
    }
    // Damaged or missing files find nothing.
    TTagAddress address;
    // The same address succeeds in the first row above, so each failure below is due to the text
    // that was replaced.
    ASSERT_TRUE(CommandRule::ParseTagAddress("VELT: DEVICE=1; ADDRESS=3", address));
    TWriteAction action;
    EXPECT_FALSE(CommandRule::FindWriteAction("", kDescription, address, action));
    EXPECT_FALSE(CommandRule::FindWriteAction(kConfig, "", address, action));
    // This text has a Pump entry, but under another root and with no commands in it.
    EXPECT_FALSE(
        CommandRule::FindWriteAction(kConfig, "<OtherRoot><device name=\"Pump\"/></OtherRoot>", address, action));
}

// Runs the two steps of a write in order: the formula turns the host's value into the value sent,
// then the function decides what the device holds. For example 1.25 through "%VALUE%*10" gives
// 12.5, which the register pair holds as 12, the even neighbour; 40.5 through "100 - %value%"
// gives 59.5, held as 60.
TEST(CommandRule, WhatTheDeviceHoldsAfterAnAction)
{
    // The refused rows cover both ways to fail. 65535.6 rounds to 65536, one past the top of a
    // single register, and 5e9 exceeds 32 bits; function 3 is not a writing function, and "%VALUE%
    // +" lacks an operand, so it fails before any function is looked at.
    const struct {
        const char* Name;
        uint16_t Function;
        const char* Expression;
        double Value;
        bool Held;
        double Expected;
    } rows[] = {
        {"a register takes the value rounded", 6, "", 33.4, true, 33},
        {"halves go to even, up", 6, "", 33.5, true, 34},
        {"halves go to even, down", 6, "", 32.5, true, 32},
        {"a register takes a negative value", 6, "", -1, true, -1},
        {"beyond one register nothing is sent", 6, "", 65535.6, false, 0},
        {"two registers", 16, "", 70000.5, true, 70000},
        {"beyond 32 bits nothing is sent", 16, "", 5e9, false, 0},
        {"through the formula", 16, "%VALUE%*10", 1.25, true, 12},
        {"the formula's name in any case", 6, "100 - %value%", 40.5, true, 60},
        {"a coil is on above 0", 5, "", 0.2, true, 1},
        {"a coil is off at 0 and below", 5, "", -3, true, 0},
        {"another function writes nothing", 3, "", 1, false, 0},
        {"a formula that fails", 6, "%VALUE% +", 1, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Declared inside the loop, so no row sees a value or error text left by the one before.
        double sent = 0;
        double held = 0;
        std::string error;
        // HeldValue is reached only when the formula gave a value, so a failed formula and a
        // refused value both show as false.
        const bool ok = CommandRule::ActionValue(row.Expression, row.Value, sent, error) &&
                        CommandRule::HeldValue(row.Function, sent, held);
        // The evaluator's text is added to the failure message, which tells a formula error from a
        // refusal by HeldValue.
        EXPECT_EQ(ok, row.Held) << error;
        if (row.Held) {
            // Exact comparison works here because the held values are whole numbers that a double
            // represents exactly.
            EXPECT_EQ(held, row.Expected);
        }
    }
}

}  // namespace
