// The literal text of script statements: the separator, numbers, 3-vectors, 4x4 matrices, index,
// boolean, point and matrix lists, and the names of fixture types, geometry types and selection modes.
#pragma once

#include "foundation/matrix4f.h"
#include "foundation/v3d.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The separator of the items of a literal and of the arguments of a statement.
extern const QString zlScriptSeparator;

namespace zlScriptText
{

// Fixture type names by type code (0 rivet … 5 hole); "Fixture type undefined" for other codes.
QString fixtureTypeName(int type);
QString quotedFixtureTypeName(int type);
// Geometry type names 0..3; other values give entry 0, "Undefined geometry type".
QString geometryTypeName(int geometryType);
// Selection mode names 0..4; "Scene selection mode undefined" for other modes.
QString selectionModeName(int mode);
QString quotedSelectionModeName(int mode);

// The code of an exact table entry: -1 for an unknown fixture type, 0 for an unknown geometry
// type or selection mode.
int fixtureTypeIndex(const QString& name);
int unquotedFixtureTypeIndex(QString text);
int geometryTypeIndex(const QString& name);
int selectionModeIndex(const QString& name);

// The body of a list or record "name(…)": "name(" exactly once and removed, each non-empty
// label removed everywhere, then the closing parenthesis. 1 with the body left in text, 0 for
// nothing but ")", -1 for a malformed text.
int literalBody(QString& text, const QString& name, const QStringList& labels = QStringList());

// A text as a script string literal: between double quotes, with backslash, double quote and line
// breaks escaped so that the script engine hands the function the text unchanged.
QString quoteText(const QString& text);

// Numbers as script text: floats in 'g' notation with 6 significant digits (C locale), integers
// in decimal, unsigned ones by their 32-bit pattern.
QString floatText(float value);
void appendFloat(QString& text, float value);
void appendInt(QString& text, int value);
void appendUnsigned(QString& text, quint32 value);
// Item readers: C-locale numbers; a text that does not parse gives 0. An integer fits 32 bits,
// signed or as an unsigned pattern.
float readFloatItem(const QString& item);
int readIntItem(const QString& item);

// Writers of literals "name(item, item, …)"; a quoted literal is a script string.
QString writeVector3(const QString& sep, const zlV3d& v, const QString& name, bool quoted);
QString writeMatrix4(const QString& sep, const zlMatrix4f& m, const QString& name);
QString writeIntList(const QString& sep, const QVector<int>& list, const QString& name, bool quoted);
QString writeQuotedIntList(const QString& sep, const QVector<int>& list, const QString& name);
QString writeBoolList(const QString& sep, const QVector<bool>& list, const QString& name);
QString writePointList(const QString& sep, const QVector<zlV3d>& list, const QString& name,
                       const QString& element, bool quoted);
QString writeVector3List(const QString& sep, const QVector<zlV3d>& list, const QString& name, bool quoted);
QString writeMatrixList(const QString& sep, const QVector<zlMatrix4f>& list, const QString& name,
                        const QString& element);
QString writeMatrix4List(const QString& sep, const QVector<zlMatrix4f>& list, const QString& name);

// Readers of the same literals: true when the text is well formed. A flat reader leaves its
// output untouched on failure; a list reader fills the output with the elements it reached,
// defaults (origin, identity) for the element that failed and every later one.
bool readVector3(const QString& sep, QString text, const QString& name, zlV3d& v, bool unquote);
bool readMatrix4(const QString& sep, QString text, const QString& name, zlMatrix4f& m);
bool readIntList(const QString& sep, QString text, const QString& name, QVector<int>& list);
bool readBoolList(const QString& sep, QString text, const QString& name, QVector<bool>& list);
bool readPointList(const QString& sep, QString text, const QString& name, const QString& element,
                   QVector<zlV3d>& list);
bool readMatrixList(const QString& sep, QString text, const QString& name, const QString& element,
                    QVector<zlMatrix4f>& list);

// Ascending order, in place.
void sortIndexList(QVector<int>& list);

} // namespace zlScriptText
