#include "scheme/frame/panel/GDBPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "kit/base/HBremsolt.h"
#include "kit/base/ProjectFolder.h"
#include "platform/canvas/BmpCodec.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/time/LocalClock.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/VarBase.h"

namespace GDBPanel {

namespace {

constexpr size_t kHeadSkip = 280;
constexpr size_t kAfterPictureSkip = 4 + 256;
constexpr size_t kAfterTitleSkip = 768;
constexpr size_t kBmpFileHeaderSize = 14;

void Skip(Stream::TStream& s, int64_t n)
{
    if (s.Size() - s.Position() < n)
        throw Stream::EReadError("scheme file cut short");
    s.Seek(n, Stream::TSeekOrigin::Current);
}

int64_t Remaining(Stream::TStream& s)
{
    return s.Size() - s.Position();
}

void JournalUnknownType(int32_t typeCode)
{
    std::string text = HBremsolt::TranslateText(kUnknownTypeText);
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(typeCode));
    VarBase::Journal(text);
}

Element::TShiftState ShiftOf(Qt::KeyboardModifiers m)
{
    Element::TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= Element::ssShift;
    if (m & Qt::AltModifier)
        s |= Element::ssAlt;
    if (m & Qt::ControlModifier)
        s |= Element::ssCtrl;
    return s;
}

bool ButtonOf(Qt::MouseButton b, Element::TMouseButton& out)
{
    if (b == Qt::LeftButton)
        out = Element::TMouseButton::mbLeft;
    else if (b == Qt::RightButton)
        out = Element::TMouseButton::mbRight;
    else
        return false;
    return true;
}

}  // namespace

std::string FormsFolder()
{
    const std::string project = ProjectFolder::GetProjectFolder();
    return project.empty() ? std::string() : project + "FORMS\\";
}

TGDBPanel::TGDBPanel(QWidget* owner, bool designer, const LocalClock::TClock& clock)
    : QWidget(owner), FDesigner(designer), FBackground(kDefaultWidth, kDefaultHeight), FClock(clock)
{
    FBackground.Canvas().Brush.Color = kDefaultBackground;
    FBackground.Canvas().FillRect(Canvas::Rect(0, 0, kDefaultWidth, kDefaultHeight));
    FWork.Assign(FBackground);
    FHandle = Win::CreateWindowHandle(
        [this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) { return HandleMessage(msg, w, l); });
    // The panel's one handle also stands for its widget: boxes given it show over the panel.
    WidgetWindow::Bind(FHandle, this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    if (!FDesigner) {
        setFixedSize(FBackground.Width(), FBackground.Height());
        // A click on the scheme takes the focus, so an element's in-place editor loses it
        // and ends its edit.
        setFocusPolicy(Qt::ClickFocus);
    }
    hide();
}

TGDBPanel::~TGDBPanel()
{
    FLinks.UnregisterGroup();
    ClearScheme();
    FStream.reset();
    Win::DestroyWindowHandle(FHandle);
}

void TGDBPanel::ClearScheme()
{
    FElements.FreeAll();
    FHotAreas.FreeAll();
    FPanelActions.FreeAll();
    FTimerList.FreeAll();
    FLinks.ClearLinks();
}

Win::LRESULT TGDBPanel::HandleMessage(Win::UINT msg, Win::WPARAM, Win::LPARAM lParam)
{
    switch (msg) {
    case WM_PANELTICK:
        Tick();
        return 0;
    case WM_TAGVALUE:
        if (lParam != 0)
            PushValue(*reinterpret_cast<const CoreRecords::TTagValueEntry*>(lParam));
        return 0;
    case Win::WM_NCRBUTTONUP:
        FCaptured = false;
        return 0;
    default:
        return 0;
    }
}

void TGDBPanel::ShowError(const char* text, const std::string& path)
{
    const std::string message = HBremsolt::TranslateText(text) + path;
    ErrorMessageExt(FHandle, Cp1251::FromUtf8(kErrorCaption).c_str(), Cp1251::FromUtf8(message).c_str(), 0);
}

bool TGDBPanel::LoadScheme()
{
    if (!FShemeName.empty()) {
        const std::string folder = FormsFolder();
        const std::string path = folder + FShemeName;
        // The name is resolved inside the project: it never leads out of it.
        const std::optional<std::string> file = folder.empty() ? std::nullopt : Project::ResolvePath(path);
        std::error_code ec;
        if (!file || !std::filesystem::is_regular_file(*file, ec))
            return false;
        FStream.reset();
        bool read = false;
        bool opened = false;
        try {
            FStream = std::make_unique<Stream::TFileStream>(*file, Stream::TFileMode::OpenRead);
            opened = true;
            read = ReadScheme(*FStream);
        } catch (const Stream::EStreamError&) {
            read = false;
        }
        if (!opened)
            ShowError(kOpenErrorText, path);
        else if (!read)
            ShowError(kStructureErrorText, path);
    }
    RedrawAll();
    if (!FAllCanSuspend)
        FHidden = false;
    if (FHidden) {
        for (int32_t i = 0; i < FElements.Count; ++i)
            FElements.ElementAt(i)->SetSuspended(true);
        hide();
    }
    return true;
}

bool TGDBPanel::ReadScheme(Stream::TStream& s)
{
    ClearScheme();
    FAllCanSuspend = true;
    FStarted = false;
    try {
        if (Stream::ReadShortString(s, 255) != "GDB")
            return true;
        FVersion = Stream::ReadSingle(s);
        Skip(s, kHeadSkip);
        // The picture's own header gives its length: it must lie inside the file.
        BmpCodec::TBitmapFileHeader header{};
        if (Remaining(s) < static_cast<int64_t>(kBmpFileHeaderSize))
            return false;
        const int64_t pictureAt = s.Position();
        s.ReadBuffer(&header, sizeof header);
        s.SetPosition(pictureAt);
        if (header.bfSize < kBmpFileHeaderSize || header.bfSize > Remaining(s))
            return false;
        Bitmap::TBitmap picture;
        picture.LoadFromStream(s);
        if (s.Position() != pictureAt + header.bfSize)
            s.SetPosition(pictureAt + header.bfSize);
        FBackground.Assign(picture);
        FWork.Assign(FBackground);
        if (!FDesigner)
            setFixedSize(FBackground.Width(), FBackground.Height());
        Skip(s, kAfterPictureSkip);
        FTitle = Stream::ReadShortString(s, 255);
        Skip(s, kAfterTitleSkip);
        const int32_t count = Stream::ReadInt32(s);
        // Each element takes at least its type code.
        if (count < 0 || count > Remaining(s) / 4)
            return false;
        // A hot-area list or action table that breaks off leaves the stream at no known
        // place: elements read from there would be built from the wrong bytes, so the load
        // stops here with the structure message instead of reading on.
        if (FVersion > 1.0f && !FHotAreas.LoadFromStream(&s))
            return false;
        if (!FPanelActions.LoadFromStream(&s))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t typeCode = Stream::ReadInt32(s);
            const ElementClasses::TElementClass* found = ElementClasses::Global().Find(typeCode);
            if (!found) {
                JournalUnknownType(typeCode);
                return false;
            }
            const Element::TElementCreateInfo info{0, FVersion, &FBackground, nullptr, FStream.get(), 0, 0, 0, &FClock};
            std::unique_ptr<Element::TElement> element = found->Create(this, info);
            if (!element || !element->LoadFromStream(&s))
                return false;
            if (!element->CanSuspend())
                FAllCanSuspend = false;
            FElements.AddElement(typeCode, std::move(element));
        }
    } catch (const Stream::EStreamError&) {
        return false;
    } catch (const BmpCodec::EInvalidGraphic&) {
        return false;
    }
    FElements.Renumber();
    for (int32_t i = 0; i < FElements.Count; ++i)
        FElements.ElementAt(i)->AttachTimerList(&FTimerList, i);
    if (!FDesigner)
        Bind();
    return true;
}

void TGDBPanel::Bind()
{
    FLinks.ClearLinks();
    for (int32_t i = 0; i < FElements.Count; ++i) {
        Element::TElement* e = FElements.ElementAt(i);
        VarBase::TBaseVarList& tags = e->Tags();
        for (int32_t j = 0; j < tags.GetCount(); ++j)
            if (tags.Item(j)->Id >= 0)
                FLinks.Link(tags.Item(j)->Name, i);
        CondCtrl::TConditionsDecoder* lock = e->Lock();
        if (e->NeedsConditionTags() && lock) {
            try {
                lock->Result();
            } catch (...) {
                // A condition that cannot be evaluated links what it met before failing.
            }
            for (int32_t k = 0; k < lock->GetVariableCount(); ++k)
                FLinks.Link(lock->GetVariableName(k), i);
            lock->Variables().FreeAll();
        }
    }
    FLinks.RegisterGroup(FHandle, !FAllCanSuspend);
}

void TGDBPanel::SetPanelParent(QWidget* parent)
{
    if (FDesigner) {
        setParent(parent);
        return;
    }
    FLinks.UnregisterGroup();
    setParent(parent);
    FLinks.RegisterGroup(FHandle, !FAllCanSuspend);
}

void TGDBPanel::Tick()
{
    if (FHidden || FTickBusy)
        return;
    FTickBusy = true;
    struct TGuard {
        bool& Busy;
        ~TGuard() { Busy = false; }
    } guard{FTickBusy};

    Canvas::TCanvas& canvas = FWork.Canvas();
    // Numbers first: an element's tick may change the list.
    std::vector<int32_t> numbers;
    for (int32_t k = 0; k < FTimerList.Count; ++k)
        numbers.push_back(FTimerList.Number(k));
    for (int32_t n : numbers) {
        Element::TElement* e = FElements.ElementAt(n);
        if (!e)
            continue;
        const bool blink = e->TimerTick();
        if (blink || e->RedrawEveryTick())
            e->Draw(canvas, true);
    }
    FPollPhase ^= 1;
    if (FPollPhase == 0)
        Poll();
    // A value that came while the elements ticked (a board's 0 at its time-out) was only
    // taken, and no poll sees it as new: its elements are drawn now, as outside a tick.
    std::vector<int32_t> taken;
    taken.swap(FTakenInTick);
    for (const int32_t id : taken)
        if (const ElemList::TLinkEntry* link = FLinks.Find(id))
            for (int32_t i = 0; i < link->Elements.Count; ++i)
                if (Element::TElement* e = FElements.ElementAt(link->Elements.Number(i)))
                    e->Draw(canvas, false);
    update();
}

void TGDBPanel::Poll()
{
    const int32_t count = FElements.Count;
    if (count == 0)
        return;
    if (FPollCursor >= count)
        FPollCursor = 0;
    Canvas::TCanvas& canvas = FWork.Canvas();
    const uint64_t start = FClock.TickCount64();
    for (;;) {
        if (Element::TElement* e = FElements.ElementAt(FPollCursor))
            if (e->PollTags(false))
                e->Draw(canvas, true);
        ++FPollCursor;
        const uint64_t now = FClock.TickCount64();
        const uint64_t spent = now >= start ? now - start : start - now;
        if (FPollCursor >= count || spent > kPollBudgetMs)
            break;
    }
}

void TGDBPanel::PushValue(const CoreRecords::TTagValueEntry& entry)
{
    if (FHidden)
        return;
    // During a tick the elements only take the value; the tick draws them at its end.
    FLinks.Dispatch(FTickBusy ? nullptr : &FWork.Canvas(), FElements, !FTickBusy, entry);
    if (FTickBusy && std::find(FTakenInTick.begin(), FTakenInTick.end(), entry.Id) == FTakenInTick.end())
        FTakenInTick.push_back(entry.Id);
    update();
}

void TGDBPanel::RedrawAll()
{
    if (FHidden)
        return;
    FWork.Assign(FBackground);
    FElements.DrawAllExcept(FWork.Canvas(), -1);
    update();
}

void TGDBPanel::SetActive(bool show)
{
    if (FAllCanSuspend && show == !FHidden)
        return;
    const bool wasShown = FShown;
    if (show) {
        FHidden = false;
        FShown = true;
        QWidget::show();
        // Elements start on the first show, and after every hide that suspended them; an
        // element that cannot be suspended keeps them running from then on. The first show
        // starts them also beside such an element (the alarm manager): without it they would
        // never be resumed nor polled at once, would wait for a value to change, and a trend
        // would never load its history.
        if (FAllCanSuspend || !FStarted) {
            FStarted = true;
            Canvas::TCanvas& canvas = FWork.Canvas();
            for (int32_t i = 0; i < FElements.Count; ++i) {
                Element::TElement* e = FElements.ElementAt(i);
                e->SetSuspended(false);
                if (e->PollTags(true))
                    e->Draw(canvas, true);
            }
        }
        RedrawAll();
        repaint();
    } else {
        FHidden = FAllCanSuspend;
        FShown = false;
        hide();
        if (FAllCanSuspend)
            for (int32_t i = 0; i < FElements.Count; ++i)
                FElements.ElementAt(i)->SetSuspended(true);
    }
    if (wasShown != FShown)
        FPanelActions.RunEvent(FHandle, show ? evActivate : evDeactivate);
}

void TGDBPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FWork.Image());
}

void TGDBPanel::mousePressEvent(QMouseEvent* event)
{
    if (FHidden)
        return;
    Element::TMouseButton button;
    if (!ButtonOf(event->button(), button))
        return;
    const Element::TShiftState shift = ShiftOf(event->modifiers());
    const Canvas::TPoint p{event->position().toPoint().x(), event->position().toPoint().y()};
    FCaptured = false;
    FMouseDownSeen = true;
    const int32_t n = FElements.HitTest(p);
    Element::TElement* e = FElements.ElementAt(n);
    if (e && e->GetCursorKind() == Element::ckClickable) {
        // Pushed controls keep the pointer over themselves until release.
        const int32_t type = FElements.TypeCodeAt(n);
        if (type == 14 || type == 15)
            FCursorClipped = true;
        if (e->State().Kind == Element::dkHidden)
            return;
        if (button == Element::TMouseButton::mbLeft)
            e->RunMouseDown(button, shift, p.X, p.Y);
        else
            e->RunRightMouseDown(button, shift, p.X, p.Y);
        e->Draw(FWork.Canvas(), true);
        update();
    } else if (button == Element::TMouseButton::mbRight && Element::MainFormWindow() != 0) {
        FCaptured = true;
        FCursorClipped = true;
    }
}

void TGDBPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (FHidden)
        return;
    FCaptured = false;
    if (!FMouseDownSeen)
        return;
    FMouseDownSeen = false;
    FCursorClipped = false;
    const Canvas::TPoint p{event->position().toPoint().x(), event->position().toPoint().y()};
    if (p.X == 0 && p.Y == 0)
        setCursor(Qt::ArrowCursor);
    Element::TMouseButton button;
    if (!ButtonOf(event->button(), button))
        return;
    const Element::TShiftState shift = ShiftOf(event->modifiers());
    const int32_t n = FElements.HitTest(p);
    Element::TElement* e = FElements.ElementAt(n);
    if (e && e->State().Kind != Element::dkHidden && e->GetCursorKind() == Element::ckClickable) {
        const bool handled = button == Element::TMouseButton::mbLeft ? e->RunMouseUp(button, shift, p.X, p.Y)
                                                                     : e->RunRightMouseUp(button, shift, p.X, p.Y);
        e->Draw(FWork.Canvas(), true);
        repaint();
        if (handled)
            return;
    }
    const int32_t area = FHotAreas.IndexAt(p);
    if (area < 0)
        return;
    const int32_t ev = Element::ClickEvent(button, shift);
    if (ev >= 0)
        FHotAreas.RunEvent(area, static_cast<uint8_t>(ev));
}

void TGDBPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (FHidden)
        return;
    const Canvas::TPoint p{event->position().toPoint().x(), event->position().toPoint().y()};
    const int32_t n = FElements.HitTest(p);
    Element::TElement* e = FElements.ElementAt(n);
    if (FCursorClipped) {
        if (!e) {
            setCursor(Qt::ArrowCursor);
            return;
        }
        if (e->RunMouseMove(ShiftOf(event->modifiers()), p.X, p.Y)) {
            e->Draw(FWork.Canvas(), true);
            repaint();
        }
        return;
    }
    if (e && e->State().Kind != Element::dkHidden && e->GetCursorKind() == Element::ckClickable) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    const int32_t area = FHotAreas.IndexAt(p);
    if (area >= 0) {
        if (FHotAreas.IsActive(area))
            setCursor(Qt::PointingHandCursor);
        return;
    }
    setCursor(Qt::ArrowCursor);
}

}  // namespace GDBPanel
