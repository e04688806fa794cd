#include "platform/text/StringList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

using StringList::EStringListError;
using StringList::TDuplicates;
using StringList::TStringList;

std::vector<std::string> Lines(const TStringList& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back(l[i]);
    return out;
}

TEST(StringList, UnsortedKeepsOrderAndDuplicates)
{
    TStringList l;
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("a"), 1);
    EXPECT_EQ(l.Add("b"), 2);
    l.Insert(1, "c");
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"b", "c", "a", "b"}));
    EXPECT_EQ(l.IndexOf("B"), 0);
    EXPECT_EQ(l.IndexOf("z"), -1);
    l.Delete(0);
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"c", "a", "b"}));
    l.SetString(0, "d");
    EXPECT_EQ(l[0], "d");
    EXPECT_THROW(l.Delete(3), EStringListError);
    EXPECT_THROW(l[-1], EStringListError);
    EXPECT_THROW(l.Insert(5, "x"), EStringListError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, SortedDuplicates)
{
    struct {
        const char* name;
        TDuplicates dup;
        std::vector<std::string> expected;
        bool throws;
    } rows[] = {
        {"ignore", TDuplicates::Ignore, {"a", "B", "c"}, false},
        {"accept", TDuplicates::Accept, {"a", "b", "B", "c"}, false},
        {"error", TDuplicates::Error, {"a", "B", "c"}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TStringList l;
        l.SetSorted(true);
        l.SetDuplicates(r.dup);
        l.Add("c");
        l.Add("B");
        l.Add("a");
        if (r.throws) {
            EXPECT_THROW(l.Add("b"), EStringListError);
        } else {
            const int index = l.Add("b");  // equal to "B" without regard to case
            EXPECT_EQ(index, 1);
        }
        EXPECT_EQ(Lines(l), r.expected);
        EXPECT_THROW(l.Insert(0, "x"), EStringListError);
        EXPECT_THROW(l.SetString(0, "x"), EStringListError);
    }
}

TEST(StringList, SortedOrderIsCyrillicAwareAndCaseInsensitive)
{
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(TDuplicates::Accept);
    for (const char* s : {"яблоко", "Банан", "ёлка", "apple", "АРБУЗ", "Zebra", "_x"})
        l.Add(s);
    // 1251 upper-cased order: Latin, '_' (0x5F), Ё (0xA8), then А..Я.
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"apple", "Zebra", "_x", "ёлка", "АРБУЗ", "Банан", "яблоко"}));
    int index = -1;
    EXPECT_TRUE(l.Find("БАНАН", index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(l.Find("в", index));
    EXPECT_EQ(index, 6);  // where it would go
    EXPECT_EQ(l.IndexOf("ЯБЛОКО"), 6);

    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("ЯБЛОКО"), -1);
    EXPECT_EQ(l.IndexOf("яблоко"), 6);
}

TEST(StringList, FindGivesTheFirstOfEqualLines)
{
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(TDuplicates::Accept);
    int objects[5];
    for (int i = 0; i < 5; ++i)
        l.AddObject(i % 2 ? "k" : "K", &objects[i]);
    int index = -1;
    EXPECT_TRUE(l.Find("k", index));
    EXPECT_EQ(index, 0);
    // Sorting a list that was filled unsorted keeps the objects with their lines.
    TStringList u;
    u.AddObject("b", &objects[0]);
    u.AddObject("a", &objects[1]);
    u.SetSorted(true);
    EXPECT_EQ(u[0], "a");
    EXPECT_EQ(u.Objects(0), &objects[1]);
    EXPECT_EQ(u.Objects(1), &objects[0]);
}

TEST(StringList, OwnedObjectsAreFreedOnDeleteClearAndDestruction)
{
    std::vector<int> freed;
    {
        TStringList l;
        l.SetObjectDeleter([&](void* p) {
            freed.push_back(*static_cast<int*>(p));
            delete static_cast<int*>(p);
        });
        l.AddObject("one", new int(1));
        l.AddObject("two", new int(2));
        l.AddObject("three", new int(3));
        l.Add("no object");
        l.Delete(1);
        EXPECT_EQ(freed, (std::vector<int>{2}));
        l.Clear();
        EXPECT_EQ(freed, (std::vector<int>{2, 1, 3}));
        l.AddObject("four", new int(4));
    }
    EXPECT_EQ(freed, (std::vector<int>{2, 1, 3, 4}));
}

TEST(StringList, NameValue)
{
    TStringList l;
    l.SetText("Caption=Схема 1\r\nColor=255\r\nplain line\r\n=empty name\r\nExpr=a=b\r\n");
    EXPECT_EQ(l.Names(0), "Caption");
    EXPECT_EQ(l.ValueFromIndex(0), "Схема 1");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.Names(3), "");
    EXPECT_EQ(l.ValueFromIndex(3), "empty name");
    EXPECT_EQ(l.Values("expr"), "a=b");  // first "=" splits; names ignore case
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.IndexOfName("COLOR"), 1);
    EXPECT_EQ(l.IndexOfName("plain line"), -1);

    l.SetValue("color", "0");
    EXPECT_EQ(l[1], "color=0");
    l.SetValue("New", "Значение");
    EXPECT_EQ(l[5], "New=Значение");
    l.SetValue("Caption", "");
    EXPECT_EQ(l.IndexOfName("Caption"), -1);
    EXPECT_EQ(l.Count(), 5);
    l.SetValue("absent", "");
    EXPECT_EQ(l.Count(), 5);

    // A sorted list moves the changed line to its place.
    TStringList s;
    s.SetSorted(true);
    s.Add("b=1");
    s.Add("c=2");
    s.SetValue("b", "3");
    EXPECT_EQ(Lines(s), (std::vector<std::string>{"b=3", "c=2"}));
    s.SetValue("a", "0");
    EXPECT_EQ(Lines(s), (std::vector<std::string>{"a=0", "b=3", "c=2"}));
}

TEST(StringList, TextSplitsAndJoins)
{
    struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        std::string joined;
    } rows[] = {
        {"empty", "", {}, ""},
        {"crlf", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"final line end adds no line", "a\r\n", {"a"}, "a\r\n"},
        {"lf and cr", "a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        {"empty lines kept", "\r\n\r\nx", {"", "", "x"}, "\r\n\r\nx\r\n"},
        {"lf cr is two line ends", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"lone line end", "\n", {""}, "\r\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TStringList l;
        l.Add("old");
        l.SetText(r.text);
        EXPECT_EQ(Lines(l), r.lines);
        EXPECT_EQ(l.Text(), r.joined);
    }
}

class StringListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir =
            std::filesystem::temp_directory_path() / ("kov_text_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir;
};

TEST_F(StringListFile, SaveWrites1251WithCrLf)
{
    TStringList l;
    l.Add("Тег");
    l.Add("ё=1");
    const auto path = dir / "out.txt";
    ASSERT_TRUE(l.SaveToFile(path.string()));
    EXPECT_EQ(Read(path), "\xD2\xE5\xE3\r\n\xB8=1\r\n");

    TStringList back;
    ASSERT_TRUE(back.LoadFromFile(path.string()));
    EXPECT_EQ(Lines(back), (std::vector<std::string>{"Тег", "ё=1"}));
}

TEST_F(StringListFile, FailuresLeaveTheListAlone)
{
    TStringList l;
    l.Add("kept");
    EXPECT_FALSE(l.LoadFromFile((dir / "missing.txt").string()));
    EXPECT_FALSE(l.LoadFromFile(dir.string()));  // a folder
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(l.SaveToFile((dir / "no" / "such" / "folder.txt").string()));
}

}  // namespace
