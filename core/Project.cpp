#include "core/Project.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/Archive.h"
#include "core/CNApi.h"
#include "core/CoreRecords.h"
#include "platform/format/DateTime.h"
#include "platform/format/Locale.h"
#include "platform/text/Cp1251.h"
#include "platform/text/HexDigit.h"
#include "platform/text/StrUtils.h"

namespace Project {

namespace fs = std::filesystem;

namespace {

std::mutex StateLock;
std::shared_ptr<const TProjectData> State;
double SignalClockS = 0;
// The half each square signal last wrote (-1: none yet): a square signal writes only at its
// edges, so that a value written meanwhile (an operator's) holds until the next edge.
std::vector<int8_t> SquareHalves;
std::atomic<uint64_t> LoadCount{1};

// A fault found while reading a file: the message already names file and line.
struct TFault {
    std::string Message;
};

[[noreturn]] void Fail(const std::string& file, size_t line, const std::string& what)
{
    if (line == 0)
        throw TFault{file + ": " + what};
    throw TFault{file + ":" + std::to_string(line) + ": " + what};
}

// A load ends when a stop is asked for (a signal to the host), at the next line it reads.
void CheckStop(const std::atomic<bool>* stop)
{
    if (stop && stop->load(std::memory_order_relaxed))
        throw TFault{"the load was stopped"};
}

std::string Upper(std::string_view s)
{
    return StrUtils::AnsiUpperCase(s);
}

bool ValidUtf8(std::string_view s)
{
    size_t pos = 0;
    char32_t cp;
    while (pos < s.size())
        if (!Cp1251::DecodeUtf8(s, pos, cp))
            return false;
    return true;
}

// A text must survive the trip to code page 1251 and fit a field of fieldSize bytes
// (one of which holds the terminating zero).
void CheckText(const std::string& file, size_t line, const char* what, const std::string& text, size_t fieldSize)
{
    const std::string bytes = Cp1251::FromUtf8(text);
    if (Cp1251::ToUtf8(bytes) != text)
        Fail(file, line, std::string(what) + " \"" + text + "\" has characters outside code page 1251");
    if (bytes.size() > fieldSize - 1)
        Fail(file, line,
             std::string(what) + " \"" + text + "\" is longer than " + std::to_string(fieldSize - 1) + " characters");
}

// The lines of a text file of at most maxBytes bytes and maxLines lines (0: any number).
// The file is read in pieces, each bound checked as the piece comes in, so that neither a
// file larger than its bound nor a stop holds the load for the time a whole read takes.
std::vector<std::string> ReadLines(const std::string& path, const std::string& shownName, uintmax_t maxBytes,
                                   size_t maxLines, const std::atomic<bool>* stop)
{
    // Only a regular file: a FIFO or device in its place must not hold the load.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        Fail(shownName, 0, "is not a regular file");
    auto tooLarge = [&] {
        Fail(shownName, 0,
             "the file is larger than " + std::to_string(maxBytes) + " bytes, the most a project file may hold");
    };
    auto tooLong = [&] {
        Fail(shownName, 0,
             "the file has more than " + std::to_string(maxLines) + " lines, the most a project file may hold");
    };
    if (maxBytes != 0 && fs::exists(status) && fs::file_size(path, ec) > maxBytes && !ec)
        tooLarge();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(shownName, 0, "cannot be opened");
    constexpr size_t kPiece = 1u << 20;
    std::string all;
    size_t newlines = 0;
    for (;;) {
        CheckStop(stop);
        const size_t at = all.size();
        all.resize(at + kPiece);
        in.read(all.data() + at, static_cast<std::streamsize>(kPiece));
        const size_t got = static_cast<size_t>(in.gcount());
        all.resize(at + got);
        if (in.bad())
            Fail(shownName, 0, "cannot be read");
        // It may have grown since it was measured.
        if (maxBytes != 0 && all.size() > maxBytes)
            tooLarge();
        newlines += static_cast<size_t>(std::count(all.begin() + static_cast<std::ptrdiff_t>(at), all.end(), '\n'));
        if (maxLines != 0 && newlines > maxLines)
            tooLong();
        if (got < kPiece)
            break;
    }
    if (all.rfind("\xEF\xBB\xBF", 0) == 0)
        all.erase(0, 3);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= all.size()) {
        CheckStop(stop);
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (maxLines != 0 && lines.size() > maxLines)
        tooLong();
    for (size_t i = 0; i < lines.size(); ++i) {
        CheckStop(stop);
        if (!ValidUtf8(lines[i]))
            Fail(shownName, i + 1, "the line is not valid UTF-8");
    }
    return lines;
}

std::optional<double> ParseNumber(std::string_view text)
{
    std::string t = StrUtils::Trim(text);
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.empty())
        return std::nullopt;
    const char* first = t.data();
    if (*first == '+')
        ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int64_t> ParseInteger(std::string_view text)
{
    std::string t = StrUtils::Trim(text);
    if (t.empty())
        return std::nullopt;
    const char* first = t.data();
    if (*first == '+')
        ++first;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

float ToSingle(const std::string& file, size_t line, const std::string& column, std::string_view text)
{
    if (StrUtils::Trim(text).empty())
        return 0;
    auto v = ParseNumber(text);
    if (!v || std::fabs(*v) > 3.4028234663852886e38)
        Fail(file, line, "column " + column + ": \"" + std::string(text) + "\" is not a number");
    return float(*v);
}

// Splits one line at ";" with double-quoted fields; nullopt for an unclosed quote.
std::optional<std::vector<std::string>> SplitCsv(const std::string& line)
{
    std::vector<std::string> fields;
    std::string cur;
    bool quoted = false;
    bool wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == '"' && StrUtils::Trim(cur).empty() && !wasQuoted) {
            cur.clear();
            quoted = wasQuoted = true;
        } else if (c == ';') {
            fields.push_back(wasQuoted ? cur : StrUtils::Trim(cur));
            cur.clear();
            wasQuoted = false;
        } else {
            cur += c;
        }
    }
    if (quoted)
        return std::nullopt;
    fields.push_back(wasQuoted ? cur : StrUtils::Trim(cur));
    return fields;
}

const char* const kColumns[] = {"id",    "name",   "group",     "source",  "type",   "address",  "description",
                                "value", "min",    "max",       "wmin",    "wmax",   "deadband", "scale",
                                "units", "format", "inversion", "divider", "archive"};

void LoadTags(TProjectData& p, const std::string& path, const std::atomic<bool>* stop)
{
    const std::string file = "tags.csv";
    const auto lines = ReadLines(path, file, kMaxTagsBytes, kMaxTagsLines, stop);
    size_t headerLine = 0;
    while (headerLine < lines.size() && StrUtils::Trim(lines[headerLine]).empty())
        ++headerLine;
    if (headerLine == lines.size())
        Fail(file, 0, "the header line naming the columns is missing");

    std::map<std::string, size_t> column;  // column name -> field index
    auto header = SplitCsv(lines[headerLine]);
    if (!header)
        Fail(file, headerLine + 1, "unclosed quote");
    for (size_t i = 0; i < header->size(); ++i) {
        const std::string name = StrUtils::LowerCase((*header)[i]);
        if (std::find(std::begin(kColumns), std::end(kColumns), name) == std::end(kColumns))
            Fail(file, headerLine + 1, "unknown column \"" + (*header)[i] + "\"");
        if (!column.emplace(name, i).second)
            Fail(file, headerLine + 1, "column \"" + name + "\" is named twice");
    }
    for (const char* required : {"id", "name"})
        if (!column.count(required))
            Fail(file, headerLine + 1, std::string("column \"") + required + "\" is missing");

    for (size_t n = headerLine + 1; n < lines.size(); ++n) {
        CheckStop(stop);
        const size_t line = n + 1;
        if (StrUtils::Trim(lines[n]).empty())
            continue;
        auto fields = SplitCsv(lines[n]);
        if (!fields)
            Fail(file, line, "unclosed quote");
        if (fields->size() != header->size())
            Fail(file, line,
                 "expected " + std::to_string(header->size()) + " fields, found " + std::to_string(fields->size()));
        auto field = [&](const char* name) -> std::string {
            auto it = column.find(name);
            return it == column.end() ? std::string() : (*fields)[it->second];
        };

        TTag t;
        auto id = ParseInteger(field("id"));
        if (!id || *id < 1 || *id > INT32_MAX)
            Fail(file, line, "column id: \"" + field("id") + "\" is not an integer above 0");
        t.Id = int32_t(*id);
        if (p.ById.count(t.Id))
            Fail(file, line, "id " + std::to_string(t.Id) + " is used twice");

        t.Name = field("name");
        if (t.Name.empty())
            Fail(file, line, "column name: the name is empty");
        CheckText(file, line, "name", t.Name, sizeof(CoreRecords::TVariableInfo::Name));
        if (p.ByUpperName.count(Upper(t.Name)))
            Fail(file, line, "name \"" + t.Name + "\" is used twice");

        t.Group = field("group");
        CheckText(file, line, "group", t.Group, sizeof(CoreRecords::TVariableInfo::Group));

        const std::string source = StrUtils::LowerCase(field("source"));
        if (source.empty() || source == "tag")
            t.Source = 0;
        else if (source == "variable")
            t.Source = 1;
        else
            Fail(file, line, "column source: \"" + field("source") + "\" is not tag or variable");

        const std::string type = StrUtils::LowerCase(field("type"));
        if (type.empty() || type == "analog")
            t.Type = 0;
        else if (type == "discrete")
            t.Type = 1;
        else if (type == "logical")
            t.Type = 2;
        else
            Fail(file, line, "column type: \"" + field("type") + "\" is not analog, discrete or logical");

        t.Address = field("address");
        CheckText(file, line, "address", t.Address, sizeof(CoreRecords::TVariableInfo::Address));
        t.Description = field("description");
        CheckText(file, line, "description", t.Description, sizeof(CoreRecords::TVariableInfo::Description));
        t.Units = field("units");
        CheckText(file, line, "units", t.Units, sizeof(CoreRecords::TVariableInfo::Units));
        t.Format = field("format");
        CheckText(file, line, "format", t.Format, sizeof(CoreRecords::TVariableInfo::Format));

        t.Value = ToSingle(file, line, "value", field("value"));
        t.Min = ToSingle(file, line, "min", field("min"));
        t.Max = ToSingle(file, line, "max", field("max"));
        t.WMin = ToSingle(file, line, "wmin", field("wmin"));
        t.WMax = ToSingle(file, line, "wmax", field("wmax"));
        t.DeadBand = ToSingle(file, line, "deadband", field("deadband"));
        t.Scale = ToSingle(file, line, "scale", field("scale"));
        t.Divider = ToSingle(file, line, "divider", field("divider"));

        const std::string inversion = field("inversion");
        if (inversion.empty() || inversion == "0")
            t.Inversion = 0;
        else if (inversion == "1")
            t.Inversion = 1;
        else
            Fail(file, line, "column inversion: \"" + inversion + "\" is not 0 or 1");

        const std::string archive = field("archive");
        if (archive.empty() || archive == "1")
            t.Archive = true;
        else if (archive == "0")
            t.Archive = false;
        else
            Fail(file, line, "column archive: \"" + archive + "\" is not 0 or 1");

        const size_t index = p.Tags.size();
        p.ById.emplace(t.Id, index);
        p.ByUpperName.emplace(Upper(t.Name), index);
        p.Tags.push_back(std::move(t));
    }
}

void BuildIndexes(TProjectData& p)
{
    for (size_t i = 0; i < p.Tags.size(); ++i) {
        const TTag& t = p.Tags[i];
        // A routing domain is the part of the address before the first ":".
        const size_t colon = t.Address.find(':');
        if (colon != std::string::npos) {
            const std::string prefix = StrUtils::Trim(std::string_view(t.Address).substr(0, colon));
            if (!prefix.empty()) {
                auto it = std::find_if(p.Domains.begin(), p.Domains.end(),
                                       [&](const TDomain& d) { return d.Name == prefix; });
                if (it == p.Domains.end())
                    it = p.Domains.insert(p.Domains.end(), TDomain{prefix, {}});
                it->Tags.push_back(i);
            }
        }
        if (std::none_of(p.Groups.begin(), p.Groups.end(),
                         [&](const TGroup& g) { return g.Source == t.Source && g.Name == t.Group; }))
            p.Groups.push_back(TGroup{t.Group, t.Source});
    }
}

struct TIniLine {
    size_t Line;
    std::string Key;
    std::string Value;
};

std::optional<std::string> FromHex(std::string_view hex)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const int d = HexDigit::Value(hex[k]);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + d;
        }
        bytes += char(v);
    }
    return bytes;
}

// "pbkdf2-sha256$ITERATIONS$SALT$HASH"; the iteration count is bounded, so a project file
// cannot make a password check run for ever.
bool ParsePasswordHash(const std::string& text, TOperator& op)
{
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == '$')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4 || !StrUtils::SameText(parts[0], "pbkdf2-sha256"))
        return false;
    const auto iterations = ParseInteger(parts[1]);
    const auto salt = FromHex(parts[2]);
    const auto hash = FromHex(parts[3]);
    if (!iterations || *iterations < 1 || *iterations > 10000000 || !salt || !hash || hash->size() != 32)
        return false;
    op.Iterations = uint32_t(*iterations);
    op.Salt = *salt;
    op.Hash = *hash;
    return true;
}

void LoadIni(TProjectData& p, const std::string& path, const std::atomic<bool>* stop)
{
    const std::string file = "project.ini";
    const auto lines = ReadLines(path, file, kMaxIniBytes, 0, stop);
    std::map<std::string, std::vector<TIniLine>> sections;  // lower-case name -> keys
    std::map<std::string, size_t> sectionLine;
    // Each section's keys as compared (upper case): one look-up a key, whatever their number.
    std::map<std::string, std::unordered_set<std::string>> sectionKeys;
    size_t keys = 0;
    std::string current;
    for (size_t n = 0; n < lines.size(); ++n) {
        CheckStop(stop);
        const std::string text = StrUtils::Trim(lines[n]);
        const size_t line = n + 1;
        if (text.empty() || text[0] == ';')
            continue;
        if (text.front() == '[') {
            if (text.back() != ']')
                Fail(file, line, "a section name must end with \"]\"");
            current = StrUtils::LowerCase(StrUtils::Trim(text.substr(1, text.size() - 2)));
            if (current != "project" && current != "modules" && current != "signals" && current != "events" &&
                current != "archive" && current != "links" && current != "operator")
                Fail(file, line, "unknown section " + text);
            if (!sectionLine.emplace(current, line).second)
                Fail(file, line, "section " + text + " appears twice");
            sections[current];
            continue;
        }
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            Fail(file, line, "expected key=value");
        if (current.empty())
            Fail(file, line, "key outside a section");
        TIniLine entry{line, StrUtils::Trim(text.substr(0, eq)), StrUtils::Trim(text.substr(eq + 1))};
        if (entry.Key.empty())
            Fail(file, line, "empty key");
        if (++keys > kMaxIniKeys)
            Fail(file, line, "more than " + std::to_string(kMaxIniKeys) + " keys, the most a project file may hold");
        // Equal upper-case forms are exactly the keys that AnsiSameText takes as one.
        if (!sectionKeys[current].insert(StrUtils::AnsiUpperCase(entry.Key)).second)
            Fail(file, line, "key " + entry.Key + " appears twice");
        sections[current].push_back(std::move(entry));
    }

    if (!sections.count("project"))
        Fail(file, 0, "section [Project] is missing");
    bool haveName = false;
    for (const auto& e : sections["project"]) {
        if (StrUtils::SameText(e.Key, "Name")) {
            if (e.Value.empty())
                Fail(file, e.Line, "Name is empty");
            CheckText(file, e.Line, "Name", e.Value, sizeof(CoreRecords::TProjectInfo::Name));
            p.Name = e.Value;
            haveName = true;
        } else if (StrUtils::SameText(e.Key, "DecimalSeparator")) {
            if (e.Value != "." && e.Value != ",")
                Fail(file, e.Line, "DecimalSeparator must be \".\" or \",\"");
            p.DecimalSeparator = e.Value[0];
        } else {
            Fail(file, e.Line, "unknown key " + e.Key + " in [Project]");
        }
    }
    if (!haveName)
        Fail(file, sectionLine["project"], "[Project] has no Name");

    for (const auto& e : sections["modules"]) {
        CheckStop(stop);
        auto parts = SplitCsv(e.Value);
        if (!parts || parts->size() != 3)
            Fail(file, e.Line, "expected kind;library;folder");
        TModule m;
        m.Instance = e.Key;
        const std::string kind = StrUtils::LowerCase((*parts)[0]);
        if (kind == "agent")
            m.Kind = TModuleKind::Agent;
        else if (kind == "driver")
            m.Kind = TModuleKind::Driver;
        else if (kind == "extension")
            m.Kind = TModuleKind::Extension;
        else
            Fail(file, e.Line, "module kind \"" + (*parts)[0] + "\" is not agent, driver or extension");
        m.Library = (*parts)[1];
        if (m.Library.empty() || m.Library == "." || m.Library == ".." ||
            m.Library.find_first_of("/\\") != std::string::npos)
            Fail(file, e.Line, "library \"" + m.Library + "\" must be a plain file name");
        const std::string folder = (*parts)[2];
        std::optional<std::string> resolved =
            folder.empty() ? std::optional<std::string>(p.Folder) : ResolveIn(p.Folder, folder);
        if (!resolved)
            Fail(file, e.Line, "folder \"" + folder + "\" is not inside the project");
        std::error_code ec;
        if (!fs::is_directory(*resolved, ec))
            Fail(file, e.Line, "folder \"" + folder + "\" does not exist");
        if (resolved->back() != '/')
            *resolved += '/';
        m.Folder = *resolved;
        p.Modules.push_back(std::move(m));
    }

    // The lengths are those of the event library's name and description fields.
    for (const auto& e : sections["events"]) {
        CheckStop(stop);
        CheckText(file, e.Line, "event name", e.Key, 101);
        CheckText(file, e.Line, "event description", e.Value, 256);
        p.Events.push_back(TEvent{e.Key, e.Value});
    }

    std::string archiveFile = "Data\\archive.sqlite";
    size_t archiveFileLine = 0;
    for (const auto& e : sections["archive"]) {
        auto number = [&](int low, int high) {
            auto v = ParseInteger(e.Value);
            if (!v || *v < low || *v > high)
                Fail(file, e.Line,
                     e.Key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
            return int(*v);
        };
        if (StrUtils::SameText(e.Key, "Enabled")) {
            p.Archive.Enabled = number(0, 1) == 1;
        } else if (StrUtils::SameText(e.Key, "File")) {
            archiveFile = e.Value;
            archiveFileLine = e.Line;
        } else if (StrUtils::SameText(e.Key, "RetentionDays")) {
            p.Archive.RetentionDays = number(0, 36500);
        } else if (StrUtils::SameText(e.Key, "Depth")) {
            p.Archive.DepthS = number(1, 86400);
        } else {
            Fail(file, e.Line, "unknown key " + e.Key + " in [Archive]");
        }
    }
    {
        const bool folderLike = archiveFile.empty() || archiveFile.back() == '/' || archiveFile.back() == '\\';
        std::optional<std::string> resolved = folderLike ? std::nullopt : ResolveIn(p.Folder, archiveFile);
        if (!resolved)
            Fail(file, archiveFileLine, "archive file \"" + archiveFile + "\" is not a file inside the project");
        p.Archive.File = *resolved;
    }

    // Instances by their upper-case name, as SameText compares them: each link one look-up.
    std::unordered_map<std::string, size_t> moduleByName;
    if (!sections["links"].empty())
        for (size_t i = 0; i < p.Modules.size(); ++i)
            moduleByName.emplace(StrUtils::UpperCase(p.Modules[i].Instance), i);
    for (const auto& e : sections["links"]) {
        CheckStop(stop);
        const auto found = moduleByName.find(StrUtils::UpperCase(e.Key));
        if (found == moduleByName.end())
            Fail(file, e.Line, "link of unknown module \"" + e.Key + "\"");
        const auto module = p.Modules.begin() + std::ptrdiff_t(found->second);
        auto index = p.IndexOfName(e.Value);
        if (!index)
            Fail(file, e.Line, "link state on unknown tag \"" + e.Value + "\"");
        p.Links.push_back(TLink{module->Instance, *index});
    }

    for (const auto& e : sections["operator"]) {
        if (StrUtils::SameText(e.Key, "Name")) {
            CheckText(file, e.Line, "operator name", e.Value, 41);
            p.Operator.Name = e.Value;
        } else if (StrUtils::SameText(e.Key, "Password")) {
            if (!ParsePasswordHash(e.Value, p.Operator))
                Fail(file, e.Line, "Password must be pbkdf2-sha256$ITERATIONS$SALT$HASH (see core/Project.h)");
        } else {
            Fail(file, e.Line, "unknown key " + e.Key + " in [Operator]");
        }
    }
    if (sectionLine.count("operator") && (p.Operator.Name.empty() || p.Operator.Hash.empty()))
        Fail(file, sectionLine["operator"], "[Operator] needs a Name and a Password");

    for (const auto& e : sections["signals"]) {
        CheckStop(stop);
        auto index = p.IndexOfName(e.Key);
        if (!index)
            Fail(file, e.Line, "signal on unknown tag \"" + e.Key + "\"");
        auto parts = SplitCsv(e.Value);
        if (!parts || parts->size() != 4)
            Fail(file, e.Line, "expected kind;period;low;high");
        TSignal s;
        s.TagIndex = *index;
        const std::string kind = StrUtils::LowerCase((*parts)[0]);
        if (kind == "sine")
            s.Kind = TSignalKind::Sine;
        else if (kind == "ramp")
            s.Kind = TSignalKind::Ramp;
        else if (kind == "square")
            s.Kind = TSignalKind::Square;
        else
            Fail(file, e.Line, "signal kind \"" + (*parts)[0] + "\" is not sine, ramp or square");
        auto period = ParseNumber((*parts)[1]);
        auto low = ParseNumber((*parts)[2]);
        auto high = ParseNumber((*parts)[3]);
        if (!period || *period <= 0)
            Fail(file, e.Line, "the period must be a number of seconds above 0");
        if (!low || !high)
            Fail(file, e.Line, "low and high must be numbers");
        s.PeriodS = *period;
        s.Low = *low;
        s.High = *high;
        p.Signals.push_back(s);
    }
}

bool IsDriveLetter(std::string_view s)
{
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// The entry of dir whose name equals part ignoring case; an exact match wins, then the
// first match in byte order so the answer does not depend on the directory's order.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& part)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return std::nullopt;
    std::optional<std::string> best;
    const std::string upper = Upper(part);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (name == part) {
            best = name;
            break;
        }
        if (Upper(name) == upper && (!best || name < *best))
            best = name;
    }
    closedir(d);
    return best;
}

}  // namespace

const TTag* TProjectData::FindByName(std::string_view name) const
{
    auto i = IndexOfName(name);
    return i ? &Tags[*i] : nullptr;
}

const TTag* TProjectData::FindById(int32_t id) const
{
    auto it = ById.find(id);
    return it == ById.end() ? nullptr : &Tags[it->second];
}

std::optional<size_t> TProjectData::IndexOfName(std::string_view name) const
{
    auto it = ByUpperName.find(Upper(StrUtils::Trim(name)));
    if (it == ByUpperName.end())
        return std::nullopt;
    return it->second;
}

bool Load(const std::string& folder, std::string* error, const TLoadOptions& options)
{
    auto p = std::make_shared<TProjectData>();
    try {
        std::error_code ec;
        fs::path root = fs::canonical(folder, ec);
        if (ec || !fs::is_directory(root, ec))
            Fail(folder, 0, "is not a project folder");
        p->Folder = root.string();
        if (p->Folder.back() != '/')
            p->Folder += '/';
        if (Cp1251::ToUtf8(Cp1251::FromUtf8(p->Folder)) != p->Folder ||
            Cp1251::FromUtf8(p->Folder).size() >= sizeof(CoreRecords::TProjectInfo::Folder))
            Fail(folder, 0, "the folder's path does not fit the project record");
        // Tags first: the signals of project.ini name them.
        LoadTags(*p, p->Folder + "tags.csv", options.Stop);
        BuildIndexes(*p);
        LoadIni(*p, p->Folder + "project.ini", options.Stop);
    } catch (const TFault& f) {
        if (error)
            *error = f.Message;
        return false;
    }
    // The archive is opened before the project shows (opening takes a while), and before
    // the live values, which start with the history it kept.
    if (!options.ArchiveFile.empty())
        p->Archive.File = options.ArchiveFile;
    Archive::Attach(p.get(), options.ReadOnlyArchive, options.Stop);
    // A stop while the archive was checked: the project is not shown, and no archive stays.
    if (options.Stop && options.Stop->load()) {
        Unload();
        if (error)
            *error = "the load was stopped";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(StateLock);
        State = p;
        SignalClockS = 0;
        SquareHalves.assign(p->Signals.size(), -1);
    }
    CNApi::Attach(p);
    LoadCount.fetch_add(1, std::memory_order_release);
    Locale::SetDecimalSeparator(p->DecimalSeparator);
    return true;
}

void Unload()
{
    {
        std::lock_guard<std::mutex> lock(StateLock);
        State.reset();
    }
    Archive::Attach(nullptr);
    CNApi::Attach(nullptr);
    LoadCount.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<const TProjectData> Current()
{
    std::lock_guard<std::mutex> lock(StateLock);
    return State;
}

uint64_t Generation()
{
    return LoadCount.load(std::memory_order_acquire);
}

std::optional<std::string> ResolveIn(const std::string& rootIn, std::string_view path)
{
    if (rootIn.empty() || rootIn[0] != '/')
        return std::nullopt;
    std::string root = rootIn;
    if (root.back() != '/')
        root += '/';
    std::string rest(path);
    if (rest.rfind(root, 0) == 0) {
        rest.erase(0, root.size());
    } else if (rest + '/' == root) {
        rest.clear();
    } else if (rest.empty() || rest[0] == '/' || rest[0] == '\\' || IsDriveLetter(rest)) {
        return std::nullopt;
    }
    const bool trailing = !rest.empty() && (rest.back() == '/' || rest.back() == '\\');

    std::string result = root.substr(0, root.size() - 1);
    bool existing = true;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || part.find('\0') != std::string::npos)
            return std::nullopt;
        std::optional<std::string> found;
        if (existing)
            found = FindEntry(result, part);
        if (!found)
            existing = false;
        result += '/';
        result += found ? *found : part;
    }
    if (result.size() < root.size())
        result += '/';  // the root itself
    else if (trailing)
        result += '/';

    // A link inside the folder must not lead out of it.
    std::error_code ec;
    const fs::path canonRoot = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    const fs::path canon = fs::weakly_canonical(result, ec);
    if (ec)
        return std::nullopt;
    const std::string c = canon.string(), r = canonRoot.string();
    if (c != r && c.rfind(r + "/", 0) != 0)
        return std::nullopt;
    return result;
}

std::optional<std::string> ResolvePath(std::string_view path)
{
    auto p = Current();
    if (!p)
        return std::nullopt;
    return ResolveIn(p->Folder, path);
}

void StepSignals(uint32_t elapsedMs)
{
    std::shared_ptr<const TProjectData> p;
    std::vector<std::pair<size_t, float>> writes;
    {
        std::lock_guard<std::mutex> lock(StateLock);
        p = State;
        if (!p)
            return;
        SignalClockS += elapsedMs / 1000.0;
        const double t = SignalClockS;
        for (size_t i = 0; i < p->Signals.size(); ++i) {
            const TSignal& s = p->Signals[i];
            const double phase = std::fmod(t, s.PeriodS) / s.PeriodS;  // 0 <= phase < 1
            double v = s.Low;
            switch (s.Kind) {
            case TSignalKind::Sine:
                v = s.Low + (s.High - s.Low) * (1 + std::sin(2 * M_PI * phase)) / 2;
                break;
            case TSignalKind::Ramp:
                v = s.Low + (s.High - s.Low) * phase;
                break;
            case TSignalKind::Square: {
                const int8_t half = phase < 0.5 ? 0 : 1;
                if (i < SquareHalves.size() && SquareHalves[i] == half)
                    continue;
                if (i < SquareHalves.size())
                    SquareHalves[i] = half;
                v = half == 0 ? s.High : s.Low;
                break;
            }
            }
            writes.emplace_back(s.TagIndex, float(v));
        }
    }
    if (writes.empty())
        return;
    // One step is one moment: its values share a time stamp, taken once.
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
    // Outside the lock: a value notice may call back into the project.
    for (const auto& [index, value] : writes)
        CNApi::SetByIndex(index, value, stamp.Time, stamp.Date);
}

bool SetValue(std::string_view tagName, float value, std::string* error)
{
    auto p = Current();
    if (!p) {
        if (error)
            *error = "no project is loaded";
        return false;
    }
    auto index = p->IndexOfName(tagName);
    if (!index) {
        if (error)
            *error = "unknown tag \"" + std::string(tagName) + "\"";
        return false;
    }
    if (!std::isfinite(value)) {
        if (error)
            *error = "the value is not a number";
        return false;
    }
    return CNApi::SetByIndex(*index, value, 0, 0);
}

}  // namespace Project
