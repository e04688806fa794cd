#pragma once
// What the two design-time dialogs of the archive services share: the heading, the
// default range choice, the Y options, the OK and cancel buttons, and the list of tags
// shown by default with its "+" and "-" buttons, read from and written to the parameter
// text's Tags section. GUI thread only.
#include <functional>
#include <optional>
#include <string>

#include <QGroupBox>

#include "platform/canvas/Canvas.h"

class QButtonGroup;
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace TrendSetupParts {

// The heading panel above the pages of both dialogs: a picture (a small trend chart) and
// the word-wrapped text on the library's gradient strip. The picture's label is named
// "HeadingPicture", the text's "HeadingText".
QWidget* NewHeading();
// " Диапазон по умолчанию ": one radio button a preset set, ids 0..2 in `buttons`.
QGroupBox* NewRangeBox(QButtonGroup* buttons);
// The Y options of the trend chart: "Automatic Y" and "Normalization Y".
QCheckBox* NewAutomaticBox();
QCheckBox* NewNormalizeBox();
// "Да" accepts and "Отмена" rejects the dialog.
QDialogButtonBox* NewOkCancel(QDialog* dialog);
// Opens the colour dialog on `colour`; on a choice stores it and paints `swatch` with it.
void PickColour(QWidget* owner, Canvas::TColor& colour, QPushButton* swatch);
// Paints a colour button's face.
void PaintSwatch(QPushButton* swatch, Canvas::TColor colour);

// The tags a window shows by default: name and description rows, the tag directory's
// picker behind "+", the selected row removed by "-".
class TTagListBox : public QGroupBox {
public:
    // A known tag's description; nothing for a tag the directory does not know.
    using TDescribe = std::function<std::optional<std::string>(const std::string& name)>;

    // The picker behind "+": fills a zero-terminated name (code page 1251) into a 301-byte
    // buffer, true when a tag was chosen.
    using TPick = std::function<bool(char* name)>;

    TTagListBox(const QString& title, TDescribe describe, TPick pick);

    // The tags of a parameter text, the first one selected; `unknownText` describes the
    // tags the directory does not know.
    void Load(const std::string& paramText, const char* unknownText);
    void AddRow(const std::string& name, const char* unknownText);
    void AddTag();
    void RemoveTag();
    // "[Tags]" with Tag1..TagN, followed by an empty line (also without a tag).
    std::string TagsSection() const;

    QTreeWidget* List() const { return FTags; }

private:
    TDescribe FDescribe;
    TPick FPick;
    QTreeWidget* FTags = nullptr;
};

}  // namespace TrendSetupParts
