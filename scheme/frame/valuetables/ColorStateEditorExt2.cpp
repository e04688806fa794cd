/*
 * Specialises the ClEdtExt table editor by giving it the fourteen-kind row dialog and switching on
 * the gradient names in the grid; running and copying back go through RunColorEditor unchanged.
 */
#include "scheme/frame/valuetables/ColorStateEditorExt2.h"

#include "scheme/frame/valuetables/ColorStateItemExt2.h"

namespace ColorStateEditorExt2 {

TValueToColorExt2Editor::TValueToColorExt2Editor(QWidget* owner, const ColorIndex::TColorIndexList* table)
    : ClEdtExt::TColorToIndexEditorExt(
          owner, table,
          [](QWidget* o, ColorIndex::TColorIndexEntry& row) {
              return ColorStateItemExt2::ExecuteStateEditorExt2Dialog(o, row);
          },
          true)
{
}

bool ExecuteColorStateEditor(QWidget* owner, ColorIndex::TColorIndexList* table)
{
    TValueToColorExt2Editor editor(owner, table);
    return ClEdtExt::RunColorEditor(editor, table);
}

}  // namespace ColorStateEditorExt2
