#pragma once
// The line editor's undo log: one record at the start of each run of edits of one kind,
// holding the view, the selection and the caret line as they were.
#include <cstdint>
#include <string>

#include "foundation/TArray.h"
#include "scheme/frame/code/RMSelctn.h"

namespace EditUndo {

enum TUndoKind : uint8_t {
    ukCaretMove = 0,
    ukTyping = 1,
    ukDeleteSelection = 2,
    ukLineBreak = 3,
    ukInsertText = 4,
};

struct TRMEditUndoInfo {
    TUndoKind Kind = ukCaretMove;
    int32_t TopLine = 0;
    int32_t CaretCol = 0;
    int32_t CaretRow = 0;
    // -1 without a selection.
    int32_t SelStartLine = -1;
    int32_t SelStartCol = -1;
    int32_t SelEndLine = -1;
    int32_t SelEndCol = -1;
    RMSelctn::TViewPos SavedView;
    std::string Line;  // the caret line, code page 1251, at most 255 characters
    std::string Text;  // the deleted text of a selection deletion, else empty
};

class TRMEditUndoList : public TArray::TBaseArray {
public:
    // The limit is kept as given; the log does not enforce it.
    explicit TRMEditUndoList(int32_t limit = -1) : FLimit(limit) {}
    ~TRMEditUndoList() override;

    void FreeItem(void* item) override;

    // Appends a copy of the record unless the last record has the same kind; true when
    // added.
    bool Log(const TRMEditUndoInfo& info);
    const TRMEditUndoInfo* Info(int32_t index) const { return static_cast<TRMEditUndoInfo*>(GetItem(index)); }
    int32_t Limit() const { return FLimit; }

private:
    int32_t FLimit;
};

}  // namespace EditUndo
