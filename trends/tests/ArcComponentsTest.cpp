// The archive viewer's self-painted controls on the offscreen platform: the scroller's
// rules and parts, the data-set viewer over a small adapter fixture, the panels and the
// request builder's layout, pictures and rules.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <vector>

#include "trends/archive/ArcReqParamsBuilder.h"
#include "trends/archive/KVArcComponents.h"
#include "trends/spin/KV_SpinEdit.h"

namespace {

using namespace KVArcComponents;
using Canvas::RGB;

// A list of fixed titles, each with the description "about <title>".
class TFixtureAdapter : public KVVariableAdapter::TDataListAdapter {
public:
    explicit TFixtureAdapter(std::vector<std::string> titles) : Titles(std::move(titles)) {}
    explicit TFixtureAdapter(int count)
    {
        for (int i = 0; i < count; ++i)
            Titles.push_back("Item" + std::to_string(i));
    }
    int32_t Count() const override { return static_cast<int32_t>(Titles.size()); }
    bool GetItem(int32_t index, std::string& title, std::string& description) const override
    {
        if (!Valid(index))
            return false;
        title = Titles[index];
        description = Descriptions.empty() ? "about " + Titles[index] : Descriptions[index];
        return true;
    }
    std::vector<std::string> Titles;
    std::vector<std::string> Descriptions;  // "about <title>" when empty
};

Canvas::TColor Pixel(const Bitmap::TBitmap& b, int x, int y)
{
    return const_cast<Bitmap::TBitmap&>(b).Canvas().GetPixel(x, y);
}

// ---- scroller ------------------------------------------------------------------------------

TEST(Scroller, RangeAndPositionRules)
{
    struct TCase {
        const char* what;
        float min, max, position;  // state before
        int op;                    // 0 SetMax, 1 SetMin, 2 SetPosition
        float value;
        float wantMin, wantMax, wantPosition;
    };
    const TCase cases[] = {
        {"max below min pulls min down", 10, 20, 15, 0, 5, 5, 5, 5},
        {"max keeps an inside position", 0, 100, 40, 0, 50, 0, 50, 40},
        {"max below the position resets it to min", 0, 100, 80, 0, 50, 0, 50, 0},
        {"min above max pushes max up", 0, 10, 5, 1, 20, 20, 20, 20},
        {"min above the position resets it", 0, 100, 5, 1, 10, 10, 100, 10},
        {"position clamped high", 0, 9, 0, 2, 42, 0, 9, 9},
        {"position clamped low", 0, 9, 3, 2, -1, 0, 9, 0},
    };
    for (const TCase& c : cases) {
        TKVVertScroller s;
        s.SetMax(c.max);
        s.SetMin(c.min);
        s.SetPosition(c.position);
        if (c.op == 0)
            s.SetMax(c.value);
        else if (c.op == 1)
            s.SetMin(c.value);
        else
            s.SetPosition(c.value);
        EXPECT_EQ(s.Min(), c.wantMin) << c.what;
        EXPECT_EQ(s.Max(), c.wantMax) << c.what;
        EXPECT_EQ(s.Position(), c.wantPosition) << c.what;
    }
}

TEST(Scroller, PartsFollowThePosition)
{
    TKVVertScroller s;  // tracker 40, buttons 20, border 1
    s.resize(20, 200);  // track 200 - 40 - 40 = 120
    const TRect none{-1, -1, -1, -1};
    EXPECT_EQ(s.PartRect(TScrollerPart::UpButton), Canvas::Rect(1, 1, 19, 20));
    EXPECT_EQ(s.PartRect(TScrollerPart::DownButton), Canvas::Rect(1, 179, 19, 199));
    EXPECT_EQ(s.PartRect(TScrollerPart::Tracker), Canvas::Rect(1, 21, 19, 61));
    EXPECT_EQ(s.PartRect(TScrollerPart::PageUp), none) << "tracker at the top";
    EXPECT_EQ(s.PartRect(TScrollerPart::PageDown), Canvas::Rect(1, 62, 19, 178));
    s.SetPosition(50);
    EXPECT_EQ(s.PartRect(TScrollerPart::Tracker), Canvas::Rect(1, 81, 19, 121)) << "Round(120 * 50 / 100) + 21";
    EXPECT_EQ(s.PartRect(TScrollerPart::PageUp), Canvas::Rect(1, 21, 19, 80));
    s.SetPosition(100);
    EXPECT_EQ(s.PartRect(TScrollerPart::Tracker), Canvas::Rect(1, 141, 19, 181)) << "Round(120) + 21";

    s.resize(20, 110);  // track 30 is shorter than the tracker
    EXPECT_EQ(s.PartRect(TScrollerPart::Tracker), none);
    EXPECT_EQ(s.PartRect(TScrollerPart::PageDown), none);

    // An empty range keeps the tracker at the top.
    s.resize(20, 200);
    s.SetMax(0);
    EXPECT_EQ(s.PartRect(TScrollerPart::Tracker).Top, 21);
}

TEST(Scroller, PaintsTwoToneBlocksAndPictures)
{
    TKVVertScroller flat;
    flat.resize(20, 200);
    const Bitmap::TBitmap& p = flat.PaintNow();
    EXPECT_EQ(Pixel(p, 4, 40), RGB(220, 240, 251)) << "tracker, left half";
    EXPECT_EQ(Pixel(p, 15, 40), RGB(169, 219, 246)) << "tracker, right half";
    EXPECT_EQ(Pixel(p, 4, 10), RGB(241, 241, 242)) << "up button, left half";
    EXPECT_EQ(Pixel(p, 15, 190), RGB(205, 205, 209)) << "down button, right half";

    TVertScrollerByResource pictured;
    EXPECT_EQ(pictured.TrackerLength(), TrackerPicture().Height());
    EXPECT_EQ(pictured.ButtonSize(), ButtonPicture().Height());
    pictured.resize(20, 200);
    pictured.SetColor(Canvas::clWhite);
    const Bitmap::TBitmap& q = pictured.PaintNow();
    EXPECT_EQ(Pixel(q, 18, 100), Canvas::clWhite) << "the background beside the track";
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_NE(Pixel(q, x, y), kPictureKey) << "magenta is transparent at " << x << "," << y;
    // The tracker picture's own pixel at its middle row shows at the tracker's top + 20.
    const int trackerTop = pictured.PartRect(TScrollerPart::Tracker).Top;
    const int left = (20 - TrackerPicture().Width()) / 2;
    EXPECT_EQ(Pixel(q, left + 3, trackerTop + 20), Pixel(TrackerPicture(), 3, 20));
}

TEST(Scroller, HeldButtonRepeatsAfterHalfASecondThenEvery50ms)
{
    TKVVertScroller s;
    s.resize(20, 200);
    std::vector<int> actions;
    s.OnNotify = [&](TKVDataSetViewer*, TKVCustomScroller&, int action, int32_t) { actions.push_back(action); };
    s.MouseDown(10, 190);  // the down button
    EXPECT_EQ(actions, std::vector<int>{saLineDown});
    EXPECT_TRUE(s.Pressed());
    EXPECT_TRUE(s.RepeatTimer().isActive());
    EXPECT_EQ(s.RepeatTimer().interval(), 500);
    s.RepeatTick();
    EXPECT_EQ(s.RepeatTimer().interval(), 50);
    s.RepeatTick();
    EXPECT_EQ(actions.size(), 3u);
    s.MouseMove(10, 100);  // off the button: held, but silent
    s.RepeatTick();
    EXPECT_EQ(actions.size(), 3u);
    s.MouseUp(10, 100);
    EXPECT_FALSE(s.Pressed());
    EXPECT_FALSE(s.RepeatTimer().isActive());

    // The page-down area notifies page down; the tracker drags.
    actions.clear();
    s.MouseDown(10, 150);
    s.MouseUp(10, 150);
    EXPECT_EQ(actions, std::vector<int>{saPageDown});
    std::vector<int32_t> values;
    s.OnNotify = [&](TKVDataSetViewer*, TKVCustomScroller&, int action, int32_t value) {
        EXPECT_EQ(action, saTrack);
        values.push_back(value);
    };
    s.MouseDown(10, 30);   // on the tracker at the top
    s.MouseMove(10, 100);  // 100 * (100 - 20) / 160 = 50
    s.MouseMove(10, 500);  // clamped to the bottom: 100
    s.MouseUp(10, 500);
    EXPECT_EQ(values, (std::vector<int32_t>{6, 50, 100}));
    EXPECT_FLOAT_EQ(s.Position(), 100);
}

// ---- data-set viewer -----------------------------------------------------------------------

class TViewerFixture : public ::testing::Test {
protected:
    void Make(int count, int width = 300, int height = 200)
    {
        Adapter = std::make_unique<TFixtureAdapter>(count);
        Viewer.resize(width, height);
        Viewer.SetAdapter(Adapter.get());
        Viewer.PaintNow();
    }
    std::unique_ptr<TFixtureAdapter> Adapter;
    TKVDataSetViewer Viewer;
};

TEST_F(TViewerFixture, AdapterSetsTheScrollerRange)
{
    Make(1);
    EXPECT_EQ(Viewer.Scroller()->Min(), 0);
    EXPECT_EQ(Viewer.Scroller()->Max(), 1) << "one item still ranges 0 to 1";
    EXPECT_EQ(Viewer.Selected(), 0);
    EXPECT_EQ(Adapter->SelectedIndex(), 0);
    Make(10);
    EXPECT_EQ(Viewer.Scroller()->Max(), 9);
    EXPECT_FALSE(Viewer.Scroller()->isHidden());
    EXPECT_EQ(Viewer.Scroller()->geometry(), QRect(280, 0, 20, 200)) << "20 pixels, aligned right";
}

TEST_F(TViewerFixture, LaysItemsOutUnderEachOtherWithLines)
{
    Make(10);
    const TRect area = Viewer.ListArea();
    EXPECT_EQ(area, Canvas::Rect(8, 8, 274, 194));
    const Bitmap::TBitmap& p = Viewer.PaintNow();
    EXPECT_EQ(p.Width(), 280) << "the picture leaves the scroller out";
    EXPECT_EQ(Pixel(p, 0, 100), RGB(127, 101, 32)) << "outer frame";
    EXPECT_EQ(Pixel(p, 1, 100), RGB(235, 225, 198)) << "the viewer's colour between them";
    EXPECT_EQ(Pixel(p, 3, 100), RGB(127, 101, 32)) << "inner frame, 2 pixels about x = 4";
    EXPECT_EQ(Pixel(p, 4, 100), RGB(127, 101, 32));
    EXPECT_EQ(Pixel(p, 5, 100), RGB(235, 225, 198));

    const TListItemView* first = Viewer.View(0);
    const TListItemView* second = Viewer.View(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Rect.Top, 11) << "3 pixels below the list area";
    EXPECT_EQ(first->Title, "Item0");
    EXPECT_EQ(first->Description, "about Item0");
    EXPECT_EQ(Pixel(p, 200, first->Rect.Bottom), Canvas::clBlack) << "the line under the item";
    EXPECT_EQ(second->Rect.Top, first->Rect.Bottom + 3);

    // Counted: the items that fit; the first that does not is drawn, clipped, and ends it.
    const int h = first->Rect.Height();
    const int fits = (area.Height() - 11 + 3) / (h + 3);
    EXPECT_EQ(Viewer.ShownCount(), fits);
    EXPECT_NE(Viewer.View(fits), nullptr) << "the partly visible item is drawn";
    EXPECT_EQ(Viewer.View(fits + 1), nullptr);

    // The selected item's background: style 2 of the light grey-blue, plain in its middle.
    EXPECT_EQ(Pixel(p, 270, (first->Rect.Top + first->Rect.Bottom) / 2), RGB(232, 236, 240));
    EXPECT_EQ(Pixel(p, 270, (second->Rect.Top + second->Rect.Bottom) / 2), RGB(235, 225, 198));
}

TEST_F(TViewerFixture, TooLowForOneItemStillDrawsTheFirst)
{
    Make(5, 300, 30);
    EXPECT_EQ(Viewer.ShownCount(), 1);
    ASSERT_NE(Viewer.View(0), nullptr);
    EXPECT_EQ(Viewer.View(1), nullptr);
}

TEST_F(TViewerFixture, TitlesWrapAtBlanksOnly)
{
    Adapter = std::make_unique<TFixtureAdapter>(
        std::vector<std::string>{"Short", "Word word word word word word word word word word word word word",
                                 "Averyveryveryveryveryveryveryveryveryverylongsingleword"});
    Adapter->Descriptions = {"d", "d", "d"};
    Viewer.resize(200, 400);
    Viewer.SetAdapter(Adapter.get());
    Viewer.PaintNow();
    const int one = Viewer.View(0)->Rect.Height();
    EXPECT_GT(Viewer.View(1)->Rect.Height(), one) << "a long title takes more lines";
    EXPECT_EQ(Viewer.View(2)->Rect.Height(), one) << "a single long word stays on one line";
}

TEST_F(TViewerFixture, MarkedTitlesAreMaroon)
{
    Make(3);
    Viewer.OnIsMarked = [](TKVDataSetViewer&, KVVariableAdapter::TDataListAdapter&, int32_t i) { return i == 1; };
    const Bitmap::TBitmap& p = Viewer.PaintNow();
    const auto has = [&](const TRect& r, Canvas::TColor colour) {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (Pixel(p, x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(Viewer.View(1)->Rect, Canvas::clMaroon));
    EXPECT_FALSE(has(Viewer.View(1)->Rect, Canvas::clGreen));
    EXPECT_TRUE(has(Viewer.View(2)->Rect, Canvas::clGreen)) << "unmarked titles keep their green";
}

TEST_F(TViewerFixture, KeysAndWheelMoveTheSelection)
{
    struct TStep {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        int wantSelected;
    };
    Make(10);
    const int shown = Viewer.ShownCount();
    ASSERT_GE(shown, 3);
    const TStep steps[] = {
        {"down", Qt::Key_Down, {}, 1},
        {"up", Qt::Key_Up, {}, 0},
        {"up at the top stays", Qt::Key_Up, {}, 0},
        {"page down", Qt::Key_PageDown, {}, shown - 1},
        {"page up", Qt::Key_PageUp, {}, 0},
        {"ctrl+end selects the one before the last", Qt::Key_End, Qt::ControlModifier, 8},
        {"end alone does nothing", Qt::Key_Home, {}, 8},
        {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, 0},
    };
    std::vector<int32_t> notified;
    Viewer.OnSelectionChanged = [&](TKVDataSetViewer&, KVVariableAdapter::TDataListAdapter&, int32_t i) {
        notified.push_back(i);
    };
    for (const TStep& s : steps) {
        QTest::keyClick(&Viewer, static_cast<Qt::Key>(s.key), s.mods);
        Viewer.PaintNow();
        EXPECT_EQ(Viewer.Selected(), s.wantSelected) << s.what;
        EXPECT_EQ(Adapter->SelectedIndex(), s.wantSelected) << s.what;
        EXPECT_FLOAT_EQ(Viewer.Scroller()->Position(), static_cast<float>(s.wantSelected)) << s.what;
    }
    EXPECT_EQ(notified.back(), 0);

    // Down past the shown items makes the new one the first shown.
    for (int i = 0; i < shown; ++i)
        Viewer.LineDown();
    EXPECT_EQ(Viewer.Selected(), shown);
    EXPECT_EQ(Viewer.FirstShown(), shown);
    // Up from the first shown moves the list up by one.
    Viewer.LineUp();
    EXPECT_EQ(Viewer.FirstShown(), shown - 1);
    EXPECT_EQ(Viewer.Selected(), shown - 1);

    Viewer.Wheel(-120);
    EXPECT_EQ(Viewer.Selected(), shown);
    Viewer.Wheel(120);
    EXPECT_EQ(Viewer.Selected(), shown - 1);
    // At the last item down does nothing.
    QTest::keyClick(&Viewer, Qt::Key_End, Qt::ControlModifier);
    Viewer.LineDown();
    Viewer.LineDown();
    EXPECT_EQ(Viewer.Selected(), 9);
}

TEST_F(TViewerFixture, ClicksSelectAndDoubleClicksActivate)
{
    Make(10);
    std::vector<int32_t> activated;
    Viewer.OnActivate = [&](TKVDataSetViewer&, KVVariableAdapter::TDataListAdapter&, int32_t i) {
        activated.push_back(i);
    };
    const TRect second = Viewer.View(2)->Rect;
    QTest::mouseClick(&Viewer, Qt::LeftButton, {}, QPoint(50, (second.Top + second.Bottom) / 2));
    EXPECT_EQ(Viewer.Selected(), 2);
    EXPECT_TRUE(activated.empty());
    const TRect third = Viewer.View(3)->Rect;
    QTest::mouseDClick(&Viewer, Qt::LeftButton, {}, QPoint(50, third.Bottom + 2));
    EXPECT_EQ(Viewer.Selected(), 3) << "the rectangle reaches 3 pixels further";
    EXPECT_EQ(activated, std::vector<int32_t>{3});

    // Without items a double click activates nothing.
    TFixtureAdapter empty(0);
    Viewer.SetAdapter(&empty);
    Viewer.PaintNow();
    QTest::mouseDClick(&Viewer, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(TViewerFixture, ScrollerDrivesTheViewer)
{
    Make(10);
    TVertScrollerByResource& s = *Viewer.Scroller();
    s.MouseDown(10, 190);  // down button
    s.MouseUp(10, 190);
    EXPECT_EQ(Viewer.Selected(), 1);
    s.MouseDown(10, 5);  // up button
    s.MouseUp(10, 5);
    EXPECT_EQ(Viewer.Selected(), 0);
    // Dragging the tracker to the bottom selects the last item.
    s.MouseDown(10, s.PartRect(TScrollerPart::Tracker).Top + 2);
    s.MouseMove(10, 400);
    s.MouseUp(10, 400);
    EXPECT_EQ(Viewer.Selected(), 9);
}

// ---- painters and panels -------------------------------------------------------------------

TEST(SelectionPainter, GrowsTheRectangleAndPaintsEachStyle)
{
    Bitmap::TBitmap b(60, 80);
    TDrawBackgroundSelected painter;
    painter.Color1 = Canvas::clRed;
    painter.Color2 = Canvas::clBlue;
    painter.Paint(b.Canvas(), Canvas::Rect(10, 20, 50, 30), false, 3);  // style 0: 18..32
    EXPECT_EQ(Pixel(b, 20, 17), Canvas::clWhite);
    EXPECT_EQ(Pixel(b, 20, 18), Canvas::clRed);
    EXPECT_EQ(Pixel(b, 20, 32), Canvas::clRed);
    EXPECT_EQ(Pixel(b, 20, 33), Canvas::clWhite);

    painter.Style = 2;  // tall: plain middle, bands towards the second colour at both ends
    painter.Paint(b.Canvas(), Canvas::Rect(10, 40, 50, 75), false, 1);
    EXPECT_EQ(Pixel(b, 20, 57), Canvas::clRed);
    EXPECT_NE(Pixel(b, 20, 40), Canvas::clRed);
    EXPECT_NE(Pixel(b, 20, 75), Canvas::clRed);
    EXPECT_EQ(Pixel(b, 20, 76), Canvas::clWhite);

    // The viewer's painter is replaced, never dropped.
    TKVDataSetViewer viewer;
    TDrawBackgroundSelected* before = &viewer.SelectionPainter();
    viewer.SetSelectionPainter(nullptr);
    EXPECT_EQ(&viewer.SelectionPainter(), before);
    viewer.SetSelectionPainter(std::make_unique<TDrawBackgroundSelected>());
    EXPECT_NE(&viewer.SelectionPainter(), before);
}

TEST(Panels, CaptionGradientAndBackgroundModes)
{
    TPanelWithCaption panel;
    panel.resize(175, 120);
    QWidget client;
    panel.SetClient(&client);
    panel.SetCaption("Интервал");
    EXPECT_EQ(panel.CaptionPanel()->geometry(), QRect(0, 0, 175, 18));
    EXPECT_EQ(client.geometry(), QRect(0, 18, 175, 102));
    const Bitmap::TBitmap& caption = panel.CaptionPanel()->PaintNow();
    EXPECT_EQ(Pixel(caption, 2, 0), Canvas::clBlue) << "blue at the top";
    EXPECT_EQ(Pixel(caption, 2, 17), Canvas::clBlue) << "and at the bottom";
    EXPECT_NE(Pixel(caption, 2, 9), Canvas::clBlue) << "towards navy in the middle";
    bool white = false;
    for (int x = 40; x < 135 && !white; ++x)
        for (int y = 2; y < 16 && !white; ++y)
            white = Pixel(caption, x, y) == Canvas::clWhite;
    EXPECT_TRUE(white) << "the white caption text in the middle";

    TBackGroundPanel bg;
    bg.resize(50, 60);
    bg.Color = Canvas::clWhite;
    bg.GradientColor = Canvas::clBlack;
    const Bitmap::TBitmap& banded = bg.PaintNow();  // mode 3
    EXPECT_EQ(Pixel(banded, 25, 30), Canvas::clWhite);
    EXPECT_NE(Pixel(banded, 25, 0), Canvas::clWhite);
    EXPECT_NE(Pixel(banded, 25, 59), Canvas::clWhite);
    EXPECT_EQ(Pixel(banded, 25, 10), Canvas::clWhite) << "the band is 10 pixels";
    bg.Mode = 0;
    EXPECT_EQ(Pixel(bg.PaintNow(), 25, 0), Canvas::clWhite);
    bg.OnPaint = [](TBackGroundPanel&, int32_t w, int32_t h) {
        auto b = std::make_unique<Bitmap::TBitmap>(w, h);
        b->Canvas().Brush.Color = Canvas::clLime;
        b->Canvas().FillRect(Canvas::Rect(0, 0, w, h));
        return b;
    };
    EXPECT_EQ(Pixel(bg.PaintNow(), 49, 59), Canvas::clLime) << "the owner's picture";
}

// ---- request builder -----------------------------------------------------------------------

TEST(FramedPanel, CornersAndEdgesComeFromTheSource)
{
    // A source whose pieces each have a colour of their own; magenta in one corner.
    Bitmap::TBitmap source(90, 90);
    Canvas::TCanvas& c = source.Canvas();
    const auto fill = [&](int l, int t, Canvas::TColor col) {
        c.Brush.Color = col;
        c.FillRect(Canvas::Bounds(l, t, 30, 30));
    };
    fill(0, 0, Canvas::clRed);
    fill(60, 0, Canvas::clLime);
    fill(0, 60, Canvas::clBlue);
    fill(60, 60, Canvas::clYellow);
    fill(30, 0, Canvas::clAqua);     // top edge
    fill(30, 60, Canvas::clNavy);    // bottom edge
    fill(0, 30, Canvas::clOlive);    // left edge
    fill(60, 30, Canvas::clPurple);  // right edge
    c.SetPixel(0, 0, 0xFF00FF);
    std::unique_ptr<Bitmap::TBitmap> out;
    ASSERT_TRUE(ArcReqParamsBuilder::BuildFramedPanelBitmap(100, 75, source, out));
    ASSERT_TRUE(out);
    EXPECT_EQ(Pixel(*out, 0, 0), Canvas::clWhite) << "magenta is not drawn";
    EXPECT_EQ(Pixel(*out, 1, 1), Canvas::clRed);
    EXPECT_EQ(Pixel(*out, 99, 0), Canvas::clLime);
    EXPECT_EQ(Pixel(*out, 0, 74), Canvas::clBlue);
    EXPECT_EQ(Pixel(*out, 99, 74), Canvas::clYellow);
    EXPECT_EQ(Pixel(*out, 50, 5), Canvas::clAqua);
    EXPECT_EQ(Pixel(*out, 69, 5), Canvas::clAqua) << "the last piece cut to fit";
    EXPECT_EQ(Pixel(*out, 50, 70), Canvas::clNavy);
    EXPECT_EQ(Pixel(*out, 5, 40), Canvas::clOlive);
    EXPECT_EQ(Pixel(*out, 95, 40), Canvas::clPurple);
    EXPECT_EQ(Pixel(*out, 50, 40), Canvas::clWhite) << "the centre is not drawn";
    EXPECT_FALSE(ArcReqParamsBuilder::BuildFramedPanelBitmap(0, 10, source, out));
    EXPECT_FALSE(out);
}

class TBuilderFixture : public ::testing::Test {
protected:
    // The builder without a project: an adapter whose lists are empty.
    KVVariableAdapter::TArchivableTagsAdapter Adapter;
};

TEST_F(TBuilderFixture, LaysOutItsPanelsByTheMargins)
{
    ArcReqParamsBuilder::TArcRequestParamsBuilder builder;
    builder.Build(true, true, &Adapter);
    builder.resize(1000, 700);
    builder.show();
    builder.SetBottomMargin(42);
    EXPECT_EQ(builder.SelectorPanel()->geometry(), QRect(10, 10, 365, 700 - 10 - 42));
    EXPECT_EQ(builder.DataPanel()->geometry(), QRect(385, 10, 1000 - 385 - 10, 648));
    const int cw = 605;
    const QRect groups = builder.CaptionedPanel("Группы параметров")->geometry();
    EXPECT_EQ(groups, QRect(15, 20, static_cast<int>(std::lround((cw - 30) / 1.618033)),
                            static_cast<int>(std::lround(648 * 0.4))));
    const QRect types = builder.CaptionedPanel("Тип параметра")->geometry();
    EXPECT_EQ(types.left(), groups.right() + 1 + 5);
    EXPECT_EQ(types.width(), cw - groups.width() - 30);
    const QRect tags = builder.CaptionedPanel("Список параметров в группе")->geometry();
    EXPECT_EQ(tags, QRect(15, groups.bottom() + 1 + 10, types.right() + 1 - 15, 648 - (groups.bottom() + 11) - 20));
    EXPECT_EQ(builder.CaptionedPanel("Запрашиваемые параметры")->geometry(), QRect(10, 410, 345, 648 - 410 - 20));
    EXPECT_EQ(builder.CaptionedPanel("Интервал")->geometry(), QRect(10, 20, 175, 120));
    EXPECT_EQ(builder.CaptionedPanel("Вид")->geometry(), QRect(180, 20, 175, 120));
    EXPECT_EQ(builder.CaptionedPanel("Окончание (время)")->geometry(), QRect(180, 280, 175, 120));
    EXPECT_EQ(builder.ViewEdit()->Property().Items().size(), 3u) << "with the allow-both choice";

    // The data panel's picture: the library's frame with a silver middle.
    const Bitmap::TBitmap& data = builder.DataPanel()->PaintNow();
    EXPECT_EQ(Pixel(data, data.Width() / 2, data.Height() / 2), Canvas::clSilver);
    EXPECT_EQ(Pixel(data, 0, 0), Pixel(*ArcReqParamsBuilder::ResourceBitmap("PANELS_DEF_BKGND"), 0, 0));
    const Bitmap::TBitmap& selector = builder.SelectorPanel()->PaintNow();
    EXPECT_EQ(Pixel(selector, selector.Width() / 2, 145), Canvas::clWhite);
    const Bitmap::TBitmap& whole = builder.Background()->PaintNow();
    const Bitmap::TBitmap& tile = *ArcReqParamsBuilder::ResourceBitmap("ARCVIEW_DEF_BACKGROUND");
    EXPECT_EQ(Pixel(whole, 64 + 5, 64 + 7), Pixel(tile, 5, 7)) << "tiled";
}

TEST_F(TBuilderFixture, ParamsRoundTripAndTheRequestRules)
{
    ArcReqParamsBuilder::TArcRequestParamsBuilder builder;
    builder.Build(false, false, &Adapter);
    EXPECT_EQ(builder.CaptionedPanel("Вид"), nullptr);
    EXPECT_EQ(builder.CaptionedPanel("Интервал")->width(), 345);

    ArcReqParamsBuilder::TArcRequestParams params;
    params.Start = DateTime::EncodeDateTime(2026, 3, 1, 8, 30, 0, 0);
    params.End = DateTime::EncodeDateTime(2026, 3, 2, 9, 15, 10, 0);
    for (int i = 0; i < 9; ++i) {
        KVVariableAdapter::TTagInfo tag{};
        tag.Id = i + 1;
        params.Tags.push_back(tag);
    }
    builder.IntervalEdit()->SetItemIndex(0);
    builder.ShowParams(params);
    EXPECT_EQ(builder.IntervalEdit()->ItemIndex(), ArcReqParamsBuilder::kUserInterval);
    EXPECT_EQ(builder.ChosenViewer()->Count(), 9) << "nine tags are shown";
    ArcReqParamsBuilder::TArcRequestParams read;
    EXPECT_TRUE(builder.ReadParams(read));
    EXPECT_NEAR(read.Start, params.Start, 1e-6);
    EXPECT_NEAR(read.End, params.End, 1e-6);
    EXPECT_EQ(read.Representation, -1) << "no view selector";
    EXPECT_EQ(read.TagCount(), 9);
    EXPECT_EQ(builder.Validate(8),
              "Выбрано слишком много запрашиваемых параметров. Максимальное число параметров не должно превышать 8");

    params.End = params.Start;
    builder.ShowParams(params);
    EXPECT_EQ(builder.Validate(8),
              "Не верно определен интервал выборки данных в запросе. Начальное время должно быть "
              "меньше конечного.");
    params.End = params.Start + 1;
    params.Tags.clear();
    builder.ShowParams(params);
    EXPECT_EQ(builder.Validate(8), "Не выбран ни один тег для отправки запроса серверу.");

    // A preset sets a range ending now; the operator's own edit makes it the user's again.
    builder.IntervalEdit()->SetItemIndex(1);
    builder.ReadParams(read);
    EXPECT_NEAR(read.End - read.Start, 20.0 / 1440, 1.0 / 86400);
    EXPECT_NEAR(read.End, DateTime::Now(), 5.0 / 86400);
    builder.StartTimeEdit()->OnChange();
    EXPECT_EQ(builder.IntervalEdit()->ItemIndex(), ArcReqParamsBuilder::kUserInterval);
}

}  // namespace
