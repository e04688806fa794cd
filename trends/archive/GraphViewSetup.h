#pragma once
// The design-time dialog of the archive trend window (service 0's settings): caption,
// background colour, the preset set, the Y options and the list of tags, written back as
// a new parameter text on OK. GUI thread only; modal.
#include <cstdint>
#include <string>

#include <QDialog>

#include "trends/archive/GraphViewWindow.h"
#include "trends/archive/TrendSetupParts.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace GraphViewSetup {

class TTrendViewSetupDialog : public QDialog {
public:
    TTrendViewSetupDialog(QWidget* owner, const std::string& paramText);

    std::string BuildText() const;
    // Adds a tag through the tag directory's picker; removes the selected row.
    void AddTag();
    void RemoveTag();
    void AddRow(const std::string& name);

    QLineEdit* CaptionEdit() const { return FCaption; }
    QTreeWidget* TagList() const { return FTags->List(); }
    QButtonGroup* RangeGroup() const { return FRange; }

private:
    Canvas::TColor FColour = GraphViewWindow::kDefaultColor;
    QLineEdit* FCaption = nullptr;
    QButtonGroup* FRange = nullptr;
    QCheckBox* FAutomatic = nullptr;
    QCheckBox* FNormalize = nullptr;
    TrendSetupParts::TTagListBox* FTags = nullptr;
};

int32_t ShowTrendViewSetupDialog(QWidget* owner, std::string& paramText);

}  // namespace GraphViewSetup
