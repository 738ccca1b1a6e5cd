// The fastening library: the built-in entries, saving and loading, and bad files.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/outside_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// Expected values of one library entry. One position serves as both the start and the end position
// of a single part, so a row can describe no more than one part. The pressure is compared with the
// term's result, and forceZ with forceN as well.
struct Entry {
    int type;
    const char* name;
    int parts;
    zlV3d position;
    float forceZ, pressure, thickness, length, diameter;
    int holeIndex;
    uint32_t color;
};

// The built-in library as its documentation lists it.
const Entry kBuiltIn[12] = {
    {1, "41-32-00-17-", 1, {1.1f, 1.6f, 0.41f}, 1000, 0.9f, 300, 20, 3.2f, 0, 0xffaaaa1fu},
    {1, "41-48-00-17-", 1, {1.1f, 1.6f, 0.41f}, 120, 0.2f, 700, 20, 4.8f, 0, 0xffaaaa1fu},
    {4, "SmallDrill", 1, {1.6f, 1.5f, 0.5f}, -25, 0.2f, 400, 10, 1, 0, 0xffaaaa1fu},
    {4, "LargeDrill", 1, {1.6f, 1.5f, 0.5f}, -90, 0.2f, 400, 10, 1, 0, 0xffaaaa1fu},
    {0, "SmallRivet", 1, {1.6f, 1.5f, 0.5f}, 50, 0.2f, 200, 10, 1, 0, 0xffaaaa1fu},
    {1, "41-48-05-25-", 1, {1.6f, 1.5f, 0.5f}, 140, 0, 0, 30, 4.8f, 0, 0xffaaaa1fu},
    {1, "50-57-08-28-", 1, {1.6f, 1.5f, 0.5f}, 500, 0, 0, 43, 5.7f, 0, 0xffaaaa1fu},
    {1, "54-57-23-42-", 1, {0, 0, 0}, 400, 0, 0, 47, 5.7f, 0, 0xffaaaa1fu},
    {1, "54-74-07-26-", 1, {0, 0, 0}, 400, 0, 0, 31, 7.4f, 0, 0xffaaaa1fu},
    {1, "54-74-07-34-", 1, {0, 0, 0}, 400, 0, 0, 31, 7.4f, 0, 0xffaaaa1fu},
    {1, "DATUM", 0, {0, 0, 0}, 650, 0, 0, 10, 10, -1, 0xffff0000u},
    {1, "SLAVE", 0, {0, 0, 0}, 650, 0, 0, 10, 12, -1, 0xff0000ffu},
};

// The file is opened without append, so writing the same path again replaces the old content, and
// it is closed on return, before a load reads it. A failed assertion here leaves this helper but
// not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The last line gets its line end too, so blocks can be joined with a plain + and the next one
// starts on a fresh line.
QByteArray lines(std::initializer_list<const char*> list)
{
    QByteArray out;
    for (const char* line : list)
        out += QByteArray(line) + "\r\n";
    return out;
}

// A complete fastener block without parts: numParts=0 means that no part lines follow. Its numbers
// are those of the built-in DATUM entry.
QByteArray fastenerBlock(const char* name)
{
    return lines({"type=FASTENER"}) + "name=" + name + "\r\n" +
           lines({"normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=0", "force=0, 0, 650", "pressure=0",
                  "thickness=0", "length=10", "diameter=10", "holeIndex=-1", "color=255, 0, 0"});
}

// Compares exactly, without tolerance, so a value that text cannot hold must be rounded by the
// caller first. The size check has to stop the helper, since the loop indexes b by a's size.
void expectSameEntries(const zlFastenerLibrary& a, const zlFastenerLibrary& b)
{
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (int i = 0; i < a.entries.size(); ++i) {
        const zlFixtureTerm* x = a.entries[i];
        const zlFixtureTerm* y = b.entries[i];
        // The pointers are dereferenced so that typeid gives the class of the object; on the
        // pointers themselves it would give the same type for a drill and a fastener.
        EXPECT_EQ(typeid(*x), typeid(*y));
        EXPECT_TRUE(x->equals(*y)) << i;
        EXPECT_EQ(x->forceX, y->forceX);
        EXPECT_EQ(x->forceY, y->forceY);
        EXPECT_EQ(x->forceZ, y->forceZ);
        EXPECT_EQ(x->forceN, y->forceN);
        EXPECT_EQ(x->result, y->result);
        EXPECT_EQ(x->thickness, y->thickness);
        EXPECT_EQ(x->length, y->length);
        EXPECT_EQ(x->diameter, y->diameter);
        EXPECT_EQ(x->holeIndex, y->holeIndex);
        EXPECT_EQ(x->color, y->color);
    }
}

} // namespace

TEST(FastenerLibrary, BuiltInHoldsTheTwelveEntries)
{
    zlFastenerLibrary library;
    // Set beforehand so that the check after loading shows the flag being cleared, not merely
    // never set.
    library.modified = true;
    ASSERT_TRUE(library.loadBuiltIn());
    EXPECT_FALSE(library.modified);
    ASSERT_EQ(library.entries.size(), 12);
    // Pointers are compared: after a load each backup slot holds the entry itself, not a copy.
    ASSERT_EQ(library.backups, library.entries);
    for (int i = 0; i < 12; ++i) {
        const Entry& e = kBuiltIn[i];
        const zlFixtureTerm* t = library.entry(i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(t->type, e.type);
        EXPECT_EQ(t->name, QLatin1String(e.name));
        EXPECT_EQ(t->normal, zlV3d(0, 0, 1));
        EXPECT_EQ(t->pivotPosition, zlV3d(0, 0, 0));
        ASSERT_EQ(t->partIndices.size(), e.parts);
        if (e.parts == 1) {
            EXPECT_EQ(t->partIndices[0], 0);
            EXPECT_EQ(t->startPositions[0], e.position);
            EXPECT_EQ(t->endPositions[0], e.position);
        }
        EXPECT_EQ(t->result, e.pressure);
        EXPECT_EQ(t->thickness, e.thickness);
        EXPECT_EQ(t->length, e.length);
        EXPECT_EQ(t->diameter, e.diameter);
        EXPECT_EQ(t->holeIndex, e.holeIndex);
        EXPECT_EQ(t->color, e.color);
        EXPECT_EQ(t->forceN, e.forceZ);
        // A drill keeps its force as a list of normal forces instead of forceZ: for SmallDrill
        // both forceN and the one list item are -25.
        if (auto* drill = dynamic_cast<const zlDrillTerm*>(t))
            EXPECT_EQ(drill->normalForces, QVector<float>{e.forceZ});
        else
            EXPECT_EQ(t->forceZ, e.forceZ);
    }
    // The selection is indexed by type code, and loading picks the first entry of each type: for
    // type 4 SmallDrill at index 2 comes before LargeDrill at 3. Types 2 and 3 have no entries and
    // stay null.
    EXPECT_EQ(library.selectedEntry[0]->name, "SmallRivet");
    EXPECT_EQ(library.selectedEntry[1]->name, "41-32-00-17-");
    EXPECT_EQ(library.selectedEntry[4]->name, "SmallDrill");
    EXPECT_EQ(library.selectedEntry[2], nullptr);
    EXPECT_EQ(library.selectedEntry[3], nullptr);

    EXPECT_EQ(library.findByName("DATUM"), library.entry(10));
    EXPECT_EQ(library.findByName("datum"), nullptr);
    EXPECT_EQ(library.indexOf("SLAVE"), 11);
    EXPECT_EQ(library.indexOf("SLAVE "), -1);

    library.clear();
    EXPECT_TRUE(library.entries.isEmpty());
    EXPECT_TRUE(library.backups.isEmpty());
    // The entries are gone after clear, so a selection left in place would point at a deleted
    // term.
    EXPECT_EQ(library.selectedEntry[1], nullptr);
}

TEST(FastenerLibrary, SaveThenLoadGivesTheSameEntries)
{
    QTemporaryDir dir;
    zlFastenerLibrary library;
    ASSERT_TRUE(library.loadBuiltIn());
    library.entry(0)->diameter = 1.0f / 3.0f; // rounded to six digits on the way
    library.modified = true;
    const QString path = dir.filePath("fixlib.dat");
    ASSERT_TRUE(library.save(zlOutsidePath(path)));
    EXPECT_FALSE(library.modified);

    zlFastenerLibrary again;
    ASSERT_TRUE(again.load(zlOutsidePath(path)));
    // The saved text holds six digits, so the source is set to the rounded value before the exact
    // comparison.
    library.entry(0)->diameter = 0.333333f;
    expectSameEntries(library, again);

    // The built-in file is byte for byte what the writer makes of it.
    zlFastenerLibrary builtIn;
    ASSERT_TRUE(builtIn.loadBuiltIn());
    ASSERT_TRUE(builtIn.save(zlOutsidePath(dir.filePath("copy.dat"))));
    QFile original(":/fixlib.dat"), copy(dir.filePath("copy.dat"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
}

TEST(FastenerLibrary, SaveFailuresAndEmptyName)
{
    zlFastenerLibrary library;
    library.addNew(1);
    EXPECT_TRUE(library.modified);
    // An empty path counts as success but leaves the library marked as modified, so a true result
    // alone does not mean that the changes were stored.
    EXPECT_TRUE(library.save(zlOutsidePath(QString())));
    EXPECT_TRUE(library.modified);

    QTemporaryDir dir;
    EXPECT_FALSE(library.save(zlOutsidePath(dir.filePath("missing/fixlib.dat"))));
    EXPECT_FALSE(library.save(zlOutsidePath(dir.path()))); // a folder
    EXPECT_TRUE(library.modified);
#ifdef Q_OS_LINUX
    // This device opens normally but refuses the data with a "no space" error, so save has to
    // notice failed writes as well as failed opens.
    if (QFile::exists("/dev/full")) {
        EXPECT_FALSE(library.save(zlOutsidePath("/dev/full")));
        EXPECT_TRUE(library.modified);
    }
#endif
}

TEST(FastenerLibrary, BadFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.dat");
    // kept is the number of entries left after the load, also when it fails: blocks read before
    // the bad one stay.
    struct Case {
        QByteArray text;
        bool ok;
        int kept;
    };
    // The drill itself is kept and the load fails after it, although B's block is good in other
    // cases.
    const QByteArray drillWithColour =
        lines({"type=DRILL", "name=D", "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=0", "pressure=0",
               "thickness=0", "length=10", "diameter=1", "holeIndex=0", "color=1, 2, 3"});
    const QByteArray clampBlock = lines(
        {"type=CLAMP", "name=C", "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=0", "thickness=0"});
    // The count in the header decides how much is read. With 3 announced and two blocks present
    // the load fails but keeps 2; with 2 announced, text after the second block is ignored; with
    // 0, a whole block is ignored. The header key is case-sensitive.
    const Case cases[] = {
        {"numFixtures=3\r\n" + fastenerBlock("A") + fastenerBlock("B"), false, 2},
        {"numFixtures=2\r\n" + fastenerBlock("A") + fastenerBlock("B") + "trailing words\r\n", true, 2},
        {"numFixtures=2\r\n" + drillWithColour + fastenerBlock("B"), false, 1},
        {"numFixtures=2\r\n" + fastenerBlock("A") + clampBlock, false, 1},
        {"numFixtures=0\r\n" + fastenerBlock("A"), true, 0},
        {"numFixtures=-4\r\n", false, 0}, // a count below 0 is refused
        {"NumFixtures=1\r\n" + fastenerBlock("A"), false, 0},
        {"", false, 0},
        {"numFixtures=1\r\ntype=fastener\r\n", false, 0},
    };
    for (const Case& c : cases) {
        writeFile(path, c.text);
        zlFastenerLibrary library;
        // This entry must not survive: a kept count of 0 shows that loading drops the old content
        // even when the file is refused.
        library.addNew(0);
        EXPECT_EQ(library.load(zlOutsidePath(path)), c.ok) << c.text.constData();
        EXPECT_EQ(library.entries.size(), c.kept) << c.text.constData();
        EXPECT_EQ(library.backups.size(), c.kept);
    }
    zlFastenerLibrary library;
    EXPECT_FALSE(library.load(zlOutsidePath(dir.filePath("none.dat"))));
}

TEST(FastenerLibrary, AddRemoveAndSelection)
{
    zlFastenerLibrary library;
    ASSERT_TRUE(library.loadBuiltIn());
    // Refused type codes return null and leave both the entries and the modified flag as they
    // were.
    for (int code : {2, 3, 5, 6, -1, 7})
        EXPECT_EQ(library.addNew(code), nullptr) << code;
    EXPECT_FALSE(library.modified);
    EXPECT_EQ(library.entries.size(), 12);

    zlFixtureTerm* drill = library.addNew(4);
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->type, 4);
    EXPECT_EQ(drill->name, "NONAME");
    EXPECT_EQ(library.entries.size(), 13);
    EXPECT_EQ(library.backups.last(), drill);
    EXPECT_TRUE(library.modified);

    // Removing the selected drill selects the next drill; removing that one the new one.
    library.removeAt(2); // SmallDrill
    EXPECT_EQ(library.selectedEntry[4]->name, "LargeDrill");
    // The same index again, because removing SmallDrill moved LargeDrill from 3 to 2.
    library.removeAt(2); // LargeDrill
    EXPECT_EQ(library.selectedEntry[4], drill);
    library.removeAt(library.indexOf("SmallRivet"));
    EXPECT_EQ(library.selectedEntry[0], nullptr);
    // The added drill is now last of 10 entries, and no other drill is left to take over the
    // selection. Nine remain: 13 less the four removed.
    library.removeAt(library.entries.size() - 1);
    EXPECT_EQ(library.selectedEntry[4], nullptr);
    EXPECT_EQ(library.entries.size(), 9);
    EXPECT_EQ(library.backups.size(), 9);
    library.removeAt(99);
    EXPECT_EQ(library.entries.size(), 9);
}

TEST(FastenerLibrary, BackupCopiesAreOwned)
{
    zlFastenerLibrary library;
    ASSERT_TRUE(library.loadBuiltIn());
    // setEntry changes the backup slot and takes over the copy, while the entry keeps its place
    // and values.
    auto* copy = new zlFastenerTerm;
    copy->copyFrom(*library.entry(0));
    library.setEntry(0, copy);
    EXPECT_EQ(library.backups[0], copy);
    EXPECT_EQ(library.entries[0]->name, "41-32-00-17-");
    // A second copy replaces (and deletes) the first; the entry itself may come back.
    library.setEntry(0, new zlFastenerTerm);
    library.setEntry(1, new zlFastenerTerm);
    // Putting the entry back deletes the copy in the slot but must not delete the entry, which
    // both lists share again.
    library.setEntry(1, library.entry(1));
    EXPECT_EQ(library.backups[1], library.entries[1]);
    // With a separate copy in the slot, removeAt has two objects to delete, the entry and its
    // backup.
    library.setEntry(2, new zlDrillTerm);
    library.removeAt(2);
    // An index out of range takes no ownership, so the caller still has to delete the term.
    auto* stray = new zlFastenerTerm;
    library.setEntry(99, stray); // ignored
    delete stray;
    // Loading again, clearing and destroying delete the remaining copies (checked by the
    // address sanitizer's leak check).
    ASSERT_TRUE(library.loadBuiltIn());
    library.setEntry(3, new zlFastenerTerm);
}

TEST(FastenerLibrary, ApplyToStageFromTheBuiltInLibrary)
{
    zlFastenerLibrary library;
    ASSERT_TRUE(library.loadBuiltIn());
    zlStage stage;
    auto* fastener = new zlFastenerTerm;
    fastener->name = "DATUM";
    // Same name, different type: DATUM in the library is a fastener, so the rivet must keep its
    // force of 0 and diameter of 1.
    auto* rivet = new zlRivetTerm;
    rivet->name = "DATUM";
    stage.addTerm(fastener);
    stage.addTerm(rivet);
    // The terms are updated in place, which is why the checks can read them through the pointers
    // made above.
    stage.applyLibraryFasteners(library.entries);
    EXPECT_EQ(zlV3d(fastener->forceX, fastener->forceY, fastener->forceZ), zlV3d(0, 0, 650));
    EXPECT_EQ(fastener->diameter, 10.0f);
    EXPECT_EQ(fastener->color, 0xffff0000u);
    EXPECT_EQ(rivet->forceZ, 0.0f);
    EXPECT_EQ(rivet->diameter, 1.0f);
}
