#pragma once
// The text model of the code controls: the line list, the pieces one line is cut into for
// painting and measuring, and the keyword and comment-marker tables.
//
// The model holds and takes texts in code page 1251, one byte a character, so a column is
// a byte index; the controls convert from and to UTF-8 at their own interface.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/TArray.h"

namespace EdtLists {

constexpr int32_t kMaxLine = 255;
constexpr int32_t kMaxPiece = 100;
constexpr int32_t kMaxWord = 100;

// One line: a length byte and up to 255 characters.
#pragma pack(push, 1)
struct TLineBlock {
    uint8_t Length = 0;
    char Text[kMaxLine] = {};
};
#pragma pack(pop)
static_assert(sizeof(TLineBlock) == 256);

// A piece or table word: a length byte and up to 100 characters.
#pragma pack(push, 1)
struct TWordText {
    uint8_t Length = 0;
    char Text[kMaxWord] = {};
};
#pragma pack(pop)
static_assert(sizeof(TWordText) == 101);

// Font style bits of a token.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TRMWordAtribute {
    int32_t Color = 0;    // text colour
    int32_t BkColor = 0;  // background colour
    uint8_t Style = 0;    // fs* bits
};
static_assert(sizeof(TRMWordAtribute) == 12);

// What the token-attribute event of the viewer is told about a line or a piece.
struct TEditLineInfo {
    int32_t LineNumber = 0;  // 0-based
    std::string Line;        // code page 1251
    int32_t WordIndex = -1;  // -1: the line as a whole, else the 1-based piece number
    std::string Word;        // empty for the line as a whole
};

class TRMStringsList : public TArray::TBaseArray {
public:
    TRMStringsList() = default;
    ~TRMStringsList() override;

    void FreeItem(void* item) override;

    // Frees all lines, then cuts the text at every CR LF; each part is a line (cut to 255),
    // the part after the last CR LF included even when empty; an empty text gives no
    // lines. nullptr: false and no lines.
    bool SetText(const char* text);
    // Sum over the lines of (length without trailing spaces + 2), plus 1. utf8: each line
    // counts as its UTF-8 text (the editor hands its text out so); else as its bytes.
    int32_t GetTextSize(bool utf8 = false) const;
    // Zero-fills size bytes, then writes the lines without trailing spaces joined by CR LF
    // (in UTF-8 with utf8). False (with what fitted written) when a line's length + 2 takes
    // the running sum past size; false for a nil buffer.
    bool GetText(char* buffer, int32_t size, bool utf8 = false) const;
    // Inserts the lines of `lines` at (line, column), taking its items (the list is left
    // empty). The target line is split at the column (the head padded with spaces up to it),
    // the first inserted line joins the head, the others follow as new lines, and the tail
    // joins the last one. endLine/endColumn: just after the inserted text. False, with
    // nothing changed, for an empty list or a line outside the text.
    bool InsertLines(int32_t line, int32_t column, int32_t& endLine, int32_t& endColumn, TRMStringsList& lines);

    // The line's characters; empty outside the text.
    std::string Line(int32_t index) const;
    int32_t LineLength(int32_t index) const;
    // Replaces the line's text (cut to 255); false outside the text.
    bool SetLine(int32_t index, std::string_view text);
    // A new line before index (Count appends), cut to 255; ignored outside 0..Count.
    void InsertLine(int32_t index, std::string_view text);
    void AddLine(std::string_view text) { InsertLine(Count, text); }

    static TLineBlock* NewBlock(std::string_view text);
    static std::string_view View(const TLineBlock* block);

private:
    // The line as GetText writes it.
    std::string TextLine(int32_t index, bool utf8) const;
};

struct TEditWord {
    TWordText Text;
    TRMWordAtribute Atribute;
};

class TRMEditWordsList : public TArray::TBaseArray {
public:
    // Delimiters are kept (an empty text becomes a single space); pieces are always cut
    // at spaces.
    explicit TRMEditWordsList(std::string_view delimiters = " ");
    ~TRMEditWordsList() override;

    void FreeItem(void* item) override;

    // Cuts the line into pieces, each a run of non-space characters with the spaces after
    // it (a leading run of spaces is a piece of its own), each with a copy of the attribute.
    // A piece longer than 100 characters goes on in the next piece, so the pieces always
    // add up to the whole line. nullptr: false and no pieces.
    bool LoadLine(const char* line, const TRMWordAtribute& atribute);
    // The first piece whose end lies after the column, with its start column; past the end
    // of all pieces the last one; nullptr (start 0) without pieces.
    TEditWord* PieceAt(int32_t column, int32_t& start) const;

    TEditWord* Piece(int32_t index) const { return static_cast<TEditWord*>(GetItem(index)); }
    static std::string_view View(const TEditWord* word);
    const std::string& Delimiters() const { return FDelimiters; }

private:
    std::string FDelimiters;
};

// A sorted table of words of up to 100 characters, from the highest to the lowest text.
class TKeyWordList : public TArray::TSortedArray {
public:
    explicit TKeyWordList(bool caseSensitive);
    ~TKeyWordList() override;

    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    // Frees all words, then adds each non-empty part between ";" as written (no trimming),
    // upper-cased unless case-sensitive, cut to 100; a duplicate is dropped. nullptr: false.
    virtual bool LoadWords(const char* text);
    // The word without leading and trailing blanks, upper-cased unless case-sensitive and
    // cut to 100, looked up by bisection.
    virtual bool HasWord(std::string_view word) const;

    bool CaseSensitive() const { return FCaseSensitive; }
    std::string Word(int32_t index) const;

private:
    bool FCaseSensitive;
};

// The comment-marker table: the same table under a name of its own.
class TRemarkList : public TKeyWordList {
public:
    explicit TRemarkList(bool caseSensitive);
    ~TRemarkList() override;

    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    bool LoadWords(const char* text) override;
    bool HasWord(std::string_view word) const override;
};

}  // namespace EdtLists
