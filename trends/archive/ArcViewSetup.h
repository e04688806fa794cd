#pragma once
// The design-time dialog of the archive viewer (service 2's settings): every key of its
// parameter text on tabs (window, tags, view and locks; position and size; chart colour
// and Y options; the table's colours and fonts), written as a complete new text on OK.
// GUI thread only; modal.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <QDialog>

#include "platform/canvas/Canvas.h"
#include "trends/archive/TrendSetupParts.h"

class QCheckBox;
class QComboBox;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace ArcViewSetup {

class TArcViewSetupDialog : public QDialog {
public:
    TArcViewSetupDialog(QWidget* owner, const std::string& paramText);

    std::string BuildText() const;
    void AddTag();
    void RemoveTag();
    // Enables the position and size edits by the centre and full-screen boxes.
    void ApplyPositionRule();

    QTreeWidget* TagList() const { return FTags->List(); }
    QCheckBox* CenterBox() const { return FCenter; }
    QCheckBox* FullScreenBox() const { return FFullScreen; }
    QSpinBox* PositionEdit(int i) const { return FPosition[i]; }  // X, Y, width, height
    QLabel* PositionLabel(int i) const { return FPositionLabel[i]; }
    // The table page's colour buttons by colour key, font samples and buttons by font key.
    QPushButton* ColourButtonOf(const std::string& key) const { return FColourButtons.at(key); }
    QLabel* Sample(const std::string& fontKey) const { return FSamples.at(fontKey); }
    QPushButton* FontButton(const std::string& fontKey) const { return FFontButtons.at(fontKey); }
    const Canvas::TFont& FontOf(const std::string& fontKey) const { return FFonts.at(fontKey); }

private:
    // The pages "Вид" and "Расположение" (under "Общие"), "График" and "Таблица", each
    // filled from the parameter text.
    void BuildViewPage(QTabWidget* common, const std::string& text);
    void BuildPlacePage(QTabWidget* common, const std::string& text);
    void BuildChartPage(QTabWidget* tabs, const std::string& text);
    void BuildTablePage(QTabWidget* tabs, const std::string& text);
    QWidget* ColourButton(const std::string& key, Canvas::TColor initial);
    QWidget* FontRow(const std::string& key, const std::string& text, const char* buttonText);
    // A sample shows its font in the font's colour on the background of its group.
    void PaintSample(const std::string& fontKey);

    QLineEdit* FCaption = nullptr;
    TrendSetupParts::TTagListBox* FTags = nullptr;
    QComboBox* FRepresentation = nullptr;
    QButtonGroup* FRange = nullptr;
    QCheckBox* FLockRequest = nullptr;
    QCheckBox* FLockRepresentation = nullptr;
    QSpinBox* FPosition[4] = {};
    QLabel* FPositionLabel[4] = {};
    QCheckBox* FCenter = nullptr;
    QCheckBox* FFullScreen = nullptr;
    QCheckBox* FLockMove = nullptr;
    QCheckBox* FAutomatic = nullptr;
    QCheckBox* FNormalize = nullptr;
    std::map<std::string, Canvas::TColor> FColours;
    std::map<std::string, Canvas::TFont> FFonts;
    std::map<std::string, QPushButton*> FColourButtons;
    std::map<std::string, QLabel*> FSamples;
    std::map<std::string, QPushButton*> FFontButtons;
};

int32_t ShowArcViewSetupDialog(QWidget* owner, std::string& paramText);

}  // namespace ArcViewSetup
