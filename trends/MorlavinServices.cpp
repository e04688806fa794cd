#include "trends/MorlavinServices.h"

#include "kit/extframe/ExtFrame.h"
#include "trends/Lib_Utils.h"
#include "trends/archive/ArcViewSetup.h"
#include "trends/archive/ArcViewerDialog.h"
#include "trends/archive/GraphViewSetup.h"
#include "trends/archive/GraphViewWindow.h"
#include "trends/live/ChartSettingsForm.h"
#include "trends/live/KVChartScanerForm.h"

namespace MorlavinServices {

void Register(ExtFrame::TExtLibrary& library)
{
    library.SetRunner(Lib_Utils::kTrendService, GraphViewWindow::ShowTrendViewForm,
                      GraphViewSetup::ShowTrendViewSetupDialog);
    library.SetRunner(Lib_Utils::kArchiveViewerService, ArcViewerDialog::ShowArcViewerWindow,
                      ArcViewSetup::ShowArcViewSetupDialog);
    library.SetRunner(Lib_Utils::kLiveTrendService, KVChartScanerForm::ShowChartScaner,
                      ChartSettingsForm::ShowChartSettings);
}

}  // namespace MorlavinServices
