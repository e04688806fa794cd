#pragma once
// The animation (type 24): plays a video clip while the value of its bound tag lies in
// [From, To]; outside the range the clip stops and, when so set up, is hidden. The clip
// plays in a clip control (AnimateCtl) over the element's rectangle, on a background that
// follows the value through the element's own value-to-colour table. Clips live in the
// project's "DATA\" folder: choosing one copies it there, and loading a scheme finds it
// there by its file name. In a scheme editor the element takes the clip's size and can be
// moved, not resized; without a clip it is a red rectangle.
//
// Stream form: the common element record, then the 272-byte TAnimationParams. A record
// that the stream cannot hold is a damaged record; a clip that cannot be found or played
// leaves the element without one (a clip that cannot be played is journalled once).
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <string>

#include "scheme/display/flow/AnimateCtl.h"
#include "scheme/frame/elements/Element.h"

namespace OAnimate {

constexpr int32_t kTypeCode = 24;

#pragma pack(push, 1)
struct TAnimationParams {
    uint8_t FileName[256];  // ShortString[255]: a full path once set up
    float From;
    float To;
    int32_t Color;  // the background when the colour table has no entry
    uint8_t HideInactive;
    uint8_t Padding[3];
};
#pragma pack(pop)
static_assert(sizeof(TAnimationParams) == 272);
static_assert(offsetof(TAnimationParams, From) == 256);
static_assert(offsetof(TAnimationParams, Color) == 264);
static_assert(offsetof(TAnimationParams, HideInactive) == 268);

TAnimationParams DefaultParams();
std::string FileNameOf(const TAnimationParams& p);
void SetFileNameOf(TAnimationParams& p, const std::string& utf8);

// The file a stored clip name names, when it lies in the project; empty otherwise.
std::string ClipPath(const std::string& name);
// The clip's place in the project: the project folder, "DATA\" and the name's file-name
// part; empty without a project.
std::string DataName(const std::string& name);

class TAnimationElement : public Element::TElement {
public:
    // The clip plays in a window of its own at run time.
    static constexpr bool kWindowed = true;

    TAnimationElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TAnimationElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                      const Element::TPoint& a, const Element::TPoint& b);
    ~TAnimationElement() override;

    // A grip counts as a hit inside: the element is moved, never resized.
    int32_t HitTest(const Element::TPoint& p) override;
    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void Recalculate() override;
    void DrawGrips(Canvas::TCanvas& canvas, bool selected) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // Colour, clip and play state for the kept value.
    void UpdateClip();

    TAnimationParams& Params() { return FParams; }
    AnimateCtl::TAnimateControl* Control() const { return FControl; }
    const CoreRecords::TTagValueEntry& LastEntry() const { return FEntry; }

private:
    void CreateControl();

    TAnimationParams FParams{};
    CoreRecords::TTagValueEntry FEntry{};
    QPointer<AnimateCtl::TAnimateControl> FControl;
};

}  // namespace OAnimate
