#include "scheme/controls/ControlKit.h"
#include "core/HostUi.h"

#include <QFileDialog>

#include <algorithm>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/DateTime.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/time/LocalClock.h"

namespace ControlKit {

void Now(int32_t& time, int32_t& date)
{
    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(LocalClock::GetLocalTime());
    time = now.Time;
    date = now.Date;
}

int64_t Remaining(Stream::TStream* stream)
{
    return std::max<int64_t>(0, stream->Size() - stream->Position());
}

bool LoadBitmapFile(QWidget* owner, const char* title, const char* filter, Bitmap::TBitmap& picture)
{
    if (!HostUi::Ui().MayShowWindows())
        return false;
    QFileDialog dialog(owner, QString::fromUtf8(title), QString(), QString::fromUtf8(filter));
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    const QString file = dialog.selectedFiles().value(0);
    if (file.isEmpty())
        return false;
    picture = Bitmap::TBitmap();
    try {
        picture.LoadFromFile(file.toStdString());
    } catch (const std::exception& e) {
        picture = Bitmap::TBitmap();
        ErrorMessageExt(0, Cp1251::FromUtf8("Ошибка").c_str(),
                        Cp1251::FromUtf8(file.toStdString() + ": " + e.what()).c_str(), 0);
    }
    return true;
}

}  // namespace ControlKit
