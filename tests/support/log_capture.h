// The program log written into a folder for the life of a test object, and read back.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Starts the program log in a temporary folder of its own, or in the folder given, and forgets
// the log's file when it goes, so that no later test writes into it.
class zlLogCapture
{
  public:
    zlLogCapture();
    explicit zlLogCapture(const QString& folder);
    ~zlLogCapture();
    zlLogCapture(const zlLogCapture&) = delete;
    zlLogCapture& operator=(const zlLogCapture&) = delete;

    // The log's text so far (Latin-1); empty while nothing was written.
    QString text() const;
    // Its lines without their CR LF ends; empty lines are dropped.
    QStringList lines() const;
    // Removes the log's file, so that the text starts afresh; the log goes on under its name.
    void clear() const;

  private:
    QTemporaryDir m_dir;
};
