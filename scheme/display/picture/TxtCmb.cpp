#include "scheme/display/picture/TxtCmb.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "scheme/frame/valuetables/DtaToStr.h"

namespace TxtCmb {

TBitmapTableParamDlg::TBitmapTableParamDlg(QWidget* owner, OBmpTbl::TBitmapWithLable& board,
                                           const Bitmap::TBitmap* strip)
    : TPropertyDialog(owner, kCaption, &board.Tags(), "Принять", "Отмена"),
      Params(board.Params()),
      Font(board.Font()),
      Transparent(board.Transparent())
{
    TextTable.AppendFrom(&board.TextTable());
    const OBmpTbl::TBitmapTableParams& p = Params;

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* text = AddGroup(general, " Строка по умолчанию ");
    DefaultTextEdit = new QLineEdit(QString::fromStdString(p.DefaultText), text->parentWidget());
    DefaultTextEdit->setMaxLength(255);
    text->addWidget(DefaultTextEdit);
    QVBoxLayout* h = AddGroup(general, " Выравнивание по горизонтали ");
    const char* hTexts[3] = {"Выравнивание по правому краю", "Выравнивание по левому краю", "Выравнивание по центру"};
    const char* vTexts[3] = {"Надпись сверху", "Надпись снизу", "Надпись по центру"};
    for (int i = 0; i < 3; ++i) {
        HButtons[i] = new QRadioButton(QString::fromUtf8(hTexts[i]), h->parentWidget());
        h->addWidget(HButtons[i]);
    }
    HButtons[p.HJustify <= 2 ? p.HJustify : 2]->setChecked(true);
    QVBoxLayout* v = AddGroup(general, " Положение по вертикали ");
    for (int i = 0; i < 3; ++i) {
        VButtons[i] = new QRadioButton(QString::fromUtf8(vTexts[i]), v->parentWidget());
        v->addWidget(VButtons[i]);
    }
    VButtons[p.VPosition <= 2 ? p.VPosition : 2]->setChecked(true);
    QVBoxLayout* margins = AddGroup(general, " Отступы ");
    auto* marginForm = new QFormLayout;
    HMarginEdit = DisplayKit::Spin(margins->parentWidget(), 0, 10000, p.HMargin);
    VMarginEdit = DisplayKit::Spin(margins->parentWidget(), 0, 10000, p.VMargin);
    marginForm->addRow("Отступ по горизонтали:", HMarginEdit);
    marginForm->addRow("Отступ по вертикали:", VMarginEdit);
    margins->addLayout(marginForm);

    QVBoxLayout* fontPage = AddPage("Шрифт");
    QVBoxLayout* fontGroup = AddGroup(fontPage, " Шрифт ");
    FontRow = new StripEdit::TFontRow(fontGroup->parentWidget(), Font);
    fontGroup->addWidget(FontRow);
    QVBoxLayout* shadow = AddGroup(fontPage, " Тень от шрифта ");
    FontShadowCheck = new QCheckBox("Использовать тень от шрифта", shadow->parentWidget());
    FontShadowCheck->setChecked(p.FontShadow != 0);
    shadow->addWidget(FontShadowCheck);
    auto* shadowForm = new QFormLayout;
    FontShadowDepthEdit = DisplayKit::Spin(shadow->parentWidget(), 1, 10, p.FontShadowDepth);
    FontShadowColorButton =
        new ColorButton::TColorButton(shadow->parentWidget(), ColorButton::Captioned("Изменить..."), p.FontShadowColor);
    shadowForm->addRow("Глубина тени:", FontShadowDepthEdit);
    shadowForm->addRow(FontShadowColorButton);
    shadow->addLayout(shadowForm);
    fontPage->addStretch();

    QVBoxLayout* fill = AddPage("Заливка");
    QVBoxLayout* frames = AddGroup(fill, " Элементы ");
    Strip = new StripEdit::TStripEditor(frames->parentWidget(), strip, p.FrameCount, Transparent, board.StateTable());
    Strip->DecoderButton->setText("Декодировка...");
    frames->addWidget(Strip);

    QVBoxLayout* format = AddPage("Формат");
    QVBoxLayout* type = AddGroup(format, " Тип данных ");
    DataTypeButtons[0] = new QRadioButton("Цифровые данные", type->parentWidget());
    DataTypeButtons[1] = new QRadioButton("Строковые данные", type->parentWidget());
    type->addWidget(DataTypeButtons[0]);
    type->addWidget(DataTypeButtons[1]);
    DataTypeButtons[p.DataType == 1 ? 1 : 0]->setChecked(true);
    QVBoxLayout* digits = AddGroup(format, " Цифровые данные ");
    auto* digitsForm = new QFormLayout;
    BeforeEdit = DisplayKit::Spin(digits->parentWidget(), 1, 10, p.DigitsBefore);
    AfterEdit = DisplayKit::Spin(digits->parentWidget(), 0, 10, p.DigitsAfter);
    digitsForm->addRow("Знаков до зяпятой:", BeforeEdit);
    digitsForm->addRow("Знаков после запятой:", AfterEdit);
    digits->addLayout(digitsForm);
    QVBoxLayout* texts = AddGroup(format, " Строковые данные  ");
    TextTableButton = new QPushButton("Редактировать...", texts->parentWidget());
    texts->addWidget(TextTableButton);
    format->addStretch();

    QVBoxLayout* prefixes = AddPage("Префиксы");
    QVBoxLayout* prefix = AddGroup(prefixes, " Префикс ");
    PrefixEdit = new QLineEdit(QString::fromStdString(p.Prefix), prefix->parentWidget());
    PrefixEdit->setMaxLength(40);
    prefix->addWidget(PrefixEdit);
    QVBoxLayout* suffix = AddGroup(prefixes, " Аффикс ");
    SuffixEdit = new QLineEdit(QString::fromStdString(p.Suffix), suffix->parentWidget());
    SuffixEdit->setMaxLength(40);
    suffix->addWidget(SuffixEdit);
    prefixes->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();
    AddHelpButton(PropertyDialog::THelp::Left);

    connect(FontShadowCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(DataTypeButtons[0], &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(TextTableButton, &QPushButton::clicked, this,
            [this] { DtaToStr::ExecuteTextTableEditor(this, &TextTable); });
    UpdateEnabled();
}

void TBitmapTableParamDlg::UpdateEnabled()
{
    DisplayKit::EnableWithLabel(FontShadowDepthEdit, FontShadowCheck->isChecked());
    FontShadowColorButton->setEnabled(FontShadowCheck->isChecked());
    const bool numbers = DataTypeButtons[0]->isChecked();
    BeforeEdit->setEnabled(numbers);
    AfterEdit->setEnabled(numbers);
    TextTableButton->setEnabled(!numbers);
}

bool TBitmapTableParamDlg::Collect()
{
    Params.DefaultText = DefaultTextEdit->text().toStdString();
    for (uint8_t i = 0; i < 3; ++i) {
        if (HButtons[i]->isChecked())
            Params.HJustify = i;
        if (VButtons[i]->isChecked())
            Params.VPosition = i;
    }
    Params.HMargin = static_cast<uint16_t>(HMarginEdit->value());
    Params.VMargin = static_cast<uint16_t>(VMarginEdit->value());
    Font = FontRow->Font();
    Params.FontShadow = FontShadowCheck->isChecked() ? 1 : 0;
    Params.FontShadowDepth = FontShadowDepthEdit->value();
    Params.FontShadowColor = FontShadowColorButton->Color();
    Params.FrameCount = Strip->Count;
    Transparent = Strip->TransparentCheck->isChecked();
    Params.DataType = DataTypeButtons[1]->isChecked() ? 1 : 0;
    Params.DigitsBefore = BeforeEdit->value();
    Params.DigitsAfter = AfterEdit->value();
    Params.Prefix = PrefixEdit->text().toStdString();
    Params.Suffix = SuffixEdit->text().toStdString();
    return true;
}

bool ExecuteBitmapTableDialog(QWidget* owner, OBmpTbl::TBitmapWithLable& board)
{
    const Bitmap::TBitmap* strip = board.Strip().Fetch(board.CreateInfo().Source);
    TBitmapTableParamDlg dialog(owner, board, strip);
    board.Strip().Release();
    if (!DialogKit::RunDialog(dialog))
        return false;
    board.Params() = dialog.Params;
    board.Font() = dialog.Font;
    board.Transparent() = dialog.Transparent;
    if (!dialog.Strip->Strip.Empty())
        board.Strip().SetPicture(std::make_unique<Bitmap::TBitmap>(dialog.Strip->Strip));
    board.StateTable().FreeAll();
    board.StateTable().AppendFrom(dialog.Strip->Table);
    board.TextTable().FreeAll();
    board.TextTable().AppendFrom(&dialog.TextTable);
    board.ColorTable().FreeAll();
    board.SetUseGlobalTable(true);
    PropertyDialog::CopyTagsBack(dialog, &board.Tags());
    return true;
}

}  // namespace TxtCmb
