// The trial points of verification runs ("trialPointsVerifyGap.txt": points, balls and complex
// nodes taken out) read and applied to the selection of a small net.
#include "fuzz_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zlFuzzScene s;
    zlFuzzScene::put(s.gapsTest(QStringLiteral("trialPointsVerifyGap.txt")), data, size);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(s.dir.path());
    s.scene.verifyGapBounds(size % 2 ? zlSEARCH_LITERAL : zlSEARCH_INDEXED);
    QDir::setCurrent(previous);
    return 0;
}
