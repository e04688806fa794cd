#pragma once
// The journal: records that the modules add, kept in memory (the last kDepth) and handed
// to a sink that the host sets (it prints them).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CoreRecords.h"

namespace LLApi {

constexpr size_t kDepth = 10000;

struct TJournalEntry {
    std::string Source;  // UTF-8
    std::string Text;
    int32_t Code;
    int32_t Time;
    int32_t Date;
};

std::vector<TJournalEntry> Entries();
void Clear();
// Adds a record of the core itself; the texts (UTF-8) are kept whole, not cut to the
// record's fields.
void Add(const std::string& source, const std::string& text, int32_t code);
// Called on the thread that adds the record, outside the journal's lock.
void SetSink(std::function<void(const TJournalEntry&)> sink);

}  // namespace LLApi

extern "C" {

// kind: -1 from the modules, not used here. 0 when taken.
KOV_EXPORT int32_t LLAddLogItem(int32_t kind, CoreRecords::TLogItem item);
}
