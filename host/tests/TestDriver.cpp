// A driver module for the host's tests: on run it sends one value block from a worker
// thread, adds a journal item and sends an action command; each write comes back as a value block with the value
// doubled, sent from the caller's thread.
#include <atomic>
#include <cstring>
#include <thread>

#include "core/ExtRecords.h"
#include "core/HostRecords.h"
#include "core/LLApi.h"
#include "platform/text/FixedText.h"
#include "platform/win/Window.h"

namespace {
HostRecords::TDlmInitInfo gInit;
bool gInitialised = false;
std::thread gWorker;
std::atomic<bool> gWorkerDone{true};

void SendOne(int32_t tagId, float value)
{
    HostRecords::TTagValueBlock block;
    std::memset(&block, 0, sizeof block);
    block.ModuleId = gInit.ModuleId;
    block.Count = 1;
    block.Entries[0].Id = tagId;
    block.Entries[0].Value = value;
    block.Entries[0].OldValue = value;
    Win::SendMessage(gInit.HostWindow, static_cast<Win::UINT>(gInit.MessageNumber), HostRecords::kValueBlockParam,
                     reinterpret_cast<Win::LPARAM>(&block));
}
}  // namespace

extern "C" {

KOV_EXPORT int32_t DLMGetDeviceInfo(HostRecords::TDlmDeviceInfo* info)
{
    std::memset(info, 0, sizeof *info);
    FixedText::WriteZ(info->Description, "Тестовый драйвер");
    return 0;
}

KOV_EXPORT int32_t DLMInitDeviceDrv(HostRecords::TDlmInitInfo info)
{
    if (gInitialised)
        return -4;
    gInit = info;
    gInitialised = true;
    return 0;
}

KOV_EXPORT int32_t DLMRunDeviceDrv()
{
    gWorkerDone = false;
    gWorker = std::thread([] {
        SendOne(2, 12.5f);
        CoreRecords::TLogItem item;
        std::memset(&item, 0, sizeof item);
        FixedText::WriteZ(item.Source, "TESTDRV");
        FixedText::WriteZ(item.Text, "запущен из " + FixedText::ReadZ(gInit.Folder));
        item.Code = 7;
        LLAddLogItem(-1, item);
        // An action command as a scheme window forwards it; the host takes only a
        // block that states its size.
        ExtRecords::TActionCommandBlock command;
        std::memset(&command, 0, sizeof command);
        FixedText::WriteShort(command.Text1, sizeof command.Text1, "Главная");
        Win::SendMessage(gInit.HostWindow, ExtRecords::kActionCommandMessage, 1, reinterpret_cast<Win::LPARAM>(&command));
        command.Size = sizeof command;
        Win::SendMessage(gInit.HostWindow, ExtRecords::kActionCommandMessage, 1, reinterpret_cast<Win::LPARAM>(&command));
        gWorkerDone = true;
    });
    return 0;
}

KOV_EXPORT int32_t DLMStopDeviceDrv()
{
    // The worker may be inside a send to the host window, which this thread owns.
    Win::WaitProcessing([] { return gWorkerDone.load(); }, 5000);
    if (gWorker.joinable())
        gWorker.join();
    return 0;
}

KOV_EXPORT int32_t DLMDoneDeviceDrv()
{
    gInitialised = false;
    return 0;
}

KOV_EXPORT int32_t DLMWriteDataDrv(HostRecords::TTagValueBlock* block, int32_t count)
{
    if (!block || count <= 0)
        return -6;
    for (int32_t i = 0; i < block->Count; ++i)
        SendOne(block->Entries[i].Id, block->Entries[i].Value * 2);
    return 0;
}

}
