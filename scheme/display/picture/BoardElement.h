#pragma once
// Boards (the clock, the bitmap table): elements that show one composed board and follow
// their display state. Normal and blinking boards are drawn (blinking ones with their
// colours swapped in the second phase), hidden ones erased, and hidden-blinking ones
// alternate between the two; in the scheme editor a board is always drawn, with its grips
// while selected.
#include "platform/canvas/Canvas.h"
#include "scheme/frame/elements/Element.h"

namespace BoardElement {

class TBoardElement : public Element::TElement {
public:
    using Element::TElement::TElement;

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    // The board itself in the current state's colours.
    virtual void DrawBoard(Canvas::TCanvas& canvas) = 0;
};

}  // namespace BoardElement
