#pragma once
// The class library's string list: lines of UTF-8 text, each with one object slot,
// optionally kept sorted, with Name=Value access and 1251 files with CR LF line ends.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace StringList {

enum class TDuplicates {
    Ignore,  // adding a line already present in a sorted list does nothing
    Accept,  // equal lines stand side by side
    Error,   // adding one throws EStringListError
};

class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    virtual ~TStringList();

    int Count() const { return int(FItems.size()); }
    // Index checks throw EStringListError ("List index out of bounds (n)").
    const std::string& operator[](int index) const { return Strings(index); }
    const std::string& Strings(int index) const;
    // Replaces a line in place; not allowed in a sorted list.
    void SetString(int index, std::string s);
    void* Objects(int index) const;
    void SetObject(int index, void* object);

    // In a sorted list the line goes to its place (Duplicates decide about equal lines)
    // and the result is its index; otherwise it is appended.
    int Add(std::string s);
    int AddObject(std::string s, void* object);
    // Not allowed in a sorted list.
    void Insert(int index, std::string s);
    void InsertObject(int index, std::string s, void* object);
    void Delete(int index);
    void Clear();
    // Copies the lines and object pointers of another list; sorting and duplicates
    // settings of this list stay.
    void Assign(const TStringList& source);

    // First line equal to s by the list's comparison, or -1 (binary search when sorted).
    int IndexOf(std::string_view s) const;
    // Sorted lists only: true when s is present, index of its first occurrence; otherwise
    // false and the index where s would be inserted.
    bool Find(std::string_view s, int& index) const;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    // Default false: comparisons ignore case, Cyrillic included, in 1251 order.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    void Sort();
    int CompareStrings(std::string_view a, std::string_view b) const;

    // A list that owns its objects is given the way to free them: Delete, Clear, Assign
    // and the destructor pass each object that leaves the list to it.
    void SetObjectDeleter(std::function<void(void*)> deleter) { FObjectDeleter = std::move(deleter); }

    // Name=Value lines. A line without "=" has an empty name.
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;
    // Sets the value of the first line with that name, appending a line when there is
    // none; an empty value deletes the line.
    void SetValue(std::string_view name, std::string_view value);

    // Every line followed by CR LF.
    std::string Text() const;
    // Replaces the lines: a line ends at CR LF, LF or CR; a final line end adds no line.
    // A sorted list takes the lines as Add does, so Duplicates apply.
    void SetText(std::string_view text);

    // The file is code page 1251 on disk. False when it cannot be read or written.
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

private:
    struct TItem {
        std::string Text;
        void* Object = nullptr;
    };

    void CheckIndex(int index) const;
    void FreeObject(void* object);
    void InsertItem(int index, std::string s, void* object);

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = TDuplicates::Ignore;
    std::function<void(void*)> FObjectDeleter;
};

}  // namespace StringList
