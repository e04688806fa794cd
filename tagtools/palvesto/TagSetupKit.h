#pragma once
// Small pieces that Palvesto's and Quenfold's settings dialogs share: a font panel with its
// "..." button, a read-only tag name with the directory's picker and the tag's information
// text. GUI thread only.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>

#include "platform/canvas/Canvas.h"

namespace TagSetupKit {

// The tag's information text: its description in the tag directory; empty for a name
// the directory does not know.
std::string TagInfo(const std::string& name);

// Opens the tag directory's picker over owner with the current name; the chosen name, or
// nullopt when nothing was chosen.
std::optional<std::string> PickTag(QWidget* owner, const std::string& current);

// A panel that shows a font (in the font itself and its colour: its name and size in
// points) and a "..." button that opens the kit's font pick, colour included.
class TFontPanel : public QWidget {
public:
    explicit TFontPanel(QWidget* parent);
    const std::optional<Canvas::TFont>& Font() const { return FFont; }
    void SetFont(const std::optional<Canvas::TFont>& font);
    QLabel* View() const { return FView; }
    QPushButton* Button() const { return FButton; }

private:
    std::optional<Canvas::TFont> FFont;
    QLabel* FView;
    QPushButton* FButton;
};

// A read-only tag name, the picker button "..." and the tag's information text below.
class TTagField : public QWidget {
public:
    explicit TTagField(QWidget* parent);
    std::string Name() const;
    void SetName(const std::string& name);
    QLineEdit* Edit() const { return FEdit; }
    QPushButton* Button() const { return FButton; }
    QLabel* Info() const { return FInfo; }
    std::function<void()> OnChange;

private:
    QLineEdit* FEdit;
    QPushButton* FButton;
    QLabel* FInfo;
};

}  // namespace TagSetupKit
