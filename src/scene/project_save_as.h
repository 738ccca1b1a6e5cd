// What only a Save As does: the copy's own folders made, the project's inputs and part models
// copied into the copy's folder, what a failed save takes back of them, and what the user hears.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class zlNetScene;
class zlProjectFolder;

// How a step of a save fails: the save takes back what it did and reports the failing file, the
// line of the report and why (empty: the failure noted for the file); it answers false.
using zlSaveFail = std::function<bool(const QString& name, const QString& text, const QString& reason)>;

// The copy a Save As makes of the scene's project, for the one save that holds it.
class zlSaveAsCopy
{
  public:
    // path: the copy's project file; folder: its folder as the path names it ("…/"); held: that
    // folder, held by the save (null where it could not be opened).
    zlSaveAsCopy(zlNetScene& scene, const QString& path, const QString& folder,
                 std::shared_ptr<zlProjectFolder> held);
    ~zlSaveAsCopy();
    zlSaveAsCopy(const zlSaveAsCopy&) = delete;
    zlSaveAsCopy& operator=(const zlSaveAsCopy&) = delete;

    // Makes the copy's own folders and copies the inputs and part models into its folder; what it
    // made stays until takeBack(). A step that fails answers through fail, while the project's
    // inputs are still held as one state.
    // A wait for a save of the project that holds its folder, given up, goes to waitGivenUp with
    // the words of whom it waited for.
    bool copy(const zlSaveFail& fail, const std::function<bool(const QString& gaveUp)>& waitGivenUp);
    // Whether none of the targets is an input of the project, nor a copy of one that the copy's
    // project names: a Save As writes over none; the first that is one fails.
    bool writesOverNoInput(const QStringList& targets, const zlSaveFail& fail) const;
    // A failed save takes back the copies it made (files that were there stay) and the copy's own
    // folders.
    void takeBack();
    // A done save: the copy shares the caches, the user hears what was moved aside, and the parts
    // name their copies.
    void finish();
    // The copies made of inputs from outside the project's folder: (the input as named, its copy).
    const QList<QPair<QString, QString>>& outsideCopies() const { return m_outsideCopies; }
    // The inputs the project opens without that were missing, as the project names them: none copied.
    const QStringList& missingLeftOut() const { return m_missing; }

    // One file of the copy (its source, and where the copy goes).
    struct CopyItem;

  private:
    class OwnFolders;

    zlNetScene& m_scene;
    const QString m_path;
    const QString m_folder;
    const std::shared_ptr<zlProjectFolder> m_held;
    QStringList m_copied; // the copies: targets not there before
    std::unique_ptr<OwnFolders> m_ownFolders;
    // What the copy is made of, planned once: listed, checked and copied as one.
    const std::vector<CopyItem> m_plan;
    QList<QPair<QString, QString>> m_outsideCopies; // (source, copy) of inputs from outside the folder
    QStringList m_missing;                          // optional inputs missing, left out
};
