#include "kit/dialogs/LineMemo.h"

#include <QKeyEvent>
#include <QMimeData>

namespace LineMemo {

QString WithoutBreaks(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar c : {QChar('\r'), QChar('\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        out.replace(c, QChar(' '));
    return out;
}

TLineMemo::TLineMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
}

std::string TLineMemo::Text() const
{
    return WithoutBreaks(toPlainText()).toStdString();
}

void TLineMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLineMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    insertPlainText(WithoutBreaks(source->text()));
}

}  // namespace LineMemo
