#include "testing/HostProcess.h"
#include "testing/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace HostProcess {

namespace {

using TClock = std::chrono::steady_clock;

// Output is looked at this often while a wait lasts.
constexpr int kPollMs = 100;

}  // namespace

THostProcess::THostProcess(const std::string& projectDir, const TOptions& options) : FOptions(options)
{
    FProcess.setProgram(QString::fromStdString(TestPaths::Bin("/kovhost")));
    FProcess.setArguments({"run", "--project", QString::fromStdString(projectDir), "--modules",
                           QString::fromStdString(TestPaths::BinDir()), "--headless"});
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!options.IpcPrefix.empty())
        env.insert("KOV_IPC_PREFIX", QString::fromStdString(options.IpcPrefix));
    for (const auto& [name, value] : options.Environment) {
        if (value.empty())
            env.remove(QString::fromStdString(name));
        else
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    FProcess.setProcessEnvironment(env);
    if (options.DropOutput)
        FProcess.setStandardOutputFile(QProcess::nullDevice());
    if (options.ForwardErrors)
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (options.ChildSetup)
        FProcess.setChildProcessModifier(options.ChildSetup);
    FProcess.start();
}

THostProcess::~THostProcess()
{
    if (FOptions.QuitWaitMs > 0) {
        Quit(FOptions.QuitWaitMs);
    } else if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool THostProcess::Running(int timeoutMs)
{
    return FProcess.waitForStarted(timeoutMs) && FProcess.state() == QProcess::Running;
}

void THostProcess::Send(const std::string& line)
{
    FProcess.write((line + "\n").c_str());
    FProcess.waitForBytesWritten(5000);
}

void THostProcess::Quit(int timeoutMs)
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    Send("quit");
    if (!FProcess.waitForFinished(timeoutMs)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    Collect();
}

int THostProcess::Find(const TMatch& match, size_t from, int timeoutMs)
{
    const int limit = timeoutMs < 0 ? FOptions.LineTimeoutMs : timeoutMs;
    const auto deadline = TClock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        Collect();
        for (size_t i = from; i < FLines.size(); ++i)
            if (match(FLines[i]))
                return int(i);
        from = std::max(from, FLines.size());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return -1;
        if (!FProcess.waitForReadyRead(int(std::min<int64_t>(left, kPollMs))) &&
            FProcess.state() == QProcess::NotRunning) {
            // What the host wrote before it ended still counts.
            Collect();
            for (size_t i = from; i < FLines.size(); ++i)
                if (match(FLines[i]))
                    return int(i);
            return -1;
        }
    }
}

bool THostProcess::WaitForLine(const std::string& expected, size_t from, int timeoutMs)
{
    return Find([&](const std::string& line) { return line == expected; }, from, timeoutMs) >= 0;
}

bool THostProcess::WaitForNextLine(const std::string& expected, int timeoutMs)
{
    const int at = Find([&](const std::string& line) { return line == expected; }, FNext, timeoutMs);
    FNext = at >= 0 ? size_t(at) + 1 : FLines.size();
    return at >= 0;
}

bool THostProcess::Sync()
{
    const std::string marker = "sync" + std::to_string(++FSync);
    Send("get " + marker);
    return WaitForLine("error get: no tag " + marker);
}

int THostProcess::Count(const TMatch& match, size_t from, size_t to) const
{
    int n = 0;
    for (size_t i = from; i < std::min(to, FLines.size()); ++i)
        n += match(FLines[i]) ? 1 : 0;
    return n;
}

int JournalCount(const std::vector<std::string>& lines, const std::string& item)
{
    int count = 0;
    for (const std::string& line : lines) {
        if (line == "journal " + item) {
            count = std::max(count, 1);
            continue;
        }
        // "repeated SOURCE CODE COUNT TEXT"
        std::istringstream words(line);
        std::string word, source, code, text;
        int repeats = 0;
        if (words >> word >> source >> code >> repeats && word == "repeated" && std::getline(words >> std::ws, text) &&
            source + " " + code + " " + text == item)
            count = std::max(count, repeats);
    }
    return count;
}

int THostProcess::JournalCount(const std::string& item) const
{
    return HostProcess::JournalCount(FLines, item);
}

std::string THostProcess::Seen() const
{
    std::string all;
    for (const std::string& line : FLines)
        all += line + "\n";
    return all;
}

void THostProcess::Collect()
{
    if (FOptions.DropOutput)
        return;
    while (FProcess.canReadLine())
        FLines.push_back(FProcess.readLine().trimmed().toStdString());
}

}  // namespace HostProcess
