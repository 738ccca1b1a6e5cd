// A save stopped at any step (the process killed there, or the disk full there), of plain files
// and of files with a second name: the project then opens, in a fresh process, as exactly the
// older state or exactly the new one, and the open leaves no file of the writer behind.
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "child_process.h"
#include "examples/example_project.h"
#include "foundation/file_bytes.h"
#include "open_with_library.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// What an open of the project shows that a save must keep or replace whole, as text.
QString projectState(const zlNetScene& s)
{
    QStringList out;
    out << QStringLiteral("calculation needed %1").arg(s.calculationNeeded);
    for (const zlHoleTerm* h : s.holes)
        out << QStringLiteral("hole %1 %2 %3").arg(h->name).arg(double(h->size)).arg(h->partIndices.size());
    for (const zlStage* st : s.stages) {
        out << QStringLiteral("stage ") + st->name;
        for (const zlThroughConnectionTerm* t : st->terms()) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(t);
            out << QStringLiteral("  term %1 %2 %3").arg(t->type).arg(t->name).arg(f ? f->holeIndex : -9);
        }
    }
    out << QStringLiteral("current %1").arg(s.currentStage);
    for (const zlComplexNode& c : s.complexNodes)
        for (const zlComplexNodePair& p : c.pairs) {
            QString line = QStringLiteral("gap %1 %2 %3")
                               .arg(s.node(p.nodeA).id)
                               .arg(s.node(p.nodeB).id)
                               .arg(double(p.initialGap), 0, 'g', 9);
            if (!s.calculationNeeded)
                line += QStringLiteral(" computed %1").arg(double(p.computedGap), 0, 'g', 9);
            out << line;
        }
    return out.join('\n');
}

// The state a fresh process opens from the project, or "open failed <status>".
QString openedState(const QString& project, const QString& stateFile)
{
    const int status = zlRunInChild([&]() {
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        zlWriteFileBytes(stateFile, opened == 0 ? projectState(*scene).toUtf8()
                                                : QByteArray("open failed ") + QByteArray::number(opened));
        return 0;
    });
    return status == 0 ? QString::fromUtf8(zlReadFileBytes(stateFile)) : QStringLiteral("no child");
}

// The older state saved again as the new one: every fastener removed and the gaps computed.
// Every step of the save that reaches the disk is counted; at the step numbered stopAt the hook
// ends the process (killAt) or fails the step as a full disk does. The save's status, or kKilled.
int saveNewState(const QString& project, int stopAt, bool kill, const QString& countFile,
                 const QString& stepFile = QString())
{
    return zlRunInChild([&]() {
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, project) != 0)
            return 90;
        while (scene->removeFixtureAt(0, false)) {
        }
        scene->netSet->computeActive();
        if (scene->calculationNeeded)
            return 91;
        int steps = 0;
        zlSetWriteStepHook([&](const char* step) {
            if (++steps != stopAt)
                return true;
            zlWriteFileBytes(stepFile, step);
            if (kill)
                ::_exit(kKilled);
            errno = ENOSPC;
            return false;
        });
        const int status = scene->saveProject(project, 0);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(countFile, QByteArray::number(steps));
        return status;
    });
}

// The files of the writer left in a folder: hidden files (temporary files, journals).
QStringList writerLeftovers(const QString& folder)
{
    QStringList left;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith('.'))
            left << name;
    return left;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + '/' + name, to + '/' + name);
}

class InterruptedSave : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        // Files of the writer that land in the system's temporary folder are seen there.
        ASSERT_TRUE(QDir().mkpath(temp()));
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp()));
        zlExampleOptions options;
        options.gridSize = 10;
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("older")));
        projectName = QFileInfo(zlExampleProjectPath(options, dir.filePath("older"))).fileName();
        // A first save names every side file: the older state, its ten fasteners not yet computed.
        std::unique_ptr<zlNetScene> scene;
        ASSERT_EQ(zlOpenWithLibrary(scene, olderProject()), 0);
        ASSERT_EQ(scene->saveProject(olderProject(), 0), 0);
    }
    void TearDown() override { qputenv("TMPDIR", previousTemp); }

    QString temp() const { return dir.filePath("temp"); }
    QString olderProject() const { return dir.filePath("older/") + projectName; }

    zlScriptedHost host;
    QTemporaryDir dir;
    QByteArray previousTemp;
    QString projectName;
};

} // namespace

TEST_F(InterruptedSave, OpensAsTheOlderOrTheNewStateWhereverTheSaveStops)
{
    const QString olderState = openedState(olderProject(), dir.filePath("state"));
    ASSERT_TRUE(olderState.startsWith(QStringLiteral("calculation needed 1"))) << qPrintable(olderState);
    ASSERT_EQ(olderState.count(QStringLiteral("  term ")), 10);

    // The new state, of a save that nothing stops.
    copyFolder(dir.filePath("older"), dir.filePath("new"));
    const QString newProject = dir.filePath("new/") + projectName;
    ASSERT_EQ(saveNewState(newProject, 0, false, dir.filePath("count")), 0);
    const QString newState = openedState(newProject, dir.filePath("state"));
    ASSERT_TRUE(newState.startsWith(QStringLiteral("calculation needed 0"))) << qPrintable(newState);
    ASSERT_EQ(newState.count(QStringLiteral("  term ")), 0);
    ASSERT_EQ(newState.count(QStringLiteral(" computed ")), 100);

    struct Row {
        const char* what;
        bool linked; // every file of the project has a second name, as a copy made of links has
        bool kill;   // the process ends at the step; else the step fails as on a full disk
    };
    const Row rows[] = {
        {"killed, plain files", false, true},
        {"killed, linked files", true, true},
        {"full disk, plain files", false, false},
        {"full disk, linked files", true, false},
    };
    int number = 0;
    QStringList failures;
    for (const Row& row : rows) {
        // The steps of a save that nothing stops, for these files.
        int steps = 0;
        for (int stopAt = 0; stopAt <= steps; ++stopAt) {
            const QString folder = dir.filePath(QStringLiteral("row%1").arg(number++));
            copyFolder(dir.filePath("older"), folder + "/project");
            if (row.linked) {
                QDir().mkpath(folder + "/backup");
                for (const QString& name : QDir(folder + "/project").entryList(QDir::Files))
                    ASSERT_EQ(::link(QFile::encodeName(folder + "/project/" + name).constData(),
                                     QFile::encodeName(folder + "/backup/" + name).constData()),
                              0);
            }
            const QString project = folder + "/project/" + projectName;
            const int status = saveNewState(project, stopAt, row.kill, folder + "/count", folder + "/step");
            if (stopAt == 0) {
                ASSERT_EQ(status, 0) << row.what;
                steps = zlReadFileBytes(folder + "/count").toInt();
                ASSERT_GT(steps, 10) << row.what;
                continue;
            }
            const QString state = openedState(project, folder + "/state");
            const QString where = QStringLiteral("%1, step %2 of %3 (%4): ")
                                      .arg(QString::fromLatin1(row.what))
                                      .arg(stopAt)
                                      .arg(steps)
                                      .arg(QString::fromLatin1(zlReadFileBytes(folder + "/step")));
            if (status == kKilled && state != olderState && state != newState)
                failures << where + QStringLiteral("opens as neither state: ") + state.left(80);
            if (status != kKilled && status != 0 && state != olderState)
                failures << where + QStringLiteral("the save failed, the project is not the older one");
            if (status == 0 && state != newState)
                failures << where + QStringLiteral("the save was done, the project is not the new one");
            const QStringList left = writerLeftovers(folder + "/project") + writerLeftovers(temp());
            if (!left.isEmpty())
                failures << where + QStringLiteral("the open leaves ") + left.join(' ');
            for (const QString& name : writerLeftovers(temp()))
                QFile::remove(temp() + '/' + name);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " rows fail:\n" << qPrintable(failures.join('\n'));
}
