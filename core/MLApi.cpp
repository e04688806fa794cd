#include "core/MLApi.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CNApi.h"
#include "core/EVTApi.h"
#include "core/HostUi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace MLApi {

namespace {

constexpr const char* kZolmerinWords = "IF;THEN;ELSE;ENDIF;AND;OR;NOT;XOR;MOD;TRUE;FALSE;CALL;EXIT;";
constexpr const char* kZolmerinRemarks = "REM;//;";

#pragma pack(push, 1)
struct TCodeHead {
    char Magic[4];
    int32_t Size;
    int32_t Language;
    int32_t TextBytes;
    uint32_t Sum;
};
#pragma pack(pop)
static_assert(sizeof(TCodeHead) == 20);

constexpr char kMagic[4] = {'Z', 'M', 'C', '1'};

struct TCommandDef {
    const char* Name;
    const char* Usage;
    const char* Description;
};

const TCommandDef kCommands[] = {
    {"JOURNAL", "CALL JOURNAL(\"текст\")", "Записывает текст в журнал."},
    {"RAISE", "CALL RAISE(\"событие\")", "Активизирует событие проекта."},
    {"TOGGLE", "CALL TOGGLE(ТЕГ)", "Переключает тег: 1, если он равен 0, иначе 0."},
};

const TCommandDef* FindCommand(std::string_view name)
{
    for (const TCommandDef& c : kCommands)
        if (StrUtils::AnsiSameText(c.Name, name))
            return &c;
    return nullptr;
}

// The last failure on this thread, for the error display.
struct TLastError {
    int32_t Code = 0;
    int32_t Line = 0;
    int32_t Column = 0;
    std::string Detail;
};
thread_local TLastError LastError;

struct TFailure {
    int32_t Code;
    int32_t Line;
    int32_t Column;
    std::string Detail;
};

struct TExit {};

enum class TTok { End, Number, Name, String, Op };

struct TToken {
    TTok Kind = TTok::End;
    std::string Text;  // upper case for names and operators; as written for strings
    std::string Raw;   // the name as written
    double Number = 0;
    int32_t Line = 1;
    int32_t Column = 1;
};

// One pass over a program: it parses and, with Run set, executes as it goes; branches
// not taken are parsed with Run cleared, so every error of the text is found by a check.
class TMachine {
public:
    TMachine(std::string_view text, bool run, std::shared_ptr<const Project::TProjectData> project)
        : FText(text), FRun(run), FProject(std::move(project))
    {
    }

    // The number of statements.
    int32_t Program()
    {
        Next();
        int32_t count = 0;
        try {
            count = Statements(FRun);
            if (FTok.Kind != TTok::End)
                Fail(kSyntaxError, "лишний текст: " + FTok.Raw);
        } catch (const TExit&) {
        }
        return count;
    }

private:
    [[noreturn]] void Fail(int32_t code, const std::string& detail)
    {
        throw TFailure{code, FTok.Line, FTok.Column, detail};
    }

    bool IsWordChar(unsigned char c) const { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; }

    void SkipBlanksAndComments()
    {
        for (;;) {
            while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos])))
                Advance();
            if (FText.compare(FPos, 2, "//") == 0) {
                SkipLine();
                continue;
            }
            if (FPos + 3 <= FText.size() && StrUtils::SameText(FText.substr(FPos, 3), "REM") &&
                (FPos + 3 == FText.size() || !IsWordChar(FText[FPos + 3]))) {
                SkipLine();
                continue;
            }
            return;
        }
    }

    void SkipLine()
    {
        while (FPos < FText.size() && FText[FPos] != '\n' && FText[FPos] != '\r')
            Advance();
    }

    void Advance()
    {
        if (FText[FPos] == '\n') {
            ++FLine;
            FLineStart = FPos + 1;
        }
        ++FPos;
    }

    void Next()
    {
        SkipBlanksAndComments();
        FTok = TToken{};
        FTok.Line = FLine;
        FTok.Column = static_cast<int32_t>(FPos - FLineStart) + 1;
        if (FPos >= FText.size())
            return;
        const unsigned char c = FText[FPos];
        const size_t start = FPos;
        if (std::isdigit(c) ||
            (c == '.' && FPos + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos + 1])))) {
            while (FPos < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.'))
                Advance();
            if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
                size_t save = FPos;
                Advance();
                if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-'))
                    Advance();
                if (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
                    while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
                        Advance();
                } else {
                    FPos = save;
                }
            }
            FTok.Raw = std::string(FText.substr(start, FPos - start));
            // from_chars reads "." whatever the process's C locale says.
            const char* last = FTok.Raw.data() + FTok.Raw.size();
            const auto [end, error] = std::from_chars(FTok.Raw.data(), last, FTok.Number);
            if (error != std::errc() || end != last || !std::isfinite(FTok.Number))
                Fail(kSyntaxError, "неверное число " + FTok.Raw);
            FTok.Kind = TTok::Number;
            return;
        }
        if (IsWordChar(c)) {
            while (FPos < FText.size() && IsWordChar(FText[FPos]))
                Advance();
            FTok.Kind = TTok::Name;
            FTok.Raw = std::string(FText.substr(start, FPos - start));
            FTok.Text = StrUtils::AnsiUpperCase(FTok.Raw);
            return;
        }
        if (c == '"') {
            Advance();
            std::string value;
            for (;;) {
                if (FPos >= FText.size() || FText[FPos] == '\n')
                    Fail(kSyntaxError, "строка не закрыта кавычкой");
                if (FText[FPos] == '"') {
                    Advance();
                    if (FPos < FText.size() && FText[FPos] == '"') {
                        value += '"';
                        Advance();
                        continue;
                    }
                    break;
                }
                value += FText[FPos];
                Advance();
            }
            FTok.Kind = TTok::String;
            FTok.Text = FTok.Raw = value;
            return;
        }
        static const char* const kTwo[] = {"<>", "<=", ">="};
        for (const char* op : kTwo)
            if (FText.compare(FPos, 2, op) == 0) {
                Advance();
                Advance();
                FTok.Kind = TTok::Op;
                FTok.Text = FTok.Raw = op;
                return;
            }
        if (std::strchr("=<>+-*/();", c)) {
            Advance();
            FTok.Kind = TTok::Op;
            FTok.Text = FTok.Raw = std::string(1, static_cast<char>(c));
            return;
        }
        Fail(kSyntaxError, std::string("недопустимый символ ") + static_cast<char>(c));
    }

    bool IsOp(const char* op) const { return FTok.Kind == TTok::Op && FTok.Text == op; }
    bool IsWord(const char* word) const { return FTok.Kind == TTok::Name && FTok.Text == word; }
    void Expect(const char* op)
    {
        if (!IsOp(op))
            Fail(kSyntaxError, std::string("ожидается ") + op);
        Next();
    }

    static bool IsKeyword(const std::string& upper)
    {
        static const char* const kWords[] = {"IF",  "THEN", "ELSE", "ENDIF", "AND",  "OR",  "NOT",
                                             "XOR", "MOD",  "TRUE", "FALSE", "CALL", "EXIT"};
        for (const char* w : kWords)
            if (upper == w)
                return true;
        return false;
    }

    size_t TagIndex(const std::string& name)
    {
        if (!FProject)
            Fail(kNoProject, "проект не загружен");
        auto index = FProject->IndexOfName(name);
        if (!index)
            Fail(kUnknownTag, "неизвестный тег " + name);
        return *index;
    }

    // Statements up to ELSE, ENDIF or the end.
    int32_t Statements(bool run)
    {
        int32_t count = 0;
        for (;;) {
            while (IsOp(";"))
                Next();
            if (FTok.Kind == TTok::End || IsWord("ELSE") || IsWord("ENDIF"))
                return count;
            Statement(run);
            ++count;
        }
    }

    void Statement(bool run)
    {
        if (IsWord("IF")) {
            Next();
            const bool cond = Expression(run) != 0;
            if (!IsWord("THEN"))
                Fail(kSyntaxError, "ожидается THEN");
            Next();
            Statements(run && cond);
            if (IsWord("ELSE")) {
                Next();
                Statements(run && !cond);
            }
            if (!IsWord("ENDIF"))
                Fail(kSyntaxError, "ожидается ENDIF");
            Next();
            return;
        }
        if (IsWord("CALL")) {
            Next();
            if (FTok.Kind != TTok::Name || IsKeyword(FTok.Text))
                Fail(kSyntaxError, "ожидается имя макрокоманды");
            const TCommandDef* command = FindCommand(FTok.Text);
            if (!command)
                Fail(kUnknownCommand, "неизвестная макрокоманда " + FTok.Raw);
            Next();
            std::string argument;
            if (IsOp("(")) {
                Next();
                if (FTok.Kind != TTok::String && FTok.Kind != TTok::Name && FTok.Kind != TTok::Number)
                    Fail(kSyntaxError, "ожидается аргумент");
                argument = FTok.Raw;
                Next();
                Expect(")");
            }
            CheckArgument(*command, argument);
            if (run)
                RunCommand(*command, argument);
            return;
        }
        if (IsWord("EXIT")) {
            Next();
            if (run)
                throw TExit{};
            return;
        }
        if (FTok.Kind == TTok::Name && !IsKeyword(FTok.Text)) {
            const std::string name = FTok.Raw;
            const size_t index = TagIndex(name);
            Next();
            Expect("=");
            const double value = Expression(run);
            if (run) {
                std::string error;
                if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38)
                    Fail(kSyntaxError, "значение вне диапазона");
                if (!Project::SetValue(FProject->Tags[index].Name, static_cast<float>(value), &error))
                    Fail(kCommandFailed, error);
            }
            return;
        }
        Fail(kSyntaxError, "ожидается оператор");
    }

    void CheckArgument(const TCommandDef& command, const std::string& argument)
    {
        if (argument.empty())
            Fail(kSyntaxError, std::string("макрокоманде ") + command.Name + " нужен аргумент");
        if (std::string_view(command.Name) == "TOGGLE")
            TagIndex(argument);
    }

public:
    void RunCommand(const TCommandDef& command, const std::string& argument)
    {
        const std::string_view name = command.Name;
        if (name == "JOURNAL") {
            CoreRecords::TLogItem item;
            std::memset(&item, 0, sizeof item);
            FixedText::WriteZ(item.Source, "ML");
            FixedText::WriteZ(item.Text, argument);
            const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
            item.Time = stamp.Time;
            item.Date = stamp.Date;
            LLAddLogItem(-1, item);
        } else if (name == "RAISE") {
            const int32_t rc = EVTRaiseEvent(Cp1251::FromUtf8(argument).c_str());
            if (rc != 0)
                Fail(kCommandFailed, EVTApi::ErrorText(rc) + " " + argument);
        } else if (name == "TOGGLE") {
            const size_t index = TagIndex(argument);
            float value = 0;
            CNApi::GetByName(FProject->Tags[index].Name.c_str(), &value, nullptr);
            std::string error;
            if (!Project::SetValue(FProject->Tags[index].Name, value == 0 ? 1.0f : 0.0f, &error))
                Fail(kCommandFailed, error);
        }
    }

    void CheckCommand(const TCommandDef& command, const std::string& argument) { CheckArgument(command, argument); }

private:
    double Expression(bool run) { return Or(run); }

    double Or(bool run)
    {
        double v = Xor(run);
        while (IsWord("OR")) {
            Next();
            const double r = Xor(run);
            v = (v != 0 || r != 0) ? 1 : 0;
        }
        return v;
    }
    double Xor(bool run)
    {
        double v = And(run);
        while (IsWord("XOR")) {
            Next();
            const double r = And(run);
            v = ((v != 0) != (r != 0)) ? 1 : 0;
        }
        return v;
    }
    double And(bool run)
    {
        double v = Not(run);
        while (IsWord("AND")) {
            Next();
            const double r = Not(run);
            v = (v != 0 && r != 0) ? 1 : 0;
        }
        return v;
    }
    double Not(bool run)
    {
        if (IsWord("NOT")) {
            Next();
            return Not(run) == 0 ? 1 : 0;
        }
        return Compare(run);
    }
    double Compare(bool run)
    {
        const double a = Add(run);
        static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* op : kOps)
            if (IsOp(op)) {
                Next();
                const double b = Add(run);
                const std::string_view o = op;
                if (o == "=")
                    return a == b;
                if (o == "<>")
                    return a != b;
                if (o == "<")
                    return a < b;
                if (o == ">")
                    return a > b;
                if (o == "<=")
                    return a <= b;
                return a >= b;
            }
        return a;
    }
    double Add(bool run)
    {
        double v = Mul(run);
        while (IsOp("+") || IsOp("-")) {
            const bool plus = IsOp("+");
            Next();
            const double r = Mul(run);
            v = plus ? v + r : v - r;
        }
        return v;
    }
    double Mul(bool run)
    {
        double v = Unary(run);
        while (IsOp("*") || IsOp("/") || IsWord("MOD")) {
            const std::string op = FTok.Text;
            Next();
            const double r = Unary(run);
            if (op == "*") {
                v *= r;
            } else if (run && r == 0) {
                Fail(kDivisionByZero, "деление на ноль");
            } else if (r == 0) {
                v = 0;
            } else if (op == "/") {
                v /= r;
            } else {
                v = std::fmod(v, r);
            }
        }
        return v;
    }
    double Unary(bool run)
    {
        if (IsOp("-")) {
            Next();
            return -Unary(run);
        }
        if (IsOp("+")) {
            Next();
            return Unary(run);
        }
        return Primary(run);
    }
    double Primary(bool run)
    {
        if (IsOp("(")) {
            if (++FDepth > 200)
                Fail(kSyntaxError, "слишком глубокая вложенность");
            Next();
            const double v = Expression(run);
            Expect(")");
            --FDepth;
            return v;
        }
        if (FTok.Kind == TTok::Number) {
            const double v = FTok.Number;
            Next();
            return v;
        }
        if (IsWord("TRUE") || IsWord("FALSE")) {
            const double v = IsWord("TRUE") ? 1 : 0;
            Next();
            return v;
        }
        if (FTok.Kind == TTok::Name && !IsKeyword(FTok.Text)) {
            const size_t index = TagIndex(FTok.Raw);
            Next();
            float value = 0;
            if (run)
                CNApi::GetByName(FProject->Tags[index].Name.c_str(), &value, nullptr);
            return value;
        }
        Fail(kSyntaxError, "ожидается значение");
    }

    std::string_view FText;
    bool FRun;
    std::shared_ptr<const Project::TProjectData> FProject;
    size_t FPos = 0;
    size_t FLineStart = 0;
    int32_t FLine = 1;
    int32_t FDepth = 0;
    TToken FTok;
};

void Remember(const TFailure& f)
{
    LastError = TLastError{f.Code, f.Line, f.Column, f.Detail};
}

// Parses (and with run set executes) a UTF-8 program; the statement count or an error.
int32_t Process(const std::string& utf8, bool run, int32_t* statements)
{
    if (utf8.size() > kMaxText) {
        Remember(TFailure{kTooLong, 0, 0, ""});
        return kTooLong;
    }
    try {
        TMachine machine(utf8, run, Project::Current());
        const int32_t n = machine.Program();
        if (statements)
            *statements = n;
        return kOk;
    } catch (const TFailure& f) {
        Remember(f);
        return f.Code;
    }
}

uint32_t Sum(const char* bytes, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<unsigned char>(bytes[i]);
    return s;
}

std::string CodeText(const void* code)
{
    const auto* head = static_cast<const TCodeHead*>(code);
    return std::string(reinterpret_cast<const char*>(head + 1), static_cast<size_t>(head->TextBytes) - 1);
}

// The head checks that need no outside size: magic, language and sizes that agree.
int32_t CheckHead(int32_t language, const void* code)
{
    if (language != kZolmerin)
        return kUnknownLanguage;
    if (!code)
        return kBadArgument;
    TCodeHead head;
    std::memcpy(&head, code, sizeof head);
    if (std::memcmp(head.Magic, kMagic, 4) != 0 || head.Language != kZolmerin || head.TextBytes < 2 ||
        static_cast<size_t>(head.TextBytes) > kMaxText + 1 ||
        head.Size != static_cast<int32_t>(sizeof head) + head.TextBytes)
        return kDamagedCode;
    return kOk;
}

std::optional<std::string> RunCommandPicker(const std::string& current, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QString::fromUtf8("Выбор макрокоманды"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const TCommandDef& c : kCommands) {
        auto* item = new QListWidgetItem(QString::fromUtf8(c.Name), list);
        item->setToolTip(QString::fromUtf8(c.Description));
        if (StrUtils::AnsiSameText(c.Name, current))
            list->setCurrentItem(item);
    }
    auto* argument = new QLineEdit(&dialog);
    argument->setPlaceholderText(QString::fromUtf8("Аргумент"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(list);
    layout->addWidget(argument);
    layout->addWidget(buttons);
    if (!HostUi::Ui().RunDialog(dialog) || !list->currentItem())
        return std::nullopt;
    std::string answer = list->currentItem()->text().toStdString();
    if (!argument->text().isEmpty())
        answer += "(" + argument->text().toStdString() + ")";
    return answer;
}

void FillInfo(const TCommandDef& c, TMacroCommandInfo& info)
{
    std::memset(&info, 0, sizeof info);
    FixedText::WriteZ(info.Name, c.Name);
    FixedText::WriteZ(info.Usage, c.Usage);
    FixedText::WriteZ(info.Description, c.Description);
}

}  // namespace

std::string ErrorText(int32_t code)
{
    switch (code) {
    case kOk:
        return "Успешное выполнение операции.";
    case kUnknownLanguage:
        return "Язык не поддерживается библиотекой.";
    case kBadArgument:
        return "Ошибка в параметрах вызова макробиблиотеки.";
    case kSyntaxError:
        return "Синтаксическая ошибка.";
    case kUnknownTag:
        return "Неизвестный тег.";
    case kUnknownCommand:
        return "Неизвестная макрокоманда.";
    case kDivisionByZero:
        return "Деление на ноль.";
    case kDamagedCode:
        return "Код повреждён.";
    case kNoProject:
        return "Проект не загружен.";
    case kCommandFailed:
        return "Ошибка выполнения макрокоманды.";
    case kTooLong:
        return "Слишком длинный текст программы.";
    default:
        return "Код ошибки не зарегистрирован в системе";
    }
}

int32_t CheckCode(int32_t language, const void* tail, int64_t size)
{
    if (!tail || size < static_cast<int64_t>(sizeof(TCodeHead)))
        return kDamagedCode;
    const int32_t rc = CheckHead(language, tail);
    if (rc != kOk)
        return rc;
    const auto* head = static_cast<const TCodeHead*>(tail);
    if (head->Size != size)
        return kDamagedCode;
    const char* text = reinterpret_cast<const char*>(head + 1);
    if (text[head->TextBytes - 1] != 0 || strnlen(text, head->TextBytes) != static_cast<size_t>(head->TextBytes - 1) ||
        Sum(text, head->TextBytes - 1) != head->Sum)
        return kDamagedCode;
    return kOk;
}

std::string KeyWordText(int32_t language)
{
    if (language != kZolmerin)
        return {};
    return std::string(kZolmerinWords) + "|" + kZolmerinRemarks;
}

}  // namespace MLApi

extern "C" {

int32_t MLGetLangKeyWordBufSize(int32_t language)
{
    std::string text = MLApi::KeyWordText(language);
    return text.empty() ? 0 : static_cast<int32_t>(Cp1251::FromUtf8(text).size() + 1);
}

int32_t MLGetKeyWordBuffer(int32_t language, char* buffer)
{
    if (buffer == nullptr)
        return MLApi::kBadArgument;
    std::string text = MLApi::KeyWordText(language);
    if (text.empty())
        return MLApi::kUnknownLanguage;
    std::string bytes = Cp1251::FromUtf8(text);
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return MLApi::kOk;
}
}

extern "C" {

int32_t MLGetMacroCodeSize(int32_t language, const char* text)
{
    if (language != MLApi::kZolmerin)
        return MLApi::kUnknownLanguage;
    if (!text)
        return MLApi::kBadArgument;
    const size_t bytes = strnlen(text, MLApi::kMaxText + 1);
    if (bytes > MLApi::kMaxText)
        return MLApi::kTooLong;
    int32_t statements = 0;
    const int32_t rc = MLApi::Process(Cp1251::ToUtf8(std::string_view(text, bytes)), false, &statements);
    if (rc != MLApi::kOk)
        return rc;
    if (statements == 0)
        return 0;
    return static_cast<int32_t>(sizeof(MLApi::TCodeHead) + bytes + 1);
}

int32_t MLMacroCodeCompile(int32_t language, const char* text, void* code)
{
    if (!code)
        return MLApi::kBadArgument;
    const int32_t size = MLGetMacroCodeSize(language, text);
    if (size < 0)
        return size;
    if (size == 0)
        return MLApi::kSyntaxError;
    const size_t bytes = size - sizeof(MLApi::TCodeHead) - 1;
    MLApi::TCodeHead head;
    std::memcpy(head.Magic, MLApi::kMagic, 4);
    head.Size = size;
    head.Language = language;
    head.TextBytes = static_cast<int32_t>(bytes + 1);
    head.Sum = MLApi::Sum(text, bytes);
    auto* out = static_cast<char*>(code);
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + sizeof head, text, bytes);
    out[sizeof head + bytes] = 0;
    return MLApi::kOk;
}

int32_t MLGetMacroCodeTextLength(int32_t language, const void* code)
{
    const int32_t rc = MLApi::CheckHead(language, code);
    if (rc != MLApi::kOk)
        return rc;
    return static_cast<const MLApi::TCodeHead*>(code)->TextBytes;
}

int32_t MLGetMacroCodeText(int32_t language, const void* code, char* buffer)
{
    if (!buffer)
        return MLApi::kBadArgument;
    const int32_t rc = MLApi::CheckHead(language, code);
    if (rc != MLApi::kOk)
        return rc;
    const auto* head = static_cast<const MLApi::TCodeHead*>(code);
    std::memcpy(buffer, head + 1, head->TextBytes - 1);
    buffer[head->TextBytes - 1] = 0;
    return MLApi::kOk;
}

int32_t MLRunMacroCode(int32_t language, const void* code, int32_t size)
{
    int32_t rc = MLApi::CheckCode(language, code, size);
    if (rc != MLApi::kOk) {
        MLApi::Remember(MLApi::TFailure{rc, 0, 0, ""});
        return rc;
    }
    return MLApi::Process(Cp1251::ToUtf8(MLApi::CodeText(code)), true, nullptr);
}

int32_t MLRun(MLApi::TMacroCommandHead command, uint8_t)
{
    if (command.Language != MLApi::kZolmerin)
        return MLApi::kUnknownLanguage;
    const std::string name = FixedText::ReadZ(command.Name);
    const std::string argument = FixedText::ReadZ(command.Argument);
    const MLApi::TCommandDef* def = MLApi::FindCommand(name);
    if (!def) {
        MLApi::Remember(MLApi::TFailure{MLApi::kUnknownCommand, 0, 0, name});
        return MLApi::kUnknownCommand;
    }
    try {
        MLApi::TMachine machine("", true, Project::Current());
        machine.CheckCommand(*def, argument);
        machine.RunCommand(*def, argument);
    } catch (const MLApi::TFailure& f) {
        MLApi::Remember(f);
        return f.Code;
    }
    return MLApi::kOk;
}

int32_t MLGetMacroErrorStr(int32_t, int32_t code, MLApi::TMacroError* error)
{
    if (!error)
        return MLApi::kBadArgument;
    std::memset(error, 0, sizeof *error);
    error->Code = code;
    std::string text = MLApi::ErrorText(code);
    if (code != MLApi::kOk && MLApi::LastError.Code == code) {
        error->Line = MLApi::LastError.Line;
        error->Column = MLApi::LastError.Column;
        if (!MLApi::LastError.Detail.empty())
            text += " " + MLApi::LastError.Detail;
    }
    FixedText::WriteZ(error->Text, text);
    return MLApi::kOk;
}

int32_t MLShowError(uint32_t owner, int32_t language, int32_t code)
{
    if (code == MLApi::kOk)
        return 0;
    MLApi::TMacroError error;
    MLGetMacroErrorStr(language, code, &error);
    std::string text = FixedText::ReadZ(error.Text);
    if (error.Line > 0)
        text = "Строка " + std::to_string(error.Line) + ": " + text;
    const std::string caption = Cp1251::FromUtf8("Ошибка макроязыка");
    const std::string bytes = Cp1251::FromUtf8(text);
    ErrorMessageExt(owner, caption.c_str(), bytes.c_str(), 0);
    return code;
}

int32_t MLCheckMacroCommand(int32_t language, const char* text, MLApi::TMacroError* error)
{
    int32_t rc = MLApi::kOk;
    if (language != MLApi::kZolmerin)
        rc = MLApi::kUnknownLanguage;
    else if (!text)
        rc = MLApi::kBadArgument;
    else {
        const size_t bytes = strnlen(text, MLApi::kMaxText + 1);
        rc = MLApi::Process(Cp1251::ToUtf8(std::string_view(text, bytes)), false, nullptr);
    }
    if (rc != MLApi::kOk && error)
        MLGetMacroErrorStr(language, rc, error);
    return rc;
}

int32_t MlGetMacroCommandInfo(int32_t, const char* name, MLApi::TMacroCommandInfo* info)
{
    if (!name)
        return MLApi::kBadArgument;
    const MLApi::TCommandDef* def = MLApi::FindCommand(Cp1251::ToUtf8(std::string_view(name, strnlen(name, 256))));
    if (!def)
        return MLApi::kUnknownCommand;
    if (info)
        MLApi::FillInfo(*def, *info);
    return MLApi::kOk;
}

int32_t MLSelectMacroCommand(int32_t, uint32_t owner, MLApi::TMacroCommandInfo* info, MLApi::TMacroCommand* command)
{
    if (!info)
        return MLApi::kBadArgument;
    std::string picked = FixedText::ReadZ(info->Name);
    // The picker shows over the window whose handle the caller gave.
    QWidget* parent = WidgetWindow::WidgetOf(owner);
    const bool chosen = HostUi::Ui().Pick(HostUi::TPick::Command, parent, picked, [parent](std::string& current) {
        if (QThread::currentThread() != qApp->thread())
            return false;
        const std::optional<std::string> answer = MLApi::RunCommandPicker(current, parent);
        if (answer)
            current = *answer;
        return answer.has_value();
    });
    if (!chosen)
        return 1;
    std::string name = picked, argument;
    const size_t open = name.find('(');
    if (open != std::string::npos && name.back() == ')') {
        argument = name.substr(open + 1, name.size() - open - 2);
        name.resize(open);
    }
    const MLApi::TCommandDef* def = MLApi::FindCommand(StrUtils::Trim(name));
    if (!def)
        return MLApi::kUnknownCommand;
    MLApi::FillInfo(*def, *info);
    if (command) {
        std::memset(command, 0, sizeof *command);
        command->Head.Language = MLApi::kZolmerin;
        FixedText::WriteZ(command->Head.Name, def->Name);
        FixedText::WriteZ(command->Head.Argument, argument);
    }
    return MLApi::kOk;
}

int32_t MLSrvGetVariableInfo(int32_t, MLApi::TMLVariableInfo* info)
{
    if (!info)
        return MLApi::kBadArgument;
    auto p = Project::Current();
    if (!p)
        return MLApi::kNoProject;
    const std::string name = FixedText::ReadZ(info->Name);
    const Project::TTag* tag = p->FindByName(name);
    if (!tag)
        return MLApi::kUnknownTag;
    float value = 0;
    CNApi::GetByName(tag->Name.c_str(), &value, nullptr);
    info->Source = tag->Source;
    info->Kind = tag->Type;
    info->Value = value;
    return MLApi::kOk;
}
}
