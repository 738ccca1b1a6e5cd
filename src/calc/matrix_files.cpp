// Rigidity and flexibility matrix files: layouts, length checks and status codes.
#include "calc/matrix_files.h"

#include "foundation/binary_stream.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/cache_files.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "solvers/dense_matrix.h"
#include "solvers/solve_checks.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <unistd.h>

namespace
{

// Reads count doubles from byte pos of the file fd into out, shared out between the threads in
// pieces of about a megabyte, so that the pages of a large block are first written by the threads
// that read it; false on a short read. With a digest (of a file read from its start), each piece
// is hashed by its thread as soon as it is read. notFinite, where given, gets the index of the
// first value that is infinite or not a number, or -1: each piece is looked over by its thread
// while it is at hand, not in a pass of its own over the block.
bool readDoublesAt(int fd, int64_t pos, double* out, int64_t count, int64_t* notFinite, zlCacheDigest* digest)
{
    constexpr int64_t piece = zlCachePieceBytes / 8;
    const int64_t pieces = (count + piece - 1) / piece;
    bool ok = true;
    int64_t firstBad = count;
#pragma omp parallel for schedule(dynamic, 1) if (pieces > 1) reduction(min : firstBad)
    for (int64_t k = 0; k < pieces; ++k) {
        char* bytes = reinterpret_cast<char*>(out + k * piece);
        const int64_t length = std::min(piece, count - k * piece);
        int64_t want = length * 8;
        int64_t at = pos + k * piece * 8;
        while (want > 0) {
            const ssize_t got = pread(fd, bytes, static_cast<std::size_t>(want), static_cast<off_t>(at));
            if (got <= 0) {
#pragma omp atomic write
                ok = false;
                break;
            }
            bytes += got;
            at += got;
            want -= got;
        }
        if (want != 0)
            continue;
        if (digest) {
            const auto* start = reinterpret_cast<const char*>(out + k * piece);
            digest->hashPiece(k,
                              {{digest->pieceBegin(k), digest->pieceEnd(k) - digest->pieceBegin(k), start}});
        }
#if Q_BYTE_ORDER != Q_BIG_ENDIAN
        if (!notFinite)
            continue;
        // Looked over while the piece is at hand, not in a pass of its own over the whole block.
        const long long bad = zlFirstNonFinite(out + k * piece, static_cast<std::size_t>(length));
        if (bad >= 0)
            firstBad = std::min<int64_t>(firstBad, k * piece + bad);
#endif
    }
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    if (ok) {
        zlDecodeDoubles(reinterpret_cast<const char*>(out), out, static_cast<std::size_t>(count));
        const long long bad = notFinite ? zlFirstNonFinite(out, static_cast<std::size_t>(count)) : -1;
        if (bad >= 0)
            firstBad = bad;
    }
#endif
    if (notFinite)
        *notFinite = firstBad < count ? firstBad : -1;
    return ok;
}

// Registers the file that failed with the reason in words, for the message that names it.
int failure(const QString& name, int code, const QString& why)
{
    zlSetErrorFileName(name);
    zlSetErrorReason(why);
    return code;
}

// Format 3, registered with its reason, when the order n is not positive, needs more values than
// the file holds (n ≤ held / n keeps n^2 from overflowing), or does not fit the net's maxOrder.
// held counts the values of a binary file, the bytes of a text file (a value at least a byte).
int orderFailure(const QString& name, int64_t n, int64_t held, bool text, int64_t maxOrder)
{
    if (n <= 0)
        return failure(name, zlMatrixFileFormat, QStringLiteral("its order %1 is not positive").arg(n));
    if (n > held / n) {
        // The largest order whose square an int64_t holds.
        constexpr int64_t kSquareMax = 3037000499;
        const QString count = n <= kSquareMax ? QString::number(n * n) : QStringLiteral("more than 2^63");
        const QString form =
            text ? QStringLiteral("its %1 bytes cannot hold the %2 values of a block of order %3")
                 : QStringLiteral("it holds %1 values, fewer than the %2 of a block of order %3");
        return failure(name, zlMatrixFileFormat, form.arg(std::max<int64_t>(held, 0)).arg(count).arg(n));
    }
    if (n > maxOrder)
        return failure(name, zlMatrixFileFormat,
                       QStringLiteral("its order %1 does not fit the net: %2 unknowns are left for it")
                           .arg(n)
                           .arg(maxOrder));
    return zlMatrixFileOk;
}

int32_t decodeInt(const char* bytes)
{
    return qFromLittleEndian<qint32>(bytes);
}

int readBinaryBlock(const zlInputTarget& input, bool net3D, int64_t maxOrder,
                    std::unique_ptr<zlDenseMatrix>& block, int& kind)
{
    const QString& name = input.path();
    QFile file;
    QString why;
    if (!zlOpenInputFile(file, input, QIODevice::ReadOnly | QIODevice::Unbuffered, &why))
        return failure(name, zlMatrixFileCannotOpen, why);
    zlProgressScope progress;
    char header[8];
    if (file.read(header, 8) != 8)
        return failure(name, zlMatrixFileFormat, QStringLiteral("it is shorter than its header of 8 bytes"));
    const int64_t n = zlRigidityOrder(decodeInt(header), decodeInt(header + 4), net3D);
    // The file must hold every value before anything is allocated (n ≤ held / n keeps n^2 from
    // overflowing), and the order fit the net.
    const int64_t held = (file.size() - 8) / 8;
    const int order = orderFailure(name, n, held, false, maxOrder);
    if (order != zlMatrixFileOk)
        return order;
    block = std::make_unique<zlDenseMatrix>(static_cast<int>(n), static_cast<int>(n));
    double* values = block->values.data();
    zlAskHugePages(values, values + n * n);
    // Groups of rows of about 16 MB, each read by all threads, with one progress report per row.
    const int64_t rowsPerRead = std::max<int64_t>(1, (int64_t(16) << 20) / (8 * n));
    for (int64_t r = 0; r < n; r += rowsPerRead) {
        const int64_t rows = std::min(rowsPerRead, n - r);
        // No value that is not finite goes into a problem.
        int64_t bad = -1;
        if (!readDoublesAt(file.handle(), 8 + r * n * 8, values + r * n, rows * n, &bad, nullptr)) {
            block.reset();
            return failure(name, zlMatrixFileFormat, QStringLiteral("its values cannot be read"));
        }
        if (bad >= 0) {
            const int64_t at = r * n + bad;
            const double value = values[at];
            block.reset();
            return failure(
                name, zlMatrixFileFormat,
                QStringLiteral("the value at row %1, column %2 (byte %3) is %4, not a finite number")
                    .arg(at / n + 1)
                    .arg(at % n + 1)
                    .arg(8 + at * 8)
                    .arg(value));
        }
        for (int64_t k = r; k < r + rows; ++k)
            progress.set(static_cast<int>(k * 255 / n));
    }
    char word[4];
    if (file.seek(8 + n * n * 8) && file.read(word, 4) == 4)
        kind = decodeInt(word);
    return zlMatrixFileOk;
}

// Splits a header line at "=", ",", line ends and blanks, empty parts dropped.
QStringList headerTokens(const QString& line)
{
    static const QRegularExpression separators(QStringLiteral("[=,\n\r, ]"));
    return line.split(separators, Qt::SkipEmptyParts);
}

int readTextBlock(const zlInputTarget& input, int64_t maxOrder, std::unique_ptr<zlDenseMatrix>& block,
                  int& kind)
{
    const QString& name = input.path();
    QFile file;
    QString why;
    if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, &why))
        return failure(name, zlMatrixFileCannotOpen, why);
    zlProgressScope progress;
    QTextStream in(&file);
    in.setCodec("ISO-8859-1");
    constexpr qint64 lineLimit = 512;

    const QString first = in.readLine(lineLimit);
    const QStringList nodeTokens = headerTokens(first);
    if ((!first.contains(QLatin1String("NumNodes")) && !first.contains(QLatin1String("numNodes"))) ||
        nodeTokens.size() != 2)
        return failure(name, zlMatrixFileFormat,
                       QStringLiteral("its first line is no node count (\"NumNodes = N\")"));
    // Every number is checked; a refusal names the line and the field.
    zlTextFields fields(name, QByteArray());
    int nodeCount = 0;
    if (!fields.toInt(nodeTokens[1], 1, "NumNodes", nodeCount, 0))
        return failure(name, zlMatrixFileFormat, fields.why());
    const int64_t nodes = nodeCount;
    int64_t dofs = 1;
    const QString second = in.readLine(lineLimit);
    qint64 lineNumber = 2;
    if (second.contains(QLatin1String("numDOF"))) {
        const QStringList dofTokens = headerTokens(second);
        int dofCount = 1;
        if (dofTokens.size() == 2 && !fields.toInt(dofTokens[1], 2, "numDOF", dofCount, 0))
            return failure(name, zlMatrixFileFormat, fields.why());
        dofs = dofCount;
    }
    // Every value takes a line of its own, so a file cannot hold more values than bytes; an
    // order beyond that is a broken header, not a block to allocate.
    const int64_t n = nodes * dofs;
    const int order = orderFailure(name, n, file.size(), true, maxOrder);
    if (order != zlMatrixFileOk)
        return order;
    block = std::make_unique<zlDenseMatrix>(static_cast<int>(n), static_cast<int>(n));

    int64_t r = 0;
    int64_t c = 0;
    int64_t reportedRow = -1;
    QString line;
    int64_t read = 0;
    while (in.readLineInto(&line, lineLimit)) {
        ++lineNumber;
        const QString value = line.trimmed();
        if (value.isEmpty() || value == QLatin1String("Matrix"))
            continue;
        if (value == QLatin1String("Matrix Free")) {
            kind = zlBLOCK_FREE;
            continue;
        }
        if (value == QLatin1String("Matrix Rigid")) {
            kind = zlBLOCK_RIGID;
            continue;
        }
        if (c == n && r < n - 1) {
            c = 0;
            ++r;
        }
        if (c == n)
            continue; // values past the last entry are ignored
        double number = 0.0;
        if (!fields.toDouble(value, lineNumber, "value", number)) {
            block.reset();
            return failure(name, zlMatrixFileFormat, fields.why());
        }
        block->values[static_cast<std::size_t>(r * n + c)] = number;
        ++read;
        ++c;
        if (r != reportedRow) {
            progress.set(static_cast<int>(r * 255 / n));
            reportedRow = r;
        }
    }
    // A last line without its line end is whole once the order's values are read (a cut inside
    // the last value cannot be told); before that the file ends inside it, cut: a cut value is no
    // value, and missing values are no zeros.
    char last = '\n';
    if (file.size() > 0 && (!file.seek(file.size() - 1) || !file.getChar(&last)))
        last = '\0';
    if (last != '\n' && last != '\r' && read < n * n) {
        fields.refuseLine(lineNumber, QStringLiteral("it has no line end: the file ends inside it"));
        block.reset();
        return failure(name, zlMatrixFileFormat, fields.why());
    }
    if (read < n * n) {
        block.reset();
        return failure(
            name, zlMatrixFileFormat,
            QStringLiteral("it holds %1 of the %2 values of its order %3").arg(read).arg(n * n).arg(n));
    }
    return zlMatrixFileOk;
}

} // namespace

bool zlIsBinaryMatrixName(const QString& name)
{
    return name.contains(QLatin1String(".bnr"));
}

int64_t zlRigidityOrder(int32_t a, int32_t b, bool net3D)
{
    if (!net3D)
        return a;
    return b == 3 ? 3 * int64_t(a) : int64_t(b);
}

int zlReadRigidityBlock(const zlInputTarget& file, bool net3D, std::unique_ptr<zlDenseMatrix>& block,
                        int& kind, int64_t maxOrder)
{
    block.reset();
    kind = zlBLOCK_PLAIN;
    const int code = zlIsBinaryMatrixName(file.path()) ? readBinaryBlock(file, net3D, maxOrder, block, kind)
                                                       : readTextBlock(file, maxOrder, block, kind);
    if (code != zlMatrixFileOk)
        block.reset();
    return code;
}

namespace
{

// Reads an n x n flexibility block, reached as its target says: the file of the open (no cache)
// holds a header value before the values, the cache the values alone (read as a cache found in its folder:
// one of another length is removed). The block keeps its values unless the whole read succeeds.
bool readFlexibility(const zlInputTarget& input, const zlFileTarget* cache, int n, zlDenseMatrix& block)
{
    const bool withHeader = !cache;
    if (input.path().isEmpty() || n <= 0)
        return false;
    const int64_t count = int64_t(n) * n;
    if (block.values.size() != static_cast<std::size_t>(count))
        return false;
    QFile file;
    if (withHeader ? !zlOpenInputFile(file, input, QIODevice::ReadOnly | QIODevice::Unbuffered, nullptr)
                   : !zlOpenCacheFile(file, *cache, 8 * count, 8 * count))
        return false;
    // A file of another order (a 1D file listed beside 3D rigidity blocks) is no refusal: its block
    // is found by inversion of the rigidity, as the log says; nothing is registered.
    if (withHeader && file.size() / 8 != count + 1)
        return false;
    // A cache is checked against the record of its write, each piece hashed as it is read.
    std::unique_ptr<zlCacheCheck> check;
    zlCacheDigest found(8 * count);
    if (!withHeader) {
        check = std::make_unique<zlCacheCheck>(*cache, file.handle());
        if (!check->valid())
            return false;
    }
    // Fresh storage, which the read fills whole.
    zlMatrixValues values(static_cast<std::size_t>(count));
    zlAskHugePages(values.data(), values.data() + count);
    // A block holding a value that is not finite is none: it is made again by inversion. Its values
    // are looked over as they are read (and a cache's hashed): the solves take them as finite.
    int64_t bad = -1;
    if (!readDoublesAt(file.handle(), withHeader ? 8 : 0, values.data(), count, &bad,
                       check ? &found : nullptr))
        return false;
    // A cache holding such a value is made again: one whose bytes differ from its record's is
    // dropped by the check with the line that says so; one that holds the value as written is
    // dropped with a line of its own. A file of the open is refused.
    if (bad >= 0 && !withHeader) {
        if (check->confirm(found))
            zlDropCacheFile(*cache,
                            QStringLiteral("holds a value that is not finite (byte %1)").arg(8 * bad));
        return false;
    }
    if (bad >= 0) {
        failure(input.path(), 0,
                QStringLiteral("byte %1 of %2: %3 is not a finite number")
                    .arg(QString::number(8 + 8 * bad), zlQuotedName(input.path()),
                         QString::number(values.data()[bad])));
        return false;
    }
    if (check && !check->confirm(found))
        return false;
    block.values.swap(values);
    return true;
}

} // namespace

bool zlReadFlexibilityFile(const zlInputTarget& file, int n, zlDenseMatrix& block)
{
    return readFlexibility(file, nullptr, n, block);
}

bool zlReadFlexibilityCache(const zlFileTarget& cache, int n, zlDenseMatrix& block)
{
    return readFlexibility(cache, &cache, n, block);
}

bool zlWriteFlexibilityCache(const zlFileTarget& cache, const zlDenseMatrix& block)
{
    // A cache, made again whenever it is found cut: not waited for on the disk. Each piece is
    // hashed for the record as it is written.
    zlWholeFileWriter file(cache, zlWRITE_UNSYNCED);
    QFileDevice* device = file.device();
    if (!device)
        return false;
    const double* values = block.values.data();
    const std::size_t count = block.values.size();
    zlCacheDigest digest(static_cast<qint64>(count) * 8);
    constexpr std::size_t piece = zlCachePieceBytes / 8;
    for (qint64 k = 0; k < digest.pieceCount(); ++k) {
        const std::size_t first = static_cast<std::size_t>(k) * piece;
        const std::size_t n = std::min(piece, count - first);
        if (!zlWriteDoubles(*device, values + first, n))
            return false;
        digest.hashPiece(k, {{digest.pieceBegin(k), static_cast<qint64>(n) * 8,
                              reinterpret_cast<const char*>(values + first)}});
    }
    if (!file.commit())
        return false;
    zlWriteCacheRecord(cache, digest);
    return true;
}
