/*
 * Ties each service index to the window it opens and the dialog that edits its settings. The
 * OwnerWindow adapters turn the form functions into the callbacks that SetRunner stores.
 */
#include "trends/MorlavinServices.h"

#include "kit/dialogs/OwnerWindow.h"
#include "kit/extframe/ExtFrame.h"
#include "trends/Lib_Utils.h"
#include "trends/archive/ArcViewSetup.h"
#include "trends/archive/ArcViewerDialog.h"
#include "trends/archive/GraphViewSetup.h"
#include "trends/archive/GraphViewWindow.h"
#include "trends/live/ChartSettingsForm.h"
#include "trends/live/KVChartScanerForm.h"

namespace MorlavinServices {

// Runs while Lib_Utils::Library() is still initialising its statics, so work on the reference
// passed in: calling Library() from here would re-enter that initialisation.
void Register(ExtFrame::TExtLibrary& library)
{
    // Each window opens over the widget the host's owner handle stands for.
    library.SetRunner(Lib_Utils::kTrendService, OwnerWindow::Run(GraphViewWindow::ShowTrendViewForm),
                      OwnerWindow::Setting(GraphViewSetup::ShowTrendViewSetupDialog));
    library.SetRunner(Lib_Utils::kArchiveViewerService, OwnerWindow::Run(ArcViewerDialog::ShowArcViewerWindow),
                      OwnerWindow::Setting(ArcViewSetup::ShowArcViewSetupDialog));
    library.SetRunner(Lib_Utils::kLiveTrendService, OwnerWindow::Run(KVChartScanerForm::ShowChartScaner),
                      OwnerWindow::Setting(ChartSettingsForm::ShowChartSettings));
}

}  // namespace MorlavinServices
