#include "scheme/controls/ControlKit.h"
#include "core/HostUi.h"

#include <algorithm>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/format/DateTime.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/DtaEdit.h"

namespace ControlKit {

void Now(const LocalClock::TClock& clock, int32_t& time, int32_t& date)
{
    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(clock.LocalTime());
    time = now.Time;
    date = now.Date;
}

int64_t Remaining(Stream::TStream* stream)
{
    return std::max<int64_t>(0, stream->Size() - stream->Position());
}

bool LoadBitmapFile(QWidget* owner, const char* title, const char* filter, Bitmap::TBitmap& picture)
{
    DialogKit::TFilePick pick;
    pick.Title = QString::fromUtf8(title);
    pick.Filter = QString::fromUtf8(filter);
    pick.QtDialog = true;
    const std::string file = DialogKit::PickFile(owner, pick);
    if (file.empty())
        return false;
    picture = Bitmap::TBitmap();
    try {
        picture.LoadFromFile(file);
    } catch (const std::exception& e) {
        picture = Bitmap::TBitmap();
        ErrorMessageExt(DtaEdit::OwnerWindow(owner), Cp1251::FromUtf8("Ошибка").c_str(),
                        Cp1251::FromUtf8(file + ": " + e.what()).c_str(), 0);
    }
    return true;
}

}  // namespace ControlKit
