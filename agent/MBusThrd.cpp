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
    while (!stop.stop_requested()) {
        {
            std::unique_lock guard(lock);
            wake.wait_for(guard, stop, std::chrono::milliseconds(kFlushPeriodMs), [] { return false; });
        }
        if (stop.stop_requested() || FClosing)
            continue;
        try {
            if (FBuffer)
                FBuffer->Flush();
        } catch (...) {
            // One failed cycle does not end the hand-over.
        }
    }
    FRunning = false;
    --gRunning;
}

}  // namespace MBusThrd
