#include "tagtools/palvesto/ValueSetupDlg.h"
#include "core/HostUi.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <climits>

#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/LineMemo.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace ValueSetupDlg {

const char* const kCaption = "Свойства сервиса изменения тегов...";
const char* const kRangeError = "Минимальное значение контролируемого тега больше максимального.";

namespace {

QSpinBox* Spin(QWidget* parent, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    return spin;
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

TSetupDialog::TSetupDialog(QWidget* owner, const std::string& params, ValueParams::TKind kind)
    : QDialog(owner), FKind(kind)
{
    const bool analog = kind == ValueParams::TKind::Analog;
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* root = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    root->addWidget(Pages);

    BuildViewPages(analog);
    BuildAccessPage();
    BuildTagPage(analog);
    BuildControlPage();

    const DialogKit::TConfirmRow row = DialogKit::MakeConfirmRow(this);
    root->addLayout(row.Layout);
    disconnect(row.Ok, nullptr, this, nullptr);
    connect(row.Ok, &QPushButton::clicked, this, [this] { Ok(); });

    Fill(ValueParams::Read(StrUtils::Trim(params), kind, ValueParams::TSide::Settings));
    UpdateControls();
}

void TSetupDialog::BuildViewPages(bool analog)
{
    ViewPages = new QTabWidget;
    Pages->addTab(ViewPages, "Вид");
    {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        CaptionEdit = new QLineEdit(page);
        // The comment is one line of the parameter text: no line breaks.
        CommentMemo = new LineMemo::TLineMemo(page);
        CommentMemo->setMaximumHeight(80);
        LabelEdit = new QLineEdit(page);
        form->addRow("Заголовок окна:", CaptionEdit);
        form->addRow("Комментарий:", CommentMemo);
        form->addRow(analog ? "Текст метки:" : "Список элементов. Например \"Включено, Выключено\":", LabelEdit);
        ViewPages->addTab(page, "Сообщения");
    }
    {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        DialogTypeCombo = new QComboBox(page);
        DialogTypeCombo->addItems({"Стандартное диалоговое окно", "Прямоугольное окно без указателя положения",
                                   "Прямоугольное окно с указателем положения",
                                   "Окно со скругленными углами без указателя положения",
                                   "Окно со скругленными углами с указателем положения"});
        FragmentEdit = new QLineEdit(page);
        PointXEdit = Spin(page, -1, 65535);
        PointYEdit = Spin(page, -1, 65535);
        PointIfVisibleCheck = new QCheckBox("Проверять видимость элемента", page);
        form->addRow("Тип окна:", DialogTypeCombo);
        form->addRow("Указать на элемент:", FragmentEdit);
        form->addRow("Координата X:", PointXEdit);
        form->addRow("Координата Y:", PointYEdit);
        form->addRow(PointIfVisibleCheck);
        ColorButton = new ColorButton::TColorButton(page, ColorButton::Painted("Цвет окна"), 0);
        CommentFontPanel = new TagSetupKit::TFontPanel(page);
        if (analog) {
            form->addRow(ColorButton);
            form->addRow("Шрифт комментария:", CommentFontPanel);
        }
        ViewPages->addTab(page, "Оформление");
    }
    if (!analog)
        BuildSwitchViewPages();
}

void TSetupDialog::BuildSwitchViewPages()
{
    auto* fonts = new QWidget;
    auto* form = new QFormLayout(fonts);
    ActiveFontPanel = new TagSetupKit::TFontPanel(fonts);
    UnactiveFontPanel = new TagSetupKit::TFontPanel(fonts);
    CommentFontPanel->setParent(fonts);
    form->addRow("Шрифт комментария:", CommentFontPanel);
    form->addRow("Шрифт активного состояния:", ActiveFontPanel);
    form->addRow("Шрифт пассивного состояния:", UnactiveFontPanel);
    ViewPages->addTab(fonts, "Шрифты");

    auto* colours = new QWidget;
    auto* cform = new QFormLayout(colours);
    ColorButton->setParent(colours);
    ControlColorButton = new ColorButton::TColorButton(colours, ColorButton::Painted("Цвет контроля"), 0);
    MarkColorButton = new ColorButton::TColorButton(colours, ColorButton::Painted("Цвет меток"), 0);
    LabelSizeEdit = Spin(colours, 0, 20);
    BorderCheck = new QCheckBox("Рамка вогруг контроля", colours);
    cform->addRow(ColorButton);
    cform->addRow(ControlColorButton);
    cform->addRow(MarkColorButton);
    cform->addRow("Размер метки:", LabelSizeEdit);
    cform->addRow(BorderCheck);
    ViewPages->addTab(colours, "Цвета");
}

void TSetupDialog::BuildAccessPage()
{
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    NoPasswordRadio = new QRadioButton("Не использовать пароль", page);
    OpenPasswordRadio = new QRadioButton("Использовать открытый пароль", page);
    UserPasswordRadio = new QRadioButton("Использовать пароль текущего пользователя", page);
    auto* group = new QButtonGroup(page);
    for (QRadioButton* r : {NoPasswordRadio, OpenPasswordRadio, UserPasswordRadio}) {
        group->addButton(r);
        box->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    }
    box->addWidget(new QLabel("Открытый пароль:", page));
    PasswordEdit = new QLineEdit(page);
    PasswordEdit->setMaxLength(40);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    box->addWidget(PasswordEdit);
    box->addStretch();
    Pages->addTab(page, "Доступ");
}

void TSetupDialog::BuildTagPage(bool analog)
{
    TagPages = new QTabWidget;
    Pages->addTab(TagPages, analog ? "Тег" : "Теги");
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    auto* manage = new QGroupBox("Управлять тегом", page);
    auto* mform = new QFormLayout(manage);
    TagField = new TagSetupKit::TTagField(manage);
    mform->addRow(TagField);
    RangeCheck = new QCheckBox("Использовать рабочий диапазон", manage);
    StepEdit = Spin(manage, 1, 10000);
    DigitsEdit = Spin(manage, 0, 8);
    if (analog) {
        mform->addRow(RangeCheck);
        mform->addRow("Шаг изменения:", StepEdit);
        mform->addRow("Знаков после запятой:", DigitsEdit);
    } else {
        RangeCheck->hide();
        StepEdit->hide();
        DigitsEdit->hide();
    }
    auto* show = new QGroupBox("Отображать тег", page);
    auto* sform = new QVBoxLayout(show);
    RepresentationField = new TagSetupKit::TTagField(show);
    sform->addWidget(RepresentationField);
    box->addWidget(manage);
    box->addWidget(show);
    box->addStretch();
    TagPages->addTab(page, "Управление");
    TagField->OnChange = [this] { UpdateControls(); };
    RepresentationField->OnChange = [this] { UpdateControls(); };
}

void TSetupDialog::BuildControlPage()
{
    ControlPage = new QWidget;
    auto* group = new QGroupBox("Контролировать тег", ControlPage);
    auto* outer = new QVBoxLayout(ControlPage);
    outer->addWidget(group);
    auto* form = new QFormLayout(group);
    CheckProcessCheck = new QCheckBox("Контроль за изменением тега", group);
    ControlTagField = new TagSetupKit::TTagField(group);
    TimeOutEdit = Spin(group, 1, 100000);
    AnyChangeRadio = new QRadioButton("Любое изменение тега", group);
    InRangeRadio = new QRadioButton("Тег в диапазоне от  ", group);
    auto* radios = new QButtonGroup(group);
    radios->addButton(AnyChangeRadio);
    radios->addButton(InRangeRadio);
    MinimumEdit = Spin(group, INT_MIN, INT_MAX);
    MaximumEdit = Spin(group, INT_MIN, INT_MAX);
    auto* range = new QHBoxLayout;
    range->addWidget(InRangeRadio);
    range->addWidget(MinimumEdit);
    range->addWidget(new QLabel("до", group));
    range->addWidget(MaximumEdit);
    InitCheck = new QCheckBox("Начальное значение:", group);
    InitValueEdit = Spin(group, 0, 100000);
    auto* init = new QHBoxLayout;
    init->addWidget(InitCheck);
    init->addWidget(InitValueEdit);
    ErrorMemo = new QPlainTextEdit(group);
    ErrorMemo->setMaximumHeight(60);
    form->addRow(CheckProcessCheck);
    form->addRow(ControlTagField);
    form->addRow("Время ожидания:", TimeOutEdit);
    form->addRow(AnyChangeRadio);
    form->addRow(range);
    form->addRow(init);
    form->addRow("Сообщение об ошибке:", ErrorMemo);
    TagPages->addTab(ControlPage, "Контроль");
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{CheckProcessCheck, AnyChangeRadio, InRangeRadio, InitCheck})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    ControlTagField->OnChange = [this] { UpdateControls(); };
}

void TSetupDialog::Fill(const ValueParams::TValueParams& p)
{
    const bool analog = FKind == ValueParams::TKind::Analog;
    CaptionEdit->setText(Q(p.Caption));
    CommentMemo->setPlainText(Q(p.Comment));
    LabelEdit->setText(Q(analog ? p.Label : p.ListOfLabels));
    DialogTypeCombo->setCurrentIndex(p.DialogType <= 4 ? p.DialogType : 0);
    FragmentEdit->setText(Q(p.FragmentName));
    PointXEdit->setValue(p.PointX);
    PointYEdit->setValue(p.PointY);
    PointIfVisibleCheck->setChecked(p.PointIfVisible);
    ColorButton->SetColor(p.Color);
    CommentFontPanel->SetFont(p.CommentFont);
    if (!analog) {
        ControlColorButton->SetColor(p.ControlColor);
        MarkColorButton->SetColor(p.MarkColor);
        LabelSizeEdit->setValue(p.LabelSize);
        BorderCheck->setChecked(p.BorderEnabled);
        ActiveFontPanel->SetFont(p.ActiveFont);
        UnactiveFontPanel->SetFont(p.UnactiveFont);
    }
    (p.AccessType == ValueParams::acUserPassword   ? UserPasswordRadio
     : p.AccessType == ValueParams::acOpenPassword ? OpenPasswordRadio
                                                   : NoPasswordRadio)
        ->setChecked(true);
    PasswordEdit->setText(Q(p.Password));
    TagField->SetName(p.Tag);
    RangeCheck->setChecked(p.Range);
    StepEdit->setValue(static_cast<int>(p.Step));
    DigitsEdit->setValue(p.Digits);
    RepresentationField->SetName(p.Representation);
    CheckProcessCheck->setChecked(p.CheckProcess);
    ControlTagField->SetName(p.ControlTagName);
    TimeOutEdit->setValue(p.TimeOut);
    (p.TypeOfControl == 1 ? InRangeRadio : AnyChangeRadio)->setChecked(true);
    MinimumEdit->setValue(static_cast<int>(p.Minimum));
    MaximumEdit->setValue(static_cast<int>(p.Maximum));
    InitCheck->setChecked(p.InitCtrlTag);
    InitValueEdit->setValue(p.InitCtrlTagValue);
    ErrorMemo->setPlainText(Q(p.ErrorMessage));
}

void TSetupDialog::UpdateControls()
{
    PasswordEdit->setEnabled(OpenPasswordRadio->isChecked());
    const bool watch = CheckProcessCheck->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ControlTagField, TimeOutEdit, AnyChangeRadio, InRangeRadio,
                                                      MinimumEdit, MaximumEdit, InitCheck, InitValueEdit, ErrorMemo})
        w->setEnabled(watch);
    TagField->SetName(TagField->Name());
    RepresentationField->SetName(RepresentationField->Name());
    ControlTagField->SetName(ControlTagField->Name());
}

ValueParams::TValueParams TSetupDialog::Collect() const
{
    const bool analog = FKind == ValueParams::TKind::Analog;
    ValueParams::TValueParams p = ValueParams::Read("", FKind, ValueParams::TSide::Settings);
    p.Caption = CaptionEdit->text().toStdString();
    p.Comment = LineMemo::WithoutBreaks(CommentMemo->toPlainText()).toStdString();
    (analog ? p.Label : p.ListOfLabels) = LabelEdit->text().toStdString();
    p.Color = ColorButton->Color();
    // Every font is written as its panel shows it: the default font when none was read
    // or picked.
    p.CommentFont = CommentFontPanel->Font().value_or(Canvas::TFont{});
    if (!analog) {
        p.ControlColor = ControlColorButton->Color();
        p.MarkColor = MarkColorButton->Color();
        p.LabelSize = LabelSizeEdit->value();
        p.BorderEnabled = BorderCheck->isChecked();
        p.ActiveFont = ActiveFontPanel->Font().value_or(Canvas::TFont{});
        p.UnactiveFont = UnactiveFontPanel->Font().value_or(Canvas::TFont{});
    }
    p.AccessType = UserPasswordRadio->isChecked()   ? ValueParams::acUserPassword
                   : OpenPasswordRadio->isChecked() ? ValueParams::acOpenPassword
                                                    : ValueParams::acNone;
    p.Password = PasswordEdit->text().toStdString();
    p.Tag = TagField->Name();
    p.Range = RangeCheck->isChecked();
    p.DialogType = static_cast<uint8_t>(std::max(DialogTypeCombo->currentIndex(), 0));
    p.PointX = PointXEdit->value();
    p.PointY = PointYEdit->value();
    p.FragmentName = FragmentEdit->text().toStdString();
    p.PointIfVisible = PointIfVisibleCheck->isChecked();
    p.Step = StepEdit->value();
    p.Digits = DigitsEdit->value();
    p.CheckProcess = CheckProcessCheck->isChecked();
    p.ControlTagName = ControlTagField->Name();
    p.TimeOut = TimeOutEdit->value();
    p.ErrorMessage = ErrorMemo->toPlainText().toStdString();
    p.TypeOfControl = InRangeRadio->isChecked() ? 1 : 0;
    p.Minimum = MinimumEdit->value();
    p.Maximum = MaximumEdit->value();
    p.InitCtrlTag = InitCheck->isChecked();
    p.InitCtrlTagValue = InitValueEdit->value();
    p.Representation = RepresentationField->Name();
    return p;
}

void TSetupDialog::Ok()
{
    if (MaximumEdit->value() < MinimumEdit->value() && !CheckProcessCheck->isChecked())
        MaximumEdit->setValue(MinimumEdit->value());
    if (MaximumEdit->value() < MinimumEdit->value()) {
        Pages->setCurrentWidget(TagPages);
        TagPages->setCurrentWidget(ControlPage);
        if (MinimumEdit->isVisible() && MinimumEdit->isEnabled())
            MinimumEdit->setFocus();
        Lib_Init::ShowErrorMessage(WidgetWindow::HandleOf(this), "Ошибка", kRangeError);
        return;
    }
    FText = ValueParams::Write(Collect(), FKind);
    accept();
}

bool Execute(QWidget* owner, std::string& params, ValueParams::TKind kind)
{
    TSetupDialog dialog(owner, params, kind);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    params = dialog.Text();
    return true;
}

}  // namespace ValueSetupDlg
