#include "foundation/XMLData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using XMLData::CutNextElement;
using XMLData::TXMLDataItem;

namespace {

using Strings = std::vector<std::string>;

// Every element cut from the text in turn, and what is left when no more can be cut.
std::pair<Strings, std::string> CutAll(std::string text)
{
    Strings elements;
    for (;;) {
        std::string element = "stale";
        CutNextElement(text, element);
        if (element.empty())
            break;
        elements.push_back(element);
    }
    return {elements, text};
}

}  // namespace

TEST(TXMLDataItem, ParseTable)
{
    struct Row {
        const char* name;
        std::string text;
        bool ok;
        std::string elementName;
        Strings attributes;
        std::string inner;
    };
    const std::vector<Row> rows = {
        {"self-closing", "<device/>", true, "device", {}, ""},
        {"self-closing with a blank", "<device />", true, "device", {}, ""},
        {"single quotes stored as double", "<item a='1' b='x y'/>", true, "item", {"a=\"1\"", "b=\"x y\""}, ""},
        {"double quotes, blanks around =", "<item a = \"1\"  b=\" 2 \"/>", true, "item", {"a=\"1\"", "b=\" 2 \""}, ""},
        {"other quote inside a value",
         "<q v='say \"hi\"' w=\"it's\"/>",
         true,
         "q",
         {"v=\"say \"hi\"\"", "w=\"it's\""},
         ""},
        {"empty value", "<a v=''/>", true, "a", {"v=\"\""}, ""},
        {"content and attribute", "<a x='1'>text</a>", true, "a", {"x=\"1\""}, "text"},
        {"content trimmed", "  <a>\n  some text \t</a>  ", true, "a", {}, "some text"},
        {"empty content", "<a b='2'></a>", true, "a", {"b=\"2\""}, ""},
        {"children stay as text", "<a><b>1</b> <b/></a>", true, "a", {}, "<b>1</b> <b/>"},
        {"code page 1251 bytes kept",
         "<dev n='\xCA\xEE\xF2\xEB'>\xE2\xF5\xEE\xE4</dev>",
         true,
         "dev",
         {"n=\"\xCA\xEE\xF2\xEB\""},
         "\xE2\xF5\xEE\xE4"},
        {"text after the last attribute is passed over", "<a x='1' junk/>", true, "a", {"x=\"1\""}, ""},
        {"empty text", "", true, "", {}, ""},
        {"blank text", " \r\n\t ", true, "", {}, ""},
        {"wrong closing tag", "<a>text</b>", false, "a", {}, ""},
        {"closing tag in another case", "<A>text</a>", false, "A", {}, ""},
        {"unquoted value", "<a x=1/>", false, "a", {}, ""},
        {"unquoted value after a good one", "<a x='1' y=2/>", false, "a", {"x=\"1\""}, ""},
        {"value without its closing quote", "<a x='1>text</a>", false, "a", {}, ""},
        {"attribute without a name", "<a ='1'/>", false, "a", {}, ""},
        {"does not begin with <", "a x='1'/>", false, "", {}, ""},
        {"no closing >", "<a x='1'", false, "", {}, ""},
        {"truncated content", "<a>text</a", false, "", {}, ""},
        {"no closing tag", "<a>text", false, "", {}, ""},
        {"opening tag only", "<a x='1'>", false, "a", {"x=\"1\""}, ""},
        {"too short", "<>", false, "", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TXMLDataItem item;
        item.Name = "stale";
        item.Attributes = {"stale=\"1\""};
        item.InnerText = "stale";
        EXPECT_EQ(item.Parse(row.text), row.ok);
        EXPECT_EQ(item.Name, row.elementName);
        EXPECT_EQ(item.Attributes, row.attributes);
        EXPECT_EQ(item.InnerText, row.inner);
    }
}

TEST(TXMLDataItem, GettersConvertOrFallBackToTheDefault)
{
    TXMLDataItem item;
    ASSERT_TRUE(
        item.Parse("<t xy='other' x='lower' hex='$1F' neg='-42' allbits='$FFFFFFFF' big='2147483648' "
                   "bad='12x' dollar='$' empty='' tru='true' two='2' zero='0' fls='False' "
                   "yes='yes'/>"));

    EXPECT_EQ(item.GetAttr("x", "def"), "lower");
    EXPECT_EQ(item.GetAttr("X", "def"), "def");  // names compare with case
    EXPECT_EQ(item.GetAttr("empty", "def"), "");
    EXPECT_EQ(item.GetAttr("absent", "def"), "def");

    struct IntRow {
        const char* attr;
        int32_t def;
        int32_t expected;
    };
    for (const IntRow& row : std::vector<IntRow>{
             {"hex", 0, 31},
             {"neg", 0, -42},
             {"allbits", 0, -1},
             {"absent", 5, 5},
             {"big", 5, 5},
             {"bad", 5, 5},
             {"dollar", 5, 5},
             {"empty", 5, 5},
             {"x", 5, 5},
         }) {
        SCOPED_TRACE(row.attr);
        EXPECT_EQ(item.GetAttrInt(row.attr, row.def), row.expected);
    }

    struct BoolRow {
        const char* attr;
        bool def;
        bool expected;
    };
    for (const BoolRow& row : std::vector<BoolRow>{
             {"tru", false, true},
             {"two", false, true},
             {"yes", false, false},
             {"yes", true, true},
             {"zero", true, false},
             {"fls", true, false},
             {"absent", true, true},
             {"absent", false, false},
             {"hex", false, true},
         }) {
        SCOPED_TRACE(std::string(row.attr) + (row.def ? " def true" : " def false"));
        EXPECT_EQ(item.GetAttrBool(row.attr, row.def), row.expected);
    }
}

TEST(TXMLDataItem, ClearAndReparseLeaveNothingBehind)
{
    TXMLDataItem item;
    ASSERT_TRUE(item.Parse("<a x='1'>text</a>"));
    ASSERT_TRUE(item.Parse("<b/>"));
    EXPECT_EQ(item.Name, "b");
    EXPECT_TRUE(item.Attributes.empty());
    EXPECT_EQ(item.InnerText, "");
    EXPECT_EQ(item.GetAttr("x", "none"), "none");

    ASSERT_TRUE(item.Parse("<a x='1'>text</a>"));
    item.Clear();
    EXPECT_EQ(item.Name, "");
    EXPECT_TRUE(item.Attributes.empty());
    EXPECT_EQ(item.InnerText, "");
}

TEST(CutNextElement, Table)
{
    struct Row {
        const char* name;
        std::string text;
        Strings elements;
        std::string rest;
    };
    const std::vector<Row> rows = {
        {"comment, nested same name, then self-closing",
         "<!-- c --> <a><a>1</a></a><b/>",
         {"<a><a>1</a></a>", "<b/>"},
         ""},
        {"inner self-closing of the same name", "<a><a/></a>", {"<a><a/></a>"}, ""},
        {"inner self-closing with attributes", "<a><a x='1' />t</a>", {"<a><a x='1' />t</a>"}, ""},
        {"plain text is only trimmed", "  plain text \n", {}, "plain text"},
        {"siblings of one name", "<a>1</a>\n<a>2</a>", {"<a>1</a>", "<a>2</a>"}, ""},
        {"deep nesting with attributes",
         "<a x='1'>\n <a y='2'><a>3</a></a>\n</a> <c/>",
         {"<a x='1'>\n <a y='2'><a>3</a></a>\n</a>", "<c/>"},
         ""},
        {"other names not counted", "<a><b>1</b><b>2</b></a><b/>", {"<a><b>1</b><b>2</b></a>", "<b/>"}, ""},
        {"name that only begins the same", "<ab>1</ab><a>2</a>", {"<ab>1</ab>", "<a>2</a>"}, ""},
        {"several comments", "<!-- one --><!-- two -->\n<dev/> <!-- tail -->", {"<dev/>"}, ""},
        {"element then text", "<a/> tail", {"<a/>"}, "tail"},
        {"missing closing tag", "<a>1</b>", {}, "<a>1</b>"},
        {"unbalanced nesting", "<a><a>1</a>", {}, "<a><a>1</a>"},
        {"comment without its end", " <!-- open <a/>", {}, "<!-- open <a/>"},
        {"no >", "<a x='1'", {}, "<a x='1'"},
        {"empty name", "<> x", {}, "<> x"},
        {"too short", "<a", {}, "<a"},
        {"empty", "", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [elements, rest] = CutAll(row.text);
        EXPECT_EQ(elements, row.elements);
        EXPECT_EQ(rest, row.rest);
    }
}

TEST(CutNextElement, ReadsAConfigurationChildByChild)
{
    const std::string file =
        "<!-- written by the setup dialog -->\n"
        "<config AutoRunServer=\"1\" CheckServerInterval='$3C'>\n"
        "  <device name='Boiler 1' ip=\"127.0.0.1\" port='502'>\n"
        "    <!-- holding registers -->\n"
        "    <register address='0' type='word'/>\n"
        "    <register address='1' type=\"dword\" />\n"
        "  </device>\n"
        "  <device name='Pump' ip=\"127.0.0.2\"/>\n"
        "</config>\n";
    std::string text = file;
    std::string element;
    CutNextElement(text, element);
    EXPECT_EQ(text, "");

    TXMLDataItem root;
    ASSERT_TRUE(root.Parse(element));
    EXPECT_EQ(root.Name, "config");
    EXPECT_TRUE(root.GetAttrBool("AutoRunServer", false));
    EXPECT_EQ(root.GetAttrInt("CheckServerInterval", 0), 60);

    std::string children = root.InnerText;
    Strings devices;
    Strings registers;
    for (CutNextElement(children, element); !element.empty(); CutNextElement(children, element)) {
        TXMLDataItem device;
        ASSERT_TRUE(device.Parse(element));
        devices.push_back(device.GetAttr("name", "") + "@" + device.GetAttr("ip", "") + ":" +
                          std::to_string(device.GetAttrInt("port", 502)));
        std::string inner = device.InnerText;
        for (CutNextElement(inner, element); !element.empty(); CutNextElement(inner, element)) {
            TXMLDataItem reg;
            ASSERT_TRUE(reg.Parse(element));
            registers.push_back(reg.GetAttr("address", "?") + "/" + reg.GetAttr("type", "?"));
        }
        EXPECT_EQ(inner, "");
    }
    EXPECT_EQ(children, "");
    EXPECT_EQ(devices, (Strings{"Boiler 1@127.0.0.1:502", "Pump@127.0.0.2:502"}));
    EXPECT_EQ(registers, (Strings{"0/word", "1/dword"}));
}

TEST(CutNextElement, EveryTruncationFailsCleanly)
{
    const std::string full = "<cfg a='1'><dev n=\"x\"><r i='0'/></dev><dev/></cfg>";
    for (size_t n = 1; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string part = full.substr(0, n);
        std::string text = part;
        std::string element = "stale";
        CutNextElement(text, element);
        EXPECT_EQ(element, "");
        EXPECT_EQ(text, part.substr(0, part.find_last_not_of(' ') + 1));
        TXMLDataItem item;
        EXPECT_FALSE(item.Parse(part));
    }
}
