// The logged-on operator: the name, the password check against the salted hash, and the
// project lines that are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "core/USRApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/text/Cp1251.h"

namespace {

// The header goes after the standard text, so the lines passed in belong to [Operator]. Callers
// end each line with \n themselves.
std::string IniWithOperator(const std::string& lines)
{
    return std::string(CoreTest::kIni) + "[Operator]\n" + lines;
}

TEST(USRApi, ChecksTypedPasswordAgainstTheHash)
{
    CoreTest::TTempProject dir;
    // The hash is made from the UTF-8 literal while the typed password below goes in as CP1251, so
    // a match needs both sides brought to one encoding.
    dir.LoadStandard(IniWithOperator("Name=Иванов\nPassword=" + USRApi::HashLine("Смена 7", "salt", 1000) + "\n"));

    char name[64];
    ASSERT_EQ(USRGetCurrentUser(name, sizeof name), 0);
    EXPECT_EQ(Cp1251::ToUtf8(name), "Иванов");

    struct TCase {
        const char* Typed;
        int32_t Expected;
    };
    // The check is exact: no trimming, letter case counts.
    for (const TCase& c :
         {TCase{"Смена 7", 1}, TCase{"смена 7", 0}, TCase{" Смена 7", 0}, TCase{"", 0}, TCase{"Смена 77", 0}}) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(USRCheckUserPassword(Cp1251::FromUtf8(c.Typed).c_str()), c.Expected);
    }
    EXPECT_EQ(USRCheckUserPassword(nullptr), -2);
}

TEST(USRApi, NobodyLoggedOnWithoutTheSection)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard();
    char name[8] = "x";
    EXPECT_EQ(USRGetCurrentUser(name, sizeof name), -1);
    // With no operator even an empty password gives -1, not the 0 of a wrong password.
    EXPECT_EQ(USRCheckUserPassword(""), -1);
    // The null buffer wins over the missing operator: -2, not -1.
    EXPECT_EQ(USRGetCurrentUser(nullptr, 8), -2);
}

TEST(USRApi, NameIsCutToTheBuffer)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard(IniWithOperator("Name=Operator\nPassword=" + USRApi::HashLine("a", "s", 1) + "\n"));
    char name[5];
    // Filled with x so that the terminator has to come from the call: five bytes hold Oper and the
    // zero.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(USRGetCurrentUser(name, sizeof name), 0);
    EXPECT_STREQ(name, "Oper");
}

TEST(USRApi, MalformedOperatorLinesRefuseTheProject)
{
    const std::string good = USRApi::HashLine("a", "s", 1);
    // The digits after the last $ are the hash. Joined with 73, the hex of the salt s, they let a
    // bad line below be wrong in one field only.
    const std::string hash32 = good.substr(good.rfind('$') + 1);
    struct TCase {
        const char* Name;
        std::string Lines;
    };
    const TCase cases[] = {
        {"plain password", "Name=A\nPassword=secret\n"},
        {"other scheme", "Name=A\nPassword=md5$1$73$" + hash32 + "\n"},
        {"no iterations", "Name=A\nPassword=pbkdf2-sha256$0$73$" + hash32 + "\n"},
        {"too many iterations", "Name=A\nPassword=pbkdf2-sha256$10000001$73$" + hash32 + "\n"},
        {"short hash", "Name=A\nPassword=pbkdf2-sha256$1$73$abcd\n"},
        {"odd hex", "Name=A\nPassword=pbkdf2-sha256$1$7$" + hash32 + "\n"},
        {"no password", "Name=A\n"},
        {"no name", "Password=" + good + "\n"},
        {"unknown key", "Name=A\nPassword=" + good + "\nPin=1\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CoreTest::TTempProject dir;
        // The files are written by hand because the load itself is under test. The tag file is the
        // standard one, so the refusal must come from project.ini, which the message has to name.
        dir.Write("project.ini", IniWithOperator(c.Lines));
        dir.Write("tags.csv", CoreTest::kTags);
        std::string error;
        EXPECT_FALSE(Project::Load(dir.Root, &error));
        EXPECT_NE(error.find("project.ini:"), std::string::npos) << error;
    }
}

}  // namespace
