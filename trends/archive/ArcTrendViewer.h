#pragma once
// The chart view of the archive viewer: the archive trend window recast as a frame. It has
// the window's controls, keys and algorithms, a "Выбор" button, and takes its tags and
// range from the viewer's request builder. Around each of its requests the frame is the
// unit's receiver of archive values; values that come while no frame is the receiver are
// refused. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "trends/archive/GraphViewWindow.h"

namespace ArcTrendViewer {

class TArcTrendViewerFrame : public GraphViewWindow::TTrendViewForm {
public:
    // Set-up from the service's parameter text (title, colour, presets, tags, Y options).
    TArcTrendViewerFrame(QWidget* parent, const std::string& paramText);
    ~TArcTrendViewerFrame() override;

    // A fresh tag list and the range from the builder, then the request; always true.
    bool StartRequest(const std::vector<DBDateUtils::TTagInfo>& tags, DateTime::TDateTime start,
                      DateTime::TDateTime end);

    // "Выбор" and "Закрыть" call these when set.
    void SetNotifications(std::function<void()> onBack, std::function<void()> onClose);

protected:
    bool ArchiveRequest(const DBDateUtils::TIdArray& ids) override;
};

// The archive callback of this unit: false while no frame's request runs.
uint8_t TrendFrameArchiveCallback(DBDateUtils::TArchiveValue value);

}  // namespace ArcTrendViewer
