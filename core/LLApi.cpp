#include "core/LLApi.h"

#include <deque>
#include <mutex>

#include "platform/format/DateTime.h"
#include "platform/text/FixedText.h"

namespace LLApi {

namespace {

std::mutex Lock;
std::deque<TJournalEntry> Journal;
std::function<void(const TJournalEntry&)> Sink;

}  // namespace

std::vector<TJournalEntry> Entries()
{
    std::lock_guard<std::mutex> lock(Lock);
    return {Journal.begin(), Journal.end()};
}

void Clear()
{
    std::lock_guard<std::mutex> lock(Lock);
    Journal.clear();
}

void SetSink(std::function<void(const TJournalEntry&)> sink)
{
    std::lock_guard<std::mutex> lock(Lock);
    Sink = std::move(sink);
}

void Add(const std::string& source, const std::string& text, int32_t code)
{
    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(DateTime::Now());
    TJournalEntry entry{source, text, code, now.Time, now.Date};
    std::function<void(const TJournalEntry&)> sink;
    {
        std::lock_guard<std::mutex> lock(Lock);
        Journal.push_back(entry);
        while (Journal.size() > kDepth)
            Journal.pop_front();
        sink = Sink;
    }
    if (sink)
        sink(entry);
}

}  // namespace LLApi

extern "C" {

int32_t LLAddLogItem(int32_t, CoreRecords::TLogItem item)
{
    // The record's texts are read only up to their field size, whatever their bytes say.
    LLApi::TJournalEntry entry{FixedText::ReadZ(item.Source), FixedText::ReadZ(item.Text), item.Code, item.Time,
                               item.Date};
    std::function<void(const LLApi::TJournalEntry&)> sink;
    {
        std::lock_guard<std::mutex> lock(LLApi::Lock);
        LLApi::Journal.push_back(entry);
        while (LLApi::Journal.size() > LLApi::kDepth)
            LLApi::Journal.pop_front();
        sink = LLApi::Sink;
    }
    if (sink)
        sink(entry);
    return 0;
}
}
