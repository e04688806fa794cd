// A driver module for the host's tests: on run it sends one value block from a worker
// thread, adds a journal item and sends an action command; each write comes back as a
// value block with the value doubled, sent from the caller's thread, except that a block
// with a value above 1000 is refused whole (-6). It serves the
// routing prefix DRV, journals its init, offers set-up, state and about dialogs (plain
// Qt dialogs named "testDriverSetup", "testDriverState", "testDriverAbout", run through
// the core's answerer of windows) and, when its folder holds a file "child", starts a
// helper process on run that takes a moment to end after the stop asked it to (as a
// device server does); when it holds a file "orphan", starts one that ignores SIGTERM and
// that the driver never stops.
#include <QDialog>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/ExtRecords.h"
#include "core/HostRecords.h"
#include "core/HostUi.h"
#include "core/LLApi.h"
#include "platform/ipc/Process.h"
#include "platform/text/FixedText.h"
#include "platform/win/Window.h"

namespace {
HostRecords::TDlmInitInfo gInit;
bool gInitialised = false;
std::thread gWorker;
std::atomic<bool> gWorkerDone{true};
ProcessId::TProcessIdentity gChild{};
bool gHaveChild = false;

void Journal(int32_t code, const std::string& text)
{
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, "TESTDRV");
    FixedText::WriteZ(item.Text, text);
    item.Code = code;
    LLAddLogItem(-1, item);
}

int32_t ShowDialog(const char* name)
{
    QDialog dialog;
    dialog.setObjectName(name);
    dialog.setWindowTitle(name);
    return HostUi::Ui().RunDialog(dialog) ? 1 : 0;
}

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
    if (gInitialised)
        FixedText::WriteZ(info->Prefixes, "DRV:");
    return 0;
}

KOV_EXPORT int32_t DLMInitDeviceDrv(HostRecords::TDlmInitInfo info)
{
    if (gInitialised)
        return -4;
    gInit = info;
    gInitialised = true;
    Journal(3, "инициализирован");
    return 0;
}

KOV_EXPORT int32_t DLMRunDeviceDrv()
{
    gWorkerDone = false;
    gWorker = std::thread([] {
        SendOne(2, 12.5f);
        Journal(7, "запущен из " + FixedText::ReadZ(gInit.Folder));
        // An action command as a scheme window forwards it; the host takes only a
        // block that states its size.
        ExtRecords::TActionCommandBlock command;
        std::memset(&command, 0, sizeof command);
        FixedText::WriteShort(command.Text1, sizeof command.Text1, "Главная");
        Win::SendMessage(gInit.HostWindow, ExtRecords::kActionCommandMessage, 1,
                         reinterpret_cast<Win::LPARAM>(&command));
        command.Size = sizeof command;
        Win::SendMessage(gInit.HostWindow, ExtRecords::kActionCommandMessage, 1,
                         reinterpret_cast<Win::LPARAM>(&command));
        gWorkerDone = true;
    });
    // The helper ends 300 ms after it was asked to; it is named once it has set that up.
    const std::string folder = FixedText::ReadZ(gInit.Folder);
    if (std::filesystem::exists(folder + "child") &&
        Process::Start("/bin/sh", {"-c", "trap 'sleep 0.3; exit 0' TERM; : > ready; while :; do sleep 0.05; done"},
                       folder, gChild)) {
        gHaveChild = true;
        for (int i = 0; i < 500 && !std::filesystem::exists(folder + "ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Journal(8, "child " + std::to_string(gChild.Pid));
    }
    ProcessId::TProcessIdentity orphan{};
    if (std::filesystem::exists(folder + "orphan") &&
        Process::Start("/bin/sh", {"-c", "trap '' TERM; : > orphan_ready; while :; do sleep 0.05; done"}, folder,
                       orphan)) {
        for (int i = 0; i < 500 && !std::filesystem::exists(folder + "orphan_ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Journal(9, "orphan " + std::to_string(orphan.Pid));
    }
    return 0;
}

KOV_EXPORT int32_t DLMStopDeviceDrv()
{
    // The worker may be inside a send to the host window, which this thread owns.
    Win::WaitProcessing([] { return gWorkerDone.load(); }, 5000);
    if (gWorker.joinable())
        gWorker.join();
    if (gHaveChild)
        Process::Terminate(gChild);
    gHaveChild = false;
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
        if (block->Entries[i].Value > 1000)
            return -6;
    for (int32_t i = 0; i < block->Count; ++i)
        SendOne(block->Entries[i].Id, block->Entries[i].Value * 2);
    return 0;
}

KOV_EXPORT int32_t DLMSetupDeviceDrv(uint32_t)
{
    return ShowDialog("testDriverSetup");
}

KOV_EXPORT int32_t DLMShowState(uint32_t)
{
    if (!gInitialised)
        return -5;
    ShowDialog("testDriverState");
    return 0;
}

KOV_EXPORT void DLMAbout(uint32_t)
{
    ShowDialog("testDriverAbout");
}

KOV_EXPORT int32_t DLMGetErrorStr(int32_t code, char* text, int32_t size)
{
    const std::string message = code == -6 ? "Ошибка в параметрах функции." : "Неизвестная ошибка.";
    if (!text || size <= static_cast<int32_t>(message.size()) * 2)
        return 0;
    FixedText::WriteZ(text, static_cast<size_t>(size), message);
    return 1;
}
}
