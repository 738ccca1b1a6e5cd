// The tree widgets of the workspace dock: the common base and the trees with behaviour of their
// own (initial-gap reordering and paste, the fastener tree's pressed button, the stage menu),
// and the stage rename dialog.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QPersistentModelIndex>
#include <QTreeWidget>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMenu;
class zlNetScene;
class zlWinWork;

// The MIME format of a master point dragged in the initial-gap tree.
extern const char* const zlInitGapMimeType;
// The drag payload of master point j of point set i: two big-endian 32-bit integers.
QByteArray zlInitGapDragPayload(int set, int master);
// A pasted or typed number: the default locale first, then the C locale; false beyond the float
// range or for no number.
bool zlTreeTextToFloat(const QString& text, float& value);

class zlWinTree;

// Keeps a tree's expansion across a rebuild: adds which items are expanded when created to what
// the tree remembers and, when it ends, expands or collapses again every item of the rebuilt tree
// found under a remembered path (types and texts from the top). An item that an edit removed and
// a later one brings back (a fastener group emptied and filled again) gets its state back; items
// never seen keep what the builder gave them.
class zlTreeExpansionScope
{
  public:
    explicit zlTreeExpansionScope(zlWinTree* tree);
    ~zlTreeExpansionScope();
    zlTreeExpansionScope(const zlTreeExpansionScope&) = delete;
    zlTreeExpansionScope& operator=(const zlTreeExpansionScope&) = delete;

  private:
    zlWinTree* m_tree;
};

class zlWinTree : public QTreeWidget
{
    Q_OBJECT
  public:
    zlWinTree();
    ~zlWinTree() override;

    // Deletes every top-level item with its children.
    void deleteAllItems();
    // Forgets the expansion of items no longer in the tree (a closed project's).
    void forgetExpansion() { m_expanded.clear(); }
    // The dock whose scene and builders the tree's own commands use.
    void setWork(zlWinWork* work) { m_work = work; }

  protected:
    // A right click never opens a parent widget's menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The toolkit reports clicks of the left button only: a right or middle release over the
    // pressed item is reported as a click too.
    void mouseReleaseEvent(QMouseEvent* event) override;
    zlNetScene* scene() const;

    zlWinWork* m_work = nullptr;

  private:
    friend class zlTreeExpansionScope;
    // The item of the last right or middle press; it goes invalid when the item is deleted.
    QPersistentModelIndex m_otherPress;
    QHash<QString, bool> m_expanded; // path -> expanded, for items with children, as last seen
};

class zlWinTreeGeometry : public zlWinTree
{
    Q_OBJECT
};

class zlWinTreeInitGap : public zlWinTree
{
    Q_OBJECT
  public:
    // (point set, master position) of the master point item under a viewport point; (-1, -1)
    // when none.
    QPair<int, int> findMasterItemAt(const QPoint& position) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Ctrl+V pastes clipboard lines onto the selected point and its following siblings; no other
    // key does anything.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class zlWinTreeHole : public zlWinTree
{
    Q_OBJECT
};

class zlWinTreeFFE : public zlWinTree
{
    Q_OBJECT
  public:
    Qt::MouseButton m_pressedButton = Qt::NoButton;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class zlWinTreeClump : public zlWinTree
{
    Q_OBJECT
};

class zlWinTreeProbe : public zlWinTree
{
    Q_OBJECT
};

class zlWinTreeMonitor : public zlWinTree
{
    Q_OBJECT
};

class zlWinTreeBestFit : public zlWinTree
{
    Q_OBJECT
};

class zlWinTreeOperation : public zlWinTree
{
    Q_OBJECT
  public:
    zlWinTreeOperation();
    ~zlWinTreeOperation() override;

    // The stage whose top item's rectangle holds the viewport point; -1 when none.
    int findStageRowAt(const QPoint& position) const;
    QMenu* menu() const { return m_menu; }

    QMenu* m_menu = nullptr;
    int m_stageRow = -1;

  public slots:
    void onActionCopyStage();
    void onActionRenameStage();
    void onActionDeleteStage();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The rename dialog's form: a label and the new name's line edit on one row, OK and Cancel below.
class Ui_Stage_Rename
{
  public:
    void setupUi(QDialog* dialog);

    QLabel* label_5 = nullptr;
    QLineEdit* m_name = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class zlRenameStage : public QDialog, public Ui_Stage_Rename
{
    Q_OBJECT
  public:
    zlRenameStage(QWidget* parent, zlWinWork* work, int stageIndex);

    QString m_newName;
    int m_stageIndex = -1;

  public slots:
    // OK, or Return in the line edit: the stage takes the text as its name; an empty text closes
    // the dialog and leaves the name.
    void onNewName();

  private:
    zlWinWork* m_work;
};
