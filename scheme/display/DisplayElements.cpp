/*
 * Fills a registry with the display element classes. Register is the only entry point: each of its
 * lines ties a C++ class to the type code from that class's own header and to a Russian caption,
 * and hands the result to the registry the caller passes in. The function keeps no state of its
 * own, and the registry alone decides whether a code is still free. The answers are folded into
 * one flag, so the caller learns that something clashed but not which class it was.
 */
#include "scheme/display/DisplayElements.h"

#include "scheme/display/flow/MTrends.h"
#include "scheme/display/flow/OAnimate.h"
#include "scheme/display/flow/OPipe.h"
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/display/line/O3DGauge.h"
#include "scheme/display/line/OArrow.h"
#include "scheme/display/line/OEllips.h"
#include "scheme/display/line/OGauge.h"
#include "scheme/display/line/OL_Scale.h"
#include "scheme/display/line/OLine.h"
#include "scheme/display/line/OLines.h"
#include "scheme/display/line/OText.h"
#include "scheme/display/picture/OBitBtn.h"
#include "scheme/display/picture/OBitmapRotate.h"
#include "scheme/display/picture/OBmpTbl.h"
#include "scheme/display/picture/OCntBmp.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/OHotSpot.h"
#include "scheme/display/picture/OMsgCtrl.h"

namespace DisplayElements {

bool Register(ElementClasses::TRegistry& registry)
{
    using ElementClasses::ClassOf;
    // Collected with &= and not &&, which would skip the remaining calls after the first failure.
    // This way a clash on one code still leaves the other classes registered.
    bool all = true;
    // A type code has to be unique in the whole registry, including classes that were registered
    // before this call.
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
    // False does not undo anything: the classes accepted so far stay in the registry.
    return all;
}

}  // namespace DisplayElements
