#pragma once
// The table element's property dialog "Свойства таблицы...": the look, a working copy of
// the rows with each row's action, and the link-control tag. Nothing reaches the element
// before OK.
#include <QComboBox>
#include <QDialog>

#include <string>

#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/VarBase.h"
#include "scheme/tables/KVGreedData.h"
#include "scheme/tables/PKVGreed.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace PKVGreedDlg {

// A colour picker: the standard, extended and system colours and a custom one.
class TColorBox : public QComboBox {
public:
    explicit TColorBox(QWidget* parent);
    Canvas::TColor SelectedColor() const;
    void SetSelectedColor(Canvas::TColor color);

private:
    void Picked(int index);
    int FLast = 0;
};

// A font shown by its name, with its "..." button.
struct TFontPanel {
    QLabel* Panel = nullptr;
    QToolButton* Button = nullptr;
    Canvas::TFont Font;
};

class TKVGreedPropertiesDialog : public QDialog {
public:
    explicit TKVGreedPropertiesDialog(QWidget* owner);
    ~TKVGreedPropertiesDialog() override;

    void LoadFrom(const PKVGreed::TKVGreedProperties* props, const KVGreedData::TGreedItemsList* rows,
                  const VarBase::TBaseVarList* tags);
    void StoreTo(PKVGreed::TKVGreedProperties* props, KVGreedData::TGreedItemsList* rows, VarBase::TBaseVarList* tags);

    void RefreshTagList();
    void UpdateButtons();
    void OnSelectActiveTag();
    void OnAddTagToDataList();
    void OnChangeTagDataItem();
    void OnDeleteActiveTag();
    void OnActionEnabled();
    void OnGetKovaltrimaTag(bool linkTag);
    void OnEditAction();
    void OnSelectFont(TFontPanel& panel);

    KVGreedData::TGreedItemsList& WorkingRows() { return FRows; }
    ActnData::TActionRecord& WorkingAction() { return FAction; }

    QTabWidget* MainPageControl;
    QTabWidget* ViewPageControl;
    QTabWidget* DataListPageControl;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;
    // Look
    QCheckBox* CaptionEnabledChkBox;
    QLineEdit* TagCaptionStrEdit;
    QLineEdit* ValueCaptionStrEdit;
    QComboBox* CaptionAligmentCmbBox;
    QSpinBox* CaptionMarginesSpinEdit;
    QComboBox* BorderStyleCmbBox;
    QCheckBox* UseFixedColChkBox;
    QSpinBox* FirstColonWidthSpinEdit;
    QSpinBox* DefRowHeightSpinEdit;
    QSpinBox* GridLineWidthSpinEdit;
    QComboBox* ScrollStyleCmbBox;
    QCheckBox* ColSizingChkBox;
    QCheckBox* FixedVertLineChkBox;
    QCheckBox* FixedHorzLineChkBox;
    QCheckBox* VertLineChkBox;
    QCheckBox* HorzLineChkBox;
    QPlainTextEdit* HintMemo;
    QCheckBox* HintDisabledChkBox;
    QComboBox* TagNameAlignmentCmbBox;
    QComboBox* TagValueAlingmentCmbBox;
    QSpinBox* MargineSpinEdit;
    TColorBox* BaseColorBox;
    TColorBox* CaptionBkGndColorBox;
    TColorBox* FixedColorBox;
    TColorBox* SelectedColorBox;
    TColorBox* NormalColorBox;
    TFontPanel BaseFont;
    TFontPanel CaptionFont;
    QLineEdit* InvalidDataEdit;
    QComboBox* ValueCellBorderCmbBox;
    // Rows
    QListWidget* ActiveTagsListBox;
    QPushButton* AddTagBitBtn;
    QPushButton* ChangeTagBitBtn;
    QPushButton* DeleteTagBitBtn;
    QLineEdit* TagNameEdit;
    QToolButton* GetKovaltrimaTagSBtn;
    QLineEdit* TagCommentEdit;
    QLineEdit* TagFormatEdit;
    QLineEdit* DelimiterEdit;
    QSpinBox* DigitalSpinEdit;
    TColorBox* TagNameTextColorBox;
    QCheckBox* TagNameStyle[4];
    TColorBox* TagValueTextColorBox;
    QCheckBox* TagValueStyle[4];
    QLineEdit* LoRangeEdit;
    QLineEdit* HiRangeEdit;
    TColorBox* LoRangeBkGndColorBox;
    TColorBox* HiRangeBkGndColorBox;
    TColorBox* LoRangeFontColorBox;
    TColorBox* HiRangeFontColorBox;
    QCheckBox* OnlyForDataColumnCheckBox;
    QCheckBox* RangeCheckEnabledChkBox;
    QCheckBox* ActionEnabledCheckBox;
    QPushButton* ActionEditorBitBtn;
    // Link
    QLabel* LinkCommentLabel;
    QLabel* LinkImage;
    QLineEdit* LinkCtrlTagNameEdit;
    QToolButton* TagLinkCtrlSButton;
    QCheckBox* InvertLinkStateChkBox;
    QCheckBox* UseInvalidDataStrChkBox;
    QCheckBox* UseDynamicColColorChkBox;
    QCheckBox* UseDynamicCaptionColorChkBox;
    TColorBox* DynamicColColorBox;
    TColorBox* DynamicColFontColorBox;
    TColorBox* DynamicCaptionColorBox;
    TColorBox* DynamicCaptionFontColorBox;

private:
    void BuildControls();
    // "Представление" with its pages "Вид" and "Оформление", "Данные" with the list and the
    // row's pages ("Общие", "Представление", "Границы", "Действия"), "Связь".
    void BuildViewPage();
    void BuildDesignPage();
    void BuildDataPage();
    void BuildTagPages();
    void BuildLinkPage();
    std::unique_ptr<KVGreedData::TGreedItem> RowFromEditors();

    KVGreedData::TGreedItemsList FRows;
    ActnData::TActionRecord FAction;
    VarBase::TBaseVarList FTags;
};

// Runs the dialog modally on copies; on "Да" the copies replace the element's values.
bool ExecuteGreedDialog(QWidget* owner, PKVGreed::TKVGreedProperties* props, KVGreedData::TGreedItemsList* rows,
                        VarBase::TBaseVarList* tags);

}  // namespace PKVGreedDlg
