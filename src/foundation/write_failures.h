// The failed writes of a thread: the last one, and those a long run collects to name them in its
// closing message.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// "\"file\": reason" (the name quoted, zlQuotedName) of the last write of this thread through the writers of
// file_bytes.h that failed.
QString zlLastWriteFailure();
// The reason of the last failed write of this thread when it was a write of that file (named
// as its writer was given it); empty when the last failure was another file's, or none.
QString zlWriteFailureReason(const QString& fileName);
// A failed write of the file, noted for the thread; the reason is handed back when asked for.
// Always false, for the caller to return.
bool zlFailedWrite(const QString& fileName, QString* reason, const QString& text);
// The temporary file of a replacement under way stands for the user's file in every failure
// noted: a writer that fails on the temporary file by its name is noted for the user's file.
void zlNoteTemporaryOf(const QString& temporary, const QString& fileName);
void zlForgetTemporary(const QString& temporary);

// While it lives, every failed write of its thread through the writers above (and the text-file
// writer of the log) is noted, once per file, so that a long run can name them in its final
// message. Collectors nest; each notes what fails while it lives.
class zlWriteFailures
{
  public:
    zlWriteFailures();
    ~zlWriteFailures();
    zlWriteFailures(const zlWriteFailures&) = delete;
    zlWriteFailures& operator=(const zlWriteFailures&) = delete;

    // Notes a failure with every collector of the thread; the writers call it.
    static void note(const QString& fileName, const QString& reason);
    bool isEmpty() const { return m_lines.isEmpty(); }
    // One "\"file\": reason" line per file (the name quoted, zlQuotedName), in the order they first failed. A
    // temporary file of a replacement under way is noted by the name of the file it replaces.
    const QStringList& lines() const { return m_lines; }
    // The reason noted first for the file; empty when none was.
    QString reason(const QString& fileName) const;
    // Whether a failure was noted for the file, or for a file below it where it is a folder.
    bool failedAtOrBelow(const QString& name) const;
    // The message followed, when writes failed, by a line saying so and the list (the first 20
    // files and how many more).
    QString appendedTo(const QString& message) const;

  private:
    // The reason noted first for each file, by the name it was noted under.
    QHash<QString, QString> m_reasons;
    QStringList m_lines;
    zlWriteFailures* m_outer = nullptr;
};
