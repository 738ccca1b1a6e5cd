// The forces info file ("_forces_INFO.txt") of forces runs: its cases listed, then the hole
// force histograms of each case drawn.
#include "fuzz_scene.h"
#include "verification/win_dialog_plot.h"

#include <QComboBox>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zlFuzzScene s(1);
    zlFuzzScene::put(s.gapsTest(QStringLiteral("_forces_INFO.txt")), data, size);
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(2); // the forces info: its cases listed
    const int cases = dialog.caseBox()->count();
    for (int k = 0; k < cases; ++k) {
        dialog.onChangedCase(dialog.caseBox()->itemText(k));
        dialog.plotForceInfo(s.scene, QStringLiteral("F"), QStringLiteral("n"));
    }
    return 0;
}
