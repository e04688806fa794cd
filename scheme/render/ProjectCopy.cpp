#include "scheme/render/ProjectCopy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"

namespace ProjectCopy {

namespace {

namespace fs = std::filesystem;

// Closes a descriptor on every way out.
struct TFd {
    int Fd = -1;
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
};

bool Fail(std::string* error, const std::string& what, int code)
{
    *error = what + ": " + std::strerror(code);
    return false;
}

// The data of [from, to) of in written at the same offsets of out.
bool CopyRange(int in, int out, off_t from, off_t to)
{
    std::vector<char> buffer(256 << 10);
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<off_t>(to - from, off_t(buffer.size())));
        const ssize_t got = ::pread(in, buffer.data(), want, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;  // the file shrank while it was copied
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out, buffer.data() + done, size_t(got - done), from + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return false;
            done += put;
        }
        from += got;
    }
    return true;
}

// Only the data parts of in, so that a hole costs the copy nothing; a file system that
// cannot tell holes gives the whole file as data.
bool CopyData(int in, int out, off_t size)
{
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;  // nothing but a hole up to the end
        off_t hole = size;
        if (data < 0) {
            if (errno != EINVAL)
                return false;
            data = at;
        } else if (const off_t next = ::lseek(in, data, SEEK_HOLE); next >= 0) {
            hole = std::min(next, size);
        }
        if (!CopyRange(in, out, data, hole))
            return false;
        at = hole;
    }
    return ::ftruncate(out, size) == 0;
}

// Every candidate's names in one automaton (Aho-Corasick): a file is searched for all of
// them in one pass, byte by byte. A name is reported once in the finder's life: a node
// reported once is never walked again, and neither is the chain of shorter names below it,
// which was reported with it, so the reports cost no more than the names.
class TNameFinder {
public:
    static constexpr int32_t kRoot = 0;

    TNameFinder() : FNodes(1) {}

    // A name (upper-cased bytes, not empty) that stands for the id.
    void Add(const std::string& name, int32_t id)
    {
        int32_t node = kRoot;
        for (const char c : name) {
            int32_t next = Child(node, static_cast<uint8_t>(c));
            if (next < 0) {
                next = static_cast<int32_t>(FNodes.size());
                auto& children = FNodes[static_cast<size_t>(node)].Children;
                children.insert(std::lower_bound(children.begin(), children.end(), std::make_pair(uint8_t(c), 0)),
                                {static_cast<uint8_t>(c), next});
                FNodes.emplace_back();
            }
            node = next;
        }
        std::vector<int32_t>& ids = FNodes[static_cast<size_t>(node)].Ids;
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }

    // After the last Add: the fall-back links, breadth first.
    void Build()
    {
        FRoot.fill(kRoot);
        for (const auto& [c, child] : FNodes[kRoot].Children)
            FRoot[c] = child;
        std::deque<int32_t> queue;
        for (const auto& [c, child] : FNodes[kRoot].Children)
            queue.push_back(child);
        while (!queue.empty()) {
            const int32_t node = queue.front();
            queue.pop_front();
            for (const auto& [c, child] : FNodes[static_cast<size_t>(node)].Children) {
                const int32_t fall = Step(FNodes[static_cast<size_t>(node)].Fall, c);
                TNode& n = FNodes[static_cast<size_t>(child)];
                n.Fall = fall;
                n.Shorter =
                    FNodes[static_cast<size_t>(fall)].Ids.empty() ? FNodes[static_cast<size_t>(fall)].Shorter : fall;
                queue.push_back(child);
            }
        }
    }

    // Goes through bytes from state (kRoot at the start of a file, or after a byte no name
    // holds), upper-casing each as the names are; found(id) for each name not found before.
    template <class TFound>
    int32_t Search(std::string_view bytes, int32_t state, TFound&& found)
    {
        for (const char c : bytes) {
            state = Step(state, Cp1251::UpperByte(static_cast<uint8_t>(c)));
            const TNode& at = FNodes[static_cast<size_t>(state)];
            for (int32_t n = at.Ids.empty() ? at.Shorter : state; n >= 0 && !FNodes[static_cast<size_t>(n)].Reported;
                 n = FNodes[static_cast<size_t>(n)].Shorter) {
                FNodes[static_cast<size_t>(n)].Reported = true;
                for (const int32_t id : FNodes[static_cast<size_t>(n)].Ids)
                    found(id);
            }
        }
        return state;
    }

private:
    struct TNode {
        std::vector<std::pair<uint8_t, int32_t>> Children;  // by byte
        std::vector<int32_t> Ids;                           // the names that end here
        int32_t Fall = kRoot;                               // the longest proper suffix that is a prefix of a name
        int32_t Shorter = -1;                               // the longest proper suffix that is a whole name
        bool Reported = false;
    };

    int32_t Child(int32_t node, uint8_t c) const
    {
        const auto& children = FNodes[static_cast<size_t>(node)].Children;
        const auto at = std::lower_bound(children.begin(), children.end(), std::make_pair(c, 0));
        return at != children.end() && at->first == c ? at->second : -1;
    }

    int32_t Step(int32_t state, uint8_t c) const
    {
        for (;;) {
            if (state == kRoot)
                return FRoot[c];
            if (const int32_t next = Child(state, c); next >= 0)
                return next;
            state = FNodes[static_cast<size_t>(state)].Fall;
        }
    }

    std::vector<TNode> FNodes;
    std::array<int32_t, 256> FRoot{};  // the root's step for every byte
};

// A project's entry that a render may copy.
struct TEntry {
    std::string Relative;  // its path inside the project, as walked
    std::string Source;    // the regular file it stands for
    uint64_t Size = 0;
};

// What a candidate must be named by: its file name, or its name without the extension
// (a virtual screen names a scheme so, the alarm settings their history file).
enum class TKey { Name, Stem };

class TPlanner {
public:
    TPlanner(const Project::TProjectData& project, const std::string& to, TSearchWork& work)
        : FProject(project), FFrom(project.Folder), FTo(to), FArchive(project.Archive.File), FWork(work)
    {
    }

    TResult Run(const std::string& form, std::string* error)
    {
        Take("project.ini", false);
        Take("tags.csv", false);
        for (const std::string& top : Entries("")) {
            if (!IsFolder(top))
                continue;
            if (StrUtils::SameText(top, "FORMS")) {
                for (const std::string& name : Entries(top))
                    if (HasExtension(name, ".gdb"))
                        Candidate(top + '/' + name, TKey::Stem);
            } else if (StrUtils::SameText(top, "DATA")) {
                for (const std::string& name : Entries(top)) {
                    const std::string path = top + '/' + name;
                    if (StrUtils::SameText(name, "ColorIndex.dat") || StrUtils::SameText(name, "StateIndex.dat"))
                        Take(path, false);
                    else if (HasExtension(name, ".avi"))
                        Candidate(path, TKey::Name);
                    else if (StrUtils::SameText(name, "Graphics"))
                        Tree(path, TKey::Name, false);
                    else if (StrUtils::SameText(name, "ALARMS"))
                        Tree(path, TKey::Stem, true);
                }
            }
        }
        // The asked form itself, which may have another extension or lie deeper.
        if (const std::optional<std::string> path = Project::ResolveIn(FFrom, "FORMS/" + form);
            path && path->rfind(FFrom, 0) == 0 && path->size() > FFrom.size())
            Take(path->substr(FFrom.size()), true);
        // Each scheme and catalogue taken may name more; a name is looked for only while
        // the copy keeps within its bound, so no more than the bound is ever read.
        TNameFinder finder;
        for (size_t i = 0; i < FCandidates.size(); ++i)
            for (const std::string& name : FCandidates[i].second)
                if (!name.empty())
                    finder.Add(name, static_cast<int32_t>(i));
        finder.Build();
        while (!FNamers.empty() && FTotal <= kCopyBound) {
            const std::string namer = FNamers.front();
            FNamers.pop_front();
            SearchFile(namer, finder, [this](int32_t id) {
                // A scheme names more schemes and files, a help page its pictures.
                const TEntry& e = FCandidates[static_cast<size_t>(id)].first;
                const std::string& name = e.Relative;
                Add(e, HasExtension(name, ".gdb") || HasExtension(name, ".html") || HasExtension(name, ".htm"));
            });
        }
        if (FTotal > kCopyBound) {
            *error = "the files a render of " + form + " reads of the project " + FFrom + " take " +
                     std::to_string((FTotal + (1 << 20) - 1) >> 20) + " MiB, more than the " +
                     std::to_string(kCopyBound >> 20) + " MiB a render copies";
            return TResult::TooBig;
        }
        std::error_code ec;
        // The modules' folders, empty: the core checks that they exist, the render loads no
        // module.
        for (const Project::TModule& m : FProject.Modules)
            if (m.Folder.rfind(FFrom, 0) == 0 && m.Folder.size() > FFrom.size() && !ec)
                fs::create_directories(fs::path(FTo) / m.Folder.substr(FFrom.size()), ec);
        if (ec) {
            *error = "cannot copy the project " + FFrom + " for the render: " + ec.message();
            return TResult::Failed;
        }
        for (const TEntry& e : FChosen) {
            const fs::path target = fs::path(FTo) / e.Relative;
            std::string why;
            fs::create_directories(target.parent_path(), ec);
            if (ec)
                why = target.parent_path().string() + ": " + ec.message();
            else if (CopyFile(e.Source, target.string(), &why))
                continue;
            *error = "cannot copy the project " + FFrom + " for the render: " + why;
            return TResult::Failed;
        }
        return TResult::Copied;
    }

private:
    static bool HasExtension(const std::string& name, const char* extension)
    {
        return StrUtils::SameText(fs::path(name).extension().string(), extension);
    }

    // Both byte forms a name may take in a record (code page 1251, or UTF-8), upper-cased
    // byte by byte as the blob they are looked for in.
    static std::string Upper(const std::string& bytes) { return Cp1251::UpperBytes(bytes); }

    // The data of the file at path through the finder, once; a hole is one zero byte to
    // it, which no name holds. A file that cannot be read names nothing more than it gave.
    template <class TFound>
    void SearchFile(const std::string& path, TNameFinder& finder, TFound&& found)
    {
        const TFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat st {};
        if (in.Fd < 0 || ::fstat(in.Fd, &st) != 0 || !S_ISREG(st.st_mode))
            return;
        ++FWork.FilesRead;
        std::vector<char> buffer(256 << 10);
        int32_t state = TNameFinder::kRoot;
        for (off_t at = 0; at < st.st_size && FTotal <= kCopyBound;) {
            off_t data = ::lseek(in.Fd, at, SEEK_DATA);
            if (data < 0 && errno != EINVAL)
                return;  // ENXIO: nothing but a hole up to the end
            off_t hole = st.st_size;
            if (data < 0)
                data = at;  // a file system that cannot tell holes: all data
            else if (const off_t next = ::lseek(in.Fd, data, SEEK_HOLE); next >= 0)
                hole = std::min<off_t>(next, st.st_size);
            if (data > at)
                state = finder.Search(std::string_view("\0", 1), state, found);
            while (data < hole && FTotal <= kCopyBound) {
                const size_t want = static_cast<size_t>(std::min<off_t>(hole - data, off_t(buffer.size())));
                const ssize_t got = ::pread(in.Fd, buffer.data(), want, data);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return;  // the file shrank or cannot be read
                FWork.BytesSearched += static_cast<uint64_t>(got);
                state = finder.Search(std::string_view(buffer.data(), static_cast<size_t>(got)), state, found);
                data += got;
            }
            at = hole;
        }
    }

    // The names in a folder of the project, in no particular order.
    std::vector<std::string> Entries(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(FFrom + folder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }

    // A folder itself, not a link to one.
    bool IsFolder(const std::string& relative) const
    {
        std::error_code ec;
        return fs::symlink_status(FFrom + relative, ec).type() == fs::file_type::directory;
    }

    bool IsArchive(const std::string& path) const
    {
        if (FArchive.empty())
            return false;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (path == FArchive + suffix)
                return true;
        return false;
    }

    // The regular file that the entry stands for, or nothing when it is to be left out.
    std::optional<TEntry> Entry(const std::string& relative) const
    {
        const std::string path = FFrom + relative;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec)
            return std::nullopt;
        std::string source;
        if (status.type() == fs::file_type::regular) {
            source = path;
        } else if (status.type() == fs::file_type::symlink) {
            source = fs::canonical(path, ec).string();
            if (ec || source.rfind(FFrom, 0) != 0 || !fs::is_regular_file(source, ec))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (IsArchive(source))
            return std::nullopt;
        const uintmax_t size = fs::file_size(source, ec);
        if (ec)
            return std::nullopt;
        return TEntry{relative, source, size};
    }

    void Add(const TEntry& e, bool namer)
    {
        if (!FTaken.insert(e.Relative).second)
            return;
        FChosen.push_back(e);
        FTotal += e.Size;
        if (namer)
            FNamers.push_back(e.Source);
    }

    void Take(const std::string& relative, bool namer)
    {
        if (const std::optional<TEntry> e = Entry(relative))
            Add(*e, namer);
    }

    void Candidate(const std::string& relative, TKey key)
    {
        const std::optional<TEntry> e = Entry(relative);
        if (!e)
            return;
        const fs::path name = fs::path(relative).filename();
        const std::string text = (key == TKey::Stem ? name.stem() : name).string();
        FCandidates.emplace_back(*e, std::vector<std::string>{Upper(Cp1251::FromUtf8(text)), Upper(text)});
    }

    // A folder with everything under it, each file a candidate by key (the files under it
    // by their names); links to folders are not followed. Under the alarms folder the
    // catalogues are always taken and read for the names of their files.
    void Tree(const std::string& relative, TKey key, bool alarms)
    {
        if (!IsFolder(relative))
            return;
        for (const std::string& name : Entries(relative)) {
            const std::string path = relative + '/' + name;
            if (IsFolder(path))
                Tree(path, TKey::Name, alarms);
            else if (alarms && (HasExtension(name, ".ahd") || HasExtension(name, ".asd")))
                Take(path, true);
            else
                Candidate(path, key);
        }
    }

    const Project::TProjectData& FProject;
    const std::string FFrom;  // canonical, with a trailing '/'
    const std::string FTo;
    const std::string FArchive;
    std::vector<std::pair<TEntry, std::vector<std::string>>> FCandidates;
    std::vector<TEntry> FChosen;
    std::set<std::string> FTaken;
    std::deque<std::string> FNamers;
    uint64_t FTotal = 0;
    TSearchWork& FWork;
};

}  // namespace

TResult Copy(const Project::TProjectData& project, const std::string& form, const std::string& to, std::string* error,
             TSearchWork* work)
{
    TSearchWork counted;
    const TResult result = TPlanner(project, to, counted).Run(form, error);
    if (work)
        *work = counted;
    return result;
}

bool CopyFile(const std::string& from, const std::string& to, std::string* error)
{
    const TFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.Fd < 0)
        return Fail(error, from, errno);
    struct stat st {};
    if (::fstat(in.Fd, &st) != 0)
        return Fail(error, from, errno);
    if (!S_ISREG(st.st_mode))
        return Fail(error, from, EINVAL);
    const TFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Fd < 0)
        return Fail(error, to, errno);
    if (::ioctl(out.Fd, FICLONE, in.Fd) == 0 || CopyData(in.Fd, out.Fd, st.st_size))
        return true;
    const int code = errno;
    ::unlink(to.c_str());
    return Fail(error, to, code);
}

}  // namespace ProjectCopy
