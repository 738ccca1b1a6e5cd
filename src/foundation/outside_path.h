// The files that are no file of a project: one the user chose (a dialog's export, a command file's
// output) or the program's own state (its state folder, the log, the temporary folder). They are
// acted on by their names, as the user chose them. A writer takes a zlFileTarget: either such a
// path or a file of a project, never a bare name.
#pragma once

#include "foundation/project_folder.h"

#include <QString>

#include <memory>

// A name outside any project, acted on by its name.
class zlOutsidePath
{
  public:
    explicit zlOutsidePath(const QString& path) : m_path(path) {}
    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

// What a writer, reader or remover acts on: a file of a project, reached through its folder, or an
// outside path, reached by its name.
class zlFileTarget
{
  public:
    zlFileTarget(const zlProjectFile& file) : m_path(file.path()), m_folder(file.folder()) {}
    zlFileTarget(const zlOutsidePath& path) : m_path(path.path()) {}
    // The absolute name of a project's file, or the outside path as given.
    const QString& path() const { return m_path; }
    // The project's folder the file is reached through; null for an outside path.
    const std::shared_ptr<zlProjectFolder>& folder() const { return m_folder; }

  private:
    QString m_path;
    std::shared_ptr<zlProjectFolder> m_folder;
};
