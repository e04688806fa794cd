/*
 * Shows a list of code page 1251 lines with a side panel, coloured words, a selection and a caret,
 * and handles keys, mouse and scroll bars. The caret line is the top line plus the caret row, so
 * scrolling and caret moves share FTopLine and FCaretRow. The bars can also scroll freely through
 * FViewTop and FHScroll, where -1 means that the view follows the caret. Input handlers change
 * these fields and then call UpdateCaret, which limits the column, scrolls if needed and works out
 * the caret's pixels. Picture then paints from the same fields.
 */
#include "scheme/frame/code/RMViewer.h"

#include <algorithm>

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "platform/canvas/Frames.h"
#include "platform/text/Cp1251.h"

namespace RMViewer {

namespace {

// A keyword colours one piece; a comment colours all pieces after it to the end of the line.
enum TTokenKind { tkNormal, tkKeyword, tkComment };

// Lines are kept with one byte to a column, while the canvas takes UTF-8, so text is converted
// only when it is measured, drawn or handed out.
std::string Utf8(const std::string& cp1251)
{
    return Cp1251::ToUtf8(cp1251);
}

}  // namespace

TRMTextViewer::TRMTextViewer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);
    // There must be a line for the caret to stand on; SetText and DeleteLine keep the same rule.
    FLines.AddLine("");

    FVBar = new QScrollBar(Qt::Vertical, this);
    FHBar = new QScrollBar(Qt::Horizontal, this);
    FVBar->setFocusPolicy(Qt::NoFocus);
    FHBar->setFocusPolicy(Qt::NoFocus);
    FVBar->setRange(1, 1);
    FHBar->setRange(1, 255);
    // Scroll bar actions are ours: the bar's own idea of its position is put back after
    // each action, and the view decides what the position becomes.
    auto handle = [this](QScrollBar* bar, bool vertical) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
            // Changes made by the code itself are not taken as scrolling by the user.
            if (FSettingBars)
                return;
            TScrollCode code;
            switch (action) {
            // Both bars share these codes, so LineUp and LineDown mean left and right for the
            // horizontal one.
            case QAbstractSlider::SliderSingleStepSub:
                code = TScrollCode::LineUp;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                code = TScrollCode::LineDown;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = TScrollCode::PageUp;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = TScrollCode::PageDown;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = TScrollCode::Top;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = TScrollCode::Bottom;
                break;
            case QAbstractSlider::SliderMove:
                code = TScrollCode::ThumbPosition;
                break;
            default:
                return;
            }
            // Qt has already moved the slider position at this point but not yet the value, so
            // this is where the user wants to go.
            int pos = bar->sliderPosition();
            if (vertical)
                VScroll(code, pos);
            else
                HScrollBy(code, pos);
            FSettingBars = true;
            // Qt takes the slider position as the new value once the handler returns. Putting it
            // back leaves the position to UpdateScrollRanges, and the flag keeps the handler from
            // acting on this move.
            bar->setSliderPosition(bar->value());
            FSettingBars = false;
            UpdateScrollRanges();
        });
    };
    handle(FVBar, true);
    handle(FHBar, false);

    // Ticks while the left button is held after a single press, so the selection can go on growing
    // with the mouse outside the text.
    FSelectTimer = new QTimer(this);
    FSelectTimer->setInterval(kSelectTimerMs);
    connect(FSelectTimer, &QTimer::timeout, this, [this] { SelectTimerTick(); });

    resize(185, 105);
    // Comes after the resize, as the number of visible lines depends on the height.
    UpdateMetrics();
}

TRMTextViewer::~TRMTextViewer() = default;

// ---- properties -----------------------------------------------------------------------------

void TRMTextViewer::SetVertPanelWidth(int32_t value)
{
    if (value < 0 || value == FVertPanelWidth)
        return;
    FVertPanelWidth = value;
    // The panel takes its width from the text area, so the caret's horizontal scroll has to be
    // worked out again.
    UpdateCaret();
    update();
}

void TRMTextViewer::SetVertPanelColor(Canvas::TColor value)
{
    if (value == FVertPanelColor)
        return;
    FVertPanelColor = value;
    update();
}

void TRMTextViewer::SetVertPanelDrawType(TVPanelDrawType value)
{
    if (value == FVertPanelDrawType)
        return;
    FVertPanelDrawType = value;
    update();
}

void TRMTextViewer::SetDebugLineColor(Canvas::TColor value)
{
    FDebugLineColor = value;
    update();
}

void TRMTextViewer::SetBookmarkLineColor(Canvas::TColor value)
{
    FBookmarkLineColor = value;
    update();
}

void TRMTextViewer::SetColor(Canvas::TColor value)
{
    FColor = value;
    update();
}

void TRMTextViewer::SetFont(const Canvas::TFont& font)
{
    FFont = font;
    // The line height must be renewed before UpdateCaret, which multiplies the caret row by it.
    UpdateMetrics();
    UpdateCaret();
    update();
}

// ---- lines ----------------------------------------------------------------------------------

std::string TRMTextViewer::GetLine(int32_t index) const
{
    return Utf8(FLines.Line(index));
}

bool TRMTextViewer::SetLine(int32_t index, const std::string& text)
{
    // The text arrives as UTF-8 and is stored as code page 1251; false means that the list refused
    // it and nothing is redrawn.
    if (!FLines.SetLine(index, Cp1251::FromUtf8(text)))
        return false;
    update();
    return true;
}

bool TRMTextViewer::DeleteLine(int32_t index)
{
    // Checked here, so an index outside the list changes nothing and gives false.
    if (index < 0 || index >= FLines.Count)
        return false;
    FLines.FreeAt(index);
    // The control always shows at least one line to put the caret on.
    if (FLines.Count == 0)
        FLines.AddLine("");
    UpdateScrollRanges();
    update();
    return true;
}

bool TRMTextViewer::InsertLine(int32_t index)
{
    if (index < 0)
        index = 0;
    if (index < FLines.Count) {
        FLines.InsertLine(index, "");
        UpdateScrollRanges();
        update();
    }
    return true;
}

bool TRMTextViewer::SetText(const char* text)
{
    // The selection holds positions in the old lines, so it goes before they are replaced.
    FSelection.ClearSelection();
    FireChangeSelection();
    // A null text is taken as an empty one and leaves a single empty line.
    std::string bytes = text ? Cp1251::FromUtf8(text) : std::string();
    FLines.SetText(bytes.c_str());
    FDebugLine = -1;
    FTopLine = FCaretRow = FCaretCol = 0;
    // Both free scroll positions are dropped, so the new text shows from its start.
    FViewTop = FHScroll = -1;
    if (FLines.Count == 0)
        FLines.AddLine("");
    UpdateCaret();
    UpdateScrollRanges();
    update();
    return true;
}

bool TRMTextViewer::SetKeyWords(const char* text)
{
    // Null leaves the present words in force. The words decide the colouring in Tokens, so a
    // change needs a repaint but no new layout.
    if (text == nullptr)
        return false;
    FKeyWords.LoadWords(Cp1251::FromUtf8(text).c_str());
    update();
    return true;
}

bool TRMTextViewer::SetRemarks(const char* text)
{
    if (text == nullptr)
        return false;
    // A piece found in this list starts a comment that runs to the end of its line.
    FRemarks.LoadWords(Cp1251::FromUtf8(text).c_str());
    update();
    return true;
}

void TRMTextViewer::Copy()
{
    FSelection.CopyToClipboard(&FLines);
}

std::string TRMTextViewer::Text() const
{
    std::string text;
    // Breaks go between lines only, so the text doesn't end with one. The conversion to UTF-8 is
    // done once on the whole.
    for (int32_t i = 0; i < FLines.Count; ++i) {
        if (i > 0)
            text += "\r\n";
        text += FLines.Line(i);
    }
    return Utf8(text);
}

// ---- geometry and measuring ------------------------------------------------------------------

int32_t TRMTextViewer::ClientWidth() const
{
    // Room for the scroll bar is always left out, and a widget smaller than the bar counts as zero
    // wide.
    return std::max(0, width() - kScrollBarSize);
}

int32_t TRMTextViewer::ClientHeight() const
{
    return std::max(0, height() - kScrollBarSize);
}

int32_t TRMTextViewer::CharWidth(const char* text) const
{
    Canvas::TCanvas c;
    c.Font = FFont;
    // Measured without bold or italic, so the result is the plain width of the font.
    c.Font.Style = 0;
    return c.TextWidth(text);
}

bool TRMTextViewer::FixedPitch() const
{
    // A wide and a narrow letter of equal width mean fixed pitch. The caret may then stand past
    // the end of a line, and a click is turned into a column by one division.
    return CharWidth("W") == CharWidth("I");
}

void TRMTextViewer::UpdateMetrics()
{
    Canvas::TCanvas c;
    c.Font = FFont;
    c.Font.Style = 0;
    int leading = QFontMetrics(Canvas::ToQFont(c.Font)).leading();
    // A negative leading is ignored, and the height is at least 1 because other methods divide by
    // it.
    FLineHeight = std::max(1, c.TextHeight("W") + std::max(0, leading));
    // Adds one for the row that may be partly visible: 200 pixels at 16 a line give 12 + 1 = 13.
    FVisibleLines = ClientHeight() / FLineHeight + 1;
}

// Cuts a line into pieces with their colours. The handler is asked first for the whole line, with
// piece number -1, and then for each piece counted from 1, so it has the last word on any colour.
std::vector<TRMTextViewer::TToken> TRMTextViewer::Tokens(int32_t lineIndex, const std::string& line,
                                                         EdtLists::TRMWordAtribute* lineAtribute)
{
    const EdtLists::TRMWordAtribute normal{Canvas::clBlack, FColor, 0};
    const EdtLists::TRMWordAtribute keyword{kKeywordColor, FColor, EdtLists::fsBold};
    const EdtLists::TRMWordAtribute comment{kCommentColor, FColor, EdtLists::fsBold | EdtLists::fsItalic};

    EdtLists::TRMWordAtribute lineAttr = normal;
    if (OnOnSetTokenAtribut) {
        EdtLists::TEditLineInfo info{lineIndex, line, -1, {}};
        OnOnSetTokenAtribut(this, info, lineAttr);
    }
    if (lineAtribute)
        *lineAtribute = lineAttr;
    EdtLists::TRMEditWordsList pieces(FDelimiters);
    pieces.LoadLine(line.c_str(), lineAttr);
    std::vector<TToken> tokens;
    TTokenKind kind = tkNormal;
    for (int32_t i = 0; i < pieces.Count; ++i) {
        std::string text(EdtLists::TRMEditWordsList::View(pieces.Piece(i)));
        // Inside a comment, keywords are no longer looked for. The remark test comes second, so a
        // word found in both lists starts a comment.
        if (kind != tkComment && FKeyWords.HasWord(text))
            kind = tkKeyword;
        if (FRemarks.HasWord(text))
            kind = tkComment;
        EdtLists::TRMWordAtribute attr = kind == tkKeyword ? keyword : kind == tkComment ? comment : lineAttr;
        if (OnOnSetTokenAtribut) {
            EdtLists::TEditLineInfo info{lineIndex, line, i + 1, text};
            OnOnSetTokenAtribut(this, info, attr);
        }
        tokens.push_back({std::move(text), attr});
        // A keyword ends with its piece, while a comment stays on: after a remark word, a later
        // keyword on the same line is still drawn as comment.
        if (kind != tkComment)
            kind = tkNormal;
    }
    return tokens;
}

// Adds up widths piece by piece, since bold pieces are wider than plain ones. With pieces of 3, 1
// and 4 characters and n = 5, it measures 3, 1 and the first 1 of the last. Columns past the end
// add nothing, so a caller that needs them pads the line first.
int32_t TRMTextViewer::MeasurePrefix(int32_t lineIndex, const std::string& line, int32_t n)
{
    Canvas::TCanvas c;
    c.Font = FFont;
    int32_t width = 0;
    int32_t covered = 0;
    for (const TToken& t : Tokens(lineIndex, line)) {
        if (covered >= n)
            break;
        int32_t take = std::min<int32_t>(static_cast<int32_t>(t.Text.size()), n - covered);
        c.Font.Style = t.Atribute.Style;
        width += c.TextWidth(Utf8(t.Text.substr(0, static_cast<size_t>(take))));
        covered += take;
    }
    return width;
}

// ---- painting -------------------------------------------------------------------------------

QImage TRMTextViewer::Picture()
{
    int32_t w = ClientWidth();
    int32_t h = ClientHeight();
    // A QImage without width or height is null and can't be painted on, so each side is at least
    // one pixel.
    QImage picture(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    Canvas::TCanvas canvas(&picture);
    canvas.Brush.Color = FColor;
    canvas.FillRect(Canvas::Rect(0, 0, w, h));
    UpdateMetrics();

    // Text gets its own image, placed right of the panel at the end. Text scrolled to the left is
    // cut off there and can't run over the panel.
    QImage text(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    Canvas::TCanvas tc(&text);
    tc.Brush.Color = FColor;
    tc.FillRect(Canvas::Rect(0, 0, w, h));

    int32_t gw = std::max(1, FVertPanelWidth);
    QImage gutter(gw, std::max(1, h), QImage::Format_RGB32);
    Canvas::TCanvas gc(&gutter);
    gc.Brush.Color = FVertPanelColor;
    gc.FillRect(Canvas::Rect(0, 0, gw, h));
    // A white and a gray line at the right edge set the panel off from the text; DrawGutterCell
    // leaves these two columns free.
    gc.Pen.Color = Canvas::clWhite;
    gc.MoveTo(FVertPanelWidth - 2, 0);
    gc.LineTo(FVertPanelWidth - 2, h);
    gc.Pen.Color = Canvas::clGray;
    gc.MoveTo(FVertPanelWidth - 1, 0);
    gc.LineTo(FVertPanelWidth - 1, h);
    gc.Font = FFont;
    gc.Font.Style = Canvas::fsBold;

    // A view scrolled by the bar takes the place of the caret's top line without changing it.
    int32_t first = FViewTop >= 0 ? FViewTop : FTopLine;
    // Text starts left of the image by both offsets: FXOffset 120 and FHScroll 30 give -150.
    int32_t x0 = -(FHScroll >= 0 ? FHScroll : 0) - FXOffset;
    // One row more than FVisibleLines is drawn; what falls below the image is cut off.
    for (int32_t row = 0; row <= FVisibleLines; ++row) {
        int32_t y = row * FLineHeight;
        DrawLine(tc, first + row, y, x0, w);
        if (FVertPanelWidth > 3)
            DrawGutterCell(gc, first + row, y);
    }
    if (FVertPanelWidth > 0)
        canvas.Draw(0, 0, gutter);
    canvas.Draw(FVertPanelWidth, 0, text);
    return picture;
}

void TRMTextViewer::DrawLine(Canvas::TCanvas& canvas, int32_t lineIndex, int32_t y, int32_t x0, int32_t width)
{
    // Rows below the last line are still drawn, as empty background.
    bool exists = lineIndex >= 0 && lineIndex < FLines.Count;
    std::string line = exists ? FLines.Line(lineIndex) : std::string();
    TLineType type = TLineType::ltNormal;
    if (exists && OnGetLineType)
        OnGetLineType(this, lineIndex, type);
    bool bookmark = type == TLineType::ltBookmark;
    bool debug = exists && lineIndex == FDebugLine;
    RMSelctn::TLineSpan span;
    bool selected = exists && FSelection.GetLineSpan(&FLines, lineIndex, span);

    EdtLists::TRMWordAtribute lineAttr{Canvas::clBlack, FColor, 0};
    std::vector<TToken> tokens;
    if (exists)
        tokens = Tokens(lineIndex, line, &lineAttr);
    // Remembers the last background used, so the rest of the row can continue it even when the
    // line is empty.
    Canvas::TColor lastBk = lineAttr.BkColor;
    int32_t x = x0;
    int32_t col = 0;
    // Draws one run of text at x and moves x on by its width. Colours are set in rising rank:
    // bookmark, then selection, then debug line, each replacing the one before.
    auto chunk = [&](const std::string& text, EdtLists::TRMWordAtribute attr, bool inSelection) {
        if (text.empty())
            return;
        if (bookmark)
            attr.Color = Canvas::clWhite, attr.BkColor = FBookmarkLineColor;
        if (inSelection)
            attr.Color = Canvas::clWhite, attr.BkColor = kSelectionColor;
        if (debug)
            attr.Color = Canvas::clWhite, attr.BkColor = FDebugLineColor;
        canvas.Font = FFont;
        canvas.Font.Style = attr.Style;
        canvas.Font.Color = attr.Color;
        std::string utf8 = Utf8(text);
        int32_t w = canvas.TextWidth(utf8);
        canvas.Brush.Style = Canvas::TBrushStyle::Solid;
        canvas.Brush.Color = attr.BkColor;
        canvas.FillRect(Canvas::Rect(x, y, x + w, y + FLineHeight));
        // The background was filled just above, so the letters are drawn without one of their own.
        canvas.Brush.Style = Canvas::TBrushStyle::Clear;
        canvas.TextOut(x, y, utf8);
        canvas.Brush.Style = Canvas::TBrushStyle::Solid;
        x += w;
        lastBk = attr.BkColor;
    };
    if (exists) {
        for (const TToken& t : tokens) {
            int32_t len = static_cast<int32_t>(t.Text.size());
            if (!selected) {
                chunk(t.Text, t.Atribute, false);
            } else {
                // Split at the selection's columns that fall inside this piece.
                int32_t a = std::clamp(span.From - col, 0, len);
                int32_t b = std::clamp(span.To - col, 0, len);
                // A piece of 6 characters from column 4 with columns 6 to 8 selected has a = 2 and
                // b = 4, so it is drawn as 2 plain, 2 selected and 2 plain. Empty parts are
                // skipped by chunk.
                chunk(t.Text.substr(0, static_cast<size_t>(a)), t.Atribute, false);
                chunk(t.Text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)), t.Atribute, true);
                chunk(t.Text.substr(static_cast<size_t>(b)), t.Atribute, false);
            }
            col += len;
        }
    }
    // The rest of the row: a selection running on past the line's end wins over the
    // bookmark colour; one that ends here does not.
    bool runsOn = selected && (span.Kind == RMSelctn::skFirst || span.Kind == RMSelctn::skInner);
    // With no selection or bookmark, the background of the last piece runs on to the edge, so a
    // line coloured by the handler is filled across the whole row.
    Canvas::TColor rest = lastBk;
    if (runsOn)
        rest = kSelectionColor;
    else if (bookmark)
        rest = FBookmarkLineColor;
    else if (selected)
        rest = FColor;
    // The debug line outranks everything else here too, as it does in chunk.
    if (debug)
        rest = FDebugLineColor;
    if (x < width) {
        canvas.Brush.Color = rest;
        // Text scrolled far to the left may end before column zero, so the fill starts no further
        // left than the edge.
        canvas.FillRect(Canvas::Rect(std::max(x, 0), y, width, y + FLineHeight));
    }
}

void TRMTextViewer::DrawGutterCell(Canvas::TCanvas& canvas, int32_t lineIndex, int32_t y)
{
    Canvas::TRect cell = Canvas::Rect(0, y, FVertPanelWidth - 2, y + FLineHeight);
    switch (FVertPanelDrawType) {
    case TVPanelDrawType::pdtSingle:
        return;
    // The handler is also called for rows below the last line, since the check against the line
    // count comes later.
    case TVPanelDrawType::pdtUserDefine:
        if (OnVertPanelDraw)
            OnVertPanelDraw(this, canvas, cell, lineIndex);
        return;
    default:
        break;
    }
    if (lineIndex >= FLines.Count)
        return;
    Frames::DrawFrameControl(canvas, cell, Frames::DFC_BUTTON, Frames::DFCS_BUTTONPUSH);
    Canvas::TRect inner = Canvas::Rect(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1);
    // Lines are counted from 0 inside and shown from 1.
    std::string number = std::to_string(lineIndex + 1);
    canvas.Brush.Style = Canvas::TBrushStyle::Clear;
    canvas.Font.Color = Canvas::clBlack;
    int32_t tw = canvas.TextWidth(number);
    int32_t th = canvas.TextHeight(number);
    int32_t ty = inner.Top + (inner.Height() - th) / 2;
    // Left aligned unless the draw type asks for the centre or the right, with 3 pixels kept free
    // at the side.
    int32_t tx = inner.Left + 3;
    if (FVertPanelDrawType == TVPanelDrawType::pdtCNumerator)
        tx = inner.Left + (inner.Width() - tw) / 2;
    else if (FVertPanelDrawType == TVPanelDrawType::pdtRNumerator)
        tx = inner.Right - 3 - tw;
    canvas.TextRect(inner, tx, ty, number);
    // The same canvas draws the next row, so the brush is put back to solid.
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
}

void TRMTextViewer::paintEvent(QPaintEvent*)
{
    QImage picture = Picture();
    QPainter p(this);
    p.drawImage(0, 0, picture);
    // The corner between the two scroll bars.
    p.fillRect(ClientWidth(), ClientHeight(), kScrollBarSize, kScrollBarSize, palette().window());
    // The caret is painted over the picture as a bar 2 pixels wide, and only with focus;
    // focusOutEvent repaints to take it away.
    if (hasFocus())
        p.fillRect(FCaretPoint.x(), FCaretPoint.y(), 2, FLineHeight, Qt::black);
}

void TRMTextViewer::resizeEvent(QResizeEvent*)
{
    FVBar->setGeometry(ClientWidth(), 0, kScrollBarSize, ClientHeight());
    FHBar->setGeometry(0, ClientHeight(), ClientWidth(), kScrollBarSize);
    // The number of visible lines follows the new height, and the caret may then need scrolling,
    // so the order matters.
    UpdateMetrics();
    UpdateCaret();
}

// ---- caret ----------------------------------------------------------------------------------

void TRMTextViewer::UpdateCaret()
{
    // Called after caret and scroll changes: it first limits the column, then scrolls to keep the
    // caret in view, then finds its pixels and sets the bars.
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    // With a proportional font the caret can't stand past the end, as there is no single width for
    // the missing columns.
    if (!FixedPitch())
        FCaretCol = std::min<int32_t>(FCaretCol, static_cast<int32_t>(text.size()));
    FCaretCol = std::clamp(FCaretCol, 0, EdtLists::kMaxLine);
    // MeasurePrefix only counts characters that exist, so the copy is padded up to the caret; the
    // stored line stays as it is.
    if (static_cast<int32_t>(text.size()) < FCaretCol)
        text.resize(static_cast<size_t>(FCaretCol), ' ');
    int32_t x = MeasurePrefix(line, text, FCaretCol);
    int32_t textWidth = ClientWidth() - FVertPanelWidth;
    if (x >= textWidth) {
        // The offset is kept while the caret stays visible and is otherwise set so that the caret
        // is in the middle. With a text width of 300, x = 450 gives offset 300; moving on to x =
        // 500 leaves it at 300.
        int32_t old = FXOffset > x ? 0 : FXOffset;
        if (!(x - old >= 0 && x - old < textWidth))
            old = x - textWidth / 2;
        FXOffset = old;
    } else {
        // Goes back to the start of the line as soon as the caret fits without scrolling.
        FXOffset = 0;
    }
    int32_t cx = x - FXOffset;
    int32_t cy = FCaretRow * FLineHeight;
    // A caret row cut off at the bottom is brought into view by scrolling one line; the row drops
    // by one, so the caret stays on the same line. In 200 pixels at 16 a line, row 12 becomes row
    // 11.
    if (FCaretRow > 0 && cy + FLineHeight >= ClientHeight()) {
        ++FTopLine;
        --FCaretRow;
        cy = FCaretRow * FLineHeight;
    }
    if (FViewTop >= 0)
        cy += (FTopLine - FViewTop) * FLineHeight;
    if (FHScroll >= 0)
        cx -= FHScroll;
    // A caret left of the text area keeps its negative x and stays hidden instead of showing on
    // the panel.
    FCaretPoint = QPoint(cx < 0 ? cx : cx + FVertPanelWidth, cy);

    FSettingBars = true;
    // The range goes ten columns beyond the padded line. The bar counts columns from 1, hence the
    // + 1 in its value.
    FHBar->setRange(1, static_cast<int>(text.size()) + 10);
    FHBar->setValue(FCaretCol + 1);
    FSettingBars = false;
    UpdateScrollRanges();
    update();
}

void TRMTextViewer::UpdateScrollRanges()
{
    FSettingBars = true;
    FVBar->setRange(1, std::max(1, FLines.Count));
    // Shows the freely scrolled line if there is one, else the top line.
    FVBar->setValue(FViewTop >= 0 ? FViewTop : FTopLine);
    FSettingBars = false;
}

void TRMTextViewer::PlaceCaretAt(int32_t line, int32_t column)
{
    line = std::clamp(line, 0, std::max(0, FLines.Count - 1));
    if (line < FTopLine || line >= FTopLine + std::max(1, FVisibleLines - 1))
        FTopLine = line < FVisibleLines ? 0 : line - FVisibleLines / 2;
    FCaretRow = line - FTopLine;
    FCaretCol = std::max(0, column);
    UpdateCaret();
}

void TRMTextViewer::MoveCaret(TCaretMove move)
{
    int32_t last = std::max(0, FLines.Count - 1);
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    int32_t len = static_cast<int32_t>(text.size());
    // Positions past the end count as spaces, so word moves also work with the caret beyond the
    // text.
    auto space = [&](int32_t i) { return i >= len || text[static_cast<size_t>(i)] == ' '; };
    // Only whole rows make a page, and at least one, so a very low window still moves.
    int32_t page = std::max(1, ClientHeight() / FLineHeight);
    switch (move) {
    case TCaretMove::Down:
        if (line < last) {
            // Uses the row while there is room below and scrolls the top line at the bottom.
            if (FCaretRow < FVisibleLines - 1)
                ++FCaretRow;
            else
                ++FTopLine;
        }
        break;
    case TCaretMove::Up:
        if (line > 0) {
            if (FCaretRow > 0)
                --FCaretRow;
            else
                --FTopLine;
        }
        break;
    case TCaretMove::Left:
        FCaretCol = std::max(0, FCaretCol - 1);
        break;
    case TCaretMove::Right:
        // Stops at the end of the text, unlike a click in a fixed-pitch font.
        if (FCaretCol < len)
            ++FCaretCol;
        break;
    case TCaretMove::WordLeft: {
        // Skips spaces and then the word to the left: in "foo bar" the caret goes from 7 to 4 and
        // then to 0.
        int32_t i = FCaretCol - 1;
        while (i >= 0 && space(i))
            --i;
        while (i >= 0 && !space(i))
            --i;
        FCaretCol = i + 1;
        break;
    }
    case TCaretMove::WordRight: {
        // Skips the rest of the word and then the spaces: in "foo bar" it goes from 0 to 4.
        int32_t i = FCaretCol;
        while (i < len && !space(i))
            ++i;
        while (i < len && space(i))
            ++i;
        // A caret past the end comes back to the end.
        FCaretCol = std::min(i, len);
        break;
    }
    case TCaretMove::LineEnd:
        FCaretCol = len;
        break;
    case TCaretMove::LineStart:
        FCaretCol = 0;
        break;
    case TCaretMove::DocStart:
        FTopLine = FCaretRow = FCaretCol = 0;
        break;
    case TCaretMove::DocEnd:
        // The last line becomes the top row, with the caret at its first column.
        FTopLine = last;
        FCaretRow = FCaretCol = 0;
        break;
    case TCaretMove::PageDown:
        // The caret's line becomes the top first, and the page is counted from there: top 10, row
        // 3 and page 12 lead to top 25, or to the last line when the end is near.
        FTopLine += FCaretRow;
        FCaretRow = FCaretCol = 0;
        if (FTopLine < last)
            FTopLine = FTopLine + page + 2 < FLines.Count ? FTopLine + page : last;
        break;
    case TCaretMove::PageUp:
        // On the first line nothing changes, so the column is kept.
        if (FTopLine == 0 && FCaretRow == 0)
            break;
        FCaretRow = FCaretCol = 0;
        FTopLine = FTopLine < page + 1 ? 0 : FTopLine - page;
        break;
    }
    UpdateCaret();
}

// ---- scroll bars ----------------------------------------------------------------------------

void TRMTextViewer::VScroll(TScrollCode code, int32_t position)
{
    int32_t last = std::max(0, FLines.Count - 1);
    // Steps count from what is shown now, whether the bar or the caret put it there.
    int32_t view = FViewTop >= 0 ? FViewTop : FTopLine;
    int32_t page = std::max(1, ClientHeight() / FLineHeight);
    switch (code) {
    case TScrollCode::LineUp:
        // The arrows and page areas only move FViewTop; the caret stays on its line and may leave
        // the view.
        FViewTop = std::max(0, view - 1);
        break;
    case TScrollCode::LineDown:
        FViewTop = view + 1 < FLines.Count ? view + 1 : view;
        break;
    case TScrollCode::PageUp:
        FViewTop = view < page + 1 ? 0 : view - page;
        break;
    case TScrollCode::PageDown:
        FViewTop = std::min(view + page, last);
        break;
    case TScrollCode::Top:
        FViewTop = 0;
        break;
    case TScrollCode::Bottom:
        FViewTop = last;
        break;
    case TScrollCode::ThumbPosition:
        FViewTop = -1;
        FTopLine = std::min(std::max(0, position - 1), last);
        if (FTopLine + FCaretRow > last)
            FCaretRow = last - FTopLine;
        break;
    }
    UpdateCaret();
}

void TRMTextViewer::HScrollBy(TScrollCode code, int32_t position)
{
    int32_t w = CharWidth("W");
    switch (code) {
    case TScrollCode::LineDown:
        // The -1 for no free scroll counts as 0, so the first step is one full character.
        FHScroll = std::max(0, FHScroll) + w;
        break;
    case TScrollCode::LineUp:
        // Without a free scroll to undo, the left arrow moves the caret instead, and the selection
        // goes as it does with the arrow key.
        if (FHScroll < 0) {
            MoveCaret(TCaretMove::Left);
            FSelection.ClearSelection();
            FireChangeSelection();
        } else {
            // Going below zero ends the free scroll: with a width of 8, 8 becomes 0 and the next
            // step gives -1.
            FHScroll = FHScroll - w < 0 ? -1 : FHScroll - w;
        }
        break;
    case TScrollCode::ThumbPosition:
        // Dragging sets the caret's column, and UpdateCaret then scrolls to it.
        FCaretCol = std::max(0, position - 1);
        break;
    default:
        break;
    }
    UpdateCaret();
}

// ---- keys -----------------------------------------------------------------------------------

void TRMTextViewer::FireChangeSelection()
{
    if (OnChangeSelection)
        OnChangeSelection(this);
}

void TRMTextViewer::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // A key press brings the view back to the caret. Control alone doesn't, so the view stays
    // while a key combination is being started.
    if (key != Qt::Key_Control) {
        FViewTop = -1;
        FHScroll = -1;
    }
    bool ctrl = modifiers & Qt::ControlModifier;
    bool shift = modifiers & Qt::ShiftModifier;
    // Marks keys that move the caret; without Shift these drop the selection, while others leave
    // it.
    bool moved = true;
    switch (key) {
    case Qt::Key_Up:
        MoveCaret(TCaretMove::Up);
        break;
    case Qt::Key_Down:
        MoveCaret(TCaretMove::Down);
        break;
    case Qt::Key_Left:
        MoveCaret(ctrl ? TCaretMove::WordLeft : TCaretMove::Left);
        break;
    case Qt::Key_Right:
        MoveCaret(ctrl ? TCaretMove::WordRight : TCaretMove::Right);
        break;
    case Qt::Key_Home:
        // The column is moved first and the whole caret then, if Control is down.
        MoveCaret(TCaretMove::LineStart);
        if (ctrl)
            MoveCaret(TCaretMove::DocStart);
        break;
    case Qt::Key_End:
        MoveCaret(TCaretMove::LineEnd);
        if (ctrl)
            MoveCaret(TCaretMove::DocEnd);
        break;
    case Qt::Key_PageUp:
        MoveCaret(ctrl ? TCaretMove::DocStart : TCaretMove::PageUp);
        break;
    case Qt::Key_PageDown:
        MoveCaret(ctrl ? TCaretMove::DocEnd : TCaretMove::PageDown);
        break;
    case Qt::Key_Insert:
        moved = false;
        // Only the exact combination counts, so Control+Shift+Insert neither pastes nor copies.
        if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier) {
            if (!FReadOnly)
                Paste();
        } else if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier) {
            Copy();
        }
        break;
    default:
        moved = false;
        break;
    }
    // The press of Shift itself also comes here and starts an empty selection at the caret. The
    // arrow key that follows then extends it from that place.
    if (shift) {
        if (FSelection.HasSelection())
            FSelection.ExtendTo(CaretLine(), FCaretCol);
        else
            FSelection.StartSelection(CaretLine(), FCaretCol, CurrentView());
        FireChangeSelection();
        update();
    } else if (moved) {
        FSelection.ClearSelection();
        FireChangeSelection();
        update();
    }
}

void TRMTextViewer::keyPressEvent(QKeyEvent* e)
{
    KeyDown(e->key(), e->modifiers());
    // Enter and Escape belong to the dialog the viewer sits on.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
        e->ignore();
}

bool TRMTextViewer::focusNextPrevChild(bool next)
{
    // With FWantTabs set, Tab stays with this control instead of moving the focus.
    if (FWantTabs)
        return false;
    return QWidget::focusNextPrevChild(next);
}

void TRMTextViewer::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Positions the caret before the handler hears of the focus.
    UpdateCaret();
    if (OnActivate)
        OnActivate(this);
}

void TRMTextViewer::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (OnDeactivate)
        OnDeactivate(this);
    update();
}

// ---- mouse ----------------------------------------------------------------------------------

void TRMTextViewer::CaretFromPoint(int32_t x, int32_t y)
{
    // Rows are counted from FTopLine, so MouseDown turns a free view into the top line before
    // calling this.
    int32_t last = std::max(0, FLines.Count - 1);
    int32_t row = std::max(0, y / FLineHeight);
    if (FTopLine + row > last)
        row = std::max(0, last - FTopLine);
    FCaretRow = row;
    // The free scroll is added to the offset, so that the point is measured against the text as it
    // was shown.
    if (FHScroll >= 0) {
        FXOffset += FHScroll;
        FHScroll = -1;
    }
    // Distance in pixels from the start of the line, without the panel.
    int32_t d = FXOffset + x - FVertPanelWidth;
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    int32_t len = static_cast<int32_t>(text.size());
    if (FixedPitch()) {
        // May go past the end of the text, up to kMaxLine: 50 pixels at 8 a character give column
        // 6. Left of the text gives 0.
        FCaretCol = d < 0 ? 0 : std::min(d / std::max(1, CharWidth("W")), EdtLists::kMaxLine);
    } else {
        int32_t full = MeasurePrefix(line, text, len);
        if (d > full) {
            FCaretCol = len;
        } else {
            // Each measurement cuts the line into pieces again, so only the half holding the point
            // is searched. For 10 characters over 100 pixels and d = 30, columns 6 down to 0 are
            // tried.
            bool left = d < full / 2;
            int32_t hi = left ? len / 2 + 1 : len;
            int32_t lo = left ? 0 : len / 2;
            int32_t col = lo;
            // Runs downwards, so the first prefix that fits is the longest one. If none fits, the
            // lower bound is used.
            for (int32_t n = std::min(hi, len); n >= lo; --n)
                if (MeasurePrefix(line, text, n) <= d) {
                    col = n;
                    break;
                }
            FCaretCol = col;
        }
    }
    UpdateCaret();
}

void TRMTextViewer::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint p, bool dbl)
{
    // The right button leaves caret and selection as they are.
    if (button == Qt::RightButton)
        return;
    if (FViewTop >= 0) {
        FTopLine = FViewTop;
        FViewTop = -1;
    }
    CaretFromPoint(p.x(), p.y());
    // A double click on the panel reports the line and ends here, without taking the focus.
    if (dbl && button == Qt::LeftButton && p.x() < FVertPanelWidth) {
        if (OnVertPanelDblClk)
            OnVertPanelDblClk(this, CaretLine());
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton)
        return;
    if (!dbl) {
        FSelection.StartSelection(CaretLine(), FCaretCol, CurrentView());
        FireChangeSelection();
        FMouseSelecting = true;
        // The position of an earlier drag is forgotten, so the ticks do nothing until the mouse
        // moves.
        FHasMousePos = false;
        FSelectTimer->start();
    } else {
        EdtLists::TRMEditWordsList pieces(FDelimiters);
        std::string text = FLines.Line(CaretLine());
        pieces.LoadLine(text.c_str(), {});
        int32_t start = 0;
        // Gives the piece under the caret and, through start, its first column. A piece of 4
        // characters at column 6 selects columns 6 to 10, with the caret at 10.
        EdtLists::TEditWord* piece = pieces.PieceAt(FCaretCol, start);
        if (piece == nullptr) {
            FCaretCol = 0;
        } else {
            int32_t end = start + piece->Text.Length;
            FSelection.StartSelection(CaretLine(), start, CurrentView());
            FSelection.ExtendTo(CaretLine(), end);
            FCaretCol = end;
        }
        UpdateCaret();
        FireChangeSelection();
    }
    update();
}

void TRMTextViewer::StopSelecting()
{
    FSelectTimer->stop();
    FMouseSelecting = false;
    FHasMousePos = false;
}

void TRMTextViewer::MouseUp(Qt::MouseButton button, QPoint)
{
    setFocus(Qt::MouseFocusReason);
    // Only the left button started the selecting, so only its release ends it.
    if (button == Qt::LeftButton)
        StopSelecting();
}

void TRMTextViewer::SelectTimerTick()
{
    // Without a mouse move since the press there is no position to follow.
    if (!FMouseSelecting || !FHasMousePos)
        return;
    int32_t x = FMousePos.x();
    int32_t y = FMousePos.y();
    int32_t h = ClientHeight();
    if (y >= 0 && y < h) {
        CaretFromPoint(x, y);
        // While the editor drags text the selection is locked: this gives false and only the caret
        // follows the mouse.
        if (FSelection.ExtendTo(CaretLine(), FCaretCol))
            update();
        FireChangeSelection();
        return;
    }
    // Outside the text each tick scrolls: a page when the mouse is more than 30 pixels away, a
    // line when it is closer.
    if (y < -30)
        MoveCaret(TCaretMove::PageUp);
    else if (y < 0 && y > -30)
        MoveCaret(TCaretMove::Up);
    else if (y > h + 30)
        MoveCaret(TCaretMove::PageDown);
    else if (y >= h && y < h + 30)
        MoveCaret(TCaretMove::Down);
    FSelection.ExtendTo(CaretLine(), FCaretCol);
    FireChangeSelection();
    update();
}

void TRMTextViewer::mousePressEvent(QMouseEvent* e)
{
    MouseDown(e->button(), e->modifiers(), e->position().toPoint(), false);
}

void TRMTextViewer::mouseDoubleClickEvent(QMouseEvent* e)
{
    MouseDown(e->button(), e->modifiers(), e->position().toPoint(), true);
}

void TRMTextViewer::mouseMoveEvent(QMouseEvent* e)
{
    QPoint p = e->position().toPoint();
    // Moves are only noted here and used by the timer. The early return also keeps the cursor that
    // the editor sets for dragging.
    if (FMouseSelecting) {
        FMousePos = p;
        FHasMousePos = true;
        return;
    }
    if (p.x() < FVertPanelWidth)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::IBeamCursor);
}

void TRMTextViewer::mouseReleaseEvent(QMouseEvent* e)
{
    MouseUp(e->button(), e->position().toPoint());
}

void TRMTextViewer::wheelEvent(QWheelEvent* e)
{
    int dy = e->angleDelta().y();
    // A wheel turn acts as one arrow key without modifiers, whatever its size, so it moves the
    // caret and clears the selection.
    if (dy != 0)
        KeyDown(dy < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    e->accept();
}

}  // namespace RMViewer
