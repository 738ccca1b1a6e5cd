// Gravity loads of the parts in a calculation net: the records a net keeps, the gravity matrix
// files (one part in one net) and the gravity list files that name them for all nets.
#pragma once

#include "foundation/outside_path.h"
#include "foundation/v3d.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The gravity load of one node.
struct zlGravityNodeForces {
    int32_t count = 0;      // number of values
    int32_t nodeNumber = 0; // the node's id plus 1
    QVector<float> values;  // load components of the node, one per degree of freedom
};

// The gravity loads of one part in one net, from one gravity matrix file.
struct zlGravityMatrix {
    int32_t partIndex = -1;
    bool is3D = false;                  // only entries whose flag equals the scene's 3D flag are used
    QVector<zlGravityNodeForces> nodes; // in file order
    // Position of the first entry of each node number; filled by indexNodes when the file is read.
    QHash<int32_t, int> nodePositions;

    void indexNodes();
    // The first entry of the node number, or null: through nodePositions once it is filled (the
    // entries are not changed after that), else by a scan of the entries.
    const zlGravityNodeForces* find(int32_t nodeNumber) const;
};

// The part a gravity matrix file belongs to: the text after the last "GravMatr" up to the first
// "_" behind it, or up to the name's last four characters (".bnr"); empty without "GravMatr".
QString zlGravityPartName(const QString& fileName);

// Reads the gravity matrix files list[first] .. list[end - 1] into matrices, which is emptied
// first; partIndexOf gives the part index of a part name, -1 for none. 0, or 1 at the first
// file past the list, without ".bnr", not readable, shorter than its counts, or named for no
// part (after a warning box); matrices read before a failure stay. A file of the project's folder
// is reached through the folder held, an outside path (a file of no project) by its name.
int zlReadGravityMatrixFiles(const std::vector<zlInputTarget>& list, int first, int end,
                             const std::function<int(const QString&)>& partIndexOf,
                             QVector<zlGravityMatrix>& matrices);

// What loading a gravity list needs of the open project: the number of nets, the number of
// movable parts, and the reader that gives net i its gravity matrix files (0 or 1), named as the
// list names them (beside the list): the reader reaches them as the list's reader does.
struct zlGravityTarget {
    int netCount = 0;
    int movablePartCount = 0;
    std::function<int(int net, const QStringList& files)> readNet;
};

// Reads a gravity list, hands every net it names its files and returns the direction scaled by
// the magnitude; (0, 0, 0) on any failure, with a line in the program log for all but an
// unreadable list and a short "Direction", and the list or matrix file refused registered with
// why (its line and field where it has them; zlErrorReason). A list of the project's folder is
// reached through the folder held, an outside path by its name.
zlV3d zlLoadGravityList(const zlInputTarget& list, const zlGravityTarget& target);
