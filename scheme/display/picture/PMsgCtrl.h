#pragma once
// The message table's property dialog "Свойства табло сообщений" and the message dialog
// "Свойства сообщения...". The board's dialog works on copies of the block, the font, the
// logo, the message list and the tag list; they go back to the board only on "Да".
#include <QDialog>

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/OMsgCtrl.h"
#include "scheme/display/picture/StripEdit.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace PMsgCtrl {

inline constexpr const char* kCaption = "Свойства табло сообщений";
inline constexpr const char* kItemCaption = "Свойства сообщения...";

// One message: bounds (general format, 10 significant digits), colours and text.
class TMsgDataItemDialog : public QDialog {
public:
    TMsgDataItemDialog(QWidget* owner, const OMsgCtrl::TMsgDataItem& item);
    // A bound that does not parse keeps its previous value (with a beep); the dialog
    // closes with OK in every case.
    void accept() override;

    OMsgCtrl::TMsgDataItem Item;
    QLineEdit* LowEdit;
    QLineEdit* HighEdit;
    ColorButton::TColorButton* BackColorButton;
    ColorButton::TColorButton* FontColorButton;
    QPlainTextEdit* TextEdit;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

class TMsgControlParamDlg : public DisplayKit::TPropertyDialog {
public:
    TMsgControlParamDlg(QWidget* owner, const OMsgCtrl::TMsgTableParams& params, const Canvas::TFont& font,
                        const Bitmap::TBitmap& logo, const OMsgCtrl::TMsgDataList& messages,
                        const VarBase::TBaseVarList* tags);

    void AddClick();
    // The selected message edited; an edit whose lower bound another message already has is
    // refused and the message stays as it was.
    void EditClick();
    void DeleteClick();
    void LoadLogoClick();
    void RebuildList(int select);

    OMsgCtrl::TMsgTableParams Params;
    Canvas::TFont Font;
    Bitmap::TBitmap Logo;
    OMsgCtrl::TMsgDataList Messages;

    QRadioButton* JustifyButtons[3];
    QCheckBox* VCenterCheck;
    ColorButton::TColorButton* FillColorButton;
    QSpinBox* OffsetEdit;
    QSpinBox* TimeoutEdit;
    QLineEdit* DefaultTextEdit;
    StripEdit::TZoomPreview* LogoPreview;
    QPushButton* LoadLogoButton;
    QPushButton* ClearLogoButton;
    QCheckBox* LogoTransparentCheck;
    QCheckBox* LogoStretchCheck;
    QRadioButton* BorderButtons[6];
    ColorButton::TColorButton* BorderColorButton;
    QSpinBox* BorderWidthEdit;
    QRadioButton* ShadowButtons[5];
    ColorButton::TColorButton* ShadowColorButton;
    QSpinBox* ShadowDepthEdit;
    StripEdit::TFontRow* FontRow;
    ColorButton::TColorButton* TextShadowColorButton;
    QSpinBox* TextShadowDepthEdit;
    QListWidget* MessageList;
    QPushButton* AddButton;
    QPushButton* EditButton;
    QPushButton* DeleteButton;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
    int32_t FLastBack = 0x000080;
    int32_t FLastFont = 0xFFFFFF;
};

bool ExecuteMsgControlDialog(QWidget* owner, OMsgCtrl::TMsgTableParams& params, Canvas::TFont& font,
                             Bitmap::TBitmap& logo, OMsgCtrl::TMsgDataList& messages, VarBase::TBaseVarList* tags);

}  // namespace PMsgCtrl
