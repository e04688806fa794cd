#include "scheme/tables/TableElements.h"

#include <memory>

#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tables/OGrids.h"

namespace TableElements {

void RegisterTableElements()
{
    GDBPanel::RegisterElementClass(OGrids::kTypeCode, [](QWidget* owner, const Element::TElementCreateInfo& info) {
        return std::make_unique<OGrids::TGridElement>(owner, info);
    });
}

}  // namespace TableElements
