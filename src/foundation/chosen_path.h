// A name the user chose: the answer of one of the host's file dialogs, or a name the command line
// gives. Only those make one; a name read from a project file, a setting or any other text never
// becomes one, so a writer or reader handed a chosen path (a zlFileTarget made of it) acts on the
// user's own choice by its name, and on nothing else.
#pragma once

#include <QString>

class zlChosenPath
{
  public:
    // None chosen (a cancelled dialog): every act on it fails, for it names no file.
    zlChosenPath() = default;

    const QString& path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

    // The names made of a chosen one, which stay beside it (a table named after the chosen file, a
    // part's file beside the chosen export, a file in the chosen folder), and so chosen too. None
    // where the name would lie elsewhere.
    // The name (an absolute one) in the folder that holds the chosen file: "<that folder>/<leaf>"
    // with a leaf of one part, neither "." nor "..".
    zlChosenPath beside(const QString& name) const;
    // The chosen name with the suffix (no '/' in it) after it.
    zlChosenPath withSuffix(const QString& suffix) const;
    // The file of the name (one part, neither "." nor "..") in the chosen folder.
    zlChosenPath in(const QString& leaf) const;

  private:
    explicit zlChosenPath(const QString& path) : m_path(path) {}

    // The host's file dialogs (zlHost::openFileName, openFileNames, saveFileName, openFolderName).
    friend class zlHost;
    friend zlChosenPath zlChosenOnCommandLine(const QString& name);

    QString m_path;
};

// A name the command line gives: an argument, or a line of a command file it names. Only the
// command runner calls it (tools/check, rule chosen-path), and tests, which stand for the user.
inline zlChosenPath zlChosenOnCommandLine(const QString& name)
{
    return zlChosenPath(name);
}
