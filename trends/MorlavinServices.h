#pragma once
// Puts the run and settings functions of Morlavin's three services into the library.
namespace ExtFrame {
class TExtLibrary;
}

namespace MorlavinServices {

void Register(ExtFrame::TExtLibrary& library);

}  // namespace MorlavinServices
