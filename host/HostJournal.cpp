#include "host/HostJournal.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace HostJournal {

namespace {

// A journal text on one protocol line.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

}  // namespace

TJournal::TJournal(size_t depth) : FDepth(std::max<size_t>(depth, 1)), FTimerHome(std::make_unique<QObject>()) {}

TJournal::~TJournal()
{
    PrintRepeats();
}

void TJournal::SetPrinter(std::function<void(const std::string&)> printer)
{
    std::lock_guard lock(FLock);
    FPrinter = std::move(printer);
}

std::string TJournal::KeyOf(const std::string& source, int32_t code, const std::string& text)
{
    std::string key = source;
    key += '\0';
    key += std::to_string(code);
    key += '\0';
    key += text;
    return key;
}

void TJournal::IndexRow(const TItem& row)
{
    TSourceRows& rows = FSources[row.Source];
    (row.Code < 0 ? rows.Failures : rows.Others).insert(row.Seq);
}

void TJournal::UnindexRow(const TItem& row)
{
    const auto it = FSources.find(row.Source);
    if (it == FSources.end())
        return;
    (row.Code < 0 ? it->second.Failures : it->second.Others).erase(row.Seq);
    if (it->second.Size() == 0)
        FSources.erase(it);
}

void TJournal::Evict(uint64_t seq)
{
    // The source with the most rows gives one; of equals, the one with the oldest row.
    TSourceRows* from = nullptr;
    uint64_t fromOldest = 0;
    for (auto& [source, rows] : FSources) {
        const uint64_t oldest = std::min(rows.Others.empty() ? UINT64_MAX : *rows.Others.begin(),
                                         rows.Failures.empty() ? UINT64_MAX : *rows.Failures.begin());
        if (!from || rows.Size() > from->Size() || (rows.Size() == from->Size() && oldest < fromOldest)) {
            from = &rows;
            fromOldest = oldest;
        }
    }
    if (!from)
        return;
    const uint64_t gone = from->Others.empty() ? *from->Failures.begin() : *from->Others.begin();
    const auto it = FRows.find(gone);
    if (it == FRows.end())
        return;
    const TItem row = std::move(it->second);
    FRows.erase(it);
    UnindexRow(row);
    const std::string key = KeyOf(row.Source, row.Code, row.Text);
    FKeys.erase(key);
    FOwed.erase(key);
    FRemoved.emplace_back(seq, row.Id);
    while (FRemoved.size() > FDepth) {
        FRemovedForgotten = FRemoved.front().first;
        FRemoved.pop_front();
    }
}

TItem TJournal::Add(const std::string& source, int32_t code, const std::string& text, DateTime::TDateTime when)
{
    std::function<void(const std::string&)> printer;
    std::string line;
    bool askTimer = false;
    TItem answer;
    {
        std::lock_guard lock(FLock);
        const uint64_t seq = ++FSeq;
        std::string key = KeyOf(source, code, text);
        const auto known = FKeys.find(key);
        if (known != FKeys.end()) {
            // A repeat: the row takes it and moves to the newest place.
            auto node = FRows.extract(known->second);
            UnindexRow(node.mapped());
            node.key() = seq;
            TItem& row = node.mapped();
            row.Seq = seq;
            row.Last = when;
            ++row.Count;
            answer = row;
            IndexRow(row);
            FRows.insert(std::move(node));
            known->second = seq;
            if (FPrinter) {
                FOwed.insert(std::move(key));
                askTimer = !FTimerAsked;
                FTimerAsked = true;
            }
        } else {
            if (FRows.size() >= FDepth)
                Evict(seq);
            TItem row;
            row.Id = seq;
            row.Seq = seq;
            row.When = when;
            row.Last = when;
            row.Source = source;
            row.Code = code;
            row.Text = text;
            answer = row;
            IndexRow(row);
            FRows.emplace(seq, std::move(row));
            FKeys.emplace(std::move(key), seq);
            if (FPrinter) {
                printer = FPrinter;
                line = "journal " + source + " " + std::to_string(code) + " " + OneLine(text);
            }
        }
    }
    if (printer)
        printer(line);
    if (askTimer) {
        // The timer runs on the journal's own thread, whichever thread added the item.
        QObject* home = FTimerHome.get();
        QMetaObject::invokeMethod(
            home, [this, home] { QTimer::singleShot(kRepeatLineMs, home, [this] { PrintRepeats(); }); },
            Qt::QueuedConnection);
    }
    return answer;
}

void TJournal::PrintRepeats()
{
    std::function<void(const std::string&)> printer;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(FLock);
        FTimerAsked = false;
        printer = FPrinter;
        // In the order of their last items.
        std::vector<const TItem*> owed;
        for (const std::string& key : FOwed) {
            const auto known = FKeys.find(key);
            if (known != FKeys.end())
                owed.push_back(&FRows.at(known->second));
        }
        FOwed.clear();
        std::sort(owed.begin(), owed.end(), [](const TItem* a, const TItem* b) { return a->Seq < b->Seq; });
        for (const TItem* row : owed)
            lines.push_back("repeated " + row->Source + " " + std::to_string(row->Code) + " " +
                            std::to_string(row->Count) + " " + OneLine(row->Text));
    }
    if (printer)
        for (const std::string& line : lines)
            printer(line);
}

TChanges TJournal::Since(uint64_t seq) const
{
    std::lock_guard lock(FLock);
    TChanges changes;
    if (seq != 0 && seq < FRemovedForgotten) {
        changes.Whole = true;
        seq = 0;
    }
    for (auto it = FRows.upper_bound(seq); it != FRows.end(); ++it)
        changes.Items.push_back(it->second);
    if (seq != 0)
        for (const auto& [at, id] : FRemoved)
            if (at > seq)
                changes.Removed.push_back(id);
    return changes;
}

size_t TJournal::Size() const
{
    std::lock_guard lock(FLock);
    return FRows.size();
}

}  // namespace HostJournal
