#include "scheme/tables/KvValEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace KvValEdit {

namespace {

constexpr Canvas::TColor kFixedLineColor = Canvas::clBlack;
constexpr Canvas::TColor kLineColor = 0xC0C0C0;
constexpr Canvas::TColor kBorderColor = 0x808080;

std::string Substitute(const char* message, const std::string& key)
{
    std::string text = message;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, key);
    return text;
}

int32_t ScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace

// ---- in-place editor ------------------------------------------------------------------------

TKVInplaceEdit::TKVInplaceEdit(TKVValueListEditor* grid) : QWidget(grid), FGrid(grid)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFont = grid->Font();
    FColor = grid->Color();
}

void TKVInplaceEdit::SetCaption(const std::string& text)
{
    if (text != FCaption) {
        FCaption = text;
        update();
    }
}

void TKVInplaceEdit::SetColor(Canvas::TColor c)
{
    FColor = c;
    update();
}

void TKVInplaceEdit::SetFont(const Canvas::TFont& f)
{
    FFont = f;
    update();
}

void TKVInplaceEdit::SetAlignment(TAlignment a)
{
    FAlignment = a;
    update();
}

void TKVInplaceEdit::SetEditStyle(TKVEditStyle s)
{
    FStyle = s;
    FPressed = false;
    FTracking = false;
    update();
}

int32_t TKVInplaceEdit::ButtonWidth() const
{
    return FStyle == esSimple ? 0 : ScrollBarExtent();
}

QRect TKVInplaceEdit::ButtonRect() const
{
    const int32_t w = ButtonWidth();
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(0, 0, w, height());
    return QRect(width() - w, 0, w, height());
}

void TKVInplaceEdit::PaintTo(Canvas::TCanvas& canvas, int32_t x, int32_t y)
{
    const int32_t w = width(), h = height();
    canvas.Brush = Canvas::TBrush{FColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(Canvas::Bounds(x, y, w, h));
    const QRect button = ButtonRect();
    const int32_t textWidth = w - (FStyle == esEllipsis || FStyle == esPickList ? button.width() : 0);
    canvas.Font = FFont;
    canvas.Brush.Style = Canvas::TBrushStyle::Clear;
    const int32_t tw = canvas.TextWidth(FCaption);
    const int32_t th = canvas.TextHeight(FCaption);
    int32_t tx = 2;
    if (FAlignment == taRightJustify)
        tx = textWidth - tw - 2;
    else if (FAlignment == taCenter)
        tx = (textWidth - tw) / 2;
    const Canvas::TRect clip = Canvas::Bounds(x, y, std::max(textWidth, 0), h);
    canvas.TextRect(clip, x + tx, y + (h - th) / 2, FCaption);
    if (FStyle != esEllipsis && FStyle != esPickList)
        return;
    // The button: a raised face, sunk while pressed.
    const Canvas::TRect b = Canvas::Bounds(x + button.left(), y, button.width(), h);
    canvas.Brush = Canvas::TBrush{0xE0E0E0, Canvas::TBrushStyle::Solid};
    canvas.FillRect(b);
    const Canvas::TColor light = FPressed ? 0x808080 : Canvas::clWhite;
    const Canvas::TColor dark = FPressed ? Canvas::clWhite : 0x404040;
    canvas.Pen = Canvas::TPen{light, 1, Canvas::TPenStyle::Solid};
    canvas.MoveTo(b.Left, b.Bottom - 1);
    canvas.LineTo(b.Left, b.Top);
    canvas.LineTo(b.Right - 1, b.Top);
    canvas.Pen.Color = dark;
    canvas.LineTo(b.Right - 1, b.Bottom - 1);
    canvas.LineTo(b.Left - 1, b.Bottom - 1);
    const int32_t shift = FPressed ? 1 : 0;
    canvas.Brush = Canvas::TBrush{Canvas::clBlack, Canvas::TBrushStyle::Solid};
    if (FStyle == esEllipsis) {
        // Three square dots, a side each of the width / 8, two sides apart.
        const int32_t side = button.width() < 8 ? 1 : button.width() / 8;
        const int32_t total = side * 5;
        const int32_t dx = b.Left + (button.width() - total) / 2 + shift;
        const int32_t dy = b.Top + (h - side) / 2 + shift;
        for (int32_t i = 0; i < 3; ++i)
            canvas.FillRect(Canvas::Bounds(dx + i * 2 * side, dy, side, side));
    } else {
        const int32_t cx = b.Left + button.width() / 2 + shift;
        const int32_t cy = b.Top + h / 2 - 1 + shift;
        for (int32_t i = 0; i < 4; ++i)
            canvas.FillRect(Canvas::Rect(cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1));
    }
}

void TKVInplaceEdit::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    Bitmap::TBitmap picture(width(), height());
    PaintTo(picture.Canvas(), 0, 0);
    QPainter painter(this);
    painter.drawImage(0, 0, picture.Image());
}

void TKVInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    // The text area ignores the mouse; only the button strip takes a press.
    event->accept();
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint()) &&
        FStyle == esEllipsis) {
        FTracking = true;
        FPressed = true;
        update();
    }
}

void TKVInplaceEdit::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!FTracking)
        return;
    const bool over = ButtonRect().contains(event->position().toPoint());
    if (over != FPressed) {
        FPressed = over;
        update();
    }
}

void TKVInplaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !FTracking)
        return;
    const bool over = ButtonRect().contains(event->position().toPoint());
    FTracking = false;
    FPressed = false;
    update();
    if (over && FStyle == esEllipsis)
        FGrid->EditButtonClick();
}

void TKVInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void TKVInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if ((event->modifiers() & Qt::ControlModifier) && FStyle == esEllipsis)
            FGrid->EditButtonClick();
        event->accept();
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Escape || key == Qt::Key_Backtab) {
        event->accept();
        return;
    }
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            QApplication::sendEvent(FGrid, event);
            return;
        default:
            event->accept();
    }
}

// ---- grid -----------------------------------------------------------------------------------

TKVValueListEditor::TKVValueListEditor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    resize(306, 300);
    FRow = FixedRows();
    FTopRow = FixedRows();
    FVScroll = new QScrollBar(Qt::Vertical, this);
    FVScroll->hide();
    QObject::connect(FVScroll, &QScrollBar::valueChanged, this, [this](int v) { SetTopRow(FixedRows() + v); });
}

TKVValueListEditor::~TKVValueListEditor() = default;

void TKVValueListEditor::ClearStrings()
{
    FLines.clear();
    LinesChanged(false);
}

void TKVValueListEditor::CheckKey(const std::string& key, int32_t except) const
{
    if (key.find('=') != std::string::npos)
        throw EGridError(kNoEqualsInKey);
    if (FKeyOptions & keyUnique)
        for (int32_t i = 0; i < LineCount(); ++i)
            if (i != except && FLines[i].Key == key)
                throw EGridError(Substitute(kDuplicateKey, key));
}

int32_t TKVValueListEditor::InsertRow(const std::string& key, const std::string& value, bool append)
{
    CheckKey(key, -1);
    int32_t at = LineCount();
    if (!append) {
        const int32_t current = LineOf(FRow);
        if (current >= 0 && current < LineCount())
            at = current;
    }
    FLines.insert(FLines.begin() + at, TLine{key, value, nullptr});
    LinesChanged(false);
    return at;
}

const std::string& TKVValueListEditor::Key(int32_t line) const
{
    if (line < 0 || line >= LineCount())
        throw EGridError(kIndexOutOfRange);
    return FLines[line].Key;
}

const std::string& TKVValueListEditor::LineValue(int32_t line) const
{
    if (line < 0 || line >= LineCount())
        throw EGridError(kIndexOutOfRange);
    return FLines[line].Value;
}

int32_t TKVValueListEditor::FindRow(const std::string& key) const
{
    for (int32_t i = 0; i < LineCount(); ++i)
        if (FLines[i].Key == key)
            return i;
    return -1;
}

std::string TKVValueListEditor::Value(const std::string& key) const
{
    const int32_t i = FindRow(key);
    return i < 0 ? std::string() : FLines[i].Value;
}

void TKVValueListEditor::SetValue(const std::string& key, const std::string& value)
{
    const int32_t i = FindRow(key);
    if (i < 0) {
        InsertRow(key, value, true);
        return;
    }
    if (FLines[i].Value == value)
        return;
    FLines[i].Value = value;
    LinesChanged(false);
}

void TKVValueListEditor::SetLineValue(int32_t line, const std::string& value)
{
    if (line < 0 || line >= LineCount() || FLines[line].Value == value)
        return;
    FLines[line].Value = value;
    LinesChanged(false);
}

TItemProp& TKVValueListEditor::ItemProps(const std::string& key)
{
    const int32_t i = FindRow(key);
    if (i < 0)
        throw EGridError(Substitute(kKeyNotFound, key));
    return ItemPropsAt(i);
}

TItemProp& TKVValueListEditor::ItemPropsAt(int32_t line)
{
    if (line < 0 || line >= LineCount())
        throw EGridError(kIndexOutOfRange);
    if (!FLines[line].Prop)
        FLines[line].Prop = std::make_unique<TItemProp>();
    return *FLines[line].Prop;
}

std::string TKVValueListEditor::Cells(int32_t col, int32_t row) const
{
    if (col < 0 || col > 1)
        return {};
    if (row < FixedRows())
        return FTitles[col];
    const int32_t line = LineOf(row);
    if (line < 0 || line >= LineCount())
        return {};
    return col == 0 ? FLines[line].Key : FLines[line].Value;
}

TKVEditStyle TKVValueListEditor::EditStyleOf(int32_t col, int32_t row) const
{
    if (col == 0)
        return esSimple;
    const int32_t line = LineOf(row);
    if (line < 0 || line >= LineCount())
        return esSimple;
    const TItemProp* prop = FLines[line].Prop.get();
    if (prop && prop->EditStyle != esSimple)
        return prop->EditStyle;
    std::vector<std::string> values = prop ? prop->PickList : std::vector<std::string>{};
    if (OnGetPickList)
        OnGetPickList(FLines[line].Key, values);
    return values.empty() ? esSimple : esPickList;
}

void TKVValueListEditor::SetEditText(int32_t col, int32_t row, const std::string& text)
{
    const int32_t line = LineOf(row);
    if (line < 0 || line >= LineCount() || col < 0 || col > 1)
        return;
    std::string& target = col == 0 ? FLines[line].Key : FLines[line].Value;
    if (target == text)
        return;
    if (col == 0)
        CheckKey(text, line);
    target = text;
    update();
}

void TKVValueListEditor::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        LinesChanged(false);
    }
}

void TKVValueListEditor::LinesChanged(bool always)
{
    if (FUpdateCount > 0 && !always) {
        FChangedInUpdate = true;
        return;
    }
    const int32_t last = RowCount() - 1;
    if (FRow > last)
        FRow = last;
    if (FRow < FixedRows())
        FRow = FixedRows();
    if (RowCount() != FScrolledRowCount) {
        FScrolledRowCount = RowCount();
        UpdateScrollBar();
    }
    update();
    if (always || (FEditor && (FEditor->width() > 0 || FEditor->height() > 0)))
        InvalidateEditor();
}

void TKVValueListEditor::SetDisplayOptions(TDisplayOptions v)
{
    const int32_t oldFixed = FixedRows();
    FDisplayOptions = v;
    const int32_t delta = FixedRows() - oldFixed;
    FRow += delta;
    FTopRow += delta;
    LinesChanged(true);
}

void TKVValueListEditor::SetTitleCaptions(const std::string& key, const std::string& value)
{
    FTitles[0] = key;
    FTitles[1] = value;
    LinesChanged(true);
}

void TKVValueListEditor::SetBorderStyle(TBorderStyle v)
{
    FBorderStyle = v;
    UpdateScrollBar();
    update();
}

void TKVValueListEditor::SetFixedCols(int32_t n)
{
    if (n < 0 || n >= ColCount())
        throw EGridError(kFixedColTooBig);
    FFixedCols = n;
    update();
}

int32_t TKVValueListEditor::RowCount() const
{
    return FixedRows() + std::max(1, LineCount());
}

void TKVValueListEditor::SetColWidth(int32_t col, int32_t width)
{
    if (col < 0 || col > 1)
        throw EGridError(kIndexOutOfRange);
    FColWidths[col] = width;
    update();
    if (FEditor && FEditor->isVisible())
        InvalidateEditor();
}

void TKVValueListEditor::SetDefaultRowHeight(int32_t h)
{
    FDefaultRowHeight = h;
    UpdateScrollBar();
    update();
}

void TKVValueListEditor::SetGridLineWidth(int32_t w)
{
    FGridLineWidth = w;
    update();
}

void TKVValueListEditor::SetScrollBars(TScrollStyle s)
{
    FScrollBars = s;
    UpdateScrollBar();
    update();
}

void TKVValueListEditor::SetOptions(TGridOptions o)
{
    if (o & goColMoving)
        throw EGridError(kNoColMoving);
    FOptions = o;
    update();
}

void TKVValueListEditor::SetColor(Canvas::TColor c)
{
    FColor = c;
    update();
}

void TKVValueListEditor::SetFixedColor(Canvas::TColor c)
{
    FFixedColor = c;
    update();
}

void TKVValueListEditor::SetFont(const Canvas::TFont& f)
{
    FFont = f;
    update();
}

int32_t TKVValueListEditor::ClientWidth() const
{
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    const int32_t bar = FVScroll && !FVScroll->isHidden() ? FVScroll->width() : 0;
    return std::max(0, width() - 2 * b - bar);
}

int32_t TKVValueListEditor::ClientHeight() const
{
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    return std::max(0, height() - 2 * b);
}

int32_t TKVValueListEditor::VisibleDataRows() const
{
    const int32_t step = FDefaultRowHeight + ((FOptions & goHorzLine) ? FGridLineWidth : 0);
    const int32_t fixedStep = FDefaultRowHeight + ((FOptions & goFixedHorzLine) ? FGridLineWidth : 0);
    const int32_t room = ClientHeight() - FixedRows() * fixedStep;
    return step > 0 ? std::max(1, room / step) : 1;
}

void TKVValueListEditor::UpdateScrollBar()
{
    if (!FVScroll)
        return;
    const int32_t dataRows = RowCount() - FixedRows();
    const bool wanted = (FScrollBars == ssVertical || FScrollBars == ssBoth) && dataRows > VisibleDataRows();
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    if (wanted) {
        const int32_t w = ScrollBarExtent();
        FVScroll->setGeometry(width() - b - w, b, w, std::max(0, height() - 2 * b));
        FVScroll->setRange(0, std::max(0, dataRows - VisibleDataRows()));
        FVScroll->setPageStep(VisibleDataRows());
        FVScroll->show();
    } else {
        FVScroll->hide();
        FVScroll->setValue(0);
    }
    SetTopRow(FTopRow);
}

void TKVValueListEditor::SetTopRow(int32_t row)
{
    const int32_t maxTop = std::max(FixedRows(), RowCount() - VisibleDataRows());
    row = std::clamp(row, FixedRows(), maxTop);
    if (row == FTopRow)
        return;
    FTopRow = row;
    if (FVScroll && FVScroll->value() != row - FixedRows())
        FVScroll->setValue(row - FixedRows());
    update();
    if (FEditor && FEditor->isVisible())
        InvalidateEditor();
}

Canvas::TRect TKVValueListEditor::CellRect(int32_t col, int32_t row) const
{
    if (col < 0 || col > 1 || row < 0 || row >= RowCount())
        return {};
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    int32_t x = b;
    for (int32_t c = 0; c < col; ++c)
        x += FColWidths[c] +
             (((c < FFixedCols) ? (FOptions & goFixedVertLine) : (FOptions & goVertLine)) ? FGridLineWidth : 0);
    int32_t y = b;
    const int32_t fixedLine = (FOptions & goFixedHorzLine) ? FGridLineWidth : 0;
    const int32_t line = (FOptions & goHorzLine) ? FGridLineWidth : 0;
    if (row < FixedRows()) {
        y += row * (FDefaultRowHeight + fixedLine);
    } else {
        if (row < FTopRow)
            return {};
        y += FixedRows() * (FDefaultRowHeight + fixedLine) + (row - FTopRow) * (FDefaultRowHeight + line);
    }
    if (y >= b + ClientHeight() || x >= b + ClientWidth())
        return {};
    return Canvas::Bounds(x, y, std::max(0, FColWidths[col]), FDefaultRowHeight);
}

bool TKVValueListEditor::MouseToCell(int32_t x, int32_t y, int32_t& col, int32_t& row) const
{
    const int32_t last = std::min(RowCount() - 1, FTopRow + VisibleDataRows());
    for (int32_t r = 0; r <= last; ++r) {
        if (r >= FixedRows() && r < FTopRow)
            continue;
        for (int32_t c = 0; c < 2; ++c) {
            const Canvas::TRect rect = CellRect(c, r);
            if (rect.Right > rect.Left && x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom) {
                col = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

void TKVValueListEditor::DrawCell(Canvas::TCanvas& canvas, int32_t col, int32_t row, const Canvas::TRect& r)
{
    TGridDrawState state = 0;
    const bool fixed = row < FixedRows() || col < FFixedCols;
    if (fixed)
        state |= gdFixed;
    if (col == FCol && row == FRow) {
        state |= gdSelected;
        if (GridFocused())
            state |= gdFocused;
    }
    if (FDefaultDrawing) {
        canvas.Brush = Canvas::TBrush{fixed ? FFixedColor : FColor, Canvas::TBrushStyle::Solid};
        canvas.Font = FFont;
        const std::string text = Cells(col, row);
        canvas.TextRect(r, r.Left + 2, r.Top + (r.Bottom - r.Top - canvas.TextHeight(text)) / 2, text);
    }
    if (OnDrawCell)
        OnDrawCell(col, row, r, state, canvas);
}

void TKVValueListEditor::PaintTo(Canvas::TCanvas& canvas, int32_t x0, int32_t y0)
{
    const int32_t w = width(), h = height();
    const Canvas::TRect kept = canvas.ClipRect();
    canvas.SetClipRect(Canvas::IntersectRect(kept, Canvas::Bounds(x0, y0, w, h)));
    canvas.Brush = Canvas::TBrush{FColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(Canvas::Bounds(x0, y0, w, h));
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    const Canvas::TRect client = Canvas::Bounds(x0 + b, y0 + b, ClientWidth(), ClientHeight());
    canvas.SetClipRect(Canvas::IntersectRect(canvas.ClipRect(), client));
    const int32_t last = std::min(RowCount() - 1, FTopRow + VisibleDataRows());
    for (int32_t row = 0; row <= last; ++row) {
        if (row >= FixedRows() && row < FTopRow)
            continue;
        for (int32_t col = 0; col < 2; ++col) {
            Canvas::TRect r = CellRect(col, row);
            if (r.Right <= r.Left || r.Bottom <= r.Top)
                continue;
            r = Canvas::Rect(r.Left + x0, r.Top + y0, r.Right + x0, r.Bottom + y0);
            // The lines right of and below the cell.
            const bool fixedCol = col < FFixedCols || row < FixedRows();
            const bool vertical = fixedCol ? (FOptions & goFixedVertLine) : (FOptions & goVertLine);
            const bool horizontal = row < FixedRows() ? (FOptions & goFixedHorzLine) : (FOptions & goHorzLine);
            canvas.Brush = Canvas::TBrush{fixedCol ? kFixedLineColor : kLineColor, Canvas::TBrushStyle::Solid};
            if (vertical && FGridLineWidth > 0)
                canvas.FillRect(Canvas::Rect(r.Right, r.Top, r.Right + FGridLineWidth, r.Bottom + FGridLineWidth));
            if (horizontal && FGridLineWidth > 0)
                canvas.FillRect(Canvas::Rect(r.Left, r.Bottom, r.Right + FGridLineWidth, r.Bottom + FGridLineWidth));
            const Canvas::TRect cellClip = Canvas::IntersectRect(canvas.ClipRect(), r);
            const Canvas::TRect outer = canvas.ClipRect();
            canvas.SetClipRect(cellClip);
            DrawCell(canvas, col, row, r);
            canvas.SetClipRect(outer);
        }
    }
    canvas.SetClipRect(Canvas::IntersectRect(kept, Canvas::Bounds(x0, y0, w, h)));
    if (b) {
        canvas.Brush = Canvas::TBrush{kBorderColor, Canvas::TBrushStyle::Solid};
        canvas.FrameRect(Canvas::Bounds(x0, y0, w, h));
    }
    if (FEditor && FEditor->isVisibleTo(this) && FEditor->width() > 0 && FEditor->height() > 0)
        FEditor->PaintTo(canvas, x0 + FEditor->x(), y0 + FEditor->y());
    canvas.SetClipRect(kept);
}

Bitmap::TBitmap TKVValueListEditor::Picture()
{
    Bitmap::TBitmap picture(std::max(1, width()), std::max(1, height()));
    PaintTo(picture.Canvas(), 0, 0);
    return picture;
}

void TKVValueListEditor::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (FPaintBuffer.Width() != width() || FPaintBuffer.Height() != height())
        FPaintBuffer.SetSize(width(), height());
    Canvas::TCanvas& canvas = FPaintBuffer.Canvas();
    canvas.ResetClip();
    PaintTo(canvas, 0, 0);
    QPainter painter(this);
    painter.drawImage(0, 0, FPaintBuffer.Image());
}

void TKVValueListEditor::resizeEvent(QResizeEvent*)
{
    UpdateScrollBar();
}

bool TKVValueListEditor::GridFocused() const
{
    return hasFocus() || (FEditor && FEditor->hasFocus());
}

bool TKVValueListEditor::CanEditShow(int32_t col, int32_t row)
{
    const int32_t line = LineOf(row);
    bool answer = (FOptions & goEditing) && !(FOptions & goRowSelect) &&
                  ((FOptions & goAlwaysShowEditor) || GridFocused()) && col >= FFixedCols && line >= 0 &&
                  line < LineCount();
    if (answer && OnCanShowEditor)
        OnCanShowEditor(col, row, answer);
    return answer;
}

void TKVValueListEditor::UpdateEditor()
{
    if (!CanEditShow(FCol, FRow)) {
        HideEditor();
        return;
    }
    if (!FEditor) {
        FEditor = new TKVInplaceEdit(this);
        FEditor->SetColor(FColor);
    }
    const Canvas::TRect r = CellRect(FCol, FRow);
    if (r.Right <= r.Left || r.Bottom <= r.Top) {
        HideEditor();
        return;
    }
    FEditorCol = FCol;
    FEditorRow = FRow;
    FEditor->SetEditStyle(EditStyleOf(FCol, FRow));
    FEditor->SetCaption(Cells(FCol, FRow));
    FEditor->setGeometry(r.Left + 1, r.Top + 1, std::max(0, r.Right - r.Left - 2), std::max(0, r.Bottom - r.Top - 2));
    const bool hadFocus = hasFocus();
    FEditor->show();
    FEditor->update();
    if (hadFocus)
        FEditor->setFocus();
}

void TKVValueListEditor::HideEditor()
{
    if (FEditor && !FEditor->isHidden()) {
        const bool hadFocus = FEditor->hasFocus();
        FEditor->hide();
        if (hadFocus)
            setFocus();
    }
}

void TKVValueListEditor::InvalidateEditor()
{
    FEditorCol = -1;
    FEditorRow = -1;
    UpdateEditor();
}

void TKVValueListEditor::UpdateText()
{
    if (FEditor && FEditorCol != -1 && FEditorRow != -1)
        SetEditText(FEditorCol, FEditorRow, FEditor->Caption());
}

bool TKVValueListEditor::SelectCell(int32_t col, int32_t row)
{
    if (col < 0 || col > 1 || row < FixedRows() || row >= RowCount())
        return false;
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(col, row, can);
    if (!can)
        return false;
    FCol = col;
    FRow = row;
    if (row < FTopRow)
        SetTopRow(row);
    else if (row >= FTopRow + VisibleDataRows())
        SetTopRow(row - VisibleDataRows() + 1);
    update();
    UpdateEditor();
    return true;
}

void TKVValueListEditor::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick();
}

void TKVValueListEditor::mousePressEvent(QMouseEvent* event)
{
    if (parentWidget())
        setFocus(Qt::MouseFocusReason);
    int32_t col = 0, row = 0;
    const QPoint p = event->position().toPoint();
    if (!MouseToCell(p.x(), p.y(), col, row))
        return;
    if (row < FixedRows() || col < FFixedCols) {
        // A fixed cell ends the editor.
        HideEditor();
        if (row < FixedRows())
            return;
    }
    // Without key editing the key column cannot be current: the row's value cell is.
    if (col == 0 && !(FKeyOptions & keyEdit))
        col = 1;
    SelectCell(col, row);
}

void TKVValueListEditor::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        SetTopRow(FTopRow - steps);
    event->accept();
}

void TKVValueListEditor::keyPressEvent(QKeyEvent* event)
{
    int32_t row = FRow;
    switch (event->key()) {
        case Qt::Key_Up:
            --row;
            break;
        case Qt::Key_Down:
            ++row;
            break;
        case Qt::Key_PageUp:
            row -= VisibleDataRows();
            break;
        case Qt::Key_PageDown:
            row += VisibleDataRows();
            break;
        case Qt::Key_Home:
            row = FixedRows();
            break;
        case Qt::Key_End:
            row = RowCount() - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    SelectCell(FCol, std::clamp(row, FixedRows(), RowCount() - 1));
    event->accept();
}

void TKVValueListEditor::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Focus that goes to the grid's own editor stays inside the grid.
    QWidget* now = QApplication::focusWidget();
    if (FEditor && now == FEditor)
        return;
    const int32_t line = LineOf(FRow);
    if (OnValidate && line >= 0 && line < LineCount())
        OnValidate(FCol, FRow, FLines[line].Key, FLines[line].Value);
    HideEditor();
}

}  // namespace KvValEdit
