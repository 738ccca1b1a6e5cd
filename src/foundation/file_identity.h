// What identifies a file and its bytes: where it lives, its length, its times and a hash of the
// bytes, the hash chosen by what the identity must stand against; and what stands at a project's
// name, a file or a link and the file it leads to.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sys/types.h>

struct stat;

// The hash an identity holds, by what it is for: each says why.
enum zlIdentityHash {
    zlHASH_JOURNAL, // SHA-256, hex: a journal in a folder others write obeys only bytes none can forge
    zlHASH_CACHE,   // XXH3-64, hex: fast over gigabytes; a cache's own user gains nothing by a collision
};

// A file's identity. No file has size -1: a default identity is none().
struct zlFileIdentity {
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modified = 0; // the modification time, in ns
    qint64 changed = 0;  // the status change time, in ns, which nobody sets back
    QByteArray hash;     // empty while the bytes are not hashed

    bool none() const { return size < 0; }
    bool sameFile(const zlFileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool sameBytes(const zlFileIdentity& o) const { return size == o.size && hash == o.hash; }
    // The same file, unchanged as far as its status tells (its bytes not read).
    bool sameStatus(const zlFileIdentity& o) const
    {
        return sameFile(o) && size == o.size && modified == o.modified && changed == o.changed;
    }

    // The identity the status tells, without a hash.
    static zlFileIdentity ofStatus(const struct stat& status);
};

// The identity of the open file: its status and the hash (by purpose) of every byte read from the
// descriptor from where it stands, the start for a file just opened. False when the status cannot
// be had or a read fails. The descriptor stays open.
bool zlIdentifyOpenFile(int fd, zlIdentityHash purpose, zlFileIdentity& identity);

// What stands at a project's name, looked at without following a link there.
enum zlStandingKind {
    zlSTANDS_NOTHING, // no entry at the name
    zlSTANDS_FILE,    // a regular file
    zlSTANDS_LINK,    // a symbolic link, whatever it leads to
    zlSTANDS_FOLDER,  // a folder
    zlSTANDS_OTHER,   // a pipe, a socket or a device
};

// The project file as a save finds it at its name: what stands at the name itself (its kind, and
// for a link the link's own owner and time, never its target's) and the file the save writes there
// (the name's own regular file, or the file a link inside the folder leads to). What identifies one
// state of that file is the file, its length and its modification time; its status change time is
// left out: the second name another save's keep step gives the file, and takes back when it is
// undone, changes nothing of its bytes.
struct zlProjectFileState {
    zlStandingKind kind = zlSTANDS_NOTHING;
    zlFileIdentity atName; // the status of the entry at the name (lstat); none() for nothing
    uid_t ownerAtName = 0;
    mode_t modeAtName = 0;
    QString linkText;        // a link's own text
    QString within;          // the name below the folder of the file a save writes there: the name's
                             // own for a file, the file a link inside the folder leads to; empty else
    zlFileIdentity identity; // that file's; none() where there is none
    uid_t owner = 0;         // that file's owner
    // Whether this user's save may put a file of its own at the name: never over a folder, nor over
    // a file this user may not write.
    bool replaceable = true;

    // The same state: one kind, and for a file one file of one length and time, for a link one text
    // leading to one such file, for anything else one entry of one time.
    bool same(const zlProjectFileState& other) const;
};
