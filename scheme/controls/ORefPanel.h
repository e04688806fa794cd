#pragma once
// The reference panel (type 5, "транспарант"): the value of the element's tag shown as
// formatted text (optionally recomputed by a formula, or looked up in a value-to-text
// table) on a background chosen by the value tables; a changed look while the mouse is
// over it; click events; and an in-place editor whose value is written to a tag (the
// same or another) after an optional confirmation.
//
// At run time the element lives in a child window of the scheme panel, TReferancesPanel,
// which paints the element's look and hosts the editors. The settings are one ini-text
// property set of 42 keys (section "TReferancePanel").
//
// Stream form after the common record: the property set (a DTAG text block of ini text),
// then one DTAG text block written empty and ignored when read. A block the stream
// cannot hold raises Stream::EStreamError. Everything runs in the GUI thread.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/CoreRecords.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/BaseProperty.h"
#include "scheme/frame/valuetables/DLinkLst.h"

namespace ORefPanel {

constexpr int32_t kTypeCode = 5;
inline constexpr const char* kSection = "TReferancePanel";
inline constexpr const char* kEvaluationError = "EvltErr";
// The most characters the editors take.
constexpr int kEditLength = 11;

// Events of the panel: the clicks 6..13 as the element base numbers them, and 15, a value
// written.
constexpr uint8_t evValueWritten = 15;

class TReferancePanelParam : public BaseProperty::TBasePropertyClass {
public:
    TReferancePanelParam() { SetDefaults(); }

    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;

    std::string DefString;
    uint8_t BorderType;
    int32_t BorderColor;
    int32_t ExtBorderColor;
    uint16_t BorderWidth;
    uint8_t MouseEnterBorderType;
    uint16_t MouseEnterBorderWidth;
    int32_t MouseEnterBorderColor;
    int32_t MouseEnterExtBorderColor;
    bool MouseEnterLockBorder;
    bool MouseEnterAsEditor;
    bool MouseEnterIsTransparent;
    int32_t MouseEnterBkGndColor;
    int32_t MouseEnterExtBkGndColor;
    bool MouseEnterChangeBkGndAction;
    bool MouseEnterChangeBkGndIfEdit;
    uint8_t MouseEnterBkGndType;
    bool IsTransparent;
    int32_t Color;
    uint8_t Justify;  // 0 right, 1 left, 2 centre
    bool VCenter;
    uint8_t TxtDataType;  // 0 number, 1 text from DataList
    int32_t DigitsBeforPoint;
    int32_t DigitsAfterPoint;
    std::string HintString;
    bool UseStandartHint;
    std::string InvalidValue;
    std::string CheckValueTagName;
    std::string Evaluation;
    std::string EditConditions;  // lines joined by CR LF
    uint8_t EditBorderStyle;
    int32_t EditBkGndColor;
    bool EditCheckRange;
    bool EditUseWorkRange;
    bool EditUseCalculator;
    std::string TagEditName;
    bool Confirmation;
    std::string ConfirmationMessage;
    Canvas::TFont Font;
    Canvas::TFont MouseEnterFont;
    Canvas::TFont EditFont;
    DLinkLst::TDataToStrList DataList;
};

// The plain editor: digits, one comma and backspace only; Enter and Escape type nothing.
// A text that is still no number ("," or a lone "-" left of a negative start value) is
// refused when it is applied.
class TPlainEdit : public QLineEdit {
public:
    explicit TPlainEdit(QWidget* parent) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The calculator editor: any text; Enter first works out an arithmetic text ("2*3,5")
// with the formula evaluator, as a calculator's "=" does.
class TCalcEdit : public QLineEdit {
public:
    explicit TCalcEdit(QWidget* parent) : QLineEdit(parent) {}
    // The text replaced by the value of its arithmetic, when it has one.
    void Calculate();
};

// The panel's window on the scheme panel; it never erases its background.
class TReferancesPanel : public QWidget {
public:
    explicit TReferancesPanel(QWidget* parent);

    uint8_t MouseInside = 0;
    std::function<Bitmap::TBitmap(uint8_t mouseInside)> OnPaint;
    std::function<bool()> EditLocked;
    std::function<Qt::CursorShape(bool inside)> OnCursor;
    std::function<std::string()> GetEditStartText;
    std::function<bool(const std::string& text)> ApplyEditText;
    std::function<void(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)> OnMouseDown;
    // The editors' look, set by the element before they show.
    std::function<void(TPlainEdit& plain, TCalcEdit& calc, bool& useCalculator)> StyleEditors;

    void BeginEdit();
    void EndEdit();
    // Enter in an editor (a double click acts as Enter).
    void EditEnter();
    void MouseEnter();
    void MouseLeave();

    TPlainEdit* Plain;
    TCalcEdit* Calc;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FEnding = false;
    // Set while an entered text is applied: a box of the write takes the focus for a while.
    bool FApplying = false;
};

class TReferanceTable : public Element::TElement {
public:
    TReferanceTable(QWidget* owner, const Element::TElementCreateInfo& info);
    TReferanceTable(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                    const Element::TPoint& a, const Element::TPoint& b);
    ~TReferanceTable() override;

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    ColorIndex::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    void Recalculate() override;
    void DrawGrips(Canvas::TCanvas& canvas, bool selected) override;
    void DrawGroupGrips(Canvas::TCanvas& canvas) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    // The picture is one pixel wider and higher than the bounds.
    void AdjustEraseRect() override;

    std::string FormatDisplayText();
    Bitmap::TBitmap RenderLook(uint8_t mouseInside);
    Qt::CursorShape CursorForMouse(bool inside);
    std::string GetEditStartText();
    // True closes the editor. With "Confirmation" the question comes first: any answer but
    // yes closes the editor without writing. An edit tag the directory does not know keeps
    // the editor open; so does text that is no number, refused with a message. With the
    // range check a value is held to the edit tag's range (full or working) and written.
    bool ApplyEditText(const std::string& text);
    void RaiseClickEvent(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // The edit lock as it stands now (True: editing forbidden).
    bool EditLocked();

    TReferancePanelParam& Props() { return FProps; }
    TReferancesPanel* Panel() const { return FPanel; }
    const std::string& Text() const { return FText; }
    int32_t ValidityId() const { return FValidity.Id; }

private:
    void Construct();
    void ComposeLook(Canvas::TCanvas& canvas, int32_t w, int32_t h);
    bool MouseOverMarks(bool editMark);
    void DrawGripSquares(Canvas::TCanvas& canvas, bool selected, bool group);

    QPointer<TReferancesPanel> FPanel;
    TReferancePanelParam FProps;
    CondCtrl::TConditionsDecoder FEditLock;
    std::string FText;
    CoreRecords::TTagValueEntry FValidity{-1, 0, 0, 0, 0};
    uint8_t FMouseInside = 0;
};

}  // namespace ORefPanel
