// The text of a save's journal, written and read back.
#include "foundation/save_journal_format.h"

#include "foundation/shown_text.h"
#include "foundation/writer_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace zlJournalText
{

namespace
{

// Turns a save's entries into lines of tab-separated fields closed by a SHA-256 checksum, and
// reads such text back in two stages: first whether it is complete, then whether each line has an
// accepted form. Writer and reader agree on field positions and on this heading only by matching
// code, so a change to one needs the same change in the other. Text under another heading reads as
// neither whole nor torn.
const QByteArray kHeading = "zelt save journal 2\n";

// Percent-encoding leaves no raw tab or line feed in a name, so a name can't split a field or a
// line: a tab becomes "%09", and "sub/a b" becomes "sub%2Fa%20b".
QByteArray field(const QString& name)
{
    return QFile::encodeName(name).toPercentEncoding();
}

QByteArray identityFields(const Identity& id)
{
    return QByteArray::number(id.device) + '\t' + QByteArray::number(id.inode) + '\t' +
           QByteArray::number(id.size) + '\t' + (id.hash.isEmpty() ? QByteArray("-") : id.hash);
}

// Whether the name is a plain name of a file in its folder: no path, no folder of its own.
bool plainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QStringLiteral(".") &&
           name != QStringLiteral("..") && !name.contains(QChar(0));
}

QString lastPart(const QString& name)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name comes back.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

bool readNumber(const QByteArray& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

// Reads four fields starting at the given index; the caller must have checked that they exist.
bool readIdentity(const QList<QByteArray>& fields, int at, Identity& id)
{
    if (!readNumber(fields.at(at), id.device) || !readNumber(fields.at(at + 1), id.inode) ||
        !readNumber(fields.at(at + 2), id.size))
        return false;
    id.hash = fields.at(at + 3) == "-" ? QByteArray() : fields.at(at + 3);
    const bool hashed = id.hash.size() == 64 && std::all_of(id.hash.cbegin(), id.hash.cend(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                        });
    // A negative size stands for no file and must come without a hash; any other size, 0 included,
    // needs 64 lowercase hex digits.
    return id.size < 0 ? id.hash.isEmpty() : hashed;
}

} // namespace

bool nameInside(const QString& name)
{
    // The split keeps empty parts, so "/a", "a//b", "a/" and an empty name are all refused, as is
    // "sub/../a".
    const QStringList parts = name.split(QLatin1Char('/'));
    return std::all_of(parts.cbegin(), parts.cend(), plainName);
}

QByteArray journalText(const QString& project, qint64 device, qint64 inode, const QString& path,
                       const QVector<Entry>& entries)
{
    QByteArray text = kHeading + "project\t" + field(project) + "\nfolder\t" + QByteArray::number(device) +
                      '\t' + QByteArray::number(inode) + '\n';
    // Only a journal in the private state folder says where its folder is: the start of the
    // program looks for it there.
    if (!path.isEmpty())
        text += "path\t" + field(path) + '\n';
    // Each entry gives 15 fields: seven here (0 to 6), then four for the older identity (7 to 10)
    // and four for the newer (11 to 14).
    for (const Entry& e : entries)
        text += QByteArray("entry\t") + (e.inPlace ? "in-place" : "rename") + '\t' + field(e.target) + '\t' +
                (e.stagedPlace == IN_STATE ? "state" : "folder") + '\t' + field(e.staged) + '\t' +
                (e.keptPlace == IN_STATE ? "state" : "folder") + '\t' +
                (e.kept.isEmpty() ? QByteArray("-") : field(e.kept)) + '\t' + identityFields(e.older) + '\t' +
                identityFields(e.newer) + '\n';
    // The hash covers everything up to and including the line feed before "end", which is why the
    // reader hashes up to end + 1.
    return text + "end\t" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

ReadJournal parseJournal(const QByteArray& text)
{
    ReadJournal journal;
    // Made and claimed, but not yet written whole: any start of this version's text.
    journal.torn = text.size() < kHeading.size() ? kHeading.startsWith(text) : text.startsWith(kHeading);
    // The match starts at the line feed, and "\nend\t" is 5 bytes long. With end at 100 and a
    // 64-digit checksum the text has 170 bytes, and 170 - 100 - 6 leaves the 64 digits without the
    // final line feed.
    const int end = text.lastIndexOf("\nend\t");
    journal.whole = text.startsWith(kHeading) && end > 0 && text.endsWith('\n') &&
                    text.mid(end + 5, text.size() - end - 6) ==
                        QCryptographicHash::hash(text.left(end + 1), QCryptographicHash::Sha256).toHex();
    if (!journal.whole)
        return journal;
    // Whole text also starts with the heading, so the test above marked it torn as well.
    journal.torn = false;
    // The result keeps whole set and whatever was read so far, so a caller must look at malformed
    // before using the entries.
    auto bad = [&journal](const QString& why) {
        journal.malformed = why;
        return journal;
    };
    QSet<QString> targets;
    // Skips the heading; cutting at end drops the last line feed too, so no empty line is left to
    // be refused.
    for (const QByteArray& line : text.left(end).split('\n').mid(1)) {
        const QList<QByteArray> f = line.split('\t');
        auto name = [&f](int i) { return QFile::decodeName(QByteArray::fromPercentEncoding(f.at(i))); };
        if (f.at(0) == "project" && f.size() == 2) {
            journal.project = name(1);
        } else if (f.at(0) == "path" && f.size() == 2) {
            journal.path = name(1);
        } else if (f.at(0) == "folder" && f.size() == 3) {
            if (!readNumber(f.at(1), journal.device) || !readNumber(f.at(2), journal.inode))
                return bad(QStringLiteral("its folder is not told"));
        } else if (f.at(0) == "entry" && f.size() == 15) {
            Entry e;
            e.inPlace = f.at(1) == "in-place";
            e.target = name(2);
            e.stagedPlace = f.at(3) == "state" ? IN_STATE : IN_FOLDER;
            e.staged = name(4);
            e.keptPlace = f.at(5) == "state" ? IN_STATE : IN_FOLDER;
            e.kept = f.at(6) == "-" ? QString() : name(6);
            // The assignments above take any unknown word as a rename or as IN_FOLDER; this check
            // refuses such words.
            if (!(f.at(1) == "in-place" || f.at(1) == "rename") ||
                !(f.at(3) == "state" || f.at(3) == "folder") || !(f.at(5) == "state" || f.at(5) == "folder"))
                return bad(QStringLiteral("an entry is not one this program writes"));
            if (!nameInside(e.target))
                return bad(QStringLiteral("it names a file outside the project's folder: ") +
                           zlQuotedName(e.target));
            // A journal, or one set aside, is never a file of the project.
            if (zlIsWriterFileName(lastPart(e.target)) ||
                lastPart(e.target).contains(QStringLiteral(".zljournal")))
                return bad(QStringLiteral("it would replace a file of the program's own: ") +
                           zlQuotedName(e.target));
            // In the state folder the file must lie directly there, while beside the project it
            // may be in a sub-folder.
            auto writerFile = [](const QString& name, Place place) {
                return (place == IN_STATE ? plainName(name) : nameInside(name)) &&
                       zlIsWriterFileName(lastPart(name));
            };
            if (!writerFile(e.staged, e.stagedPlace) ||
                !(e.kept.isEmpty() || writerFile(e.kept, e.keptPlace)))
                return bad(QStringLiteral("it names files that are not the program's own for ") +
                           zlQuotedName(e.target));
            // A kept name and an older identity come together or not at all: a new file has
            // neither, and can't be written in place, as that needs an older file.
            if (!readIdentity(f, 7, e.older) || !readIdentity(f, 11, e.newer) || e.newer.none() ||
                (e.kept.isEmpty() != e.older.none()) || (e.inPlace && e.older.none()))
                return bad(QStringLiteral("the bytes of ") + zlQuotedName(e.target) +
                           QStringLiteral(" are not told"));
            // Plain comparison is enough for spellings such as "a//b" or "./a", which nameInside
            // has already refused.
            if (targets.contains(e.target))
                return bad(QStringLiteral("it names ") + zlQuotedName(e.target) + QStringLiteral(" twice"));
            targets.insert(e.target);
            journal.entries.append(e);
        } else {
            return bad(QStringLiteral("a line is not one this program writes"));
        }
    }
    // A missing folder line leaves device at -1 and is caught here. The project file must be the
    // last entry, and the check for no entries has to come before last().
    if (journal.project.isEmpty() || journal.device < 0 || journal.entries.isEmpty() ||
        journal.entries.last().target != journal.project)
        return bad(QStringLiteral("it is not the journal of a whole project's save"));
    return journal;
}

} // namespace zlJournalText
