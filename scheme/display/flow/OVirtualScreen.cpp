#include "scheme/display/flow/OVirtualScreen.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/CNApi.h"
#include "core/GDBApi.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/flow/PVirtualScreen.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/frame/model/VarBase.h"
#include "scheme/frame/panel/GDBPanel.h"

namespace OVirtualScreen {

namespace {

constexpr Win::UINT kHolderMessage = Win::WM_USER + 200;  // 0x4C8

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// The holder panels alive, by window handle, and the panels embedded in them.
std::map<uint32_t, QPointer<TGDBHolderPanel>>& Holders()
{
    static std::map<uint32_t, QPointer<TGDBHolderPanel>> holders;
    return holders;
}

// An embedded panel and the number of form-list lines that share it: a form listed more
// than once in one holder is loaded once.
struct TEmbedded {
    QPointer<GDBPanel::TGDBPanel> Panel;
    int32_t Users = 0;
};

std::map<uint32_t, TEmbedded>& Embedded()
{
    static std::map<uint32_t, TEmbedded> panels;
    return panels;
}

// The budget line is written once each time the budget runs out.
bool BudgetJournalled = false;

void JournalForm(const char* pattern, const std::string& form)
{
    std::string text = HBremsolt::TranslateText(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, form);
    const size_t n = text.find("%d");
    if (n != std::string::npos)
        text.replace(n, 2, std::to_string(kMaxEmbeddedPanels));
    VarBase::Journal(text);
}

uint32_t LoadPanel(uint32_t holderHandle, const std::string& form)
{
    const auto h = Holders().find(holderHandle);
    if (h == Holders().end() || !h->second)
        return 0;
    TGDBHolderPanel* holder = h->second;
    GDBApi::TForm found;
    int32_t number = 0;
    if (!GDBApi::FindForm(form, found, number))
        return 0;
    const std::string fileName = found.FileName;
    // A form already shown by a panel this holder sits in would embed itself for ever.
    for (QWidget* w = holder; w; w = w->parentWidget())
        if (auto* outer = dynamic_cast<GDBPanel::TGDBPanel*>(w);
            outer && StrUtils::AnsiSameText(outer->ShemeName(), fileName)) {
            JournalForm(kCycleText, form);
            return 0;
        }
    for (auto& [handle, e] : Embedded())
        if (e.Panel && e.Panel->parentWidget() == holder && StrUtils::AnsiSameText(e.Panel->ShemeName(), fileName)) {
            ++e.Users;
            return handle;
        }
    // Forms that list forms multiply: the panels alive at once are bounded. A panel whose
    // holder is gone counts no more.
    std::erase_if(Embedded(), [](const auto& entry) { return !entry.second.Panel; });
    if (Embedded().size() >= static_cast<size_t>(kMaxEmbeddedPanels)) {
        if (!BudgetJournalled)
            JournalForm(kBudgetText, form);
        BudgetJournalled = true;
        return 0;
    }
    // An embedded form runs on the clock of the panel it sits in (a render's too).
    const LocalClock::TClock* clock = &LocalClock::SystemClock();
    for (QWidget* w = holder; w; w = w->parentWidget())
        if (auto* outer = dynamic_cast<GDBPanel::TGDBPanel*>(w)) {
            clock = &outer->Clock();
            break;
        }
    auto* panel = new GDBPanel::TGDBPanel(holder, false, *clock);
    panel->SetShemeName(fileName);
    // The handle is counted while the form loads, so the forms it embeds count against the
    // same budget.
    const uint32_t handle = panel->Handle();
    Embedded()[handle] = TEmbedded{panel, 1};
    if (!panel->LoadScheme()) {
        Embedded().erase(handle);
        delete panel;
        return 0;
    }
    panel->move(0, 0);
    panel->hide();
    return handle;
}

bool ShowHidePanel(uint32_t handle, bool show)
{
    const auto p = Embedded().find(handle);
    if (p == Embedded().end() || !p->second.Panel)
        return false;
    p->second.Panel->SetActive(show);
    if (show)
        p->second.Panel->raise();
    return true;
}

bool FreePanel(uint32_t handle)
{
    const auto p = Embedded().find(handle);
    if (p == Embedded().end())
        return false;
    if (--p->second.Users > 0 && p->second.Panel)
        return true;
    delete p->second.Panel.data();
    Embedded().erase(p);
    if (Embedded().size() < static_cast<size_t>(kMaxEmbeddedPanels))
        BudgetJournalled = false;
    return true;
}

}  // namespace

void InstallFormPanels()
{
    GDBApi::SetPanelMaker(GDBApi::TPanelMaker{LoadPanel, ShowHidePanel, FreePanel});
}

void ApplyBorder(QFrame& frame, uint8_t type, int32_t bevelWidth, int32_t borderWidth)
{
    switch (type) {
    case vbNone:
        frame.setFrameStyle(QFrame::NoFrame);
        break;
    case vbSingle:
        frame.setFrameStyle(QFrame::Box | QFrame::Plain);
        break;
    case vbLoweredOuter:
        frame.setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        break;
    default:
        frame.setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    }
    frame.setLineWidth(std::clamp(bevelWidth, 1, 100));
    const int border = std::clamp(borderWidth, 0, 100);
    frame.setContentsMargins(border, border, border, border);
}

void ApplyLook(TScreenControl& c, const TVScreenPropertyClass& props)
{
    const TNavigatorBlock& n = props.Navigator;
    ApplyBorder(c, props.BorderType, props.BevelWidth, props.BorderWidth);
    QPalette palette = c.palette();
    palette.setColor(QPalette::Window, Canvas::ToQColor(props.Color));
    c.setPalette(palette);
    c.Holder->setPalette(palette);
    c.SetStripBackground(n.Color, n.Dithered != 0);
    TNavigator::TLook look;
    look.Unselected = Canvas::ToQColor(n.UnselectedColor);
    look.Selected = Canvas::ToQColor(n.SelectedColor);
    look.Text = Canvas::ToQColor(props.Font.Color);
    // A soft top edge is a light line, a sharp one black.
    look.TopEdge = n.SoftTop ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black);
    look.LeftMargin = std::clamp(n.LeftMargin, 0, 1000);
    look.AtTop = n.AtTop != 0;
    c.Tabs->SetLook(look);
    c.Tabs->setFont(Canvas::ToQFont(props.Font));
    c.Tabs->setToolTip(n.ShowHint ? QString::fromStdString(FixedText::ReadShort(n.Hint)) : QString());
    c.Layout(n.AtTop != 0, n.Visible != 0);
}

// ---- the property set --------------------------------------------------------------------

TVScreenPropertyClass TVScreenPropertyClass::ElementDefaults()
{
    TVScreenPropertyClass p;
    p.Navigator.Visible = 1;
    p.Navigator.AtTop = 1;
    p.Navigator.Dithered = 1;
    p.Navigator.SoftTop = 1;
    // The tab strip's own colours, margin and hint flag.
    p.Navigator.Color = 0xC0C0C0;
    p.Navigator.SelectedColor = 0xFFFFFF;
    p.Navigator.UnselectedColor = 0xD8D8D8;
    p.Navigator.LeftMargin = 4;
    p.Navigator.ShowHint = 0;
    p.Font.Name = "Arial";
    p.Font.Color = 0x000000;
    return p;
}

bool TVScreenPropertyClass::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    const uint8_t zeros[256] = {};
    stream->WriteBuffer(&AutoSize, 1);
    stream->WriteBuffer(&BorderType, 1);
    stream->WriteBuffer(&BorderWidth, 4);
    stream->WriteBuffer(&BevelWidth, 4);
    stream->WriteBuffer(&Color, 4);
    stream->WriteBuffer(zeros, 256);
    stream->WriteBuffer(zeros, 16);
    stream->WriteBuffer(zeros, 4);
    TNavigatorBlock block = Navigator;
    block.FontRef = 0;
    stream->WriteBuffer(&block, sizeof block);
    if (!Streamer::WriteFontBlock(stream, &Font))
        return false;
    std::string lines;
    for (const std::string& f : Forms)
        lines += f + "\r\n";
    return Streamer::WriteTextBlock(stream, Cp1251::FromUtf8(lines));
}

bool TVScreenPropertyClass::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    uint8_t reserved[276];
    stream->ReadBuffer(&AutoSize, 1);
    stream->ReadBuffer(&BorderType, 1);
    stream->ReadBuffer(&BorderWidth, 4);
    stream->ReadBuffer(&BevelWidth, 4);
    stream->ReadBuffer(&Color, 4);
    stream->ReadBuffer(reserved, sizeof reserved);
    stream->ReadBuffer(&Navigator, sizeof Navigator);
    std::unique_ptr<Canvas::TFont> font = Streamer::ReadFontBlock(stream);
    if (!font)
        throw Stream::EReadError("damaged virtual screen record: navigator font");
    Font = *font;
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        throw Stream::EReadError("damaged virtual screen record: form list");
    Forms.clear();
    for (const std::string& line : Lines(Cp1251::ToUtf8(text)))
        if (!StrUtils::Trim(line).empty())
            Forms.push_back(StrUtils::Trim(line));
    return true;
}

// ---- the windows -------------------------------------------------------------------------

TGDBHolderPanel::TGDBHolderPanel(QWidget* parent) : QWidget(parent)
{
    FHandle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM wParam, Win::LPARAM) -> Win::LRESULT {
        if (msg == kHolderMessage && Handler)
            Handler(wParam);
        return 0;
    });
    Holders()[FHandle] = this;
}

TGDBHolderPanel::~TGDBHolderPanel()
{
    Holders().erase(FHandle);
    Win::DestroyWindowHandle(FHandle);
}

// ---- the navigator ------------------------------------------------------------------------

namespace {

// Inside a tab: 10 pixels left and right of the text, 3 above and below, and its border.
constexpr int kTabPadX = 10;
constexpr int kTabPadY = 3;
const QColor kTabBorder(0x80, 0x80, 0x80);

}  // namespace

TNavigator::TNavigator(QWidget* parent) : QWidget(parent)
{
    LeftButton = new QToolButton(this);
    LeftButton->setArrowType(Qt::LeftArrow);
    RightButton = new QToolButton(this);
    RightButton->setArrowType(Qt::RightArrow);
    for (QToolButton* b : {LeftButton, RightButton}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
    }
    QObject::connect(LeftButton, &QToolButton::clicked, this, [this] { Scroll(-1); });
    QObject::connect(RightButton, &QToolButton::clicked, this, [this] { Scroll(1); });
}

void TNavigator::SetTabs(std::vector<QString> texts)
{
    FTexts = std::move(texts);
    FMeasured = false;
    FCurrent = FTexts.empty() ? -1 : 0;
    FFirst = 0;
    updateGeometry();
    PlaceButtons();
    update();
}

QString TNavigator::TabText(int index) const
{
    return index >= 0 && index < Count() ? FTexts[static_cast<size_t>(index)] : QString();
}

void TNavigator::Measure() const
{
    if (FMeasured)
        return;
    const QFontMetrics fm(font());
    FLeft.assign(FTexts.size() + 1, 0);
    // A tab is at most as wide as a widget may be; the sum of a long list may be wider.
    for (size_t i = 0; i < FTexts.size(); ++i)
        FLeft[i + 1] =
            FLeft[i] + std::min(fm.size(Qt::TextShowMnemonic, FTexts[i]).width() + 2 * kTabPadX + 2, QWIDGETSIZE_MAX);
    FMeasured = true;
}

QSize TNavigator::sizeHint() const
{
    Measure();
    return QSize(static_cast<int>(std::min<int64_t>(FLook.LeftMargin + FLeft.back(), QWIDGETSIZE_MAX)),
                 fontMetrics().height() + 2 * kTabPadY + 2);
}

int TNavigator::TabArea() const
{
    Measure();
    if (FLook.LeftMargin + FLeft.back() <= width())
        return width();
    return std::max(0, width() - 2 * height());
}

void TNavigator::PlaceButtons()
{
    Measure();
    const bool scrolls = FLook.LeftMargin + FLeft.back() > width();
    const int h = height();
    LeftButton->setGeometry(width() - 2 * h, 0, h, h);
    RightButton->setGeometry(width() - h, 0, h, h);
    LeftButton->setVisible(scrolls);
    RightButton->setVisible(scrolls);
    LeftButton->setEnabled(FFirst > 0);
    RightButton->setEnabled(FLook.LeftMargin + FLeft.back() - FLeft[static_cast<size_t>(FFirst)] > TabArea());
}

void TNavigator::Scroll(int by)
{
    Measure();
    int first = std::clamp(FFirst + by, 0, std::max(0, Count() - 1));
    // Forward only while the last tab is not yet wholly shown.
    if (by > 0 && FLook.LeftMargin + FLeft.back() - FLeft[static_cast<size_t>(FFirst)] <= TabArea())
        first = FFirst;
    if (first == FFirst)
        return;
    FFirst = first;
    PlaceButtons();
    update();
}

void TNavigator::SetCurrentIndex(int index, bool notify)
{
    if (index < 0 || index >= Count())
        return;
    Measure();
    // Scrolled so that the tab is shown whole where it fits.
    if (index < FFirst) {
        FFirst = index;
    } else {
        const int64_t need = FLeft[static_cast<size_t>(index) + 1] + FLook.LeftMargin - TabArea();
        if (need > FLeft[static_cast<size_t>(FFirst)]) {
            const auto at = std::lower_bound(FLeft.begin(), FLeft.end(), need);
            FFirst = std::min(index, static_cast<int>(at - FLeft.begin()));
        }
    }
    PlaceButtons();
    update();
    if (index == FCurrent)
        return;
    FCurrent = index;
    if (notify && OnCurrentChanged)
        OnCurrentChanged(index);
}

QRect TNavigator::TabRect(int index) const
{
    if (index < FFirst || index >= Count())
        return QRect();
    Measure();
    const size_t i = static_cast<size_t>(index);
    const int64_t x = FLook.LeftMargin + FLeft[i] - FLeft[static_cast<size_t>(FFirst)];
    if (x >= TabArea())
        return QRect();
    return QRect(static_cast<int>(x), 0, static_cast<int>(FLeft[i + 1] - FLeft[i]), height());
}

int TNavigator::TabAt(const QPoint& point) const
{
    Measure();
    if (Count() == 0 || point.y() < 0 || point.y() >= height() || point.x() < FLook.LeftMargin ||
        point.x() >= TabArea())
        return -1;
    const int64_t x = point.x() - FLook.LeftMargin + FLeft[static_cast<size_t>(FFirst)];
    const auto after = std::upper_bound(FLeft.begin(), FLeft.end(), x);
    const int index = static_cast<int>(after - FLeft.begin()) - 1;
    return index >= FFirst && index < Count() ? index : -1;
}

void TNavigator::SetLook(const TLook& look)
{
    const bool measure = look.LeftMargin != FLook.LeftMargin;
    FLook = look;
    if (measure)
        updateGeometry();
    PlaceButtons();
    update();
}

void TNavigator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setClipRect(0, 0, TabArea(), height());
    for (int i = FFirst; i < Count(); ++i) {
        const QRect r = TabRect(i);
        if (r.isEmpty())
            break;
        p.fillRect(r, i == FCurrent ? FLook.Selected : FLook.Unselected);
        p.setPen(kTabBorder);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(FLook.TopEdge);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(FLook.Text);
        // "&" marks a mnemonic, as on any tab.
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, FTexts[static_cast<size_t>(i)]);
    }
}

void TNavigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = TabAt(event->position().toPoint());
    if (index >= 0)
        SetCurrentIndex(index);
}

void TNavigator::resizeEvent(QResizeEvent*)
{
    PlaceButtons();
}

void TNavigator::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FMeasured = false;
        updateGeometry();
        PlaceButtons();
    }
}

// ---- the element's window ----------------------------------------------------------------

TScreenControl::TScreenControl(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    Tabs = new TNavigator(this);
    Holder = new TGDBHolderPanel(this);
    Holder->setAutoFillBackground(true);
    Caption = new QLabel(Holder);
    Caption->setAlignment(Qt::AlignCenter);
    Caption->setWordWrap(true);
}

void TScreenControl::Layout(bool atTop, bool tabsVisible)
{
    FAtTop = atTop;
    Tabs->setVisible(tabsVisible);
    const QRect r = contentsRect();
    const int th = tabsVisible ? Tabs->sizeHint().height() : 0;
    Tabs->setGeometry(r.left(), atTop ? r.top() : r.bottom() + 1 - th, r.width(), th);
    Holder->setGeometry(r.left(), atTop ? r.top() + th : r.top(), r.width(), std::max(0, r.height() - th));
    Caption->setGeometry(0, 0, Holder->width(), Holder->height());
    for (QObject* child : Holder->children())
        if (auto* panel = dynamic_cast<GDBPanel::TGDBPanel*>(child))
            panel->move(0, 0);
}

void TScreenControl::SetStripBackground(int32_t colour, bool dithered)
{
    const QColor c = Canvas::ToQColor(colour);
    if (dithered) {
        QImage pattern(2, 2, QImage::Format_RGB32);
        pattern.fill(Qt::white);
        pattern.setPixelColor(0, 0, c);
        pattern.setPixelColor(1, 1, c);
        FStrip = QBrush(pattern);
    } else {
        FStrip = QBrush(c);
    }
    update();
}

void TScreenControl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (Tabs->isHidden())
        return;
    QPainter painter(this);
    painter.fillRect(Tabs->geometry(), FStrip);
}

void TScreenControl::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Layout(FAtTop, !Tabs->isHidden());
}

// ---- the element -------------------------------------------------------------------------

TVirtualScreenElement::TVirtualScreenElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TWinElement(owner, info)
{
    Init(false);
}

TVirtualScreenElement::TVirtualScreenElement(QWidget* owner, const Element::TElementCreateInfo& info,
                                             const Element::TRect& r, const Element::TPoint& a,
                                             const Element::TPoint& b)
    : TWinElement(owner, info, r, a, b)
{
    Init(true);
    ApplyProperties();
}

void TVirtualScreenElement::Init(bool parked)
{
    FActions->FreeAll();
    FControl = new TScreenControl(FOwner);
    AttachControl(FControl, parked);
    if (!Design())
        FControl->Holder->Handler = [this](Win::WPARAM panel) { HolderMessage(panel); };
    FProps = TVScreenPropertyClass::ElementDefaults();
}

TVirtualScreenElement::~TVirtualScreenElement()
{
    if (!Design())
        for (uint32_t panel : FPanels)
            if (panel != 0)
                GDBFreeGDBPanel(panel);
}

void TVirtualScreenElement::ApplyProperties()
{
    if (!FControl)
        return;
    TScreenControl& c = *FControl;
    if (Design()) {
        c.Tabs->SetTabs({QStringLiteral("Tab 1"), QStringLiteral("Tab 2"), QStringLiteral("Tab 3")});
        c.Caption->setText(QStringLiteral("Virtual Screen"));
    }
    ApplyLook(c, FProps);
    ReleaseSnapshot();
}

QRect TVirtualScreenElement::ControlRect() const
{
    return QRect(FBounds.Left, FBounds.Top, std::max(1, FBounds.Right - FBounds.Left),
                 std::max(1, FBounds.Bottom - FBounds.Top));
}

void TVirtualScreenElement::ControlPlaced()
{
    FControl->Layout(FProps.Navigator.AtTop != 0, FProps.Navigator.Visible != 0);
}

void TVirtualScreenElement::LoadForms()
{
    TScreenControl& c = *FControl;
    c.Tabs->OnCurrentChanged = nullptr;
    // One listing of the forms for this load and every form it embeds.
    const GDBApi::TFormsSnapshot forms;
    FPanels.clear();
    std::vector<QString> texts;
    texts.reserve(FProps.Forms.size());
    for (size_t i = 0; i < FProps.Forms.size(); ++i) {
        const std::string name = Cp1251::FromUtf8(FProps.Forms[i]);
        const uint32_t panel = GDBLoadGDBPanel(c.Holder->Handle(), name.c_str(), 0);
        FPanels.push_back(panel);
        if (i == 0 && panel != 0)
            GDBShowHideGDBPanel(panel, 1);
        GDBApi::TFormProperty record{};
        record.Size = sizeof record;
        const bool known = GDBGetFormProperty(name.c_str(), &record) != 0;
        texts.push_back(QString::fromStdString(known ? FixedText::ReadZ(record.Caption) : kUnknownCaption));
    }
    // The strip takes its tabs as a whole: one measuring for the whole list.
    c.Tabs->SetTabs(std::move(texts));
    c.Caption->setText(FPanels.empty() ? QString::fromStdString(HBremsolt::TranslateText(kNoFormsText)) : QString());
    c.Caption->setVisible(FPanels.empty());
    FShownTab = FPanels.empty() ? -1 : 0;
    c.Layout(FProps.Navigator.AtTop != 0, FProps.Navigator.Visible != 0);
    // Connected after the loading, so that loading writes nothing to the tag.
    c.Tabs->OnCurrentChanged = [this](int n) { TabChange(FShownTab, n); };
}

int32_t TVirtualScreenElement::CurrentTab() const
{
    return FShownTab;
}

void TVirtualScreenElement::TabChange(int32_t c, int32_t n)
{
    const int32_t count = static_cast<int32_t>(FPanels.size());
    if (n == c || c < 0 || n < 0 || c >= count || n >= count)
        return;
    const uint32_t shown = FPanels[static_cast<size_t>(n)], hidden = FPanels[static_cast<size_t>(c)];
    if (shown != 0)
        GDBShowHideGDBPanel(shown, 1);
    // Two lines of one form share a panel, which stays shown.
    if (hidden != 0 && hidden != shown)
        GDBShowHideGDBPanel(hidden, 0);
    FShownTab = n;
    if (FTags.GetCount() > 0 && FTags.Item(0)->Id >= 0 && !FInValueUpdate) {
        const DateTime::TTimeStamp now = NowStamp();
        CNSetVariableValue(FTags.Item(0)->Id, static_cast<float>(n), now.Time, now.Date);
    }
}

void TVirtualScreenElement::HolderMessage(Win::WPARAM panel)
{
    for (size_t i = 0; i < FPanels.size(); ++i)
        if (FPanels[i] == static_cast<uint32_t>(panel)) {
            FControl->Tabs->SetCurrentIndex(static_cast<int>(i));
            return;
        }
}

bool TVirtualScreenElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    FInValueUpdate = true;
    bool result = false;
    try {
        const bool ours = FTags.GetCount() > 0 && FTags.Item(0)->Id == entry.Id;
        if (ours)
            result = TElement::TagValueChanged(entry);
        if (FControl && !FPanels.empty()) {
            FControl->Caption->clear();
            if (ours) {
                const double v = std::isfinite(entry.Value) ? std::nearbyint(static_cast<double>(entry.Value)) : 0.0;
                const auto whole = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
                int32_t index = static_cast<uint16_t>(whole);
                const int32_t count = static_cast<int32_t>(FPanels.size());
                if (index >= count)
                    index %= count;
                TabChange(FShownTab, index);
                FControl->Tabs->SetCurrentIndex(index, false);
            }
        } else if (FControl) {
            FControl->Caption->setText(QString::fromStdString(HBremsolt::TranslateText(kNoFormsText)));
            FControl->Caption->show();
        }
    } catch (const std::exception&) {
    }
    FInValueUpdate = false;
    return result;
}

QImage TVirtualScreenElement::CaptureControl()
{
    FControl->move(FBounds.Left, FBounds.Top);
    FControl->Layout(FProps.Navigator.AtTop != 0, FProps.Navigator.Visible != 0);
    const QImage picture = FControl->grab().toImage();
    FControl->hide();
    return picture;
}

bool TVirtualScreenElement::EditProperties(QWidget* owner)
{
    VarBase::TBaseVarList tags;
    FTags.CopyTo(&tags);
    if (!PVirtualScreen::ExecuteVirtualScreenDialog(owner, FProps, &tags))
        return false;
    FTags.FreeAll();
    tags.CopyTo(&FTags);
    ApplyProperties();
    return true;
}

bool TVirtualScreenElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return FProps.SaveToStream(stream);
}

bool TVirtualScreenElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream) || !FProps.LoadFromStream(stream))
        return false;
    ApplyProperties();
    Recalculate();
    if (!Design())
        LoadForms();
    return true;
}

}  // namespace OVirtualScreen
