#pragma once
// Writes scheme files for tests and the demo. The library itself never writes a scheme:
// the writer lays out the file's head, background, hot areas and panel actions as the
// reader expects them, and each element's record comes from the element's own
// SaveToStream, preceded by its type code. Raw records can be appended too, to build
// damaged files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/elements/Element.h"

namespace SchemeWriter {

// One hot area as the writer stores it.
struct THotAreaDef {
    Canvas::TRect Rect{};
    std::shared_ptr<ActnData::TActionsList> Actions = std::make_shared<ActnData::TActionsList>();
    std::string Condition;  // lock condition text; empty: none
};

// An action of type 3 ("show scheme") for an event: a command that reaches the action
// target with the scheme name, so tests can see which event ran.
void SetShowSchemeAction(ActnData::TActionsList& actions, uint8_t event, const std::string& scheme,
                         bool enabled = true);

// The hot-area list in its stream form: count, then per area the 536-byte record, the
// action table and the condition.
void WriteHotAreas(Stream::TStream& stream, const std::vector<THotAreaDef>& areas);

class TSchemeWriter {
public:
    TSchemeWriter();

    std::string Signature = "GDB";
    float Version = 2.0f;  // above 1.0: the file carries hot areas
    std::string Title;
    Bitmap::TBitmap Background;
    ActnData::TActionsList PanelActions;
    std::vector<THotAreaDef> HotAreas;

    // The element's record as its SaveToStream writes it, after the type code; an element
    // that answers a failed save throws Stream::EWriteError and adds nothing.
    void AddElement(int32_t typeCode, Element::TElement& element);
    // Any bytes after the type code (a record of a type not built here, a damaged one).
    void AddRaw(int32_t typeCode, const std::vector<uint8_t>& record);
    // Grows the background (keeping its picture at the top left) so that it covers r with
    // a margin of 10 pixels, filling the new part with fill.
    void GrowBackground(const Canvas::TRect& r, Canvas::TColor fill = 0xE0E0E0);
    // The element count written in the head; by default the number of records added.
    void SetDeclaredCount(int32_t n) { FDeclaredCount = n; }

    std::vector<uint8_t> Bytes() const;
    // Replaces the file whole (platform/data/AtomicFile); on an error it stays as it was.
    void SaveToFile(const std::string& fileName) const;
    // Offset of the element count in Bytes() (after the background picture).
    int64_t CountOffset() const;

private:
    std::vector<uint8_t> FRecords;
    int32_t FCount = 0;
    int32_t FDeclaredCount = -1;
};

}  // namespace SchemeWriter
