// What a received project or a colleague puts at a name the program writes: a link to a file or
// folder of the user's (relative, as an archive ships it, or absolute), a pipe nobody reads, a link
// to /dev/zero; and the user's own files that such a link leads to.
#pragma once

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

enum zlPlantKind { zlPLANT_RELATIVE_LINK, zlPLANT_ABSOLUTE_LINK, zlPLANT_PIPE, zlPLANT_DEV_ZERO };

struct zlPlant {
    const char* what;
    zlPlantKind kind;
    // The words that refuse it as a file of the program's own, where it stands at such a name.
    const char* ownRefusal;
    // What the line of a folder of the program's own that it stood in the way of calls it.
    const char* asFolder;
};

inline void PrintTo(const zlPlant& plant, std::ostream* out)
{
    *out << plant.what;
}

inline const zlPlant kPlants[] = {
    {"a relative link to the user's own, shipped in a received project", zlPLANT_RELATIVE_LINK,
     "it is a link, not a regular file", "a link"},
    {"a colleague's absolute link to the user's own", zlPLANT_ABSOLUTE_LINK,
     "it is a link, not a regular file", "a link"},
    {"a pipe nobody reads", zlPLANT_PIPE, "it is a pipe, not a regular file", "a pipe"},
    {"a link to /dev/zero", zlPLANT_DEV_ZERO, "it is a link, not a regular file", "a link"},
};

// The user's home, outside every project: a file with his shell's start lines and a folder of his
// notes, where the links planted lead.
class zlUserHome
{
  public:
    zlUserHome()
    {
        EXPECT_TRUE(m_dir.isValid());
        zlWriteFileBytes(file(), "export PATH=$HOME/bin:$PATH\n");
        EXPECT_TRUE(QDir().mkpath(folder()));
        zlWriteFileBytes(folder() + "/notes.txt", "the user's notes\n");
        m_before = zlTreeOf(m_dir.path());
    }
    QString file() const { return m_dir.filePath(".bashrc"); }
    QString folder() const { return m_dir.filePath("notes"); }
    // Whether every byte of the home is as it was.
    bool untouched() const { return zlTreeOf(m_dir.path()) == m_before; }

  private:
    QTemporaryDir m_dir;
    QMap<QString, QByteArray> m_before;
};

// Puts the plant at the name: a link leads to the user's file, or to his folder where the name is
// one of a folder. False when it cannot be made.
inline bool zlPlantAt(const zlPlant& plant, const QString& name, const zlUserHome& home, bool folder)
{
    const QString target = folder ? home.folder() : home.file();
    QByteArray text;
    switch (plant.kind) {
    case zlPLANT_RELATIVE_LINK:
        text = QFile::encodeName(QDir(QFileInfo(name).absolutePath()).relativeFilePath(target));
        break;
    case zlPLANT_ABSOLUTE_LINK:
        text = QFile::encodeName(target);
        break;
    case zlPLANT_PIPE:
        return ::mkfifo(QFile::encodeName(name).constData(), 0666) == 0;
    case zlPLANT_DEV_ZERO:
        text = "/dev/zero";
        break;
    }
    return ::symlink(text.constData(), QFile::encodeName(name).constData()) == 0;
}
