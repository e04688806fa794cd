/*
 * Enters the chart element type under its own code and passes the registry's answer back
 * unchanged.
 */
#include "scheme/tables/TrendElements.h"

#include "scheme/tables/OTrendManager.h"

namespace TrendElements {

bool Register(ElementClasses::TRegistry& registry)
{
    return registry.Register(
        ElementClasses::ClassOf<OTrendManager::TTrendChartElement>(OTrendManager::kTypeCode, "Тренд"));
}

}  // namespace TrendElements
