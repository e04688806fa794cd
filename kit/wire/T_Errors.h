#pragma once
// The generic error object of the agent and of the remote link driver: turns a code into
// a text, adds a journal record through LLAddLogItem and appends a line to the module's
// log file. Reporting never throws. Each module's subclass supplies its texts and, where
// it has a fixed one, its journal source.
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

namespace T_Errors {

class TBasicErrorClass {
public:
    // fileSwitch: the file switch at construction. When on, the log file is emptied at
    // once; when off, an existing file is left as it is and later lines are appended.
    explicit TBasicErrorClass(std::string logFilePath, bool fileSwitch = true);
    virtual ~TBasicErrorClass() = default;

    // The journal source and the first field of each log line; SourceName by default.
    virtual std::string GetSourceName() const;
    // The text of a code; argument fills a "%d" where the text has one.
    virtual std::string GetErrorText(int32_t code, int32_t argument = 0) const;
    // Filter before reporting; accepts every code.
    virtual bool AcceptError(int32_t code, const std::exception* error) const;
    // Nothing when the journal switch is off, or for code 0 without an exception.
    // The text is the exception's message when one is given, else the code's text.
    virtual void ReportError(int32_t code, int32_t argument = 0, const std::exception* error = nullptr);
    // The given text and code; nothing when the journal switch is off.
    virtual void ReportMessage(int32_t code, const std::string& text);

    // Creates the file empty; false on an I/O error. Nothing (true) when the file switch
    // is off or the path is empty.
    bool ResetLogFile();
    // Appends the line and CR LF (creating the file); false on an I/O error.
    bool AppendToLogFile(const std::string& line);

    // Journal switch: off silences both the journal and the file.
    bool LogEnabled = true;
    // File switch: off silences the file only.
    bool LogFileEnabled = true;
    // Journal source; only its first 10 characters are used.
    std::string SourceName;

    const std::string& LogFilePath() const { return FLogFilePath; }

private:
    void Report(int32_t code, const std::string& text);

    std::string FLogFilePath;
    std::mutex FFileLock;  // a poll thread and the host's thread may report at once
};

}  // namespace T_Errors
