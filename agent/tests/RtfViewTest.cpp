#include "kit/dialogs/RtfView.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <fstream>
#include <sstream>

#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

// The document as text: runs as "(flags size)text", flags "b", "i", "bi" or "-",
// paragraphs separated by "/".
std::string Describe(const QTextDocument& document)
{
    std::string out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out += "/";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            std::string flags;
            if (format.fontWeight() >= QFont::Bold)
                flags += "b";
            if (format.fontItalic())
                flags += "i";
            if (flags.empty())
                flags = "-";
            out += "(" + flags + std::to_string(static_cast<int>(format.fontPointSize())) + ")" +
                   fragment.text().toStdString();
        }
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(RtfView, ReadsTheNoteSubset)
{
    struct TRow {
        const char* Name;
        std::string Rtf;
        std::string Expected;
    };
    const TRow rows[] = {
        {"plain text in 12 points", R"({\rtf1 Hello})", "(-12)Hello"},
        {"bold and italic on and off", R"({\rtf1 a\b b\i c\b0 d\i0 e})", "(-12)a(b12)b(bi12)c(i12)d(-12)e"},
        {"font size in half points, restored by the group", R"({\rtf1\fs20 small {\fs36 big} back})",
         "(-10)small (-18)big(-10) back"},
        {"group restores bold", R"({\rtf1{\b bold}plain})", "(b12)bold(-12)plain"},
        {"\\plain resets the character format", R"({\rtf1\b\i\fs30 x\plain y})", "(bi15)x(-12)y"},
        {"characters in code page 1251", R"({\rtf1 \'cf\'f0\'e8\'e2\'e5\'f2 \'b8\'c0})", "(-12)Привет ёА"},
        {"paragraphs", R"({\rtf1 one\par two\par})", "(-12)one/(-12)two/"},
        {"font, colour, info and starred groups skipped",
         R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl ;\red0\green0\blue128;}{\*\generator Gen 1;})"
         R"({\info{\title T}}{\stylesheet{\s0 Normal;}}Text})",
         "(-12)Text"},
        {"escaped symbols", R"({\rtf1 a\\b\{c\}})", "(-12)a\\b{c}"},
        {"line ends in the file are not text", "{\\rtf1 a\r\nb\nc}", "(-12)abc"},
        {"unicode character with its fallback skipped", R"({\rtf1\uc1 \u1071?x})", "(-12)Яx"},
        {"control word ends at its space, a second space is text", R"({\rtf1\b  x})", "(b12) x"},
        {"unknown control words ignored", R"({\rtf1\viewkind4\lang1049 \pard ok})", "(-12)ok"},
        {"stray closing brace ignored", R"({\rtf1 a}}b)", "(-12)ab"},
        {"escape cut off at the end of the text", R"({\rtf1 a\')", "(-12)a"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QTextDocument document;
        RtfView::ReadRtf(row.Rtf, document);
        EXPECT_EQ(Describe(document), row.Expected);
    }
}

TEST(RtfView, TextThatIsNotRtfIsShownAsPlain1251Text)
{
    QTextDocument document;
    RtfView::ReadRtf("plain \xcf\xf0\xe8", document);
    EXPECT_EQ(document.toPlainText().toStdString(), "plain При");
}

TEST(RtfView, ShippedNote)
{
    const std::string path = TestPaths::Source("/agent/Pelistor.rtf");
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    // The note is written in 7-bit RTF: every Russian letter is an escape.
    for (unsigned char c : bytes)
        ASSERT_LT(c, 0x80);
    // The demo project's agent folder carries the same note.
    EXPECT_EQ(ReadFile(TestPaths::Source("/demo/Agent/Pelistor.rtf")), bytes);

    QTextEdit view;
    ASSERT_TRUE(RtfView::LoadRtfFile(path, view));
    EXPECT_TRUE(view.isReadOnly());
    const QTextDocument& document = *view.document();
    const QTextBlock title = document.begin();
    EXPECT_EQ(title.text().toStdString(), "Агент MODBUS-TCP");
    EXPECT_EQ(title.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(title.begin().fragment().charFormat().fontPointSize(), 14);
    const std::string text = document.toPlainText().toStdString();
    for (const char* heading : {"Общие", "Дополнительно", "Теги (Инфо)", "«Отвечать на любой адрес»"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    // Nothing of the tables or the markup reaches the view.
    for (const char* markup : {"Arial", "Kovaltrima;", "\\", "{", "}"})
        EXPECT_EQ(text.find(markup), std::string::npos) << markup;
}

TEST(RtfView, MissingFileShowsTheLine)
{
    TempDir::TTempDir dir;
    for (const std::string& path : {dir.Root + "Pelistor.rtf", dir.Root}) {
        SCOPED_TRACE(path);
        QTextEdit view;
        EXPECT_FALSE(RtfView::LoadRtfFile(path, view));
        EXPECT_EQ(view.toPlainText().toStdString(), "Справочный файл " + path + " не найден.");
        EXPECT_TRUE(view.isReadOnly());
    }
    // A caller's own line: the path stands where its %s is.
    QTextEdit view;
    EXPECT_FALSE(RtfView::LoadRtfFile(dir.Root + "Brisvane.rtf", view, "Файл документации %s не найден."));
    EXPECT_EQ(view.toPlainText().toStdString(), "Файл документации " + dir.Root + "Brisvane.rtf не найден.");
}
