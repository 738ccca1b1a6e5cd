// Readers of the matrix files a project names per calculation net: the rigidity blocks (binary
// and text forms), the flexibility files and the flexibility caches of the cache folder.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class zlDenseMatrix;
class zlFileTarget;
class zlInputTarget;

// Status codes of the matrix readers.
constexpr int zlMatrixFileOk = 0;
constexpr int zlMatrixFileCannotOpen = 1;
constexpr int zlMatrixFileFormat = 3;
// The system cannot give the memory that the factors of the blocks need.
constexpr int zlMatrixFileNoMemory = 4;

// Designation of a rigidity block by its file.
enum zlRigidityBlockKind { zlBLOCK_PLAIN = 0, zlBLOCK_FREE = 1, zlBLOCK_RIGID = 2 };

// A file name containing ".bnr" is read in the binary form.
bool zlIsBinaryMatrixName(const QString& name);

// Order of a binary rigidity block from its two header words: in a 3D net 3a when b is 3 and b
// otherwise, in any other net a. Worked out in 64 bits, so the caller can refuse what does not
// fit.
int64_t zlRigidityOrder(int32_t a, int32_t b, bool net3D);

// One rigidity block, binary when the name contains ".bnr", text otherwise; its order n is
// block->rows. 0, 1 (cannot be opened) or 3: a binary file needs n > 0 and at least 8 + 8n^2
// bytes; a text file needs its node-count line, and n > 0 with n^2 no larger than its byte count.
// Reports progress start, the row r as r·255/n, and stop; kind gets the block's designation. An
// order above maxOrder (what the net can hold) is format 3 as well, refused before any allocation.
// A pipe, device or folder at the name is never opened (1). A file of the project's folder is
// reached through the folder held, so that a folder put at its path since the open is never what
// is read; an outside path (a file of no project) by its name.
int zlReadRigidityBlock(const zlInputTarget& file, bool net3D, std::unique_ptr<zlDenseMatrix>& block,
                        int& kind, int64_t maxOrder = INT32_MAX);

// A flexibility file (int32 rows, int32 cols, then row-major doubles) taken for a block of order
// n only when its size in bytes divided by 8 is n^2 + 1; the block keeps its values otherwise. A
// file of the project's folder is reached through the folder held.
bool zlReadFlexibilityFile(const zlInputTarget& file, int n, zlDenseMatrix& block);
// A flexibility cache: exactly n^2 doubles, no header. Anything else at its name is removed (the
// name) with a line in the program log.
bool zlReadFlexibilityCache(const zlFileTarget& cache, int n, zlDenseMatrix& block);
// False when the file cannot be written completely.
bool zlWriteFlexibilityCache(const zlFileTarget& cache, const zlDenseMatrix& block);
