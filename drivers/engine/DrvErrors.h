#pragma once
// The driver's error reporter with its newest lines and log window, the device server's
// reporter that stores into the memory block, the record a log window receives, and the
// process-wide reporter and memory block the devices and threads report and write through.
// Part of the driver framework (namespace DrvShared). Reporters may be called from any
// thread; their line list is locked.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/engine/Intercom.h"
#include "platform/win/Window.h"

namespace DrvShared {

// The record a log window receives with message 3246, parameter 2222.
#pragma pack(push, 1)
struct TLogRecord {
    int32_t Size;  // 1048
    uint8_t Unused[4];
    double Time;
    int32_t Code;
    char Text[1028];  // at most 1024 characters, zero-terminated, zero-filled
};
#pragma pack(pop)
static_assert(sizeof(TLogRecord) == 1048);
static_assert(offsetof(TLogRecord, Time) == 8);
static_assert(offsetof(TLogRecord, Code) == 16);
static_assert(offsetof(TLogRecord, Text) == 20);

constexpr Win::UINT LogWindowMessage = 3246;
constexpr Win::WPARAM LogWindowParam = 2222;
constexpr Win::UINT ServerLogMessage = 1246;
constexpr int32_t ErrorLinesMax = 101;

class TDriverErrorClass {
public:
    TDriverErrorClass() = default;
    virtual ~TDriverErrorClass() = default;

    // Keeps the newest 101 lines "code: text".
    virtual void AddLine(int32_t code, const std::string& text);
    // Reports code (text from CodeText or the exception's message) when enabled and the
    // code is not 0 or an exception is given.
    virtual void Report(int32_t code, int32_t argument, const std::exception* error);
    virtual void ReportText(int32_t code, const std::string& text);
    virtual std::string CodeText(int32_t code, int32_t argument) const;

    std::vector<std::string> Lines() const;
    std::atomic<bool> Enabled{true};
    std::atomic<Win::HWND> LogWindow{0};

protected:
    void Log(int32_t code, const std::string& text);

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// The device server's reporter: every report (code 0 included) goes into the memory
// block's error section and to the server window's log, nothing to the line list.
class TServerErrorClass : public TDriverErrorClass {
public:
    void Report(int32_t code, int32_t argument, const std::exception* error) override;
    void ReportText(int32_t code, const std::string& text) override;

    std::atomic<Win::HWND> ServerWindow{0};

private:
    void Store(int32_t code, const std::string& text);
};

// Process-wide parts the devices and threads report and write through.
void SetErrorReporter(TDriverErrorClass* reporter);
TDriverErrorClass* ErrorReporter();
void SetServerBlock(Intercom::TIntercomInterface* block);
Intercom::TIntercomInterface* ServerBlock();

}  // namespace DrvShared
