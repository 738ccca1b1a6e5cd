// The factor files of problems moved out of the way while a solve that must not read them runs,
// and put back when the guard ends.
#pragma once

#include <QStringList>

#include <initializer_list>

class zlQuadraticProblem;

class zlFactorFilesAway
{
  public:
    // Waits for each problem's factor files and moves those that exist (each once) aside.
    explicit zlFactorFilesAway(std::initializer_list<zlQuadraticProblem*> problems);
    ~zlFactorFilesAway();
    zlFactorFilesAway(const zlFactorFilesAway&) = delete;
    zlFactorFilesAway& operator=(const zlFactorFilesAway&) = delete;

    // True when at least one file was there and every one was moved.
    bool moved() const { return m_moved; }
    // True while none of the moved files is back under its own name.
    bool stillAway() const;
    // Puts the files back now; false when one could not be.
    bool restore();

  private:
    QStringList m_files;
    bool m_moved = false;
};
