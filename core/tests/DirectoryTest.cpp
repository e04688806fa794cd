// The tag directory as the modules call it: 1251 names, list blocks, routing domains,
// groups and the tag picker's scripted answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/HostUi.h"
#include "core/TagFormat.h"
#include "core/VLApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/format/Locale.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "testing/ScriptedUi.h"

using CoreRecords::TRoutingDomainInfo;
using CoreRecords::TVariableInfo;
using CoreRecords::TVariableListHead;

namespace {

// GoogleTest builds a new fixture object for each test, so SetUp reloads the standard project
// every time. A test that needs other tags calls Dir.LoadStandard again with its own text, which
// takes the place of the standard one.
class Directory : public ::testing::Test {
protected:
    void SetUp() override { Dir.LoadStandard(); }
    CoreTest::TTempProject Dir;
};

// The names of a delivered list block, in block order; the block is freed.
std::vector<std::string> ListNames(uint8_t source, const char* group, const void* type)
{
    // Starts null because the EXPECT below records a failure without stopping; the null check then
    // keeps a refused call from being read as a block.
    void* handle = nullptr;
    EXPECT_EQ(VLGetVariablesListByType(source, group, type, &handle), 0);
    std::vector<std::string> names;
    if (!handle)
        return names;
    const auto* head = static_cast<const TVariableListHead*>(handle);
    EXPECT_EQ(head->HeadSize, 24);
    const auto* bytes = static_cast<const unsigned char*>(handle);
    for (int32_t i = 0; i < head->Count; ++i) {
        TVariableInfo info;
        // Records follow the 24-byte head with no padding, 761 bytes apart: record 2 starts at 24
        // + 2 * 761 = 1546. Copying each one out avoids reading its numbers from misaligned
        // addresses.
        std::memcpy(&info, bytes + 24 + size_t(i) * 761, sizeof info);
        names.push_back(FixedText::ReadZ(info.Name));
    }
    // The names are already copied into the vector, so they outlive the block. The call takes the
    // address of the handle because it also sets the handle to null.
    EXPECT_EQ(VLFreeResource(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST_F(Directory, ByNameInCodePage1251IgnoringCase)
{
    TVariableInfo info;
    int32_t unused = 0;
    // The directory takes and returns names in code page 1251, while the literals here are UTF-8.
    // The all-capitals spelling must still find "Уставка", so case folding has to cover Cyrillic
    // and not just ASCII.
    const std::string name = Cp1251::FromUtf8("УСТАВКА");
    ASSERT_EQ(VLGetVariableInfoByName(name.c_str(), &unused, &info), 0);
    EXPECT_EQ(info.Id, 3);
    EXPECT_EQ(std::string(info.Name), Cp1251::FromUtf8("Уставка"));
    EXPECT_EQ(std::string(info.Description), Cp1251::FromUtf8("Уставка уровня"));
    EXPECT_FLOAT_EQ(info.Value, 50);
    EXPECT_FLOAT_EQ(info.Divider, 10);
    EXPECT_STREQ(info.Format, "1");
    EXPECT_EQ(VLGetVariableInfoByName("Nothing", &unused, &info), VLApi::kNotFound);
    EXPECT_EQ(VLGetVariableInfoByName(nullptr, &unused, &info), VLApi::kBadArgument);
}

TEST_F(Directory, ByIdFillsEveryDescriptorField)
{
    TVariableInfo info;
    // The fill makes a byte that the call leaves unwritten show up, which the check of offset 760,
    // the last of the 761 bytes, relies on.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(VLGetVariableInfoById(5, nullptr, &info), 0);
    const auto* raw = reinterpret_cast<const unsigned char*>(&info);
    // Fields are read at fixed byte offsets rather than by member name, so a change of the
    // record's layout fails here even if the struct and the code that fills it change together.
    auto single = [&](size_t offset) {
        float f;
        std::memcpy(&f, raw + offset, 4);
        return f;
    };
    int32_t id;
    std::memcpy(&id, raw, 4);
    EXPECT_EQ(id, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 4), "Level");
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 45), "MB2:DEVICE=2;ADDRESS=7");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 300)), Cp1251::FromUtf8("Уровень"));
    EXPECT_FLOAT_EQ(single(656), 12.5f);
    EXPECT_EQ(raw[663], 0);  // analog
    EXPECT_FLOAT_EQ(single(664), 0);
    EXPECT_FLOAT_EQ(single(668), 100);
    EXPECT_FLOAT_EQ(single(672), 10);
    EXPECT_FLOAT_EQ(single(676), 90);
    EXPECT_FLOAT_EQ(single(680), 0.5f);
    EXPECT_FLOAT_EQ(single(684), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 703), "2");
    EXPECT_EQ(raw[760], 0);  // zero-filled, not the 0xAB that was there
    EXPECT_EQ(VLGetVariableInfoById(6, nullptr, &info), VLApi::kNotFound);
}

// The format field holds the number of decimals the tag's value shows, the count the
// values page takes from the tag's format; the general form leaves it empty. Read back
// as a format it shows the value as the tag's own format does.
TEST_F(Directory, FormatFieldHoldsTheDecimalsTheValueShows)
{
    // Field is the text expected in the descriptor. A comma counts as a decimal separator, so
    // "#0,00" gives "2"; twelve decimals are cut to "9"; a discrete tag gives "0" whatever its
    // pattern says.
    const struct {
        const char* Name;
        const char* Type;
        const char* Format;
        const char* Field;
    } rows[] = {
        {"pattern with one decimal", "analog", "0.0", "1"},
        {"pattern with a comma", "analog", "#0,00", "2"},
        {"whole pattern", "analog", "0", "0"},
        {"a number of decimals", "analog", "3", "3"},
        {"more decimals than a float holds", "analog", "0.000000000000", "9"},
        {"no format: the general form", "analog", "", ""},
        {"other text: the general form", "analog", "%5.2f", ""},
        {"discrete tag: whole numbers", "discrete", "0.00", "0"},
        {"logical tag", "logical", "", "0"},
    };
    std::string tags = "id;name;type;format\n";
    // Row i becomes tag Ti with id i + 1, so the second loop can find each row's tag by name.
    for (size_t i = 0; i < std::size(rows); ++i)
        tags += std::to_string(i + 1) + ";T" + std::to_string(i) + ";" + rows[i].Type + ";" + rows[i].Format + "\n";
    Dir.LoadStandard(CoreTest::kIni, tags);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.Name);
        TVariableInfo info;
        ASSERT_EQ(VLGetVariableInfoByName(("T" + std::to_string(i)).c_str(), nullptr, &info), 0);
        EXPECT_STREQ(info.Format, row.Field);
        // The left side formats from the descriptor alone, the right side from the tag's original
        // format text. For "0.0" the field is "1", and both must show 45.5 with one decimal and
        // the same separator.
        EXPECT_EQ(TagFormat::ValueText(info, 45.5f),
                  TagFormat::ValueText(row.Format, info.Kind, 45.5f, Locale::DecimalSeparator()));
    }
}

TEST_F(Directory, ListsFollowTheFileOrderWithFilters)
{
    // The type filter is passed by address, so that null can mean "any type" while 0 still means
    // analog.
    const int32_t analog = 0, discrete = 1, logical = 2;
    EXPECT_EQ(ListNames(0, nullptr, nullptr), (Names{"Pump1", "Level", "Pump2", "Уставка", "Temp"}));
    EXPECT_EQ(ListNames(1, nullptr, nullptr), (Names{"Mode"}));
    EXPECT_EQ(ListNames(0, nullptr, &discrete), (Names{"Pump1", "Pump2"}));
    EXPECT_EQ(ListNames(0, nullptr, &analog), (Names{"Level", "Уставка", "Temp"}));
    // The group is stored as "Ёмкости"; the small first letter checks that group matching ignores
    // case too. Ё lies outside the contiguous А-Я range of code page 1251, so a fold over that
    // range alone would miss it.
    const std::string tanks = Cp1251::FromUtf8("ёмкости");
    EXPECT_EQ(ListNames(0, tanks.c_str(), &analog), (Names{"Level", "Уставка", "Temp"}));
    EXPECT_EQ(ListNames(0, tanks.c_str(), &discrete), Names{});
    EXPECT_EQ(ListNames(1, "", &logical), (Names{"Mode"}));
    // Whatever bytes happen to lie after this one in memory must not change the type that is
    // matched.
    const uint8_t typeByte = 2;  // some callers pass a byte, not an Integer
    EXPECT_EQ(ListNames(1, nullptr, &typeByte), (Names{"Mode"}));
}

TEST_F(Directory, ALargeListBlockHoldsEveryTagWithAZeroedHead)
{
    // Over 2 MB of records: the block is made in huge pages.
    constexpr int kTags = 3000;
    // 3000 records of 761 bytes plus the head make 2,283,024 bytes, just above 2 MiB (2,097,152).
    // A smaller tag count or record could drop the block below that size.
    std::string tags = "id;name;address;value\n";
    for (int i = 0; i < kTags; ++i)
        tags += std::to_string(i + 1) + ";T" + std::to_string(i) + ";P:" + std::to_string(i) + ";" + std::to_string(i) +
                "\n";
    Dir.LoadStandard(CoreTest::kIni, tags);
    void* handle = nullptr;
    ASSERT_EQ(VLGetVariablesListByType(0, nullptr, nullptr, &handle), 0);
    ASSERT_NE(handle, nullptr);
    const auto* head = static_cast<const TVariableListHead*>(handle);
    EXPECT_EQ(head->HeadSize, 24);
    ASSERT_EQ(head->Count, kTags);
    EXPECT_EQ(std::vector<uint8_t>(head->Reserved, head->Reserved + 16), std::vector<uint8_t>(16, 0));
    const auto* bytes = static_cast<const unsigned char*>(handle);
    // A wrong record stride adds up with the index: one byte too many per record is 2999 bytes off
    // at the last tag, so both ends and the middle are sampled.
    for (int i : {0, 1, kTags / 2, kTags - 1}) {
        TVariableInfo info;
        std::memcpy(&info, bytes + 24 + size_t(i) * 761, sizeof info);
        EXPECT_EQ(FixedText::ReadZ(info.Name), "T" + std::to_string(i));
        EXPECT_EQ(info.Id, i + 1);
    }
    EXPECT_EQ(VLFreeResource(&handle), 0);
}

// The directory keeps its descriptors packed: each one it delivers must be the record
// FillVariableInfo makes of the tag, byte for byte, texts that fill their fields included.
TEST_F(Directory, EveryDeliveredDescriptorIsTheTagsOwnRecord)
{
    // The extra tag fills its texts to the limit: 40 characters of name in the 41 bytes from
    // offset 4 to 45, and 254 of address in the 255 bytes from 45 to 300, which leaves one byte
    // for the terminating zero.
    std::string tags = CoreTest::kTags;
    tags += "99;" + std::string(40, 'N') + ";" + std::string(100, 'G') + ";tag;analog;" + std::string(254, 'A') + ";" +
            std::string(100, 'D') + ";1,5;-3;7;0;1;0,25;2;" + std::string(14, 'U') + ";" + std::string(25, 'F') +
            ";1;4\n";
    Dir.LoadStandard(CoreTest::kIni, tags);
    const auto project = Project::Current();
    ASSERT_TRUE(project);
    void* handle = nullptr;
    ASSERT_EQ(VLGetVariablesListByType(0, nullptr, nullptr, &handle), 0);
    // Indexing this pointer steps by sizeof(TVariableInfo), so it finds the records only while the
    // struct is packed to the same 761 bytes as the block's stride.
    const auto* listed = reinterpret_cast<const TVariableInfo*>(static_cast<const unsigned char*>(handle) + 24);
    int32_t inList = 0;
    for (const Project::TTag& tag : project->Tags) {
        SCOPED_TRACE(tag.Name);
        // Left uninitialised: the memcmp calls below hold only if FillVariableInfo writes every
        // byte, unused tails of the text fields included.
        TVariableInfo expected;
        VLApi::FillVariableInfo(tag, expected);
        TVariableInfo byId;
        std::memset(&byId, 0xAB, sizeof byId);
        ASSERT_EQ(VLGetVariableInfoById(tag.Id, nullptr, &byId), 0);
        EXPECT_EQ(std::memcmp(&byId, &expected, sizeof expected), 0);
        // The list was asked for source 0, so its index advances only on those tags. This also
        // requires the block to keep the project's tag order.
        if (tag.Source == 0) {
            EXPECT_EQ(std::memcmp(&listed[inList++], &expected, sizeof expected), 0);
        }
    }
    // Equal counts show that the block has no records beyond those compared.
    EXPECT_EQ(inList, static_cast<const TVariableListHead*>(handle)->Count);
    EXPECT_EQ(VLFreeResource(&handle), 0);
}

TEST_F(Directory, FreeResourceReleasesOnlyDeliveredBlocksOnce)
{
    void* handle = nullptr;
    ASSERT_EQ(VLGetVariablesListByType(0, nullptr, nullptr, &handle), 0);
    // Keeps the old address, since the first release sets handle itself to null.
    void* copy = handle;
    EXPECT_EQ(VLFreeResource(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(VLFreeResource(&copy), VLApi::kNotFound);  // a second release is refused
    int local = 0;
    void* foreign = &local;
    EXPECT_EQ(VLFreeResource(&foreign), VLApi::kNotFound);
    EXPECT_EQ(VLFreeResource(nullptr), VLApi::kBadArgument);
    EXPECT_EQ(VLGetVariablesListByType(2, nullptr, nullptr, &handle), VLApi::kBadArgument);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Directory, RoutingDomainsArePrefixesInOrderOfAppearance)
{
    ASSERT_EQ(VLGetRoutingDomainNum(), 3);
    // Unlike tag names, domain prefixes are case-sensitive: "MB1" and "mb1" are separate domains
    // with their own tags.
    const struct {
        const char* Name;
        int32_t Count;
        Names Tags;
    } expected[] = {{"MB1", 2, {"Pump1", "Pump2"}}, {"MB2", 1, {"Level"}}, {"mb1", 1, {"Temp"}}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].Name);
        TRoutingDomainInfo d;
        std::memset(&d, 0, sizeof d);
        // The caller must state the record size before the call; 267 is accepted and 266 is
        // refused at the end of this test.
        d.Size = 267;
        ASSERT_EQ(VLGetRoutingDomainInfo(i, &d), 0);
        EXPECT_STREQ(d.Name, expected[i].Name);
        // The cast makes a plain temporary, because EXPECT_EQ takes its arguments by reference and
        // a field of a packed record may be misaligned.
        EXPECT_EQ(decltype(d.TagCount)(d.TagCount), expected[i].Count);
        Names tags;
        TVariableInfo info;
        for (int32_t k = 0; k < d.TagCount; ++k) {
            ASSERT_GE(VLGetVariableInfoByDomainId(d.Id, k, &info), 0);
            tags.push_back(info.Name);
        }
        EXPECT_EQ(tags, expected[i].Tags);
        // Tag positions within a domain run from 0 to TagCount - 1, so TagCount is the first one
        // refused, with a negative result.
        EXPECT_LT(VLGetVariableInfoByDomainId(d.Id, d.TagCount, &info), 0);
    }
    TRoutingDomainInfo d{};
    d.Size = 267;
    EXPECT_EQ(VLGetRoutingDomainInfo(3, &d), VLApi::kNotFound);
    d.Size = 266;
    EXPECT_EQ(VLGetRoutingDomainInfo(0, &d), VLApi::kBadArgument);
}

TEST_F(Directory, GroupsPerSourceAndTheGroupOfATag)
{
    EXPECT_EQ(VLGetGroupsNum(0), 2);
    EXPECT_EQ(VLGetGroupsNum(1), 1);
    char buffer[301];
    ASSERT_EQ(VLGetGroupInfoByOrder(0, 0, buffer), 0);
    EXPECT_EQ(std::string(buffer), Cp1251::FromUtf8("Насосы"));
    ASSERT_EQ(VLGetGroupInfoByOrder(0, 1, buffer), 0);
    EXPECT_EQ(std::string(buffer), Cp1251::FromUtf8("Ёмкости"));
    // Source 1 still counts one group, whose name is empty, so an empty name is a valid answer and
    // only the return code tells that a group is absent.
    ASSERT_EQ(VLGetGroupInfoByOrder(1, 0, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(VLGetGroupInfoByOrder(0, 2, buffer), VLApi::kNotFound);

    char group[301], second[301];
    // A non-zero mark, so that the zero checked below must have been written by the call.
    second[0] = 9;
    ASSERT_EQ(VLGetGroupNameForVariable("pump2", group, second), 0);
    EXPECT_EQ(std::string(group), Cp1251::FromUtf8("Насосы"));
    EXPECT_EQ(second[0], 0);  // a tag, not a variable
    EXPECT_EQ(VLGetGroupNameForVariable("None", group, second), VLApi::kNotFound);
}

TEST_F(Directory, NavigatorTakesScriptedAnswersAndDeclinesHeadless)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    char name[301] = "Pump1";
    // Queued picks are used up in order, one for each dialog call: first a name, then a refusal.
    // The third call finds the queue empty. The pick is given in UTF-8 and arrives in the buffer
    // in code page 1251.
    picks.QueuePick(HostUi::TPick::Tags, std::string("Уставка"));
    picks.QueuePick(HostUi::TPick::Tags, std::nullopt);
    EXPECT_NE(VLNavigatorDialog(0, name), 0);
    EXPECT_EQ(std::string(name), Cp1251::FromUtf8("Уставка"));
    EXPECT_EQ(name[300], 0);
    EXPECT_EQ(VLNavigatorDialog(0, name), 0);  // scripted "nothing chosen"
    EXPECT_EQ(std::string(name), Cp1251::FromUtf8("Уставка"));
    // Nothing queued on the offscreen platform: nobody can answer, nothing is chosen.
    EXPECT_EQ(VLNavigatorDialog(0, name), 0);
    EXPECT_EQ(VLNavigatorDialog(0, nullptr), 0);
}

TEST(DirectoryNoProject, AnswersCleanlyWithoutAProject)
{
    // A plain TEST, since the fixture would load a project. The unload is needed because an
    // earlier test in the same process may have left one loaded.
    Project::Unload();
    TVariableInfo info;
    // A non-null start value proves that the failing call clears the handle, so a caller cannot
    // mistake a leftover pointer for a block.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(VLGetVariableInfoByName("Pump1", nullptr, &info), VLApi::kNoProject);
    EXPECT_EQ(VLGetVariablesListByType(0, nullptr, nullptr, &handle), VLApi::kNoProject);
    EXPECT_EQ(handle, nullptr);
    // The counting calls report 0 rather than an error code, so a loop over domains or groups
    // simply does not run.
    EXPECT_EQ(VLGetRoutingDomainNum(), 0);
    EXPECT_EQ(VLGetGroupsNum(0), 0);
}
