/*
 * Edits a bitmap counter's block, frame strip, value table and tags. The strip editor holds the
 * working strip, count and table; Collect takes the count and transparency from it, and
 * ExecuteBitmapCounterDialog reads the strip and table from it directly after a confirmed run.
 */
#include "scheme/display/picture/CntParam.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace CntParam {

TCntBitmapParamDlg::TCntBitmapParamDlg(QWidget* owner, const OCntBmp::TBitmapCounterParams& params,
                                       const Bitmap::TBitmap* strip, const ColorIndex::TElementStateList& table,
                                       const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags), Params(params)
{
    // Corrected before the strip editor is built, because the editor receives this count.
    if (Params.Count < 0)
        Params.Count = 0;
    QVBoxLayout* frames = AddPage("Элементы");
    QVBoxLayout* list = AddGroup(frames, " Список элементов ");
    Strip = new StripEdit::TStripEditor(list->parentWidget(), strip, Params.Count, Params.Transparent != 0, table);
    list->addWidget(Strip);
    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, "Имя переменной:");
    tag->addStretch();
    AddHelpButton(PropertyDialog::THelp::Left);
}

bool TCntBitmapParamDlg::Collect()
{
    Params.Count = Strip->Count;
    Params.Transparent = Strip->TransparentCheck->isChecked() ? 1 : 0;
    return true;
}

bool ExecuteBitmapCounterDialog(QWidget* owner, OCntBmp::TBitmapCounterParams& params, BmpStrip::TSchemePicture& strip,
                                Stream::TStream* source, ColorIndex::TElementStateList& table,
                                VarBase::TBaseVarList* tags)
{
    const Bitmap::TBitmap* current = strip.Fetch(source);
    TCntBitmapParamDlg dialog(owner, params, current, table, tags);
    strip.Release();
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    // An empty strip is not stored: the caller keeps its earlier one, while the block, table and
    // tags are still replaced.
    if (!dialog.Strip->Strip.Empty())
        strip.SetPicture(std::make_unique<Bitmap::TBitmap>(dialog.Strip->Strip));
    // AppendFrom adds to what is there, so the old rows go first.
    table.FreeAll();
    table.AppendFrom(dialog.Strip->Table);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace CntParam
