#include "scheme/display/flow/OVirtualScreen.h"

#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <cmath>
#include <cstring>
#include <map>

#include "core/CNApi.h"
#include "core/GDBApi.h"
#include "core/LLApi.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/LocalClock.h"
#include "scheme/display/flow/PVirtualScreen.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/frame/model/VarBase.h"
#include "scheme/frame/panel/GDBPanel.h"

namespace OVirtualScreen {

namespace {

constexpr Win::UINT kHolderMessage = Win::WM_USER + 200;  // 0x4C8

DateTime::TTimeStamp Now()
{
    return DateTime::DateTimeToTimeStamp(LocalClock::GetLocalTime());
}

void Journal(const std::string& text)
{
    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    FixedText::WriteZ(item.Source, VarBase::kJournalSource);
    FixedText::WriteZ(item.Text, text);
    const DateTime::TTimeStamp now = Now();
    item.Time = now.Time;
    item.Date = now.Date;
    LLAddLogItem(-1, item);
}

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

QString Css(int32_t c)
{
    return Canvas::ToQColor(c).name();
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
    Journal(text);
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
    auto* panel = new GDBPanel::TGDBPanel(holder);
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
    c.Tabs->setShape(n.AtTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    // A soft top edge is a light line, a sharp one black.
    c.Tabs->setStyleSheet(QStringLiteral("QTabBar { background: transparent; } QTabBar::tab { background: %1; "
                                         "color: %2; padding: 3px 10px; border: 1px solid #808080; "
                                         "border-top: 1px solid %3; } QTabBar::tab:selected { background: %4; } "
                                         "QTabBar::tab:first { margin-left: %5px; }")
                              .arg(Css(n.UnselectedColor), Css(props.Font.Color),
                                   n.SoftTop ? QStringLiteral("#c0c0c0") : QStringLiteral("#000000"),
                                   Css(n.SelectedColor))
                              .arg(std::clamp(n.LeftMargin, 0, 1000)));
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

TScreenControl::TScreenControl(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    Tabs = new QTabBar(this);
    Tabs->setDrawBase(false);
    Tabs->setExpanding(false);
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
        while (c.Tabs->count() > 0)
            c.Tabs->removeTab(0);
        for (const char* t : {"Tab 1", "Tab 2", "Tab 3"})
            c.Tabs->addTab(QString::fromLatin1(t));
        c.Tabs->setCurrentIndex(0);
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
    QObject::disconnect(c.Tabs, nullptr, nullptr, nullptr);
    // One listing of the forms for this load and every form it embeds.
    const GDBApi::TFormsSnapshot forms;
    while (c.Tabs->count() > 0)
        c.Tabs->removeTab(0);
    FPanels.clear();
    for (size_t i = 0; i < FProps.Forms.size(); ++i) {
        const std::string name = Cp1251::FromUtf8(FProps.Forms[i]);
        const uint32_t panel = GDBLoadGDBPanel(c.Holder->Handle(), name.c_str(), 0);
        FPanels.push_back(panel);
        if (i == 0 && panel != 0)
            GDBShowHideGDBPanel(panel, 1);
        GDBApi::TFormProperty record{};
        record.Size = sizeof record;
        const bool known = GDBGetFormProperty(name.c_str(), &record) != 0;
        // The tabs go in as one batch: the tab strip lays out every tab on each insertion,
        // except hidden ones, so they are shown together once all are in.
        const int tab =
            c.Tabs->addTab(QString::fromStdString(known ? FixedText::ReadZ(record.Caption) : kUnknownCaption));
        c.Tabs->setTabVisible(tab, false);
    }
    for (int tab = 0; tab < c.Tabs->count(); ++tab)
        c.Tabs->setTabVisible(tab, true);
    c.Caption->setText(FPanels.empty() ? QString::fromStdString(HBremsolt::TranslateText(kNoFormsText)) : QString());
    c.Caption->setVisible(FPanels.empty());
    c.Tabs->setCurrentIndex(FPanels.empty() ? -1 : 0);
    FShownTab = FPanels.empty() ? -1 : 0;
    c.Layout(FProps.Navigator.AtTop != 0, FProps.Navigator.Visible != 0);
    // Connected after the loading, so that loading writes nothing to the tag.
    QObject::connect(c.Tabs, &QTabBar::currentChanged, c.Tabs, [this](int n) { TabChange(FShownTab, n); });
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
        const DateTime::TTimeStamp now = Now();
        CNSetVariableValue(FTags.Item(0)->Id, static_cast<float>(n), now.Time, now.Date);
    }
}

void TVirtualScreenElement::HolderMessage(Win::WPARAM panel)
{
    for (size_t i = 0; i < FPanels.size(); ++i)
        if (FPanels[i] == static_cast<uint32_t>(panel)) {
            FControl->Tabs->setCurrentIndex(static_cast<int>(i));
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
                const QSignalBlocker block(FControl->Tabs);
                FControl->Tabs->setCurrentIndex(index);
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
