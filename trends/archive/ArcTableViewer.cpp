/*
 * Requests archived values of several tags and shows them as rows of a custom-painted grid.
 * LoadTags builds the tag list and a storage per tag, Request runs the archive call, and the
 * callback passes values through gReceiver to Receive, which puts them in the storage of their
 * tag. After a successful call Display merges the storages of the active tags into a keyed list,
 * and FillGrid turns that list into cells whose colour and font reach the delegate through item
 * roles. Row i of the tag list and FStorages[i] describe the same tag, and several methods rely on
 * that.
 */
#include "trends/archive/ArcTableViewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/HostUi.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "platform/win/WidgetWindow.h"
#include "trends/archive/GraphViewWindow.h"
#include "trends/archive/LibIntervalDialog.h"
#include "trends/chart/GradientUtils.h"

namespace ArcTableViewer {

namespace {

// The frame that receives archive values while its request runs.
TArcTableViewerFrame* gReceiver = nullptr;

// What a data cell carries for its painter besides its text.
constexpr int kBackgroundRole = Qt::UserRole + 1;  // Canvas::TColor
constexpr int kFontRole = Qt::UserRole + 2;        // font text

// The header row drawn as the table's own header cells.
class THeaderView : public QHeaderView {
public:
    // The look is held by reference, here and in both delegates: Setup assigns a new look into the
    // frame's member, and the painters use it from the next paint on without being rebuilt.
    THeaderView(const TTableLook& look, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), FLook(look) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        const std::string text = model()->headerData(logicalIndex, Qt::Horizontal).toString().toStdString();
        const Bitmap::TBitmap cell =
            PaintHeaderCell(rect.width(), rect.height(), FLook, text, logicalIndex == 0, false, false);
        painter->drawImage(rect.topLeft(), cell.Image());
    }

private:
    const TTableLook& FLook;
};

// The number column drawn as header cells.
class TNumberDelegate : public QStyledItemDelegate {
public:
    TNumberDelegate(const TTableLook& look, QObject* parent) : QStyledItemDelegate(parent), FLook(look) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        if (!r.isValid())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const Bitmap::TBitmap cell =
            PaintHeaderCell(r.width(), r.height(), FLook, index.data().toString().toStdString(), true, true, selected);
        painter->drawImage(r.topLeft(), cell.Image());
    }

private:
    const TTableLook& FLook;
};

// Data cells, each painted into a bitmap of its size: the selected row in the selected
// background and font, other rows in the colour and font their value earned.
class TDataDelegate : public QStyledItemDelegate {
public:
    TDataDelegate(const TTableLook& look, QObject* parent) : QStyledItemDelegate(parent), FLook(look) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        if (!r.isValid())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant colour = index.data(kBackgroundRole);
        // Selection wins over the colour the value earned. A cell without an item, as in the blank
        // row FillGrid leaves for an empty list, gives an invalid variant and takes the default
        // background.
        const Canvas::TColor background = selected           ? FLook.SelectedBkgnd
                                          : colour.isValid() ? colour.toInt()
                                                             : FLook.DefBkGnd;
        const Canvas::TFont font =
            FLook.FontOf(selected ? FLook.SelectedFont : index.data(kFontRole).toString().toStdString());
        const Bitmap::TBitmap cell =
            PaintDataCell(r.width(), r.height(), background, font, index.data().toString().toStdString());
        painter->drawImage(r.topLeft(), cell.Image());
    }

private:
    const TTableLook& FLook;
};

}  // namespace

Bitmap::TBitmap PaintDataCell(int32_t width, int32_t height, Canvas::TColor background, const Canvas::TFont& font,
                              const std::string& text)
{
    // Both sizes are raised to at least 1 so that a zero or negative size still gives a bitmap to
    // draw on and return.
    Bitmap::TBitmap cell(std::max(width, 1), std::max(height, 1));
    Canvas::TCanvas& c = cell.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    c.Brush.Color = background;
    c.FillRect(Canvas::Rect(0, 0, width, height));
    c.Font = font;
    // The brush is cleared and the mode made transparent only after the fill; otherwise the text
    // could be drawn on a box of its own instead of straight on the cell colour.
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.SetBkMode(Canvas::TBkMode::Transparent);
    c.TextOut(3, (height - c.TextHeight("W")) / 2, text);
    return cell;
}

Bitmap::TBitmap PaintHeaderCell(int32_t width, int32_t height, const TTableLook& look, const std::string& text,
                                bool centred, bool dataRow, bool selected)
{
    Bitmap::TBitmap cell(std::max(width, 1), std::max(height, 1));
    Canvas::TCanvas& c = cell.Canvas();
    c.Pen.Color = 8421504;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    // For a 64 by 20 header cell the outline is drawn to 65 by 21, so its right and bottom edges
    // fall outside the bitmap and only the left and top ones show. A data row starts it at -1,
    // which puts the top edge outside as well, and the gradient then begins at row 0 instead of 1.
    const int32_t top = dataRow ? -1 : 0;
    c.Rectangle(0, top, width + 1, height + 1);
    GradientUtils::PaintTwoColorGradientCanvas(Canvas::Rect(1, top + 1, width, height), 0, look.HeaderLo, &c,
                                               look.HeaderHi);
    c.Font = look.FontOf(selected ? look.SelectedFont : look.HeaderFont);
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.SetBkMode(Canvas::TBkMode::Transparent);
    const int32_t y = (height - c.TextHeight("W")) / 2;
    // Centred text wider than its cell starts at a negative x and is cut on both sides: a width of
    // 64 and a text of 80 give x = -8.
    const int32_t x = centred ? (width - c.TextWidth(text)) / 2 : 3;
    c.TextOut(x, y, text);
    return cell;
}

// The key decides both the order and the uniqueness of rows. Id 7 at 14:05:09.120 on 5 March 2024
// gives "05-03-2024 14-05-09-120 7". Because the id is part of it, two tags with the same time
// stamp keep separate rows.
std::string TArcReceivedDataList::KeyOf(int64_t id, DateTime::TDateTime time)
{
    return DateTime::FormatDateTime("dd-mm-yyyy hh-nn-ss-zzz", time) + " " + std::to_string(id);
}

// emplace leaves an existing entry untouched, so of two values of one tag within the same
// millisecond the first one added stays and the other is dropped.
bool TArcReceivedDataList::Add(const TReceivedItem& item)
{
    return FItems.emplace(KeyOf(item.Id, item.Time), item).second;
}

std::vector<TReceivedItem> TArcReceivedDataList::Items() const
{
    std::vector<TReceivedItem> items;
    items.reserve(FItems.size());
    for (const auto& [key, item] : FItems)
        items.push_back(item);
    return items;
}

Canvas::TFont TTableLook::FontOf(const std::string& fontText) const
{
    Canvas::TFont font = GridFont;
    Lib_Init::ParamTextToFont(fontText, &font);
    return font;
}

Canvas::TFont CanvasFontOf(const QFont& font)
{
    Canvas::TFont f;
    f.Name = font.family().toStdString();
    // Qt reports a pixel size of -1 for a font set in points, hence the test. A pixel size becomes
    // a negative Height, the Windows way to give character height rather than cell height: 13
    // pixels give -13. A point size is rounded, so 8.25 becomes 8, and 8 is also used when no
    // positive size is known.
    if (font.pixelSize() > 0)
        f.Height = -font.pixelSize();
    else
        f.SetSize(font.pointSizeF() > 0 ? static_cast<int32_t>(std::lround(font.pointSizeF())) : 8);
    f.Pitch = font.fixedPitch() ? Canvas::TFontPitch::Fixed : Canvas::TFontPitch::Default;
    f.Style = static_cast<uint8_t>((font.bold() ? Canvas::fsBold : 0) | (font.italic() ? Canvas::fsItalic : 0) |
                                   (font.underline() ? Canvas::fsUnderline : 0) |
                                   (font.strikeOut() ? Canvas::fsStrikeOut : 0));
    f.Color = Canvas::clWindowText;
    return f;
}

TTableLook ReadLook(const std::string& text, const Canvas::TFont& gridFont)
{
    TTableLook look;
    look.GridFont = gridFont;
    Canvas::TFont header = gridFont;
    header.Color = Canvas::clBlack;
    header.Style |= Canvas::fsBold;
    Canvas::TFont selected = gridFont;
    selected.Color = Canvas::clWhite;
    const std::string plainText = Lib_Init::FontToParamText(gridFont);
    auto colour = [&](const char* key, Canvas::TColor def) {
        return Lib_Init::ReadParamInteger(text, "TableView", key, def);
    };
    look.HeaderLo = colour("HeaderLoColor", look.HeaderLo);
    look.HeaderHi = colour("HeaderHiColor", look.HeaderHi);
    look.DefBkGnd = colour("DefBkGndColor", look.DefBkGnd);
    look.LoRange = colour("LoRangeColor", look.LoRange);
    look.HiRange = colour("HiRangeColor", look.HiRange);
    look.SelectedBkgnd = colour("SelectedBkgndColor", look.SelectedBkgnd);
    look.DefaultFont = Lib_Init::ReadParamString(text, "TableView", "DefaultFont", plainText);
    look.LowRangeFont = Lib_Init::ReadParamString(text, "TableView", "LowRangeFont", plainText);
    look.HiRangeFont = Lib_Init::ReadParamString(text, "TableView", "HiRangeFont", plainText);
    look.HeaderFont = Lib_Init::ReadParamString(text, "TableView", "HeaderFont", Lib_Init::FontToParamText(header));
    look.SelectedFont =
        Lib_Init::ReadParamString(text, "TableView", "SelectedFont", Lib_Init::FontToParamText(selected));
    return look;
}

// The callback receives nothing but the value, so the frame has to come from gReceiver. Request
// sets it just before the archive call and clears it right after; a value that arrives with no
// receiver set is refused with 0.
uint8_t TableFrameArchiveCallback(DBDateUtils::TArchiveValue value)
{
    if (!gReceiver)
        return 0;
    gReceiver->Receive(value);
    return 1;
}

TArcTableViewerFrame::TArcTableViewerFrame(QWidget* parent) : QWidget(parent)
{
    // A window of its own for the archive's requests; it answers no message. The boxes and
    // dialogs the frame opens show over it through the same handle.
    FHandle = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) -> Win::LRESULT { return 0; });
    WidgetWindow::Bind(FHandle, this);
    auto* layout = new QVBoxLayout(this);
    FTagList = new QTreeWidget;
    FTagList->setColumnCount(4);
    FTagList->setHeaderLabels({"", "Тег", "Описание", "Данные"});
    FTagList->setRootIsDecorated(false);
    FTagList->setColumnWidth(0, 24);
    FTagList->setColumnWidth(1, 110);
    FTagList->setColumnWidth(2, 300);
    FTagList->setMaximumHeight(120);
    layout->addWidget(FTagList);
    auto* buttons = new QHBoxLayout;
    FUnit = new QLabel("часа");
    buttons->addWidget(FUnit);
    static const char* const defaults[] = {"1", "12", "24"};
    for (int i = 0; i < 3; ++i) {
        FPresets[i] = new QPushButton(defaults[i]);
        FPresets[i]->setCheckable(true);
        FPresets[i]->setMinimumWidth(36);
        buttons->addWidget(FPresets[i]);
        connect(FPresets[i], &QPushButton::clicked, this, [this, i] { ApplyPreset(i); });
    }
    auto* free = new QPushButton("...");
    free->setToolTip("Произвольная выборка данных...");
    auto* refresh = new QPushButton("Обновить...");
    auto* save = new QPushButton("Сохранить...");
    FBack = new QPushButton("Выбор");
    auto* close = new QPushButton("Закрыть");
    for (QPushButton* b : {free, refresh, save, FBack, close})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    FGrid = new QTableWidget(0, 6);
    // The custom header has to be in place before its height, the column widths and the resize
    // mode are set, since the header object keeps those and they would be lost with the replaced
    // one.
    FGrid->setHorizontalHeader(new THeaderView(FLook, FGrid));
    FGrid->horizontalHeader()->setFixedHeight(20);
    FGrid->setItemDelegate(new TDataDelegate(FLook, FGrid));
    FGrid->setItemDelegateForColumn(0, new TNumberDelegate(FLook, FGrid));
    FGrid->setHorizontalHeaderLabels({"№", "Дата", "Время", "Параметр", "Значение", "Ед. изм."});
    const int widths[] = {64, 124, 120, 357, 106, 64};
    for (int i = 0; i < 6; ++i)
        FGrid->setColumnWidth(i, widths[i]);
    FGrid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(20);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FNoData = new QLabel("Данные о затребованных тегах в архиве отсутствуют или недоступны");
    FNoData->setAlignment(Qt::AlignCenter);
    FNoData->hide();
    layout->addWidget(FGrid, 1);
    layout->addWidget(FNoData, 1);
    FStrip = new QLabel;
    QFont bold = FStrip->font();
    bold.setBold(true);
    FStrip->setFont(bold);
    layout->addWidget(FStrip);

    // The dialog works on a copy of the range, so cancelling it leaves range and preset buttons as
    // they were. A confirmed range is only stored and shown in the strip; the archive is not asked
    // until Request runs.
    connect(free, &QPushButton::clicked, this, [this] {
        LibIntervalDialog::TRange r{FStart, FEnd};
        if (!LibIntervalDialog::ShowIntervalDialog(FHandle, r))
            return;
        for (QPushButton* b : FPresets)
            b->setChecked(false);
        FStart = r.first;
        FEnd = r.second;
        ShowStrip("Диапазон выборки " + Lib_Init::DateRangeToText({FStart, FEnd}), Canvas::clBlack);
    });
    connect(refresh, &QPushButton::clicked, this, [this] { Request(); });
    connect(FBack, &QPushButton::clicked, this, [this] {
        // Set before the callback: the click may come while Receive is pumping events, and Display
        // tests this flag to end the running request without refilling the grid. StartRequest
        // resets it.
        FSteppedBack = true;
        if (OnBack)
            OnBack();
    });
    connect(close, &QPushButton::clicked, this, [this] {
        FSteppedBack = true;
        if (OnClose)
            OnClose();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        QString name = QString::fromStdString(
            DialogKit::PickFile(this, true, "Сохранить данные как...", "Текстовый файл (*.txt)"));
        if (name.isEmpty())
            return;
        // The suffix test ignores case: "data.TXT" stays as it is, while "data.csv" becomes
        // "data.csv.txt".
        if (!name.endsWith(".txt", Qt::CaseInsensitive))
            name += ".txt";
        GraphViewWindow::ReportSaved(FHandle, SaveToFile(name.toStdString()));
    });
    connect(FTagList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        // Check boxes live in column 0, so text changes in other columns are ignored. A changed
        // box rebuilds the list from values already in the storages, and no new archive request is
        // needed to bring a tag back.
        if (column != 0)
            return;
        for (int i = 0; i < 8; ++i)
            if (FStorages[i] && FTagList->topLevelItem(i))
                FStorages[i]->Active = FTagList->topLevelItem(i)->checkState(0) == Qt::Checked;
        FReceived.Clear();
        Display();
    });
}

TArcTableViewerFrame::~TArcTableViewerFrame()
{
    if (gReceiver == this)
        gReceiver = nullptr;
    Win::DestroyWindowHandle(FHandle);
}

void TArcTableViewerFrame::Setup(const std::string& paramText)
{
    FParams = paramText;
    const GraphViewWindow::TTrendParams params = GraphViewWindow::ReadParams(paramText);
    setWindowTitle(QString::fromStdString(params.Caption));
    FRangeSet = params.Range;
    FLook = ReadLook(paramText, CanvasFontOf(FGrid->font()));
    FGrid->setStyleSheet(QString("QTableWidget { gridline-color: %1; }").arg(Canvas::ToQColor(FLook.DefBkGnd).name()));
    FNoData->setStyleSheet(QString("background: %1;").arg(Canvas::ToQColor(params.Color).name()));
    static const char* const units[] = {"минуты", "часы", "дни"};
    static const char* const labels[3][3] = {{"10", "20", "30"}, {"1", "6", "12"}, {"1", "7", "31"}};
    // The test guards both array lookups; outside 0..2 the texts set in the constructor stay. With
    // set 2 the unit reads "дни" and the buttons 1, 7 and 31.
    if (FRangeSet >= 0 && FRangeSet <= 2) {
        FUnit->setText(units[FRangeSet]);
        for (int i = 0; i < 3; ++i)
            FPresets[i]->setText(labels[FRangeSet][i]);
    }
    LoadTags(params.Tags);
    ApplyPreset(0);
}

void TArcTableViewerFrame::LoadTags(const std::vector<std::string>& names)
{
    // Signals are off while rows are built, because a change of check state would enter the
    // itemChanged handler and redraw from storages that are only partly replaced.
    FTagList->blockSignals(true);
    FTagList->clear();
    FHolder.ClearIds();
    for (auto& s : FStorages)
        s.reset();
    for (size_t i = 0; i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(FTagList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        DBDateUtils::TTagInfo info;
        int32_t id = -1;
        if (DBDateUtils::TagInfoByName(names[i], info)) {
            id = static_cast<int32_t>(info.Id);
            item->setText(1, QString::fromStdString(names[i]));
            item->setText(2, QString::fromStdString(FixedText::ReadZ(info.Description)));
            item->setCheckState(0, Qt::Checked);
            FHolder.AddId(id);
        } else {
            // An unknown name still gets a row and, within the array, a storage with id -1 and
            // zeroed tag data, so that row i and FStorages[i] keep matching for the names after
            // it. Its id is not added to FHolder and so is not part of the request.
            item->setText(1, "----");
            item->setText(2, "Не верное значение тега");
            item->setCheckState(0, Qt::Unchecked);
            std::memset(&info, 0, sizeof info);
        }
        item->setText(3, "0");
        // The array has eight slots; a name past the eighth gets a list row but no storage.
        if (i < FStorages.size())
            FStorages[i] = std::make_unique<DBDateUtils::TTagValueStorage>(id, info);
    }
    FTagList->blockSignals(false);
}

void TArcTableViewerFrame::ApplyPreset(int button)
{
    // Setting all three makes the buttons act as a group. A click on the button that is already
    // down toggles it up, and this puts it down again.
    for (int i = 0; i < 3; ++i)
        FPresets[i]->setChecked(i == button);
    FEnd = DateTime::Now();
    FStart = FEnd - GraphViewWindow::PresetLength(FRangeSet, button);
    ShowStrip("Диапазон выборки " + Lib_Init::DateRangeToText({FStart, FEnd}), Canvas::clBlack);
}

void TArcTableViewerFrame::ShowStrip(const std::string& text, Canvas::TColor colour)
{
    FStrip->setText(QString::fromStdString(text));
    FStrip->setStyleSheet(QString("color: %1;").arg(Canvas::ToQColor(colour).name()));
}

// Only the names are taken from the tags; LoadTags looks each one up again and rebuilds list, ids
// and storages. The range must be stored before Request, which reads it from the members. The
// result is true whatever Request returns.
bool TArcTableViewerFrame::StartRequest(const std::vector<DBDateUtils::TTagInfo>& tags, DateTime::TDateTime start,
                                        DateTime::TDateTime end)
{
    FSteppedBack = false;
    std::vector<std::string> names;
    for (const DBDateUtils::TTagInfo& t : tags)
        names.push_back(FixedText::ReadZ(t.Name));
    LoadTags(names);
    FStart = start;
    FEnd = end;
    Request();
    return true;
}

bool TArcTableViewerFrame::Request()
{
    bool done = false;
    // Receive pumps events, so a click on the refresh button can arrive inside a running request.
    // The clearing sits inside the guarded body for that reason: a call whose body does not run
    // leaves the collected values alone.
    const bool ran = FGuard.Run([this, &done] {
        FReceived.Clear();
        for (auto& s : FStorages)
            if (s)
                s->Clear();
        gReceiver = this;
        done = DBDateUtils::RequestArchiveData(FHandle, FHolder.IdArray(), TableFrameArchiveCallback, FStart, FEnd);
        gReceiver = nullptr;
    });
    if (!ran || !done)
        return false;
    Display();
    return true;
}

void TArcTableViewerFrame::Receive(const DBDateUtils::TArchiveValue& value)
{
    DBDateUtils::TTagValueStorage* storage = DBDateUtils::StorageFor(FStorages, value.Id);
    if (!storage)
        return;
    storage->AddValue(value);
    // The list has to hold at least one value here, which is why its ends are read after AddValue.
    // They give the span collected for this tag, not for the whole request.
    ShowStrip("Обработан диапазон: " + DateTime::DateTimeToStr(storage->Values().front().Time) + " - " +
                  DateTime::DateTimeToStr(storage->Values().back().Time),
              Canvas::clYellow);
    // Lets the strip repaint and the buttons respond during a long request. Handlers of this frame
    // can therefore run before Receive returns.
    QCoreApplication::processEvents();
}

// Only the low 32 bits of the id are compared, as LoadTags narrows tag ids the same way:
// 4294967301 (2^32 + 5) matches tag 5. The loop goes on after a hit, so the later of two slots
// with one id is returned.
DBDateUtils::TTagValueStorage* TArcTableViewerFrame::StorageOf(int64_t id) const
{
    DBDateUtils::TTagValueStorage* found = nullptr;
    for (const auto& s : FStorages)
        if (s && s->TagId() == static_cast<int32_t>(id & 0xFFFFFFFF))
            found = s.get();
    return found;
}

// Adds to FReceived without clearing it; both callers, Request and the check box handler, empty it
// first.
void TArcTableViewerFrame::Display()
{
    // Yellow belongs to a maroon strip only; this strip keeps the frame's colour.
    ShowStrip("Завершение связи с сервером данных", Canvas::clBlack);
    if (FSteppedBack)
        return;
    int64_t total = 0;
    for (int i = 0; i < 8; ++i)
        if (FStorages[i] && FTagList->topLevelItem(i)) {
            FTagList->blockSignals(true);
            FTagList->topLevelItem(i)->setText(3, QString::number(FStorages[i]->Count()));
            FTagList->blockSignals(false);
            total += FStorages[i]->Count();
        }
    // The total includes unchecked tags. Counts of 0, 120 and 40 give 160 and show the grid even
    // if the checked tags have nothing to list; the message replaces it only when the storages
    // hold no values at all.
    FGrid->setVisible(total > 0);
    FNoData->setVisible(total == 0);
    for (const auto& s : FStorages)
        if (s && s->Active)
            for (const DBDateUtils::TArchiveValue& v : s->Values())
                FReceived.Add({v.Id, v.Time, v.Value});
    FillGrid();
}

void TArcTableViewerFrame::FillGrid()
{
    const std::vector<TReceivedItem> items = FReceived.Items();
    // One row is kept even for an empty list; with its items cleared it is drawn blank.
    FGrid->setRowCount(std::max<int>(int(items.size()), 1));
    FGrid->clearContents();
    for (int row = 0; row < int(items.size()); ++row) {
        const TReceivedItem& item = items[row];
        const DBDateUtils::TTagValueStorage* storage = StorageOf(item.Id);
        Canvas::TColor background = FLook.DefBkGnd;
        std::string fontText = FLook.DefaultFont;
        std::string description, units;
        int decimals = 2;
        if (storage) {
            const DBDateUtils::TTagInfo& info = storage->TagInfo();
            description = FixedText::ReadZ(info.Description);
            units = FixedText::ReadZ(info.Units);
            decimals = std::clamp<int>(info.Decimals, 0, 18);
            // The lower boundary belongs to the normal range and the upper one does not: with Low
            // 10 and High 90, 9.9 is low, 10 and 89.9 are normal, and 90 is high.
            if (item.Value < info.Low) {
                background = FLook.LoRange;
                fontText = FLook.LowRangeFont;
            } else if (item.Value >= info.High) {
                background = FLook.HiRange;
                fontText = FLook.HiRangeFont;
            }
        }
        const QString texts[6] = {
            QString::number(row + 1),
            QString::fromStdString(DateTime::FormatDateTime("dd-mm-yyyy", item.Time)),
            QString::fromStdString(DateTime::FormatDateTime("hh:nn:ss:zzz", item.Time)),
            QString::fromStdString(description),
            QString::fromStdString(NumFmt::FloatToStrF(item.Value, NumFmt::TFloatFormat::Fixed, 8, decimals)),
            QString::fromStdString(units)};
        for (int column = 0; column < 6; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            if (column != 0) {
                cell->setData(kBackgroundRole, static_cast<int>(background));
                cell->setData(kFontRole, QString::fromStdString(fontText));
            }
            FGrid->setItem(row, column, cell);
        }
    }
}

// The filter is asked by storage index and answers from the check box of the same list row; a
// missing row counts as not chosen.
bool TArcTableViewerFrame::SaveToFile(const std::string& fileName) const
{
    return DBDateUtils::SaveStoragesToFile(fileName, FStorages, [this](int i) {
        const QTreeWidgetItem* row = FTagList->topLevelItem(i);
        return row && row->checkState(0) == Qt::Checked;
    });
}

}  // namespace ArcTableViewer
