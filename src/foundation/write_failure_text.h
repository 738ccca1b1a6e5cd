// The words a failure box gives for a file that could not be written: its name and the reason
// its writer noted, in the system's words ("Permission denied", "No space left on device").
#pragma once

#include "foundation/write_failures.h"

#include <QString>

#include <memory>

class zlFileTarget;
class zlInputTarget;
class zlProjectFolder;

// "Cannot write "<shown>"", the name shown quoted, followed by ": <reason>" when the last failed
// write of this thread was of that file.
QString zlCannotWriteText(const QString& fileName, const QString& shown);
// Copies the file into a new one of the target name, with its permissions, through the
// whole-file writer: the target is never left cut. False with the reason, in the system's
// words, when the source cannot be read or the target not written. A file of a project, the source
// as the target, is reached through its folder: the source's links followed as the folder's
// resolver says.
bool zlCopyFile(const zlInputTarget& source, const zlFileTarget& target, QString* reason = nullptr);
// "the folder "<folder>" is read-only" (the name quoted, as every name in the words below) when the
// reason is the system's refusal to write (no permission, a read-only file system) and the file's
// folder is one this user may not write or is on a read-only file system; empty otherwise.
QString zlReadOnlyFolderText(const QString& fileName, const QString& reason);
// "<part> is a file, not a folder" for the first part of the folder's path that is there as
// something other than a folder (its links followed); empty when every part there is a folder.
QString zlFileInTheWayOfFolder(const QString& folder);
// Where the folder held is now, as the system tells it for its descriptor (/proc/self/fd): its
// path after a move; empty where that cannot be told (no such view of the descriptors, or the
// folder was removed).
QString zlHeldFolderPathNow(const zlProjectFolder& folder);
// The words for a project whose folder was moved or replaced since it was opened, so that its path
// names another folder or none: "the folder <old> was moved or replaced since the project was
// opened; the project open is the one now in <now>" (or "...; where the folder of the project open
// is now cannot be told").
QString zlMovedFolderText(const zlProjectFolder& folder);
// The way out of it: "save it with Save As anywhere but in <old> (in <now> too)".
QString zlMovedFolderWayOut(const zlProjectFolder& folder);
