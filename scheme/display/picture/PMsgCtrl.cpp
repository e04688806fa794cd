#include "scheme/display/picture/PMsgCtrl.h"
#include "core/HostUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "scheme/display/picture/BmpStrip.h"

namespace PMsgCtrl {

namespace {

QString General(float v)
{
    return QString::fromStdString(NumFmt::FloatToStrF(v, NumFmt::TFloatFormat::General, 10, 0));
}

// A message of the list: the bounds in green on the first line, then the text word-wrapped
// in the message's colours, indented by the width of "WW"; selected, white on navy.
class TMessageDelegate : public QStyledItemDelegate {
public:
    TMessageDelegate(QObject* parent, const OMsgCtrl::TMsgDataList& messages, const QFont& font)
        : QStyledItemDelegate(parent), FMessages(messages), FFont(font)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= FMessages.Count())
            return;
        const OMsgCtrl::TMsgDataItem& m = FMessages.Item(index.row());
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, selected ? QColor(0x00, 0x00, 0x80) : QColor(Qt::white));
        p->setFont(FFont);
        const QFontMetrics metrics(FFont);
        QRect head = option.rect.adjusted(2, 1, -2, 0);
        head.setHeight(metrics.height());
        p->setPen(selected ? QColor(Qt::white) : QColor(0x00, 0x80, 0x00));
        p->drawText(head, Qt::AlignLeft | Qt::AlignVCenter, General(m.Low) + " - " + General(m.High));
        const QRect body = TextRect(option.rect, metrics);
        if (!selected)
            p->fillRect(body, Canvas::ToQColor(m.BackColor));
        p->setPen(selected ? QColor(Qt::white) : Canvas::ToQColor(m.FontColor));
        p->drawText(body, Qt::TextWordWrap, QString::fromStdString(m.Text));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= FMessages.Count())
            return {};
        const QFontMetrics metrics(FFont);
        const int width = std::max(100, option.rect.width() > 0 ? option.rect.width() : 300);
        const QRect text = metrics.boundingRect(TextRect(QRect(0, 0, width, 10000), metrics), Qt::TextWordWrap,
                                                QString::fromStdString(FMessages.Item(index.row()).Text));
        return QSize(width, metrics.height() + text.height() + 4);
    }

private:
    static QRect TextRect(const QRect& r, const QFontMetrics& metrics)
    {
        return QRect(r.left() + metrics.horizontalAdvance("WW"), r.top() + 1 + metrics.height(),
                     r.width() - metrics.horizontalAdvance("WW") - 2, r.height() - metrics.height() - 2);
    }
    const OMsgCtrl::TMsgDataList& FMessages;
    QFont FFont;
};

}  // namespace

TMsgDataItemDialog::TMsgDataItemDialog(QWidget* owner, const OMsgCtrl::TMsgDataItem& item) : QDialog(owner), Item(item)
{
    setWindowTitle(QString::fromUtf8(kItemCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LowEdit = new QLineEdit(General(item.Low), this);
    HighEdit = new QLineEdit(General(item.High), this);
    LowEdit->setMaxLength(10);
    HighEdit->setMaxLength(10);
    form->addRow("От значения:", LowEdit);
    form->addRow("До значения:", HighEdit);
    BackColorButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Цвет фона:"), item.BackColor);
    FontColorButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Цвет шрифта:"), item.FontColor);
    form->addRow(BackColorButton);
    form->addRow(FontColorButton);
    layout->addLayout(form);
    TextEdit = new QPlainTextEdit(QString::fromStdString(item.Text), this);
    TextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(TextEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton("Да", this);
    CancelButton = new QPushButton("Отмена", this);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TMsgDataItemDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TMsgDataItemDialog::reject);
}

void TMsgDataItemDialog::accept()
{
    bool ok = false;
    const float low = LowEdit->text().trimmed().replace(',', '.').toFloat(&ok);
    if (ok)
        Item.Low = low;
    else
        QApplication::beep();
    const float high = HighEdit->text().trimmed().replace(',', '.').toFloat(&ok);
    if (ok)
        Item.High = high;
    else
        QApplication::beep();
    Item.BackColor = BackColorButton->Color();
    Item.FontColor = FontColorButton->Color();
    Item.Text = TextEdit->toPlainText().left(int(OMsgCtrl::kMaxMessageText)).toStdString();
    QDialog::accept();
}

TMsgControlParamDlg::TMsgControlParamDlg(QWidget* owner, const OMsgCtrl::TMsgTableParams& params,
                                         const Canvas::TFont& font, const Bitmap::TBitmap& logo,
                                         const OMsgCtrl::TMsgDataList& messages, const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags), Params(params), Font(font)
{
    if (params.LogoPresent)
        Logo.Assign(logo);
    Messages.AssignFrom(messages);

    // "Общие" with its two sub-pages.
    QVBoxLayout* general = AddPage("Общие");
    auto* generalTabs = new QTabWidget(general->parentWidget());
    general->addWidget(generalTabs);
    QVBoxLayout* settings = AddSubPage(generalTabs, "Настройки");
    DisplayKit::AddRadios(settings, JustifyButtons,
                          {"Выравнивать по правому краю", "Выравнивать по левому краю", "Выравнивать по центру"},
                          params.Justify);
    VCenterCheck = new QCheckBox("Центровать вертикально", settings->parentWidget());
    VCenterCheck->setChecked(params.VCenter != 0);
    settings->addWidget(VCenterCheck);
    auto* form = new QFormLayout;
    FillColorButton = new ColorButton::TColorButton(settings->parentWidget(), ColorButton::Captioned("Изменить..."),
                                                    params.FillColor);
    OffsetEdit = DisplayKit::Spin(settings->parentWidget(), 0, 100, params.TextOffset);
    TimeoutEdit = DisplayKit::Spin(settings->parentWidget(), 0, 1000000, params.Timeout);
    form->addRow("Цвет заливки:", FillColorButton);
    form->addRow("Отступ от края:", OffsetEdit);
    form->addRow("Таймаут:", TimeoutEdit);
    settings->addLayout(form);
    settings->addStretch();
    FillColorButton->AnswerDoubleClick();
    QVBoxLayout* value = AddSubPage(generalTabs, "Значение");
    DefaultTextEdit =
        new QLineEdit(QString::fromStdString(FixedText::ReadShort(params.DefaultText)), value->parentWidget());
    DefaultTextEdit->setMaxLength(254);
    value->addWidget(DefaultTextEdit);
    LogoPreview = new StripEdit::TZoomPreview(value->parentWidget());
    LogoPreview->SetPicture(Logo.Image());
    value->addWidget(LogoPreview);
    auto* logoRow = new QHBoxLayout;
    LoadLogoButton = new QPushButton("Изменить...", value->parentWidget());
    ClearLogoButton = new QPushButton("Очистить", value->parentWidget());
    LogoTransparentCheck = new QCheckBox("Прозрачность", value->parentWidget());
    LogoTransparentCheck->setChecked(params.LogoTransparent != 0);
    LogoStretchCheck = new QCheckBox("Растянуть во всю область", value->parentWidget());
    LogoStretchCheck->setChecked(params.LogoStretch != 0);
    logoRow->addWidget(LoadLogoButton);
    logoRow->addWidget(ClearLogoButton);
    logoRow->addWidget(LogoTransparentCheck);
    logoRow->addWidget(LogoStretchCheck);
    value->addLayout(logoRow);

    QVBoxLayout* borderPage = AddPage("Бордюр");
    QVBoxLayout* border = AddGroup(borderPage, " Тип бордюра ");
    DisplayKit::AddRadios(border, BorderButtons, DisplayKit::kBorderTypeTexts, params.BorderType);
    auto* borderForm = new QFormLayout;
    BorderColorButton = new ColorButton::TColorButton(border->parentWidget(), ColorButton::Captioned("Изменить..."),
                                                      params.BorderColor);
    BorderWidthEdit = DisplayKit::Spin(border->parentWidget(), 1, 10, params.BorderWidth);
    borderForm->addRow("Цвет бордюра:", BorderColorButton);
    borderForm->addRow("Ширина бордюра:", BorderWidthEdit);
    border->addLayout(borderForm);
    borderPage->addStretch();

    QVBoxLayout* shadowPage = AddPage("Тень");
    QVBoxLayout* shadow = AddGroup(shadowPage, " Тень ");
    DisplayKit::AddRadios(shadow, ShadowButtons, DisplayKit::kShadowTypeTexts, params.ShadowType);
    auto* shadowForm = new QFormLayout;
    ShadowColorButton = new ColorButton::TColorButton(shadow->parentWidget(), ColorButton::Captioned("Изменить..."),
                                                      params.ShadowColor);
    ShadowDepthEdit = DisplayKit::Spin(shadow->parentWidget(), 1, 10, params.ShadowDepth);
    shadowForm->addRow("Цвет тени", ShadowColorButton);
    shadowForm->addRow("Глубина тени:", ShadowDepthEdit);
    shadow->addLayout(shadowForm);
    shadowPage->addStretch();

    QVBoxLayout* fontPage = AddPage("Шрифт");
    QVBoxLayout* fontGroup = AddGroup(fontPage, " Шрифт ");
    FontRow = new StripEdit::TFontRow(fontGroup->parentWidget(), font);
    fontGroup->addWidget(FontRow);
    auto* textShadowForm = new QFormLayout;
    TextShadowColorButton = new ColorButton::TColorButton(
        fontGroup->parentWidget(), ColorButton::Captioned("Изменить..."), params.TextShadowColor);
    TextShadowDepthEdit = DisplayKit::Spin(fontGroup->parentWidget(), 0, 10, params.TextShadowDepth);
    textShadowForm->addRow("Цвет тени:", TextShadowColorButton);
    textShadowForm->addRow("Глубина тени:", TextShadowDepthEdit);
    fontGroup->addLayout(textShadowForm);
    fontPage->addStretch();

    QVBoxLayout* data = AddPage("Данные");
    QVBoxLayout* table = AddGroup(data, " Таблица соответствия строк ");
    MessageList = new QListWidget(table->parentWidget());
    MessageList->setMinimumSize(320, 180);
    MessageList->setWordWrap(true);
    MessageList->setItemDelegate(new TMessageDelegate(MessageList, Messages, Canvas::ToQFont(font)));
    table->addWidget(MessageList);
    auto* listRow = new QHBoxLayout;
    AddButton = new QPushButton("Добавить...", table->parentWidget());
    EditButton = new QPushButton("Изменить...", table->parentWidget());
    DeleteButton = new QPushButton("Удалить", table->parentWidget());
    listRow->addWidget(AddButton);
    listRow->addWidget(EditButton);
    listRow->addWidget(DeleteButton);
    table->addLayout(listRow);

    QVBoxLayout* tag = AddPage("Тег");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();
    AddHelpButton(PropertyDialog::THelp::Left);

    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(MessageList, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(LoadLogoButton, &QPushButton::clicked, this, [this] { LoadLogoClick(); });
    connect(ClearLogoButton, &QPushButton::clicked, this, [this] {
        Logo = Bitmap::TBitmap();
        LogoPreview->SetPicture(QImage());
    });
    RebuildList(Messages.Count() - 1);
}

void TMsgControlParamDlg::RebuildList(int select)
{
    MessageList->clear();
    for (int32_t i = 0; i < Messages.Count(); ++i) {
        const OMsgCtrl::TMsgDataItem& m = Messages.Item(i);
        // The delegate draws the entry; the text serves readers of the list.
        new QListWidgetItem(General(m.Low) + " - " + General(m.High) + "\n" + QString::fromStdString(m.Text),
                            MessageList);
    }
    if (Messages.Count() > 0)
        MessageList->setCurrentRow(select >= 0 && select < Messages.Count() ? select : Messages.Count() - 1);
    UpdateEnabled();
}

void TMsgControlParamDlg::UpdateEnabled()
{
    const bool any = Messages.Count() > 0;
    MessageList->setEnabled(any);
    EditButton->setEnabled(any);
    DeleteButton->setEnabled(any);
}

void TMsgControlParamDlg::AddClick()
{
    OMsgCtrl::TMsgDataItem empty;
    empty.BackColor = FLastBack;
    empty.FontColor = FLastFont;
    TMsgDataItemDialog dialog(this, empty);
    if (!HostUi::Ui().RunDialog(dialog))
        return;
    FLastBack = dialog.Item.BackColor;
    FLastFont = dialog.Item.FontColor;
    if (!Messages.AddMessage(dialog.Item))
        QApplication::beep();
    RebuildList(MessageList->currentRow());
}

void TMsgControlParamDlg::EditClick()
{
    const int index = MessageList->currentRow();
    if (index < 0 || index >= Messages.Count())
        return;
    const OMsgCtrl::TMsgDataItem original = Messages.Item(index);
    TMsgDataItemDialog dialog(this, original);
    if (!HostUi::Ui().RunDialog(dialog))
        return;
    FLastBack = dialog.Item.BackColor;
    FLastFont = dialog.Item.FontColor;
    Messages.Delete(index);
    if (!Messages.AddMessage(dialog.Item)) {
        // Another message has this lower bound: the edited one stays as it was.
        Messages.AddMessage(original);
        StripEdit::ErrorBox(this, "Сообщение с такой нижней границей уже есть.");
    }
    RebuildList(index);
}

void TMsgControlParamDlg::DeleteClick()
{
    const int index = MessageList->currentRow();
    if (index < 0 || index >= Messages.Count())
        return;
    Messages.Delete(index);
    RebuildList(Messages.Count() - 1);
}

void TMsgControlParamDlg::LoadLogoClick()
{
    const std::string file = StripEdit::ChoosePictureFile(this, "Загрузить логотип...");
    if (file.empty())
        return;
    Bitmap::TBitmap picture;
    std::string error;
    if (!BmpStrip::LoadPictureFile(file, picture, &error)) {
        StripEdit::ErrorBox(this, "Картинка не читается: " + error);
        return;
    }
    Logo.Assign(picture);
    LogoPreview->SetPicture(Logo.Image());
}

bool TMsgControlParamDlg::Collect()
{
    OMsgCtrl::TMsgTableParams p{};
    p.Timeout = TimeoutEdit->value();
    p.Justify = DisplayKit::CheckedIndex(JustifyButtons);
    p.VCenter = VCenterCheck->isChecked() ? 1 : 0;
    FixedText::WriteShort(p.DefaultText, DefaultTextEdit->text().toStdString());
    p.LogoPresent = !Logo.Empty() ? 1 : 0;
    p.LogoTransparent = LogoTransparentCheck->isChecked() ? 1 : 0;
    p.LogoStretch = LogoStretchCheck->isChecked() ? 1 : 0;
    p.FillColor = FillColorButton->Color();
    p.TextOffset = OffsetEdit->value();
    p.BorderType = DisplayKit::CheckedIndex(BorderButtons);
    p.BorderWidth = BorderWidthEdit->value();
    p.BorderColor = BorderColorButton->Color();
    p.ShadowType = DisplayKit::CheckedIndex(ShadowButtons);
    p.ShadowColor = ShadowColorButton->Color();
    p.ShadowDepth = ShadowDepthEdit->value();
    p.TextShadowColor = TextShadowColorButton->Color();
    p.TextShadowDepth = TextShadowDepthEdit->value();
    Params = p;
    Font = FontRow->Font();
    if (!p.LogoPresent)
        Logo = Bitmap::TBitmap();
    return true;
}

bool ExecuteMsgControlDialog(QWidget* owner, OMsgCtrl::TMsgTableParams& params, Canvas::TFont& font,
                             Bitmap::TBitmap& logo, OMsgCtrl::TMsgDataList& messages, VarBase::TBaseVarList* tags)
{
    TMsgControlParamDlg dialog(owner, params, font, logo, messages, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    font = dialog.Font;
    logo = Bitmap::TBitmap();
    if (!dialog.Logo.Empty())
        logo.Assign(dialog.Logo);
    messages.AssignFrom(dialog.Messages);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PMsgCtrl
