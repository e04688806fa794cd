#pragma once
// The hot spot's editor "Установка точек заливки": the fill points picked on the
// background picture under the element (zoom in whole steps, the picture point under the
// mouse, a preview with every region filled), the default colour, the protected switch,
// the value-to-brush table, the restricted colours and the tag. It works on copies that
// go back to the element only on "Да".
#include <vector>

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/OHotSpot.h"
#include "scheme/display/picture/StripEdit.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace HotEdit {

inline constexpr const char* kCaption = "Установка точек заливки";

class THotSpotEditor : public DisplayKit::TPropertyDialog {
public:
    THotSpotEditor(QWidget* owner, const VarBase::TBaseVarList* tags);
    void LoadParams(const Bitmap::TBitmap& picture, const std::vector<Element::TPoint>& points,
                    const ValueToBrushEditor::TBrushStateList& brushes, int32_t defaultColor,
                    const ColorDlg::TColorList& colors, bool isProtected);

    // A point of the picture, as a click on the preview adds it.
    void AddPoint(const Element::TPoint& p);
    void DeleteClick();
    void ZoomIn();
    void ZoomOut();
    void RedrawPreview();

    Bitmap::TBitmap Picture;
    std::vector<Element::TPoint> Points;
    ValueToBrushEditor::TBrushStateList Brushes;
    ColorDlg::TColorList Colors;
    int32_t DefaultColor = 0;

    StripEdit::TZoomPreview* Preview;
    QLabel* PositionLabel;
    QPushButton* ZoomInButton;
    QPushButton* ZoomOutButton;
    QListWidget* PointList;
    QPushButton* DeleteButton;
    ColorButton::TColorButton* ColorButton;
    QCheckBox* ProtectedCheck;
    QPushButton* DecoderButton;
    QListWidget* ColorList;
    QPushButton* ColorsButton;

protected:
    bool Collect() override;

private:
    void RebuildPoints(int select);
    void RebuildColors();
};

// Runs the editor on the element; on "Да" the points, default colour (colour2), protected
// switch, restricted colours, brush table and tag take its values.
bool ExecuteHotSpotEditor(QWidget* owner, OHotSpot::THotSpot& element);

}  // namespace HotEdit
