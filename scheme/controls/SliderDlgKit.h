#pragma once
// What the property dialogs of the slider, the switch slider and the knob share: the
// gradient header, the pages, the glyph page (background colour, transparency, the frame
// strip with its count, state table and frame browser), the "Управление" page with the
// disable condition, the "Переменная" page with the tag picker, the hint, offset, focus
// and range rows, colour and font buttons, and "Да" / "Отмена" / "Помощь"; besides, the
// pages the slider and the switch slider share (TLinearDialog) and the step group and
// scale controls the slider and the knob share. Each dialog works on a copy of the
// property set and adds only its own controls, which Collect copies back into the copy.
//
// "Да" checks the condition first: a condition with an error asks whether to take it
// anyway and keeps the dialog open on "Нет".
#include <QDialog>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "core/HostUi.h"
#include "kit/dialogs/ColorButton.h"
#include "platform/canvas/Canvas.h"
#include "scheme/controls/SliderFamily.h"
#include "scheme/frame/dialogs/PropertyDialog.h"
#include "scheme/frame/model/VarBase.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace RMEditor {
class TRMLineEditor;
}

namespace SliderDlgKit {

inline constexpr const char* kConditionErrorText =
    "Условие блокировки элемента записаны неверно. Код ошибки %d. Принять ошибочные данные?";

// A font panel ("name size") with its button; the button opens the font dialog.
class TFontButton : public QWidget {
public:
    TFontButton(QWidget* parent, const Canvas::TFont& font);
    const Canvas::TFont& Font() const { return FFont; }
    void SetFont(const Canvas::TFont& font);
    void Click();
    QLabel* Panel;
    QPushButton* Button;

private:
    Canvas::TFont FFont;
};

// The kit's dialog with the header band and "Да"/"Отмена"/"Помощь"; its pages are form
// pages (AddFormPage).
class TPositionDialog : public PropertyDialog::TPropertyDialog {
public:
    // elementName: the element's name in the caption ("Слайдер", ...). The dialog edits
    // copy; tags gives the tag name shown.
    TPositionDialog(QWidget* owner, const char* elementName, SliderFamily::TPositionProperty& copy,
                    const VarBase::TBaseVarList& tags);

    QSpinBox* Spin(int min, int max, int value);
    QDoubleSpinBox* Decimal(double value);
    QComboBox* Choice(const std::vector<const char*>& items, int index);
    QCheckBox* Check(const char* text, bool checked);

    // Rows of the "Общие" page that all three have: "Подсказка:", "Смещение по X:" and
    // "Смещение по Y:", "Отображать фокус ввода".
    void AddHintRow(QFormLayout* page);
    void AddOffsetRows(QFormLayout* page);
    void AddFocusRow(QFormLayout* page);
    // The group "Диапазон" with the range mode box.
    void AddRangeGroup(QFormLayout* page);

    // The glyph page's controls on the page (the slider's and the knob's have all of them;
    // the switch's only the stretch box).
    void BuildGlyphPage(QFormLayout* page, bool full);
    // "Управление" and "Переменная".
    void BuildConditionAndTagPages();

    // The tag name as typed, trimmed.
    std::string TagName() const;
    std::string ConditionText() const;
    // The background picture's frames; the state index shown.
    int32_t StateIndex() const { return FStateIndex; }
    int32_t FrameCount() const { return static_cast<int32_t>(FFrames.size()); }
    QString StateText() const;
    void ShowFrame(int32_t index);
    // Takes a picture strip of count frames (what "Загрузить..." does after its questions).
    void TakePicture(const QImage& picture, int32_t count);
    void ClearPicture();
    // "Загрузить...": the picture chooser that asks the number of frames (at least 1)
    // before it closes; a cancelled chooser changes nothing.
    void LoadPictureClick();
    void DecodeClick();

    SliderFamily::TPositionProperty& Copy;
    QLineEdit* HintEdit = nullptr;
    QSpinBox* OffsetXEdit = nullptr;
    QSpinBox* OffsetYEdit = nullptr;
    QCheckBox* FocusBox = nullptr;
    QComboBox* RangeBox = nullptr;
    ColorButton::TColorButton* BackColour = nullptr;
    QCheckBox* TransparentBox = nullptr;
    QCheckBox* StretchBox = nullptr;
    QCheckBox* GliphTransparentBox = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* DecodeButton = nullptr;
    QPushButton* PrevButton = nullptr;
    QPushButton* NextButton = nullptr;
    QLabel* FrameView = nullptr;
    QLabel* StateLabel = nullptr;
    RMEditor::TRMLineEditor* ConditionEditor = nullptr;

protected:
    // "Да" checks the condition, then the family's controls and the dialog's own
    // (CollectOwn) go into the copy.
    bool Collect() final;
    virtual void CollectOwn() = 0;

private:
    void UpdateFrameButtons();
    int32_t FStateIndex = 0;
    std::vector<QImage> FFrames;
};

// The user pointer picture's group: a preview with "Загрузить..." (no count question) and
// "Очистить...". On OK the picture stored is the one the preview shows, an empty one after
// a clear.
class TPointerPicture {
public:
    TPointerPicture(TPositionDialog* dialog, QFormLayout* page, const QImage& picture);
    QImage Picture;
    QLabel* Preview;
    QPushButton* LoadButton;
    QPushButton* ClearButton;
    void Set(const QImage& picture);
};

// The dialog of the two linear controls, the slider and the switch slider: the rows of
// their "Общие" page and of their "Указатель" page with its group "Трек".
class TLinearDialog : public TPositionDialog {
public:
    TLinearDialog(QWidget* owner, const char* elementName, SliderFamily::TPositionProperty& copy,
                  SliderFamily::TLinearValues& linear, const VarBase::TBaseVarList& tags);

    // "Общие" up to its step group, which the caller adds to the page returned.
    QFormLayout* BuildGeneralPage();
    // "Указатель": the indicator colours first; the caller may add rows there, then
    // adds the rest with BuildPointerRows.
    QFormLayout* BuildPointerPage();
    void BuildPointerRows(QFormLayout* page);

    SliderFamily::TLinearValues& Linear;
    QSpinBox* EndsMarginEdit = nullptr;
    QComboBox* OrientationBox = nullptr;
    QComboBox* BorderBox = nullptr;
    QCheckBox* AutoCenterBox = nullptr;
    ColorButton::TColorButton* ActiveColour = nullptr;
    ColorButton::TColorButton* InactiveColour = nullptr;
    QSpinBox* PointerHeightEdit = nullptr;
    QSpinBox* PointerWidthEdit = nullptr;
    QComboBox* PointerStyleBox = nullptr;
    std::unique_ptr<TPointerPicture> PointerPicture;
    QComboBox* TrackStyleBox = nullptr;
    QSpinBox* TrackWidthEdit = nullptr;
    ColorButton::TColorButton* TrackColour = nullptr;

protected:
    // These controls into the copy; the type's Collect calls it first.
    void CollectLinear();
};

// The group "Управление" of the slider's and the knob's "Общие" page: the key and wheel
// steps as decimal numbers.
struct TDecimalSteps {
    // The group on the page; the caller may add rows to it.
    QFormLayout* AddStepGroup(TPositionDialog* dialog, QFormLayout* page);
    void CollectSteps(SliderFamily::TPositionProperty& set) const;

    QDoubleSpinBox* ArrowStepEdit = nullptr;
    QDoubleSpinBox* PageStepEdit = nullptr;
    QDoubleSpinBox* WheelStepEdit = nullptr;
};

// The scale controls of the slider's and the knob's dialogs. Each dialog lays them out
// on its own pages; the tick style boxes are the slider's alone.
struct TScaleControls {
    // The group "Основные деления": colour, style (with styles), count, length, margin, show.
    void AddMajorTicks(TPositionDialog* dialog, QFormLayout* page, const SliderFamily::TScaleValues& scale,
                       bool styles);
    // Rows of the minor ticks' group.
    void AddMinorColour(TPositionDialog* dialog, QFormLayout* group, const SliderFamily::TScaleValues& scale);
    void AddMinorCountAndLength(TPositionDialog* dialog, QFormLayout* group, const SliderFamily::TScaleValues& scale);
    void AddMinorAlignmentAndShow(TPositionDialog* dialog, QFormLayout* group, const SliderFamily::TScaleValues& scale);
    // The tick labels' "Стиль формата маркера:", "Кол-во знаков:" and "Отступ от шкалы:".
    void AddLabelFormat(TPositionDialog* dialog, QFormLayout* page, const SliderFamily::TScaleValues& scale);
    void CollectScale(SliderFamily::TScaleValues& scale) const;

    ColorButton::TColorButton* MajorColour = nullptr;
    QComboBox* MajorStyleBox = nullptr;
    QSpinBox* MajorCountEdit = nullptr;
    QSpinBox* MajorLengthEdit = nullptr;
    QSpinBox* TickMarginEdit = nullptr;
    QCheckBox* ShowMajorBox = nullptr;
    ColorButton::TColorButton* MinorColour = nullptr;
    QComboBox* MinorStyleBox = nullptr;
    QSpinBox* MinorCountEdit = nullptr;
    QSpinBox* MinorLengthEdit = nullptr;
    QComboBox* MinorAlignmentBox = nullptr;
    QCheckBox* ShowMinorBox = nullptr;
    TFontButton* LabelFont = nullptr;
    QComboBox* PrecisionStyleBox = nullptr;
    QSpinBox* PrecisionEdit = nullptr;
    QSpinBox* LabelMarginEdit = nullptr;
    QCheckBox* ShowLabelsBox = nullptr;
};

// The items of the tick style boxes.
inline const std::vector<const char*> kTickStyles = {"Простой", "Выпуклый", "Утопленный"};

// Runs a dialog of type TDialog on a copy of the set: on "Да" the set takes the copy's
// values and the tag list is emptied and receives the typed name (none when empty).
template <class TDialog, class TSet>
bool Execute(QWidget* owner, TSet& properties, VarBase::TBaseVarList& tags)
{
    TSet copy;
    copy.Assign(&properties);
    TDialog dialog(owner, copy, tags);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    properties.Assign(&copy);
    tags.FreeAll();
    const std::string name = dialog.TagName();
    if (!name.empty())
        tags.AddByName(name);
    return true;
}

// The items of the range mode box.
inline const std::vector<const char*> kRangeItems = {"Полный диапазон тега", "Рабочий диапазон тега",
                                                     "От 0% до 100% диапазона тега в %",
                                                     "От 0% до 100% рабочего диапазона тега в %"};

}  // namespace SliderDlgKit
