/*
 * Chooses on each draw between painting the board, erasing it and leaving it untouched, from the
 * display state, the blink phase and design mode.
 */
#include "scheme/display/picture/BoardElement.h"

#include "scheme/frame/model/ColorIndex.h"

namespace BoardElement {

void TBoardElement::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    // Read anew on each draw, so the swap below works on a fresh state.
    FState = GetDisplayState();
    const uint8_t kind = FState.Kind;
    if (kind == Element::dkBlinking && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    if (Design() || kind == Element::dkNormal || kind == Element::dkBlinking) {
        DrawBoard(canvas);
        if ((Selected() && FInfo.Grabbed == 0) || MultiSelected())
            DrawGrips(canvas, true);
    } else if (kind == Element::dkHidden || (kind == Element::dkHiddenBlinking && FBlinkPhase)) {
        EraseBackground(canvas);
    } else if (kind == Element::dkHiddenBlinking) {
        DrawBoard(canvas);
    }
}

}  // namespace BoardElement
