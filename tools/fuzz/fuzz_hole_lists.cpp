// The slave list of fastener sets ("__slavesList.txt", each set installed in turn) and a hole
// list ("*.slv") installed with the holes' default fasteners.
#include "fuzz_scene.h"
#include "verification/sample_cloud.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        zlFuzzScene s;
        zlFuzzScene::put(s.gapsTest(QStringLiteral("__slavesList.txt")), data, size);
        QStringList lines;
        int sets = 0;
        zlReadSlavesList(s.gapsTest(QString()), lines, sets, s.scene, false);
        for (int k = 0; k < lines.size(); ++k)
            zlInstallSlaveSet(lines, k, s.scene);
    }
    zlFuzzScene s;
    s.scene.loadFastenings(zlFuzzScene::put(s.path(QStringLiteral("holes.slv")), data, size));
    return 0;
}
