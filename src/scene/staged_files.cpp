// Files written as one set under temporary names and renamed into place together.
#include "scene/staged_files.h"

#include <QFile>

#include <cstdio>

zlStagedFiles::~zlStagedFiles()
{
    discard();
}

QString zlStagedFiles::stage(const QString& target)
{
    const int i = m_targets.indexOf(target);
    if (i >= 0)
        return m_temporaries.at(i);
    const QString temporary = target + QStringLiteral(".zltmp");
    QFile::remove(temporary);
    m_targets.append(target);
    m_temporaries.append(temporary);
    return temporary;
}

void zlStagedFiles::unstage(const QString& target)
{
    const int i = m_targets.indexOf(target);
    if (i < 0)
        return;
    QFile::remove(m_temporaries.at(i));
    m_targets.removeAt(i);
    m_temporaries.removeAt(i);
}

bool zlStagedFiles::contains(const QString& target) const
{
    return m_targets.contains(target);
}

bool zlStagedFiles::commit(const QString& last)
{
    m_failed.clear();
    QList<int> order;
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) != last)
            order.append(i);
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) == last)
            order.append(i);
    for (int i : order) {
        // rename() replaces an existing target in one step, so a reader sees the old file or
        // the new one, never none.
        if (std::rename(QFile::encodeName(m_temporaries.at(i)).constData(),
                        QFile::encodeName(m_targets.at(i)).constData()) != 0) {
            m_failed = m_targets.at(i);
            discard();
            return false;
        }
        m_temporaries[i].clear();
    }
    m_targets.clear();
    m_temporaries.clear();
    return true;
}

void zlStagedFiles::discard()
{
    for (const QString& t : qAsConst(m_temporaries))
        if (!t.isEmpty())
            QFile::remove(t);
    m_targets.clear();
    m_temporaries.clear();
}
