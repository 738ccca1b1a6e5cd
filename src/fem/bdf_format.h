// Bulk-data field formatting: numbers as 8-character small fields and 16-character large fields,
// and the field counter that starts continuation lines. Everything appends Latin-1 bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace zlBdfFormat
{

// The value in 'e' form with 6 decimals and the letter e removed: 2.1e11 gives 2.100000+11.
QString realNoE(float x);
// One small field: 4 decimals in fixed form, or the Nastran exponent form without the letter e
// (1.2346+7) when the fixed form does not fit.
void writeReal8(QByteArray& buffer, float x);
// One large field: 'e' form with 6 decimals, left-justified.
void writeReal16(QByteArray& buffer, float x);
// 8 blanks when |x| is at most 1e-5, else writeReal8.
void writeReal8OrBlank(QByteArray& buffer, float x);
// 8 blanks when the value is 0 or less, else the integer left-justified.
void writeInt8(QByteArray& buffer, int value);
// A field, then the continuation rule: when the counter was 7 the line is ended, a continuation
// line of startCount blank fields (at least the name field) is begun and the counter becomes
// startCount; otherwise the counter grows by 1.
void writeRealCont(QByteArray& buffer, float x, int startCount, int& counter);
void writeIntCont(QByteArray& buffer, int value, int startCount, int& counter);

// Left-justified to the width, never cut.
void writeText(QByteArray& buffer, const QString& text, int width);
void writeInt(QByteArray& buffer, int value, int width);
// Right-justified to the width, never cut.
void writeIntRight(QByteArray& buffer, int value, int width);
void writeBlanks(QByteArray& buffer, int count);
void endLine(QByteArray& buffer);

} // namespace zlBdfFormat
