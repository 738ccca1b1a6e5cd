// Moving a problem's factor files aside for the length of a solve that must not read them.
#include "factor_files_away.h"

#include "solvers/quadratic_problem.h"

#include <QFile>

namespace
{
QString awayName(const QString& file)
{
    return file + QStringLiteral(".away");
}
} // namespace

zlFactorFilesAway::zlFactorFilesAway(std::initializer_list<zlQuadraticProblem*> problems)
{
    m_moved = true;
    for (zlQuadraticProblem* problem : problems) {
        problem->waitForFactorFiles();
        for (const QString& file :
             {problem->factors.files().chol().path(), problem->factors.files().invChol().path()}) {
            // Problems may share a file; one already moved is skipped, so it is renamed and
            // restored once.
            if (file.isEmpty() || !QFile::exists(file) || m_files.contains(file))
                continue;
            if (QFile::rename(file, awayName(file)))
                m_files << file;
            else
                m_moved = false;
        }
    }
    // True only if something was moved and no rename failed. After a partial failure the moved
    // files are still listed, so they are put back.
    m_moved = m_moved && !m_files.isEmpty();
}

zlFactorFilesAway::~zlFactorFilesAway()
{
    restore();
}

bool zlFactorFilesAway::stillAway() const
{
    // An empty list also gives true, so this must be asked before restore().
    for (const QString& file : m_files)
        if (QFile::exists(file))
            return false;
    return true;
}

bool zlFactorFilesAway::restore()
{
    bool ok = true;
    // The rename stands before && so that each file is tried even after a failure. It fails if a
    // new file has taken the old name. Clearing the list makes the destructor's later call do
    // nothing.
    for (const QString& file : m_files)
        ok = QFile::rename(awayName(file), file) && ok;
    m_files.clear();
    return ok;
}
