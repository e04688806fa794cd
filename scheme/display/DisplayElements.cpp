#include "scheme/display/DisplayElements.h"

#include "scheme/display/MTrends.h"
#include "scheme/display/O3DGauge.h"
#include "scheme/display/OAnimate.h"
#include "scheme/display/OArrow.h"
#include "scheme/display/OBitBtn.h"
#include "scheme/display/OBitmapRotate.h"
#include "scheme/display/OBmpTbl.h"
#include "scheme/display/OCntBmp.h"
#include "scheme/display/ODate.h"
#include "scheme/display/OEllips.h"
#include "scheme/display/OGauge.h"
#include "scheme/display/OHotSpot.h"
#include "scheme/display/OL_Scale.h"
#include "scheme/display/OLine.h"
#include "scheme/display/OLines.h"
#include "scheme/display/OMsgCtrl.h"
#include "scheme/display/OPipe.h"
#include "scheme/display/OText.h"
#include "scheme/display/OVirtualScreen.h"

namespace DisplayElements {

bool Register(ElementClasses::TRegistry& registry)
{
    using ElementClasses::ClassOf;
    bool all = true;
    all &= registry.Register(ClassOf<OLine::TLine>(OLine::kTypeCode, "Линия"));
    all &= registry.Register(ClassOf<OGauge::TSimpleGauge>(OGauge::kTypeCode, "Простой индикатор"));
    all &= registry.Register(ClassOf<OText::TTextLabel>(OText::kTypeCode, "Текстовая метка"));
    all &= registry.Register(ClassOf<OArrow::TArrowElement>(OArrow::kTypeCode, "Стрелочный прибор"));
    all &= registry.Register(ClassOf<OL_Scale::TLinearScale>(OL_Scale::kTypeCode, "Линейная шкала"));
    all &= registry.Register(ClassOf<O3DGauge::T3DGauge>(O3DGauge::kTypeCode, "3D-гистограмма"));
    all &= registry.Register(ClassOf<OEllips::TShapes>(OEllips::kTypeCode, "Фигура"));
    all &= registry.Register(ClassOf<OLines::TLineList>(OLines::kTypeCode, "Полилиния"));
    all &= registry.Register(ClassOf<OCntBmp::TBitmapCounter>(OCntBmp::kTypeCode, "Набор картинок"));
    all &= registry.Register(ClassOf<ODate::TClockTable>(ODate::kTypeCode, "Табло даты и времени"));
    all &= registry.Register(ClassOf<OMsgCtrl::TMsgTable>(OMsgCtrl::kTypeCode, "Табло сообщений"));
    all &= registry.Register(ClassOf<OHotSpot::THotSpot>(OHotSpot::kTypeCode, "Точка заливки"));
    all &= registry.Register(ClassOf<OBitmapRotate::TBitmapRotate>(OBitmapRotate::kTypeCode, "Вращающаяся картинка"));
    all &= registry.Register(ClassOf<OBitBtn::TButtonElement>(OBitBtn::kTypeCode, "Кнопка"));
    all &= registry.Register(ClassOf<OBmpTbl::TBitmapWithLable>(OBmpTbl::kTypeCode, "Табло с подложкой"));
    all &= registry.Register(ClassOf<OPipe::TPipe>(OPipe::kTypeCode, "Трубопровод"));
    all &= registry.Register(ClassOf<MTrends::TMicroTrend>(MTrends::kTypeCode, "Микро-тренд"));
    all &= registry.Register(ClassOf<OAnimate::TAnimationElement>(OAnimate::kTypeCode, "Анимация"));
    all &= registry.Register(
        ClassOf<OVirtualScreen::TVirtualScreenElement>(OVirtualScreen::kTypeCode, "Виртуальный экран"));
    return all;
}

}  // namespace DisplayElements
