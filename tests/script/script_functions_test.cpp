// The fixture script functions called as script statements on a small open project: the
// result code of every check in its order, what each call changes, which trees it rebuilds and
// whether it repaints.
#include "command_scene.h"
#include "script/script_call_support.h"
#include "script/script_term_text.h"
#include "script/script_text.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_widget.h"

#include <gtest/gtest.h>

#include <QScriptEngine>

#include <functional>

namespace
{

// The small project of zlCommandScene held by a 3D view, with fasteners "A" in holes 0, 1 and 2
// (stage terms 0 to 2), the clamp "Clamp04" (3) and the probe "Probe05" (4).
struct FunctionScene {
    // Declared before the view because members are built in order and destroyed in reverse: the
    // view goes first, while the scene it points to still exists.
    zlCommandScene s;
    zlGlWidget view;

    // The wiring comes first and the terms after it, since the order of install and append fixes
    // the stage positions that the rows and tests address by number: holes 0 to 2 give positions 0
    // to 2, the clamp 3 and the probe 4.
    FunctionScene()
    {
        // The view's scene pointer is separate from the one the manager holds. Script functions
        // consult one or the other, so a test can clear either of them on its own.
        view.scene = &s.scene;
        s.manager.setView(&view);
        s.manager.registerFunctions();
        s.install(0);
        s.install(1);
        s.install(2);
        s.append(zlTermClamp);
        s.append(zlTermProbe);
        // This has to come last. Otherwise tree rebuilds and repaints noted while the terms were
        // put in could be counted as effects of the first statement.
        s.clearRecords();
    }
    ~FunctionScene() { view.scene = nullptr; } // the scene belongs to zlCommandScene

    // Evaluates each line as one statement; the codes joined by blanks ("E" for a non-number).
    QString run(const QString& lines)
    {
        QStringList codes;
        // The split is at bare line feeds, so a single statement must not contain one. A line that
        // ends in a script Error contributes "E" and the loop goes on, so later lines still run on
        // whatever state the earlier ones left.
        for (const QString& line : lines.split(QLatin1Char('\n'))) {
            const QScriptValue value = s.manager.engine()->evaluate(line);
            codes << (value.isNumber() ? QString::number(value.toInt32()) : QStringLiteral("E"));
        }
        return codes.join(QLatin1Char(' '));
    }

    // Stage terms by kind letter (fixtures with their hole and name), selected ones starred; then
    // the hole count, the holes that hold a fixture and the selected holes.
    QString summary() const
    {
        // The letter is picked by the numeric value of the type, 0 for R up to 6 for B. Its order
        // therefore has to follow the numbering of the term types; reordering either one alone
        // changes the expected texts.
        static const char letters[] = "RFCPDHB";
        QStringList out;
        for (int i = 0; i < s.scene.fixtureCount(); ++i) {
            const zlThroughConnectionTerm* t = s.scene.fixture(i);
            // The range test comes before the lookup, so a type outside 0 to 6 shows as "?"
            // instead of reading past the letters.
            QString item = QString(QLatin1Char(t->type >= 0 && t->type <= 6 ? letters[t->type] : '?'));
            // Only fixtures get the hole and name part. A library fastener "A" in hole 5 reads
            // "F5:A", while a clamp or probe fails the cast and stays a bare "C" or "P".
            if (const auto* f = dynamic_cast<const zlFixtureTerm*>(t))
                item += QString::number(f->holeIndex) + QLatin1Char(':') + f->name;
            if (t->selected)
                item += QLatin1Char('*');
            out << item;
        }
        out << QStringLiteral("|") << QString::number(s.scene.holes.size());
        // Filled holes are read from the holes' own links, not from the hole index of the fixtures
        // listed above. The link is thus checked from both ends, and a change that updates one end
        // only makes the two halves of the text disagree.
        QStringList filled, selected;
        for (int h = 0; h < s.scene.holes.size(); ++h) {
            if (s.scene.holes.at(h)->perforationStructure)
                filled << QString::number(h);
            if (s.scene.holes.at(h)->selected)
                selected << QString::number(h);
        }
        // The word is written even when no hole is filled, so an emptied stage reads "| 10
        // filled".
        out << QStringLiteral("filled") << filled;
        // Left out when no hole is selected, which lets rows without hole selection compare with
        // the plain start text.
        if (!selected.isEmpty())
            out << QStringLiteral("sel") << selected;
        return out.join(QLatin1Char(' '));
    }

    // The rebuilt trees as letters: S stage, H hole, F fastener, P probe.
    QString trees() const
    {
        QString out;
        // The recorded number is used directly as an index into the five letters, so it has to lie
        // between 0 and 4. Order and repeats are kept: two statements that each rebuild H, F and P
        // give "HFPHFP".
        for (int kind : s.host.treeRebuilds)
            out += QLatin1Char("SHFPI"[kind]);
        return out;
    }
};

// The summary of an untouched FunctionScene: five stage terms, ten holes, the first three of them
// filled. A Row with an empty "after" text is compared with this, so a change to the constructor's
// terms has to be repeated here.
const QString kStart = QStringLiteral("F0:A F1:A F2:A C P | 10 filled 0 1 2");

// Makes a script string literal by adding the outer quotes only. Nothing is escaped, so the text
// must not contain a double quote itself; the records built here have none.
QString q(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The two points of hole h, which lie 10 apart along x from hole to hole. Hole 3 gives
// "Vector3(30, 0, 0), Vector3(30, 0, -1)"; the one argument fills both markers.
QString pointsOfHole(int h)
{
    return QStringLiteral("Vector3(%1, 0, 0), Vector3(%1, 0, -1)").arg(10 * h);
}

// The base record of a fixture in hole h as FunctionScene's fasteners have it at stage index i
// (hole normal (0, 0, 1) turned into the fixture normal (1, 0, 0)).
QString fixtureBase(const QString& record, int i, int h, const QString& name = QStringLiteral("A"),
                    const QString& type = QStringLiteral("FIXTURE_FASTENER"))
{
    // The arguments fill the lowest markers still open, so type and name, then the index, then the
    // points must stay in this order. The points go into both start and end positions. The calls
    // bind to the literal and not to the sum, so the text in "record" is not searched for markers.
    return record +
           QStringLiteral("(type: %1, name: %2, index: %3, subAreaIndex: 0, pivotPartIndex: -1, "
                          "pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, geometryType: Undefined "
                          "geometry type, fieldMask: 0, PivotPosition(0, 0, 0), Normal(1, 0, 0), "
                          "PartIndices(0, 1), StartPositions(%4), EndPositions(%4))")
               .arg(type, name)
               .arg(i)
               .arg(pointsOfHole(h));
}

// The fixture record of that fixture: diameter d, force along the normal n.
QString fixtureRecord(int i, int h, const QString& name = QStringLiteral("A"),
                      const QString& type = QStringLiteral("FIXTURE_FASTENER"), const QString& d = "5",
                      const QString& n = "0")
{
    // The force text n goes into both forceX and forceN because the fixture's normal is (1, 0, 0):
    // a force along the normal is all in x. Diameter and force are passed as text so that the
    // record reads exactly as written, for example "7.5". The last bracket closes the outer record
    // around the nested base.
    return QStringLiteral("Fixture(diameter: %1, length: 10, forceX: %2, forceY: 0, forceZ: 0, forceN: %2, "
                          "forceT: 0, forceAbs: 0, result: 0, thickness: 0, holeIndex: %3, rigidity: 0, "
                          "sliping: 0, partIndex: -1, ")
               .arg(d, n)
               .arg(h) +
           fixtureBase(QStringLiteral("ConnectionTerm"), i, h, name, type) + QLatin1Char(')');
}

// Gives each record the hole number as its stage index too, and the name "B". The scene's own
// fasteners in holes 0 to 2 are called "A", so the summary tells which terms came from the list.
QString fastenerList(std::initializer_list<int> holes)
{
    QStringList records;
    for (int h : holes)
        records << fixtureRecord(h, h, QStringLiteral("B"));
    return QStringLiteral("Fixtures(") + records.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The result already carries its quotes and must not go through q again. The count is free, so a
// row can pair two types with one record and check that the lists are compared.
QString typeList(int count)
{
    QStringList names;
    for (int k = 0; k < count; ++k)
        names << QStringLiteral("FIXTURE_FASTENER");
    return q(QStringLiteral("FixtureTypes(") + names.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

// The base record of a clamp or probe that zlCommandScene::append made at stage index i.
QString appendedBase(const QString& record, const QString& type, const QString& name, int i)
{
    // The text in "record" goes in front unchanged and may open an outer record, as in
    // "Fixture(result: 3.4e+38, ConnectionTerm"; the caller then has to add the closing bracket.
    // Unlike the fastener base it has subAreaIndex -1, the unturned normal (0, 0, 1), and the same
    // point twice.
    return record +
           QStringLiteral("(type: %1, name: %2, index: %3, subAreaIndex: -1, pivotPartIndex: -1, "
                          "pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, geometryType: Undefined "
                          "geometry type, fieldMask: 0, PivotPosition(0, 0, 0), Normal(0, 0, 1), "
                          "PartIndices(0, 1), StartPositions(Vector3(1, 2, 3), Vector3(1, 2, 3)), "
                          "EndPositions(Vector3(1, 2, 3), Vector3(1, 2, 3)))")
               .arg(type, name)
               .arg(i);
}

// The base of a hole has index -1 whatever its place in the hole list, and keeps the normal (0, 0,
// 1). The name has to be the hole's own, such as "H7", where a statement looks the hole up by its
// record.
QString holeBase(const QString& record, int h, const QString& name)
{
    return record +
           QStringLiteral("(type: FIXTURE_HOLE, name: %1, index: -1, subAreaIndex: 0, pivotPartIndex: -1, "
                          "pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, geometryType: Undefined "
                          "geometry type, fieldMask: 0, PivotPosition(0, 0, 0), Normal(0, 0, 1), "
                          "PartIndices(0, 1), StartPositions(%2), EndPositions(%2))")
               .arg(name, pointsOfHole(h));
}

// The element word depends on who reads the record: the hole lists and ModifyFixtureSet get
// "Hole", while the term list of RollbackFixtureSet gets "Fixture" for holes as well. The size is
// text, so it appears in the record just as given.
QString holeRecord(const QString& element, int h, const QString& name, const QString& size)
{
    return element + QStringLiteral("(gap: -1, size: %1, nullptr, Orientations(), ").arg(size) +
           holeBase(QStringLiteral("ConnectionTerm"), h, name) + QLatin1Char(')');
}

// A rivet record as a template: no hole, no parts, its own name, force 7 along its normal.
const QString kRivetTemplate = QStringLiteral(
    "Fixture(diameter: 4, length: 12, forceX: 0, forceY: 0, forceZ: 7, forceN: 7, forceT: 0, forceAbs: 0, "
    "result: 0, thickness: 0, holeIndex: -1, rigidity: 0, sliping: 0, partIndex: -1, ConnectionTerm(type: "
    "FIXTURE_RIVET, name: Riv, index: 9, subAreaIndex: -1, pivotPartIndex: -1, pivotCellIndex: -1, "
    "uTexCoord: "
    "-1, vTexCoord: -1, geometryType: Undefined geometry type, fieldMask: 0, PivotPosition(0, 0, 0), "
    "Normal(0, "
    "0, 1), PartIndices(), StartPositions(), EndPositions()))");

// Works on its own copy, so the shared template stays a rivet. The type name occurs once in that
// template and the name "Riv" is left alone, which is why a record turned into a drill still shows
// as "D4:Riv".
QString withType(QString record, const QString& type)
{
    return record.replace(QStringLiteral("FIXTURE_RIVET"), type);
}

// The last three arguments of AddClampProbe, quoted and comma-separated for direct use in a
// statement. Two points go with two part indices, because a list with fewer parts than points is
// refused with 13.
const QString kClampArgs =
    QStringLiteral("\"Normal(0, 0, 1)\", \"Points(Vector3(1, 2, 3), Vector3(1, 2, 3))\", "
                   "\"Indices(0, 1)\"");

// Sets the flags directly on the holes, so a row starts from a known selection without depending
// on SelectSet. The numbers must be existing holes, 0 to 9 at the start.
void selectHoles(FunctionScene& f, std::initializer_list<int> holes)
{
    for (int h : holes)
        f.s.scene.holes.at(h)->selected = true;
}

// Both ends are included. The new fixtures go behind the clamp and the probe, so with holes 3 to 9
// hole h lands at stage position h + 2: hole 3 at 5, hole 6 at 8, hole 9 at 11.
void fillHoles(FunctionScene& f, int from, int to)
{
    for (int h = from; h <= to; ++h)
        f.s.install(h);
    f.s.clearRecords();
}

// One case of a table: the statements to run on a fresh scene and the four results that runRows
// compares. Code, stage, trees and repaints are kept apart because a code of 0 does not tell
// whether anything changed.
struct Row {
    // A constructor is used so that the set-up can be left out at the end of a row; it is then an
    // empty function, which runRows tests for before calling.
    Row(const char* what_, const QString& statements_, const QString& codes_, const QString& after_,
        const QString& trees_, int repaints_, std::function<void(FunctionScene&)> setup_ = {})
        : what(what_), statements(statements_), codes(codes_), after(after_), trees(trees_),
          repaints(repaints_), setup(std::move(setup_))
    {
    }
    // Only the pointer is kept, so this has to be a string literal or other text that outlives the
    // table. It is the message that identifies the row when a check fails.
    const char* what;
    // Several statements are separated by line feeds and run in turn on the same scene, so a later
    // one sees what an earlier one did.
    QString statements;
    // One code for each statement, joined by blanks in the order they ran.
    QString codes;
    QString after; // the summary afterwards; empty: as at the start
    QString trees; // the rebuilt trees in order (letters of FunctionScene::trees)
    // The total over all statements of the row, so two statements that repaint once each make 2.
    int repaints;
    std::function<void(FunctionScene&)> setup;
};

// The letters stand in the order of the rebuilds, not as a set. DeleteAllFixtures rebuilds the
// same three trees but is expected as "FSP", so it does not use this constant.
const QString SFP = QStringLiteral("SFP");
const QString SHFP = QStringLiteral("SHFP");
const QString HFP = QStringLiteral("HFP");

// Rows for single terms, selections and hole lists. Many wrong calls contain two errors at once;
// the code they expect shows which check comes first. AddClampProbe with a hole type and an index
// given as a string expects 15, so the type name is looked up before the kind of the second
// argument is tested.
std::vector<Row> openAddSelectDeleteRows()
{
    // A complete valid call. It is also put behind OpenZlt rows as a probe: it yields 7 there,
    // which shows that the manager no longer has a scene.
    const QString clamp =
        QStringLiteral("AddClampProbe(\"FIXTURE_CLAMP\", 5, ") + kClampArgs + QStringLiteral(");");
    // The quoted base records that DeleteFixture and AddFixture take.
    const QString fastener1 = q(fixtureBase(QStringLiteral("Fixture"), 1, 1));
    // The record speaks of stage index 9 and the points of hole 2, yet the rows put it into hole 5
    // and expect "R5:Riv". The place comes from the statement's hole argument and not from the
    // record.
    const QString rivet9 = q(
        fixtureBase(QStringLiteral("Fixture"), 9, 2, QStringLiteral("Riv"), QStringLiteral("FIXTURE_RIVET")));
    // The name and index 3 are those of the clamp FunctionScene appends, so the text equals that
    // clamp's own record and DeleteFixture can find it. AddFixture uses the same text to append a
    // second clamp.
    const QString clamp04 = q(appendedBase(QStringLiteral("Fixture"), QStringLiteral("FIXTURE_CLAMP"),
                                           QStringLiteral("Clamp04"), 3));
    // Hole 7 is empty at the start, so it can be removed: the count falls from 10 to 9. Given to
    // AddFixture, the same record adds a hole and the count becomes 11.
    const QString hole7 = q(holeBase(QStringLiteral("Fixture"), 7, QStringLiteral("H7")));
    // In these rows a wrong number of arguments gives 1 and a wrong kind of the n-th argument
    // gives n + 1. Code 0 does not mean that something changed: DeleteFFE(9) yields 0 with a
    // rebuild and a repaint, DeleteFFE(-1) yields 0 with neither, and both leave the stage as it
    // was. Nor does a failure always undo: AddFFEToSet stops with 16 at hole 6, keeps the fastener
    // already put into hole 4 and rebuilds no tree.
    return {
        // OpenZlt: the manager loses its scene at once; the view keeps its scene.
        {"OpenZlt() clears the manager's scene only",
         QStringLiteral("OpenZlt();\n") + clamp + QStringLiteral("\nDeleteFFE(0);"), "1 7 0",
         "F1:A F2:A C P | 10 filled 1 2", SFP, 1},
        {"OpenZlt with two arguments", "OpenZlt(\"a.zlt\", \"b.zlt\");\n" + clamp, "1 7", "", "", 0},
        {"OpenZlt with a number", "OpenZlt(3);", "2", "", "", 0},
        {"OpenZlt of a project that does not open", "OpenZlt(\"missing.zlt\");", "14", "", "", 0},

        // AddClampProbe: type, index, Normal, Points, Indices.
        {"clamp added", clamp, "0", "F0:A F1:A F2:A C P C | 10 filled 0 1 2", SFP, 1},
        {"quoted probe name, sixth argument ignored",
         "AddClampProbe('\"FIXTURE_PROBE\"', 5, " + kClampArgs + ", 17);", "0",
         "F0:A F1:A F2:A C P P | 10 filled 0 1 2", SFP, 1},
        {"four arguments", "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 0, 1)\", \"Points()\");", "1", "",
         "", 0},
        {"type as a number", "AddClampProbe(2, 5, " + kClampArgs + ");", "2", "", "", 0},
        {"hole type, before the index kind", "AddClampProbe(\"FIXTURE_HOLE\", \"5\", " + kClampArgs + ");",
         "15", "", "", 0},
        {"index as a string", "AddClampProbe(\"FIXTURE_CLAMP\", \"5\", " + kClampArgs + ");", "3", "", "", 0},
        {"normal as a number",
         "AddClampProbe(\"FIXTURE_CLAMP\", 5, 1, \"Points(Vector3(1, 2, 3))\", \"Indices(0)\");", "4", "", "",
         0},
        {"normal of two numbers, before bad points",
         "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 1)\", \"Pts()\", \"Indices(0)\");", "12", "", "",
         0},
        {"points as a number", "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 0, 1)\", 1, \"Indices(0)\");",
         "5", "", "", 0},
        {"points misnamed",
         "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 0, 1)\", \"Pts()\", \"Indices()\");", "13", "", "",
         0},
        {"indices as a number",
         "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 0, 1)\", \"Points(Vector3(1, 2, 3))\", 0);", "6",
         "", "", 0},
        {"indices misnamed",
         "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 0, 1)\", \"Points(Vector3(1, 2, 3))\", "
         "\"Idx(0)\");",
         "13", "", "", 0},
        {"fewer parts than points (mend)",
         "AddClampProbe(\"FIXTURE_CLAMP\", 5, \"Normal(0, 0, 1)\", \"Points(Vector3(1, 2, 3), Vector3(1, 2, "
         "3))\", "
         "\"Indices(0)\");",
         "13", "", "", 0},

        // DeleteClampProbe: -1 is refused before the scene is looked at.
        {"clamp deleted", "DeleteClampProbe(3);", "0", "F0:A F1:A F2:A P | 10 filled 0 1 2", SFP, 0},
        {"position beyond the stage", "DeleteClampProbe(9);", "0", "", SFP, 0},
        {"position -1", "DeleteClampProbe(-1);", "16", "", "", 0},
        {"no position", "DeleteClampProbe();", "1", "", "", 0},
        {"position as a string", "DeleteClampProbe(\"3\");", "2", "", "", 0},

        // SelectSet: mode, Select or not, indices, old states.
        {"holes selected",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"SelectedIndicies(1, 3, 99)\", "
         "\"OldSelectedStates(false, false)\");",
         "0", kStart + " sel 1 3", "", 0},
        {"stage terms selected",
         "SelectSet(\"SELECTION_MODE_FFE_GROUP\", \"Select\", \"SelectedIndicies(0, 4)\", "
         "\"OldSelectedStates(false, false)\");",
         "0", "F0:A* F1:A F2:A C P* | 10 filled 0 1 2", "", 0},
        {"lower-case select unselects",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"select\", \"SelectedIndicies(1)\", "
         "\"OldSelectedStates(true)\");",
         "0", kStart + " sel 3", "", 0,
         [](FunctionScene& f) {
             // Both holes start selected but the statement lists only hole 1. The mode word is
             // compared with its case, so "select" clears hole 1, and hole 3 stays selected
             // because it is not listed.
             selectHoles(f, {1, 3});
         }},
        {"quotes in the mode name are ignored",
         "SelectSet('\"SELECTION_MODE_HOLE_GROUP\"', \"Select\", \"SelectedIndicies(2)\", "
         "\"OldSelectedStates(false)\");",
         "0", kStart + " sel 2", "", 0},
        {"unknown mode walks the stage",
         "SelectSet(\"NO_SUCH_MODE\", \"Select\", \"SelectedIndicies(1)\", \"OldSelectedStates(false)\");",
         "0", "F0:A F1:A* F2:A C P | 10 filled 0 1 2", "", 0},
        {"three arguments", "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"SelectedIndicies(1)\");",
         "1", "", "", 0},
        {"mode as a number",
         "SelectSet(1, \"Select\", \"SelectedIndicies(1)\", \"OldSelectedStates(false)\");", "2", "", "", 0},
        {"select as a number",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", 1, \"SelectedIndicies(1)\", "
         "\"OldSelectedStates(false)\");",
         "3", "", "", 0},
        {"indices as a number",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", 1, \"OldSelectedStates(false)\");", "4", "",
         "", 0},
        {"indices misnamed",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"Selected(1)\", "
         "\"OldSelectedStates(false)\");",
         "13", "", "", 0},
        {"states as a number",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"SelectedIndicies(1)\", 0);", "5", "", "", 0},
        {"states misnamed",
         "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"SelectedIndicies(1)\", \"States(0)\");",
         "13", "", "", 0},

        // DeselectSet: the k-th listed term takes the k-th old state.
        {"holes get their old states",
         "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Deselect\", \"DeselectedIndicies(1, 3, 99)\", "
         "\"OldSelectedStates(false, true)\");",
         "0", kStart + " sel 3", "", 0,
         [](FunctionScene& f) {
             // Pairs by place in the list: hole 1 takes false and hole 3 takes true, leaving "sel
             // 3". Index 99 has no old state, but it names no hole either, so the shorter state
             // list is accepted.
             selectHoles(f, {1, 3});
         }},
        {"quotes in the mode name give mode 0",
         "DeselectSet('\"SELECTION_MODE_HOLE_GROUP\"', \"x\", \"DeselectedIndicies(1, 3)\", "
         "\"OldSelectedStates(true, true)\");",
         "0", "F0:A F1:A* F2:A C* P | 10 filled 0 1 2 sel 1 3", "", 0,
         [](FunctionScene& f) {
             // With the extra quotes the mode is not recognised and the indices are applied to the
             // stage. Positions 1 and 3, a fastener and the clamp, become selected, while the
             // holes with the same numbers keep the selection set here.
             selectHoles(f, {1, 3});
         }},
        {"fewer old states than listed terms (mend)",
         "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"x\", \"DeselectedIndicies(1, 3)\", "
         "\"OldSelectedStates(false)\");",
         "5", kStart + " sel 1 3", "", 0,
         [](FunctionScene& f) {
             // Two indices but one state: the call ends with 5 before touching anything. Hole 1,
             // whose state was given, also stays selected.
             selectHoles(f, {1, 3});
         }},
        {"second argument as a number",
         "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", 0, \"DeselectedIndicies(1)\", "
         "\"OldSelectedStates(false)\");",
         "3", "", "", 0},
        {"indices misnamed",
         "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"x\", \"SelectedIndicies(1)\", "
         "\"OldSelectedStates(false)\");",
         "13", "", "", 0},
        {"states misnamed",
         "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"x\", \"DeselectedIndicies(1)\", \"Old(0)\");", "13",
         "", "", 0},
        {"states as a number",
         "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"x\", \"DeselectedIndicies(1)\", 0);", "5", "", "", 0},

        // AddFFE: name, index, library index, hole.
        {"library fastener into hole 5", "AddFFE(\"A\", 5, 0, 5);", "0",
         "F0:A F1:A F2:A C P F5:A | 10 filled 0 1 2 5", SFP, 0},
        {"library rivet into hole 6, fifth argument ignored", "AddFFE(\"R\", 5, 2, 6, 1);", "0",
         "F0:A F1:A F2:A C P R6:R | 10 filled 0 1 2 6", SFP, 0},
        {"filled hole", "AddFFE(\"A\", 5, 0, 0);", "0", "", SFP, 0},
        {"hole beyond the list", "AddFFE(\"A\", 5, 0, 10);", "0", "", SFP, 0},
        {"library index beyond the library (mend)", "AddFFE(\"A\", 5, 3, 5);", "4", "", "", 0},
        {"negative library index (mend)", "AddFFE(\"A\", 5, -1, 5);", "4", "", "", 0},
        {"library entry that is no rivet, fastener or drill (mend)", "AddFFE(\"X\", 5, 3, 5);", "4", "", "",
         0, [](FunctionScene& f) { f.s.scene.fastenerLibrary.entries.append(new zlBlackFixTerm); }},
        {"three arguments", "AddFFE(\"A\", 5, 0);", "1", "", "", 0},
        {"name as a number", "AddFFE(1, 5, 0, 5);", "2", "", "", 0},
        {"index as a string", "AddFFE(\"A\", \"5\", 0, 5);", "3", "", "", 0},
        {"library index as a string", "AddFFE(\"A\", 5, \"0\", 5);", "4", "", "", 0},
        {"hole as a string", "AddFFE(\"A\", 5, 0, \"5\");", "5", "", "", 0},

        // DeleteFFE: -1 is the journal of an add that installed nothing.
        {"first fixture deleted", "DeleteFFE(0);", "0", "F1:A F2:A C P | 10 filled 1 2", SFP, 1},
        {"position -1", "DeleteFFE(-1);", "0", "", "", 0},
        {"position beyond the stage", "DeleteFFE(9);", "0", "", SFP, 1},
        {"two arguments", "DeleteFFE(0, 1);", "1", "", "", 0},
        {"position as a string", "DeleteFFE(\"0\");", "2", "", "", 0},

        // AddFFEToSelected: only holes both selected and listed.
        {"rivet into the selected listed holes",
         "AddFFEToSelected(\"R\", " + q(kRivetTemplate) + ", \"HoleIndices(3, 4, 5)\");", "0",
         "F0:A F1:A F2:A C P R4:Riv R5:Riv | 10 filled 0 1 2 4 5 sel 4 5 6", SFP, 0,
         [](FunctionScene& f) {
             // Holes 4, 5 and 6 are selected and 3, 4 and 5 are listed. Only 4 and 5 are in both,
             // so only they receive a rivet, and the selection itself is left as it was.
             selectHoles(f, {4, 5, 6});
         }},
        {"the record's type decides the kind",
         "AddFFEToSelected(\"R\", " + q(withType(kRivetTemplate, "FIXTURE_DRILL")) + ", \"HoleIndices(4)\");",
         "0", "F0:A F1:A F2:A C P D4:Riv | 10 filled 0 1 2 4 sel 4", SFP, 0,
         [](FunctionScene& f) { selectHoles(f, {4}); }},
        {"a clamp record installs nothing",
         "AddFFEToSelected(\"R\", " + q(withType(kRivetTemplate, "FIXTURE_CLAMP")) + ", \"HoleIndices(4)\");",
         "0", kStart + " sel 4", SFP, 0, [](FunctionScene& f) { selectHoles(f, {4}); }},
        {"two arguments", "AddFFEToSelected(\"R\", " + q(kRivetTemplate) + ");", "1", "", "", 0},
        {"name as a number", "AddFFEToSelected(1, " + q(kRivetTemplate) + ", \"HoleIndices(4)\");", "2", "",
         "", 0},
        {"record as a number", "AddFFEToSelected(\"R\", 1, \"HoleIndices(4)\");", "3", "", "", 0},
        {"record malformed, before the list kind", "AddFFEToSelected(\"R\", \"Fixture(1, 2)\", 4);", "8", "",
         "", 0},
        {"list as a number", "AddFFEToSelected(\"R\", " + q(kRivetTemplate) + ", 4);", "4", "", "", 0},
        {"list misnamed", "AddFFEToSelected(\"R\", " + q(kRivetTemplate) + ", \"Holes(4)\");", "13", "", "",
         0},

        // DeleteFFEFromSelected and DeleteFFEFromSet: the listed holes' fixtures, selected or not.
        {"fixtures of listed holes", "DeleteFFEFromSelected(\"A\", \"HoleIndices(2, 0, 7, 99)\");", "0",
         "F1:A C P | 10 filled 1", SFP, 0},
        {"one argument", "DeleteFFEFromSelected(\"HoleIndices(2)\");", "1", "", "", 0},
        {"name as a number", "DeleteFFEFromSelected(1, \"HoleIndices(2)\");", "2", "", "", 0},
        {"list as a number", "DeleteFFEFromSelected(\"A\", 2);", "3", "", "", 0},
        {"list misnamed", "DeleteFFEFromSelected(\"A\", \"Holes(2)\");", "13", "", "", 0},
        {"set removed", "DeleteFFEFromSet(\"HoleIndices(1)\");", "0", "F0:A F2:A C P | 10 filled 0 2", SFP,
         0},
        {"set as a number", "DeleteFFEFromSet(1);", "2", "", "", 0},
        {"set misnamed", "DeleteFFEFromSet(\"Holes(1)\");", "13", "", "", 0},
        {"set with two arguments", "DeleteFFEFromSet(\"HoleIndices(1)\", 1);", "1", "", "", 0},

        // AddFFEToSet: each hole's default fastener.
        {"default fasteners of holes 4 and 9", "AddFFEToSet(\"HoleIndices(4, 9)\");", "0",
         "F0:A F1:A F2:A C P F4:A F9:B | 10 filled 0 1 2 4 9", SFP, 0},
        {"a hole without library fastener stops the set", "AddFFEToSet(\"HoleIndices(4, 6, 9)\");", "16",
         "F0:A F1:A F2:A C P F4:A | 10 filled 0 1 2 4", "", 0,
         [](FunctionScene& f) { f.s.scene.holes.at(6)->setDefaultFastenerName(QStringLiteral("Z")); }},
        {"a hole beyond the list is skipped (mend)", "AddFFEToSet(\"HoleIndices(99, 4)\");", "0",
         "F0:A F1:A F2:A C P F4:A | 10 filled 0 1 2 4", SFP, 0},
        {"no list", "AddFFEToSet();", "1", "", "", 0},
        {"list as a number", "AddFFEToSet(4);", "2", "", "", 0},
        {"list misnamed", "AddFFEToSet(\"Holes(4)\");", "13", "", "", 0},

        // DeleteFixture: the first term whose own record reads the same (mend).
        {"fastener by its record", "DeleteFixture(\"FIXTURE_FASTENER\", " + fastener1 + ");", "0",
         "F0:A F2:A C P | 10 filled 0 2", SHFP, 0},
        {"a selected fastener by its record (mend)",
         "DeleteFixture(\"FIXTURE_FASTENER\", " + fastener1 + ");", "0", "F0:A F2:A C P | 10 filled 0 2",
         SHFP, 0,
         [](FunctionScene& f) {
             // The record has no field for selection or highlighting, so a term marked this way
             // must still be found by the same text as an unmarked one.
             f.s.scene.fixture(1)->selected = true;
             f.s.scene.fixture(1)->highlighted = true;
         }},
        {"a fastener whose record rounds its pivot (mend)",
         "DeleteFixture(\"FIXTURE_FASTENER\", " +
             q(fixtureBase(QStringLiteral("Fixture"), 1, 1)
                   .replace(QStringLiteral("PivotPosition(0, 0, 0)"),
                            QStringLiteral("PivotPosition(1.23457, 0, 0)"))) +
             ");",
         "0", "F0:A F2:A C P | 10 filled 0 2", SHFP, 0,
         [](FunctionScene& f) { f.s.scene.fixture(1)->pivotPosition = zlV3d(1.2345678f, 0.0f, 0.0f); }},
        {"no term with that record",
         "DeleteFixture(\"FIXTURE_FASTENER\", " + q(fixtureBase(QStringLiteral("Fixture"), 1, 1, "X")) + ");",
         "0", "", SHFP, 0},
        {"clamp by its record", "DeleteFixture(\"FIXTURE_CLAMP\", " + clamp04 + ");", "0",
         "F0:A F1:A F2:A P | 10 filled 0 1 2", SHFP, 0},
        {"empty hole by its record", "DeleteFixture(\"FIXTURE_HOLE\", " + hole7 + ");", "0",
         "F0:A F1:A F2:A C P | 9 filled 0 1 2", SHFP, 0},
        {"a filled hole stays",
         "DeleteFixture(\"FIXTURE_HOLE\", " +
             q(holeBase(QStringLiteral("Fixture"), 0, QStringLiteral("H0"))) + ");",
         "0", "", SHFP, 0},
        {"one argument", "DeleteFixture(\"FIXTURE_FASTENER\");", "1", "", "", 0},
        {"type as a number", "DeleteFixture(1, \"Fixture()\");", "2", "", "", 0},
        {"record as a number, before the type name", "DeleteFixture(\"FIXTURE_BOGUS\", 1);", "3", "", "", 0},
        {"unknown type", "DeleteFixture(\"FIXTURE_BOGUS\", " + fastener1 + ");", "15", "", "", 0},
        {"record malformed", "DeleteFixture(\"FIXTURE_FASTENER\", \"Fixture(type: FIXTURE_FASTENER)\");", "8",
         "", "", 0},

        // AddFixture: fixtures into the given hole, others appended.
        {"rivet into hole 5", "AddFixture(\"FIXTURE_RIVET\", 5, " + rivet9 + ");", "0",
         "F0:A F1:A F2:A C P R5:Riv | 10 filled 0 1 2 5", SHFP, 0},
        {"clamp appended", "AddFixture(\"FIXTURE_CLAMP\", 0, " + clamp04 + ");", "0",
         "F0:A F1:A F2:A C P C | 10 filled 0 1 2", SHFP, 0},
        {"hole appended", "AddFixture(\"FIXTURE_HOLE\", 0, " + hole7 + ");", "0",
         "F0:A F1:A F2:A C P | 11 filled 0 1 2", SHFP, 0},
        {"filled hole", "AddFixture(\"FIXTURE_RIVET\", 0, " + rivet9 + ");", "0", "", SHFP, 0},
        {"two arguments", "AddFixture(\"FIXTURE_RIVET\", 5);", "1", "", "", 0},
        {"type as a number", "AddFixture(0, 5, \"Fixture()\");", "2", "", "", 0},
        {"hole as a string", "AddFixture(\"FIXTURE_RIVET\", \"5\", \"Fixture()\");", "3", "", "", 0},
        {"record as a number", "AddFixture(\"FIXTURE_BOGUS\", 5, 1);", "4", "", "", 0},
        {"unknown type", "AddFixture(\"FIXTURE_BOGUS\", 5, \"Fixture()\");", "15", "", "", 0},
        {"record malformed", "AddFixture(\"FIXTURE_RIVET\", 5, \"Fixture()\");", "8", "", "", 0},
    };
}

// Rows for the list functions, where the order of work matters. With holes 3 to 9 filled,
// DeleteFixtureSet of "Indices(7, 2)" first removes position 2, which moves every later term down
// by one; position 7 is then the term that stood at 8, the fastener of hole 6. That is why F2 and
// F6 are gone from the expected text.
std::vector<Row> setRows()
{
    const QString twoTypes = typeList(2);
    // Holes 5 and 6 are empty at the start, so these records can be put in. AddFixtureSet with
    // "Indices(1, 3)" counts the second position after the first insertion: F0 F5 F1 F2 becomes F0
    // F5 F1 F6 F2.
    const QString twoFasteners = q(fastenerList({5, 6}));
    // This record names hole 0, which is filled at the start, so functions that add terms leave
    // the stage unchanged with it. ClearHolesSet goes by its index list instead, and one such
    // record is enough there for two indices.
    const QString fixtureB0 = fixtureRecord(0, 0);
    // The functions working on a set neither rebuild a tree nor repaint in these rows;
    // DeleteAllFixtures, RestoreAllFixtures, ModifyFixture and RollbackFixture do both. In
    // ModifyFixtureSet the kind name does not decide the new type: called with "FIXTURE_RIVET" and
    // a drill record, mask 4 turns the fasteners at 0 and 1 into drills and leaves the clamp at 3.
    // AddHolesSet at 0 shifts the hole numbers in the fixtures, so F0 F1 F2 read F1 F2 F3.
    return {
        // DeleteFixtureSet: positions from the last listed to the first.
        {"positions 7 then 2: the terms at 2 and 8 go",
         "DeleteFixtureSet(" + twoTypes + ", \"Indices(7, 2)\", " + twoFasteners + ");", "0",
         "F0:A F1:A C P F3:A F4:A F5:B F7:B F8:A F9:B | 10 filled 0 1 3 4 5 7 8 9", "", 0,
         [](FunctionScene& f) { fillHoles(f, 3, 9); }},
        {"positions beyond the stage",
         "DeleteFixtureSet(" + twoTypes + ", \"Indices(50, 60)\", " + twoFasteners + ");", "0", "", "", 0},
        {"two arguments", "DeleteFixtureSet(" + twoTypes + ", \"Indices(1)\");", "1", "", "", 0},
        {"types as a number", "DeleteFixtureSet(1, \"Indices(1)\", " + twoFasteners + ");", "2", "", "", 0},
        {"types misnamed", "DeleteFixtureSet(\"Types(FIXTURE_FASTENER)\", 1, 1);", "13", "", "", 0},
        {"indices as a number", "DeleteFixtureSet(" + twoTypes + ", 1, " + twoFasteners + ");", "3", "", "",
         0},
        {"indices misnamed", "DeleteFixtureSet(" + twoTypes + ", \"Index(1)\", 1);", "13", "", "", 0},
        {"terms as a number", "DeleteFixtureSet(" + twoTypes + ", \"Indices(1, 2)\", 1);", "4", "", "", 0},
        {"two types, one record",
         "DeleteFixtureSet(" + twoTypes + ", \"Indices(1, 2)\", " + q(fastenerList({5})) + ");", "13", "", "",
         0},

        // AddFixtureSet: each term inserted at its position, into its own hole.
        {"fasteners inserted", "AddFixtureSet(" + twoTypes + ", \"Indices(1, 3)\", " + twoFasteners + ");",
         "0", "F0:A F5:B F1:A F6:B F2:A C P | 10 filled 0 1 2 5 6", "", 0},
        {"a fastener for a filled hole is refused",
         "AddFixtureSet(" + typeList(1) + ", \"Indices(0)\", " + q("Fixtures(" + fixtureB0 + ")") + ");", "0",
         "", "", 0},
        {"index and term lists of different lengths (mend)",
         "AddFixtureSet(" + twoTypes + ", \"Indices(1)\", " + twoFasteners + ");", "13", "", "", 0},

        // DeleteHolesSet and AddHolesSet: any type name; the hole records of the list.
        {"empty holes removed",
         "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(5, 7)\", " +
             q("Holes(" + holeRecord("Hole", 5, "H5", "6") + ", " + holeRecord("Hole", 7, "H7", "6") + ")") +
             ");",
         "0", "F0:A F1:A F2:A C P | 8 filled 0 1 2", "", 0},
        {"a filled hole stays",
         "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(0)\", " +
             q("Holes(" + holeRecord("Hole", 0, "H0", "5") + ")") + ");",
         "0", "", "", 0},
        {"any type name with an empty list", "DeleteHolesSet(\"X\", \"Indices(5)\", \"Holes()\");", "0",
         "F0:A F1:A F2:A C P | 9 filled 0 1 2", "", 0},
        {"two arguments", "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(5)\");", "1", "", "", 0},
        {"type as a number", "DeleteHolesSet(5, \"Indices(5)\", \"Holes()\");", "2", "", "", 0},
        {"indices as a number", "DeleteHolesSet(\"FIXTURE_HOLE\", 5, \"Holes()\");", "3", "", "", 0},
        {"indices misnamed", "DeleteHolesSet(\"FIXTURE_HOLE\", \"Index(5)\", \"Holes()\");", "13", "", "", 0},
        {"holes as a number", "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(5)\", 5);", "4", "", "", 0},
        {"holes misnamed", "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(5)\", \"Fixtures()\");", "13", "", "",
         0},
        {"hole inserted at 0 moves the fixtures' holes up",
         "AddHolesSet(\"FIXTURE_HOLE\", \"Indices(0)\", " +
             q("Holes(" + holeRecord("Hole", 7, "N", "6") + ")") + ");",
         "0", "F1:A F2:A F3:A C P | 11 filled 1 2 3", "", 0},
        {"index and hole lists of different lengths (mend)",
         "AddHolesSet(\"FIXTURE_HOLE\", \"Indices(0, 1)\", " +
             q("Holes(" + holeRecord("Hole", 7, "N", "6") + ")") + ");",
         "13", "", "", 0},

        // ClearHolesSet and FillHolesSet.
        {"fixtures of listed holes removed",
         "ClearHolesSet(" + typeList(1) + ", \"Indices(0, 5)\", " + q("Fixtures(" + fixtureB0 + ")") + ");",
         "0", "F1:A F2:A C P | 10 filled 1 2", "", 0},
        {"hole beyond the list skipped (mend)",
         "ClearHolesSet(" + typeList(1) + ", \"Indices(99, 1)\", " + q("Fixtures(" + fixtureB0 + ")") + ");",
         "0", "F0:A F2:A C P | 10 filled 0 2", "", 0},
        {"clear: terms malformed",
         "ClearHolesSet(" + typeList(1) + ", \"Indices(0)\", \"Fixtures(Fixture(1))\");", "13", "", "", 0},
        {"each term into its own hole",
         "FillHolesSet(" + twoTypes + ", \"Indices(5, 6)\", " + twoFasteners + ");", "0",
         "F0:A F1:A F2:A C P F5:B F6:B | 10 filled 0 1 2 5 6", "", 0},
        {"fill: filled hole",
         "FillHolesSet(" + typeList(1) + ", \"Indices(0)\", " + q("Fixtures(" + fixtureB0 + ")") + ");", "0",
         "", "", 0},
        {"fill: one argument", "FillHolesSet(" + typeList(1) + ");", "1", "", "", 0},

        // DeleteAllFixtures and RestoreAllFixtures.
        {"every stage term goes, the holes stay", "DeleteAllFixtures();", "0", "| 10 filled", "FSP", 1},
        {"with an argument", "DeleteAllFixtures(1);", "1", "", "", 0},
        {"restored into holes and appended",
         "RestoreAllFixtures(\"FixtureTypes(FIXTURE_FASTENER, FIXTURE_PROBE)\", " +
             q("Fixtures(" + fixtureRecord(5, 5, "B") + ", " +
               appendedBase("Fixture(result: 3.4e+38, ConnectionTerm", "FIXTURE_PROBE", "Probe05", 4) +
               "))") +
             ");",
         "0", "F0:A F1:A F2:A C P F5:B P | 10 filled 0 1 2 5", SFP, 1},
        {"one type, two records", "RestoreAllFixtures(" + typeList(1) + ", " + twoFasteners + ");", "13", "",
         "", 0},
        {"restore: types as a number", "RestoreAllFixtures(1, " + twoFasteners + ");", "2", "", "", 0},
        {"restore: types misnamed", "RestoreAllFixtures(\"Types()\", " + twoFasteners + ");", "13", "", "",
         0},
        {"restore: terms as a number", "RestoreAllFixtures(" + twoTypes + ", 1);", "3", "", "", 0},
        {"restore: three arguments", "RestoreAllFixtures(" + twoTypes + ", " + twoFasteners + ", 1);", "1",
         "", "", 0},

        // ModifyFixtureSet: kind, mask, working record, indices.
        {"kind 0, record of a drill, mask 0x4: the fasteners become drills",
         "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureRecord(0, 0, "W", "FIXTURE_DRILL")) +
             ", \"Indices(0, 1, 3)\");",
         "0", "D0:A D1:A F2:A C P | 10 filled 0 1 2", "", 0},
        {"positions outside the stage are skipped (mend)",
         "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureRecord(0, 0, "W", "FIXTURE_DRILL")) +
             ", \"Indices(40, -1, 1)\");",
         "0", "F0:A D1:A F2:A C P | 10 filled 0 1 2", "", 0},
        {"hole indices outside the hole list are skipped (mend)",
         "ModifyFixtureSet(\"FIXTURE_HOLE\", 64, " + q(holeRecord("Hole", 3, "Renamed", "5")) +
             ", \"Indices(10, -1)\");",
         "0", "", "", 0},
        {"mask 0 changes nothing",
         "ModifyFixtureSet(\"FIXTURE_RIVET\", 0, " + q(fixtureRecord(0, 0, "W", "FIXTURE_DRILL")) +
             ", \"Indices(0, 1)\");",
         "0", "", "", 0},
        {"the record of a probe changes nothing",
         "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureRecord(0, 0, "W", "FIXTURE_PROBE")) +
             ", \"Indices(0)\");",
         "0", "", "", 0},
        {"three arguments", "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureB0) + ");", "1", "", "", 0},
        {"kind as a number", "ModifyFixtureSet(0, 4, " + q(fixtureB0) + ", \"Indices(0)\");", "2", "", "", 0},
        {"mask as a string",
         "ModifyFixtureSet(\"FIXTURE_RIVET\", \"4\", " + q(fixtureB0) + ", \"Indices(0)\");", "3", "", "", 0},
        {"record as a number, before the kind", "ModifyFixtureSet(\"FIXTURE_BOGUS\", 4, 1, \"Indices(0)\");",
         "4", "", "", 0},
        {"unknown kind", "ModifyFixtureSet(\"FIXTURE_BOGUS\", 4, " + q(fixtureB0) + ", \"Indices(0)\");",
         "15", "", "", 0},
        {"record malformed", "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, \"Fixture(1)\", \"Indices(0)\");", "4",
         "", "", 0},
        {"indices as a number", "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureB0) + ", 0);", "5", "",
         "", 0},
        {"indices misnamed", "ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureB0) + ", \"Index(0)\");",
         "13", "", "", 0},

        // RollbackFixtureSet: each record of the kind's list back into its slot.
        {"records of mixed kinds back into their slots",
         "RollbackFixtureSet(\"FIXTURE_RIVET\", " +
             q("Fixtures(" + fixtureRecord(0, 0, "Q", "FIXTURE_RIVET") + ", " +
               fixtureRecord(1, 1, "A", "FIXTURE_DRILL") + ")") +
             ", \"Indices(0, 1)\");",
         "0", "R0:Q D1:A F2:A C P | 10 filled 0 1 2", "", 0},
        {"index and term lists of different lengths (mend)",
         "RollbackFixtureSet(\"FIXTURE_RIVET\", " + q("Fixtures(" + fixtureB0 + ")") +
             ", \"Indices(0, 1)\");",
         "13", "", "", 0},
        {"rollback: a position outside the stage is skipped (mend)",
         "RollbackFixtureSet(\"FIXTURE_RIVET\", " +
             q("Fixtures(" + fixtureRecord(0, 0, "Q", "FIXTURE_RIVET") + ", " +
               fixtureRecord(1, 1, "A", "FIXTURE_DRILL") + ")") +
             ", \"Indices(0, 40)\");",
         "0", "R0:Q F1:A F2:A C P | 10 filled 0 1 2", "", 0},
        {"rollback: a hole index outside the hole list is skipped (mend)",
         "RollbackFixtureSet(\"FIXTURE_HOLE\", " +
             q("Fixtures(" + holeRecord("Fixture", 3, "H3", "5") + ")") + ", \"Indices(10)\");",
         "0", "", "", 0},
        {"rollback: two arguments",
         "RollbackFixtureSet(\"FIXTURE_RIVET\", " + q("Fixtures(" + fixtureB0 + ")") + ");", "1", "", "", 0},
        {"rollback: kind as a number",
         "RollbackFixtureSet(0, " + q("Fixtures(" + fixtureB0 + ")") + ", \"Indices(0)\");", "2", "", "", 0},
        {"rollback: terms as a number", "RollbackFixtureSet(\"FIXTURE_RIVET\", 1, \"Indices(0)\");", "3", "",
         "", 0},
        {"rollback: terms misnamed", "RollbackFixtureSet(\"FIXTURE_RIVET\", \"Terms()\", \"Indices(0)\");",
         "13", "", "", 0},
        {"rollback: indices as a number",
         "RollbackFixtureSet(\"FIXTURE_RIVET\", " + q("Fixtures(" + fixtureB0 + ")") + ", 0);", "4", "", "",
         0},
        {"rollback: indices misnamed",
         "RollbackFixtureSet(\"FIXTURE_RIVET\", " + q("Fixtures(" + fixtureB0 + ")") + ", \"Index(0)\");",
         "13", "", "", 0},

        // ModifyFixture and RollbackFixture: position, type name, record.
        {"a rivet record turns the first fastener into a rivet",
         "ModifyFixture(0, \"FIXTURE_RIVET\", " + q(fixtureRecord(0, 0, "Q", "FIXTURE_RIVET")) + ");", "0",
         "R0:Q F1:A F2:A C P | 10 filled 0 1 2", HFP, 1},
        {"the record clears the selected flag",
         "ModifyFixture(0, \"FIXTURE_FASTENER\", " + q(fixtureB0) +
             ");\nRollbackFixture(1, '\"FIXTURE_FASTENER\"', " + q(fixtureRecord(1, 1)) + ");",
         "0 0", kStart, "HFPHFP", 2,
         [](FunctionScene& f) {
             // Both terms begin selected, and each statement writes a record that carries no
             // selection, so the summary ends as the unstarred start text. The second statement
             // also has quotes inside its type name, which are accepted here.
             f.s.scene.fixture(0)->selected = true;
             f.s.scene.fixture(1)->selected = true;
         }},
        {"position equal to the stage size", "ModifyFixture(5, \"FIXTURE_FASTENER\", " + q(fixtureB0) + ");",
         "16", "", "", 0},
        {"rollback: position equal to the stage size",
         "RollbackFixture(5, \"FIXTURE_FASTENER\", " + q(fixtureB0) + ");", "16", "", "", 0},
        {"two arguments", "ModifyFixture(0, \"FIXTURE_FASTENER\");", "1", "", "", 0},
        {"position as a string", "ModifyFixture(\"0\", \"FIXTURE_FASTENER\", " + q(fixtureB0) + ");", "2", "",
         "", 0},
        {"type as a number", "ModifyFixture(0, 1, " + q(fixtureB0) + ");", "3", "", "", 0},
        {"record as a number, before the type", "RollbackFixture(0, \"FIXTURE_BOGUS\", 1);", "4", "", "", 0},
        {"unknown type", "RollbackFixture(0, \"FIXTURE_BOGUS\", " + q(fixtureB0) + ");", "15", "", "", 0},
    };
}

// Runs a table of rows. The checks are of the kind that lets the test continue, so one wrong
// result neither hides the other three of its row nor stops the rows after it.
void runRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        // Built anew for each row and destroyed before the next one, so rows do not depend on
        // their order and two scenes do not exist at once.
        FunctionScene f;
        // An empty function must not be called, as that would throw.
        if (row.setup) {
            row.setup(f);
            // The set-up may install fixtures or alter the scene; clearing again makes the trees
            // and repaints below those of the statements only.
            f.s.clearRecords();
        }
        // Has to be the first check, because evaluating it runs the statements whose effects the
        // next three read.
        EXPECT_EQ(f.run(row.statements), row.codes) << row.what;
        // An empty expectation means that the stage must be unchanged. It cannot be confused with
        // a real summary, which holds at least the bar and the hole count.
        EXPECT_EQ(f.summary(), row.after.isEmpty() ? kStart : row.after) << row.what;
        EXPECT_EQ(f.trees(), row.trees) << row.what;
        EXPECT_EQ(f.s.host.repaintCalls, row.repaints) << row.what;
    }
}

} // namespace

TEST(ScriptFunctions, OpenAddSelectAndDeleteStatements)
{
    runRows(openAddSelectDeleteRows());
}

TEST(ScriptFunctions, SetRestoreModifyAndRollbackStatements)
{
    runRows(setRows());
}

namespace
{

// A window that opens a project for a script by handing the manager a scene, and notes whether
// journaling was on meanwhile.
class OpeningHost : public zlScriptedHost
{
  public:
    // Keeps the pointer without taking ownership; the scene passed in has to outlive this host.
    explicit OpeningHost(zlNetScene* opened) : m_opened(opened) {}
    bool openProjectFromScript(const QString& path) override
    {
        // The base class still does its recording, because the test reads the opened paths from
        // scriptOpens. Without this call that list would stay empty.
        zlScriptedHost::openProjectFromScript(path);
        // Read while the open is under way. After OpenZlt returns it is too late, as journaling
        // has been switched on by then.
        journalOnDuringOpen = zlCurrentScriptManager()->journal()->isOn();
        // OpenZlt has already taken the manager's scene away when it gets here, so the host has to
        // supply the new one during the call.
        zlCurrentScriptManager()->setScene(m_opened);
        // Reports the project as opened, which lets OpenZlt go on to return 0. The table has the
        // opposite case, a path that does not open, with code 14.
        return true;
    }
    // Starts as true so that the test's check for false fails if the open is never reached.
    bool journalOnDuringOpen = true;

  private:
    zlNetScene* m_opened;
};

} // namespace

TEST(ScriptFunctions, OpenZltOpensWithoutJournalAndSwitchesJournalingOn)
{
    FunctionScene f;
    // Declared after f, which brings a host of its own; the checks below expect OpenZlt to reach
    // this one.
    OpeningHost host(&f.s.scene);
    // Switched off beforehand, so the flag found on after the call must have been set by OpenZlt.
    f.s.journal.setOn(false);
    EXPECT_EQ(f.run("OpenZlt(\"../wing/wing.zlt\");"), "0");
    EXPECT_EQ(host.scriptOpens, QStringList{"../wing/wing.zlt"});
    EXPECT_FALSE(host.journalOnDuringOpen);
    EXPECT_TRUE(f.s.journal.isOn());
    // The scene handed over inside the host's call must survive to the end of OpenZlt: the
    // clearing happens before the open and not after it.
    EXPECT_EQ(f.s.manager.scene(), &f.s.scene);

    // A failed check clears the manager's scene all the same; the journal flag stays.
    EXPECT_EQ(f.run("OpenZlt(1);"), "2");
    EXPECT_EQ(f.s.manager.scene(), nullptr);
    // Still one entry: the call with a number was refused before the host was asked.
    EXPECT_EQ(host.scriptOpens.size(), 1);
}

// Runs every listed statement twice, once with the view's scene missing and once with the
// manager's. The statements are complete and valid, so the half that keeps the needed scene must
// yield 0, which shows that the 7 of the other half comes from the missing scene and not from an
// argument.
TEST(ScriptFunctions, WithoutSceneEveryFunctionReportsCodeSeven)
{
    const QString fixture = q(fixtureRecord(0, 0));
    const QString fixtures = q(QStringLiteral("Fixtures(") + fixtureRecord(0, 0) + ")");
    const QString base = q(fixtureBase(QStringLiteral("Fixture"), 1, 1));
    // Some entries have nothing to do even with a scene, such as DeleteFFE(-1) or AddHolesSet with
    // two empty lists. They still report 7 without one, so the scene is tested before the call is
    // taken as finished.
    const QStringList statements = {
        "AddClampProbe(\"FIXTURE_CLAMP\", 5, " + kClampArgs + ");",
        "DeleteClampProbe(3);",
        "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"SelectedIndicies(1)\", "
        "\"OldSelectedStates(false)\");",
        "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"x\", \"DeselectedIndicies(1)\", "
        "\"OldSelectedStates(true)\");",
        "AddFFE(\"A\", 5, 0, 5);",
        "DeleteFFE(-1);",
        "AddFFEToSelected(\"R\", " + q(kRivetTemplate) + ", \"HoleIndices(4)\");",
        "DeleteFFEFromSelected(\"A\", \"HoleIndices(0)\");",
        "AddFFEToSet(\"HoleIndices(4)\");",
        "DeleteFFEFromSet(\"HoleIndices(0)\");",
        "DeleteFixture(\"FIXTURE_FASTENER\", " + base + ");",
        "AddFixture(\"FIXTURE_FASTENER\", 5, " + base + ");",
        "DeleteFixtureSet(" + typeList(1) + ", \"Indices(0)\", " + fixtures + ");",
        "AddFixtureSet(" + typeList(1) + ", \"Indices(0)\", " + fixtures + ");",
        "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(7)\", \"Holes()\");",
        "AddHolesSet(\"FIXTURE_HOLE\", \"Indices()\", \"Holes()\");",
        "ClearHolesSet(" + typeList(1) + ", \"Indices(0)\", " + fixtures + ");",
        "FillHolesSet(" + typeList(1) + ", \"Indices(0)\", " + fixtures + ");",
        "DeleteAllFixtures();",
        "RestoreAllFixtures(" + typeList(1) + ", " + fixtures + ");",
        "ModifyFixtureSet(\"FIXTURE_RIVET\", 2, " + fixture + ", \"Indices(0)\");",
        "RollbackFixtureSet(\"FIXTURE_RIVET\", " + fixtures + ", \"Indices(0)\");",
        "ModifyFixture(0, \"FIXTURE_FASTENER\", " + fixture + ");",
        "RollbackFixture(0, \"FIXTURE_FASTENER\", " + fixture + ");",
    };
    // The manager's scene serves AddClampProbe only; the view's serves the others. One scene at
    // a time: the manager and the host are those of the process.
    for (const QString& statement : statements) {
        // Names the one function that looks at the manager's scene; the two expectations below
        // swap on this flag.
        const bool managerOne = statement.startsWith(QStringLiteral("AddClampProbe"));
        {
            // The inner block ends this scene's life before the second one is built.
            FunctionScene onlyManager;
            // Only the view loses its scene; the manager keeps the one from zlCommandScene.
            onlyManager.view.scene = nullptr;
            EXPECT_EQ(onlyManager.run(statement), managerOne ? "0" : "7") << statement.toStdString();
            // A call refused with 7 must not rebuild any tree, while AddClampProbe, which still
            // works here, must have rebuilt some.
            EXPECT_EQ(onlyManager.s.host.treeRebuilds.isEmpty(), !managerOne) << statement.toStdString();
        }
        FunctionScene onlyView;
        // The opposite case: the view keeps its scene, which is enough for all statements but
        // AddClampProbe. Trees are not checked here because several of the set functions succeed
        // without rebuilding any.
        onlyView.s.manager.setScene(nullptr);
        EXPECT_EQ(onlyView.run(statement), managerOne ? "7" : "0") << statement.toStdString();
    }
}

// Looks at the values inside the added terms, which the summary of the tables does not show. The
// scene is used throughout, so the later positions build on the earlier calls: the probe becomes
// term 5 and the rivet term 6.
TEST(ScriptFunctions, AddedClampProbeAndLibraryFixtureCarryTheirValues)
{
    FunctionScene f;
    ASSERT_EQ(f.run("AddClampProbe(\"FIXTURE_PROBE\", 0, \"Normal(0, 1, 0)\", "
                    "\"Points(Vector3(1, 2, 3), Vector3(4, 5, 6))\", \"Indices(1, 0)\");"),
              "0");
    // The statement passed index 0, yet the probe is the sixth term: AddClampProbe appends and
    // does not insert at that index.
    const zlThroughConnectionTerm* probe = f.s.scene.fixture(5);
    ASSERT_NE(dynamic_cast<const zlProbeTerm*>(probe), nullptr);
    EXPECT_EQ(probe->name, QStringLiteral("Probe06")); // the scene's default name
    EXPECT_EQ(probe->normal, zlV3d(0.0f, 1.0f, 0.0f));
    // The part list is kept in the order written, 1 before 0, and is not sorted.
    EXPECT_EQ(probe->partIndices, (QVector<int32_t>{1, 0}));
    EXPECT_EQ(probe->startPositions, (QVector<zlV3d>{zlV3d(1, 2, 3), zlV3d(4, 5, 6)}));
    // The statement has only one list of points, and it serves as both start and end positions.
    EXPECT_EQ(probe->endPositions, probe->startPositions);
    EXPECT_TRUE(probe->netComplexNodes.isEmpty());
    EXPECT_EQ(f.s.host.calculateStates.last(), 1);

    // The library entry itself is altered, so a length of 12.5 and a force of 3 in the added rivet
    // can only have been copied from it and not be the values a new rivet starts with.
    zlFixtureTerm* rivet = f.s.scene.fastenerLibrary.entry(2);
    rivet->length = 12.5f;
    rivet->forceN = 3.0f;
    ASSERT_EQ(f.run("AddFFE(\"R\", 6, 2, 7);"), "0");
    // The cast also proves that library entry 2 produced a real rivet object and not just a term
    // with the rivet type number.
    const auto* added = dynamic_cast<const zlRivetTerm*>(f.s.scene.fixture(6));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, QStringLiteral("R"));
    EXPECT_EQ(added->diameter, 4.0f);
    EXPECT_EQ(added->length, 12.5f);
    EXPECT_EQ(added->holeIndex, 7);
    EXPECT_EQ(added->index, 6);
    // The hole's parts and normal; the force follows the normal (0, 0, 1) -> (1, 0, 0).
    EXPECT_EQ(added->startPositions, f.s.scene.hole(7)->startPositions);
    EXPECT_EQ(added->forceX, 3.0f);
    // The link back from the hole must point to this very object, not merely be set.
    EXPECT_EQ(f.s.scene.hole(7)->perforationStructure, added);

    // Selection modes reach the tool bar.
    f.run("SelectSet(\"SELECTION_MODE_PROBE_GROUP\", \"Select\", \"SelectedIndicies(5)\", "
          "\"OldSelectedStates(false)\");\nDeselectSet(\"SELECTION_MODE_CLAMP_GROUP\", \"x\", "
          "\"DeselectedIndicies(5)\", \"OldSelectedStates(false)\");");
    // The mode numbers passed on by the two calls, in call order: 3 for the probe group and 4 for
    // the clamp group.
    EXPECT_EQ(f.s.host.selectionModes, (QList<int>{3, 4}));
    // The first call selected the probe and the second gave it back its old state, false. Both
    // modes address the same stage position 5, although the second one is named after clamps.
    EXPECT_FALSE(probe->selected);
}

// Shows for each field where AddFixture takes it from: identity and pivot from the record, place
// and geometry from the hole, and sizes from a newly made rivet, as this record names none.
TEST(ScriptFunctions, AddedRivetTakesNameFromRecordPlaceFromHoleValuesOfANewRivet)
{
    FunctionScene f;
    // Index, sub-area, parts, normal and points differ on purpose from what hole 5 offers.
    // Whichever source a field was taken from can then be read off the result.
    const QString record = QStringLiteral(
        "Fixture(type: FIXTURE_RIVET, name: Riv, index: 9, subAreaIndex: 4, pivotPartIndex: 1, "
        "pivotCellIndex: 8, "
        "uTexCoord: 0.25, vTexCoord: 0.5, geometryType: 2D, fieldMask: 6, PivotPosition(5, 6, 7), "
        "Normal(0, 1, 0), PartIndices(3), StartPositions(Vector3(9, 9, 9)), EndPositions(Vector3(9, 9, 9)))");
    ASSERT_EQ(f.run("AddFixture(\"FIXTURE_RIVET\", 5, " + q(record) + ");"), "0");
    const auto* rivet = dynamic_cast<const zlRivetTerm*>(f.s.scene.fixture(5));
    ASSERT_NE(rivet, nullptr);
    // Compared with instead of fixed numbers, so the test keeps holding if a new rivet's default
    // sizes or colour change.
    const zlRivetTerm fresh;
    EXPECT_EQ(rivet->name, QStringLiteral("Riv"));
    EXPECT_EQ(rivet->pivotPosition, zlV3d(5, 6, 7));
    EXPECT_EQ(rivet->pivotPartIndex, 1);
    EXPECT_EQ(rivet->uTexCoord, 0.25f);
    // The record's text "2D" is read back as the number 2.
    EXPECT_EQ(rivet->geometryType, 2);
    EXPECT_EQ(rivet->fieldMask, 6);
    EXPECT_EQ(rivet->index, 5); // the stage position it went to
    EXPECT_EQ(rivet->subAreaIndex, 0);
    // The parts of hole 5; the record's single part 3 is dropped.
    EXPECT_EQ(rivet->partIndices, (QVector<int32_t>{0, 1}));
    EXPECT_EQ(rivet->startPositions, f.s.scene.hole(5)->startPositions);
    // The hole's normal (0, 0, 1) turned into the fixture normal, as for the scene's fasteners,
    // and not the record's (0, 1, 0).
    EXPECT_EQ(rivet->normal, zlV3d(1, 0, 0));
    EXPECT_EQ(rivet->diameter, fresh.diameter);
    EXPECT_EQ(rivet->length, fresh.length);
    EXPECT_EQ(rivet->color, fresh.color);
    EXPECT_EQ(rivet->holeIndex, 5);
}

// Follows one working record through a plain fastener and a drill, which keeps its forces per
// part, and then changes a type. Fields the mask does not name must stay as they were.
TEST(ScriptFunctions, ModifyFixtureSetOfFixturesByMask)
{
    FunctionScene f;
    // Fastener 2 becomes a drill over parts 0 and 1 with per-part forces 10 and 20.
    auto* drill = new zlDrillTerm;
    drill->copyFrom(*f.s.scene.fixture(2));
    // Set after the copy, so the term is marked as a drill whatever type the fastener brought
    // along.
    drill->type = zlTermDrill;
    // One value for each of the two parts. They differ so that the test can see which one was
    // replaced.
    drill->normalForces = {10.0f, 20.0f};
    // The replaced fastener is freed here by the test. From now until the relinking below, slot 2
    // and hole 2 must not be read through their old pointers.
    delete f.s.scene.fixture(2);
    f.s.scene.setFixture(2, drill);
    // Hole 2 was linked to the fastener just deleted, so the links have to be made again before
    // any statement uses the hole.
    f.s.scene.relinkHolesAndFixtures();

    QString working = fixtureRecord(0, 0, "W", "FIXTURE_FASTENER", "7.5", "2");
    // The search is case-sensitive, so it meets only the fixture's own "partIndex" and not
    // "pivotPartIndex" in the nested base, which stays -1.
    working.replace(QStringLiteral("partIndex: -1"), QStringLiteral("partIndex: 1"));
    // The mask 514 is 512 + 2, and what changes below is the diameter and the force. Position 4 is
    // the probe; having it in the list does not make the call fail.
    ASSERT_EQ(f.run("ModifyFixtureSet(\"FIXTURE_RIVET\", 514, " + q(working) + ", \"Indices(0, 2, 4)\");"),
              "0");
    const zlFixtureTerm* first = f.s.fixtureAt(0);
    EXPECT_EQ(first->diameter, 7.5f);
    EXPECT_EQ(first->forceN, 2.0f);
    EXPECT_EQ(first->forceX, 2.0f); // along its normal (1, 0, 0)
    EXPECT_EQ(first->forceY, 0.0f);
    // The record is named "W", but the name is not part of this mask.
    EXPECT_EQ(first->name, QStringLiteral("A"));
    EXPECT_EQ(f.s.fixtureAt(1)->diameter, 5.0f); // not listed
    // The drill: diameter, and the value of the part the record names (part 1, its second).
    EXPECT_EQ(drill->diameter, 7.5f);
    // The record names part 1, so the second value goes from 20 to 2 and the first keeps its 10.
    EXPECT_EQ(drill->normalForces, (QVector<float>{10.0f, 2.0f}));
    // For the drill the force goes into the per-part values only; the single force stays 0.
    EXPECT_EQ(drill->forceN, 0.0f);

    // A part the drill does not have changes no per-part value.
    working.replace(QStringLiteral("partIndex: 1"), QStringLiteral("partIndex: 5"));
    ASSERT_EQ(f.run("ModifyFixtureSet(\"FIXTURE_RIVET\", 512, " + q(working) + ", \"Indices(2)\");"), "0");
    EXPECT_EQ(drill->normalForces, (QVector<float>{10.0f, 2.0f}));

    // 0x4 to a rivet keeps the hole, the values and the link.
    ASSERT_EQ(f.run("ModifyFixtureSet(\"FIXTURE_RIVET\", 4, " + q(fixtureRecord(0, 0, "W", "FIXTURE_RIVET")) +
                    ", \"Indices(1)\");"),
              "0");
    // Fetched anew from the stage: an object made as a fastener cannot turn into a rivet, so
    // changing the type puts another object into the slot, and an earlier pointer to term 1 must
    // not be used.
    const auto* rivet = dynamic_cast<const zlRivetTerm*>(f.s.scene.fixture(1));
    ASSERT_NE(rivet, nullptr);
    EXPECT_EQ(rivet->holeIndex, 1);
    EXPECT_EQ(rivet->name, QStringLiteral("A"));
    EXPECT_EQ(rivet->diameter, 5.0f);
    // The hole has to be linked to the new object, or it would go on pointing to the term that was
    // replaced.
    EXPECT_EQ(f.s.scene.hole(1)->perforationStructure, rivet);
}

TEST(ScriptFunctions, ModifyFixtureSetOfClampsChangesNoForceWithoutPartData)
{
    FunctionScene f;
    auto* clamp = static_cast<zlClampTerm*>(f.s.scene.fixture(3));
    // Two different vectors, so that an overwritten or shortened list would be noticed.
    clamp->forces = {zlV3d(1, 1, 1), zlV3d(2, 2, 2)};
    // The record's thickness 2 differs from the clamp's, which lets the test see that mask 512
    // does not carry it over.
    const QString record = "Clamp(result: 3.4e+38, thickness: 2, " +
                           appendedBase(QStringLiteral("ConnectionTerm"), QStringLiteral("FIXTURE_CLAMP"),
                                        QStringLiteral("W"), 0) +
                           ")";
    ASSERT_EQ(f.run("ModifyFixtureSet(\"FIXTURE_CLAMP\", 512, " + q(record) + ", \"Indices(3, 0)\");"), "0");
    // The record holds no force vectors, so the working clamp has none for part 0.
    EXPECT_EQ(clamp->forces, (QVector<zlV3d>{zlV3d(1, 1, 1), zlV3d(2, 2, 2)}));
    EXPECT_EQ(clamp->thickness, 0.0f);
    // Position 0 was listed as well, but it is a fastener and not a clamp; it keeps its kind, hole
    // and name.
    EXPECT_EQ(f.summary(), kStart);
}

// Changes a hole's name, size, start position and orientation by mask, then restores it from a
// record written beforehand. Size is the delicate field, since the radius of the markers and the
// table of default fasteners by diameter depend on it.
TEST(ScriptFunctions, ModifyFixtureSetOfHolesAndRollback)
{
    FunctionScene f;
    zlHoleTerm* hole = f.s.scene.holes.at(3);
    // The hole leaves the table before its size changes and returns after it. The table is
    // searched by diameter, so changing the size first would leave the hole filed under the old
    // one.
    f.s.scene.removeHoleFromFastenerTable(hole);
    hole->size = 4.0f;
    f.s.scene.addHoleToFastenerTable(hole);
    // Two orientations against one in the record, so it can be seen that the second is left alone.
    hole->orientations = {zlMatrix4f(), zlMatrix4f()};
    auto* cone = new zlGlCone;
    cone->build(zlV3d(), zlV3d(0.0f, 0.3f, 0.0f), 2.0f);
    hole->markers.append(cone);
    // Written after the preparation and before the change. It serves twice: as the record to roll
    // back to and as the text the restored hole must reproduce. The element is "Fixture" because
    // that is what the rollback's term list takes.
    const QString before =
        zlScriptText::writeHoleTerm(zlScriptSeparator, hole, QStringLiteral("Fixture"), false);

    // The matrix scales by 2 and moves by (7, 8, 9). The two parts differ from the hole's own
    // matrix, so the checks can tell whether only the movement was taken.
    QString working =
        QStringLiteral("Hole(gap: -1, size: 5, nullptr, Orientations(Matrix4(2, 0, 0, 0, 0, 2, 0, "
                       "0, 0, 0, 2, 0, 7, 8, 9, 1)), ") +
        holeBase(QStringLiteral("ConnectionTerm"), 3, QStringLiteral("Renamed")) + ")";
    // Moves only the first start point. The search text includes "StartPositions(", so the
    // identical point under EndPositions stays, and it relies on pointsOfHole giving 30 for hole
    // 3.
    working.replace(QStringLiteral("StartPositions(Vector3(30, 0, 0), "),
                    QStringLiteral("StartPositions(Vector3(31, 1, 0), "));
    // The mask 82 is 64 + 16 + 2, so several fields of the record are applied in one call.
    ASSERT_EQ(f.run("ModifyFixtureSet(\"FIXTURE_HOLE\", 82, " + q(working) + ", \"Indices(3)\");"), "0");
    EXPECT_EQ(hole->name, QStringLiteral("Renamed"));
    EXPECT_EQ(hole->size, 5.0f);
    EXPECT_FLOAT_EQ(cone->radius, 2.5f); // 2 x 5 / 4
    // The default fastener follows the size: at 5 the hole gets "A", while at 4 it has none, as
    // the check after the rollback shows.
    EXPECT_EQ(hole->defaultFastenerName(), QStringLiteral("A"));
    EXPECT_EQ(hole->startPositions.at(0), zlV3d(31, 1, 0));
    // The end point keeps its 30, so moving the start does not drag the end along.
    EXPECT_EQ(hole->endPositions.at(0), zlV3d(30, 0, 0));
    // Only the translation of the orientation.
    EXPECT_EQ(hole->orientations.at(0).m[0], 1.0f);
    EXPECT_EQ(hole->orientations.at(0).m[12], 7.0f);
    EXPECT_EQ(hole->orientations.at(0).m[14], 9.0f);
    EXPECT_EQ(hole->orientations.at(1).m[12], 0.0f);

    // The rollback of the set puts the hole back, markers and table entry included.
    ASSERT_EQ(
        f.run("RollbackFixtureSet(\"FIXTURE_HOLE\", " + q("Fixtures(" + before + ")") + ", \"Indices(3)\");"),
        "0");
    // Comparing the whole text covers every field the record holds in one check, including those
    // not tested one by one above.
    EXPECT_EQ(zlScriptText::writeHoleTerm(zlScriptSeparator, hole, QStringLiteral("Fixture"), false), before);
    EXPECT_FLOAT_EQ(cone->radius, 2.0f);
    EXPECT_EQ(hole->defaultFastenerName(), QString());
    // Looks up the table entry for diameter 4 and expects hole 3 in it exactly once: the rollback
    // must file the hole again without leaving a second entry there.
    EXPECT_EQ(f.s.scene.defaultFasteners.at(f.s.scene.findDefaultFastenerByDiameter(4.0f)).holeIndices,
              QVector<int>{3});
}

// Sends the same record through both functions. It carries stage index 40 and hole 0, which differ
// from where the second call puts it, so each field shows whether the record or the slot won.
TEST(ScriptFunctions, ModifyKeepsTheIndexRollbackTakesIt)
{
    FunctionScene f;
    const QString record = fixtureRecord(40, 0, "Q", "FIXTURE_DRILL");
    ASSERT_EQ(f.run("ModifyFixture(0, \"FIXTURE_DRILL\", " + q(record) + ");"), "0");
    const auto* drill = dynamic_cast<const zlDrillTerm*>(f.s.scene.fixture(0));
    ASSERT_NE(drill, nullptr);
    // Modify leaves the index at the slot's own 0 although the record says 40, while the name "Q"
    // is taken over.
    EXPECT_EQ(drill->index, 0);
    EXPECT_EQ(drill->name, QStringLiteral("Q"));
    EXPECT_EQ(f.s.scene.hole(0)->perforationStructure, drill);
    ASSERT_EQ(f.run("RollbackFixture(1, \"FIXTURE_DRILL\", " + q(record) + ");"), "0");
    // Rollback restores the record as it was written, so the index becomes 40 even though the term
    // sits at position 1.
    EXPECT_EQ(f.s.scene.fixture(1)->index, 40);
    // The record names hole 0: the second drill now claims it, hole 1 is free.
    EXPECT_EQ(f.s.fixtureAt(1)->holeIndex, 0);
    EXPECT_EQ(f.s.scene.hole(1)->perforationStructure, nullptr);
}
