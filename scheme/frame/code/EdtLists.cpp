/*
 * Keeps editor text, line pieces and word tables as heap records, each with a length byte and a
 * fixed character array. The lists hold them as untyped pointers, own them and delete them through
 * their own FreeItem. Text is cut to the record size on its way in, and it leaves through
 * GetTextSize and GetText, which share TextLine so that measured and written lengths agree.
 * LoadWords fills a table in the order Compare defines, and HasWord has to change case and cut in
 * the same way before it searches.
 */
#include "scheme/frame/code/EdtLists.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Cp1251.h"

namespace EdtLists {

namespace {

// Returns a view into the caller's text, not a copy. The limit must not be negative, since the
// cast would turn it into a huge size.
std::string_view Cut(std::string_view text, int32_t limit)
{
    return text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(limit)));
}

std::string_view TrimTrailingSpaces(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.substr(0, n);
}

// The cut keeps the size within both the array and the length byte. A word of 100 characters has
// no terminating zero, so readers must go by Length.
TWordText* NewWord(std::string_view text)
{
    auto* w = new TWordText;
    text = Cut(text, kMaxWord);
    w->Length = static_cast<uint8_t>(text.size());
    std::memcpy(w->Text, text.data(), text.size());
    return w;
}

std::string_view WordView(const TWordText* w)
{
    return {w->Text, w->Length};
}

// Blanks as the class library's Trim sees them: every code up to 32.
std::string_view TrimBlanks(std::string_view s)
{
    // The casts to unsigned matter: where char is signed, Cyrillic codes above 127 would be
    // negative, compare as less than a space and be trimmed away.
    size_t b = 0;
    size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

}  // namespace

// ---- TRMStringsList ----------------------------------------------------------------------

TRMStringsList::~TRMStringsList()
{
    // The items are freed here while this class's FreeItem is still in force; a virtual call from
    // the base destructor would no longer reach it.
    FreeAll();
}

void TRMStringsList::FreeItem(void* item)
{
    delete static_cast<TLineBlock*>(item);
}

TLineBlock* TRMStringsList::NewBlock(std::string_view text)
{
    auto* b = new TLineBlock;
    text = Cut(text, kMaxLine);
    b->Length = static_cast<uint8_t>(text.size());
    std::memcpy(b->Text, text.data(), text.size());
    return b;
}

std::string_view TRMStringsList::View(const TLineBlock* block)
{
    return block ? std::string_view(block->Text, block->Length) : std::string_view();
}

bool TRMStringsList::SetText(const char* text)
{
    FreeAll();
    if (text == nullptr)
        return false;
    std::string_view rest(text);
    if (rest.empty())
        return true;
    for (;;) {
        // Only the pair CR LF ends a line, and a lone CR or LF stays inside it. For example, "a",
        // CR LF, "b", CR LF gives three lines: "a", "b" and an empty one.
        size_t at = rest.find("\r\n");
        if (at == std::string_view::npos) {
            AddLine(rest);
            break;
        }
        AddLine(rest.substr(0, at));
        rest.remove_prefix(at + 2);
    }
    return true;
}

std::string TRMStringsList::TextLine(int32_t index, bool utf8) const
{
    // Spaces are trimmed before the conversion, so both encodings drop the same characters.
    std::string line(TrimTrailingSpaces(Line(index)));
    return utf8 ? Cp1251::ToUtf8(line) : line;
}

int32_t TRMStringsList::GetTextSize(bool utf8) const
{
    int32_t size = 0;
    // For the lines "ab" and "c" this gives 4 + 3, and the final 1 makes 8. In UTF-8 a Cyrillic
    // letter counts as two bytes.
    for (int32_t i = 0; i < Count; ++i)
        size += static_cast<int32_t>(TextLine(i, utf8).size()) + 2;
    return size + 1;
}

bool TRMStringsList::GetText(char* buffer, int32_t size, bool utf8) const
{
    if (buffer == nullptr)
        return false;
    if (size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    int32_t sum = 0;
    int32_t at = 0;
    for (int32_t i = 0; i < Count; ++i) {
        const std::string line = TextLine(i, utf8);
        // Every line is charged two bytes for a separator, but none is written before the first
        // line. The bytes written thus stay two below the sum, and a successful call with lines
        // leaves at least two zeros at the end of the buffer.
        sum += static_cast<int32_t>(line.size()) + 2;
        if (sum > size)
            return false;
        if (i > 0) {
            buffer[at++] = '\r';
            buffer[at++] = '\n';
        }
        std::memcpy(buffer + at, line.data(), line.size());
        at += static_cast<int32_t>(line.size());
    }
    return true;
}

bool TRMStringsList::InsertLines(int32_t line, int32_t column, int32_t& endLine, int32_t& endColumn,
                                 TRMStringsList& lines)
{
    // A text without lines has no valid target either, so inserting into an empty list fails.
    if (lines.Count == 0 || line < 0 || line >= Count)
        return false;
    column = std::max(column, 0);
    std::string target = Line(line);
    std::string head = target.substr(0, std::min<size_t>(target.size(), static_cast<size_t>(column)));
    // Pads a short line up to the column: "abc" with column 5 becomes "abc" and two spaces. A line
    // that reaches the column is left as it is.
    head.resize(static_cast<size_t>(std::max<int32_t>(column, static_cast<int32_t>(head.size()))), ' ');
    std::string tail = static_cast<size_t>(column) < target.size() ? target.substr(static_cast<size_t>(column)) : "";

    int32_t n = lines.Count;
    std::string last;
    for (int32_t i = 0; i < n; ++i) {
        std::string text(View(static_cast<TLineBlock*>(lines.GetItem(i))));
        // With a single inserted line both this condition and the next hold, so head, text and
        // tail end up in one line.
        if (i == 0)
            text = head + text;
        if (i == n - 1) {
            // Measured before the tail is attached, so endColumn points just behind the inserted
            // text. Inserting "X" and "Y" into "Hello" at column 2 gives "HeX" and "Yllo", with
            // endColumn 1 on the second line.
            last = text.substr(0, std::min<size_t>(text.size(), kMaxLine));
            text += tail;
        }
        // The first part overwrites the target line and the others go in below it in order, so the
        // lines that followed the target move down by n - 1.
        if (i == 0)
            SetLine(line, text);
        else
            InsertLine(line + i, text);
    }
    lines.FreeAll();
    endLine = line + n - 1;
    endColumn = static_cast<int32_t>(last.size());
    return true;
}

std::string TRMStringsList::Line(int32_t index) const
{
    return std::string(View(static_cast<TLineBlock*>(GetItem(index))));
}

int32_t TRMStringsList::LineLength(int32_t index) const
{
    auto* b = static_cast<TLineBlock*>(GetItem(index));
    return b ? b->Length : 0;
}

bool TRMStringsList::SetLine(int32_t index, std::string_view text)
{
    auto* b = static_cast<TLineBlock*>(GetItem(index));
    if (b == nullptr)
        return false;
    text = Cut(text, kMaxLine);
    // Clears what a longer earlier text would leave behind the new one.
    std::memset(b->Text, 0, sizeof(b->Text));
    b->Length = static_cast<uint8_t>(text.size());
    std::memcpy(b->Text, text.data(), text.size());
    return true;
}

void TRMStringsList::InsertLine(int32_t index, std::string_view text)
{
    if (index < 0 || index > Count)
        return;
    InsertAt(index, NewBlock(text));
}

// ---- TRMEditWordsList --------------------------------------------------------------------

TRMEditWordsList::TRMEditWordsList(std::string_view delimiters)
    : FDelimiters(delimiters.empty() ? std::string(" ") : std::string(delimiters))
{
}

TRMEditWordsList::~TRMEditWordsList()
{
    FreeAll();
}

void TRMEditWordsList::FreeItem(void* item)
{
    delete static_cast<TEditWord*>(item);
}

std::string_view TRMEditWordsList::View(const TEditWord* word)
{
    return word ? WordView(&word->Text) : std::string_view();
}

bool TRMEditWordsList::LoadLine(const char* line, const TRMWordAtribute& atribute)
{
    FreeAll();
    if (line == nullptr)
        return false;
    std::string_view s = Cut(line, kMaxLine);
    size_t at = 0;
    while (at < s.size()) {
        // Takes the non-blank run first and then the spaces after it. Either part may be empty but
        // not both, so the loop always advances. The line "  ab  c" gives "  ", "ab  " and "c".
        size_t end = at;
        while (end < s.size() && s[end] != ' ')
            ++end;
        while (end < s.size() && s[end] == ' ')
            ++end;
        // A run longer than a piece holds continues in further pieces, so none of the
        // line is lost from painting and measuring.
        for (size_t from = at; from < end; from += kMaxPiece) {
            // A run of 250 characters becomes pieces of 100, 100 and 50, each with its own copy of
            // the attribute.
            auto* w = new TEditWord;
            std::string_view part = s.substr(from, std::min<size_t>(end - from, kMaxPiece));
            w->Text.Length = static_cast<uint8_t>(part.size());
            std::memcpy(w->Text.Text, part.data(), part.size());
            w->Atribute = atribute;
            Add(w);
        }
        at = end;
    }
    return true;
}

TEditWord* TRMEditWordsList::PieceAt(int32_t column, int32_t& start) const
{
    start = 0;
    if (Count == 0)
        return nullptr;
    int32_t sum = 0;
    for (int32_t i = 0; i < Count; ++i) {
        int32_t len = Piece(i)->Text.Length;
        // With pieces of length 4 and 1, column 3 finds the first piece with start 0 and column 4
        // the second with start 4. Column 9 lies past the end and falls through to the last piece,
        // also with start 4.
        if (sum + len > column) {
            start = sum;
            return Piece(i);
        }
        if (i == Count - 1) {
            start = sum;
            return Piece(i);
        }
        sum += len;
    }
    return nullptr;
}

// ---- TKeyWordList ------------------------------------------------------------------------

TKeyWordList::TKeyWordList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}

TKeyWordList::~TKeyWordList()
{
    FreeAll();
}

void TKeyWordList::FreeItem(void* item)
{
    delete static_cast<TWordText*>(item);
}

int32_t TKeyWordList::Compare(const void* key1, const void* key2) const
{
    std::string_view a = WordView(static_cast<const TWordText*>(key1));
    std::string_view b = WordView(static_cast<const TWordText*>(key2));
    // Bytes compare unsigned, so Cyrillic letters order after Latin ones; the table runs
    // from the highest text to the lowest.
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    // When one word is a prefix of the other, the shorter counts as lower. The result is then
    // reversed, so "IFF" stands before "IF" in the table.
    if (c == 0)
        c = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    return c < 0 ? 1 : (c > 0 ? -1 : 0);
}

bool TKeyWordList::LoadWords(const char* text)
{
    FreeAll();
    if (text == nullptr)
        return false;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t at = rest.find(';');
        std::string_view part = rest.substr(0, at);
        // The last part needs its own case: npos + 1 wraps to 0, so substr would return the same
        // rest again and the loop would not end.
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
        if (part.empty())
            continue;
        std::string word(Cut(part, kMaxLine));
        if (!FCaseSensitive)
            word = Cp1251::UpperBytes(word);
        TWordText* w = NewWord(word);
        int32_t index = 0;
        // Search also reports the slot that keeps the table sorted. A duplicate has not been
        // handed to the list, so it is deleted here. Without case sensitivity, "if;;then;IF"
        // leaves "THEN" and "IF" in that order.
        if (Search(w, index))
            delete w;
        else
            InsertAt(index, w);
    }
    return true;
}

bool TKeyWordList::HasWord(std::string_view word) const
{
    std::string key(TrimBlanks(word));
    if (!FCaseSensitive)
        key = Cp1251::UpperBytes(key);
    TWordText probe;
    // Stored words were cut to 100 as well, so a longer word is found by its first 100 characters.
    // The probe lives on the stack and never enters the table.
    std::string_view cut = Cut(key, kMaxWord);
    probe.Length = static_cast<uint8_t>(cut.size());
    std::memcpy(probe.Text, cut.data(), cut.size());
    int32_t index = 0;
    return Search(&probe, index);
}

std::string TKeyWordList::Word(int32_t index) const
{
    auto* w = static_cast<TWordText*>(GetItem(index));
    return w ? std::string(WordView(w)) : std::string();
}

// ---- TRemarkList -------------------------------------------------------------------------

TRemarkList::TRemarkList(bool caseSensitive) : TKeyWordList(caseSensitive) {}

TRemarkList::~TRemarkList()
{
    // Empties the list while this class's overrides still apply, so the base destructor finds
    // nothing left to free.
    FreeAll();
}

void TRemarkList::FreeItem(void* item)
{
    TKeyWordList::FreeItem(item);
}

int32_t TRemarkList::Compare(const void* key1, const void* key2) const
{
    // Insertion and lookup both rely on this order, so a different one would have to serve both or
    // the bisection would miss words.
    return TKeyWordList::Compare(key1, key2);
}

bool TRemarkList::LoadWords(const char* text)
{
    return TKeyWordList::LoadWords(text);
}

bool TRemarkList::HasWord(std::string_view word) const
{
    return TKeyWordList::HasWord(word);
}

}  // namespace EdtLists
