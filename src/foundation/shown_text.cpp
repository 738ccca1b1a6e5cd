// Names and words shown as data: the one escaper of control characters, the names of users, and
// the words for what stands at a name.
#include "foundation/shown_text.h"

#include <QDir>

#include <pwd.h>

namespace
{

// Whether the character is one that a terminal or a text box takes as more than a character: the
// control characters of C0 and C1, DEL, the marks that embed, override or isolate a direction, and
// the separators of lines and paragraphs.
bool isControl(ushort u)
{
    return u < 0x20 || (u >= 0x7f && u < 0xa0) || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029 || u == 0x200e || u == 0x200f ||
           u == 0x061c;
}

} // namespace

QString zlEscapedControls(const QString& text, zlLineEnds ends)
{
    QString shown;
    shown.reserve(text.size());
    const bool kept = ends == zlLINE_ENDS_KEPT;
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (!isControl(u)) {
            shown += text.at(i);
            continue;
        }
        const bool lineEnd =
            u == '\n' || u == '\t' || (u == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n');
        if (kept && lineEnd)
            shown += text.at(i);
        else if (u == '\n')
            shown += QStringLiteral("\\n");
        else if (u == '\r')
            shown += QStringLiteral("\\r");
        else if (u == '\t')
            shown += QStringLiteral("\\t");
        else if (u < 0x100)
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return shown;
}

QString zlQuotedName(const QString& name)
{
    return zlEscapedControls(name, zlLINE_ENDS_ESCAPED);
}

QString zlShownPath(const QString& path)
{
    return zlQuotedName(QDir::toNativeSeparators(path));
}

QString zlUserName(uid_t uid)
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return zlQuotedName(QString::fromLocal8Bit(found->pw_name));
    return QStringLiteral("user %1").arg(uid);
}

QString zlFileKind(const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a link");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("a socket");
    if (S_ISREG(status.st_mode))
        return QStringLiteral("a regular file");
    return QStringLiteral("something else");
}
