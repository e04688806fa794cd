#pragma once
// Reads the rich text of the agent's help note into a Qt text document: paragraphs,
// bold, italic, font size, characters as \'xx in code page 1251 (and \uN). Font and
// colour tables, style sheets, document information, pictures and every {\* ...} group
// are skipped; other control words are ignored.
#include <string>

class QTextDocument;
class QTextEdit;

namespace RtfView {

// Replaces the document's content with the text of rtf (bytes as they are in the file).
// A text that does not start with "{\rtf" is shown as plain code page 1251 text.
void ReadRtf(const std::string& rtf, QTextDocument& document);

// Shows the file read-only in the view; a file that cannot be read shows the line
// missingText instead, the path in place of its "%s". False in that case.
bool LoadRtfFile(const std::string& path, QTextEdit& view,
                 const std::string& missingText = "Справочный файл %s не найден.");

}  // namespace RtfView
