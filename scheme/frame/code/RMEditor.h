#pragma once
// The code line editor: the viewer with typing, deleting, line breaks, cutting, pasting
// and dragging of the selection. Property dialogs fill it with SetText, SetKeyWords and
// SetRemarks, may insert a chosen name with InsertText and read the text back with
// GetTextSize and GetText.
#include <QCursor>

#include <cstdint>
#include <functional>
#include <string>

#include "scheme/frame/code/EditUndo.h"
#include "scheme/frame/code/RMViewer.h"

namespace RMEditor {

class TRMLineEditor : public RMViewer::TRMTextViewer {
public:
    explicit TRMLineEditor(QWidget* parent = nullptr);
    ~TRMLineEditor() override;

    // Fired by every edit.
    std::function<void(TRMLineEditor*)> OnChange;
    // Fired with true when the undo log gets its first record.
    std::function<void(TRMLineEditor*, bool)> OnChangeUndoCount;

    // Set by every edit; nothing here clears it.
    bool Modified() const { return FModified; }
    const EditUndo::TRMEditUndoList& UndoList() const { return FUndo; }
    bool Dragging() const { return FDragging; }

    // Inserts a UTF-8 text (lines cut at CR LF) at the caret. select: the inserted text
    // becomes the selection; keepCaret off: the caret goes to just after the text.
    void InsertText(const char* text, bool keepCaret, bool select);
    // The lines without trailing spaces joined by CR LF, as UTF-8: the size a buffer needs
    // (one byte more than the text), and the text into a buffer of that size. GetText gives
    // false, with what fitted, when a line does not fit.
    int32_t GetTextSize() const;
    bool GetText(char* buffer, int32_t size) const;

    // The cut and paste commands (paste keeps what the clipboard holds selected).
    void Cut() override;
    void Paste() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p, bool dbl) override;
    void MouseUp(Qt::MouseButton button, QPoint p) override;
    // Enter and Tab are the editor's, never the dialog's.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void SetModified();
    void LogUndo(EditUndo::TUndoKind kind, const std::string& text = {});
    // Removes the selection as an edit; false when read-only or without a selection.
    bool DeleteSelectionEdit();
    void InsertBytes(const std::string& cp1251, bool keepCaret, bool select);
    void TypeChar(unsigned char c);
    // A mouse press leaves an empty selection at the caret; Backspace and Delete treat it
    // as none, so the key is not spent on removing nothing. False for a real selection.
    bool DropEmptySelection();
    void Backspace();
    void Enter();
    void DeleteAtCaret();
    // Appends the next line to this one and removes it; false (nothing changed) when the
    // joined line would not fit.
    bool JoinWithNext(int32_t line);
    void DropSelection();

    EditUndo::TRMEditUndoList FUndo{-1};
    bool FModified = false;
    bool FDragging = false;
    QCursor FSavedCursor;
};

}  // namespace RMEditor
