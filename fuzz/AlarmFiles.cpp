// The alarm manager's files and block: the first byte picks the reader, the rest is the
// file or stream. 0: the history file; 1: a sound or help catalogue file; otherwise the
// settings block of an alarm manager record, whose definitions are then indexed and
// looked up. Whatever is read is written back and read again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "platform/data/Stream.h"
#include "scheme/tables/AlarmLists.h"
#include "scheme/tables/AlarmSettings.h"
#include "scheme/tables/FileData.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const FuzzFolder::TFolder folder("kov-fuzz-alarms-");
    return folder.Path();
}

std::string Written(const uint8_t* data, size_t size)
{
    const std::string file = (Folder() / "input").string();
    FuzzFolder::Write(file, std::string_view(reinterpret_cast<const char*>(data), size));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    ++data;
    --size;
    if (kind == 0) {
        AlarmLists::THistoryAlarmList list;
        if (AlarmLists::ReadHistoryFile(list, Written(data, size)) == AlarmLists::TReadResult::Read) {
            const std::string again = (Folder() / "again").string();
            AlarmLists::WriteHistoryFile(list, again);
            AlarmLists::THistoryAlarmList back;
            AlarmLists::ReadHistoryFile(back, again);
            AlarmLists::ExportHistoryText(back, (Folder() / "text").string());
        }
    } else if (kind == 1) {
        FileData::TCustomDataFile catalogue(FileData::kSoundFolder);
        catalogue.ImportFrom(Written(data, size));
        for (const std::string& key : catalogue.Keys())
            catalogue.ResolvePath(key, false);
        catalogue.ExportTo((Folder() / "again").string());
    } else {
        Stream::TMemoryStream in(std::vector<uint8_t>(data, data + size));
        AlarmSettings::TAlarmManagerSettings settings;
        settings.Read(&in);
        std::string message;
        settings.Groups->RebuildIndex(message);
        for (int32_t i = 0; i < settings.Groups->Index().Count; ++i)
            settings.Groups->FindByTagId(settings.Groups->Index().At(i)->TagId);
        Stream::TMemoryStream out;
        settings.Write(&out);
    }
    return 0;
}
