// The verification results record ("results_data.txt"): count, sums and the class histogram.
#include "fuzz_scene.h"
#include "verification/verify_statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zlFuzzScene s(1);
    zlVerifyResults results;
    QDir().mkpath(results.folder);
    zlFuzzScene::put(results.resultsFile, data, size);
    results.read();
    return 0;
}
