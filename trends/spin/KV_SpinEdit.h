#pragma once
// The three spin edit controls: a date (day, month, year), a time (hour, minute, second)
// and one option out of a list. Each owns its property set, its painter and a 50 ms repeat
// timer, paints only through its painter and tells its owner when the operator changed the
// value (OnChange). GUI thread only.
#include <functional>
#include <memory>

#include <QTimer>
#include <QWidget>

#include "trends/spin/KV_SpinPainter.h"

namespace KV_SpinEdit {

class TKVSpinEditBase : public QWidget {
public:
    explicit TKVSpinEditBase(QWidget* parent);

    std::function<void()> OnChange;
    QTimer& Timer() { return FTimer; }
    KV_SpinPainter::TKVSpinPainter& Painter() { return *FPainter; }
    // The control's picture as it was last painted.
    const Bitmap::TBitmap& Picture() const { return FPicture; }
    void PaintNow();

    // What the mouse events do, callable by tests with client coordinates.
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void RepeatTick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void Notify();

    std::unique_ptr<KV_SpinPainter::TKVSpinPainter> FPainter;

private:
    QTimer FTimer;
    Bitmap::TBitmap FPicture;
};

class TKVDateSpinEdit : public TKVSpinEditBase {
public:
    explicit TKVDateSpinEdit(QWidget* parent = nullptr, KV_SpinPainter::TClock clock = {});
    KV_SpinProperty::TKVDateSpinProperty& Property() { return FProperty; }
    DateTime::TDateTime Value() const { return FProperty.Value; }
    void SetValue(DateTime::TDateTime v);

private:
    KV_SpinProperty::TKVDateSpinProperty FProperty;
};

class TKVTimeSpinEdit : public TKVSpinEditBase {
public:
    explicit TKVTimeSpinEdit(QWidget* parent = nullptr, KV_SpinPainter::TClock clock = {});
    KV_SpinProperty::TKVTimeSpinProperty& Property() { return FProperty; }
    DateTime::TDateTime Value() const { return FProperty.Value; }
    void SetValue(DateTime::TDateTime v);

private:
    KV_SpinProperty::TKVTimeSpinProperty FProperty;
};

class TKVOptionalSpinEdit : public TKVSpinEditBase {
public:
    explicit TKVOptionalSpinEdit(QWidget* parent = nullptr, KV_SpinPainter::TClock clock = {});
    KV_SpinProperty::TKVOptionalSpinProperty& Property() { return FProperty; }
    int32_t ItemIndex() const { return FProperty.ItemIndex(); }
    // Notifies and repaints only when the index changed.
    void SetItemIndex(int32_t index);

private:
    KV_SpinProperty::TKVOptionalSpinProperty FProperty;
};

}  // namespace KV_SpinEdit
