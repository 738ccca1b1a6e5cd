// Argument reading, scene lookup, record kinds and refreshes of the fixture script functions.
#include "script/script_call_support.h"

#include "calc/fixture_terms.h"
#include "scene/net_scene.h"
#include "script/script_manager.h"
#include "script/script_result.h"
#include "script/script_term_text.h"
#include "script/script_text.h"
#include "view3d/gl_widget.h"

#include <QScriptContext>

namespace zlScriptCall
{

// An argument that is absent reads as undefined and fails like one of another kind. Numbers are
// refused rather than converted, and out keeps its value on failure.
bool text(QScriptContext* context, int i, QString& out)
{
    const QScriptValue value = context->argument(i);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool number(QScriptContext* context, int i, int& out)
{
    const QScriptValue value = context->argument(i);
    if (!value.isNumber())
        return false;
    // Fractions are cut off and values beyond 32 bits wrap: 3.7 gives 3 and 4294967297 gives 1.
    out = value.toInt32();
    return true;
}

int badArgument(int i)
{
    // The codes follow the argument positions, so the third argument (i = 2) gives 4.
    return zlSCRIPT_BAD_FIRST_ARGUMENT + i;
}

QString unquoted(QString text)
{
    text.remove(QLatin1Char('"'));
    return text;
}

int intListArgument(QScriptContext* context, int i, const QString& listName, QVector<int>& out)
{
    QString listText;
    if (!text(context, i, listText))
        return badArgument(i);
    // A text argument that does not parse gets its own code, so a caller can tell a malformed list
    // from an argument of the wrong kind.
    if (!zlScriptText::readIntList(zlScriptSeparator, listText, listName, out))
        return zlSCRIPT_BAD_SET;
    return zlSCRIPT_OK;
}

zlNetScene* managerScene()
{
    const zlScriptManagerBase* manager = zlCurrentScriptManager();
    return manager ? manager->scene() : nullptr;
}

zlNetScene* viewScene()
{
    const zlScriptManagerBase* manager = zlCurrentScriptManager();
    if (!manager || !manager->view())
        return nullptr;
    // The view holds its scene under a more general type, so the cast also yields null when that
    // scene is not a zlNetScene.
    return dynamic_cast<zlNetScene*>(manager->view()->scene);
}

void removeFixtureOfHole(zlNetScene& scene, int h)
{
    const zlHoleTerm* hole = scene.hole(h);
    if (!hole || !hole->perforationStructure)
        return;
    // The hole stores a pointer to its fixture while removal works by position, so the pointer is
    // first turned into an index. A negative index means the stage list does not hold the term,
    // and nothing is removed.
    const int position = scene.fixtureIndex(hole->perforationStructure);
    if (position >= 0)
        scene.removeFixtureAt(position, false);
}

bool isInHoleKind(int type)
{
    return type == zlTermRivet || type == zlTermFastener || type == zlTermDrill;
}

// Finds the base record, steps over an optional "type: " label and takes the text up to the next
// separator or closing bracket. In "Fixture(type: NAME)" the name starts at 14 and the bracket
// stands at 18, so the four characters NAME are looked up.
int recordTypeCode(const QString& record, const QString& baseName, int fallback)
{
    static const QString label = QStringLiteral("type: ");
    const QString base = baseName + QLatin1Char('(');
    int at = record.indexOf(base);
    if (at < 0)
        return fallback;
    at += base.size();
    if (record.midRef(at, label.size()) == label)
        at += label.size();
    int end = record.indexOf(zlScriptSeparator, at);
    const int close = record.indexOf(QLatin1Char(')'), at);
    // The nearer of the two ends wins. Without this, a record that closes right after its type
    // would run on to a separator belonging to later text.
    if (end < 0 || (close >= 0 && close < end))
        end = close;
    if (end < 0)
        return fallback;
    return zlScriptText::fixtureTypeIndex(unquoted(record.mid(at, end - at)));
}

std::unique_ptr<zlThroughConnectionTerm> termForBaseRecord(int namedKind, const QString& record)
{
    if (namedKind < zlTermRivet || namedKind > zlTermHole)
        return nullptr;
    // The result may be -1 for an unknown name; the range test below then falls back to the named
    // kind.
    const int named = recordTypeCode(record, QStringLiteral("Fixture"), namedKind);
    return std::unique_ptr<zlThroughConnectionTerm>(
        zlCreateTerm(named >= zlTermRivet && named <= zlTermHole ? named : namedKind));
}

std::unique_ptr<zlThroughConnectionTerm> termForFixtureRecord(int namedKind, const QString& record)
{
    if (!isInHoleKind(namedKind))
        return nullptr;
    const int named = recordTypeCode(record, QStringLiteral("ConnectionTerm"), namedKind);
    // A clamp, probe or hole named inside the record is ignored here, because those kinds have
    // another record form.
    return std::unique_ptr<zlThroughConnectionTerm>(zlCreateTerm(isInHoleKind(named) ? named : namedKind));
}

std::unique_ptr<zlThroughConnectionTerm> readWorkingRecord(int kind, const QString& record, bool& ok)
{
    // Cleared first so that the early return for an unknown kind leaves it false. A non-null
    // result does not mean success: a term that was read only in part is returned as well, so
    // callers must test ok.
    ok = false;
    std::unique_ptr<zlThroughConnectionTerm> term;
    switch (kind) {
    case zlTermRivet:
    case zlTermFastener:
    case zlTermDrill:
        // Only the search for the type needs the quotes gone beforehand; the reader below receives
        // the original record.
        term = termForFixtureRecord(kind, unquoted(record));
        break;
    case zlTermClamp:
        term = std::make_unique<zlClampTerm>();
        break;
    case zlTermProbe:
        term = std::make_unique<zlProbeTerm>();
        break;
    case zlTermHole:
        term = std::make_unique<zlHoleTerm>();
        break;
    default:
        return nullptr;
    }
    ok = readWorkingRecordInto(kind, record, *term);
    return term;
}

bool readWorkingRecordInto(int kind, const QString& record, zlThroughConnectionTerm& term)
{
    const QString& sep = zlScriptSeparator;
    switch (kind) {
    case zlTermRivet:
    case zlTermFastener:
    case zlTermDrill:
        // The type test comes before the cast in each case, and && stops there when it fails.
        // Casting a term of another class would be undefined behaviour.
        return isInHoleKind(term.type) &&
               zlScriptText::readFixtureTerm(sep, record, QStringLiteral("Fixture"),
                                             static_cast<zlFixtureTerm&>(term), true);
    case zlTermClamp:
        return term.type == zlTermClamp && zlScriptText::readClampTerm(sep, record, QStringLiteral("Clamp"),
                                                                       static_cast<zlClampTerm&>(term), true);
    case zlTermProbe:
        return term.type == zlTermProbe && zlScriptText::readProbeTerm(sep, record, QStringLiteral("Probe"),
                                                                       static_cast<zlProbeTerm&>(term), true);
    case zlTermHole:
        return term.type == zlTermHole && zlScriptText::readHoleTerm(sep, record, QStringLiteral("Hole"),
                                                                     static_cast<zlHoleTerm&>(term), true);
    default:
        return false;
    }
}

QString matchText(const zlThroughConnectionTerm& term)
{
    // Terms with equal base records give equal texts, so a match does not by itself single out one
    // term.
    return zlScriptText::writeConnectionTerm(zlScriptSeparator, &term, QStringLiteral("Fixture"), false);
}

} // namespace zlScriptCall
