#pragma once
// Palvesto.Ext: the extension library of the value dialogs (analog, discrete, logical)
// and the signal generator. Its eleven exports come from the kit's extension frame over
// Library(); the generator's panel lives from a run-mode init to the free.
#include "kit/extframe/ExtFrame.h"
#include "tagtools/palvesto/SignalsProcess.h"

namespace Palvesto {

ExtFrame::TExtLibrary& Library();
// The generator panel; nullptr while the library is not initialised in run mode.
SignalsProcess::TSignalGeneratorPanel* GeneratorPanel();

}  // namespace Palvesto
