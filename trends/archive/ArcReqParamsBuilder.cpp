/*
 * Builds the request panel, wires its controls together and turns their state into a
 * TArcRequestParams. Build must come first, as it creates the edits and viewers the other methods
 * use. Choosing a group reloads the types and tags, choosing a type reloads the tags, and
 * activating a tag moves it in or out of FSelection, which both the chosen list and the marks in
 * the tag list read. ReadParams joins the edits and FSelection into a request, and Validate passes
 * that through CheckRequest. The panel pictures are composed by the paint callbacks from a file or
 * a built-in bitmap.
 */
#include "trends/archive/ArcReqParamsBuilder.h"
#include "core/HostUi.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/MsgBoxes.h"
#include "kit/dialogs/MessageBoxes.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/canvas/Frames.h"
#include "trends/chart/GradientUtils.h"
#include "trends/spin/KV_SpinEdit.h"

namespace ArcReqParamsBuilder {

using KVArcComponents::TBackGroundPanel;
using KVArcComponents::TKVDataSetViewer;
using KVArcComponents::TPanelWithCaption;

// The text ends in a space because the callers append the limit to it as a number.
const char* const kTooManyTags =
    "Выбрано слишком много запрашиваемых параметров. Максимальное число параметров не должно превышать ";

namespace {

constexpr Canvas::TColor kPanelColour = 8421504;
constexpr Canvas::TColor kEditColour = 12639424;
constexpr Canvas::TColor kKey = 0xFF00FF;
// Side of the square corners and thickness of the edges cut from a frame picture. A source has to
// hold two of them each way, so it must be at least 60 x 60.
constexpr int32_t kPiece = 30;

// Dates are day counts with the time of day as the fraction: 45000.75 splits into 45000 and 0.75.
// Both helpers use floor, so the two parts of one value add up to it again.
DateTime::TDateTime DatePart(DateTime::TDateTime v)
{
    return std::floor(v);
}
DateTime::TDateTime TimePart(DateTime::TDateTime v)
{
    return v - std::floor(v);
}

// A soft blue-grey tile with a faint diagonal weave.
Bitmap::TBitmap MakeBackgroundTile()
{
    Bitmap::TBitmap b(64, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // The diagonals repeat every 8 and every 16 pixels, and both divide 64, so the pattern
            // runs on without a seam when the tile is repeated.
            const bool weave = ((x + y) % 8 == 0) || ((x - y + 64) % 16 == 0);
            b.Canvas().SetPixel(x, y, weave ? Canvas::RGB(176, 188, 204) : Canvas::RGB(196, 206, 220));
        }
    return b;
}

// A panel frame: a dark steel outline, a bevel in three tones and a white middle.
Bitmap::TBitmap MakePanelFrame()
{
    // 90 is three pieces of 30: corner, edge, corner. BuildFramedPanelBitmap takes its edge pieces
    // from the middle third.
    Bitmap::TBitmap b(90, 90);
    Canvas::TCanvas& c = b.Canvas();
    const Canvas::TColor tones[] = {Canvas::RGB(70, 82, 100),   Canvas::RGB(70, 82, 100),   Canvas::RGB(150, 164, 186),
                                    Canvas::RGB(210, 218, 230), Canvas::RGB(150, 164, 186), Canvas::RGB(110, 124, 146)};
    int32_t i = 0;
    // Each tone draws a ring one pixel further in. After six rings i is 6, so the white middle
    // covers 6 to 84 in both directions and the whole bevel fits inside the 30 pixel pieces.
    for (Canvas::TColor tone : tones) {
        c.Brush.Color = tone;
        c.FrameRect(Canvas::Rect(i, i, 90 - i, 90 - i));
        ++i;
    }
    c.Brush.Color = Canvas::clWhite;
    c.FillRect(Canvas::Rect(i, i, 90 - i, 90 - i));
    return b;
}

// Copies the piece out of the source first, then draws it with the pixels of colour kKey left out,
// so a frame picture can have see-through parts.
void DrawPiece(Canvas::TCanvas& canvas, const Bitmap::TBitmap& source, int32_t x, int32_t y, const Canvas::TRect& piece)
{
    const QImage part = source.Image().copy(piece.Left, piece.Top, piece.Width(), piece.Height());
    Frames::DrawKeyed(canvas, x, y, part, kKey);
}

}  // namespace

// Reads the clock once, so Start and End are exactly equal. A cleared request therefore fails
// CheckRequest until a real range is set.
void TArcRequestParams::Clear()
{
    Start = End = DateTime::Now();
    Representation = 0;
    Tags.clear();
}

// The first broken rule decides the message, so a bad range hides a missing tag. The limit itself
// is allowed: with maxTags 8, eight tags pass and nine fail.
std::string CheckRequest(DateTime::TDateTime start, DateTime::TDateTime end, int32_t tagCount, int32_t maxTags)
{
    // Written as a negation so that equal times are refused, and so is a value that is not a
    // number, for which every comparison is false.
    if (!(end > start))
        return "Не верно определен интервал выборки данных в запросе. Начальное время должно быть меньше конечного.";
    if (tagCount == 0)
        return "Не выбран ни один тег для отправки запроса серверу.";
    if (tagCount > maxTags)
        return kTooManyTags + std::to_string(maxTags);
    return {};
}

// Both pictures are made on the first call, whatever the name, and live until the program ends.
// The pointer stays owned here: callers copy the bitmap and must not delete it.
const Bitmap::TBitmap* ResourceBitmap(const std::string& name)
{
    static const Bitmap::TBitmap background = MakeBackgroundTile();
    static const Bitmap::TBitmap panel = MakePanelFrame();
    if (name == "ARCVIEW_DEF_BACKGROUND")
        return &background;
    if (name == "PANELS_DEF_BKGND")
        return &panel;
    return nullptr;
}

// The old bitmap is dropped at once, so on false the caller holds null and not a stale picture.
// Sizes below 60 are accepted: the edge loops then do not run in that direction and the corners
// overlap.
bool BuildFramedPanelBitmap(int32_t width, int32_t height, const Bitmap::TBitmap& source,
                            std::unique_ptr<Bitmap::TBitmap>& bitmap)
{
    bitmap.reset();
    const int32_t sw = source.Width(), sh = source.Height();
    if (width <= 0 || height <= 0 || sw < 2 * kPiece || sh < 2 * kPiece)
        return false;
    auto result = std::make_unique<Bitmap::TBitmap>(width, height);
    Canvas::TCanvas& c = result->Canvas();
    // Edges first, between the corners, the last piece cut to fit.
    for (int32_t x = kPiece; x < width - kPiece; x += kPiece) {
        // For a width of 100 the edge runs from 30 to 70: the piece at 30 is full and the one at
        // 60 is cut to 10, which keeps it out of the right corner.
        const int32_t w = std::min(kPiece, width - kPiece - x);
        DrawPiece(c, source, x, 0, Canvas::Bounds(kPiece, 0, w, kPiece));
        DrawPiece(c, source, x, height - kPiece, Canvas::Bounds(kPiece, sh - kPiece, w, kPiece));
    }
    for (int32_t y = kPiece; y < height - kPiece; y += kPiece) {
        const int32_t h = std::min(kPiece, height - kPiece - y);
        DrawPiece(c, source, 0, y, Canvas::Bounds(0, kPiece, kPiece, h));
        DrawPiece(c, source, width - kPiece, y, Canvas::Bounds(sw - kPiece, kPiece, kPiece, h));
    }
    DrawPiece(c, source, 0, 0, Canvas::Bounds(0, 0, kPiece, kPiece));
    DrawPiece(c, source, width - kPiece, 0, Canvas::Bounds(sw - kPiece, 0, kPiece, kPiece));
    DrawPiece(c, source, 0, height - kPiece, Canvas::Bounds(0, sh - kPiece, kPiece, kPiece));
    DrawPiece(c, source, width - kPiece, height - kPiece, Canvas::Bounds(sw - kPiece, sh - kPiece, kPiece, kPiece));
    bitmap = std::move(result);
    return true;
}

TArcRequestParamsBuilder::TArcRequestParamsBuilder(QWidget* parent) : QWidget(parent) {}

TArcRequestParamsBuilder::~TArcRequestParamsBuilder() = default;

// The folder and file name are joined as they are, so PictureFolder must end in a separator. The
// file is read anew on each call, and the caller owns the bitmap it gets. Null comes back only
// when neither the file nor the named resource gives a picture.
std::unique_ptr<Bitmap::TBitmap> TArcRequestParamsBuilder::LoadPicture(const std::string& file,
                                                                       const std::string& resource) const
{
    if (!PictureFolder.empty()) {
        std::string path = PictureFolder + file;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::error_code ec;
        // The error_code form reports a missing or unreadable path as false where the other
        // overload would throw outside the try block.
        if (std::filesystem::is_regular_file(path, ec)) {
            try {
                auto picture = std::make_unique<Bitmap::TBitmap>();
                picture->LoadFromFile(path);
                if (!picture->Empty())
                    return picture;
            } catch (const std::exception&) {
                // A broken file falls back to the library's own picture.
            }
        }
    }
    if (const Bitmap::TBitmap* own = ResourceBitmap(resource))
        return std::make_unique<Bitmap::TBitmap>(*own);
    return nullptr;
}

// Null means that no source was found or that the size or source was unfit for a frame.
std::unique_ptr<Bitmap::TBitmap> TArcRequestParamsBuilder::PanelPicture(int32_t w, int32_t h, const std::string& file,
                                                                        bool silverCentre) const
{
    const std::unique_ptr<Bitmap::TBitmap> source = LoadPicture(file, "PANELS_DEF_BKGND");
    std::unique_ptr<Bitmap::TBitmap> picture;
    if (!source || !BuildFramedPanelBitmap(w, h, *source, picture))
        return nullptr;
    // The fill starts at the middle pixel and spreads over connected white only, so the coloured
    // bevel stops it and keeps its tones.
    if (silverCentre) {
        Canvas::TCanvas& c = picture->Canvas();
        c.Brush.Style = Canvas::TBrushStyle::Solid;
        c.Brush.Color = Canvas::clSilver;
        c.FloodFill(w / 2, h / 2, Canvas::clWhite, Canvas::TFillStyle::Surface);
    }
    return picture;
}

// The caption is also the key by which CaptionedPanel finds the panel, so it has to be unique
// within FPanels. The size set here is a default that Build or LayoutPanels may replace.
TPanelWithCaption* TArcRequestParamsBuilder::AddPanel(QWidget* parent, const std::string& caption, QWidget* client)
{
    auto* panel = new TPanelWithCaption(parent);
    panel->setObjectName(QString::fromStdString(caption));
    panel->SetCaption(caption);
    panel->resize(175, 120);
    panel->SetClient(client);
    FPanels.push_back(panel);
    return panel;
}

TKVDataSetViewer* TArcRequestParamsBuilder::AddViewer(QWidget* parent, const std::string& caption)
{
    auto* viewer = new TKVDataSetViewer;
    AddPanel(parent, caption, viewer);
    return viewer;
}

// Compares the exact text and returns the first match. A caption changed in Build has to change in
// LayoutPanels too.
TPanelWithCaption* TArcRequestParamsBuilder::CaptionedPanel(const std::string& caption) const
{
    for (TPanelWithCaption* panel : FPanels)
        if (panel->CaptionPanel()->Text() == caption)
            return panel;
    return nullptr;
}

void TArcRequestParamsBuilder::StyleEdit(KV_SpinProperty::TKVSpinProperty& p, bool separator)
{
    p.SetFrameBorderType(GradientUtils::ftFlat);
    p.SetFrameWidth(1);
    p.SetFrameFirstColor(Canvas::clBlack);
    p.SetButtonsHeight(30);
    p.SetBkGndMono(true);
    p.FBkGndColor = kEditColour;
    p.FTextFont.Name = "Tahoma";
    p.FTextFont.Style = Canvas::fsBold;
    p.FTextFont.SetSize(10);
    if (separator)
        p.SetSeparatorWidth(1);
}

// Call it once: a second call would add panels with the same captions, and CaptionedPanel would go
// on finding the first set. The adapter is kept as a plain pointer and used by the handlers, so it
// must outlive the builder's use.
void TArcRequestParamsBuilder::Build(bool viewSelector, bool allowBoth,
                                     KVVariableAdapter::TArchivableTagsAdapter* adapter)
{
    FAdapter = adapter;
    FBackground = new TBackGroundPanel(this);
    // The pictures are loaded when the panel asks for them and not here, so PictureFolder may
    // still be set after Build.
    FBackground->OnPaint = [this](TBackGroundPanel&, int32_t w, int32_t h) -> std::unique_ptr<Bitmap::TBitmap> {
        const auto tile = LoadPicture("ArcView_def_Background.bmp", "ARCVIEW_DEF_BACKGROUND");
        if (!tile)
            return nullptr;
        auto picture = std::make_unique<Bitmap::TBitmap>(w, h);
        GradientUtils::DrawBitmapTiled(picture->Canvas(), *tile, Canvas::Rect(0, 0, w, h), true);
        return picture;
    };
    FSelectorPanel = new TBackGroundPanel(FBackground);
    FSelectorPanel->Color = kPanelColour;
    FSelectorPanel->OnPaint = [this](TBackGroundPanel&, int32_t w, int32_t h) {
        return PanelPicture(w, h, "SelectorPanel_def_Background.bmp", false);
    };
    FDataPanel = new TBackGroundPanel(FBackground);
    FDataPanel->Color = kPanelColour;
    FDataPanel->OnPaint = [this](TBackGroundPanel&, int32_t w, int32_t h) {
        return PanelPicture(w, h, "DataPanel_def_Background.bmp", true);
    };

    FInterval = new KV_SpinEdit::TKVOptionalSpinEdit;
    FInterval->Property().SetItems({"Последние 10 минут", "Последние 20 минут", "Последние 30 минут", "Последний час",
                                    "Последние 2 часа", "Последние 3 часа", "Интервал пользователя"});
    // The item order is tied to ApplyPreset: items 0 to 5 match its lengths and the last one is
    // kUserInterval.
    FInterval->Property().SetItemIndex(kUserInterval);
    StyleEdit(FInterval->Property(), true);
    TPanelWithCaption* interval = AddPanel(FSelectorPanel, "Интервал", FInterval);
    // Without a view selector the interval takes both columns: 10 + 345 ends at 355, the same
    // right edge as the view panel's 180 + 175.
    interval->setGeometry(10, 20, viewSelector ? 175 : 345, 120);
    FInterval->OnChange = [this] { ApplyPreset(FInterval->ItemIndex()); };
    if (viewSelector) {
        FView = new KV_SpinEdit::TKVOptionalSpinEdit;
        // The item index is used directly as Representation, so the order must stay chart, table,
        // both.
        std::vector<std::string> views{"График", "Таблица"};
        if (allowBoth)
            views.push_back("Таблица и график");
        FView->Property().SetItems(views);
        FView->Property().SetItemIndex(0);
        StyleEdit(FView->Property(), true);
        AddPanel(FSelectorPanel, "Вид", FView)->setGeometry(180, 20, 175, 120);
    }
    const DateTime::TDateTime now = DateTime::Now();
    FStartDate = new KV_SpinEdit::TKVDateSpinEdit;
    FStartTime = new KV_SpinEdit::TKVTimeSpinEdit;
    FEndDate = new KV_SpinEdit::TKVDateSpinEdit;
    FEndTime = new KV_SpinEdit::TKVTimeSpinEdit;
    StyleEdit(FStartDate->Property(), true);
    StyleEdit(FStartTime->Property(), false);
    StyleEdit(FEndDate->Property(), true);
    StyleEdit(FEndTime->Property(), false);
    AddPanel(FSelectorPanel, "Начало (дата)", FStartDate)->move(10, 150);
    AddPanel(FSelectorPanel, "Начало (время)", FStartTime)->move(180, 150);
    AddPanel(FSelectorPanel, "Окончание (дата)", FEndDate)->move(10, 280);
    AddPanel(FSelectorPanel, "Окончание (время)", FEndTime)->move(180, 280);
    // Needs all four edits to exist, and comes before their OnChange handlers are attached.
    SetRange(now, now);
    // A change the operator makes makes the range the operator's own.
    for (KV_SpinEdit::TKVSpinEditBase* e :
         std::initializer_list<KV_SpinEdit::TKVSpinEditBase*>{FStartDate, FStartTime, FEndDate, FEndTime})
        e->OnChange = [this] {
            // SetRange writes four edits one after another. Without this test a preset's own
            // writes would count as the operator's and switch the interval back to the user item.
            if (!FSettingRange)
                FInterval->SetItemIndex(kUserInterval);
        };

    FChosenViewer = AddViewer(FSelectorPanel, "Запрашиваемые параметры");
    CaptionedPanel("Запрашиваемые параметры")->setGeometry(10, 410, 345, 120);
    FChosenViewer->Color = kEditColour;

    FGroupsViewer = AddViewer(FDataPanel, "Группы параметров");
    FTypesViewer = AddViewer(FDataPanel, "Тип параметра");
    FTagsViewer = AddViewer(FDataPanel, "Список параметров в группе");

    if (FAdapter) {
        FAdapter->Groups().ListTag = KVVariableAdapter::TArchivableTagsAdapter::kGroupsTag;
        FAdapter->Types().ListTag = KVVariableAdapter::TArchivableTagsAdapter::kTypesTag;
        FAdapter->Tags().ListTag = KVVariableAdapter::TArchivableTagsAdapter::kTagsTag;
        // The types viewer first: selecting a group reloads it, which reloads the tags.
        FTagsViewer->SetAdapter(&FAdapter->Tags());
        FTypesViewer->SetAdapter(&FAdapter->Types());
        FGroupsViewer->SetAdapter(&FAdapter->Groups());
    }
    // The chosen list shows FSelection itself. It is handed over again after each change so that
    // the viewer takes up the new content.
    FChosenViewer->SetAdapter(&FSelection);

    // The selection handlers are attached after the adapters, so the first loading above does not
    // run them. Setting the same adapter again serves as the reload, types before tags because the
    // tag list depends on both choices.
    FGroupsViewer->OnSelectionChanged = [this](TKVDataSetViewer&, KVArcComponents::TKVDataSetViewer::TAdapter&,
                                               int32_t) {
        FTypesViewer->SetAdapter(&FAdapter->Types());
        FTagsViewer->SetAdapter(&FAdapter->Tags());
    };
    FTypesViewer->OnSelectionChanged = [this](TKVDataSetViewer&, KVArcComponents::TKVDataSetViewer::TAdapter&,
                                              int32_t) { FTagsViewer->SetAdapter(&FAdapter->Tags()); };
    FTagsViewer->OnActivate = [this](TKVDataSetViewer&, KVArcComponents::TKVDataSetViewer::TAdapter&, int32_t index) {
        ToggleTag(index);
    };
    // A row is marked when its tag's Id is in FSelection, so marks survive a change of group or
    // type, though the row numbers then mean other tags. A row without a tag is unmarked.
    FTagsViewer->OnIsMarked = [this](TKVDataSetViewer&, KVArcComponents::TKVDataSetViewer::TAdapter&, int32_t index) {
        KVVariableAdapter::TTagInfo tag;
        int32_t at = -1;
        return FAdapter->GetTag(index, tag) && FSelection.Find(static_cast<int32_t>(tag.Id), at);
    };
    FChosenViewer->OnActivate = [this](TKVDataSetViewer&, KVArcComponents::TKVDataSetViewer::TAdapter&, int32_t index) {
        RemoveChosen(index);
    };
    LayoutPanels();
}

// Each edit gets the full date and time, and ReadParams later takes only the part that the edit
// stands for. The flag is up during the writes so that the interval choice stays as it is.
void TArcRequestParamsBuilder::SetRange(DateTime::TDateTime start, DateTime::TDateTime end)
{
    FSettingRange = true;
    FStartDate->SetValue(start);
    FStartTime->SetValue(start);
    FEndDate->SetValue(end);
    FEndTime->SetValue(end);
    FSettingRange = false;
}

// The end is the moment of choosing and stays fixed afterwards: a request sent five minutes later
// still ends at that moment. The user item returns before any edit is touched, so selecting it
// keeps the dates shown.
void TArcRequestParamsBuilder::ApplyPreset(int32_t index)
{
    // Lengths in days: 1440 minutes make a day, so 30 minutes is about 0.0208. There must be
    // kUserInterval entries, as the range check below relies on that.
    static const double lengths[] = {10.0 / 1440, 20.0 / 1440, 30.0 / 1440, 1.0 / 24, 2.0 / 24, 3.0 / 24};
    if (index < 0 || index >= kUserInterval)
        return;
    const DateTime::TDateTime now = DateTime::Now();
    SetRange(now - lengths[index], now);
}

// The user item goes in first, since the stored range is shown as given and not recomputed from
// the clock.
void TArcRequestParamsBuilder::ShowParams(const TArcRequestParams& params)
{
    FInterval->SetItemIndex(kUserInterval);
    SetRange(params.Start, params.End);
    if (FView)
        FView->SetItemIndex(params.Representation);
    FSelection.SetAll(params.Tags);
    FChosenViewer->SetAdapter(&FSelection);
    FTagsViewer->update();
}

// The date comes from one edit and the time from the other: a date edit at 45000.3 and a time edit
// at 45012.5 give 45000.5. The range is not checked here, and the result is true in every case.
bool TArcRequestParamsBuilder::ReadParams(TArcRequestParams& params)
{
    params.Clear();
    params.Start = DatePart(FStartDate->Value()) + TimePart(FStartTime->Value());
    params.End = DatePart(FEndDate->Value()) + TimePart(FEndTime->Value());
    params.Representation = FView ? FView->ItemIndex() : -1;
    params.Tags = FSelection.GetAll();
    return true;
}

// The limit comes from the caller and is separate from kMaxChosenTags, which ToggleTag applies
// while tags are being picked.
std::string TArcRequestParamsBuilder::Validate(uint16_t maxTags)
{
    TArcRequestParams params;
    ReadParams(params);
    return CheckRequest(params.Start, params.End, params.TagCount(), maxTags);
}

// The index is a row of the tag list as currently filtered, and a row without a tag is ignored.
void TArcRequestParamsBuilder::ToggleTag(int32_t index)
{
    KVVariableAdapter::TTagInfo tag;
    if (!FAdapter || !FAdapter->GetTag(index, tag))
        return;
    int32_t at = -1;
    // The search comes before the count test, so a chosen tag can still be taken out when eight
    // are chosen. With seven chosen a new tag becomes the eighth; with eight it is refused.
    if (FSelection.Find(static_cast<int32_t>(tag.Id), at)) {
        FSelection.Delete(at);
    } else if (FSelection.Count() >= kMaxChosenTags) {
        // The box waits for an answer: shown only where someone can give it.
        if (HostUi::Ui().MayShowWindows())
            MessageBoxes::ShowErrorMessageBox(this, "Ошибка", kTooManyTags + std::to_string(kMaxChosenTags), false);
    } else {
        FSelection.Add(tag);
    }
    FChosenViewer->SetAdapter(&FSelection);
    FTagsViewer->update();
}

// The tag list is repainted as well, because the removed tag may be on view there with its mark.
void TArcRequestParamsBuilder::RemoveChosen(int32_t index)
{
    if (FSelection.Delete(index))
        FChosenViewer->SetAdapter(&FSelection);
    FTagsViewer->update();
}

void TArcRequestParamsBuilder::SetBottomMargin(int32_t pixels)
{
    BottomMargin = pixels;
    LayoutPanels();
}

void TArcRequestParamsBuilder::resizeEvent(QResizeEvent*)
{
    LayoutPanels();
}

// Places everything from the current size, so it can run at any time. It does nothing until Build
// has been given an adapter, which covers resize events that arrive earlier. Sizes are held at
// zero or above, so a very small window gives empty panels and not negative sizes.
void TArcRequestParamsBuilder::LayoutPanels()
{
    if (!FAdapter || !FBackground)
        return;
    FBackground->setGeometry(0, 0, width(), height());
    const int32_t h = std::max(height() - TopMargin - BottomMargin, 0);
    FSelectorPanel->setGeometry(LeftMargin, TopMargin, 365, h);
    // QRect's right() is the last pixel inside, hence the + 1 before the gap of 10. With the
    // default margin: 10 + 365 - 1 = 374, so the data panel starts at 385.
    const int32_t dataLeft = FSelectorPanel->geometry().right() + 1 + 10;
    FDataPanel->setGeometry(dataLeft, TopMargin, std::max(FBackground->width() - dataLeft - RightMargin, 0), h);

    TPanelWithCaption* chosen = CaptionedPanel("Запрашиваемые параметры");
    // The chosen list takes the height left below its top, less 20: with h = 680 and its top at
    // 410 it is 250 high.
    chosen->resize(chosen->width(), std::max(h - chosen->y() - 20, 0));

    const int32_t cw = FDataPanel->width();
    TPanelWithCaption* groups = CaptionedPanel("Группы параметров");
    TPanelWithCaption* types = CaptionedPanel("Тип параметра");
    TPanelWithCaption* tags = CaptionedPanel("Список параметров в группе");
    // Splits the width by the golden ratio, the larger share to the groups. For cw = 605 the
    // groups get 355 and the types 605 - 355 - 30 = 220, starting at 375 and ending at 595, 10
    // short of the panel's edge.
    const int32_t groupsW = std::max(static_cast<int32_t>(std::lround((cw - 30) / 1.618033)), 0);
    const int32_t listsH = static_cast<int32_t>(std::lround(h * 0.4));
    groups->setGeometry(15, 20, groupsW, listsH);
    types->setGeometry(groups->x() + groupsW + 5, 20, std::max(cw - groupsW - 30, 0), listsH);
    const int32_t tagsTop = 20 + listsH + 10;
    // The width runs from 15 to the right edge of the types panel, so the lower list lines up with
    // the two above it. With h = 680 the upper lists are 272 high, this one starts at 302 and is
    // 358 high.
    tags->setGeometry(15, tagsTop, types->x() + types->width() - 15, std::max(h - tagsTop - 20, 0));
}

}  // namespace ArcReqParamsBuilder
