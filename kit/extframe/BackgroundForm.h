#pragma once
// The hidden form that an extension library creates when it is initialised and frees when
// it is released. It holds the look every hint of the library's dialogs and elements
// shares; nothing else of it is used.
#include <QString>
#include <QWidget>

namespace BackgroundForm {

class TBackgroundForm : public QWidget {
public:
    TBackgroundForm();
    // The hint look: fill $00C2FBFC with a black top border, margins 6 (horizontal) and
    // 12 (vertical), "MS Sans Serif" of height -11 in black.
    static QString HintStyleSheet();
};

}  // namespace BackgroundForm
