#pragma once
// The scheme panel: shows one scheme of the project at run time. It reads a scheme file
// of the project's FORMS folder, creates each element from its type code, binds the
// elements' tags to the live values, and then runs the scheme: redraws blinking and
// ticking elements, polls values round-robin within a time budget, applies pushed value
// notices, routes clicks to elements and hot areas, and suspends its elements while it
// is hidden.
//
// Elements are created through the element classes of the library (ElementClasses).
//
// Scheme file (little-endian): ShortString[255] signature "GDB", Single version, 280
// bytes, the background as a BMP file image, 4 + 256 bytes, ShortString[255] title, 768
// bytes, Integer element count; above version 1.0 the hot-area list; the panel's action
// table; then per element its Integer type code and its record. Every count and size is
// checked against what the file still holds: a damaged file ends the load with the
// structure message, and the elements read before it stay (drawn, not bound).
//
// The panel is a window of its own: message 0x464 is a tick, 0x4C8 a pushed value.
//
// The panel and its elements read one clock, handed in at construction: the system's in a
// scheme window, a stepped one in a render, which advances it with its ticks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "core/CoreRecords.h"
#include "platform/canvas/Bitmap.h"
#include "platform/data/Stream.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/elements/ElemList.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/elements/HotArea.h"
#include "scheme/frame/model/TimerLst.h"

namespace GDBPanel {

constexpr Win::UINT WM_PANELTICK = Win::WM_USER + 100;       // 0x464
constexpr Win::UINT WM_TAGVALUE = CoreRecords::WM_TAGVALUE;  // 0x4C8

// The panel's events: after it was shown and after it was hidden.
constexpr uint8_t evActivate = 4;
constexpr uint8_t evDeactivate = 5;

// Polling spends at most this long per polling tick (the time is compared after each
// element; at least one element is polled).
constexpr uint64_t kPollBudgetMs = 100;

inline constexpr const char* kErrorCaption = "Ошибка";
inline constexpr const char* kStructureErrorText = "Ошибка в структуре файла: ";
inline constexpr const char* kOpenErrorText = "Ошибка при открытии файла: ";
// Journalled when a scheme names an element type this library cannot create.
inline constexpr const char* kUnknownTypeText = "Тип элемента %d не поддерживается: загрузка мнемосхемы прервана.";

// The background a panel shows until a scheme is loaded.
constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 600;
constexpr Canvas::TColor kDefaultBackground = 0x808000;

// The forms folder: the project folder followed by "FORMS\"; empty without a project.
std::string FormsFolder();

class TGDBPanel : public QWidget {
public:
    // designer: the panel of a scheme editor (keeps its own size, binds nothing). clock: what
    // the panel's poll budget and its elements read; it outlives the panel.
    explicit TGDBPanel(QWidget* owner, bool designer = false,
                       const LocalClock::TClock& clock = LocalClock::SystemClock());
    ~TGDBPanel() override;

    // The scheme file name relative to the forms folder, with its extension.
    const std::string& ShemeName() const { return FShemeName; }
    void SetShemeName(const std::string& name) { FShemeName = name; }

    // Reads the scheme. False only for a file that does not exist (no message); a file
    // that cannot be opened or read shows its error box and answers True with what was
    // loaded.
    bool LoadScheme();
    // Shows (resumes, polls, redraws) or hides (suspends) the scheme. The first show
    // resumes and polls every element; a scheme with an element that cannot be suspended
    // (the alarm manager) is never suspended, so later shows and hides leave it running.
    void SetActive(bool show);
    // Re-parents the panel; its value notices are registered again.
    void SetPanelParent(QWidget* parent);

    // One tick: blinking and ticking elements are redrawn; every second tick polls.
    void Tick();
    // A pushed value: the linked elements take it and are redrawn.
    void PushValue(const CoreRecords::TTagValueEntry& entry);
    // Background, then every element in file order, then shown.
    void RedrawAll();

    Win::HWND Handle() const { return FHandle; }
    bool Hidden() const { return FHidden; }
    bool AllCanSuspend() const { return FAllCanSuspend; }
    int32_t PollCursor() const { return FPollCursor; }
    const std::string& Title() const { return FTitle; }
    float Version() const { return FVersion; }
    ElemList::TElements& Elements() { return FElements; }
    HotArea::THotAreaList& HotAreas() { return FHotAreas; }
    TimerLst::TTimerList& TimerList() { return FTimerList; }
    ElemList::TVariableLinks& Links() { return FLinks; }
    ActnData::TActionsList& PanelActions() { return FPanelActions; }
    Bitmap::TBitmap& Background() { return FBackground; }
    Bitmap::TBitmap& WorkBitmap() { return FWork; }
    const LocalClock::TClock& Clock() const { return FClock; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Win::LRESULT HandleMessage(Win::UINT msg, Win::WPARAM wParam, Win::LPARAM lParam);
    // False for a damaged scheme.
    bool ReadScheme(Stream::TStream& s);
    void Bind();
    void Poll();
    void ShowError(const char* text, const std::string& path);
    void ClearScheme();

    Win::HWND FHandle = 0;
    bool FDesigner = false;
    std::string FShemeName;
    std::string FTitle;
    float FVersion = 0;
    // Declared before the elements: they keep the stream and are freed first.
    std::unique_ptr<Stream::TStream> FStream;
    Bitmap::TBitmap FBackground;
    Bitmap::TBitmap FWork;
    ElemList::TElements FElements;
    HotArea::THotAreaList FHotAreas;
    TimerLst::TTimerList FTimerList;
    ElemList::TVariableLinks FLinks;
    ActnData::TActionsList FPanelActions;
    bool FAllCanSuspend = true;
    bool FHidden = true;
    bool FShown = false;
    // The elements were resumed and force-polled once.
    bool FStarted = false;
    bool FTickBusy = false;
    std::vector<int32_t> FTakenInTick;  // ids whose values came while the elements ticked
    uint8_t FPollPhase = 0;
    int32_t FPollCursor = 0;
    bool FMouseDownSeen = false;
    bool FCursorClipped = false;
    bool FCaptured = false;
    const LocalClock::TClock& FClock;
};

}  // namespace GDBPanel
