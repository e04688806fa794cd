#pragma once
// What the picture elements' dialogs share: the file chooser for pictures (the frame's
// StripChooser), a zoomable picture preview that reports the picture point under the mouse,
// and the strip page: one row per frame ("Состояние N" beside the frame), "Загрузить..."
// that asks for the number of states before the chooser closes, "Элементы прозрачны" and
// the value-to-frame table.
#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/StripChooser.h"

class QCheckBox;
class QHBoxLayout;
class QListWidget;
class QPushButton;

namespace StripEdit {

// The picture chooser lives in the frame beside the count dialog; the picture dialogs
// here reach it under these names.
using StripChooser::ChoosePictureFile;
using StripChooser::ChooseStrip;
using StripChooser::ErrorBox;
using StripChooser::kBitmapFilter;
using StripChooser::TChosenStrip;

// A picture shown at a whole zoom factor (at least 1).
class TZoomPreview : public QLabel {
public:
    explicit TZoomPreview(QWidget* parent);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }
    int Zoom() const { return FZoom; }
    void SetZoom(int zoom);
    // The picture point under a point of the preview: the position divided by the zoom,
    // rounded halves to even.
    QPoint PicturePoint(const QPoint& pos) const;

    std::function<void(QPoint picturePoint)> OnMove;
    std::function<void(QPoint picturePoint)> OnClick;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Show();
    QImage FPicture;
    int FZoom = 1;
};

// The font as "name size" and "Изменить..." that opens the font dialog on a copy.
class TFontRow : public QWidget {
public:
    // sample: when given, the panel first shows this text in the font and its colour; once
    // the font pick has chosen a font it shows the face name and size in the chosen font.
    TFontRow(QWidget* parent, const Canvas::TFont& font, const char* sample = nullptr);
    const Canvas::TFont& Font() const { return FFont; }
    void SetFont(const Canvas::TFont& font);
    void Click();

    QLabel* Text;
    QPushButton* Button;

private:
    Canvas::TFont FFont;
    bool FSample = false;
};

// The strip, its frame count and value-to-frame table as a dialog edits them.
class TStripEditor : public QWidget {
public:
    TStripEditor(QWidget* parent, const Bitmap::TBitmap* strip, int32_t count, bool transparent,
                 const ColorIndex::TElementStateList& table);

    // The strip from a picture file with n frames; the table becomes the default state
    // table for n states. False (nothing changed) when the file cannot be read.
    bool LoadStrip(const std::string& fileName, int32_t n);
    // "Загрузить...": the chooser, the number-of-states question, then LoadStrip.
    void LoadClick();
    void DecoderClick();
    void RebuildList();

    Bitmap::TBitmap Strip;
    int32_t Count;
    ColorIndex::TElementStateList Table;

    QListWidget* List;
    QPushButton* LoadButton;
    QCheckBox* TransparentCheck;
    QPushButton* DecoderButton;
};

}  // namespace StripEdit
