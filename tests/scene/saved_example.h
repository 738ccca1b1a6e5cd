// An example project of two 10 x 10 plates, saved once with its ten fasteners, for the tests of
// stopped and foreign saves: the state an open shows, opens in fresh processes, and its folders.
#pragma once

#include "child_process.h"
#include "examples/example_project.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "open_with_library.h"
#include "other_user.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "stage_lines.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace
{

// What an open of the project shows that a save must keep or replace whole, as text.
inline QString projectState(const zlNetScene& s)
{
    QStringList out;
    out << QStringLiteral("calculation needed %1").arg(s.calculationNeeded);
    for (const zlHoleTerm* h : s.holes)
        out << QStringLiteral("hole %1 %2 %3").arg(h->name).arg(double(h->size)).arg(h->partIndices.size());
    out += zlStageLines(s);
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

// The state a fresh process opens from the project, or "open failed <status>"; the program log of
// that process goes to the log folder when one is given. The boxes it shows go to the file
// "<stateFile>.boxes", one "title: text" a line. The saver opens it when asSaver is set.
inline QString openedState(const QString& project, const QString& stateFile,
                           const QString& logFolder = QString(), bool asSaver = false)
{
    auto body = [&]() {
        // The boxes are recorded by a host of their own, with the same project folder.
        const QString hostFolder = zlCurrentHost()->projectFolder();
        zlScriptedHost boxes;
        boxes.folder = hostFolder;
        if (!logFolder.isEmpty())
            zlProgramLog().startFile(logFolder);
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        QStringList shown;
        for (const zlScriptedHost::Entry& e : boxes.messages)
            shown << e.title + QStringLiteral(": ") + e.text;
        zlWriteFileBytes(stateFile + QStringLiteral(".boxes"), shown.join('\n').toUtf8());
        zlWriteFileBytes(stateFile, opened == 0 ? projectState(*scene).toUtf8()
                                                : QByteArray("open failed ") + QByteArray::number(opened));
        return 0;
    };
    const int status = asSaver ? zlAsSaver(body) : zlRunInChild(body);
    return status == 0 ? QString::fromUtf8(zlReadFileBytes(stateFile)) : QStringLiteral("no child");
}

// The boxes the last openedState of the state file showed.
inline QString openedBoxes(const QString& stateFile)
{
    return QString::fromUtf8(zlReadFileBytes(stateFile + QStringLiteral(".boxes")));
}

inline QStringList writerFiles(const QString& folder, bool all = false)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    all ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (all || it.fileName().startsWith('.'))
            found << QDir(folder).relativeFilePath(path);
    }
    found.sort();
    return found;
}

inline void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + '/' + name, to + '/' + name);
}

class InterruptedSave : public ::testing::Test
{
  public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        // Files of the writer that land in the system's temporary folder or the program's state
        // folder are seen there; the saver may use both.
        ASSERT_TRUE(QDir().mkpath(temp()));
        ASSERT_TRUE(QDir().mkpath(dataHome()));
        ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
        ASSERT_TRUE(zlSetAttributes(temp(), -1, -1, 01777));
        ASSERT_TRUE(zlSetAttributes(dataHome(), -1, -1, 0777));
        previousTemp = qgetenv("TMPDIR");
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("TMPDIR", QFile::encodeName(temp()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        zlExampleOptions options;
        options.gridSize = 10;
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("older")));
        projectName = QFileInfo(zlExampleProjectPath(options, dir.filePath("older"))).fileName();
        // A first save names every side file: the older state, its ten fasteners not yet computed.
        // Projects are opened in children only: a process that forks after its parallel threads
        // started cannot start them again in the child.
        const QString project = olderProject();
        ASSERT_EQ(zlRunInChild([&project]() {
                      std::unique_ptr<zlNetScene> scene;
                      const int status =
                          zlOpenWithLibrary(scene, project) != 0 ? 1 : scene->saveProject(project, 0);
                      if (status != 0)
                          fprintf(stderr, "%s: %s\n", qPrintable(zlErrorFileName()),
                                  qPrintable(zlErrorReason()));
                      return status;
                  }),
                  0);
    }
    void TearDown() override
    {
        qputenv("TMPDIR", previousTemp);
        qputenv("XDG_DATA_HOME", previousData);
    }

    QString temp() const { return dir.filePath("temp"); }
    QString dataHome() const { return dir.filePath("data"); }
    QString olderProject() const { return dir.filePath("older/") + projectName; }

    zlScriptedHost host;
    QTemporaryDir dir;
    QByteArray previousTemp;
    QByteArray previousData;
    QString projectName;
};

} // namespace
