#pragma once
// The extended value-to-colour table editor: the editor of ClEdtExt with the row dialog
// that offers all fourteen kinds, gradient fills included.
#include "scheme/frame/valuetables/ClEdtExt.h"

namespace ColorStateEditorExt2 {

class TValueToColorExt2Editor : public ClEdtExt::TColorToIndexEditorExt {
public:
    TValueToColorExt2Editor(QWidget* owner, const ColorIndex::TColorIndexList* table);
};

// Runs the editor on a copy of table; on OK ("Да") and a table given, the table receives
// the working rows in place of its own. True exactly when the editor closed with OK.
bool ExecuteColorStateEditor(QWidget* owner, ColorIndex::TColorIndexList* table);

}  // namespace ColorStateEditorExt2
