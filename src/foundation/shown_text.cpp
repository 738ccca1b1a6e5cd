// Names and words shown as data: the one escaper of control characters, the names of users, and
// the words for what stands at a name.
#include "foundation/shown_text.h"

#include <QDir>

#include <pwd.h>

namespace
{

// Whether the character (a code point) is one that a terminal or a text box takes as more than a
// character, or shows as nothing: the control characters of C0 and C1 and DEL, the invisible format
// characters (the zero-width space and joiners, the marks that embed, override or isolate a
// direction, the soft hyphen, the tags), the separators of lines and paragraphs, and a half of a
// surrogate pair without its other half.
bool shownEscaped(uint u)
{
    switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString zlEscapedControls(const QString& text, zlLineEnds ends)
{
    QString shown;
    shown.reserve(text.size());
    const bool kept = ends == zlLINE_ENDS_KEPT;
    for (int i = 0; i < text.size(); ++i) {
        uint u = text.at(i).unicode();
        // A pair of surrogates is one character; a half alone is shown escaped as itself.
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        if (u == '\\' && !kept) {
            shown += QStringLiteral("\\\\");
            continue;
        }
        if (!shownEscaped(u)) {
            shown += pair ? text.mid(i, 2) : QString(text.at(i));
            i += pair ? 1 : 0;
            continue;
        }
        i += pair ? 1 : 0;
        const bool lineEnd =
            u == '\n' || u == '\t' || (u == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n');
        if (kept && lineEnd)
            shown += QChar(u);
        else if (u == '\n')
            shown += QStringLiteral("\\n");
        else if (u == '\r')
            shown += QStringLiteral("\\r");
        else if (u == '\t')
            shown += QStringLiteral("\\t");
        else if (u < 0x100)
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u < 0x10000)
            shown += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\U%1").arg(u, 8, 16, QLatin1Char('0'));
    }
    return shown;
}

QString zlQuotedName(const QString& name)
{
    QString quoted = zlEscapedControls(name, zlLINE_ENDS_ESCAPED);
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString zlQuotedNames(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << zlQuotedName(name);
    return quoted.join(QStringLiteral(", "));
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
        return zlEscapedControls(QString::fromLocal8Bit(found->pw_name), zlLINE_ENDS_ESCAPED);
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
