#include "agent/MBusThrd.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace MBusThrd {

namespace {
std::atomic<int32_t> gRunning{0};
}

int32_t GetRunningAgentThreads()
{
    return gRunning.load();
}

TAgentThread::TAgentThread(std::unique_ptr<MBusComm::TTCPConnection> connection, MBusBuffer::TReceivedBuffer* buffer,
                           T_Errors::TBasicErrorClass* errors)
    : FConnection(std::move(connection)), FBuffer(buffer), FErrors(errors)
{
}

TAgentThread::~TAgentThread()
{
    Terminate();
    if (FThread.joinable())
        FThread.join();
    FConnection.reset();
}

int32_t TAgentThread::Start(const MBusConf::TAgentSettings& settings)
{
    FSettings = settings;
    FConnection->SetPort(settings.Port);
    FConnection->SetFrameGap(settings.FrameGapMs);
    FConnection->SetMaxClients(settings.MaxClients);
    FConnection->SetIdleTimeout(settings.IdleTimeoutMs);
    const int32_t code = FConnection->Open();
    if (code != 0 && FErrors)
        FErrors->ReportMessage(
            -1, "Ошибка инициализации агента: порт " + std::to_string(settings.Port) + ": " + std::strerror(code));
    return 0;
}

void TAgentThread::Resume()
{
    if (FThread.joinable())
        return;
    FRunning = true;
    ++gRunning;
    FThread = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

void TAgentThread::Terminate()
{
    FThread.request_stop();
}

void TAgentThread::Shutdown()
{
    FClosing = true;
    FConnection->Close();
}

void TAgentThread::Execute(std::stop_token stop)
{
    std::mutex lock;
    std::condition_variable_any wake;
    const auto pause = [&](std::chrono::milliseconds ms) {
        std::unique_lock guard(lock);
        wake.wait_for(guard, stop, ms, [] { return false; });
    };
    while (!stop.stop_requested()) {
        if (FClosing || !FBuffer) {
            std::unique_lock guard(lock);
            wake.wait(guard, stop, [] { return false; });
            continue;
        }
        // Instead of a flush every 5 ms whether or not anything waits, the thread sleeps
        // until a write request left values and hands them over at once; two hand-overs
        // stay 5 ms apart, so a burst still travels in few blocks and a refused block is
        // tried again 5 ms later. A value reaches the host no later than before.
        if (!FBuffer->WaitForEntries(stop) || FClosing)
            continue;
        try {
            FBuffer->Flush();
        } catch (...) {
            // One failed cycle does not end the hand-over.
        }
        pause(std::chrono::milliseconds(kFlushPeriodMs));
    }
    FRunning = false;
    --gRunning;
}

}  // namespace MBusThrd
