/*
 * Loads an XML device description into a tree of devices, requests, data blocks and commands, and
 * decodes received bytes by that tree. LoadFromStrings checks the root and hands each child to
 * ReadDevice, which descends through the request and command readers; the walker cuts the text
 * into elements and TXMLDataItem parses each one. A failing reader returns false or nullptr, frees
 * what it had built and may leave a message in the shared error string, which is reported once at
 * the top. Decoding goes through WalkDataBlock, which computes each element's value and passes it
 * to a callback.
 */
#include "drivers/engine/DrvXmlTools.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvValues.h"
#include "foundation/Evaluations.h"
#include "foundation/XMLData.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/text/StringList.h"

namespace DrvXmlTools {

namespace {

using StringList::TStringList;
using XMLData::TXMLDataItem;

// A description with any other root element is refused with "XML NAME ERROR".
constexpr std::string_view RootName = "EDDV2_Kovaltrima";

void Log(TStringList* log, const std::string& line)
{
    // Callers may pass no log at all; the line is then dropped.
    if (log)
        log->Add(line);
}

// The first 100 characters of a text for an error line; a UTF-8 sequence is never cut.
std::string Head(std::string_view text)
{
    // Counts characters, not bytes: 100 Cyrillic letters give a 200-byte result. DecodeUtf8 moves
    // pos past each one, so pos ends on a character boundary.
    size_t pos = 0;
    for (int n = 0; n < 100 && pos < text.size(); ++n) {
        char32_t cp;
        Cp1251::DecodeUtf8(text, pos, cp);
    }
    return std::string(text.substr(0, pos));
}

bool IsBlankText(std::string_view text)
{
    return StrUtils::Trim(text).empty();
}

bool Fail(std::string& error, std::string text)
{
    // Always answers false, so a reader can set the message and give up in one return statement.
    error = std::move(text);
    return false;
}

std::string_view TrimView(std::string_view text)
{
    // The result is a view into the caller's text and lives no longer than that text. The casts to
    // unsigned char keep UTF-8 bytes from 0x80 up from counting as negative and being trimmed as
    // blanks.
    size_t b = 0;
    size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    return text.substr(b, e - b);
}

// Hands out the elements of a text one after another, as the element reader's cutter
// does, but walks an offset instead of copying the rest of the text after every element:
// n elements cost one pass over the text. Comments before an element are dropped.
class TElementWalker {
public:
    // The text is not copied, so it must stay alive while the walker or any element it handed out
    // is in use.
    explicit TElementWalker(std::string_view text) : FText(text) {}

    // The next element, trimmed; false when none can be cut here.
    bool Next(std::string_view& element)
    {
        SkipBlanksAndComments();
        const std::string_view t = FText.substr(FPos);
        // Also ends the walk at an unclosed comment, which SkipBlanksAndComments leaves in place.
        // The position does not move on a failure, so Rest returns the text that could not be cut.
        if (t.size() <= 2 || t[0] != '<' || t.starts_with("<!--"))
            return false;
        const size_t gt = t.find('>');
        if (gt == std::string_view::npos)
            return false;
        size_t end = 0;
        // A slash just before the first ">" marks a self-closing element, which ends right there
        // and needs no search for a closing tag.
        if (t[gt - 1] == '/') {
            end = gt + 1;
        } else {
            // The name ends at the first blank inside the opening tag, or at its ">" when it has
            // no attributes. For <item name="x"> the blank is at 5, so the four characters from 1
            // give "item".
            const size_t blank = t.substr(0, gt).find(' ');
            const std::string_view name = t.substr(1, (blank == std::string_view::npos ? gt : blank) - 1);
            if (name.empty() || !MatchClosing(t, name, end))
                return false;
        }
        element = TrimView(t.substr(0, end));
        // The view t began at FPos, so end counts from there. The advance uses the untrimmed
        // length, otherwise the next element would start too early.
        FPos += end;
        return true;
    }

    // What follows the elements handed out, trimmed, comments before it dropped.
    std::string_view Rest()
    {
        SkipBlanksAndComments();
        return TrimView(FText.substr(FPos));
    }

private:
    void SkipBlanksAndComments()
    {
        // Blanks and comments may alternate, so after each comment the blanks are skipped again
        // until neither is found.
        for (;;) {
            while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= 0x20)
                ++FPos;
            if (FText.substr(FPos).starts_with("<!--")) {
                // The search starts behind the four characters of "<!--", so that the opening's
                // own dashes cannot serve as part of the closing mark.
                const size_t close = FText.find("-->", FPos + 4);
                if (close == std::string_view::npos)
                    return;
                FPos = close + 3;
                continue;
            }
            return;
        }
    }

    // The end of the closing tag that matches the opening at the start of t: nested
    // openings of the same name that are not self-closing each need a closing tag of
    // their own first. One pass over the element.
    static bool MatchClosing(std::string_view t, std::string_view name, size_t& end)
    {
        // The opening tag at the start of t counts as one. In <a><a></a></a> the depth goes to 2
        // at offset 3, back to 1 at 6 and to 0 at 10, which gives end = 10 + 1 + 3 = 14, the whole
        // text.
        int64_t depth = 1;
        size_t gt = 0;  // the first ">" at or after the last opening looked at
        for (size_t p = t.find('<', 1); p != std::string_view::npos; p = t.find('<', p + 1)) {
            const std::string_view at = t.substr(p + 1);
            // The character after the name must be ">", so that </items> does not close <item>.
            // The size test comes first and keeps the index inside the view.
            if (at.size() > name.size() + 1 && at[0] == '/' && at.substr(1, name.size()) == name &&
                at[name.size() + 1] == '>') {
                if (--depth == 0) {
                    end = p + name.size() + 3;
                    return true;
                }
            } else if (at.size() > name.size() && at.substr(0, name.size()) == name &&
                       (at[name.size()] == ' ' || at[name.size()] == '>')) {
                // The search is repeated only when the remembered ">" lies before this opening.
                // Looking again from each opening would make the pass slower on long texts.
                if (gt < p)
                    gt = t.find('>', p);
                if (gt == std::string_view::npos)
                    return false;  // no ">" left, so no closing tag either
                if (t[gt - 1] != '/')
                    ++depth;
            }
        }
        return false;
    }

    std::string_view FText;
    size_t FPos = 0;
};

// Hands each element of text to visit; false as soon as visit refuses one. Whatever
// follows the last element comes back in rest.
template <typename Visit>
bool EachElement(std::string_view text, std::string& rest, Visit&& visit)
{
    TElementWalker walker(text);
    std::string_view element;
    while (walker.Next(element)) {
        // The visitor gets a copy of its own, as the parser takes a string and not a view. When it
        // refuses an element, rest is left as it was, so callers look at rest only after a true
        // answer.
        if (!visit(std::string(element)))
            return false;
    }
    rest = std::string(walker.Rest());
    return true;
}

// The children of an element, parsed, each handed to visit; false when one does not
// parse, visit refuses one, or anything but white space is left after the last.
template <typename Visit>
bool EachChild(const TXMLDataItem& xml, Visit&& visit)
{
    // Text left over makes the whole parent fail, so a malformed child that the walker cannot cut
    // is noticed and not silently lost.
    std::string rest;
    const bool read = EachElement(xml.InnerText, rest, [&](const std::string& text) {
        TXMLDataItem child;
        return child.Parse(text) && visit(child);
    });
    return read && IsBlankText(rest);
}

// Puts an item at its key's place and takes ownership; an item whose key is already held
// is freed and the answer is false.
template <typename T>
bool AddUnique(TArray::TSortedArray& list, T* item)
{
    int32_t index;
    // On a miss, Search leaves in index the place that keeps the list sorted, so nothing may
    // change the list before InsertAt. After a false answer the caller's pointer is dead.
    if (list.Search(list.KeyOf(item), index)) {
        delete item;
        return false;
    }
    list.InsertAt(index, item);
    return true;
}

// A value that goes on the wire or into a wait must lie within its range; the message
// names the element (by its tag and name) and the attribute.
bool InRange(int64_t value, int64_t low, int64_t high, const TXMLDataItem& xml, const char* attribute,
             std::string& error)
{
    // Both bounds are allowed. The arguments are 64-bit so that limits computed near the ends of
    // int32_t cannot overflow before the comparison.
    if (value >= low && value <= high)
        return true;
    return Fail(error, "XML RANGE ERROR: " + xml.Name + " \"" + xml.GetAttr("name", "") + "\": " + attribute + "=" +
                           std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
}

// Bits of the raw value an item of this type reads (a bit string gives one value each).
int RawWidth(uint8_t type)
{
    // Must agree with the widths ReadRaw gives: this one checks the bit addresses at load time,
    // that one decides how many bits are handed out when decoding.
    switch (type) {
    case btByte:
    case btShortInt:
        return 8;
    case btSmallInt:
    case btWord:
        return 16;
    default:
        return 32;
    }
}

// A bit string gives tag addresses tsaddress .. tsaddress + width - 1, all of which must
// be Integers.
bool BitAddressesFit(const TDataBlockItem& element, int width, const TXMLDataItem& xml, std::string& error)
{
    // With 16 bits the last usable start is 2147483647 - 15 = 2147483632, which keeps TagAddress +
    // i within int32_t in DecodeDataBlock. Other kinds use a single address and pass unchecked.
    return element.Proc != ptBitString ||
           InRange(element.TagAddress, INT32_MIN, int64_t(INT32_MAX) - (width - 1), xml, "tsaddress", error);
}

// Items of a data block: an item and its chain of sub-items. An item needs a known type;
// a sub-item may have none and is then not converted. A range error is left in error.
TDataBlockItem* ReadItem(const TXMLDataItem& xml, bool isSubItem, int width, std::string& error)
{
    auto item = std::make_unique<TDataBlockItem>();
    item->Name = xml.GetAttr("name", "Unknown");
    item->Type = TypeCodeOf(xml.GetAttr("type", ""));
    item->Proc = ProcKindOf(xml.GetAttr("proc", "Empty"));
    item->TagAddress = xml.GetAttrInt("tsaddress", -1);
    item->Expression = xml.GetAttr("expression", "");
    // Fails without a message of its own, so the list reader that called for this request puts in
    // its generic one.
    if (!isSubItem && item->Type == btUnknown)
        return nullptr;
    // A sub-item keeps the width passed in by its parent, because it reads the parent's raw value
    // and its own type only converts the result.
    if (!isSubItem)
        width = RawWidth(item->Type);
    if (!BitAddressesFit(*item, width, xml, error))
        return nullptr;
    // Children of a sub-item are not read, so the chain is never more than one level deep.
    if (isSubItem)
        return item.release();

    // The sub-items are appended at the tail to keep file order. The first item owns the whole
    // chain, so a failure part-way frees all of it with item.
    TDataBlockItem* last = item.get();
    const bool read = EachChild(xml, [&](const TXMLDataItem& child) {
        if (!StrUtils::SameText(child.Name, "subitem"))
            return true;
        TDataBlockItem* sub = ReadItem(child, true, width, error);
        if (!sub)
            return false;
        last->Next.reset(sub);
        last = sub;
        return true;
    });
    return read ? item.release() : nullptr;
}

// Appends the items of one datablock element to the block and sets its type.
bool ReadDataBlock(const TXMLDataItem& xml, TDataBlock& block, std::string& error)
{
    block.BlockType = StrUtils::UpperCase(xml.GetAttr("type", "NORMAL"));
    return EachChild(xml, [&](const TXMLDataItem& child) {
        // A subitem placed directly in the block is read as a full item: it needs a known type and
        // takes bytes of its own from the data.
        if (!StrUtils::SameText(child.Name, "item") && !StrUtils::SameText(child.Name, "subitem"))
            return true;
        TDataBlockItem* item = ReadItem(child, false, 0, error);
        if (!item)
            return false;
        block.Add(item);
        return true;
    });
}

// A request or a write action of this function may carry at most this many registers
// or coils: the protocol's own limits for the functions that have one.
int64_t QuantityLimit(int32_t function)
{
    switch (function) {
    case 1:
    case 2:
        return MaxBitsRead;
    case 3:
    case 4:
        return MaxRegistersRead;
    case 15:
        return MaxBitsWritten;
    case 16:
        return MaxRegistersWritten;
    default:
        return 65535;
    }
}

// A request; nullptr when it fails, with a range error in error (else the caller's
// generic message applies).
TDeviceRequest* ReadRequest(const std::string& text, std::string& error)
{
    TXMLDataItem xml;
    if (!xml.Parse(text) || !StrUtils::SameText(xml.Name, "reguest"))
        return nullptr;
    auto request = std::make_unique<TDeviceRequest>();
    request->Name = xml.GetAttr("name", "");
    request->Id = xml.GetAttrInt("id", -1);
    request->Address = xml.GetAttrInt("address", -1);
    request->Size = xml.GetAttrInt("size", 0);
    const int32_t function = xml.GetAttrInt("function", 3);
    request->Class = xml.GetAttrInt("class", 0);
    // A missing name, address or size fails here without a message, and ReadRequestList then
    // quotes the request's text. Only values that are present but too large get the range message
    // below.
    if (request->Name.empty() || request->Address < 0 || request->Size <= 0)
        return nullptr;
    // The function is checked first because the size limit depends on it, and both are checked
    // before the cast to 16 bits, where 65539 would turn into 3.
    if (!InRange(function, 1, MaxFunction, xml, "function", error) ||
        !InRange(request->Address, 0, 65535, xml, "address", error) ||
        !InRange(request->Size, 1, QuantityLimit(function), xml, "size", error))
        return nullptr;
    request->Function = static_cast<uint16_t>(function);

    const bool read = EachChild(xml, [&](const TXMLDataItem& child) {
        // Children other than datablock are passed over. Several datablocks are allowed: their
        // items join one list, and the type of the last one stays.
        return !StrUtils::SameText(child.Name, "datablock") || ReadDataBlock(child, *request->DataBlock, error);
    });
    return read ? request.release() : nullptr;
}

TCommandActionItem* ReadAction(const TXMLDataItem& xml, std::string& error)
{
    auto action = std::make_unique<TCommandActionItem>();
    action->Name = xml.GetAttr("name", "");
    action->Address = xml.GetAttrInt("address", -1);
    const int32_t function = xml.GetAttrInt("function", 0);
    const int32_t size = xml.GetAttrInt("size", 0);
    action->Expression = xml.GetAttr("expression", "");
    // The pause may be given as "sleep" or "wait", and "sleep" wins when both are there. The
    // chosen name also goes into the range message, so it points at the attribute the file really
    // has.
    const char* wait = xml.GetAttr("sleep", "").empty() ? "wait" : "sleep";
    action->Sleep = xml.GetAttrInt(wait, 0);
    if (action->Address < 0)
        return nullptr;
    // Function 0 is what an action without one holds; the driver refuses it when writing.
    if (!InRange(function, 0, MaxFunction, xml, "function", error) ||
        !InRange(action->Address, 0, 65535, xml, "address", error) ||
        !InRange(size, 0, QuantityLimit(function), xml, "size", error) ||
        !InRange(action->Sleep, 0, MaxActionSleepMs, xml, wait, error))
        return nullptr;
    action->Function = static_cast<uint16_t>(function);
    action->Size = static_cast<uint16_t>(size);
    return action.release();
}

TDeviceCommand* ReadCommand(const std::string& text, std::string& error)
{
    TXMLDataItem xml;
    if (!xml.Parse(text) || !StrUtils::SameText(xml.Name, "command"))
        return nullptr;
    auto command = std::make_unique<TDeviceCommand>();
    command->Name = xml.GetAttr("name", "");
    command->Id = xml.GetAttrInt("id", 0);
    command->Type = TypeCodeOf(xml.GetAttr("type", ""));
    command->TagAddress = xml.GetAttrInt("tsaddress", -1);
    if (command->Type == btUnknown)
        return nullptr;

    // Every child is read as an action whatever its tag is called, and a single bad one discards
    // the whole command.
    const bool read = EachChild(xml, [&](const TXMLDataItem& a) {
        TCommandActionItem* action = ReadAction(a, error);
        if (!action)
            return false;
        command->Actions.Add(action);
        return true;
    });
    return read ? command.release() : nullptr;
}

bool ReadRequestList(const TXMLDataItem& xml, TDeviceEntry& entry, std::string& error)
{
    std::string rest;
    const bool read = EachElement(xml.InnerText, rest, [&](const std::string& text) {
        TDeviceRequest* request = ReadRequest(text, error);
        // A range error from further down is more exact than the generic text, so it is kept when
        // there is one.
        if (!request)
            return error.empty() ? Fail(error, "XML ERROR: " + Head(text)) : false;
        // Requests keep the order of the file, and two with the same name or id both stay.
        entry.Requests.Add(request);
        return true;
    });
    if (read && !IsBlankText(rest))
        return Fail(error, "XML END DATA ERROR: " + Head(rest));
    return read;
}

bool ReadCommandList(const TXMLDataItem& xml, TDeviceEntry& entry, std::string& error)
{
    std::string rest;
    const bool read = EachElement(xml.InnerText, rest, [&](const std::string& text) {
        TDeviceCommand* command = ReadCommand(text, error);
        if (!command)
            return error.empty() ? Fail(error, "WRONG XML COMMANDS DATA!" + text) : false;
        // Commands are sorted by tag address and the first one at an address stays; a later one is
        // freed by AddCommand. Commands without tsaddress all have the key -1, so only the first
        // of them is kept.
        entry.Commands.AddCommand(command);
        return true;
    });
    if (read && !IsBlankText(rest))
        return Fail(error, "WRONG XML COMMANDS DATA!" + rest);
    return read;
}

// One element of the root: a device goes into the description, anything else is passed by.
bool ReadDevice(const std::string& text, TEDDV2File& into, std::string& error)
{
    TXMLDataItem device;
    if (!device.Parse(text))
        return Fail(error, "XML ERROR: " + Head(text));
    if (!StrUtils::SameText(device.Name, "device"))
        return true;

    // The entry stays local until the whole device has been read, so any failure below frees it
    // with its requests and commands.
    auto entry = std::make_unique<TDeviceEntry>();
    entry->Name = device.GetAttr("name", "Unknown");
    std::string rest;
    const bool read = EachElement(device.InnerText, rest, [&](const std::string& childText) {
        TXMLDataItem child;
        if (!child.Parse(childText))
            return Fail(error, "XML ERROR: " + Head(childText));
        if (StrUtils::SameText(child.Name, "requestlist"))
            return ReadRequestList(child, *entry, error);
        if (StrUtils::SameText(child.Name, "commands"))
            return ReadCommandList(child, *entry, error);
        // Other children are ignored, but they must still parse, or the device fails above.
        return true;
    });
    if (!read)
        return false;
    if (!IsBlankText(rest))
        return Fail(error, "XML DATA ERROR: " + Head(rest));
    // Ownership passes to the description. A device whose name is already held is freed there,
    // which includes a second device without a name, as both are called "Unknown".
    into.AddEntry(entry.release());
    return true;
}

// Reads one 16-bit big-endian word; a lone last byte is the high byte.
bool ReadWord(std::string_view data, size_t& pos, uint16_t& word)
{
    if (pos >= data.size())
        return false;
    // The bytes 12 34 (hex) give 0x1234, while a lone 12 at the end gives 0x1200. Only a read that
    // starts at the end of the data fails.
    const uint8_t hi = static_cast<uint8_t>(data[pos++]);
    uint8_t lo = 0;
    if (pos < data.size())
        lo = static_cast<uint8_t>(data[pos++]);
    word = static_cast<uint16_t>(hi << 8 | lo);
    return true;
}

bool ReadRaw(uint8_t type, std::string_view data, size_t& pos, bool longHighWordFirst, double& raw, int& width)
{
    switch (type) {
    case btByte:
    case btShortInt: {
        if (pos >= data.size())
            return false;
        const uint8_t b = static_cast<uint8_t>(data[pos++]);
        // The byte types take one byte and are not padded to a word, so two byte items in a row
        // share one 16-bit register.
        raw = type == btByte ? double(b) : double(static_cast<int8_t>(b));
        width = 8;
        return true;
    }
    case btSmallInt:
    case btWord: {
        uint16_t w;
        if (!ReadWord(data, pos, w))
            return false;
        raw = type == btWord ? double(w) : double(static_cast<int16_t>(w));
        width = 16;
        return true;
    }
    case btLongInt:
    case btLongWord:
    case btSingle: {
        uint16_t first;
        uint16_t second;
        if (!ReadWord(data, pos, first) || !ReadWord(data, pos, second))
            return false;
        // The order applies to whole words. Words 0x0001 and 0x0002 give 65538 with the high word
        // first and 131073 otherwise; a btSingle has the low word first whatever the flag says.
        const bool highFirst = longHighWordFirst && type != btSingle;
        const uint32_t bits = highFirst ? (uint32_t(first) << 16 | second) : (uint32_t(second) << 16 | first);
        if (type == btLongWord) {
            raw = double(bits);
        } else if (type == btLongInt) {
            raw = double(static_cast<int32_t>(bits));
        } else {
            float f;
            // Copies the bit pattern into the float; a cast would convert the number instead.
            std::memcpy(&f, &bits, sizeof f);
            raw = double(f);
        }
        width = 32;
        return true;
    }
    default:
        return false;
    }
}

const char* ReadErrorText(uint8_t type)
{
    switch (type) {
    case btByte:
        return "DecodeReceivedData: btByte Read buffer error.";
    case btShortInt:
        return "DecodeReceivedData: btShortInt Read buffer error.";
    case btSmallInt:
        return "DecodeReceivedData: btSmallInt Read buffer error.";
    case btWord:
        return "DecodeReceivedData: btWord Read buffer error.";
    case btLongInt:
        return "DecodeReceivedData: btLongInt Read buffer error.";
    case btLongWord:
        return "DecodeReceivedData: btLongWord Read buffer error.";
    default:
        return "DecodeReceivedData: btSingle Read buffer error.";
    }
}

double ConvertToType(uint8_t type, double value)
{
    switch (type) {
    case btByte:
        // Rounds first and then keeps only the low bits, so 300 as btByte becomes 44 and 65535 as
        // btSmallInt becomes -1. An unknown type, which a sub-item may have, passes the value
        // through unrounded.
        return double(static_cast<uint8_t>(NumFmt::Round(value)));
    case btShortInt:
        return double(static_cast<int8_t>(NumFmt::Round(value)));
    case btSmallInt:
        return double(static_cast<int16_t>(NumFmt::Round(value)));
    case btWord:
        return double(static_cast<uint16_t>(NumFmt::Round(value)));
    case btLongInt:
        return double(static_cast<int32_t>(NumFmt::Round(value)));
    case btLongWord:
        return double(static_cast<uint32_t>(NumFmt::Round(value)));
    case btSingle:
        return double(static_cast<float>(value));
    default:
        return value;
    }
}

}  // namespace

uint8_t TypeCodeOf(std::string_view name)
{
    // Several spellings share a code. Note that "integer" is the signed 16-bit type here; 32 bits
    // need "longint" or "32s".
    static const struct {
        const char* Name;
        uint8_t Code;
    } names[] = {
        {"byte", btByte},      {"8u", btByte},           {"shortint", btShortInt}, {"short", btShortInt},
        {"8s", btShortInt},    {"smallint", btSmallInt}, {"integer", btSmallInt},  {"16s", btSmallInt},
        {"int16", btSmallInt}, {"word", btWord},         {"uinteger", btWord},     {"16u", btWord},
        {"uint16", btWord},    {"longint", btLongInt},   {"32s", btLongInt},       {"longword", btLongWord},
        {"32u", btLongWord},   {"single", btSingle},
    };
    for (const auto& n : names)
        if (StrUtils::SameText(name, n.Name))
            return n.Code;
    return btUnknown;
}

uint8_t ProcKindOf(std::string_view name)
{
    if (StrUtils::SameText(name, "bitstring") || StrUtils::SameText(name, "bitset"))
        return ptBitString;
    if (StrUtils::SameText(name, "value"))
        return ptValue;
    if (StrUtils::SameText(name, "alarmcode"))
        return ptAlarmCode;
    // Any other text, including the "Empty" that ReadItem uses for a missing attribute, gives
    // ptNone; DecodeDataBlock computes such an element but passes on no value for it.
    return ptNone;
}

TDataBlock::~TDataBlock()
{
    FreeAll();
}
void TDataBlock::FreeItem(void* item)
{
    // The sub-items hang on the item through Next and are deleted with it.
    delete static_cast<TDataBlockItem*>(item);
}

TDeviceRequestList::~TDeviceRequestList()
{
    FreeAll();
}
void TDeviceRequestList::FreeItem(void* item)
{
    delete static_cast<TDeviceRequest*>(item);
}

TCommandActionList::~TCommandActionList()
{
    FreeAll();
}
void TCommandActionList::FreeItem(void* item)
{
    delete static_cast<TCommandActionItem*>(item);
}

TDeviceCommandList::~TDeviceCommandList()
{
    FreeAll();
}
void TDeviceCommandList::FreeItem(void* item)
{
    delete static_cast<TDeviceCommand*>(item);
}

int32_t TDeviceCommandList::Compare(const void* key1, const void* key2) const
{
    const int32_t a = *static_cast<const int32_t*>(key1);
    const int32_t b = *static_cast<const int32_t*>(key2);
    // Compared rather than subtracted, since the difference of two distant addresses can overflow
    // int32_t.
    return a < b ? -1 : (a > b ? 1 : 0);
}

const void* TDeviceCommandList::KeyOf(void* item) const
{
    // Points into the command itself, so its TagAddress must not change while it is in the list.
    return &static_cast<TDeviceCommand*>(item)->TagAddress;
}

bool TDeviceCommandList::AddCommand(TDeviceCommand* command)
{
    return AddUnique(*this, command);
}

TDeviceCommand* TDeviceCommandList::FindByAddress(int32_t tagAddress) const
{
    int32_t index;
    // The command still belongs to the list; the caller must not delete it.
    return Search(&tagAddress, index) ? Item(index) : nullptr;
}

TEDDV2File::~TEDDV2File()
{
    FreeAll();
}
void TEDDV2File::FreeItem(void* item)
{
    delete static_cast<TDeviceEntry*>(item);
}

int32_t TEDDV2File::Compare(const void* key1, const void* key2) const
{
    return StrUtils::AnsiCompareStr(*static_cast<const std::string*>(key1), *static_cast<const std::string*>(key2));
}

const void* TEDDV2File::KeyOf(void* item) const
{
    return &static_cast<TDeviceEntry*>(item)->Name;
}

bool TEDDV2File::AddEntry(TDeviceEntry* entry)
{
    return AddUnique(*this, entry);
}

TDeviceEntry* TEDDV2File::FindDevice(std::string_view name) const
{
    // Compare reads its keys as std::string, so the view is copied into one before the search.
    const std::string key(name);
    int32_t index;
    return Search(&key, index) ? Item(index) : nullptr;
}

void TEDDV2File::LoadDefault() {}

void TEDDV2File::ReportError(int32_t code, const std::string& text)
{
    // The text is kept even when no reporter is installed, so a caller can still fetch it after a
    // false answer.
    LastError = text;
    if (DrvShared::TDriverErrorClass* reporter = DrvShared::ErrorReporter())
        reporter->ReportText(code, text);
}

bool TEDDV2File::LoadFromFile(const std::string& path)
{
    try {
        TStringList lines;
        // An unreadable file gives false without a report; LastError is set only once there is
        // text to read.
        if (!lines.LoadFromFile(path))
            return false;
        return LoadFromStrings(lines);
    } catch (const std::exception&) {
        return false;
    }
}

bool TEDDV2File::LoadFromStrings(const TStringList& lines)
{
    LastError.clear();
    int first = 0;
    // Lines starting with a semicolon are skipped only at the very top. The first line of another
    // kind, even an empty one, ends the skipping, and later semicolon lines go to the parser.
    while (first < lines.Count() && !lines[first].empty() && lines[first][0] == ';')
        ++first;
    std::string text;
    for (int i = first; i < lines.Count(); ++i) {
        // The lines are joined again because an element may run over several of them.
        text += lines[i];
        text += "\r\n";
    }

    TXMLDataItem root;
    if (!root.Parse(text)) {
        ReportError(-1, "XML ERROR: " + Head(StrUtils::Trim(text)));
        return false;
    }
    if (!StrUtils::SameText(root.Name, RootName)) {
        ReportError(-1, "XML NAME ERROR: " + Head(StrUtils::Trim(text)));
        return false;
    }

    // Entries are collected apart and join the description only when the whole text has
    // been read, so a damaged file leaves no half of itself behind.
    TEDDV2File loaded;
    std::string error;
    std::string rest;
    if (!EachElement(root.InnerText, rest,
                     [&](const std::string& deviceText) { return ReadDevice(deviceText, loaded, error); })) {
        ReportError(-1, error);
        return false;
    }
    if (!IsBlankText(rest)) {
        ReportError(-1, "XML DATA ERROR: " + Head(rest));
        return false;
    }

    // Each entry is taken out of the temporary list before it is added, so only one list owns it
    // at a time. Entries from an earlier load stay, and on an equal name the older entry is kept
    // and the new one freed.
    while (loaded.Count > 0) {
        auto* entry = loaded.Item(0);
        loaded.DeleteAt(0);
        AddEntry(entry);
    }
    return true;
}

int32_t TEDDV2File::WalkDataBlock(std::string_view data, TDataBlock* block, TStringList* log, bool longHighWordFirst,
                                  const TElementAction& action)
{
    if (!block) {
        Log(log, "DecodeReceivedData: Undefinite data block.");
        return -12;
    }
    if (data.empty()) {
        Log(log, "DecodeReceivedData: Data buffer is empty.");
        return -12;
    }
    try {
        Evaluations::TEvaluation evaluation(Evaluations::TFunctionSet::DeviceServer);
        // The items lie back to back in the data, and pos moves on by the size of each. Bytes
        // after the last item are ignored.
        size_t pos = 0;
        for (int32_t i = 0; i < block->Count; ++i) {
            TDataBlockItem* item = block->Item(i);
            double raw = 0;
            int width = 0;
            if (!ReadRaw(item->Type, data, pos, longHighWordFirst, raw, width)) {
                Log(log, ReadErrorText(item->Type));
                // The callbacks for earlier items have already run, so a caller that gets -12 may
                // hold part of the values.
                return -12;
            }
            // The item and its sub-items all start from the same raw value; no result is carried
            // from one to the next. Thus one register can feed several tags with different
            // formulas.
            for (TDataBlockItem* element = item; element; element = element->Next.get()) {
                double value = raw;
                const std::string expression = StrUtils::Trim(element->Expression);
                if (!expression.empty()) {
                    // The raw number is put into the formula as text. With a raw value of 250,
                    // "%VALUE%/10" is evaluated as 250/10 and gives 25.
                    const std::string formula = StrUtils::StringReplace(expression, "%VALUE%", FormulaNumber(raw, 15),
                                                                        StrUtils::ReplaceAll | StrUtils::IgnoreCase);
                    std::string error;
                    Evaluations::TVariant result = evaluation.Evaluation(formula, error);
                    if (!error.empty() || result.IsNull() || result.IsEmpty()) {
                        Log(log, "Decoding error(" + element->Expression + "): " + error);
                        // A formula that cannot be evaluated costs only this element, which keeps
                        // its earlier Value and gets no callback. A result that is not a number,
                        // just below, ends the whole walk.
                        continue;
                    }
                    try {
                        value = result.AsDouble();
                    } catch (const std::exception&) {
                        Log(log, "Expression error: " + element->Expression);
                        return -12;
                    }
                }
                value = ConvertToType(element->Type, value);
                // The walk writes into the description itself, so one block must not be decoded by
                // two threads at the same time.
                element->Value = value;
                action(*element, value, width);
            }
        }
        return 0;
    } catch (const std::exception&) {
        Log(log, "DecodeReceivedData: General exception.");
        return -12;
    }
}

int32_t TEDDV2File::DecodeDataBlock(std::string_view data, const std::string& routingPrefix, TStringList* log,
                                    DrvShared::TReceiveVariables& values, TDeviceRequest& request,
                                    int32_t deviceAddress)
{
    return WalkDataBlock(
        data, request.DataBlock.get(), log, false, [&](TDataBlockItem& element, double value, int width) {
            // An element without a tsaddress has -1 and is computed but not passed on.
            if (element.TagAddress < 0)
                return;
            if (element.Proc == ptBitString) {
                // Bit i goes to TagAddress + i, lowest bit first. A value of 5 from a byte at
                // address 100 sets 100 and 102 to 1 and the other six up to 107 to 0. The width is
                // that of the raw value, not of the element's own type.
                const int64_t bits = NumFmt::Round(value);
                for (int i = 0; i < width; ++i)
                    values.AddValue(routingPrefix, deviceAddress, float((bits >> i) & 1), "", element.TagAddress + i);
            } else if (element.Proc == ptValue || element.Proc == ptAlarmCode) {
                values.AddValue(routingPrefix, deviceAddress, float(value), "", element.TagAddress);
            }
        });
}

}  // namespace DrvXmlTools
