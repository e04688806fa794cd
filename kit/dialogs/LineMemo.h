#pragma once
// A memo whose text is one line: it wraps what it shows, but takes no line break. Enter
// goes to the dialog (its default button), and a pasted or dropped text has each line
// break turned into a blank, so what the memo shows is what a one-line key can hold.
// GUI thread only.
#include <QPlainTextEdit>
#include <QString>
#include <string>

namespace LineMemo {

// The text with every line break (CR LF, CR, LF and Qt's paragraph and line separators)
// made one blank.
QString WithoutBreaks(const QString& text);

class TLineMemo : public QPlainTextEdit {
public:
    explicit TLineMemo(QWidget* parent = nullptr);
    // The memo's text without line breaks (a text set from outside may still hold some).
    std::string Text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace LineMemo
