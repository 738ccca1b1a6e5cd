// Gap sample files: the full form (every pair of every complex node) read as a list and into the
// scene, and the compact form over the complete complex nodes.
#include "fuzz_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zlFuzzScene s;
    const QString path = zlFuzzScene::put(s.path(QStringLiteral("sample.bin")), data, size);
    s.scene.gapSampleList(path);
    s.scene.readGapFile(path, false);
    s.scene.loadStatisticFromBin(path, 0);
    return 0;
}
