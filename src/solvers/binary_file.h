// Little-endian reading and writing of int32 and double arrays for the matrix cache files.
#pragma once

#include <QByteArray>
#include <QFile>

#include <cstdint>

bool zlWriteInt32s(QFile& file, const int32_t* data, std::size_t count);
bool zlWriteDoubles(QFile& file, const double* data, std::size_t count);
// Decode count values from bytes (which hold at least 4 or 8 count bytes).
void zlDecodeInt32s(const char* bytes, int32_t* out, std::size_t count);
void zlDecodeDoubles(const char* bytes, double* out, std::size_t count);
