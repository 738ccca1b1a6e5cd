// Which complex nodes the statistics over gap samples count: every one while the scene's
// selection is off, else those whose own index is selected.
#pragma once

#include <QVector>

#include <vector>

class zlNetScene;
struct zlComplexNode;

class zlSelectionFilter
{
  public:
    // Takes the scene's selection as it is now: one flag per own index, so that a test is a
    // lookup and not a scan of the selection list.
    explicit zlSelectionFilter(const zlNetScene& scene);

    bool takes(const zlComplexNode& record) const;
    bool takes(int ownIndex) const;

    // The same answer by a scan of the list, for comparison.
    static bool takesLiteral(const zlNetScene& scene, int ownIndex);

  private:
    bool m_on = false;
    std::vector<char> m_selected; // per position of the scene's list
    QVector<int> m_outside;       // selected numbers outside the list
};
