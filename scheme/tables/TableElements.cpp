/*
 * Binds the grid element type to its type code and caption in the caller's registry.
 */
#include "scheme/tables/TableElements.h"

#include "scheme/tables/OGrids.h"

namespace TableElements {

bool Register(ElementClasses::TRegistry& registry)
{
    return registry.Register(ElementClasses::ClassOf<OGrids::TGridElement>(OGrids::kTypeCode, "Таблица"));
}

}  // namespace TableElements
