/*
 * Edits a bitmap button's parameter block, font and picture. ExecuteButtonDialog fetches the
 * current picture and builds the dialog, whose constructor fills the widgets from copies. While
 * the dialog is open, the picture handlers change only its own Picture and the preview. Collect
 * moves the widget values into Params and Font, and ExecuteButtonDialog hands them to the caller
 * only after a confirmed run.
 */
#include "scheme/display/picture/BtnParam.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/text/FixedText.h"
#include "scheme/display/picture/BmpStrip.h"

namespace BtnParam {

TButtonParamDlg::TButtonParamDlg(QWidget* owner, const OBitBtn::TButtonParams& params, const Canvas::TFont& font,
                                 const Bitmap::TBitmap* picture)
    : TPropertyDialog(owner, kCaption, nullptr, "Принять", "Отмена"), Params(params), Font(font)
{
    // A picture that is present while UsePicture is 0 is not taken over, so the dialog then starts
    // as if there were none.
    if (picture && params.UsePicture)
        Picture = std::make_unique<Bitmap::TBitmap>(*picture);

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* caption = AddGroup(general, " Заголовок кнопки ");
    CaptionEdit = new QLineEdit(QString::fromStdString(FixedText::ReadShort(params.Caption)), caption->parentWidget());
    caption->addWidget(CaptionEdit);
    QVBoxLayout* justify = AddGroup(general, " Выравнивание заголовка ");
    const char* texts[3] = {"Выравнивать по правому краю", "Выравнивать по левому краю",
                            "Выравнивать по центру элемента"};
    for (int i = 0; i < 3; ++i) {
        JustifyButtons[i] = new QRadioButton(QString::fromUtf8(texts[i]), justify->parentWidget());
        justify->addWidget(JustifyButtons[i]);
    }
    // A stored value above 2 selects the third button: 7 gives index 2 instead of reading past the
    // array.
    JustifyButtons[params.Justify <= 2 ? params.Justify : 2]->setChecked(true);
    QVBoxLayout* more = AddGroup(general, " Дополнительно ");
    auto* form = new QFormLayout;
    DepthEdit = new QSpinBox(more->parentWidget());
    DepthEdit->setRange(1, 3);
    // QSpinBox clamps to its range, so a stored depth of 5 shows as 3, and Collect writes 3 back
    // even if the field was not touched.
    DepthEdit->setValue(params.FrameDepth);
    FillColorButton =
        new ColorButton::TColorButton(more->parentWidget(), ColorButton::Captioned("Изменить..."), params.FillColor);
    FillColorButton->AnswerDoubleClick();
    form->addRow("Глубина кнопки  (пиксели):", DepthEdit);
    form->addRow("Цвет кнопки:", FillColorButton);
    more->addLayout(form);

    QVBoxLayout* fontPage = AddPage("Шрифт");
    QVBoxLayout* fontGroup = AddGroup(fontPage, " Шрифт ");
    fontGroup->addWidget(new QLabel("Текущий шрифт:", fontGroup->parentWidget()));
    FontRow = new StripEdit::TFontRow(fontGroup->parentWidget(), font);
    fontGroup->addWidget(FontRow);
    QVBoxLayout* shadow = AddGroup(fontPage, " Тень шрифта ");
    FontShadowCheck = new QCheckBox("Тень от шрифта", shadow->parentWidget());
    FontShadowCheck->setChecked(params.FontShadow != 0);
    shadow->addWidget(FontShadowCheck);
    auto* shadowForm = new QFormLayout;
    FontShadowDepthEdit = new QSpinBox(shadow->parentWidget());
    FontShadowDepthEdit->setRange(1, 10);
    // Clamped in the same way: a stored 0 becomes 1.
    FontShadowDepthEdit->setValue(params.FontShadowDepth);
    FontShadowColorButton = new ColorButton::TColorButton(shadow->parentWidget(), ColorButton::Captioned("Изменить..."),
                                                          params.FontShadowColor);
    shadowForm->addRow("Глубина тени:", FontShadowDepthEdit);
    shadowForm->addRow("Цвет тени:", FontShadowColorButton);
    shadow->addLayout(shadowForm);
    fontPage->addStretch();

    QVBoxLayout* picturePage = AddPage("Картинка");
    UsePictureCheck = new QCheckBox("Использовать картинку", this);
    // Set before the toggled signal is connected; otherwise opening the dialog for a button with a
    // picture would run UsePictureToggled, which drops the picture and asks for a file.
    UsePictureCheck->setChecked(Picture != nullptr);
    picturePage->addWidget(UsePictureCheck);
    Preview = new StripEdit::TZoomPreview(this);
    if (Picture)
        Preview->SetPicture(Picture->Image());
    picturePage->addWidget(Preview);
    ChangePictureButton = new QPushButton("Изменить...", this);
    picturePage->addWidget(ChangePictureButton);
    picturePage->addStretch();
    AddHelpButton(PropertyDialog::THelp::Left);

    connect(FontShadowCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(UsePictureCheck, &QCheckBox::toggled, this, [this](bool on) { UsePictureToggled(on); });
    connect(ChangePictureButton, &QPushButton::clicked, this, [this] {
        const std::string file = StripEdit::ChoosePictureFile(this, kPictureTitle);
        // An empty name means nothing was chosen and passes without a message. After a failed load
        // the earlier picture stays in place.
        if (!file.empty() && !LoadPicture(file))
            StripEdit::ErrorBox(this, "Картинка не читается: " + file);
    });
    // The boxes were set before their signals were connected, so the dependent fields need this
    // first pass.
    UpdateEnabled();
}

void TButtonParamDlg::UpdateEnabled()
{
    DisplayKit::EnableWithLabel(FontShadowDepthEdit, FontShadowCheck->isChecked());
    FontShadowColorButton->setEnabled(FontShadowCheck->isChecked());
    ChangePictureButton->setEnabled(UsePictureCheck->isChecked());
}

bool TButtonParamDlg::LoadPicture(const std::string& fileName)
{
    // Read into a local bitmap first, so a file that fails to load leaves Picture and the preview
    // as they were.
    Bitmap::TBitmap picture;
    if (!BmpStrip::LoadPictureFile(fileName, picture))
        return false;
    Picture = std::make_unique<Bitmap::TBitmap>(picture);
    Preview->SetPicture(picture.Image());
    return true;
}

void TButtonParamDlg::UsePictureToggled(bool on)
{
    // Dropped in both directions: switching the box off and on again does not bring the earlier
    // picture back, and a file has to be chosen anew.
    Picture.reset();
    Preview->SetPicture(QImage());
    if (on) {
        const std::string file = StripEdit::ChoosePictureFile(this, kPictureTitle);
        if (file.empty() || !LoadPicture(file)) {
            // Without the blocker, clearing the box would emit toggled and enter this method
            // again.
            const QSignalBlocker block(UsePictureCheck);
            UsePictureCheck->setChecked(false);
        }
    }
    UpdateEnabled();
}

bool TButtonParamDlg::Collect()
{
    FixedText::WriteShort(Params.Caption, CaptionEdit->text().toStdString());
    // Radio buttons under one parent exclude each other, so at most one index is stored.
    for (uint8_t i = 0; i < 3; ++i)
        if (JustifyButtons[i]->isChecked())
            Params.Justify = i;
    Params.FrameDepth = DepthEdit->value();
    Params.FillColor = FillColorButton->Color();
    Font = FontRow->Font();
    Params.FontShadow = FontShadowCheck->isChecked() ? 1 : 0;
    Params.FontShadowDepth = FontShadowDepthEdit->value();
    Params.FontShadowColor = FontShadowColorButton->Color();
    // The flag is 1 only when the box is checked and a picture is really held. Otherwise Picture
    // is dropped too, so the flag and the picture agree when ExecuteButtonDialog stores them.
    Params.UsePicture = UsePictureCheck->isChecked() && Picture ? 1 : 0;
    if (!Params.UsePicture)
        Picture.reset();
    return true;
}

bool ExecuteButtonDialog(QWidget* owner, OBitBtn::TButtonParams& params, Canvas::TFont& font,
                         BmpStrip::TSchemePicture& picture, Stream::TStream* source)
{
    const Bitmap::TBitmap* current = picture.Fetch(source);
    TButtonParamDlg dialog(owner, params, font, current);
    // The dialog's constructor has made its own copy by now, and the fetched bitmap is not used
    // after this point.
    picture.Release();
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    font = dialog.Font;
    // A null Picture is the sign to remove the button's picture, not to keep the old one.
    if (dialog.Picture)
        picture.SetPicture(std::make_unique<Bitmap::TBitmap>(*dialog.Picture));
    else
        picture.Clear();
    return true;
}

}  // namespace BtnParam
