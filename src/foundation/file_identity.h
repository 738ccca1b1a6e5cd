// What identifies a file and its bytes: where it lives, its length, its times and a hash of the
// bytes, the hash chosen by what the identity must stand against.
#pragma once

#include <QByteArray>
#include <QtGlobal>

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
