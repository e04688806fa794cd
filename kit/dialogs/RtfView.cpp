#include "kit/dialogs/RtfView.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/text/Cp1251.h"
#include "platform/text/HexDigit.h"

namespace RtfView {

namespace {

// A document without \fs is in 12 points (\fs24).
constexpr int kDefaultHalfPoints = 24;

struct TGroupState {
    bool Bold = false;
    bool Italic = false;
    int HalfPoints = kDefaultHalfPoints;
    bool Skip = false;
    int UnicodeSkip = 1;  // characters that stand for a \uN in readers without Unicode
};

// Destinations whose text is not part of the note.
bool IsSkippedDestination(const std::string& word)
{
    static const char* const names[] = {"fonttbl", "colortbl",  "stylesheet",        "info",    "pict",
                                        "header",  "footer",    "headerl",           "headerr", "footerl",
                                        "footerr", "listtable", "listoverridetable", "revtbl",  "object",
                                        "filetbl", "xmlnstbl"};
    for (const char* name : names)
        if (word == name)
            return true;
    return false;
}

class TReader {
public:
    TReader(const std::string& rtf, QTextDocument& document) : Text(rtf), Cursor(&document) {}

    void Run()
    {
        Stack.push_back(TGroupState{});
        bool firstInGroup = false;
        while (Pos < Text.size()) {
            const char c = Text[Pos];
            if (c == '{') {
                Flush();
                Stack.push_back(Stack.back());
                ++Pos;
                firstInGroup = true;
                continue;
            }
            if (c == '}') {
                Flush();
                // A stray closing brace is ignored rather than emptying the state stack.
                if (Stack.size() > 1)
                    Stack.pop_back();
                ++Pos;
                firstInGroup = false;
                continue;
            }
            if (c == '\\') {
                ControlWord(firstInGroup);
                firstInGroup = false;
                continue;
            }
            firstInGroup = false;
            ++Pos;
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            AddByte(c);
        }
        Flush();
    }

private:
    TGroupState& State() { return Stack.back(); }

    void AddByte(char byte)
    {
        if (State().Skip)
            return;
        if (PendingSkip > 0) {
            --PendingSkip;
            return;
        }
        Pending += byte;
    }

    void AddUtf8(const std::string& utf8)
    {
        if (State().Skip)
            return;
        Flush();
        Insert(utf8);
    }

    // Text is gathered in code page 1251 while the format stays the same.
    void Flush()
    {
        if (Pending.empty())
            return;
        const std::string utf8 = Cp1251::ToUtf8(Pending);
        Pending.clear();
        Insert(utf8);
    }

    void Insert(const std::string& utf8)
    {
        QTextCharFormat format;
        format.setFontWeight(State().Bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(State().Italic);
        format.setFontPointSize(State().HalfPoints / 2.0);
        Cursor.insertText(QString::fromStdString(utf8), format);
    }

    void NewParagraph()
    {
        if (State().Skip)
            return;
        Flush();
        Cursor.insertBlock();
    }

    void ControlWord(bool firstInGroup)
    {
        ++Pos;  // the backslash
        if (Pos >= Text.size())
            return;
        const char c = Text[Pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++Pos;
            ControlSymbol(c, firstInGroup);
            return;
        }
        std::string word;
        while (Pos < Text.size() && std::isalpha(static_cast<unsigned char>(Text[Pos])))
            word += Text[Pos++];
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (Pos < Text.size() && Text[Pos] == '-') {
            negative = true;
            ++Pos;
        }
        while (Pos < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Pos]))) {
            hasParam = true;
            if (param < 100000000)
                param = param * 10 + (Text[Pos] - '0');
            ++Pos;
        }
        if (negative)
            param = -param;
        if (Pos < Text.size() && Text[Pos] == ' ')
            ++Pos;
        Apply(word, hasParam, param, firstInGroup);
    }

    void ControlSymbol(char c, bool firstInGroup)
    {
        switch (c) {
        case '\'': {
            const int high = Pos < Text.size() ? HexDigit::Value(Text[Pos]) : -1;
            const int low = Pos + 1 < Text.size() ? HexDigit::Value(Text[Pos + 1]) : -1;
            if (high < 0 || low < 0)
                return;
            Pos += 2;
            AddByte(static_cast<char>(high * 16 + low));
            return;
        }
        case '*':
            if (firstInGroup) {
                Flush();
                State().Skip = true;
            }
            return;
        case '\\':
        case '{':
        case '}':
            AddByte(c);
            return;
        case '~':
            AddUtf8("\u00A0");
            return;
        case '\r':
        case '\n':
            NewParagraph();
            return;
        default:
            return;  // \- optional hyphen, \_ and the rest show nothing
        }
    }

    void Apply(const std::string& word, bool hasParam, long param, bool firstInGroup)
    {
        if (firstInGroup && IsSkippedDestination(word)) {
            Flush();
            State().Skip = true;
            return;
        }
        if (word == "par") {
            NewParagraph();
        } else if (word == "line") {
            AddUtf8("\u2028");
        } else if (word == "tab") {
            AddUtf8("\t");
        } else if (word == "b" || word == "i") {
            Flush();
            const bool on = !hasParam || param != 0;
            (word == "b" ? State().Bold : State().Italic) = on;
        } else if (word == "fs") {
            Flush();
            State().HalfPoints = hasParam && param > 0 && param <= 3276 ? static_cast<int>(param) : kDefaultHalfPoints;
        } else if (word == "plain") {
            Flush();
            State().Bold = false;
            State().Italic = false;
            State().HalfPoints = kDefaultHalfPoints;
        } else if (word == "uc") {
            State().UnicodeSkip = hasParam && param >= 0 && param < 10 ? static_cast<int>(param) : 1;
        } else if (word == "u" && hasParam) {
            const char32_t cp = static_cast<char32_t>(param < 0 ? param + 65536 : param);
            AddUtf8(QString(QChar(static_cast<char16_t>(cp))).toStdString());
            if (!State().Skip)
                PendingSkip = State().UnicodeSkip;
        }
    }

    const std::string& Text;
    size_t Pos = 0;
    QTextCursor Cursor;
    std::vector<TGroupState> Stack;
    std::string Pending;
    int PendingSkip = 0;
};

}  // namespace

void ReadRtf(const std::string& rtf, QTextDocument& document)
{
    document.clear();
    if (rtf.compare(0, 5, "{\\rtf") != 0) {
        document.setPlainText(QString::fromStdString(Cp1251::ToUtf8(rtf)));
        return;
    }
    TReader(rtf, document).Run();
}

bool LoadRtfFile(const std::string& path, QTextEdit& view, const std::string& missingText)
{
    view.setReadOnly(true);
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec))
        in.open(path, std::ios::binary);
    std::stringstream bytes;
    if (in.is_open())
        bytes << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        std::string line = missingText;
        if (const size_t at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, path);
        view.setPlainText(QString::fromStdString(line));
        return false;
    }
    ReadRtf(bytes.str(), *view.document());
    return true;
}

}  // namespace RtfView
