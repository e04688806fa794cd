#include "scheme/tables/OGrids.h"

#include <unordered_map>

#include "platform/canvas/BmpCodec.h"
#include "platform/format/NumFmt.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/tables/PKVGreedDlg.h"

namespace OGrids {

using KvValEdit::doColumnTitles;

bool TGreedActionsList::RunEvent(Win::HWND owner, uint8_t event)
{
    const bool ran = ActnData::TActionsList::RunEvent(owner, event);
    FreeAll();
    return ran;
}

TGreedControl::TGreedControl(QWidget* parent) : TKVValueListEditor(parent)
{
    using namespace KvValEdit;
    SetColor(kGridColor);
    SetDefaultDrawing(false);
    setFocusPolicy(Qt::ClickFocus);  // no tab stop
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
               goAlwaysShowEditor);
}

TGridElement::TGridElement(QWidget* owner, const Element::TElementCreateInfo& info) : TWinElement(owner, info)
{
    Construct(false);
    InstallHandlers();
    InitProperties();
}

TGridElement::TGridElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b)
    : TWinElement(owner, info, r, a, b)
{
    Construct(true);
    InstallHandlers();
    InitProperties();
    ApplyAll();
}

void TGridElement::Construct(bool parked)
{
    FActions = std::make_unique<TGreedActionsList>();
    FControl = new TGreedControl(FOwner);
    AttachControl(FControl, parked);
}

void TGridElement::InstallHandlers()
{
    FControl->OnDrawCell = [this](int32_t col, int32_t row, const Canvas::TRect& rect, KvValEdit::TGridDrawState state,
                                  Canvas::TCanvas& canvas) { GridDrawCell(col, row, rect, state, canvas); };
    FControl->OnEditButtonClick = [this] { GridEditButtonClick(); };
    FControl->OnSelectCell = [this](int32_t col, int32_t row, bool& can) { GridSelectCell(col, row, can); };
    FControl->OnCanShowEditor = [this](int32_t col, int32_t row, bool& can) { GridCanShowEditor(col, row, can); };
}

void TGridElement::InitProperties()
{
    FProperties.ResetForFont(FControl->Font());
    FProperties.FirstColonWidth = static_cast<int32_t>(NumFmt::Round(FControl->ClientWidth() * 2.0 / 3.0));
    ApplyProperties();
    FillRows();
}

int32_t TGridElement::RowIndex(int32_t gridRow) const
{
    return (FControl->DisplayOptions() & doColumnTitles) ? gridRow - 1 : gridRow;
}

bool TGridElement::SetSuspended(bool suspended)
{
    TElement::SetSuspended(suspended);
    if (!suspended && FControl->InplaceEditor())
        FControl->HideEditor();
    return true;
}

void TGridElement::ApplyAll()
{
    ApplyProperties();
    FillRows();
    ReleaseSnapshot();
}

void TGridElement::ApplyProperties()
{
    using namespace KvValEdit;
    TGreedControl& g = *FControl;
    const PKVGreed::TKVGreedProperties& p = FProperties;
    g.SetDisplayOptions(p.CaptionEnabled ? doColumnTitles : 0);
    g.SetTitleCaptions(p.TagColCaption, p.ValueCaption);
    g.SetBorderStyle(p.BorderStyle == 0 ? bsNone : bsSingle);
    g.setToolTip(p.HintDisabled ? QString() : QString::fromStdString(p.Hint));
    g.SetFixedCols(p.UseFixedCol ? 1 : 0);
    g.SetColWidth(0, p.FirstColonWidth);
    const int32_t second = g.ClientWidth() - (p.FirstColonWidth + 2);
    g.SetColWidth(1, second > 0 ? second : 20);
    g.SetDefaultRowHeight(p.DefRowHeight);
    g.SetGridLineWidth(p.GridLineWidth);
    g.SetScrollBars(static_cast<TScrollStyle>(p.ScrollStyle & 3));
    TGridOptions o = g.Options() & ~(goColSizing | goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
    if (p.ColSizing)
        o |= goColSizing;
    if (p.FixedVertLine)
        o |= goFixedVertLine;
    if (p.FixedHorzLine)
        o |= goFixedHorzLine;
    if (p.VertLine)
        o |= goVertLine;
    if (p.HorzLine)
        o |= goHorzLine;
    g.SetOptions(o);
    g.SetColor(p.Color);
    g.SetFont(p.Font);
    if (TKVInplaceEdit* e = g.InplaceEditor()) {
        e->SetColor(p.SelectedColor);
        e->SetFont(p.Font);
        g.HideEditor();
    }
}

void TGridElement::FillRows()
{
    TGreedControl& g = *FControl;
    g.BeginUpdate();
    g.ClearStrings();
    FRowLines.assign(static_cast<size_t>(FRows.Count()), -1);
    std::unordered_map<std::string, int32_t> firstLine;
    for (int32_t i = 0; i < FRows.Count(); ++i) {
        const KVGreedData::TGreedItem* row = FRows.Row(i);
        try {
            const int32_t line = g.InsertRow(row->comment, KVGreedData::kNoValueText, true);
            KvValEdit::TItemProp& prop = g.ItemPropsAt(line);
            prop.EditStyle = row->ActionEnabled ? KvValEdit::esEllipsis : KvValEdit::esNone;
            prop.ReadOnly = true;
            // Rows with equal captions all write into the first such line.
            FRowLines[static_cast<size_t>(i)] = firstLine.try_emplace(row->comment, line).first->second;
        } catch (const KvValEdit::EGridError&) {
            // A caption the grid cannot take as a key ("=" in it) gets no line.
        }
    }
    g.EndUpdate();
    g.update();
}

void TGridElement::RefreshTexts()
{
    TGreedControl& g = *FControl;
    g.BeginUpdate();
    for (int32_t i = 0; i < FRows.Count(); ++i) {
        const KVGreedData::TGreedItem* row = FRows.Row(i);
        const std::string& text = !FLinkOk && FProperties.UseDefdataStr ? FProperties.InvalidDataStr : row->ValueText;
        if (static_cast<size_t>(i) < FRowLines.size() && FRowLines[static_cast<size_t>(i)] >= 0)
            g.SetLineValue(FRowLines[static_cast<size_t>(i)], text);
    }
    g.EndUpdate();
    if (g.InplaceEditor())
        g.UpdateText();
    g.update();
}

bool TGridElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const bool oldLinkOk = FLinkOk;
    if (FLinkTagName.empty()) {
        FLinkOk = true;
    } else if (FTags.GetCount() > 0 && FTags.Item(0)->Id == entry.Id) {
        int64_t v = NumFmt::Round(entry.Value);
        if (v > 1)
            v = 1;
        if (FProperties.InvertLinkState)
            v = v == 1 ? 0 : 1;
        FLinkOk = v == 0;
    }
    if (Design())
        FLinkOk = true;
    bool changed = FRows.UpdateValue(entry.Value, static_cast<int64_t>(entry.Id));
    if (FFirstUpdate)
        changed = true;
    const bool linkChanged = FLinkOk != oldLinkOk;
    if (changed || linkChanged) {
        RefreshTexts();
        FFirstUpdate = false;
    }
    return changed || linkChanged;
}

void TGridElement::SetEditorLook()
{
    TGreedControl& g = *FControl;
    KvValEdit::TKVInplaceEdit* e = g.InplaceEditor();
    if (!e)
        return;
    e->SetColor(FProperties.SelectedColor);
    e->SetAlignment(static_cast<KvValEdit::TAlignment>(FProperties.TagValueAlignment));
    Canvas::TFont font = g.Font();
    if (const KVGreedData::TGreedItem* row = FRows.Row(RowIndex(g.EditorRow() >= 0 ? g.EditorRow() : g.Row()))) {
        font.Color = row->TagValueTextColor;
        font.Style = row->TagValueFontStyle;
    }
    e->SetFont(font);
}

void TGridElement::GridSelectCell(int32_t, int32_t, bool& canSelect)
{
    canSelect = true;
    SetEditorLook();
}

void TGridElement::GridCanShowEditor(int32_t, int32_t row, bool& canShow)
{
    if (const KVGreedData::TGreedItem* r = FRows.Row(RowIndex(row)))
        canShow = Design() ? r->ActionEnabled : r->ActionEnabled && FControl->GridFocused();
    if (FInClick)
        canShow = false;
    if (canShow) {
        SetEditorLook();
    } else if (FControl->InplaceEditor()) {
        FControl->InplaceEditor()->hide();
        FControl->update();
    }
}

void TGridElement::GridEditButtonClick()
{
    TGreedControl& g = *FControl;
    const KVGreedData::TGreedItem* row = FRows.Row(RowIndex(g.EditorRow()));
    if (!row || !row->ActionEnabled || !row->Action.Enabled)
        return;
    FActions->FreeAll();
    FActions->AddEvent(Element::evButtonPress);
    if (ActnData::TActionEntry* entry = FActions->FindEvent(Element::evButtonPress)) {
        ActnData::FreeAction(entry->Action);
        ActnData::CopyAction(row->Action, entry->Action);
    }
    if (g.InplaceEditor()) {
        g.HideEditor();
        g.ResetEditorCell();
        g.update();
    }
    // The click the panel would route to the element at its centre: a press and a release
    // that run event 14 unless the lock condition holds.
    FInClick = true;
    const Element::TRect& b = FBounds;
    const int32_t x = b.Left + (b.Right - b.Left) / 2;
    const int32_t y = b.Top + (b.Bottom - b.Top) / 2;
    if (GetCursorKind() == Element::ckClickable) {
        RunMouseDown(Element::TMouseButton::mbLeft, 0, x, y);
        RunMouseUp(Element::TMouseButton::mbLeft, 0, x, y);
    }
    FInClick = false;
}

void TGridElement::GridDrawCell(int32_t col, int32_t row, const Canvas::TRect& rect, KvValEdit::TGridDrawState,
                                Canvas::TCanvas& target)
{
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    if (w <= 0 || h <= 0 || !BmpCodec::FitsLimits(w, h))
        return;
    TGreedControl& g = *FControl;
    const PKVGreed::TKVGreedProperties& p = FProperties;
    Bitmap::TBitmap cell(w, h);
    Canvas::TCanvas& c = cell.Canvas();
    const std::string text = g.Cells(col, row);
    const bool titles = (g.DisplayOptions() & doColumnTitles) != 0;
    const int32_t index = titles ? row - 1 : row;
    const KVGreedData::TGreedItem* item = FRows.Row(index);
    if (titles && row == 0) {
        c.Font = p.CaptionFont;
        Canvas::TColor back = p.CaptionBkGndColor;
        if (!FLinkOk && p.UseDynamicCaptionColor) {
            back = p.DynamicCaptionColor;
            c.Font.Color = p.DynamicCaptionFontColor;
        }
        c.Brush = Canvas::TBrush{back, Canvas::TBrushStyle::Solid};
        c.FillRect(Canvas::Rect(0, 0, w, h));
        PKVGreed::DrawCellText(cell, text, p.CaptionMargine, p.CaptionAlignment);
    } else {
        c.Font = g.Font();
        Canvas::TColor back;
        if (col == 0 && p.UseFixedCol)
            back = (!item || item->OnlyForDataColumn) ? p.FixedColor : FRows.RangeBkColor(index, p.FixedColor);
        else
            back = FRows.RangeBkColor(index, p.NormalColor);
        if (!FLinkOk && p.UseDynamicColColor && col > 0) {
            back = p.DynamicColColor;
            c.Font.Color = p.DynamicColFontColor;
        }
        c.Brush = Canvas::TBrush{back, Canvas::TBrushStyle::Solid};
        c.FillRect(Canvas::Rect(0, 0, w, h));
        if (col > 0 && p.ValueCellBorder != 0) {
            const bool raised = p.ValueCellBorder == 2;
            const Canvas::TColor topLeft = raised ? Canvas::clWhite : Canvas::clBlack;
            const Canvas::TColor bottomRight = raised ? Canvas::clBlack : Canvas::clWhite;
            c.Pen = Canvas::TPen{topLeft, 1, Canvas::TPenStyle::Solid};
            c.MoveTo(0, 0);
            c.LineTo(w, 0);
            c.MoveTo(0, 0);
            c.LineTo(0, h);
            c.Pen.Color = bottomRight;
            c.MoveTo(w - 1, h - 1);
            c.LineTo(-1, h - 1);
            c.MoveTo(w - 1, h - 1);
            c.LineTo(w - 1, -1);
        }
        if (item && col == 0) {
            c.Font.Color = item->TagNameTextColor;
            c.Font.Style = item->TagNameFontStyle;
            if (!item->OnlyForDataColumn)
                c.Font.Color = FRows.RangeFontColor(index, item->TagNameTextColor);
            PKVGreed::DrawCellText(cell, text, p.Margine, p.TagNameAlignment);
        } else if (item) {
            c.Font.Color = FRows.RangeFontColor(index, item->TagValueTextColor);
            c.Font.Style = item->TagValueFontStyle;
            PKVGreed::DrawCellText(cell, text, p.Margine, p.TagValueAlignment);
        }
    }
    target.Draw(rect.Left, rect.Top, cell.Image());
}

void TGridElement::SetSelected(bool selected)
{
    TElement::SetSelected(selected);
    if (!selected)
        return;
    FControl->InvalidateEditor();
    FControl->update();
    if (FControl->InplaceEditor())
        FControl->InplaceEditor()->update();
}

void TGridElement::ControlPlaced()
{
    ApplyProperties();
}

QImage TGridElement::CaptureControl()
{
    return FControl->Picture().Image();
}

void TGridElement::Draw(Canvas::TCanvas& canvas, bool fromTick)
{
    if (!Design() && FControl && FControl->InplaceEditor())
        FControl->InplaceEditor()->update();
    TWinElement::Draw(canvas, fromTick);
}

bool TGridElement::EditProperties(QWidget* owner)
{
    if (!PKVGreedDlg::ExecuteGreedDialog(owner, &FProperties, &FRows, &FTags))
        return false;
    ApplyAll();
    return true;
}

bool TGridElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // A look block that could not be written fails the save, not only a failed rows block:
    // the rows would be read as the look, and the scheme would never load again.
    return FProperties.SaveToStream(stream) && FRows.SaveToStream(stream);
}

bool TGridElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    // A block whose header or length the stream cannot hold is a damaged record; a
    // malformed row line only ends the rows (those before it stay).
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        throw Stream::EStreamError("damaged table look block");
    {
        IniText::TIniText ini;
        ini.SetText(StrUtils::Trim(text));
        FProperties.LoadFromIni(ini);
    }
    if (!Streamer::ReadTextBlock(stream, text))
        throw Stream::EStreamError("damaged table rows block");
    FRows.LoadFromText(text);
    ApplyAll();
    Recalculate();
    if (Design())
        return true;
    FLinkTagName = FTags.GetCount() > 0 ? FTags.Item(0)->Name : std::string();
    FRows.BindRows(&FTags, FProperties.InvalidDataStr);
    TGreedControl& g = *FControl;
    if (KvValEdit::TKVInplaceEdit* e = g.InplaceEditor()) {
        if (const KVGreedData::TGreedItem* first = FRows.Row(0)) {
            Canvas::TFont font = e->Font();
            font.Color = first->TagValueTextColor;
            font.Style = first->TagValueFontStyle;
            e->SetFont(font);
        }
        g.HideEditor();
        g.update();
    }
    return true;
}

}  // namespace OGrids
