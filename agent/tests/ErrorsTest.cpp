// The error object: code texts, journal records, the log file and the two switches.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "agent/MBus_Err.h"
#include "core/LLApi.h"
#include "platform/text/Cp1251.h"
#include "testing/TempDir.h"

namespace {

struct TErrorsFixture : ::testing::Test {
    void SetUp() override
    {
        LLApi::Clear();
        Path = Dir.Root + "Pelistor.log";
    }
    std::string Log() const { return Cp1251::ToUtf8(Dir.Read("Pelistor.log")); }
    TempDir::TTempDir Dir;
    std::string Path;
};

}  // namespace

TEST(AgentErrorTexts, CodesAndArguments)
{
    const MBus_Err::TMODBUSErrorClass errors("");
    const struct {
        int32_t Code;
        int32_t Argument;
        const char* Text;
    } rows[] = {
        {-1, 0, "Ошибка инициализации агента"},
        {-4, 0, "Агент не инициализирован"},
        {-6, 0, "Отмена действия пользователем"},
        {-9, 12, "Дублирование обслуживаемой переменной. ID=12"},
        {-10, -3, "Ошибка конвертации данных переменной. ID=-3"},
        {-11, 0, "Не зарегистрированная ошибка"},
        {-12, 0, "Не зарегистрированная ошибка"},
        {-13, 0, "Ошибка в файле расширенной конфигурации."},
        {5, 0, "Не зарегистрированная ошибка"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Code);
        EXPECT_EQ(errors.GetErrorText(row.Code, row.Argument), row.Text);
    }
}

TEST_F(TErrorsFixture, ConstructionEmptiesTheLogFile)
{
    Dir.Write("Pelistor.log", "old lines\r\n");
    MBus_Err::TMODBUSErrorClass errors(" " + Path + " ");  // the path is trimmed
    EXPECT_TRUE(Dir.Exists("Pelistor.log"));
    EXPECT_EQ(Dir.Read("Pelistor.log"), "");
}

TEST_F(TErrorsFixture, ReportGoesToJournalAndLogFileWithTheTextCutOnlyInTheJournal)
{
    MBus_Err::TMODBUSErrorClass errors(Path);
    errors.SourceName = MBus_Err::kSourceName;
    errors.ReportError(-9, 12);
    std::string longText;
    for (int i = 0; i < 15; ++i)
        longText += "Сообщение" + std::to_string(i % 10);  // 10 characters each: 150
    errors.ReportMessage(-3, longText);

    const auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].Source, "AMBUS-TCP");
    EXPECT_EQ(journal[0].Code, -9);
    EXPECT_EQ(journal[0].Text, "Дублирование обслуживаемой переменной. ID=12");
    EXPECT_GT(journal[0].Date, 700000);
    EXPECT_EQ(journal[1].Code, -3);
    EXPECT_EQ(journal[1].Text, Cp1251::ToUtf8(Cp1251::FromUtf8(longText).substr(0, 100)));

    // Two lines: source TAB "date time" TAB text, CR LF, code page 1251 on disk.
    const std::string log = Log();
    const size_t first = log.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    const std::string line1 = log.substr(0, first);
    EXPECT_EQ(line1.rfind("AMBUS-TCP\t", 0), 0u) << line1;
    const size_t tab2 = line1.find('\t', 10);
    ASSERT_NE(tab2, std::string::npos);
    const std::string stamp = line1.substr(10, tab2 - 10);
    // The short date and long time formats of a Russian workstation.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d)"))) << stamp;
    EXPECT_EQ(line1.substr(tab2 + 1), "Дублирование обслуживаемой переменной. ID=12");
    EXPECT_EQ(log.substr(log.size() - longText.size() - 2), longText + "\r\n");
}

TEST_F(TErrorsFixture, SwitchesAndCodeZero)
{
    MBus_Err::TMODBUSErrorClass errors(Path);
    errors.SourceName = "ABCDEFGHIJKLMN";

    errors.ReportError(0);  // code 0 without an exception: nothing
    EXPECT_TRUE(LLApi::Entries().empty());
    const std::runtime_error failure("поломка");
    errors.ReportError(0, 0, &failure);  // with one: its message
    ASSERT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_EQ(LLApi::Entries()[0].Text, "поломка");
    EXPECT_EQ(LLApi::Entries()[0].Source, "ABCDEFGHIJ");

    // Journal switch off: neither journal nor file, whatever the file switch says.
    LLApi::Clear();
    const std::string before = Log();
    errors.LogEnabled = false;
    errors.LogFileEnabled = true;
    errors.ReportError(-4);
    errors.ReportMessage(-1, "x");
    EXPECT_TRUE(LLApi::Entries().empty());
    EXPECT_EQ(Log(), before);

    // File switch off: the journal only.
    errors.LogEnabled = true;
    errors.LogFileEnabled = false;
    errors.ReportError(-4);
    EXPECT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_EQ(Log(), before);
}

TEST_F(TErrorsFixture, AnUnwritableLogFileIsSwallowed)
{
    MBus_Err::TMODBUSErrorClass errors(Dir.Root + "no/such/folder/Pelistor.log");
    EXPECT_FALSE(errors.ResetLogFile());
    EXPECT_FALSE(errors.AppendToLogFile("x"));
    errors.ReportError(-2);
    ASSERT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_EQ(LLApi::Entries()[0].Text, "Ошибка загрузки списка обслуживаемых переменных");
}

TEST_F(TErrorsFixture, FileSwitchOffAtConstructionKeepsTheFileAndAppendsLater)
{
    Dir.Write("Pelistor.log", "old line\r\n");
    T_Errors::TBasicErrorClass errors(Path, false);
    errors.SourceName = "SRC";
    EXPECT_FALSE(errors.LogFileEnabled);
    EXPECT_EQ(Dir.Read("Pelistor.log"), "old line\r\n");
    errors.ReportError(-1);  // journal only
    EXPECT_EQ(Dir.Read("Pelistor.log"), "old line\r\n");
    errors.LogFileEnabled = true;
    errors.ReportMessage(-2, "новая");
    const std::string log = Log();
    EXPECT_EQ(log.rfind("old line\r\nSRC\t", 0), 0u) << log;
    const std::string tail = "\tновая\r\n";
    ASSERT_GT(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    ASSERT_EQ(LLApi::Entries().size(), 2u);
    EXPECT_EQ(LLApi::Entries()[0].Text, "Не зарегистрированная ошибка");
}
