// Fixture terms as script text: the records of base, fixture, clamp, probe and hole terms, their
// item labels, and the lists of term types and of terms that statements carry.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class zlClampTerm;
class zlFixtureTerm;
class zlHoleTerm;
class zlProbeTerm;
class zlThroughConnectionTerm;

// Item labels of each kind by position; an empty entry stands for a nested literal. Readers
// remove every non-empty label of their kind before they split a record.
extern const QStringList zlTermLabels;
extern const QStringList zlFixtureTermLabels;
extern const QStringList zlClampTermLabels;
extern const QStringList zlHoleTermLabels;
extern const QStringList zlProbeTermLabels;

namespace zlScriptText
{

// Records "name(items…)"; an absent term gives the empty text. A quoted record is a script string.
QString writeConnectionTerm(const QString& sep, const zlThroughConnectionTerm* term, const QString& name,
                            bool quoted);
QString writeFixtureTerm(const QString& sep, const zlFixtureTerm* term, const QString& name, bool quoted);
QString writeClampTerm(const QString& sep, const zlClampTerm* term, const QString& name, bool quoted);
QString writeProbeTerm(const QString& sep, const zlProbeTerm* term, const QString& name, bool quoted);
QString writeHoleTerm(const QString& sep, const zlHoleTerm* term, const QString& name, bool quoted);

// Readers set the fields their record carries and leave the others; true when the record is
// valid. Fields set before a failure stay set.
bool readConnectionTerm(const QString& sep, QString text, const QString& name, zlThroughConnectionTerm& term);
bool readFixtureTerm(const QString& sep, QString text, const QString& name, zlFixtureTerm& term,
                     bool unquote);
bool readClampTerm(const QString& sep, QString text, const QString& name, zlClampTerm& term, bool unquote);
bool readProbeTerm(const QString& sep, QString text, const QString& name, zlProbeTerm& term, bool unquote);
bool readHoleTerm(const QString& sep, QString text, const QString& name, zlHoleTerm& term, bool unquote);

// Sets in to the fields that a record of from carries, and only those: what the record does not
// hold (net bindings, clamp forces, hole links) stays as to had it. The kinds must agree; false
// when they do not or the record does not read.
bool copyRecordFields(const QString& sep, const zlThroughConnectionTerm& from, zlThroughConnectionTerm& to);

// The quoted list of the terms' fixture type names, and its reader, which appends one code a
// name (-1 for a name outside the table).
QString writeTermTypeList(const QString& sep, const QVector<zlThroughConnectionTerm*>& terms,
                          const QString& name);
QString writeTermTypeList2(const QString& sep, const QList<zlThroughConnectionTerm*>& terms,
                           const QString& name);
bool readTermTypeList(const QString& sep, QString text, const QString& name, QVector<int>& types);

// The quoted list of term records, each under the element name by the writer of its kind.
QString writeTermList(const QString& sep, const QVector<zlThroughConnectionTerm*>& terms, const QString& name,
                      const QString& element);
QString writeTermList2(const QString& sep, const QList<zlThroughConnectionTerm*>& terms, const QString& name,
                       const QString& element);
// New terms of the given type codes (one per record, the counts must agree) read from a term
// list; true when every term read. After a failed record the later terms are made but not read;
// a type code without a record kind (black-fix, unknown) ends the read. The caller owns the terms.
bool readTermList(const QString& sep, QString text, const QString& name, const QString& element,
                  const QVector<int>& types, QVector<zlThroughConnectionTerm*>& terms);
bool readTermList2(const QString& sep, QString text, const QString& name, const QString& element,
                   const QVector<int>& types, QList<zlThroughConnectionTerm*>& terms);
// The same with one type code for every record and no count check.
bool readTermList3(const QString& sep, QString text, const QString& name, const QString& element, int type,
                   QVector<zlThroughConnectionTerm*>& terms);

} // namespace zlScriptText
