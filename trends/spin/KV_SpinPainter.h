#pragma once
// The painters of the spin edits: the layout of the parts (day, month, year; hour, minute,
// second; or the one option), the background (mono, gradient, tiles), the frame, the part
// texts, the up and down buttons (TKVButton) and the separators, and the pointer handling
// that steps a part: press, move, the 50 ms repeat after the scroller delay, release.
// GUI thread only; a painter paints nothing before it has a non-empty rectangle.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "trends/spin/KV_SpinProperty.h"

namespace KV_SpinPainter {

using TClock = std::function<DateTime::TDateTime()>;

// The colour of a tiled background without a usable picture.
constexpr Canvas::TColor kNoTileColor = 0xFF00FF;  // RGB(255, 0, 255)

// The button painter: -100 when nothing could be painted.
int32_t PaintButton(const KV_SpinProperty::TKVSpinProperty& p, Bitmap::TBitmap* bitmap, const Canvas::TRect& r,
                    int direction, bool pushed);
// The background painter over the rectangle.
void PaintBackground(const KV_SpinProperty::TKVSpinProperty& p, Bitmap::TBitmap& bitmap, const Canvas::TRect& r);

struct TPart {
    char Kind = 0;  // d m y, h n s (minutes), or o for the option
    Canvas::TRect Rect, Up, Down;
};

class TKVSpinPainter {
public:
    TKVSpinPainter(KV_SpinProperty::TKVSpinProperty& property, TClock clock);
    virtual ~TKVSpinPainter() = default;

    std::vector<TPart> Layout(int32_t w, int32_t h) const;
    void Paint(Bitmap::TBitmap& bitmap, int32_t w, int32_t h);

    void Press(int32_t x, int32_t y);
    // True when the value left the pressed button changed (the control notifies).
    bool Move(int32_t x, int32_t y);
    void Repeat();
    bool Release(int32_t x, int32_t y);
    bool Pressed() const { return FPressed; }

protected:
    // The part kinds in the order of their natural widths' sharing (first, second, third).
    virtual std::string Kinds() const = 0;
    // The kinds from left to right.
    virtual std::string Order() const = 0;
    virtual int32_t NaturalWidth(Canvas::TCanvas& c, char kind) const = 0;
    virtual std::string Text(char kind) const = 0;
    virtual void Step(char kind, int direction) = 0;
    virtual double ValueKey() const = 0;

    KV_SpinProperty::TKVSpinProperty& FProperty;

private:
    // The part and direction of a button under (x, y); false when none.
    bool OnButton(int32_t x, int32_t y, char& kind, int& direction) const;

    TClock FClock;
    Canvas::TRect FRect;
    std::vector<TPart> FParts;
    bool FPressed = false;
    DateTime::TDateTime FPressTime = 0;
    double FPressValue = 0;
    Canvas::TPoint FPressPos, FLastPos;
};

class TKVDateSpinPainter : public TKVSpinPainter {
public:
    TKVDateSpinPainter(KV_SpinProperty::TKVDateSpinProperty& p, TClock clock)
        : TKVSpinPainter(p, std::move(clock)), FDate(p)
    {
    }

protected:
    std::string Kinds() const override { return "dmy"; }
    std::string Order() const override;
    int32_t NaturalWidth(Canvas::TCanvas& c, char kind) const override;
    std::string Text(char kind) const override;
    void Step(char kind, int direction) override;
    double ValueKey() const override { return FDate.Value; }

private:
    KV_SpinProperty::TKVDateSpinProperty& FDate;
};

class TKVTimeSpinPainter : public TKVSpinPainter {
public:
    TKVTimeSpinPainter(KV_SpinProperty::TKVTimeSpinProperty& p, TClock clock)
        : TKVSpinPainter(p, std::move(clock)), FTime(p)
    {
    }

protected:
    std::string Kinds() const override { return "hns"; }
    std::string Order() const override;
    int32_t NaturalWidth(Canvas::TCanvas& c, char kind) const override;
    std::string Text(char kind) const override;
    void Step(char kind, int direction) override;
    double ValueKey() const override { return FTime.Value; }

private:
    KV_SpinProperty::TKVTimeSpinProperty& FTime;
};

class TKVOptionalSpinPainter : public TKVSpinPainter {
public:
    TKVOptionalSpinPainter(KV_SpinProperty::TKVOptionalSpinProperty& p, TClock clock)
        : TKVSpinPainter(p, std::move(clock)), FOption(p)
    {
    }

protected:
    std::string Kinds() const override { return "o"; }
    std::string Order() const override { return "o"; }
    int32_t NaturalWidth(Canvas::TCanvas&, char) const override { return 0; }
    std::string Text(char kind) const override;
    void Step(char kind, int direction) override;
    double ValueKey() const override { return FOption.ItemIndex(); }

private:
    KV_SpinProperty::TKVOptionalSpinProperty& FOption;
};

}  // namespace KV_SpinPainter
