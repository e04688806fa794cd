#pragma once
// What Palvesto's two run-time value dialogs (analog and switch) share: the window types
// (a standard dialog, or a shaped window cut from a frame bitmap that may point at a spot
// of the screen), the positions of the controls for each frame, the password step, the
// single buffered write of the new value through the live-value connector, and the watch
// of a control tag that confirms the write.
//
// A dialog builds its own value controls, then calls Arrange; the OK button runs
// Ok (password, then write, then watch or close). Everything runs in the GUI thread.
// Unknown tags and contradictory settings are told in the comment label; no exception
// leaves the dialog for them.
#include <QDialog>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreRecords.h"
#include "tagtools/palvesto/ValueParams.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ValueDlgFrame {

extern const char* const kBadSettings;
extern const char* const kPasswordLabel;
extern const char* const kPasswordWrong;

// The controls' top-left positions for one frame (index order as the dialog's table).
struct TViewSetting {
    const char* Frame;  // "" for the standard window
    std::vector<QPoint> Points;
};
// The view setting of a frame name; the standard one for "" or an unknown name.
const TViewSetting& AnalogView(const std::string& frame);
const TViewSetting& SwitchView(const std::string& frame);

// Where a window of a pointer type (2 or 4) goes for a point on a screen: the frame that
// points from the point's quadrant, and the window's top-left corner. With a fragment
// name the window keeps that place but shows the plain frame, and its type becomes 1 or 3.
struct TPlacement {
    uint8_t Type = 0;
    std::string Frame;
    QPoint TopLeft;
};
TPlacement Place(uint8_t type, const std::string& fragmentName, QPoint point, QSize screen);

// The frame of a window type without a pointer placement: "" for 0, "RECT_FRAME" for 1 and
// 2, "ROUND_RECT_FRAME" for 3 and 4.
std::string PlainFrame(uint8_t type);

// The watch's timer interval for a time-out: a tenth of it, at most 500 ms; an interval
// that would be 0 or less is raised to the shortest timer period.
int WatchInterval(int32_t timeOut);

// The live value of a tag and its range, by name through the tag directory.
struct TTagState {
    int32_t InternalId = -1;
    float Value = 0;
    float Min = 0, Max = 0;    // scale range
    float WMin = 0, WMax = 0;  // working range
};
std::optional<TTagState> LookUpTag(const std::string& name);

class TValueDialog : public QDialog {
public:
    using TClock = std::function<uint64_t()>;

    TValueDialog(QWidget* owner, const std::string& params, ValueParams::TKind kind);
    ~TValueDialog() override;

    const ValueParams::TValueParams& Params() const { return FParams; }
    // The window type after placement (a pointer type with a fragment name becomes 1 or 3).
    uint8_t WindowType() const { return FType; }
    const std::string& FrameName() const { return FFrame; }
    // The frame picture as shown (inner area in the dialog colour); null for type 0.
    const QImage& FramePicture() const { return FFramePicture; }
    // The window's shape; empty for type 0.
    const QRegion& Shape() const { return FShape; }
    // The top-left corner that the placement gave (types 2 and 4).
    std::optional<QPoint> PlacedAt() const { return FPlacedAt; }

    // The OK button: password, write, then close or watch.
    void Ok();
    // One tick of the watch timer.
    void WatchTick();
    bool Watching() const { return FTimer.isActive(); }
    int TimerInterval() const { return FTimer.interval(); }
    // The monotonic millisecond clock of the watch (tests give a fake one).
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // The tag's entry of the last write that was sent (the writer's old value included).
    const std::optional<CoreRecords::TTagValueEntry>& LastWrite() const { return FLastWrite; }

    QLabel* CommentLabel() const { return FCommentLabel; }
    QLabel* PasswordLabel() const { return FPasswordLabel; }
    QLineEdit* PasswordEdit() const { return FPasswordEdit; }
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

protected:
    // The new value from the dialog's controls; nullopt: OK does nothing further.
    virtual std::optional<float> NewValue() = 0;
    // The written tag's range, into which the new value is clamped before the write.
    virtual std::pair<float, float> ValueRange() const = 0;
    // Enables or disables the value controls (not OK and Cancel).
    virtual void SetValueControlsEnabled(bool enabled) = 0;
    virtual void HideValueControls() = 0;
    // The control whose top and height the failure message takes.
    virtual QWidget* MessageArea() const = 0;

    // Places the window, sizes it for its frame and moves the controls (in the order of
    // the view setting's points) there. Call once, at the end of the derived constructor.
    void Arrange(const std::vector<QWidget*>& controls, bool analog);
    // Shows the settings message in the comment label.
    void ShowBadSettings();
    // The standard window keeps its outer size once the platform gives it a frame.
    bool event(QEvent* e) override;

    ValueParams::TValueParams FParams;
    int32_t FTagId = -1;  // internal id of the written tag
    float FValueAtOpen = 0;

private:
    bool CheckPassword();
    // The standard window: 420 x 315 with its frame, the client area what the frame leaves.
    void FitStandardFrame();
    void ResetPasswordLabel();
    void Fail();
    void StopWaitCursor();

    uint8_t FType = 0;
    std::string FFrame;
    QImage FFramePicture;
    QRegion FShape;
    std::optional<QPoint> FPlacedAt;
    QLabel* FRangeImage = nullptr;
    QLabel* FCommentLabel = nullptr;
    QLabel* FPasswordLabel = nullptr;
    QLineEdit* FPasswordEdit = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    QTimer FTimer;
    TClock FClock;
    int32_t FControlId = -1;
    float FReference = 0;
    uint64_t FWatchStart = 0;
    bool FWaitCursor = false;
    std::optional<CoreRecords::TTagValueEntry> FLastWrite;
};

}  // namespace ValueDlgFrame
