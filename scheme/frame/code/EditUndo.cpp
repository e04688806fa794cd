/*
 * Implements an owning log: Log stores a heap copy of each accepted record, and FreeItem deletes
 * it under its real type.
 */
#include "scheme/frame/code/EditUndo.h"

namespace EditUndo {

TRMEditUndoList::~TRMEditUndoList()
{
    FreeAll();
}

void TRMEditUndoList::FreeItem(void* item)
{
    delete static_cast<TRMEditUndoInfo*>(item);
}

bool TRMEditUndoList::Log(const TRMEditUndoInfo& info)
{
    if (Count > 0 && Info(Count - 1)->Kind == info.Kind)
        return false;
    Add(new TRMEditUndoInfo(info));
    return true;
}

}  // namespace EditUndo
