#pragma once
// What the action dialog tests share: a project with tags, events and a scheme form, two
// extension libraries registered with the manager (one answers, one fails), scripted
// answers cleared, and the yes/no questions answered through a test's script.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/EVTApi.h"
#include "core/ExtRecords.h"
#include "core/HostUi.h"
#include "core/MLApi.h"
#include "core/MsgBoxes.h"
#include "core/PLINSApi.h"
#include "core/VLApi.h"
#include "platform/data/Stream.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/dialogs/ActnGen.h"
#include "scheme/frame/dialogs/YesNoDlg.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"

namespace ActDlgTest {

inline const char* kLibraryGuid = "{5E1A0C3B-7D2F-4A11-9C3E-0B8F6A2D4E71}";
inline const char* kServiceGuid1 = "{C0FFEE00-1234-4321-ABCD-00000000CAFE}";
inline const char* kServiceGuid2 = "{C0FFEE00-1234-4321-ABCD-00000000BEEF}";

// The answering library: two services, an about box, and a setup that appends ";setup".
struct TLibraryCalls {
    int About = 0;
    int Setups = 0;
};
inline TLibraryCalls& Calls()
{
    static TLibraryCalls calls;
    return calls;
}

inline int32_t GoodInfo(ExtRecords::TExtLibraryInfo* info)
{
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(*Guid::FromString(kLibraryGuid), info->Guid);
    FixedText::WriteZ(info->Description, "Библиотека проверки");
    info->ServiceCount = 2;
    info->Flag2 = 1;
    return 0;
}
inline int32_t GoodService(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    if (index < 0 || index > 1)
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(*Guid::FromString(index == 0 ? kServiceGuid1 : kServiceGuid2), info->Guid);
    FixedText::WriteZ(info->Name, index == 0 ? "Первый сервис" : "Второй сервис");
    return 0;
}
inline int32_t GoodSetting(uint32_t, Guid::TGuid, char* params)
{
    ++Calls().Setups;
    std::strcat(params, ";setup");
    return 0;
}
inline int32_t GoodAbout(uint32_t)
{
    ++Calls().About;
    return 0;
}
inline int32_t BadInfo(ExtRecords::TExtLibraryInfo*)
{
    return -5;
}
inline int32_t BadService(int32_t, ExtRecords::TExtServiceInfo*)
{
    return -5;
}

inline const int kGoodKey = 1;
inline const int kBadKey = 2;

// The action as a table entry stores and reads it back.
inline ActnData::TActionRecord StoredAndReadBack(const ActnData::TActionRecord& action)
{
    ActnData::TActionsList table;
    table.AddEvent(7);
    ActnData::CopyAction(action, table.FindEvent(7)->Action);
    Stream::TMemoryStream stream;
    EXPECT_TRUE(table.SaveToStream(&stream));
    stream.SetPosition(0);
    ActnData::TActionsList read;
    EXPECT_TRUE(read.LoadFromStream(&stream));
    ActnData::TActionRecord result;
    if (read.FindEvent(7))
        ActnData::CopyAction(read.FindEvent(7)->Action, result);
    return result;
}

inline const ActnData::TNameBlock& NameBlock(const ActnData::TActionRecord& action)
{
    EXPECT_EQ(action.Tail.size(), sizeof(ActnData::TNameBlock));
    static ActnData::TNameBlock empty{};
    return action.Tail.size() == sizeof(ActnData::TNameBlock)
               ? *reinterpret_cast<const ActnData::TNameBlock*>(action.Tail.data())
               : empty;
}

// Answers the next yes/no question with the button of answer (YesNoDlg::mrYes, mrNo or
// the hidden mrCancel).
inline void AnswerYesNo(ScriptedUi::TScript& ui, int answer)
{
    ui.Answer<YesNoDlg::TSaveSchemeDlg>([answer](YesNoDlg::TSaveSchemeDlg& d) {
        (answer == YesNoDlg::mrYes ? d.YesButton : answer == YesNoDlg::mrNo ? d.NoButton : d.CancelButton)->click();
        return answer == YesNoDlg::mrYes;
    });
}

class TActionDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Project.Root.empty());
        std::filesystem::create_directories(Project.Root + "FORMS");
        std::ofstream(Project.Root + "FORMS/Main.gdb", std::ios::binary) << "scheme";
        std::ofstream(Project.Root + "project.ini", std::ios::binary)
            << "[Project]\nName=Kit\n[Events]\nSTART=Запуск насоса\nSTOP=Останов насоса\n";
        std::ofstream(Project.Root + "tags.csv", std::ios::binary)
            << "id;name;group;source;type;description\n"
               "1;A;G;tag;analog;A\n2;B;G;tag;analog;B\n3;C;G;tag;analog;C\n";
        std::string error;
        ASSERT_TRUE(Project::Load(Project.Root, &error)) << error;

        PLINSApi::Clear();
        PLINSApi::TLibraryExports good;
        good.GetLibraryInfo = &GoodInfo;
        good.GetServiceInfo = &GoodService;
        good.ServiceSetting = &GoodSetting;
        good.AboutLibrary = &GoodAbout;
        ASSERT_TRUE(PLINSApi::Register(&kGoodKey, good));
        PLINSApi::TLibraryExports bad;
        bad.GetLibraryInfo = &BadInfo;
        bad.GetServiceInfo = &BadService;
        ASSERT_TRUE(PLINSApi::Register(&kBadKey, bad));
        Calls() = {};

        YesNoDlg::ClearAsked();
        MsgBoxes::ClearLog();
        ActnGen::SetSchemeInfo({});
    }
    void TearDown() override { PLINSApi::Clear(); }

    TempProject::TTempProject Project;
};

}  // namespace ActDlgTest
