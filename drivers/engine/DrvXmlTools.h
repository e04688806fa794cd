#pragma once
// Device descriptions ("EDDV2"): for each kind of device, what to ask it (requests with
// their data blocks) and how to write to it (commands with their protocol actions), read
// from an XML-like text, and the decoder that turns the register bytes of a NORMAL data
// block into tag values through the items' formulas.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/TArray.h"
#include "kit/wire/CommandRule.h"

namespace StringList {
class TStringList;
}
namespace DrvShared {
class TReceiveVariables;
}

namespace DrvXmlTools {

// What the reader accepts of the values that go on the wire or into a wait; a value
// outside them fails the file with a message naming the element and the attribute.
// Register and coil addresses are 0..65535 and function codes 1..127 (an action's 0 is
// its "none given"); a request's size is 1..2000 for functions 1 and 2, 1..125 for 3 and
// 4, 1..1968 for 15, 1..123 for 16 and 1..65535 otherwise, and an action's size the same
// with 0 allowed; an action's sleep (or wait) is 0..MaxActionSleepMs; a bit string's tag
// addresses must all be Integers.
constexpr int32_t MaxFunction = 127;
constexpr int32_t MaxBitsRead = 2000;
constexpr int32_t MaxRegistersRead = 125;
constexpr int32_t MaxBitsWritten = 1968;
constexpr int32_t MaxRegistersWritten = 123;
constexpr int32_t MaxActionSleepMs = 10000;

// A number as a formula argument (kit/wire/CommandRule): "." as the separator whatever
// the process separator is, so it stays one argument.
using CommandRule::FormulaNumber;

// Item type codes.
enum : uint8_t {
    btUnknown = 0,
    btByte = 1,
    btShortInt = 2,
    btSmallInt = 3,
    btWord = 4,
    btLongInt = 5,
    btLongWord = 6,
    btSingle = 7,
};

// Processing kinds of an item.
enum : uint8_t {
    ptNone = 0,
    ptBitString = 1,
    ptValue = 2,
    ptAlarmCode = 3,
};

// Type name (any letter case) to type code; btUnknown for anything else.
uint8_t TypeCodeOf(std::string_view name);
// "proc" text (any letter case) to processing kind; ptNone for anything else.
uint8_t ProcKindOf(std::string_view name);

class TDataBlockItem {
public:
    std::string Name = "Unknown";
    uint8_t Type = btUnknown;
    uint8_t Proc = ptNone;
    int32_t TagAddress = -1;
    std::string Expression;
    double Value = 0;                      // the last value decoded for this element
    std::unique_ptr<TDataBlockItem> Next;  // the chain of sub-items
};

class TDataBlock : public TArray::TBaseArray {
public:
    TDataBlock() = default;
    ~TDataBlock() override;
    void FreeItem(void* item) override;
    TDataBlockItem* Item(int32_t index) const { return static_cast<TDataBlockItem*>(GetItem(index)); }

    std::string BlockType = "NORMAL";
};

struct TDeviceRequest {
    std::string Name;
    int32_t Id = -1;
    int32_t Address = 0;
    int32_t Size = 0;
    uint16_t Function = 3;
    int32_t Class = 0;
    std::unique_ptr<TDataBlock> DataBlock = std::make_unique<TDataBlock>();
};

class TDeviceRequestList : public TArray::TBaseArray {
public:
    TDeviceRequestList() = default;
    ~TDeviceRequestList() override;
    void FreeItem(void* item) override;
    TDeviceRequest* Item(int32_t index) const { return static_cast<TDeviceRequest*>(GetItem(index)); }
};

struct TCommandActionItem {
    std::string Name;
    int32_t Address = 0;  // device register address
    uint16_t Function = 0;
    uint16_t Size = 0;
    std::string Expression;
    int32_t Sleep = 0;  // ms to wait after a good reply
};

class TCommandActionList : public TArray::TBaseArray {
public:
    TCommandActionList() = default;
    ~TCommandActionList() override;
    void FreeItem(void* item) override;
    TCommandActionItem* Item(int32_t index) const { return static_cast<TCommandActionItem*>(GetItem(index)); }
};

struct TDeviceCommand {
    std::string Name;
    int32_t Id = 0;
    uint8_t Type = btUnknown;
    int32_t TagAddress = -1;
    TCommandActionList Actions;
};

// Commands ordered by tag address; a second command for the same tag address is not kept.
class TDeviceCommandList : public TArray::TSortedArray {
public:
    TDeviceCommandList() = default;
    ~TDeviceCommandList() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;
    TDeviceCommand* Item(int32_t index) const { return static_cast<TDeviceCommand*>(GetItem(index)); }

    // Takes ownership; false (and the command freed) when its tag address is already present.
    bool AddCommand(TDeviceCommand* command);
    TDeviceCommand* FindByAddress(int32_t tagAddress) const;
};

struct TDeviceEntry {
    std::string Name;
    TDeviceRequestList Requests;
    TDeviceCommandList Commands;
};

// One value an element of a data block decoded: the element, its value after its formula
// and type conversion, and the bit width of the raw value it came from (8, 16 or 32).
using TElementAction = std::function<void(TDataBlockItem& element, double value, int width)>;

// The description: device entries ordered by name (1251 byte order, case-sensitive).
class TEDDV2File : public TArray::TSortedArray {
public:
    TEDDV2File() = default;
    ~TEDDV2File() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;
    TDeviceEntry* Item(int32_t index) const { return static_cast<TDeviceEntry*>(GetItem(index)); }

    // Takes ownership; false (and the entry freed) when the name is already present.
    bool AddEntry(TDeviceEntry* entry);
    TDeviceEntry* FindDevice(std::string_view name) const;

    // False when the file cannot be read or its text does not load. The file is code page
    // 1251 on disk.
    bool LoadFromFile(const std::string& path);
    // True only when the whole text was read without error. A text that fails adds nothing:
    // the entries held before the call stay as they were.
    bool LoadFromStrings(const StringList::TStringList& lines);
    // A driver's built-in description; nothing in the base.
    virtual void LoadDefault();

    // Decodes the register bytes of a NORMAL block into received values: 0, or -12 with the
    // reason in the log.
    virtual int32_t DecodeDataBlock(std::string_view data, const std::string& routingPrefix,
                                    StringList::TStringList* log, DrvShared::TReceiveVariables& values,
                                    TDeviceRequest& request, int32_t deviceAddress);

    // Walks the items of a block over the data: each item's raw value by its type, then the
    // item and each of its sub-items through its formula and type conversion to action.
    // 32-bit integers take their first word as the low half unless longHighWordFirst
    // (Singles always do). 0, or -12 with the reason in the log.
    static int32_t WalkDataBlock(std::string_view data, TDataBlock* block, StringList::TStringList* log,
                                 bool longHighWordFirst, const TElementAction& action);

    // The last error reported by a load, for callers that show it.
    std::string LastError;

protected:
    // Load errors: kept in LastError and passed to the driver's error reporter (code -1).
    virtual void ReportError(int32_t code, const std::string& text);
};

}  // namespace DrvXmlTools
