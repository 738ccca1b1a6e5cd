// The finite-element model of a bulk-data deck and its load: the deck's files (plain or
// compressed) through the reader and its renumbering, then nodes, materials, property groups,
// elements, coordinate systems, connectors, constraints and scalar points from the records.
#pragma once

#include "fem/bdf_reader.h"
#include "fem/coord_system.h"
#include "fem/fem_connector.h"
#include "fem/fem_element.h"
#include "fem/fem_group.h"
#include "fem/fem_material.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class zlBdfLoadSink;
class zlInputTarget;

// One (point, component, value) triple of an SPC card; the point id as read.
struct zlBdfSpcEntry {
    int32_t point = 0;
    int32_t component = 0;
    float value = 0.0f;
};

// Scalar points and single-point constraints.
struct zlBdfConstraints {
    int32_t firstScalarPoint = 0; // internal id of the first scalar point, 0 when none
    int32_t lastScalarPoint = 0;  // first + count - 1 for more than one scalar point, else 0
    std::vector<int32_t> spc1ScalarIds;
    std::vector<zlBdfSpcEntry> spcEntries;
};

class zlBdfModel : public QObject
{
    Q_OBJECT

  public:
    // The sink receives the progress and log texts of the load; null sends nothing.
    explicit zlBdfModel(zlBdfLoadSink* sink = nullptr, QObject* parent = nullptr);
    ~zlBdfModel() override;

    // Deletes every object and the reader.
    void clear();
    // Loads the file and the files it includes; a name containing ".qz" is a compressed file.
    // False at the first failure, whose reason is the reader's error text; what was built up
    // to it (the failing object included) stays. A model is loaded once. The files it includes
    // are reached as the deck is: through the project's folder where they lie in it.
    bool load(const zlInputTarget& deck);

    zlBdfLoadSink* sink;
    // Node k has internal id k + 1; nodes are in ascending GRID id order.
    std::vector<zlBdfNode> nodes;
    std::vector<std::unique_ptr<zlFemElement>> elements;
    std::vector<std::unique_ptr<zlFemConnector>> connectors; // RBE1, RBE2, RBE3
    // PSOLID, PSHELL, PROD, PBAR, PBEAM, PFAST, PBUSH groups in that order: a property
    // reference p of a card is group p - 1.
    std::vector<std::unique_ptr<zlFemGroup>> groups;
    std::vector<std::unique_ptr<zlFemMaterial>> materials;
    std::vector<std::unique_ptr<zlCoordSystem>> coordSystems;
    std::unique_ptr<zlBdfConstraints> constraints; // null until a record needs it
    std::vector<std::unique_ptr<zlFemConnectorMPC>> mpcConnectors;
    int32_t nodeCount = 0; // set by a successful load
    // The file of the last load that could not be read and why ("it is a pipe, not a regular
    // file"); both empty when every file was read.
    QString unreadFile;
    QString unreadReason;
    // The reader of the last load: its GRID id table gives the card id of a node
    // (entry internal id - 1), and its file list the files read.
    std::unique_ptr<zlBdfReader> reader;

  signals:
    void changed();

  protected:
    bool readFiles(const zlInputTarget& deck);
    bool buildNodes();
    bool buildMaterials();
    bool buildGroups();
    bool buildElements();
    bool buildCoordSystems();
    bool buildRecords();
    bool buildScalarPoints();
    bool applySpc1(const zlBdfElementAbstract& card);
    bool applySpc(const zlBdfElementAbstract& card);
    bool isNewMaterialId(int id) const;
    bool isNewSystemId(int id) const;
    bool hasDistinctSystemIds() const;

  private:
    // Sets the error text, sends the stop signal and answers false.
    bool failStep(const QString& errorText);
    void sendStart();
    void sendPercent(size_t index, size_t count);
    void sendStop();
    void sendLog(const QString& text, int kind);
    // The step's start line: the text and the time stamp, kind 1.
    void sendStartLine(const char* text);
    zlBdfConstraints& ensureConstraints();

    // The ids of the materials and systems in the model, so that telling a new id costs no
    // walk over the model.
    QSet<int> m_materialIds;
    QSet<int> m_systemIds;
};
