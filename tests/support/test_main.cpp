// Entry point of every test program: a Qt application on the offscreen platform (or the
// virtual X display for OpenGL tests), C-locale numbers, a private settings folder, and a
// working folder of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <string>

#include <omp.h>
#include <pthread.h>

namespace
{

// CTest runs every test as a process of its own, in parallel, from one folder per test folder.
// Files the program writes to the current folder (debug files, reports, screenshots) would
// collide there, so a run of a single test moves into a sub-folder named after it, emptied
// first; what it leaves stays there for inspection.
void enterTestFolder()
{
    const std::string filter = ::testing::GTEST_FLAG(filter);
    if (filter.empty() || filter.find_first_of("*?:") != std::string::npos)
        return;
    QString name = QString::fromStdString(filter);
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    QDir folder(QDir::current().filePath(name));
    folder.removeRecursively();
    if (QDir::current().mkpath(name))
        QDir::setCurrent(folder.absolutePath());
}

// Tests fork children that open and compute projects. The OpenMP runtime keeps its worker
// threads for the thread that started them, and a child has only the thread that forked: its next
// parallel region would wait for workers that are not there. The workers are let go before every
// fork (they start again at the parent's next parallel region).
void releaseParallelWorkers()
{
    omp_pause_resource_all(omp_pause_hard);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pthread_atfork(releaseParallelWorkers, nullptr, nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELT_BATCH", "1");
    // A run without a window waits this long for another process that holds a project; the tests
    // that hold one wait out the bound.
    if (qEnvironmentVariableIsEmpty("ZELT_WAIT_SECONDS"))
        qputenv("ZELT_WAIT_SECONDS", "5");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // The program's own state (what a save keeps outside a folder it may not write) too.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    enterTestFolder();
    return RUN_ALL_TESTS();
}
