#pragma once
// Finds captions a window cuts: labels, check boxes, radio buttons and push buttons whose
// text needs more room than the widget has, or that reach beyond their parent. Word-wrapped
// labels are checked for their height at their width. Only widgets that would show when the
// window shows are looked at.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <string>
#include <vector>

namespace ClippedTexts {

inline std::vector<std::string> Find(QWidget& window)
{
    std::vector<std::string> clipped;
    auto note = [&](QWidget* w, const QString& text, const char* why) {
        clipped.push_back(std::string(why) + ": \"" + text.toStdString() + "\" (" + w->metaObject()->className() + " " +
                          std::to_string(w->width()) + "x" + std::to_string(w->height()) + ")");
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        QString text;
        int need = 0, needHeight = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            if (label->wordWrap()) {
                needHeight = label->heightForWidth(label->width());
            } else {
                need = label->sizeHint().width();
                needHeight = label->sizeHint().height();
            }
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            text = static_cast<QAbstractButton*>(w)->text();
            if (text.isEmpty())
                continue;
            need = w->sizeHint().width();
            needHeight = w->fontMetrics().height();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
            if (text.isEmpty())
                continue;
            need = w->fontMetrics().horizontalAdvance(text) + 6;
            needHeight = w->fontMetrics().height();
        } else {
            continue;
        }
        if (need > w->width() || needHeight > w->height())
            note(w, text, "too small");
        else if (QWidget* parent = w->parentWidget();
                 parent && (w->geometry().right() >= parent->width() || w->geometry().bottom() >= parent->height()))
            note(w, text, "beyond its parent");
    }
    return clipped;
}

}  // namespace ClippedTexts
