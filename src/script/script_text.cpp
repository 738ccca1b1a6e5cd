// The literal text of script statements: writers and readers of numbers, vectors, matrices and
// lists, and the three name tables.
#include "script/script_text.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <climits>

// Turns numbers, vectors, matrices and lists into literals of the form name(item, item) and parses
// such text back. Writers build the plain literal first, and a quoted variant passes the finished
// text through quoteText once. Value and list readers cut up their own copy of the text: flat
// literals go through flatItems and are split at the separator, while lists of named elements go
// through literalBody and elementTexts to the reader of a single element. Both sides must be given
// the same name, element name and separator, since the text is matched against them literally.
// Names and codes are converted through constant tables.
const QString zlScriptSeparator = QStringLiteral(", ");

namespace
{

const QStringList& fixtureTypeNames()
{
    // The position is the type code in both directions, so a name inserted before the end would
    // renumber the ones after it.
    static const QStringList names = {"FIXTURE_RIVET", "FIXTURE_FASTENER", "FIXTURE_CLAMP",
                                      "FIXTURE_PROBE", "FIXTURE_DRILL",    "FIXTURE_HOLE"};
    return names;
}

const QStringList& geometryTypeNames()
{
    // Entry 0 doubles as the answer for codes and names outside the table.
    static const QStringList names = {"Undefined geometry type", "1D", "2D", "3D"};
    return names;
}

const QStringList& selectionModeNames()
{
    static const QStringList names = {"SELECTION_MODE_SINGLE", "SELECTION_MODE_HOLE_GROUP",
                                      "SELECTION_MODE_FFE_GROUP", "SELECTION_MODE_PROBE_GROUP",
                                      "SELECTION_MODE_CLAMP_GROUP"};
    return names;
}

QString quotedIf(const QString& literal, bool quoted)
{
    return quoted ? zlScriptText::quoteText(literal) : literal;
}

// "name(" – the opening of a literal.
QString opening(const QString& name)
{
    QString text;
    text.reserve(name.size() + 1);
    text += name;
    text += QLatin1Char('(');
    return text;
}

// Steps shared by the flat readers: "name(" and ")" exactly once each, both removed, the rest
// split at the separator without empty parts.
bool flatItems(const QString& sep, QString& text, const QString& name, QStringList& items)
{
    // Both counts are checked before anything is removed, so a rejected text stays as it was. A
    // nested literal brings a second closing parenthesis and is refused here.
    const QString open = opening(name);
    if (text.count(open) != 1 || text.count(QLatin1Char(')')) != 1)
        return false;
    text.remove(text.indexOf(open), open.size());
    text.remove(text.indexOf(QLatin1Char(')')), 1);
    // Skipping empty parts makes "name()" an empty list rather than one empty item. It also closes
    // gaps: with the separator ", " the text "1, , 2" gives two items.
    items = text.split(sep, Qt::SkipEmptyParts);
    return true;
}

// The parts of a list body split at the element name, each with its trailing separator cut off
// and the element name put back in front.
QStringList elementTexts(const QString& sep, const QString& body, const QString& element)
{
    // With element V and separator ", ", the body "V(1, 2), V(3, 4)" splits into "(1, 2), " and
    // "(3, 4)", which become "V(1, 2)" and "V(3, 4)". The element name must not occur inside an
    // element, or the element is cut there.
    QStringList parts = body.split(element, Qt::SkipEmptyParts);
    for (QString& part : parts) {
        if (part.endsWith(sep))
            part.chop(sep.size());
        part.prepend(element);
    }
    return parts;
}

// "name(", the items written by append with the separator between them, and ")".
template <class T, class Append>
QString listText(const QString& sep, const QString& name, const QVector<T>& list, Append append)
{
    QString text = opening(name);
    for (int i = 0; i < list.size(); ++i) {
        // The separator goes before each item but the first, so an empty list gives "name()",
        // which the readers accept.
        if (i > 0)
            text += sep;
        append(text, list[i]);
    }
    text += QLatin1Char(')');
    return text;
}

// A flat list with its quotes removed, each item converted by item.
template <class T, class Item>
bool readFlatList(const QString& sep, QString& text, const QString& name, QVector<T>& list, Item item)
{
    text.remove(QLatin1Char('"'));
    QStringList items;
    if (!flatItems(sep, text, name, items))
        return false;
    // The output is first touched here, after the text has passed. The converters cannot report an
    // error: an item that does not parse becomes their default and the list still reads as true.
    list.resize(items.size());
    for (int i = 0; i < items.size(); ++i)
        list[i] = item(items[i]);
    return true;
}

// A list of named elements, each read by read; the element that fails and every one after it
// is the fallback, and the answer is false.
template <class T, class Read>
bool readElementList(const QString& sep, QString& text, const QString& name, const QString& element,
                     const T& fallback, QVector<T>& list, Read read)
{
    const int body = zlScriptText::literalBody(text, name);
    // A malformed frame returns before the clear, so the caller keeps its old list; past this
    // point the old contents are gone.
    if (body < 0)
        return false;
    list.clear();
    if (body == 0)
        return true;
    bool ok = true;
    for (const QString& part : elementTexts(sep, text, element)) {
        T value = fallback;
        // After the first failure read is no longer called, but the loop goes on so that the list
        // still has one entry per part and positions match the text. With three elements and a bad
        // second one, the result is the first value and two fallbacks.
        if (ok && !read(part, value)) {
            ok = false;
            value = fallback;
        }
        list.append(value);
    }
    return ok;
}

} // namespace

namespace zlScriptText
{

QString fixtureTypeName(int type)
{
    if (type < 0 || type >= fixtureTypeNames().size())
        return QStringLiteral("Fixture type undefined");
    return fixtureTypeNames().at(type);
}

QString quotedFixtureTypeName(int type)
{
    return quoteText(fixtureTypeName(type));
}

QString geometryTypeName(int geometryType)
{
    if (geometryType < 0 || geometryType >= geometryTypeNames().size())
        geometryType = 0;
    return geometryTypeNames().at(geometryType);
}

QString selectionModeName(int mode)
{
    // The substitute text reads back through selectionModeIndex as 0, the same as
    // SELECTION_MODE_SINGLE.
    if (mode < 0 || mode >= selectionModeNames().size())
        return QStringLiteral("Scene selection mode undefined");
    return selectionModeNames().at(mode);
}

QString quotedSelectionModeName(int mode)
{
    return quoteText(selectionModeName(mode));
}

int fixtureTypeIndex(const QString& name)
{
    return fixtureTypeNames().indexOf(name);
}

int unquotedFixtureTypeIndex(QString text)
{
    text.remove(QLatin1Char('"'));
    return fixtureTypeIndex(text);
}

int geometryTypeIndex(const QString& name)
{
    // indexOf gives -1 for a name it does not find, and max lifts that to 0; a caller cannot tell
    // an unknown name from entry 0.
    return std::max(0, geometryTypeNames().indexOf(name));
}

int selectionModeIndex(const QString& name)
{
    return std::max(0, selectionModeNames().indexOf(name));
}

int literalBody(QString& text, const QString& name, const QStringList& labels)
{
    const QString open = opening(name);
    // The match is on a substring, so a nested literal whose name equals or ends in this name
    // counts as a second opening and the text is rejected.
    if (text.count(open) != 1)
        return -1;
    // From here on text is modified even when the answer is -1, so a caller cannot retry with it.
    // Removing the name before the split also keeps a list name that contains the element name
    // from producing an extra part.
    text.remove(text.indexOf(open), open.size());
    // Labels are removed in list order and wherever they occur. A label that is part of a longer
    // one has to come after it, or the rest of the longer one stays in the body.
    for (const QString& label : labels)
        if (!label.isEmpty())
            text.remove(label);
    const int n = text.size();
    if (n == 1)
        return text.at(0) == QLatin1Char(')') ? 0 : -1;
    // Only the end is examined, so inner parentheses stay: for the name L, "L(V(1, 2))" leaves
    // "V(1, 2)". An empty rest fails here as well.
    if (n < 2 || (text.at(n - 1) != QLatin1Char(')') && text.at(n - 2) != QLatin1Char(')')))
        return -1;
    text.chop(1);
    return 1;
}

QString quoteText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            // The journal is Latin-1: every other character, the script language's own line
            // terminators U+2028 and U+2029 among them, goes as an escape it reads back.
            if (c.unicode() > 0xFF)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

void appendFloat(QString& text, float value)
{
    // Six significant digits with sign and exponent fit well within the buffer, so the error code
    // needs no check. The output matches %.6g whatever the locale: 0.5 gives "0.5" and 1234567
    // gives "1.23457e+06", so a float with more digits does not read back exactly.
    char buffer[32];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    text += QLatin1String(buffer, int(r.ptr - buffer));
}

QString floatText(float value)
{
    QString text;
    appendFloat(text, value);
    return text;
}

void appendInt(QString& text, int value)
{
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text += QLatin1String(buffer, int(r.ptr - buffer));
}

void appendUnsigned(QString& text, quint32 value)
{
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text += QLatin1String(buffer, int(r.ptr - buffer));
}

float readFloatItem(const QString& item)
{
    bool ok = false;
    const float value = item.toFloat(&ok);
    // A number too large for a float also clears ok and gives 0 rather than infinity.
    return ok ? value : 0.0f;
}

int readIntItem(const QString& item)
{
    bool ok = false;
    // Parsing in 64 bits lets signed and unsigned spellings share one reader: "-1" and
    // "4294967295" both give -1, while "4294967296" is out of range and gives 0.
    const qlonglong value = item.toLongLong(&ok, 10);
    if (!ok || value < qlonglong(INT_MIN) || value > qlonglong(UINT_MAX))
        return 0;
    return int(quint32(value));
}

QString writeVector3(const QString& sep, const zlV3d& v, const QString& name, bool quoted)
{
    QString text = opening(name);
    appendFloat(text, v.x);
    text += sep;
    appendFloat(text, v.y);
    text += sep;
    appendFloat(text, v.z);
    text += QLatin1Char(')');
    return quotedIf(text, quoted);
}

QString writeMatrix4(const QString& sep, const zlMatrix4f& m, const QString& name)
{
    QString text = opening(name);
    // Elements go out in the storage order of m.m, and readMatrix4 fills them in the same order;
    // changing one side alone would scramble the matrix.
    for (int i = 0; i < 16; ++i) {
        if (i > 0)
            text += sep;
        appendFloat(text, m.m[i]);
    }
    text += QLatin1Char(')');
    return text;
}

QString writeIntList(const QString& sep, const QVector<int>& list, const QString& name, bool quoted)
{
    return quotedIf(listText(sep, name, list, [](QString& text, int v) { appendInt(text, v); }), quoted);
}

QString writeQuotedIntList(const QString& sep, const QVector<int>& list, const QString& name)
{
    // Negative values go out as their 32-bit pattern, -1 as 4294967295, which readIntItem turns
    // back into -1.
    return quoteText(
        listText(sep, name, list, [](QString& text, int v) { appendUnsigned(text, quint32(v)); }));
}

QString writeBoolList(const QString& sep, const QVector<bool>& list, const QString& name)
{
    return quoteText(listText(sep, name, list, [](QString& text, bool v) {
        text += v ? QLatin1String("true") : QLatin1String("false");
    }));
}

QString writePointList(const QString& sep, const QVector<zlV3d>& list, const QString& name,
                       const QString& element, bool quoted)
{
    // The elements are written unquoted and the whole list is quoted once; quotes around each
    // element would be escaped inside the outer string.
    return quotedIf(
        listText(sep, name, list,
                 [&](QString& text, const zlV3d& v) { text += writeVector3(sep, v, element, false); }),
        quoted);
}

QString writeVector3List(const QString& sep, const QVector<zlV3d>& list, const QString& name, bool quoted)
{
    return writePointList(sep, list, name, QStringLiteral("Vector3"), quoted);
}

QString writeMatrixList(const QString& sep, const QVector<zlMatrix4f>& list, const QString& name,
                        const QString& element)
{
    return listText(sep, name, list,
                    [&](QString& text, const zlMatrix4f& m) { text += writeMatrix4(sep, m, element); });
}

QString writeMatrix4List(const QString& sep, const QVector<zlMatrix4f>& list, const QString& name)
{
    return writeMatrixList(sep, list, name, QStringLiteral("Matrix4"));
}

bool readVector3(const QString& sep, QString text, const QString& name, zlV3d& v, bool unquote)
{
    if (unquote)
        text.remove(QLatin1Char('"'));
    QStringList items;
    // The count is checked before v is assigned, so a text with two or four items leaves v
    // unchanged.
    if (!flatItems(sep, text, name, items) || items.size() != 3)
        return false;
    v = zlV3d(readFloatItem(items[0]), readFloatItem(items[1]), readFloatItem(items[2]));
    return true;
}

bool readMatrix4(const QString& sep, QString text, const QString& name, zlMatrix4f& m)
{
    QStringList items;
    if (!flatItems(sep, text, name, items) || items.size() != 16)
        return false;
    for (int i = 0; i < 16; ++i)
        m.m[i] = readFloatItem(items[i]);
    return true;
}

bool readIntList(const QString& sep, QString text, const QString& name, QVector<int>& list)
{
    return readFlatList(sep, text, name, list, readIntItem);
}

bool readBoolList(const QString& sep, QString text, const QString& name, QVector<bool>& list)
{
    // The comparison is exact: "True", "1" or an item with a stray space reads as false without
    // failing the list.
    return readFlatList(sep, text, name, list,
                        [](const QString& item) { return item == QLatin1String("true"); });
}

// The empty list clears the output too, so that a list read into a term never keeps elements
// of the term's earlier value.
bool readPointList(const QString& sep, QString text, const QString& name, const QString& element,
                   QVector<zlV3d>& list)
{
    // All quotes go before the split, so the element reader is called with unquote false.
    text.remove(QLatin1Char('"'));
    return readElementList(
        sep, text, name, element, zlV3d(0.0f, 0.0f, 0.0f), list,
        [&](const QString& part, zlV3d& v) { return readVector3(sep, part, element, v, false); });
}

bool readMatrixList(const QString& sep, QString text, const QString& name, const QString& element,
                    QVector<zlMatrix4f>& list)
{
    // Unlike readPointList, this removes no quotes, in line with writeMatrixList, which writes
    // none.
    return readElementList(
        sep, text, name, element, zlMatrix4f(), list,
        [&](const QString& part, zlMatrix4f& m) { return readMatrix4(sep, part, element, m); });
}

void sortIndexList(QVector<int>& list)
{
    // Duplicates are kept, so the list length does not change.
    std::stable_sort(list.begin(), list.end());
}

} // namespace zlScriptText
