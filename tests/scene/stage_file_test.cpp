// The stage side file: stages written and read back with the current one linked and given its
// gravity, empty and cut files, counts the file cannot hold, and the default file name.
#include "byte_builder.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace
{

// Each test gets its own instance, so files written under the same name in different tests never
// meet. Members go in reverse order, so the folder in dir outlives host.
class StageFile : public ::testing::Test
{
  protected:
    // A scene of three holes.
    static void addHoles(zlNetScene& scene)
    {
        // A fastener names its hole by index, so a reading scene gets its holes before readStages;
        // indices 0 to 2 then each have a hole to link.
        for (int i = 0; i < 3; ++i)
            scene.holes.append(new zlHoleTerm);
    }
    // A gravity list without matrices: only its direction and value.
    QString gravityList(const char* name, const char* direction, const char* value)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        zlWriteFileBytes(path, QByteArray("Direction = ") + direction + "\r\nValue = " + value + "\r\n");
        return path;
    }
    // Three stages, each with a fastener in its own hole and its own gravity list; the second
    // is current. Written to the returned file.
    QString writeThreeStages()
    {
        // This scene is gone when the function returns, so what a test reads back can come only
        // from the files.
        zlNetScene scene;
        addHoles(scene);
        const char* directions[3] = {"1 0 0", "0 1 0", "0 0 -1"};
        for (int s = 0; s < 3; ++s) {
            zlStage* stage = scene.addStage(QStringLiteral("Stage %1").arg(s));
            auto* f = new zlFastenerTerm;
            f->name = QStringLiteral("F%1").arg(s);
            f->holeIndex = s;
            // The forces are 1234.5, 1235.5 and 1236.5, all exact as floats, so a test can find
            // one by searching for its four bytes.
            f->forceZ = 1234.5f + float(s); // bytes that stand once in the file
            stage->addTerm(f);
            const QByteArray name = "gravity" + QByteArray::number(s) + ".txt";
            stage->setGravityFileName(gravityList(name.constData(), directions[s], "2.5"));
            // This vector differs from what the stage's list gives, direction times 2.5, so a read
            // shows whether the gravity came from the record or from the list.
            stage->gravity = zlV3d(float(s), 10.0f, 20.0f);
        }
        scene.setCurrentStage(1);
        const QString path = dir.filePath(QStringLiteral("stages.bin"));
        // An ASSERT needs a void function, and this one returns the path, so a failed write is
        // only noted here.
        EXPECT_TRUE(scene.writeStages(zlOutsidePath(path)));
        return path;
    }

    QTemporaryDir dir;
    zlScriptedHost host;
};

} // namespace

TEST_F(StageFile, SecondOfThreeStagesCurrentLinkedWithItsGravity)
{
    const QString path = writeThreeStages();
    zlNetScene scene;
    addHoles(scene);
    // The asserts on the status and on the two counts stop the test before at() or termAt() could
    // go out of range.
    ASSERT_EQ(scene.readStages(path), 0);
    ASSERT_EQ(scene.stages.size(), 3);
    EXPECT_EQ(scene.currentStage, 1);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(scene.stages.at(s)->name, QStringLiteral("Stage %1").arg(s));
        EXPECT_EQ(scene.stages.at(s)->current, s == 1);
        ASSERT_EQ(scene.stages.at(s)->termCount(), 1);
    }
    EXPECT_EQ(scene.hole(0)->perforationStructure, nullptr);
    // Fastener s sits in hole s, so with stage 1 current only hole 1 is linked, and to the very
    // term object the stage holds.
    EXPECT_EQ(scene.hole(1)->perforationStructure, scene.stages.at(1)->termAt(0));
    EXPECT_EQ(scene.hole(2)->perforationStructure, nullptr);
    // Only the current stage loads its list; the others keep the block of their record.
    EXPECT_EQ(scene.stages.at(1)->gravity, zlV3d(0.0f, 2.5f, 0.0f));
    EXPECT_EQ(scene.stages.at(0)->gravity, zlV3d(0.0f, 10.0f, 20.0f));
    EXPECT_EQ(scene.stages.at(2)->gravity, zlV3d(2.0f, 10.0f, 20.0f));
}

TEST_F(StageFile, CountZeroAndEmptyFileGiveNoStage)
{
    // A file of no bytes counts as no stages and succeeds, unlike one that ends inside the count,
    // which fails with status 1.
    for (const QByteArray& bytes : {zlByteBuilder().i32(0).bytes(), QByteArray()}) {
        const QString path = dir.filePath(QStringLiteral("zero.bin"));
        zlWriteFileBytes(path, bytes);
        zlNetScene scene;
        EXPECT_EQ(scene.readStages(path), 0);
        EXPECT_TRUE(scene.stages.isEmpty());
        EXPECT_EQ(scene.currentStage, -1);
    }
}

TEST_F(StageFile, CutFilesAndImpossibleCounts)
{
    const QByteArray whole = zlReadFileBytes(writeThreeStages());
    // Every cut inside the records fails; the stages read whole before the cut stay.
    int withStages = 0;
    // The count fills the first four bytes, so from length 4 on it is whole and still says three
    // stages.
    for (int length = 4; length < whole.size(); ++length) {
        const QString path = dir.filePath(QStringLiteral("cut.bin"));
        zlWriteFileBytes(path, whole.left(length));
        zlNetScene scene;
        addHoles(scene);
        ASSERT_EQ(scene.readStages(path), 1) << length;
        // The last record runs to the end of the file, so even a cut of one byte costs the third
        // stage.
        ASSERT_LE(scene.stages.size(), 2) << length;
        for (const zlStage* stage : scene.stages)
            EXPECT_EQ(stage->termCount(), 1) << length;
        withStages += scene.stages.isEmpty() ? 0 : 1;
    }
    // Without this, a reader that dropped every stage on failure would pass, since the loop over
    // the stages would have nothing to check.
    EXPECT_GT(withStages, 0);

    // The three records stay behind a changed count: 4 is one more than they fill, -1 is negative
    // and 0x7fffffff is the largest int32.
    for (int32_t count : {4, -1, 0x7fffffff}) {
        const QString path = dir.filePath(QStringLiteral("count.bin"));
        zlWriteFileBytes(path, zlByteBuilder().i32(count).raw(whole.mid(4)).bytes());
        zlNetScene scene;
        EXPECT_EQ(scene.readStages(path), 1) << count;
        EXPECT_LE(scene.stages.size(), 3) << count;
    }
}

// A damaged stage file is refused with the stage and the byte where the damage shows.
TEST_F(StageFile, DamagedFilesAreRefusedWithTheStageAndTheByte)
{
    const QString written = writeThreeStages();
    const QByteArray whole = zlReadFileBytes(written);
    auto floatBytes = [](float v) { return zlByteBuilder().f32(v).bytes(); };
    // The second stage's force, 1235.5, made NaN and infinite.
    const int force = whole.indexOf(floatBytes(1235.5f));
    // A search without a match gives -1, and offset 0 belongs to the count, so a force must lie
    // above 0.
    ASSERT_GT(force, 0);
    // A second match would leave it open whether the offset is that of the force field named in
    // the expected message.
    ASSERT_EQ(whole.indexOf(floatBytes(1235.5f), force + 1), -1);
    // The bytes are little endian: 0x7fc00000 is a quiet NaN and, below, 0x7f800000 is positive
    // infinity.
    const QByteArray nanBytes = QByteArray::fromHex("0000c07f");
    const QByteArray infBytes = QByteArray::fromHex("0000807f");
    // In words, @ stands for the quoted path. The byte reported is where the field starts, not
    // where the file ends: a file of 2 bytes gives byte 0, with 4 wanted and 2 left.
    const struct {
        const char* what;
        QByteArray bytes;
        QString words;
    } cases[] = {
        {"nan as a force", QByteArray(whole).replace(force, 4, nanBytes),
         QStringLiteral("byte %1 of @ in stage 2 of 3, field force: nan is not a finite number").arg(force)},
        {"inf as a force", QByteArray(whole).replace(force, 4, infBytes),
         QStringLiteral("byte %1 of @ in stage 2 of 3, field force: inf is not a finite number").arg(force)},
        {"more bytes than stages", whole + "xy",
         QStringLiteral("byte %1 of @: 2 bytes follow its last stage").arg(whole.size())},
        {"a count cut", whole.left(2),
         "byte 0 of @, field stage count: the file ends inside a record (4 bytes wanted, 2 left)"},
        {"a count of more stages than there are", zlByteBuilder().i32(4).raw(whole.mid(4)).bytes(),
         QStringLiteral("byte %1 of @ in stage 4 of 4, field current: the file ends inside a record (1 bytes "
                        "wanted, 0 left)")
             .arg(whole.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("damaged.bin"));
        zlWriteFileBytes(path, c.bytes);
        zlNetScene scene;
        addHoles(scene);
        EXPECT_EQ(scene.readStages(path), 1);
        EXPECT_EQ(zlErrorFileName(), path);
        // replace() changes the string it is called on and c is const, so it works on a copy.
        EXPECT_EQ(zlErrorReason(), QString(c.words).replace('@', "\"" + path + "\""));
    }
}

TEST_F(StageFile, NamesAndUnopenableFiles)
{
    zlNetScene scene;
    scene.projectFilePath = dir.filePath(QStringLiteral("wing.zlt"));
    scene.addStage(QStringLiteral("Initial stage"));
    // An empty path makes the scene derive the name from its project file, wing.zlt giving
    // wing_stages.bin beside it, and keep it in the project.
    ASSERT_TRUE(scene.writeStages(zlOutsidePath(QString())));
    const QString expected = dir.filePath(QStringLiteral("wing_stages.bin"));
    EXPECT_EQ(scene.project.operationStagesFile, expected);
    EXPECT_TRUE(QFile::exists(expected));

    zlNetScene back;
    ASSERT_EQ(back.readStages(expected), 0);
    ASSERT_EQ(back.stages.size(), 1);
    EXPECT_EQ(back.stages.at(0)->name, QStringLiteral("Initial stage"));
    // setCurrentStage was never called, so the first stage added is current by itself.
    EXPECT_EQ(back.currentStage, 0);

    // The write does not create missing folders, it returns false.
    EXPECT_FALSE(scene.writeStages(zlOutsidePath(dir.filePath(QStringLiteral("no/folder/s.bin")))));
    // The marker shows that a read which cannot open its file returns 1 but leaves the error file
    // name alone, whereas a damaged file sets it.
    zlSetErrorFileName(QStringLiteral("before"));
    EXPECT_EQ(back.readStages(QString()), 1);
    EXPECT_EQ(back.readStages(dir.filePath(QStringLiteral("missing.bin"))), 1);
    EXPECT_EQ(zlErrorFileName(), QStringLiteral("before"));
}
