// A second process for the block tests. Opens the named block as the device server does
// and writes into it:
//   drv_block_helper <block> write <record> <value> <terminal text> <error text>
//   drv_block_helper <block> open         (exit code 0 when the block was accepted)
#include <cstdlib>
#include <string>

#include "drivers/engine/Intercom.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Intercom::TIntercomInterface block;
    if (!block.OpenBlock(argv[1]))
        return 3;
    const std::string action = argv[2];
    if (action == "open")
        return 0;
    if (action != "write" || argc < 7)
        return 2;
    if (!block.Tags.WriteValue(std::atoi(argv[3]), std::strtof(argv[4], nullptr), Intercom::Now()))
        return 4;
    if (!block.Terminals[0].WriteText(argv[5]))
        return 5;
    if (!block.Errors.StoreError(-1, argv[6]))
        return 6;
    if (!block.Dynamic.SetDynamicTagValue("link.state", true, 1))
        return 7;
    uint8_t expected = Intercom::BatchSubmitted;
    if (!block.Commands.ChangeState(expected, Intercom::BatchTaken))
        return 8;
    return 0;
}
