#pragma once
// The table view of the archive viewer: archive values of up to eight tags requested like
// the trend views, all values of the checked tags in one grid, a row a value, coloured
// and set in fonts by where each value lies against its tag's boundaries. The received
// rows are kept in the order of a text key (time "dd-mm-yyyy hh-nn-ss-zzz", a blank, the
// id), so equal keys appear once. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/win/Window.h"
#include "trends/archive/DBDateUtils.h"

class QFont;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace ArcTableViewer {

struct TReceivedItem {
    int64_t Id = 0;
    DateTime::TDateTime Time = 0;
    double Value = 0;
};

class TArcReceivedDataList {
public:
    static std::string KeyOf(int64_t id, DateTime::TDateTime time);
    // False when an item of that key is present.
    bool Add(const TReceivedItem& item);
    void Clear() { FItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    std::vector<TReceivedItem> Items() const;

private:
    std::map<std::string, TReceivedItem> FItems;  // byte order of the keys
};

// The colours and fonts of the table (section TableView of the parameter text). The fonts
// are font texts, applied over the grid's font as each cell is drawn.
struct TTableLook {
    Canvas::TColor HeaderLo = Canvas::RGB(243, 245, 247);
    Canvas::TColor HeaderHi = Canvas::RGB(164, 179, 200);
    Canvas::TColor DefBkGnd = 16572602;
    Canvas::TColor LoRange = 16572602;
    Canvas::TColor HiRange = 16572602;
    Canvas::TColor SelectedBkgnd = 8388608;
    std::string DefaultFont, LowRangeFont, HiRangeFont, HeaderFont, SelectedFont;
    Canvas::TFont GridFont;

    // A font text applied over the grid's font (a text that stops part way keeps the
    // fields it set).
    Canvas::TFont FontOf(const std::string& fontText) const;
};
// A font key that is missing takes the grid's font: DefaultFont, LowRangeFont and
// HiRangeFont as it is, HeaderFont black and bold, SelectedFont white.
TTableLook ReadLook(const std::string& text, const Canvas::TFont& gridFont);
// The grid's font as the cells draw it: face, size and styles, in the window text colour.
Canvas::TFont CanvasFontOf(const QFont& font);

// A cell of the header row or of the number column: a grey outline grown by one pixel to
// the right and bottom (and one up in a data row), inside it a vertical gradient from the
// look's low to its high header colour, and the text in the header font (the selected font
// in the selected row), vertically centred by the height of "W", 3 pixels from the left or
// centred.
Bitmap::TBitmap PaintHeaderCell(int32_t width, int32_t height, const TTableLook& look, const std::string& text,
                                bool centred, bool dataRow, bool selected);

// A data cell: filled in its background colour, the text transparent in the font, 3
// pixels from the left and vertically centred by the height of "W".
Bitmap::TBitmap PaintDataCell(int32_t width, int32_t height, Canvas::TColor background, const Canvas::TFont& font,
                              const std::string& text);

class TArcTableViewerFrame : public QWidget {
public:
    explicit TArcTableViewerFrame(QWidget* parent = nullptr);
    ~TArcTableViewerFrame() override;

    void Setup(const std::string& paramText);
    // The frame's own window handle, which its archive requests carry.
    Win::HWND Handle() const { return FHandle; }
    bool StartRequest(const std::vector<DBDateUtils::TTagInfo>& tags, DateTime::TDateTime start,
                      DateTime::TDateTime end);
    bool Request();
    // The preset of a button (0..2) of the set read from Range: ends now; the button stays down.
    void ApplyPreset(int button);
    DateTime::TDateTime RangeStart() const { return FStart; }
    DateTime::TDateTime RangeEnd() const { return FEnd; }
    void Receive(const DBDateUtils::TArchiveValue& value);
    bool SaveToFile(const std::string& fileName) const;

    std::function<void()> OnBack;
    std::function<void()> OnClose;

    QTableWidget* Grid() const { return FGrid; }
    QTreeWidget* TagList() const { return FTagList; }
    QLabel* Strip() const { return FStrip; }
    QLabel* UnitLabel() const { return FUnit; }
    QPushButton* PresetButton(int i) const { return FPresets[i]; }
    QPushButton* BackButton() const { return FBack; }
    const TArcReceivedDataList& Received() const { return FReceived; }
    const TTableLook& Look() const { return FLook; }

private:
    void LoadTags(const std::vector<std::string>& names);
    void ShowStrip(const std::string& text, Canvas::TColor colour);
    void Display();
    void FillGrid();
    DBDateUtils::TTagValueStorage* StorageOf(int64_t id) const;

    std::string FParams;
    TTableLook FLook;
    int FRangeSet = 0;
    DateTime::TDateTime FStart = 0, FEnd = 0;
    DBDateUtils::TRequestParamsHolder FHolder;
    std::array<std::unique_ptr<DBDateUtils::TTagValueStorage>, 8> FStorages;
    TArcReceivedDataList FReceived;
    DBDateUtils::TRequestGuard FGuard;
    bool FSteppedBack = false;
    Win::HWND FHandle = 0;

    QTreeWidget* FTagList = nullptr;
    QTableWidget* FGrid = nullptr;
    QLabel* FStrip = nullptr;
    QLabel* FUnit = nullptr;
    QPushButton* FPresets[3] = {};
    QLabel* FNoData = nullptr;
    QPushButton* FBack = nullptr;
};

uint8_t TableFrameArchiveCallback(DBDateUtils::TArchiveValue value);

}  // namespace ArcTableViewer
