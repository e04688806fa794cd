#pragma once
// A small reader for the XML-like configuration and device description files. It builds
// no tree: CutNextElement takes one element off the front of a text, TXMLDataItem::Parse
// splits that element into name, attributes and inner text, and the caller cuts the
// children out of the inner text the same way. Texts are taken byte for byte (code page
// 1251 in the files); no entities, CDATA, processing instructions or namespaces.
#include <cstdint>
#include <string>
#include <vector>

namespace XMLData {

class TXMLDataItem {
public:
    TXMLDataItem() = default;
    virtual ~TXMLDataItem() = default;

    // Empties name, attributes and inner text.
    virtual void Clear();

    // Parses one element. An empty (or blank) text is true with nothing parsed. On false
    // the fields keep what was parsed before the failure.
    bool Parse(const std::string& text);

    // The value of the first attribute of that name (compared with case), without quotes.
    std::string GetAttr(const std::string& name, const std::string& def) const;
    // Decimal, or hexadecimal after "$"; the default when absent or not a number.
    int32_t GetAttrInt(const std::string& name, int32_t def) const;
    // "TRUE", "FALSE" (any case) or a number (0 is false); else the default.
    bool GetAttrBool(const std::string& name, bool def) const;

    std::string Name;
    // One entry per attribute in the order of the text, always as name="value".
    std::vector<std::string> Attributes;
    std::string InnerText;

private:
    bool ParseAttributes(std::string_view text);
};

// Takes the next element off the front of text (comments before it are dropped). The
// element comes back trimmed and the text loses it and is trimmed again. When no element
// can be cut, element is empty and text keeps what was not cut (trimmed, comments gone).
void CutNextElement(std::string& text, std::string& element);

}  // namespace XMLData
