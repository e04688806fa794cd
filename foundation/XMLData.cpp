#include "foundation/XMLData.h"

#include <algorithm>
#include <string_view>

namespace XMLData {

namespace {

// Trimming drops every byte up to the space (tabs and line ends included); bytes of
// code page 1251 above 0x7F are text.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view Trim(std::string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool EndsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Decimal, or hexadecimal after "$", with an optional sign; the whole text must convert
// and fit 32 bits (a hexadecimal value takes all 32 bits, so $FFFFFFFF is -1).
bool ToInt(std::string_view s, int32_t& out)
{
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    const bool hex = !s.empty() && s[0] == '$';
    if (hex)
        s.remove_prefix(1);
    if (s.empty())
        return false;
    uint64_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            return false;
    }
    int64_t result;
    if (hex) {
        result = static_cast<int32_t>(static_cast<uint32_t>(value));
    } else {
        if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            return false;
        result = static_cast<int64_t>(value);
    }
    out = static_cast<int32_t>(negative ? -result : result);
    return true;
}

// The first opening of a nested element of this name at or after from that is not
// self-closing (its first following ">" is not preceded by "/").
size_t NextOpening(std::string_view text, const std::string& withBlank, const std::string& withClose, size_t from)
{
    while (from < text.size()) {
        const size_t p = std::min(text.find(withBlank, from), text.find(withClose, from));
        if (p == std::string_view::npos)
            return p;
        const size_t g = text.find('>', p);
        if (g == std::string_view::npos || text[g - 1] != '/')
            return p;
        from = p + 1;
    }
    return std::string_view::npos;
}

}  // namespace

void TXMLDataItem::Clear()
{
    Name.clear();
    Attributes.clear();
    InnerText.clear();
}

bool TXMLDataItem::ParseAttributes(std::string_view text)
{
    text = Trim(text);
    for (;;) {
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            return true;  // whatever is left holds no more attributes
        const std::string_view name = Trim(text.substr(0, eq));
        if (name.empty())
            return false;
        const std::string_view rest = Trim(text.substr(eq + 1));
        if (rest.empty() || (rest[0] != '"' && rest[0] != '\''))
            return false;
        const size_t close = rest.find(rest[0], 1);
        if (close == std::string_view::npos)
            return false;
        std::string entry(name);
        entry += "=\"";
        entry += rest.substr(1, close - 1);
        entry += '"';
        Attributes.push_back(std::move(entry));
        text = Trim(rest.substr(close + 1));
    }
}

bool TXMLDataItem::Parse(const std::string& source)
{
    Clear();
    const std::string_view text = Trim(source);
    if (text.empty())
        return true;
    if (text.size() < 3 || text.front() != '<' || text.back() != '>')
        return false;

    std::string_view rest = text.substr(1);
    const bool selfClosing = rest[rest.size() - 2] == '/';
    if (selfClosing)
        rest.remove_suffix(2);

    const size_t blank = rest.find(' ');
    const size_t gt = rest.find('>');
    constexpr size_t npos = std::string_view::npos;

    if (selfClosing && gt == npos) {
        if (blank == npos) {
            Name = rest;
            return true;
        }
        Name = rest.substr(0, blank);
        return ParseAttributes(rest.substr(blank + 1));
    }

    std::string_view content;
    if (blank != npos && gt != npos && blank < gt) {
        Name = rest.substr(0, blank);
        const std::string_view attrs = Trim(rest.substr(blank + 1));
        const size_t end = attrs.find('>');
        if (!ParseAttributes(attrs.substr(0, end)))
            return false;
        content = attrs.substr(end + 1);
    } else if (gt != npos) {
        Name = rest.substr(0, gt);
        content = rest.substr(gt + 1);
    } else {
        return false;
    }

    const std::string closing = "</" + Name + ">";
    if (!EndsWith(content, closing))
        return false;
    content.remove_suffix(closing.size());
    InnerText = Trim(content);
    return true;
}

std::string TXMLDataItem::GetAttr(const std::string& name, const std::string& def) const
{
    const std::string prefix = name + "=";
    for (const std::string& entry : Attributes) {
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view value = std::string_view(entry).substr(prefix.size());
        if (value.size() > 1 && value.front() == '"' && value.back() == '"')
            return std::string(value.substr(1, value.size() - 2));
    }
    return def;
}

int32_t TXMLDataItem::GetAttrInt(const std::string& name, int32_t def) const
{
    int32_t value = 0;
    return ToInt(GetAttr(name, "UNISED"), value) ? value : def;
}

bool TXMLDataItem::GetAttrBool(const std::string& name, bool def) const
{
    std::string value = GetAttr(name, def ? "True" : "False");
    for (char& c : value)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (value == "TRUE")
        return true;
    if (value == "FALSE")
        return false;
    int32_t number = 0;
    return ToInt(value, number) ? number != 0 : def;
}

void CutNextElement(std::string& text, std::string& element)
{
    element.clear();
    std::string_view t = Trim(text);
    while (t.starts_with("<!--")) {
        const size_t end = t.find("-->");
        if (end == std::string_view::npos)
            break;
        t = Trim(t.substr(end + 3));
    }

    size_t elementEnd = 0;
    const size_t gt = t.find('>');
    if (!t.starts_with("<!--") && t.size() > 2 && t[0] == '<' && gt != std::string_view::npos) {
        if (t[gt - 1] == '/') {
            elementEnd = gt + 1;
        } else {
            const size_t nameEnd = std::min(t.find(' '), gt);
            const std::string name(t.substr(1, nameEnd - 1));
            if (!name.empty()) {
                const std::string closeTag = "</" + name + ">";
                size_t close = t.find(closeTag);
                // Every nested opening of the same name before the candidate pushes the
                // candidate on to the next closing tag.
                const std::string openBlank = "<" + name + " ";
                const std::string openClose = "<" + name + ">";
                size_t open = NextOpening(t, openBlank, openClose, 1);
                while (close != std::string_view::npos && open != std::string_view::npos && open < close) {
                    close = t.find(closeTag, close + 1);
                    open = NextOpening(t, openBlank, openClose, open + 1);
                }
                if (close != std::string_view::npos)
                    elementEnd = close + closeTag.size();
            }
        }
    }

    if (elementEnd == 0) {
        text = std::string(t);
        return;
    }
    element = std::string(Trim(t.substr(0, elementEnd)));
    text = std::string(Trim(t.substr(elementEnd)));
}

}  // namespace XMLData
