/*
 * Turns an error code or a ready text into one journal record and one log file line. ReportError
 * and ReportMessage test the journal switch and hand the chosen text to Report, which passes the
 * record to LLAddLogItem and then appends the line to the file. Source name, code text and filter
 * come from virtual methods, so a subclass changes the output without touching this path.
 * FFileLock is held just around the file writes, not around the journal call.
 */
#include "kit/wire/T_Errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CoreRecords.h"
#include "core/LLApi.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace T_Errors {

namespace {

// The first n characters of a UTF-8 text (characters, not bytes).
std::string FirstChars(const std::string& utf8, size_t n)
{
    // Code page 1251 has one byte per character, so cutting bytes here cuts whole characters.
    const std::string bytes = Cp1251::FromUtf8(utf8);
    return Cp1251::ToUtf8(bytes.substr(0, std::min(n, bytes.size())));
}

bool WriteFile(const std::string& path, const char* mode, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return false;
    // Empty bytes count as written: opening with "wb" alone already empties the file.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk only at the close, so a failed close counts as a failed
    // write.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace

TBasicErrorClass::TBasicErrorClass(std::string logFilePath, bool fileSwitch)
    : LogFileEnabled(fileSwitch), FLogFilePath(StrUtils::Trim(logFilePath))
{
    // The result is dropped: a log file that cannot be created does not stop construction.
    ResetLogFile();
}

std::string TBasicErrorClass::GetSourceName() const
{
    return SourceName;
}

std::string TBasicErrorClass::GetErrorText(int32_t code, int32_t argument) const
{
    return "Не зарегистрированная ошибка";
}

bool TBasicErrorClass::AcceptError(int32_t code, const std::exception* error) const
{
    return true;
}

void TBasicErrorClass::ReportError(int32_t code, int32_t argument, const std::exception* error)
{
    if (!LogEnabled || (code == 0 && !error))
        return;
    // The filter and the text lookup run inside the try as well, so whatever an override throws
    // ends here.
    try {
        if (!AcceptError(code, error))
            return;
        Report(code, error ? std::string(error->what()) : GetErrorText(code, argument));
    } catch (...) {
    }
}

void TBasicErrorClass::ReportMessage(int32_t code, const std::string& text)
{
    if (!LogEnabled)
        return;
    try {
        Report(code, text);
    } catch (...) {
    }
}

void TBasicErrorClass::Report(int32_t code, const std::string& text)
{
    // One reading of the clock serves both the record and the line, so their times agree.
    const DateTime::TDateTime now = DateTime::Now();
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(now);
    const std::string source = GetSourceName();
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, FirstChars(source, 10));
    FixedText::WriteZ(item.Text, FirstChars(text, 100));
    item.Code = code;
    item.Time = stamp.Time;
    item.Date = stamp.Date;
    LLAddLogItem(-1, item);
    // The file line keeps the full source and text; only the record is cut to 10 and 100
    // characters.
    AppendToLogFile(source + "\t" + DateTime::DateToStr(now) + " " + DateTime::TimeToStr(now) + "\t" + text);
}

bool TBasicErrorClass::ResetLogFile()
{
    if (!LogFileEnabled || FLogFilePath.empty())
        return true;
    std::lock_guard lock(FFileLock);
    return WriteFile(FLogFilePath, "wb", {});
}

bool TBasicErrorClass::AppendToLogFile(const std::string& line)
{
    if (!LogFileEnabled || FLogFilePath.empty())
        return true;
    // Converted before the lock is taken, so other threads wait only for the file itself.
    const std::string bytes = Cp1251::FromUtf8(line) + "\r\n";
    std::lock_guard lock(FFileLock);
    return WriteFile(FLogFilePath, "ab", bytes);
}

}  // namespace T_Errors
