/*
 * Draws a two-column grid of keys and values into a bitmap, and lets the user edit, add, delete,
 * reorder and resize through mouse and keys. The data sits in FLines; row numbers on screen also
 * count the title row, so LineOf and FixedRows() convert between the two and the result is
 * range-checked before use. Changes to the set of lines end in LinesChanged, which pulls the
 * current row into range, refits the scroll bars and re-places the editor. SelectCell moves the
 * current cell and calls UpdateEditor, which lays one shared editor widget over it. A value picked
 * from the drop-down list returns through CloseUp, UpdateText and SetEditText.
 */
#include "scheme/tables/KvValEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "core/MsgBoxes.h"
#include "platform/canvas/BmpCodec.h"
#include "platform/text/Cp1251.h"
#include "platform/win/WidgetWindow.h"

namespace KvValEdit {

namespace {

constexpr Canvas::TColor kFixedLineColor = Canvas::clBlack;
constexpr Canvas::TColor kLineColor = 0xC0C0C0;
constexpr Canvas::TColor kBorderColor = 0x808080;

// Fills in the first "%s" and no other. The inserted key is not searched again, so a key that
// itself contains "%s" comes out as it is, and a message without the mark is returned unchanged.
std::string Substitute(const char* message, const std::string& key)
{
    std::string text = message;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, key);
    return text;
}

// Both scroll bars and the editor's button take their width from here, so the layout sums in
// ClientWidth and ButtonWidth agree with what the style draws.
int32_t ScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// The platform shows an exception that reaches the message loop in an error box.
void ShowMessage(QWidget* owner, const std::string& text)
{
    // The converted strings are temporaries that live until the end of this statement, so the
    // c_str() pointers hold for the whole call.
    ErrorMessage(WidgetWindow::HandleOf(owner->window()), Cp1251::FromUtf8("Ошибка").c_str(),
                 Cp1251::FromUtf8(text).c_str(), 0);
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
    // UpdateEditor sets the caption on every refresh; the comparison spares a repaint when the
    // cell's text is the same.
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

// Drops a press in progress along with the old style. The release that follows then finds
// FTracking false and does not fire a click on a button that may have changed or gone.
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

// The strip on the trailing edge: right in a left-to-right layout, left otherwise. With esSimple
// its width is 0, so it contains no point and no press can hit it.
QRect TKVInplaceEdit::ButtonRect() const
{
    const int32_t w = ButtonWidth();
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(0, 0, w, height());
    return QRect(width() - w, 0, w, height());
}

// Draws at any origin on any canvas, so the widget's own paintEvent and the grid's PaintTo share
// it, and a picture of the grid shows the editor too.
void TKVInplaceEdit::PaintTo(Canvas::TCanvas& canvas, int32_t x, int32_t y)
{
    const int32_t w = width(), h = height();
    canvas.Brush = Canvas::TBrush{FColor, Canvas::TBrushStyle::Solid};
    canvas.FillRect(Canvas::Bounds(x, y, w, h));
    const QRect button = ButtonRect();
    // Text is aligned within what the button leaves. With a width of 100 and a button of 17 there
    // are 83 pixels: text 30 wide starts at 83 - 30 - 2 = 51 when right-aligned and at (83 - 30) /
    // 2 = 26 when centred.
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
    // Swapping the light and dark edges is what makes the face look sunk.
    const Canvas::TColor light = FPressed ? 0x808080 : Canvas::clWhite;
    const Canvas::TColor dark = FPressed ? Canvas::clWhite : 0x404040;
    // One continuous path: left and top edges in the first colour, then right and bottom in the
    // second. LineTo goes on from where the last one ended, so the pen colour has to change
    // exactly at the top right corner.
    canvas.Pen = Canvas::TPen{light, 1, Canvas::TPenStyle::Solid};
    canvas.MoveTo(b.Left, b.Bottom - 1);
    canvas.LineTo(b.Left, b.Top);
    canvas.LineTo(b.Right - 1, b.Top);
    canvas.Pen.Color = dark;
    canvas.LineTo(b.Right - 1, b.Bottom - 1);
    canvas.LineTo(b.Left - 1, b.Bottom - 1);
    const int32_t shift = FPressed ? 1 : 0;
    // A pick list button whose row offers no values is drawn with a grey arrow.
    const bool inactive = FStyle == esPickList && !ListActive();
    canvas.Brush = Canvas::TBrush{inactive ? 0x808080 : Canvas::clBlack, Canvas::TBrushStyle::Solid};
    if (FStyle == esEllipsis) {
        // Three square dots, a side each of the width / 8, two sides apart.
        const int32_t side = button.width() < 8 ? 1 : button.width() / 8;
        const int32_t total = side * 5;
        // For a button 17 wide the side is 2 and the total 10, so the first dot starts at (17 -
        // 10) / 2 = 3 and the three stand at 3, 7 and 11 from the button's left edge.
        const int32_t dx = b.Left + (button.width() - total) / 2 + shift;
        const int32_t dy = b.Top + (h - side) / 2 + shift;
        for (int32_t i = 0; i < 3; ++i)
            canvas.FillRect(Canvas::Bounds(dx + i * 2 * side, dy, side, side));
    } else {
        // The arrow is four stacked strips, each a pixel shorter at both ends than the one above:
        // 7, 5, 3 and 1 pixels wide.
        const int32_t cx = b.Left + button.width() / 2 + shift;
        const int32_t cy = b.Top + h / 2 - 1 + shift;
        for (int32_t i = 0; i < 4; ++i)
            canvas.FillRect(Canvas::Rect(cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1));
    }
}

void TKVInplaceEdit::paintEvent(QPaintEvent*)
{
    // A window beyond the bitmap limits draws nothing, as every element of that size.
    if (width() <= 0 || height() <= 0 || !BmpCodec::FitsLimits(width(), height()))
        return;
    Bitmap::TBitmap picture(width(), height());
    PaintTo(picture.Canvas(), 0, 0);
    QPainter painter(this);
    painter.drawImage(0, 0, picture.Image());
}

// Starts a click on the ellipsis button. The arrow of a pick list is handled by TKVInplaceEditList
// before the event gets here.
void TKVInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    // The text area ignores the mouse; only the button strip takes a press.
    event->accept();
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint()) &&
        FStyle == esEllipsis) {
        // FTracking says that the press began on the button and lasts until the release; FPressed
        // says whether the pointer is over it now, and follows the mouse in between.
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
    // The click counts only when the button comes up over the strip it went down on. The state is
    // cleared before EditButtonClick, so a handler that runs its own event loop finds no press in
    // progress.
    const bool over = ButtonRect().contains(event->position().toPoint());
    FTracking = false;
    FPressed = false;
    update();
    if (over && FStyle == esEllipsis)
        FGrid->EditButtonClick();
}

// QWidget would pass a double click on to mousePressEvent; taking it here keeps the second press
// from starting another click.
void TKVInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// There is no text entry: a typed character is accepted and changes nothing. Accepting matters,
// because Qt hands an ignored key event on to the parent widget, here the grid, and from there
// further up.
void TKVInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Ctrl+Enter is the keyboard form of a click on the ellipsis button. Enter without Ctrl is
        // swallowed.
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
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Nothing to move a caret over: navigation and the key commands are the grid's.
        QApplication::sendEvent(FGrid, event);
        return;
    default:
        event->accept();
    }
}

// Opening the pick list takes the focus with PopupFocusReason, which does not count as leaving.
// For other reasons the grid looks at the new focus widget and decides whether to validate and
// hide the editor.
void TKVInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        FGrid->FocusLeft(QApplication::focusWidget());
}

// ---- pick list --------------------------------------------------------------------------------

TPopupListbox::TPopupListbox(TKVInplaceEditList* editor) : QListWidget(editor), FEditor(editor)
{
    // With Qt::Popup the list is a window of its own, though the editor stays its parent: it can
    // reach beyond the grid, is placed in screen coordinates, and Qt closes it on a press outside.
    setWindowFlags(Qt::Popup);
    // The press that closes the list from outside is not replayed onto the arrow, which
    // would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Takes the item under the pointer on release. A release over an empty part of the list or outside
// it closes the list and leaves the value as it was.
void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    QListWidgetItem* item = itemAt(event->position().toPoint());
    if (item)
        setCurrentItem(item);
    FEditor->CloseUp(item != nullptr && rect().contains(event->position().toPoint()));
}

// Enter and Alt+Up close the list and take the current item; Escape, F4 and Alt+Down close it
// without. Other keys, plain arrows included, go to QListWidget to move through the items.
void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FEditor->CloseUp(true);
        return;
    case Qt::Key_Escape:
        FEditor->CloseUp(false);
        return;
    case Qt::Key_F4:
        FEditor->CloseUp(false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier) {
            FEditor->CloseUp(event->key() == Qt::Key_Up);
            return;
        }
        break;
    default:
        break;
    }
    QListWidget::keyPressEvent(event);
}

// Runs for every way of hiding, also when CloseUp itself hides the list; FClosing is set then and
// the nested call returns at once.
void TPopupListbox::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    // Closed from outside (a click elsewhere): nothing is taken.
    FEditor->CloseUp(false);
}

TKVInplaceEditList::TKVInplaceEditList(TKVValueListEditor* grid) : TKVInplaceEdit(grid)
{
    FPickList = new TPopupListbox(this);
    FPickList->hide();
}

TKVInplaceEditList::~TKVInplaceEditList()
{
    // The list is deleted here, while this object is still whole, and not later by QWidget's
    // clean-up of its children. FClosing keeps a hideEvent during the deletion from working on an
    // editor that is going away.
    FClosing = true;
    delete FPickList;
}

bool TKVInplaceEditList::ListVisible() const
{
    return FPickList && FPickList->isVisible();
}

// Asks for the values afresh on each call, so painting a pick list button also runs the grid's
// OnGetPickList handler. Keep that handler cheap and free of side effects.
bool TKVInplaceEditList::ListActive() const
{
    return FGrid->EditorRow() >= 0 && !FGrid->PickListOf(FGrid->EditorRow()).empty();
}

// Fills and shows the list for the editor's row. It is refilled on every opening, since the
// handler may give other values each time. Without values, or while the editor stands on no row,
// nothing opens.
void TKVInplaceEditList::DropDown()
{
    if (ListVisible() || EditStyle() != esPickList || FGrid->EditorRow() < 0)
        return;
    const std::vector<std::string> items = FGrid->PickListOf(FGrid->EditorRow());
    if (items.empty())
        return;
    FPickList->clear();
    for (const std::string& text : items) {
        FPickList->addItem(QString::fromStdString(text));
        // Puts the current row on the value the cell holds now. If two items equal the caption,
        // the later one wins.
        if (text == Caption())
            FPickList->setCurrentRow(FPickList->count() - 1);
    }
    // With 12 items, a limit of 8 rows, items 16 high and a frame of 1, the list is 8 * 16 + 2 =
    // 130 high, and the rest is reached by scrolling. A limit below 1 counts as 1.
    const int32_t rows = std::min<int32_t>(static_cast<int32_t>(items.size()), std::max(1, FDropDownRows));
    const int32_t itemHeight = std::max(1, FPickList->sizeHintForRow(0));
    const int32_t height = rows * itemHeight + 2 * FPickList->frameWidth();
    // The lower left corner of the editor on the screen. "this->" is needed because the local
    // height hides the method.
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    // Above the editor when the screen has no room below it.
    if (const QScreen* screen = this->screen(); screen && at.y() + height > screen->geometry().bottom())
        at.setY(mapToGlobal(QPoint(0, 0)).y() - height);
    FPickList->setGeometry(at.x(), at.y(), width(), height);
    FPickList->show();
    // The reason given here is what the focusOutEvent methods test. With another one the opening
    // of the list would be taken for a possible loss of focus.
    FPickList->setFocus(Qt::PopupFocusReason);
}

// Closes the list and, if asked, takes its current item. The value is taken only if the list was
// really open, so the call that hideEvent makes after an outside click changes nothing, and a
// read-only row keeps its value.
void TKVInplaceEditList::CloseUp(bool accept)
{
    if (FClosing)
        return;
    // Set before hide(), which calls hideEvent and through it this method again.
    FClosing = true;
    // Has to be read before the list is hidden, since afterwards it would be false in every case.
    const bool wasOpen = ListVisible();
    FPickList->hide();
    const QListWidgetItem* item = FPickList->currentItem();
    if (wasOpen && accept && item && !FGrid->ReadOnlyRow(FGrid->EditorRow())) {
        // The caption comes first, because UpdateText copies the editor's caption into the line.
        SetCaption(item->text().toStdString());
        FGrid->UpdateText();
    }
    FClosing = false;
}

// The arrow reacts to the press, not to the release, and toggles the list. Other presses go to the
// base class.
void TKVInplaceEditList::mousePressEvent(QMouseEvent* event)
{
    if (EditStyle() == esPickList && event->button() == Qt::LeftButton &&
        ButtonRect().contains(event->position().toPoint())) {
        event->accept();
        if (ListVisible())
            CloseUp(false);
        else
            DropDown();
        return;
    }
    TKVInplaceEdit::mousePressEvent(event);
}

void TKVInplaceEditList::keyPressEvent(QKeyEvent* event)
{
    // While the list is open, a key that still reaches the editor belongs to the list.
    if (ListVisible()) {
        QApplication::sendEvent(FPickList, event);
        return;
    }
    // Has to be tested before the base class sees the event, as that passes every Down on to the
    // grid, where it would change the row.
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (EditStyle() == esPickList && (altDown || event->key() == Qt::Key_F4)) {
        DropDown();
        event->accept();
        return;
    }
    TKVInplaceEdit::keyPressEvent(event);
}

// ---- grid -----------------------------------------------------------------------------------

TKVValueListEditor::TKVValueListEditor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt reports moves only while a button is held, and the sizing cursor would
    // not appear on hover.
    setMouseTracking(true);
    // Both are row numbers that count the title row, so the first data row is FixedRows() and not
    // 0.
    FRow = FixedRows();
    FTopRow = FixedRows();
    FVScroll = new QScrollBar(Qt::Vertical, this);
    FVScroll->hide();
    // The bar counts data rows from 0, hence the offset. SetTopRow in turn sets the bar's value;
    // the loop ends because a call with the unchanged row returns early.
    QObject::connect(FVScroll, &QScrollBar::valueChanged, this, [this](int v) { SetTopRow(FixedRows() + v); });
    FHScroll = new QScrollBar(Qt::Horizontal, this);
    FHScroll->hide();
    QObject::connect(FHScroll, &QScrollBar::valueChanged, this, [this](int v) { SetLeftCol(FFixedCols + v); });
    resize(306, 300);
    // Called directly because Qt holds back the resize event of a widget that has not been shown
    // yet.
    AdjustColWidths();
}

// The scroll bars and the editor are child widgets of the grid and are deleted by QWidget.
TKVValueListEditor::~TKVValueListEditor() = default;

void TKVValueListEditor::ClearStrings()
{
    FLines.clear();
    LinesChanged(false);
}

// Throws if the key may not stand in the list. "=" is refused in every case, duplicates only with
// keyUnique. "except" is the line being edited, which must not collide with its own old key; -1
// excludes none. The comparison is exact, and an empty key counts like any other, so keyUnique
// allows one empty key.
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
    // Checked before anything is changed, so an exception leaves the lines as they were.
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

// The reference points into FLines and is good only until lines are added, removed or moved.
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

// A missing key and a key with an empty value both give an empty string; FindRow tells them apart.
std::string TKVValueListEditor::Value(const std::string& key) const
{
    const int32_t i = FindRow(key);
    return i < 0 ? std::string() : FLines[i].Value;
}

// Changes the first line with this key, or appends one if there is none. In the second case the
// key goes through CheckKey, so this setter can throw.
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

// An index out of range is ignored here, while LineValue throws for it.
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

// Creates the line's properties on first use. Lines never asked for have a null Prop, which is why
// the readers test it. The object is allocated apart from the line, so the reference survives
// moves and insertions and ends when the line is removed.
TItemProp& TKVValueListEditor::ItemPropsAt(int32_t line)
{
    if (line < 0 || line >= LineCount())
        throw EGridError(kIndexOutOfRange);
    if (!FLines[line].Prop)
        FLines[line].Prop = std::make_unique<TItemProp>();
    return *FLines[line].Prop;
}

// Text for any cell without throwing. The one data row shown for an empty list has no line behind
// it and gives an empty string.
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

// A style set on the line wins over what is derived. Otherwise a line with values to pick from,
// stored or supplied by the handler, gets the arrow, and the rest stay plain.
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
    return PickListOf(row).empty() ? esSimple : esPickList;
}

std::vector<std::string> TKVValueListEditor::PickListOf(int32_t row) const
{
    const int32_t line = LineOf(row);
    if (line < 0 || line >= LineCount())
        return {};
    const TItemProp* prop = FLines[line].Prop.get();
    // A copy, so that what the handler does to the values leaves the stored list alone.
    std::vector<std::string> values = prop ? prop->PickList : std::vector<std::string>{};
    if (OnGetPickList)
        OnGetPickList(FLines[line].Key, values);
    return values;
}

bool TKVValueListEditor::ReadOnlyRow(int32_t row) const
{
    const int32_t line = LineOf(row);
    return line >= 0 && line < LineCount() && FLines[line].Prop && FLines[line].Prop->ReadOnly;
}

// A row without a line is ignored. If the last line goes while it is current, LinesChanged moves
// the current row up to the new last one.
void TKVValueListEditor::DeleteRow(int32_t row)
{
    const int32_t line = LineOf(row);
    if (line < 0 || line >= LineCount())
        return;
    FLines.erase(FLines.begin() + line);
    LinesChanged(false);
}

// Takes row numbers, not line indexes. The line leaves its place, and those between shift by one
// to close the gap.
void TKVValueListEditor::MoveRow(int32_t from, int32_t to)
{
    const int32_t fromLine = LineOf(from), toLine = LineOf(to);
    if (fromLine < 0 || fromLine >= LineCount() || toLine < 0 || toLine >= LineCount())
        throw EGridError(kIndexOutOfRange);
    if (from == to)
        return;
    const auto first = FLines.begin();
    // Lines A B C D moved from 0 to 2 give B C A D: the range A B C is turned left by one. From 3
    // to 1 the range B C D is turned right by one, which gives A D B C.
    if (fromLine < toLine)
        std::rotate(first + fromLine, first + fromLine + 1, first + toLine + 1);
    else
        std::rotate(first + toLine, first + fromLine, first + fromLine + 1);
    // The current row stays on its line.
    if (FRow == from)
        FRow = to;
    else if (from < to && FRow > from && FRow <= to)
        --FRow;
    else if (from > to && FRow >= to && FRow < from)
        ++FRow;
    // FRow has to be settled first, since this call places the editor by it. The handler comes
    // last and sees the new order.
    LinesChanged(false);
    if (OnRowMoved)
        OnRowMoved(from, to);
}

// Writes edited text into a key or value. It repaints without LinesChanged: the number of rows is
// the same, and the editor can stay where it is.
void TKVValueListEditor::SetEditText(int32_t col, int32_t row, const std::string& text)
{
    const int32_t line = LineOf(row);
    if (line < 0 || line >= LineCount() || col < 0 || col > 1)
        return;
    std::string& target = col == 0 ? FLines[line].Key : FLines[line].Value;
    if (target == text)
        return;
    // The key is checked before the assignment below, so a refused one leaves the line untouched.
    // Values are not restricted.
    if (col == 0)
        CheckKey(text, line);
    target = text;
    update();
}

// Only the call that brings the count back to 0 refreshes, once for all the changes, and only if
// there were some. A call with the count already at 0 does nothing.
void TKVValueListEditor::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        LinesChanged(false);
    }
}

// Brings the view in line with the data. Inside an update block it just notes that something
// changed; "always" goes through regardless and also refreshes an editor that has no size yet.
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
    // The bars depend on the row count here, so a mere change of value skips the layout. A caller
    // that needs it anyway sets FScrolledRowCount to -1.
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
    // Showing or hiding the title row renumbers all data rows. If FixedRows() goes from 1 to 0,
    // delta is -1 and current row 3 becomes row 2, the same line as before.
    const int32_t delta = FixedRows() - oldFixed;
    FRow += delta;
    FTopRow += delta;
    FScrolledRowCount = -1;
    AdjustColWidths();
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

// At least one column has to stay unfixed, so n must be below ColCount(). The first scrolled
// column is then pushed right if it has just become a fixed one.
void TKVValueListEditor::SetFixedCols(int32_t n)
{
    if (n < 0 || n >= ColCount())
        throw EGridError(kFixedColTooBig);
    FFixedCols = n;
    FLeftCol = std::max(FLeftCol, n);
    UpdateScrollBar();
    update();
}

// An empty list still shows one data row. Its line index is not below LineCount(), so code that
// goes from a row to FLines has to check the range.
int32_t TKVValueListEditor::RowCount() const
{
    return FixedRows() + std::max(1, LineCount());
}

// With doAutoColResize a width given for column 1 does not last, because AdjustColWidths
// recomputes it from what the key column leaves.
void TKVValueListEditor::SetColWidth(int32_t col, int32_t width)
{
    if (col < 0 || col > 1)
        throw EGridError(kIndexOutOfRange);
    FColWidths[col] = width;
    ColWidthsChanged();
}

void TKVValueListEditor::ColWidthsChanged()
{
    AdjustColWidths();
    UpdateScrollBar();
    update();
    if (FEditor && FEditor->isVisible())
        InvalidateEditor();
}

void TKVValueListEditor::AdjustColWidths()
{
    if (!(FDisplayOptions & doAutoColResize) || FAdjustingColWidths)
        return;
    FAdjustingColWidths = true;
    // With room for 300 and a line width of 1, a key column of 120 leaves 179 for the values. A
    // key column of 310 would leave nothing, so it is cut to 150 and the values get 149.
    const int32_t room = ClientWidth();
    if (FColWidths[0] + FGridLineWidth >= room)
        FColWidths[0] = room / 2;
    FColWidths[1] = std::max(0, room - FColWidths[0] - FGridLineWidth);
    FAdjustingColWidths = false;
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
    ColWidthsChanged();
}

void TKVValueListEditor::SetScrollBars(TScrollStyle s)
{
    FScrollBars = s;
    UpdateScrollBar();
    update();
}

void TKVValueListEditor::SetOptions(TGridOptions o)
{
    // Thrown before FOptions is assigned, so the old options stay in force.
    if (o & goColMoving)
        throw EGridError(kNoColMoving);
    FOptions = o;
    // Taking away an option also ends a drag that depends on it, so the later release of the mouse
    // changes nothing.
    if (!(FOptions & goColSizing))
        FSizing = false;
    if (!(FOptions & goRowMoving))
        FMoving = false;
    UpdateScrollBar();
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

// Width inside the border and beside the vertical bar: 306 with a border of 1 and a bar of 17
// leaves 287. isHidden() is asked, not isVisible(), because the latter is false for every child
// until the window is shown, and the layout has to be right before that.
int32_t TKVValueListEditor::ClientWidth() const
{
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    const int32_t bar = FVScroll && !FVScroll->isHidden() ? ScrollBarExtent() : 0;
    return std::max(0, width() - 2 * b - bar);
}

int32_t TKVValueListEditor::ClientHeight() const
{
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    const int32_t bar = FHScroll && !FHScroll->isHidden() ? ScrollBarExtent() : 0;
    return std::max(0, height() - 2 * b - bar);
}

int32_t TKVValueListEditor::VertLineWidth(int32_t col) const
{
    const bool line = col < FFixedCols ? (FOptions & goFixedVertLine) : (FOptions & goVertLine);
    return line ? FGridLineWidth : 0;
}

// The x in widget coordinates at which the scrolled columns begin, border and fixed columns with
// their lines included.
int32_t TKVValueListEditor::FixedBoundary() const
{
    int32_t x = FBorderStyle == bsSingle ? 1 : 0;
    for (int32_t c = 0; c < FFixedCols; ++c)
        x += FColWidths[c] + VertLineWidth(c);
    return x;
}

int32_t TKVValueListEditor::FixedRowsBoundary() const
{
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    const int32_t fixedLine = (FOptions & goFixedHorzLine) ? FGridLineWidth : 0;
    return b + FixedRows() * (FDefaultRowHeight + fixedLine);
}

// The first column from which all the rest fit, which is as far as scrolling needs to go. With no
// fixed columns, widths 150 and 200, line and border of 1 and a client width of 300, column 0
// would end at 352, past 301, while column 1 alone ends at 201, so the answer is 1. If nothing
// fits, it is the last column.
int32_t TKVValueListEditor::MaxLeftCol() const
{
    const int32_t right = (FBorderStyle == bsSingle ? 1 : 0) + ClientWidth();
    for (int32_t c = FFixedCols; c < ColCount(); ++c) {
        int32_t x = FixedBoundary();
        for (int32_t k = c; k < ColCount(); ++k)
            x += FColWidths[k] + (k + 1 < ColCount() ? VertLineWidth(k) : 0);
        if (x <= right)
            return c;
    }
    return ColCount() - 1;
}

void TKVValueListEditor::SetLeftCol(int32_t col)
{
    col = std::clamp(col, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
    // Done before the early return, so a bar that is out of step is corrected even if the column
    // stays. Its signal calls this method again, and that inner call may already store the column.
    if (FHScroll && !FHScroll->isHidden() && FHScroll->value() != col - FFixedCols)
        FHScroll->setValue(col - FFixedCols);
    if (col == FLeftCol)
        return;
    FLeftCol = col;
    update();
    if (FEditor && FEditor->isVisible())
        InvalidateEditor();
}

// Counts whole rows only. A client height of 298 with rows of 18, lines of 1 and one title row
// leaves 279, and 279 / 19 gives 14. It is at least 1, so paging and scrolling move on even in a
// very low window.
int32_t TKVValueListEditor::VisibleDataRows() const
{
    const int32_t step = FDefaultRowHeight + ((FOptions & goHorzLine) ? FGridLineWidth : 0);
    const int32_t fixedStep = FDefaultRowHeight + ((FOptions & goFixedHorzLine) ? FGridLineWidth : 0);
    const int32_t room = ClientHeight() - FixedRows() * fixedStep;
    return step > 0 ? std::max(1, room / step) : 1;
}

void TKVValueListEditor::UpdateScrollBar()
{
    if (!FVScroll || !FHScroll)
        return;
    const int32_t dataRows = RowCount() - FixedRows();
    const bool vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    const bool horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    // Each bar takes room from the other's direction: settle them in two rounds.
    for (int round = 0; round < 2; ++round) {
        // Each setHidden changes what ClientWidth and ClientHeight return, and so the answer for
        // the other bar.
        FVScroll->setHidden(!(vertical && dataRows > VisibleDataRows()));
        FHScroll->setHidden(!(horizontal && MaxLeftCol() > FFixedCols));
    }
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    const int32_t w = ScrollBarExtent();
    const int32_t vw = FVScroll->isHidden() ? 0 : w;
    const int32_t hh = FHScroll->isHidden() ? 0 : w;
    if (!FVScroll->isHidden()) {
        FVScroll->setGeometry(width() - b - w, b, w, std::max(0, height() - 2 * b - hh));
        // With 20 data rows of which 14 fit, the bar runs from 0 to 6.
        FVScroll->setRange(0, std::max(0, dataRows - VisibleDataRows()));
        FVScroll->setPageStep(VisibleDataRows());
    } else {
        // A hidden bar goes back to 0, and its signal brings the top row back to the first data
        // row.
        FVScroll->setValue(0);
    }
    if (!FHScroll->isHidden()) {
        FHScroll->setGeometry(b, height() - b - w, std::max(0, width() - 2 * b - vw), w);
        FHScroll->setRange(0, std::max(0, MaxLeftCol() - FFixedCols));
        FHScroll->setPageStep(1);
    } else {
        FHScroll->setValue(0);
    }
    // The limits may have moved with the size, so both positions are clamped again.
    SetTopRow(FTopRow);
    SetLeftCol(FHScroll->isHidden() ? FFixedCols : FLeftCol);
}

void TKVValueListEditor::SetTopRow(int32_t row)
{
    // With one title row, 20 lines and 14 visible rows the highest top row is 21 - 14 = 7, which
    // shows rows 7 to 20 and no empty space below.
    const int32_t maxTop = std::max(FixedRows(), RowCount() - VisibleDataRows());
    row = std::clamp(row, FixedRows(), maxTop);
    if (row == FTopRow)
        return;
    // Stored before the bar is set: the signal calls this method again, and the equality test
    // above ends that call.
    FTopRow = row;
    if (FVScroll && FVScroll->value() != row - FixedRows())
        FVScroll->setValue(row - FixedRows());
    update();
    if (FEditor && FEditor->isVisible())
        InvalidateEditor();
}

// The cell's place in widget coordinates without its grid lines. A cell that is scrolled out,
// begins beyond the client area or does not exist gives an empty rectangle, which callers test
// for. A cell cut by the edge keeps its full size, so drawing has to clip it.
Canvas::TRect TKVValueListEditor::CellRect(int32_t col, int32_t row) const
{
    if (col < 0 || col > 1 || row < 0 || row >= RowCount())
        return {};
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    int32_t x = b;
    if (col < FFixedCols) {
        for (int32_t c = 0; c < col; ++c)
            x += FColWidths[c] + VertLineWidth(c);
    } else {
        // Scrolled out to the left.
        if (col < FLeftCol)
            return {};
        x = FixedBoundary();
        for (int32_t c = FLeftCol; c < col; ++c)
            x += FColWidths[c] + VertLineWidth(c);
    }
    int32_t y = b;
    const int32_t fixedLine = (FOptions & goFixedHorzLine) ? FGridLineWidth : 0;
    const int32_t line = (FOptions & goHorzLine) ? FGridLineWidth : 0;
    if (row < FixedRows()) {
        y += row * (FDefaultRowHeight + fixedLine);
    } else {
        if (row < FTopRow)
            return {};
        // With a border of 1, one title row, height 18 and lines of 1, row 7 under a top row of 5
        // starts at 1 + 19 + 2 * 19 = 58.
        y += FixedRows() * (FDefaultRowHeight + fixedLine) + (row - FTopRow) * (FDefaultRowHeight + line);
    }
    if (y >= b + ClientHeight() || x >= b + ClientWidth())
        return {};
    return Canvas::Bounds(x, y, std::max(0, FColWidths[col]), FDefaultRowHeight);
}

// False when the point is on a grid line, on the border or in the space past the cells; col and
// row are then left unchanged.
bool TKVValueListEditor::MouseToCell(int32_t x, int32_t y, int32_t& col, int32_t& row) const
{
    // One row more than the whole ones, to take in a row cut off at the bottom.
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
    // OnDrawCell runs after the default drawing and paints over it. With FDefaultDrawing off it
    // has the cell to itself, on the background that PaintTo has filled.
    if (FDefaultDrawing) {
        canvas.Brush = Canvas::TBrush{fixed ? FFixedColor : FColor, Canvas::TBrushStyle::Solid};
        canvas.Font = FFont;
        const std::string text = Cells(col, row);
        canvas.TextRect(r, r.Left + 2, r.Top + (r.Bottom - r.Top - canvas.TextHeight(text)) / 2, text);
    }
    if (OnDrawCell)
        OnDrawCell(col, row, r, state, canvas);
}

// Draws in layers: background, cells with their lines, drag marks, border, editor. The clip is
// narrowed step by step to the widget, the client area and the cell, and the caller's clip is put
// back at the end.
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
            // Lines lie outside the cell's rectangle, so they are drawn under the client clip,
            // before the clip is narrowed to the cell.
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
    // Widened from the client area to the whole widget again, or the border frame would be cut
    // off.
    canvas.SetClipRect(Canvas::IntersectRect(kept, Canvas::Bounds(x0, y0, w, h)));
    if (FSizing) {
        // Where the column's right line will go when the button is released.
        canvas.Brush = Canvas::TBrush{Canvas::clBlack, Canvas::TBrushStyle::Solid};
        canvas.FillRect(Canvas::Bounds(x0 + FSizingPos, y0 + b, 1, ClientHeight()));
    }
    if (FMoving) {
        // Where the moving row will go: below the row under the mouse when it moves down,
        // above it when it moves up.
        const Canvas::TRect target = CellRect(0, FMovePos);
        if (target.Bottom > target.Top) {
            const int32_t at = FMovePos > FMoveIndex ? target.Bottom : target.Top;
            canvas.Brush = Canvas::TBrush{Canvas::clBlack, Canvas::TBrushStyle::Solid};
            // Two pixels high, one on either side of the edge between the rows.
            canvas.FillRect(Canvas::Bounds(x0 + b, y0 + at - 1, ClientWidth(), 2));
        }
    }
    if (b) {
        canvas.Brush = Canvas::TBrush{kBorderColor, Canvas::TBrushStyle::Solid};
        canvas.FrameRect(Canvas::Bounds(x0, y0, w, h));
    }
    // isVisibleTo(this) holds for a shown editor even while the grid itself is not on the screen,
    // so Picture() includes it.
    if (FEditor && FEditor->isVisibleTo(this) && FEditor->width() > 0 && FEditor->height() > 0)
        FEditor->PaintTo(canvas, x0 + FEditor->x(), y0 + FEditor->y());
    canvas.SetClipRect(kept);
}

// Beyond the bitmap limits the result is a default, empty bitmap; a grid without width or height
// gives a picture of at least one pixel each way.
Bitmap::TBitmap TKVValueListEditor::Picture()
{
    if (!BmpCodec::FitsLimits(width(), height()))
        return {};
    Bitmap::TBitmap picture(std::max(1, width()), std::max(1, height()));
    PaintTo(picture.Canvas(), 0, 0);
    return picture;
}

void TKVValueListEditor::paintEvent(QPaintEvent*)
{
    // A window beyond the bitmap limits draws nothing, as every element of that size.
    if (width() <= 0 || height() <= 0 || !BmpCodec::FitsLimits(width(), height()))
        return;
    // The buffer is kept between paints and reallocated only when the size changes. Its canvas
    // keeps its state too, hence the clip reset below.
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
    // Three steps that depend on each other: whether the vertical bar shows sets the client width,
    // the column widths are fitted to that, and the horizontal bar then depends on the new widths.
    UpdateScrollBar();
    AdjustColWidths();
    UpdateScrollBar();
}

bool TKVValueListEditor::GridFocused() const
{
    return hasFocus() || (FEditor && FEditor->hasFocus());
}

// The handler is asked only when all the grid's own conditions hold, so it can refuse the editor
// but not force it.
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

// Brings the editor in line with the current cell, or hides it if it may not show or the cell is
// scrolled out. The widget is created at the first need and then reused for every cell.
void TKVValueListEditor::UpdateEditor()
{
    if (!CanEditShow(FCol, FRow)) {
        HideEditor();
        return;
    }
    if (!FEditor) {
        FEditor = new TKVInplaceEditList(this);
        FEditor->SetDropDownRows(FDropDownRows);
        FEditor->SetColor(FColor);
    }
    const Canvas::TRect r = CellRect(FCol, FRow);
    if (r.Right <= r.Left || r.Bottom <= r.Top) {
        HideEditor();
        return;
    }
    // An open list belongs to the old cell and is closed before the new one is recorded. After
    // InvalidateEditor the recorded cell is -1, so the list closes then as well.
    if ((FEditorCol != FCol || FEditorRow != FRow) && FEditor->ListVisible())
        FEditor->CloseUp(false);
    FEditorCol = FCol;
    FEditorRow = FRow;
    FEditor->SetEditStyle(EditStyleOf(FCol, FRow));
    FEditor->SetCaption(Cells(FCol, FRow));
    // One pixel inside the cell on each side: a cell of 150 by 18 holds an editor of 148 by 16.
    FEditor->setGeometry(r.Left + 1, r.Top + 1, std::max(0, r.Right - r.Left - 2), std::max(0, r.Bottom - r.Top - 2));
    // The focus moves to the editor only if the grid itself had it, so a refresh from code does
    // not take it from another widget. FocusLeft sees that the editor is inside the grid and does
    // not validate.
    const bool hadFocus = hasFocus();
    FEditor->show();
    FEditor->update();
    if (hadFocus)
        FEditor->setFocus();
}

void TKVValueListEditor::HideEditor()
{
    if (FEditor && !FEditor->isHidden()) {
        FEditor->CloseUp(false);
        // Read before hide(), which takes the focus away. If the editor had it, the grid gets it
        // back and the keys go on working.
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
    // Writes to the cell the editor was placed on, which is recorded apart from FCol and FRow.
    // After InvalidateEditor there may be none, and nothing is written.
    if (FEditor && FEditorCol != -1 && FEditorRow != -1)
        SetEditText(FEditorCol, FEditorRow, FEditor->Caption());
}

// Makes a cell current and scrolls it into view. OnSelectCell can refuse before anything has
// changed. The scrolling has to come before UpdateEditor, which hides the editor for a cell that
// is out of view.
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
    // With top row 1 and 14 visible rows, selecting row 15 sets the top row to 15 - 14 + 1 = 2, so
    // the row comes in as the last whole one.
    if (row < FTopRow)
        SetTopRow(row);
    else if (row >= FTopRow + VisibleDataRows())
        SetTopRow(row - VisibleDataRows() + 1);
    if (col >= FFixedCols) {
        const Canvas::TRect r = CellRect(col, row);
        if (col < FLeftCol || r.Right <= r.Left)
            SetLeftCol(col);
    }
    update();
    UpdateEditor();
    return true;
}

void TKVValueListEditor::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick();
}

// Returns the column whose right line is near x and puts that line's place in linePos, or returns
// -1. Without a title row there is nowhere to take hold of a line.
int32_t TKVValueListEditor::SizingColAt(int32_t x, int32_t y, int32_t& linePos) const
{
    // Columns are sized at their lines in the title row.
    const int32_t b = FBorderStyle == bsSingle ? 1 : 0;
    if (FixedRows() == 0 || y < b || y >= FixedRowsBoundary())
        return -1;
    const int32_t lineWidth = (FOptions & goVertLine) ? FGridLineWidth : 0;
    const int32_t range = std::max(lineWidth, 7);
    // The strip is wider than the line, to make it easy to hit: for a line of 1 it reaches from 3
    // pixels left of it to 4 pixels right.
    const int32_t back = lineWidth < 7 ? (7 - lineWidth) / 2 : 0;
    const int32_t right = b + ClientWidth();
    int32_t line = FixedBoundary();
    for (int32_t c = FLeftCol; c < ColCount(); ++c) {
        line += FColWidths[c];
        if (line > right)
            break;
        if (x >= line - back && x <= line - back + range) {
            linePos = line;
            return c;
        }
        line += lineWidth;
    }
    if (FFixedCols > 0) {
        const int32_t fixed = FixedBoundary() - VertLineWidth(FFixedCols - 1);
        if (x >= fixed - back && x <= fixed - back + range) {
            linePos = fixed;
            return FFixedCols - 1;
        }
    }
    return -1;
}

void TKVValueListEditor::mousePressEvent(QMouseEvent* event)
{
    // The focus comes first, because without goAlwaysShowEditor the editor is shown only for a
    // focused grid, and SelectCell below decides that.
    if (parentWidget())
        setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && (FOptions & goColSizing)) {
        int32_t line = 0;
        const int32_t index = SizingColAt(p.x(), p.y(), line);
        // doKeyColFixed keeps the key column's width.
        if (index >= 0 && !(index == 0 && (FDisplayOptions & doKeyColFixed))) {
            FSizing = true;
            FSizingIndex = index;
            FSizingPos = line;
            // Keeps the distance between pointer and line: a press at 152 on the line at 150
            // stores -2, and moving to 172 puts the line at 170, so it does not jump at the start.
            FSizingOfs = line - p.x();
            update();
            return;
        }
    }
    int32_t col = 0, row = 0;
    if (!MouseToCell(p.x(), p.y(), col, row))
        return;
    // A row is taken by its cell in the fixed column.
    if (event->button() == Qt::LeftButton && (FOptions & goRowMoving) && col < FFixedCols && row >= FixedRows() &&
        LineOf(row) < LineCount()) {
        HideEditor();
        FMoving = true;
        FMoveIndex = row;
        FMovePos = row;
        update();
        return;
    }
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

// Unlike MouseToCell, this counts the line below a row as part of it, so a drag finds no gaps
// between rows. The x position does not matter.
int32_t TKVValueListEditor::RowAtY(int32_t y) const
{
    const int32_t line = (FOptions & goHorzLine) ? FGridLineWidth : 0;
    const int32_t last = std::min(RowCount() - 1, FTopRow + VisibleDataRows());
    for (int32_t r = FTopRow; r <= last; ++r) {
        const Canvas::TRect rect = CellRect(0, r);
        if (rect.Bottom > rect.Top && y >= rect.Top && y < rect.Bottom + line)
            return r;
    }
    return -1;
}

// Works out where a dragged row would land and scrolls when the pointer is above or below the
// rows, by at most one row per mouse move.
void TKVValueListEditor::TrackMove(int32_t y)
{
    const int32_t lastRow = FixedRows() + LineCount() - 1;
    const int32_t bottom = (FBorderStyle == bsSingle ? 1 : 0) + ClientHeight();
    int32_t to = FMovePos;
    if (y < FixedRowsBoundary()) {
        // Above the rows: one row up, and the first row shown is the place.
        if (FMovePos > FixedRows())
            SetTopRow(FTopRow - 1);
        to = FTopRow;
    } else if (y >= bottom) {
        // Below them: one row down when the place is already the last row shown.
        const int32_t lastShown = std::min(lastRow, FTopRow + VisibleDataRows() - 1);
        if (FMovePos >= lastShown && FMovePos < lastRow)
            SetTopRow(FTopRow + 1);
        to = std::min(lastRow, FTopRow + VisibleDataRows() - 1);
    } else if (const int32_t hit = RowAtY(y); hit >= 0) {
        to = hit;
    }
    to = std::clamp(to, FixedRows(), lastRow);
    if (to != FMovePos) {
        FMovePos = to;
        update();
    }
}

// A drag in progress has priority: first a moving row, then a column being sized. Only without
// either does the cursor show whether a line can be taken here, by the same test as the press.
void TKVValueListEditor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (FMoving) {
        TrackMove(p.y());
        return;
    }
    if (FSizing) {
        // Never left of the column's own left edge.
        const Canvas::TRect title = CellRect(FSizingIndex, 0);
        FSizingPos = std::max<int32_t>(p.x() + FSizingOfs, title.Left);
        update();
        return;
    }
    int32_t line = 0;
    const int32_t index = (FOptions & goColSizing) ? SizingColAt(p.x(), p.y(), line) : -1;
    if (index >= 0 && !(index == 0 && (FDisplayOptions & doKeyColFixed)))
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
}

void TKVValueListEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (FMoving && event->button() == Qt::LeftButton) {
        // The drag ends before MoveRow, so the repaint and the OnRowMoved handler find the grid in
        // its normal state.
        FMoving = false;
        update();
        if (FMovePos != FMoveIndex)
            MoveRow(FMoveIndex, FMovePos);
        return;
    }
    if (!FSizing || event->button() != Qt::LeftButton)
        return;
    FSizing = false;
    // The line's final place less the column's left edge: 170 - 1 gives a width of 169. Widths of
    // 1 or less are ignored and the column keeps its old one.
    const int32_t size = FSizingPos - CellRect(FSizingIndex, 0).Left;
    if (size > 1)
        SetColWidth(FSizingIndex, size);
    update();
}

void TKVValueListEditor::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for a notch of a common wheel, positive away from the user, so 240 moves the
    // view up two rows. The event is accepted even at either end, so a scrolling parent stays
    // still.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        SetTopRow(FTopRow - steps);
    event->accept();
}

// Runs a key command that may break a key rule, such as a second empty key under keyUnique, and
// shows the message instead of letting the exception out of Qt's event handling. Other exception
// types pass through.
void TKVValueListEditor::KeyOperation(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const EGridError& e) {
        ShowMessage(this, e.what());
    }
}

// Returns true for keys the grid claims, even if an option forbids their action; the rest go to
// QWidget. Moves up and down only compute a row, and the end of the method clamps and selects it.
bool TKVValueListEditor::KeyDown(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    int32_t row = FRow;
    int32_t col = FCol;
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down: {
        // keyAdd: Down on the last line opens a new empty one below it, unless that
        // line is itself still empty.
        const int32_t line = LineOf(FRow);
        if ((FKeyOptions & keyAdd) && line == LineCount() - 1 && line >= 0 &&
            !(FLines[line].Key.empty() && FLines[line].Value.empty())) {
            KeyOperation([&] {
                // If the insertion throws, the selection below is skipped and the current cell
                // stays.
                const int32_t at = InsertRow("", "", true);
                SelectCell(FCol, at + FixedRows());
            });
            return true;
        }
        ++row;
        break;
    }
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
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The key column is reached only with key editing.
        col = event->key() == Qt::Key_Left ? 0 : 1;
        if (col == 0 && (!(FKeyOptions & keyEdit) || FFixedCols > 0))
            return true;
        SelectCell(col, FRow);
        return true;
    case Qt::Key_Insert:
        if (FKeyOptions & keyAdd)
            KeyOperation([&] {
                const int32_t at = InsertRow("", "", false);
                SelectCell(FCol, at + FixedRows());
            });
        return true;
    case Qt::Key_Delete:
        if (ctrl && (FKeyOptions & keyDelete))
            KeyOperation([&] { DeleteRow(FRow); });
        return true;
    default:
        return false;
    }
    // Page Down near the end lands on the last row, and Up on the first data row stays there, out
    // of the title row.
    SelectCell(FCol, std::clamp(row, FixedRows(), RowCount() - 1));
    return true;
}

void TKVValueListEditor::keyPressEvent(QKeyEvent* event)
{
    if (KeyDown(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TKVValueListEditor::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        FocusLeft(QApplication::focusWidget());
}

// Called by the grid and the editor when they lose the focus, with the widget that has it now, or
// null when it went out of the application. The pick list needs its own test because it is a
// separate window, which isAncestorOf does not look into. If the focus has really left, the
// current line is validated and the editor hidden.
void TKVValueListEditor::FocusLeft(QWidget* now)
{
    if (FValidating)
        return;
    // Focus that moves between the grid, its editor and the pick list stays inside.
    if (now && (now == this || isAncestorOf(now) || (FEditor && now == FEditor->PickList())))
        return;
    const int32_t line = LineOf(FRow);
    if (OnValidate && line >= 0 && line < LineCount()) {
        // Stays set until the message box is closed. Both setFocus and the box move the focus, and
        // the events from that would otherwise start the validation again.
        FValidating = true;
        try {
            OnValidate(FCol, FRow, FLines[line].Key, FLines[line].Value);
        } catch (const std::exception& e) {
            // The grid keeps the focus and the editor, and the message is shown.
            setFocus(Qt::OtherFocusReason);
            ShowMessage(this, e.what());
            FValidating = false;
            return;
        }
        FValidating = false;
    }
    HideEditor();
}

}  // namespace KvValEdit
