// Gap parameter lists (pairs of correlation length and amplitude, then the number of tests),
// split at line feeds alone and at carriage returns too.
#include "verification/gap_generation.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    zlReadGapParameterList(bytes, false);
    zlReadGapParameterList(bytes, true);
    return 0;
}
