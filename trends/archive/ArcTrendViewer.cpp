/*
 * Runs a chart frame's archive requests by registering the frame in gReceiver for the length of
 * each call, so that the plain callback, which gets only a value, can hand it to the frame's
 * inherited Receive.
 */
#include "trends/archive/ArcTrendViewer.h"

namespace ArcTrendViewer {

namespace {

// The frame whose request runs.
TArcTrendViewerFrame* gReceiver = nullptr;

}  // namespace

uint8_t TrendFrameArchiveCallback(DBDateUtils::TArchiveValue value)
{
    if (!gReceiver)
        return 0;
    gReceiver->Receive(value);
    return 1;
}

TArcTrendViewerFrame::TArcTrendViewerFrame(QWidget* parent, const std::string& paramText)
    : TTrendViewForm(parent, paramText, TAsFrame{})
{
}

TArcTrendViewerFrame::~TArcTrendViewerFrame()
{
    // A frame destroyed during its own request must not leave a dangling receiver; another frame's
    // registration is left alone.
    if (gReceiver == this)
        gReceiver = nullptr;
}

bool TArcTrendViewerFrame::StartRequest(const std::vector<DBDateUtils::TTagInfo>& tags, DateTime::TDateTime start,
                                        DateTime::TDateTime end)
{
    LoadAndRequest(tags, start, end);
    return true;
}

void TArcTrendViewerFrame::SetNotifications(std::function<void()> onBack, std::function<void()> onClose)
{
    FOnBack = std::move(onBack);
    FOnClose = std::move(onClose);
}

bool TArcTrendViewerFrame::ArchiveRequest(const DBDateUtils::TIdArray& ids)
{
    gReceiver = this;
    const bool done =
        DBDateUtils::RequestArchiveData(Handle(), ids, TrendFrameArchiveCallback, RangeStart(), RangeEnd());
    gReceiver = nullptr;
    return done;
}

}  // namespace ArcTrendViewer
