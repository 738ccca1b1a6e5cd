// The names made of a chosen one: beside it, or in the chosen folder.
#include "foundation/chosen_path.h"

#include <QChar>

namespace
{
// Whether the text is one part of a name: not empty, neither "." nor "..", no '/' and no zero.
bool onePart(const QString& leaf)
{
    return !leaf.isEmpty() && leaf != QLatin1String(".") && leaf != QLatin1String("..") &&
           !leaf.contains(QLatin1Char('/')) && !leaf.contains(QChar(0));
}
} // namespace

zlChosenPath zlChosenPath::beside(const QString& name) const
{
    const int cut = m_path.lastIndexOf(QLatin1Char('/')) + 1;
    if (m_path.isEmpty() || name.size() <= cut || !name.startsWith(m_path.left(cut)) ||
        !onePart(name.mid(cut)))
        return zlChosenPath();
    return zlChosenPath(name);
}

zlChosenPath zlChosenPath::withSuffix(const QString& suffix) const
{
    if (m_path.isEmpty() || suffix.contains(QLatin1Char('/')) || suffix.contains(QChar(0)))
        return zlChosenPath();
    return beside(m_path + suffix);
}

zlChosenPath zlChosenPath::in(const QString& leaf) const
{
    if (m_path.isEmpty() || !onePart(leaf))
        return zlChosenPath();
    return zlChosenPath(m_path.endsWith(QLatin1Char('/')) ? m_path + leaf : m_path + QLatin1Char('/') + leaf);
}
