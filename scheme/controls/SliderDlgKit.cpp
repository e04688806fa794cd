#include "scheme/controls/SliderDlgKit.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/FontPick.h"
#include "platform/canvas/Bitmap.h"
#include "platform/text/StrUtils.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/YesNoDlg.h"
#include "scheme/frame/valuetables/DtaEdit.h"
#include "scheme/frame/valuetables/StateEdt.h"
#include "scheme/frame/valuetables/StripChooser.h"

namespace SliderDlgKit {

namespace {

constexpr int kMax = 10000;
constexpr int kUnbounded = std::numeric_limits<int>::max();
// The family's pictures are bitmaps.
constexpr const char* kPictureFilter = "Bitmaps (*.bmp)";

QString Tr(const char* text)
{
    return QString::fromStdString(HBremsolt::TranslateText(text));
}

// A control of the family's pages into its field of the copy; a control the dialog did not
// build leaves the field as it is.
void Take(const ColorButton::TColorButton* button, Canvas::TColor& field)
{
    if (button)
        field = button->Color();
}
void Take(const QCheckBox* box, bool& field)
{
    if (box)
        field = box->isChecked();
}
void Take(const QLineEdit* edit, std::string& field)
{
    if (edit)
        field = edit->text().toStdString();
}
void Take(const QSpinBox* edit, int32_t& field)
{
    if (edit)
        field = edit->value();
}
void Take(const QComboBox* box, uint8_t& field)
{
    if (box)
        field = static_cast<uint8_t>(box->currentIndex());
}

}  // namespace

// ---- the font button ---------------------------------------------------------------------

TFontButton::TFontButton(QWidget* parent, const Canvas::TFont& font) : QWidget(parent), FFont(font)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Panel = new QLabel(this);
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setMinimumWidth(140);
    Button = new QPushButton("...", this);
    Button->setFixedWidth(28);
    row->addWidget(Panel);
    row->addWidget(Button);
    row->addStretch();
    connect(Button, &QPushButton::clicked, this, [this] { Click(); });
    SetFont(font);
}

void TFontButton::SetFont(const Canvas::TFont& font)
{
    FFont = font;
    Panel->setText(QString::fromStdString(FontPick::Caption(font)));
}

void TFontButton::Click()
{
    Canvas::TFont f = FFont;
    if (FontPick::PickFont(this, f))
        SetFont(f);
}

// ---- the dialog ----------------------------------------------------------------------------

TPositionDialog::TPositionDialog(QWidget* owner, const char* elementName, SliderFamily::TPositionProperty& copy,
                                 const VarBase::TBaseVarList& tags)
    : PropertyDialog::TPropertyDialog(owner, Tr("Свойства элемента") + " \"" + QString::fromUtf8(elementName) + "\"...",
                                      &tags,
                                      {PropertyDialog::THeader::Band, "Да", "Отмена", PropertyDialog::THelp::Right}),
      Copy(copy)
{
    // Wide enough for all seven page tabs side by side.
    setMinimumWidth(680);
    if (copy.GliphNums < 1)
        copy.GliphNums = 1;
    FFrames = SliderFamily::CutFrames(copy.BackGroundPicture, copy.GliphNums);
}

QSpinBox* TPositionDialog::Spin(int min, int max, int value)
{
    auto* s = new QSpinBox(this);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QDoubleSpinBox* TPositionDialog::Decimal(double value)
{
    auto* s = new QDoubleSpinBox(this);
    s->setLocale(DialogKit::NumberLocale());
    s->setDecimals(3);
    s->setRange(-1e9, 1e9);
    s->setValue(value);
    return s;
}

QComboBox* TPositionDialog::Choice(const std::vector<const char*>& items, int index)
{
    auto* c = new QComboBox(this);
    for (const char* item : items)
        c->addItem(QString::fromUtf8(item));
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
    return c;
}

QCheckBox* TPositionDialog::Check(const char* text, bool checked)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), this);
    c->setChecked(checked);
    return c;
}

void TPositionDialog::AddHintRow(QFormLayout* page)
{
    HintEdit = new QLineEdit(QString::fromStdString(Copy.Hint), this);
    page->addRow(QString::fromUtf8("Подсказка:"), HintEdit);
}

void TPositionDialog::AddOffsetRows(QFormLayout* page)
{
    OffsetXEdit = Spin(-kUnbounded, kUnbounded, Copy.OffsetX);
    page->addRow(QString::fromUtf8("Смещение по X:"), OffsetXEdit);
    OffsetYEdit = Spin(-kUnbounded, kUnbounded, Copy.OffsetY);
    page->addRow(QString::fromUtf8("Смещение по Y:"), OffsetYEdit);
}

void TPositionDialog::AddFocusRow(QFormLayout* page)
{
    FocusBox = Check("Отображать фокус ввода", Copy.ShowFocusRect);
    page->addRow(FocusBox);
}

void TPositionDialog::AddRangeGroup(QFormLayout* page)
{
    QFormLayout* range = AddFormGroup(page, "Диапазон");
    RangeBox = Choice(kRangeItems, Copy.RangeMode);
    range->addRow(QString::fromUtf8("Использовать диапазон:"), RangeBox);
}

void TPositionDialog::BuildGlyphPage(QFormLayout* page, bool full)
{
    if (full) {
        BackColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Copy.BackGroundColor);
        page->addRow(QString::fromUtf8("Цвет фона:"), BackColour);
        TransparentBox = Check("Прозрачный фон", Copy.Transparent);
        page->addRow(TransparentBox);
        StretchBox = Check("Растянуть изображение", Copy.StretchBackGround);
        page->addRow(StretchBox);
        GliphTransparentBox = Check("Прозрачный глиф", Copy.GliphTransparent);
        page->addRow(GliphTransparentBox);
    } else {
        StretchBox = Check("Растянуть глиф", Copy.StretchBackGround);
        page->addRow(StretchBox);
    }
    auto* buttons = new QHBoxLayout;
    LoadButton = new QPushButton(QString::fromUtf8("Загрузить..."), this);
    ClearButton = new QPushButton(QString::fromUtf8("Очистить..."), this);
    DecodeButton = new QPushButton(QString::fromUtf8("Декодировка..."), this);
    buttons->addWidget(LoadButton);
    buttons->addWidget(ClearButton);
    buttons->addWidget(DecodeButton);
    page->addRow(buttons);
    FrameView = new QLabel(this);
    FrameView->setMinimumSize(80, 60);
    FrameView->setFrameShape(QFrame::StyledPanel);
    page->addRow(FrameView);
    auto* browser = new QHBoxLayout;
    PrevButton = new QPushButton("<", this);
    PrevButton->setToolTip(QString::fromUtf8("Показать предидущее состояние элемента"));
    NextButton = new QPushButton(">", this);
    NextButton->setToolTip(QString::fromUtf8("Показать следующее состояние элемента"));
    StateLabel = new QLabel(this);
    browser->addWidget(PrevButton);
    browser->addWidget(StateLabel);
    browser->addWidget(NextButton);
    page->addRow(browser);
    connect(LoadButton, &QPushButton::clicked, this, [this] { LoadPictureClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearPicture(); });
    connect(DecodeButton, &QPushButton::clicked, this, [this] { DecodeClick(); });
    connect(PrevButton, &QPushButton::clicked, this, [this] { ShowFrame(FStateIndex - 1); });
    connect(NextButton, &QPushButton::clicked, this, [this] { ShowFrame(FStateIndex + 1); });
    // Frame 1 is shown first.
    ShowFrame(0);
}

void TPositionDialog::BuildConditionAndTagPages()
{
    QFormLayout* control = AddFormPage("Управление");
    QFormLayout* lock = AddFormGroup(control, "Заблокировать управление если");
    ConditionEditor = new RMEditor::TRMLineEditor(this);
    ConditionEditor->SetKeyWords("or;not;and;false;true;");
    ConditionEditor->SetRemarks("rem;");
    ConditionEditor->SetText(Copy.DisabledCondition.c_str());
    ConditionEditor->setMinimumHeight(24);
    lock->addRow(ConditionEditor);

    QFormLayout* tag = AddFormPage("Переменная");
    QFormLayout* group = AddFormGroup(tag, "Управлять переменной");
    TagRow = new PropertyDialog::TTagRow(this, FirstTagName());
    TagEdit = TagRow->Edit;
    TagButton = TagRow->Button;
    group->addRow(QString::fromUtf8("Имя переменной:"), TagRow);
}

std::string TPositionDialog::TagName() const
{
    return TagRow ? TagRow->Name() : FirstTagName();
}

std::string TPositionDialog::ConditionText() const
{
    if (!ConditionEditor)
        return Copy.DisabledCondition;
    const int32_t size = ConditionEditor->GetTextSize();
    std::string buffer(static_cast<size_t>(std::max(size, 1)), '\0');
    if (!ConditionEditor->GetText(buffer.data(), static_cast<int32_t>(buffer.size())))
        return {};
    return std::string(buffer.c_str());
}

QString TPositionDialog::StateText() const
{
    if (FFrames.empty())
        return QStringLiteral("-----------------");
    QString text = Tr("Состояние %d из %d");
    for (int value : {FStateIndex + 1, FrameCount()}) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"));
        if (at >= 0)
            text.replace(at, 2, QString::number(value));
    }
    return text;
}

void TPositionDialog::ShowFrame(int32_t index)
{
    if (FFrames.empty()) {
        FStateIndex = 0;
        if (FrameView)
            FrameView->clear();
    } else {
        FStateIndex = std::clamp(index, 0, FrameCount() - 1);
        if (FrameView)
            FrameView->setPixmap(QPixmap::fromImage(FFrames[static_cast<size_t>(FStateIndex)]));
    }
    UpdateFrameButtons();
}

void TPositionDialog::UpdateFrameButtons()
{
    if (PrevButton)
        PrevButton->setEnabled(FStateIndex > 0);
    if (NextButton)
        NextButton->setEnabled(FStateIndex + 1 < FrameCount());
    if (StateLabel)
        StateLabel->setText(StateText());
}

void TPositionDialog::TakePicture(const QImage& picture, int32_t count)
{
    Copy.BackGroundPicture = picture;
    Copy.GliphNums = count < 1 ? 1 : count;
    FFrames = SliderFamily::CutFrames(picture, Copy.GliphNums);
    ShowFrame(0);
}

void TPositionDialog::ClearPicture()
{
    Copy.BackGroundPicture = QImage();
    FFrames.clear();
    ShowFrame(0);
}

void TPositionDialog::LoadPictureClick()
{
    // The number of frames is asked with the picture shown, before the chooser closes.
    const std::string title = HBremsolt::TranslateText("Загрузить изображение...");
    StripChooser::TChosenStrip chosen;
    if (!StripChooser::ChooseStrip(this, title.c_str(), chosen, 1, kPictureFilter))
        return;
    TakePicture(chosen.Picture.Image().copy(), chosen.Count);
}

void TPositionDialog::DecodeClick()
{
    StateEdt::ExecuteStateTableEditor(this, Copy.Frames(), &Copy.BkGndStateList);
}

bool TPositionDialog::Collect()
{
    const std::string condition = ConditionText();
    CondCtrl::TConditionsDecoder check;
    check.SetConditions(condition);
    if (const int32_t e = check.LastError(); e != 0) {
        std::string text = HBremsolt::TranslateText(kConditionErrorText);
        const size_t at = text.find("%d");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(e));
        if (ActnData::AskYesNo(this, text) == YesNoDlg::mrNo)
            return false;
    }
    Copy.DisabledCondition = condition;
    Take(BackColour, Copy.BackGroundColor);
    Take(TransparentBox, Copy.Transparent);
    Take(StretchBox, Copy.StretchBackGround);
    Take(GliphTransparentBox, Copy.GliphTransparent);
    Take(HintEdit, Copy.Hint);
    Take(OffsetXEdit, Copy.OffsetX);
    Take(OffsetYEdit, Copy.OffsetY);
    Take(FocusBox, Copy.ShowFocusRect);
    Take(RangeBox, Copy.RangeMode);
    CollectOwn();
    return true;
}

// ---- the user pointer picture ----------------------------------------------------------------

TPointerPicture::TPointerPicture(TPositionDialog* dialog, QFormLayout* page, const QImage& picture)
{
    QFormLayout* group = dialog->AddFormGroup(page, "Указатель пользователя");
    Preview = new QLabel(dialog);
    Preview->setMinimumSize(40, 30);
    Preview->setFrameShape(QFrame::StyledPanel);
    LoadButton = new QPushButton(QString::fromUtf8("Загрузить..."), dialog);
    ClearButton = new QPushButton(QString::fromUtf8("Очистить..."), dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(Preview);
    row->addWidget(LoadButton);
    row->addWidget(ClearButton);
    group->addRow(row);
    QObject::connect(LoadButton, &QPushButton::clicked, dialog, [this, dialog] {
        const std::string title = HBremsolt::TranslateText("Загрузить изображение...");
        const std::string file = StripChooser::ChoosePictureFile(dialog, title.c_str(), kPictureFilter);
        if (file.empty())
            return;
        try {
            Bitmap::TBitmap bitmap;
            bitmap.LoadFromFile(file);
            Set(bitmap.Image().copy());
        } catch (const std::exception&) {
            DtaEdit::ShowError(dialog, "Ошибка загрузки изображения.");
        }
    });
    QObject::connect(ClearButton, &QPushButton::clicked, dialog, [this] { Set(QImage()); });
    Set(picture);
}

void TPointerPicture::Set(const QImage& picture)
{
    Picture = picture;
    if (picture.isNull())
        Preview->clear();
    else
        Preview->setPixmap(QPixmap::fromImage(picture));
}

// ---- the linear controls' dialog ------------------------------------------------------------------

TLinearDialog::TLinearDialog(QWidget* owner, const char* elementName, SliderFamily::TPositionProperty& copy,
                             SliderFamily::TLinearValues& linear, const VarBase::TBaseVarList& tags)
    : TPositionDialog(owner, elementName, copy, tags), Linear(linear)
{
}

QFormLayout* TLinearDialog::BuildGeneralPage()
{
    QFormLayout* general = AddFormPage("Общие");
    AddHintRow(general);
    EndsMarginEdit = Spin(-kUnbounded, kUnbounded, Linear.EndsMargine);
    general->addRow(QString::fromUtf8("Отступ от края:"), EndsMarginEdit);
    AddOffsetRows(general);
    OrientationBox = Choice({"Вертикальная", "Горизонтальная"}, Linear.Orientation);
    general->addRow(QString::fromUtf8("Ориентация:"), OrientationBox);
    BorderBox = Choice({"Без бордюра", "Выпуклый", "Утопленный"}, Linear.BorderStyle);
    general->addRow(QString::fromUtf8("Стил бордюра:"), BorderBox);
    AutoCenterBox = Check("Центровать автоматически", Linear.AutoCenter);
    general->addRow(AutoCenterBox);
    AddFocusRow(general);
    return general;
}

QFormLayout* TLinearDialog::BuildPointerPage()
{
    QFormLayout* pointer = AddFormPage("Указатель");
    ActiveColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Linear.PointerIndicatorActiveColor);
    pointer->addRow(QString::fromUtf8("Активный цвет:"), ActiveColour);
    InactiveColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Linear.PointerIndicatorInactiveColor);
    pointer->addRow(QString::fromUtf8("Пассивный цвет:"), InactiveColour);
    return pointer;
}

void TLinearDialog::BuildPointerRows(QFormLayout* pointer)
{
    PointerHeightEdit = Spin(0, kMax, Linear.PointerHeight);
    pointer->addRow(QString::fromUtf8("Высота указателя:"), PointerHeightEdit);
    PointerWidthEdit = Spin(0, kMax, Linear.PointerWidth);
    pointer->addRow(QString::fromUtf8("Ширина указателя:"), PointerWidthEdit);
    PointerStyleBox = Choice({"Лампочка", "Указатель", "Прямоугольник", "Прямоугольник с индикатором",
                              "Цветной прямоугольник", "Пользовательский"},
                             Linear.PointerStyle);
    pointer->addRow(QString::fromUtf8("Тип указателя:"), PointerStyleBox);
    PointerPicture = std::make_unique<TPointerPicture>(this, pointer, Linear.PointerBitmap);
    QFormLayout* track = AddFormGroup(pointer, "Трек");
    TrackStyleBox = Choice({"Прямоугольник", "Линия", "Утопленная фаска", "Выпуклая фаска"}, Linear.TrackStyle);
    track->addRow(QString::fromUtf8("Стиль трека:"), TrackStyleBox);
    TrackWidthEdit = Spin(0, kMax, Linear.TrackWidth);
    track->addRow(QString::fromUtf8("Ширина трека:"), TrackWidthEdit);
    TrackColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Linear.TrackColor);
    track->addRow(QString::fromUtf8("Цвет трека:"), TrackColour);
}

void TLinearDialog::CollectLinear()
{
    SliderFamily::TLinearValues& s = Linear;
    s.EndsMargine = EndsMarginEdit->value();
    s.Orientation = static_cast<uint8_t>(OrientationBox->currentIndex());
    s.BorderStyle = static_cast<uint8_t>(BorderBox->currentIndex());
    s.AutoCenter = AutoCenterBox->isChecked();
    s.PointerIndicatorActiveColor = ActiveColour->Color();
    s.PointerIndicatorInactiveColor = InactiveColour->Color();
    s.PointerHeight = PointerHeightEdit->value();
    s.PointerWidth = PointerWidthEdit->value();
    s.PointerStyle = static_cast<uint8_t>(PointerStyleBox->currentIndex());
    s.PointerBitmap = PointerPicture->Picture;
    s.HasPointerBitmap = true;
    s.TrackStyle = static_cast<uint8_t>(TrackStyleBox->currentIndex());
    s.TrackWidth = TrackWidthEdit->value();
    s.TrackColor = TrackColour->Color();
}

// ---- the step group and the scale controls ------------------------------------------------------

QFormLayout* TDecimalSteps::AddStepGroup(TPositionDialog* dialog, QFormLayout* page)
{
    const SliderFamily::TPositionProperty& set = dialog->Copy;
    QFormLayout* steps = dialog->AddFormGroup(page, "Управление");
    ArrowStepEdit = dialog->Decimal(set.KeyArrowStepSize);
    steps->addRow(QString::fromUtf8("Шаг курсорных клавиш:"), ArrowStepEdit);
    PageStepEdit = dialog->Decimal(set.KeyArrowPageSize);
    steps->addRow(QString::fromUtf8("Шаг клавиш PgUp/PgDn:"), PageStepEdit);
    WheelStepEdit = dialog->Decimal(set.MouseWheelStepSize);
    steps->addRow(QString::fromUtf8("Шаг колеса мыши:"), WheelStepEdit);
    return steps;
}

void TDecimalSteps::CollectSteps(SliderFamily::TPositionProperty& set) const
{
    set.KeyArrowStepSize = ArrowStepEdit->value();
    set.KeyArrowPageSize = PageStepEdit->value();
    set.MouseWheelStepSize = WheelStepEdit->value();
}

void TScaleControls::AddMajorTicks(TPositionDialog* dialog, QFormLayout* page, const SliderFamily::TScaleValues& scale,
                                   bool styles)
{
    QFormLayout* major = dialog->AddFormGroup(page, "Основные деления");
    MajorColour = new ColorButton::TColorButton(dialog, ColorButton::Plain(), scale.TickMajorColor);
    major->addRow(QString::fromUtf8("Цвет:"), MajorColour);
    if (styles) {
        MajorStyleBox = dialog->Choice(kTickStyles, scale.TickMajorStyle);
        major->addRow(QString::fromUtf8("Стиль:"), MajorStyleBox);
    }
    MajorCountEdit = dialog->Spin(0, kMax, scale.TickMajorCount);
    major->addRow(QString::fromUtf8("Количество:"), MajorCountEdit);
    MajorLengthEdit = dialog->Spin(0, kMax, scale.TickMajorLength);
    major->addRow(QString::fromUtf8("Длина:"), MajorLengthEdit);
    TickMarginEdit = dialog->Spin(-kUnbounded, kUnbounded, scale.TickMargine);
    major->addRow(QString::fromUtf8("Отступ:"), TickMarginEdit);
    ShowMajorBox = dialog->Check("Показать", scale.ShowTickMajor);
    major->addRow(ShowMajorBox);
}

void TScaleControls::AddMinorColour(TPositionDialog* dialog, QFormLayout* group,
                                    const SliderFamily::TScaleValues& scale)
{
    MinorColour = new ColorButton::TColorButton(dialog, ColorButton::Plain(), scale.TickMinorColor);
    group->addRow(QString::fromUtf8("Цвет:"), MinorColour);
}

void TScaleControls::AddMinorCountAndLength(TPositionDialog* dialog, QFormLayout* group,
                                            const SliderFamily::TScaleValues& scale)
{
    MinorCountEdit = dialog->Spin(0, kMax, scale.TickMinorCount);
    group->addRow(QString::fromUtf8("Количество:"), MinorCountEdit);
    MinorLengthEdit = dialog->Spin(0, kMax, scale.TickMinorLength);
    group->addRow(QString::fromUtf8("Длина:"), MinorLengthEdit);
}

void TScaleControls::AddMinorAlignmentAndShow(TPositionDialog* dialog, QFormLayout* group,
                                              const SliderFamily::TScaleValues& scale)
{
    MinorAlignmentBox =
        dialog->Choice({"По внутреннему краю", "По центру", "По внешнему краю"}, scale.TickMinorAlignment);
    group->addRow(QString::fromUtf8("Выравнивание:"), MinorAlignmentBox);
    ShowMinorBox = dialog->Check("Показать", scale.ShowTickMinor);
    group->addRow(ShowMinorBox);
}

void TScaleControls::AddLabelFormat(TPositionDialog* dialog, QFormLayout* page, const SliderFamily::TScaleValues& scale)
{
    PrecisionStyleBox = dialog->Choice({"Знаковый", "Фиксированный"}, scale.PrecisionStyle);
    page->addRow(QString::fromUtf8("Стиль формата маркера:"), PrecisionStyleBox);
    PrecisionEdit = dialog->Spin(0, 16, scale.TickLabelPrecision);
    page->addRow(QString::fromUtf8("Кол-во знаков:"), PrecisionEdit);
    LabelMarginEdit = dialog->Spin(-kUnbounded, kUnbounded, scale.TickLabelMargine);
    page->addRow(QString::fromUtf8("Отступ от шкалы:"), LabelMarginEdit);
}

void TScaleControls::CollectScale(SliderFamily::TScaleValues& s) const
{
    s.TickMajorColor = MajorColour->Color();
    if (MajorStyleBox)
        s.TickMajorStyle = static_cast<uint8_t>(MajorStyleBox->currentIndex());
    s.TickMajorCount = MajorCountEdit->value();
    s.TickMajorLength = MajorLengthEdit->value();
    s.TickMargine = TickMarginEdit->value();
    s.ShowTickMajor = ShowMajorBox->isChecked();
    s.TickMinorColor = MinorColour->Color();
    if (MinorStyleBox)
        s.TickMinorStyle = static_cast<uint8_t>(MinorStyleBox->currentIndex());
    s.TickMinorCount = MinorCountEdit->value();
    s.TickMinorLength = MinorLengthEdit->value();
    s.TickMinorAlignment = static_cast<uint8_t>(MinorAlignmentBox->currentIndex());
    s.ShowTickMinor = ShowMinorBox->isChecked();
    s.TickLabelFont = LabelFont->Font();
    s.PrecisionStyle = static_cast<uint8_t>(PrecisionStyleBox->currentIndex());
    s.TickLabelPrecision = PrecisionEdit->value();
    s.TickLabelMargine = LabelMarginEdit->value();
    s.ShowTickLabel = ShowLabelsBox->isChecked();
}

}  // namespace SliderDlgKit
