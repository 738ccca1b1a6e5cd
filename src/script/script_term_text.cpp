// Fixture terms as script text: record writers and readers of each kind, type lists and term lists.
#include "script/script_term_text.h"

#include "calc/fixture_terms.h"
#include "script/script_text.h"

#include <algorithm>

// Writes fixture terms as nested text records and reads them back by position. A record holds the
// items of its own kind first and an inner ConnectionTerm record with the common fields last, so
// each kind's reader splits there, checks its item count and hands the rest to readConnectionTerm.
// Lists join such records with the separator, and the type codes come from outside, because a term
// of the right class must exist before its record is read. Writers take labels from these tables
// by index and readers pass the same tables to literalBody, so the two sides have to change
// together.
const QStringList zlTermLabels = {"type: ",
                                  "name: ",
                                  "index: ",
                                  "subAreaIndex: ",
                                  "pivotPartIndex: ",
                                  "pivotCellIndex: ",
                                  "",
                                  "uTexCoord: ",
                                  "vTexCoord: ",
                                  "",
                                  "geometryType: ",
                                  "",
                                  "",
                                  "",
                                  "highlighted: ",
                                  "selected: ",
                                  "fieldMask: "};
// Entries 0 to 13 are in writing order: writeFixtureTerm uses them one after the other, and
// readFixtureTerm expects the same 14 items at the same positions.
const QStringList zlFixtureTermLabels = {
    "diameter: ", "length: ", "forceX: ",    "forceY: ",    "forceZ: ",   "forceN: ",  "forceT: ",
    "forceAbs: ", "result: ", "thickness: ", "holeIndex: ", "rigidity: ", "sliping: ", "partIndex: "};
// Only entries 5 and 6 are written by writeClampTerm; the whole table still goes to literalBody
// when a record is read.
const QStringList zlClampTermLabels = {"length: ",
                                       "",
                                       "",
                                       "normalForceTop: ",
                                       "normalForceBottom: ",
                                       "result: ",
                                       "thickness: ",
                                       "topPartIndex: ",
                                       "bottomPartIndex: ",
                                       "normalTop: ",
                                       "normalBottom: ",
                                       "symmetric: ",
                                       "sliping: "};
const QStringList zlHoleTermLabels = {"gap: ", "size: ", "", ""};
const QStringList zlProbeTermLabels = {"result: "};

namespace
{

// Both the name of the inner base record and the mark by which readers find it, so writer and
// reader have to share this one constant.
const QString kConnectionTerm = QStringLiteral("ConnectionTerm");

// Appends "label value" and the separator.
void floatItem(QString& text, const QString& label, float value, const QString& sep)
{
    text += label;
    zlScriptText::appendFloat(text, value);
    text += sep;
}

void intItem(QString& text, const QString& label, int value, const QString& sep)
{
    text += label;
    zlScriptText::appendInt(text, value);
    text += sep;
}

// Closes a record whose last item is the inner base record.
QString closeWithBase(QString& text, const QString& sep, const zlThroughConnectionTerm& term, bool quoted)
{
    // The base record has to come last, because splitAtBase takes everything from its name to the
    // end. It is written unquoted; quotes go round the finished outer record only.
    text += zlScriptText::writeConnectionTerm(sep, &term, kConnectionTerm, false);
    text += QLatin1Char(')');
    return quoted ? zlScriptText::quoteText(text) : text;
}

// The text of a kind's own items (before the inner base record) and the inner base record.
void splitAtBase(const QString& body, QString& own, QString& base)
{
    // The first occurrence decides. Without one, the whole body counts as own items and the base
    // text is empty.
    const int at = body.indexOf(kConnectionTerm);
    own = at < 0 ? body : body.left(at);
    base = at < 0 ? QString() : body.mid(at);
}

QString recordOf(const QString& sep, const zlThroughConnectionTerm* term, const QString& element)
{
    if (!term)
        return QString();
    // The type code picks the writer and the cast confirms that the object really is of that
    // class. When the two disagree, the case breaks out to the plain base record below.
    switch (term->type) {
    case zlTermClamp:
        if (auto clamp = dynamic_cast<const zlClampTerm*>(term))
            return zlScriptText::writeClampTerm(sep, clamp, element, false);
        break;
    case zlTermProbe:
        if (auto probe = dynamic_cast<const zlProbeTerm*>(term))
            return zlScriptText::writeProbeTerm(sep, probe, element, false);
        break;
    case zlTermHole:
        if (auto hole = dynamic_cast<const zlHoleTerm*>(term))
            return zlScriptText::writeHoleTerm(sep, hole, element, false);
        break;
    case zlTermRivet:
    case zlTermFastener:
    case zlTermDrill:
        if (auto fixture = dynamic_cast<const zlFixtureTerm*>(term))
            return zlScriptText::writeFixtureTerm(sep, fixture, element, false);
        break;
    default:
        break;
    }
    // Reached for a type code with no writer of its own or after a failed cast: just the common
    // fields are written, under the element name.
    return zlScriptText::writeConnectionTerm(sep, term, element, false);
}

// Reads one record into a term made for its type code, by the reader of that kind.
bool readRecord(const QString& sep, const QString& text, const QString& element,
                zlThroughConnectionTerm& term)
{
    // The static casts rely on term.type matching the object's real class. The default branch
    // takes every other code as a zlFixtureTerm, so callers must not pass a term of some further
    // class.
    switch (term.type) {
    case zlTermClamp:
        return zlScriptText::readClampTerm(sep, text, element, static_cast<zlClampTerm&>(term), false);
    case zlTermProbe:
        return zlScriptText::readProbeTerm(sep, text, element, static_cast<zlProbeTerm&>(term), false);
    case zlTermHole:
        return zlScriptText::readHoleTerm(sep, text, element, static_cast<zlHoleTerm&>(term), false);
    default:
        return zlScriptText::readFixtureTerm(sep, text, element, static_cast<zlFixtureTerm&>(term), false);
    }
}

template <class List> QString typeList(const QString& sep, const List& terms, const QString& name)
{
    QString text = name + QLatin1Char('(');
    for (int i = 0; i < terms.size(); ++i) {
        if (i > 0)
            text += sep;
        // A null entry still gets a name, the one for code -1, so the names keep the positions of
        // the terms.
        text += zlScriptText::fixtureTypeName(terms[i] ? terms[i]->type : -1);
    }
    text += QLatin1Char(')');
    return zlScriptText::quoteText(text);
}

template <class List>
QString termList(const QString& sep, const List& terms, const QString& name, const QString& element)
{
    // Two terms give name(element(...), separator, element(...)), with the separator between
    // records and none after the last; readTerms depends on this shape.
    QString text = name + QLatin1Char('(');
    for (int i = 0; i < terms.size(); ++i) {
        if (i > 0)
            text += sep;
        text += recordOf(sep, terms[i], element);
    }
    text += QLatin1Char(')');
    return zlScriptText::quoteText(text);
}

// The term-list reader; types null means oneType for every record without a count check.
template <class List>
bool readTerms(const QString& sep, QString& text, const QString& name, const QString& element,
               const QVector<int>* types, int oneType, List& terms)
{
    // The opening must occur exactly once. "Fixture(" is not found inside "Fixtures(", because the
    // s stands before the bracket, so list name and element name can be told apart.
    const QString open = name + QLatin1Char('(');
    if (text.count(open) != 1)
        return false;
    text.remove(text.indexOf(open), open.size());
    const int n = text.size();
    // An empty list such as "Holes()" has only its closing bracket left here. It reads
    // successfully and leaves terms empty.
    if (n == 1) {
        if (text.at(0) != QLatin1Char(')'))
            return false;
        terms.clear();
        return true;
    }
    if (n < 2 || (text.at(n - 1) != QLatin1Char(')') && text.at(n - 2) != QLatin1Char(')')))
        return false;
    text.chop(1);
    const QString elementOpen = element + QLatin1Char('(');
    // Splitting at the element opening removes it from each part, so it is put back before the
    // record is read.
    const QStringList parts = text.split(elementOpen, Qt::SkipEmptyParts);
    // Types and records are paired by position, so differing counts are refused, and this happens
    // before the caller's list is touched.
    if (types && parts.size() != types->size())
        return false;
    // This drops the pointers without deleting the terms, so a caller that owns terms must pass an
    // empty list.
    terms.clear();
    bool ok = true;
    for (int i = 0; i < parts.size(); ++i) {
        const int code = types ? types->at(i) : oneType;
        // The range check comes before the term is created, which keeps readRecord's casts to the
        // classes it handles. Terms appended for earlier records stay in the list for the caller
        // to delete.
        if (code < zlTermRivet || code > zlTermHole)
            return false;
        zlThroughConnectionTerm* term = zlCreateTerm(code);
        // After the first record that fails, later ones are still created and appended but no
        // longer read. The result is false, and the caller owns whatever the list holds, on
        // failure as on success.
        if (ok) {
            QString part = parts[i];
            // Each record but the last is followed by the list separator, which is not part of the
            // record.
            if (part.endsWith(sep))
                part.chop(sep.size());
            ok = readRecord(sep, elementOpen + part, element, *term);
        }
        terms.append(term);
    }
    return ok;
}

} // namespace

namespace zlScriptText
{

bool copyRecordFields(const QString& sep, const zlThroughConnectionTerm& from, zlThroughConnectionTerm& to)
{
    // The record is read by the reader for the kind of the target, so copying between kinds is
    // refused before anything changes.
    if (from.type != to.type)
        return false;
    const QString element = QStringLiteral("Fixture");
    // Copies by writing the source as text and reading that into the target. Only what the record
    // carries is transferred: a clamp's forces stay as they were, while highlighted and selected
    // are cleared by readConnectionTerm.
    return readRecord(sep, recordOf(sep, &from, element), element, to);
}

QString writeConnectionTerm(const QString& sep, const zlThroughConnectionTerm* term, const QString& name,
                            bool quoted)
{
    if (!term)
        return QString();
    const QStringList& l = zlTermLabels;
    QString text = name + QLatin1Char('(');
    // Ten plain items come first, from the type to the field mask, followed by five named
    // literals. readConnectionTerm counts exactly ten before "PivotPosition", so a new plain item
    // needs that count and the positions changed too. The highlighted and selected labels are in
    // the table, but neither flag is written.
    text += l[0] + fixtureTypeName(term->type) + sep;
    text += l[1] + term->name + sep;
    intItem(text, l[2], term->index, sep);
    intItem(text, l[3], term->subAreaIndex, sep);
    intItem(text, l[4], term->pivotPartIndex, sep);
    intItem(text, l[5], term->pivotCellIndex, sep);
    floatItem(text, l[7], term->uTexCoord, sep);
    floatItem(text, l[8], term->vTexCoord, sep);
    text += l[10] + geometryTypeName(term->geometryType) + sep;
    text += l[16];
    // The mask is written as an unsigned number: the cast turns -1 into 4294967295.
    appendUnsigned(text, quint32(term->fieldMask));
    text += sep;
    text += writeVector3(sep, term->pivotPosition, QStringLiteral("PivotPosition"), false) + sep;
    text += writeVector3(sep, term->normal, QStringLiteral("Normal"), false) + sep;
    text += writeIntList(sep, term->partIndices, QStringLiteral("PartIndices"), false) + sep;
    text += writeVector3List(sep, term->startPositions, QStringLiteral("StartPositions"), false) + sep;
    text += writeVector3List(sep, term->endPositions, QStringLiteral("EndPositions"), false);
    text += QLatin1Char(')');
    return quoted ? quoteText(text) : text;
}

QString writeFixtureTerm(const QString& sep, const zlFixtureTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    const QStringList& l = zlFixtureTermLabels;
    QString text = name + QLatin1Char('(');
    floatItem(text, l[0], term->diameter, sep);
    floatItem(text, l[1], term->length, sep);
    floatItem(text, l[2], term->forceX, sep);
    floatItem(text, l[3], term->forceY, sep);
    floatItem(text, l[4], term->forceZ, sep);
    floatItem(text, l[5], term->forceN, sep);
    floatItem(text, l[6], term->forceT, sep);
    floatItem(text, l[7], term->forceAbs, sep);
    floatItem(text, l[8], term->result, sep);
    floatItem(text, l[9], term->thickness, sep);
    intItem(text, l[10], term->holeIndex, sep);
    floatItem(text, l[11], term->rigidity, sep);
    // The flag is written as 1 or 0; the reader takes any nonzero number as true.
    intItem(text, l[12], term->sliping ? 1 : 0, sep);
    intItem(text, l[13], term->partIndex, sep);
    return closeWithBase(text, sep, *term, quoted);
}

QString writeClampTerm(const QString& sep, const zlClampTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    QString text = name + QLatin1Char('(');
    // A clamp record carries only these two items and the base record. Forces, normals and the top
    // and bottom part indices are not written, so reading a record into an existing clamp leaves
    // them alone.
    floatItem(text, zlClampTermLabels[5], term->result, sep);
    floatItem(text, zlClampTermLabels[6], term->thickness, sep);
    return closeWithBase(text, sep, *term, quoted);
}

QString writeProbeTerm(const QString& sep, const zlProbeTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    QString text = name + QLatin1Char('(');
    floatItem(text, zlProbeTermLabels[0], term->result, sep);
    return closeWithBase(text, sep, *term, quoted);
}

QString writeHoleTerm(const QString& sep, const zlHoleTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    QString text = name + QLatin1Char('(');
    floatItem(text, zlHoleTermLabels[0], term->gap, sep);
    floatItem(text, zlHoleTermLabels[1], term->size, sep);
    // The slot is filled in either case, by a nested record in the base format or by the word
    // nullptr. The nested record bears its own name, so a search for "ConnectionTerm" still finds
    // the base record.
    if (term->perforationStructure)
        text += writeConnectionTerm(sep, term->perforationStructure, QStringLiteral("PerforationStructure"),
                                    false);
    else
        text += QLatin1String("nullptr");
    text += sep;
    // closeWithBase puts no separator ahead of the base record, so the last own item has to end
    // with one.
    text += writeMatrix4List(sep, term->orientations, QStringLiteral("Orientations")) + sep;
    return closeWithBase(text, sep, *term, quoted);
}

// A record whose type name disagrees with the term's own kind is invalid and changes nothing,
// and so is one whose part, start and end lists differ in length: either would leave a term that
// the rest of the program cannot trust.
bool readConnectionTerm(const QString& sep, QString text, const QString& name, zlThroughConnectionTerm& term)
{
    // Unlike the readers of the single kinds, this one takes only 1 as success; a result of 0
    // fails here as well.
    if (zlScriptText::literalBody(text, name, zlTermLabels) != 1)
        return false;
    const int pivot = text.indexOf(QLatin1String("PivotPosition"));
    // The part before "PivotPosition" is cut off first, because the literals after it are written
    // with the same separator and would upset the count of ten.
    const QStringList parts = (pivot < 0 ? text : text.left(pivot)).split(sep, Qt::SkipEmptyParts);
    if (parts.size() != 10)
        return false;
    // Checked before the first assignment, so a record of another kind leaves the term untouched.
    const int type = fixtureTypeIndex(parts[0]);
    if (type != term.type)
        return false;
    term.name = parts[1];
    term.index = readIntItem(parts[2]);
    term.subAreaIndex = readIntItem(parts[3]);
    term.pivotPartIndex = readIntItem(parts[4]);
    term.pivotCellIndex = readIntItem(parts[5]);
    term.uTexCoord = readFloatItem(parts[6]);
    term.vTexCoord = readFloatItem(parts[7]);
    term.geometryType = geometryTypeIndex(parts[8]);
    term.fieldMask = readIntItem(parts[9]);
    // The record does not carry these two flags, so a term that has just been read is neither
    // highlighted nor selected.
    term.highlighted = false;
    term.selected = false;

    static const QString names[5] = {"PivotPosition", "Normal", "PartIndices", "StartPositions",
                                     "EndPositions"};
    QString literals[5];
    int at[5];
    // The five literals are found by name, not by position; one that is absent stays an empty
    // string in literals.
    for (int k = 0; k < 5; ++k)
        at[k] = text.indexOf(names[k]);
    for (int k = 0; k < 5; ++k) {
        if (at[k] < 0)
            continue;
        // A literal ends where the next one starts, less the separator between them. With a
        // separator of two characters, a start at 10 and the next at 40, the end is 38 and 28
        // characters are taken. If the next name is absent, the literal runs to the end of the
        // text.
        const int end = k + 1 < 5 && at[k + 1] >= 0 ? at[k + 1] - sep.size() : text.size();
        literals[k] = text.mid(at[k], std::max(0, end - at[k]));
    }
    readVector3(sep, literals[0], names[0], term.pivotPosition, false);
    readVector3(sep, literals[1], names[1], term.normal, false);
    // The lists are read straight into the term and can be compared only afterwards, so the old
    // ones are kept for putting back.
    const QVector<int> parts0 = term.partIndices;
    const QVector<zlV3d> starts0 = term.startPositions;
    const QVector<zlV3d> ends0 = term.endPositions;
    readIntList(sep, literals[2], names[2], term.partIndices);
    readPointList(sep, literals[3], names[3], QStringLiteral("Vector3"), term.startPositions);
    readPointList(sep, literals[4], names[4], QStringLiteral("Vector3"), term.endPositions);
    // Entry i of all three lists belongs to the same part. Two part indices with two starts and
    // one end are refused, and the three old lists return together so that their lengths still
    // agree.
    if (term.startPositions.size() != term.partIndices.size() ||
        term.endPositions.size() != term.partIndices.size()) {
        term.partIndices = parts0;
        term.startPositions = starts0;
        term.endPositions = ends0;
        return false;
    }
    return true;
}

bool readFixtureTerm(const QString& sep, QString text, const QString& name, zlFixtureTerm& term, bool unquote)
{
    if (unquote)
        text.remove(QLatin1Char('"'));
    const int body = zlScriptText::literalBody(text, name, zlFixtureTermLabels);
    // A body of 0 is a success that leaves every field of the term as it was; a negative one is a
    // failure.
    if (body <= 0)
        return body == 0;
    QString own, base;
    splitAtBase(text, own, base);
    const QStringList parts = own.split(sep, Qt::SkipEmptyParts);
    // The count is checked before any assignment, so a record with 13 or 15 own items changes
    // nothing.
    if (parts.size() != 14)
        return false;
    term.diameter = readFloatItem(parts[0]);
    term.length = readFloatItem(parts[1]);
    term.setForce(zlV3d(readFloatItem(parts[2]), readFloatItem(parts[3]), readFloatItem(parts[4])));
    // Assigned after setForce, so the values in the record are the ones that stand, whatever
    // setForce does to these fields.
    term.forceN = readFloatItem(parts[5]);
    term.forceT = readFloatItem(parts[6]);
    term.forceAbs = readFloatItem(parts[7]);
    term.result = readFloatItem(parts[8]);
    term.thickness = readFloatItem(parts[9]);
    term.holeIndex = readIntItem(parts[10]);
    term.rigidity = readFloatItem(parts[11]);
    term.sliping = readIntItem(parts[12]) != 0;
    term.partIndex = readIntItem(parts[13]);
    // The result of the base record is not passed on: the fixture's own 14 items count as read
    // even when the base record is refused.
    readConnectionTerm(sep, base, kConnectionTerm, term);
    return true;
}

bool readClampTerm(const QString& sep, QString text, const QString& name, zlClampTerm& term, bool unquote)
{
    if (unquote)
        text.remove(QLatin1Char('"'));
    const int body = zlScriptText::literalBody(text, name, zlClampTermLabels);
    if (body <= 0)
        return body == 0;
    QString own, base;
    splitAtBase(text, own, base);
    const QStringList parts = own.split(sep, Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    term.result = readFloatItem(parts[0]);
    term.thickness = readFloatItem(parts[1]);
    // Here the base record decides the result, though result and thickness have already been taken
    // over by this point.
    return readConnectionTerm(sep, base, kConnectionTerm, term);
}

bool readProbeTerm(const QString& sep, QString text, const QString& name, zlProbeTerm& term, bool unquote)
{
    if (unquote)
        text.remove(QLatin1Char('"'));
    const int body = zlScriptText::literalBody(text, name, zlProbeTermLabels);
    if (body <= 0)
        return body == 0;
    QString own, base;
    splitAtBase(text, own, base);
    // The one own item is followed by a separator, which is cut off directly instead of splitting.
    // The minimum keeps the cut within a text shorter than the separator.
    own.chop(std::min(int(own.size()), int(sep.size())));
    term.result = readFloatItem(own);
    return readConnectionTerm(sep, base, kConnectionTerm, term);
}

bool readHoleTerm(const QString& sep, QString text, const QString& name, zlHoleTerm& term, bool unquote)
{
    if (unquote)
        text.remove(QLatin1Char('"'));
    const int body = zlScriptText::literalBody(text, name, zlHoleTermLabels);
    if (body <= 0)
        return body == 0;
    const int perforation = text.indexOf(QLatin1String("PerforationStructure"));
    const int orientations = text.indexOf(QLatin1String("Orientations"));
    // Gap and size stand before the perforation record or, when there is none, before the
    // orientations. The nested record has to stay out of the split, as it contains separators of
    // its own.
    const int headEnd = perforation >= 0 ? perforation : orientations;
    const QStringList parts = (headEnd < 0 ? text : text.left(headEnd)).split(sep, Qt::SkipEmptyParts);
    // A minimum and not an exact count, because a hole without a perforation structure has the
    // word nullptr as a third item here.
    if (parts.size() < 2)
        return false;
    term.gap = readFloatItem(parts[0]);
    term.size = readFloatItem(parts[1]);
    // Without the nested record the pointer is reset, though not deleted; with it, the term keeps
    // the pointer it already has.
    if (perforation < 0)
        term.perforationStructure = nullptr;
    const int base = text.indexOf(kConnectionTerm);
    QString orientationText;
    if (orientations >= 0) {
        // The separator ahead of the base record is left out of the matrix list.
        const int end = base >= 0 ? base - sep.size() : text.size();
        orientationText = text.mid(orientations, std::max(0, end - orientations));
    }
    // Read before the base record, so a list that is refused leaves the common fields unread,
    // while gap and size are already set.
    if (!readMatrixList(sep, orientationText, QStringLiteral("Orientations"), QStringLiteral("Matrix4"),
                        term.orientations))
        return false;
    return readConnectionTerm(sep, base >= 0 ? text.mid(base) : QString(), kConnectionTerm, term);
}

QString writeTermTypeList(const QString& sep, const QVector<zlThroughConnectionTerm*>& terms,
                          const QString& name)
{
    return typeList(sep, terms, name);
}

QString writeTermTypeList2(const QString& sep, const QList<zlThroughConnectionTerm*>& terms,
                           const QString& name)
{
    return typeList(sep, terms, name);
}

bool readTermTypeList(const QString& sep, QString text, const QString& name, QVector<int>& types)
{
    text.remove(QLatin1Char('"'));
    const QString open = name + QLatin1Char('(');
    if (text.count(open) != 1)
        return false;
    text.remove(text.indexOf(open), open.size());
    text.remove(QLatin1Char(')'));
    // Codes are added to whatever types already holds, so callers pass an empty vector. A name is
    // not checked here; readTerms refuses codes outside its range later. "FixtureTypes()" adds
    // nothing and succeeds.
    for (const QString& part : text.split(sep, Qt::SkipEmptyParts))
        types.append(fixtureTypeIndex(part));
    return true;
}

QString writeTermList(const QString& sep, const QVector<zlThroughConnectionTerm*>& terms, const QString& name,
                      const QString& element)
{
    return termList(sep, terms, name, element);
}

QString writeTermList2(const QString& sep, const QList<zlThroughConnectionTerm*>& terms, const QString& name,
                       const QString& element)
{
    return termList(sep, terms, name, element);
}

bool readTermList(const QString& sep, QString text, const QString& name, const QString& element,
                  const QVector<int>& types, QVector<zlThroughConnectionTerm*>& terms)
{
    // Passing the address of types turns on the count check, which leaves the -1 unused.
    return readTerms(sep, text, name, element, &types, -1, terms);
}

bool readTermList2(const QString& sep, QString text, const QString& name, const QString& element,
                   const QVector<int>& types, QList<zlThroughConnectionTerm*>& terms)
{
    return readTerms(sep, text, name, element, &types, -1, terms);
}

bool readTermList3(const QString& sep, QString text, const QString& name, const QString& element, int type,
                   QVector<zlThroughConnectionTerm*>& terms)
{
    // Without a type list every record is read as the one given kind, and any number of records is
    // accepted.
    return readTerms(sep, text, name, element, nullptr, type, terms);
}

} // namespace zlScriptText
