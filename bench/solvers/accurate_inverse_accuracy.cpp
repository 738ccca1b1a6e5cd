// Reads an n x n matrix (int32 n, then n * n little-endian doubles, row-major) and writes its
// accurate inverse R0, R1 and the LAPACK dgetrf + dgetri inverse to three files in the same form.
// Usage: accurate_inverse_accuracy <matrix> <R0 file> <R1 file> <LAPACK file>
#include "solvers/accurate_inverse.h"

#include <lapacke.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

bool writeMatrix(const char* name, std::int32_t n, const std::vector<double>& values)
{
    std::FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(&n, sizeof n, 1, f) == 1 &&
                    std::fwrite(values.data(), sizeof(double), values.size(), f) == values.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s matrix R0 R1 lapack\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    std::int32_t n = 0;
    if (!f || std::fread(&n, sizeof n, 1, f) != 1 || n <= 0 || n > 4000) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<double> a(std::size_t(n) * n);
    const bool complete = std::fread(a.data(), sizeof(double), a.size(), f) == a.size();
    std::fclose(f);
    if (!complete) {
        std::fprintf(stderr, "short matrix file %s\n", argv[1]);
        return 1;
    }

    std::vector<double> r0(a.size()), r1(a.size());
    const int code = zlInvertAccurateValues(n, a.data(), r0.data(), r1.data(), nullptr);
    std::vector<double> x = a;
    std::vector<lapack_int> pivots(n);
    lapack_int info = LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, x.data(), n, pivots.data());
    if (info == 0)
        info = LAPACKE_dgetri(LAPACK_ROW_MAJOR, n, x.data(), n, pivots.data());
    if (code != 0 || info != 0) {
        std::fprintf(stderr, "inversion failed: accurate %d, LAPACK %d\n", code, int(info));
        return 1;
    }
    return writeMatrix(argv[2], n, r0) && writeMatrix(argv[3], n, r1) && writeMatrix(argv[4], n, x) ? 0 : 1;
}
