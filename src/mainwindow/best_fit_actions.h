// The best-fit route to initial gaps from the main window: a pattern and its measurements
// combined into a ".bfg" gap file, measurements filled from the measuring tool's side files into
// a ".bfm" file named after the project, and the reset of the initial gaps from a ".bfg" file.
// Boxes and file dialogs go through the current host.
#pragma once

#include <QString>

#include <functional>

class zlNetScene;

// The gap file of a measurement file: the last lower-case "m" of its file name replaced by "g"
// ("data.bfm" gives "data.bfg"); a name without one stays as it is, and the writer then appends
// ".bfg" so that the measurements are never overwritten.
QString zlBestFitGapName(const QString& measurementPath);
// The pattern of a measurement file: its name up to its last "_", then ".bfp".
QString zlBestFitPatternName(const QString& measurementPath);
// The measurement file written for a project: the project path without its extension (in any
// case), "_lower" or "_upper" by whether the source name holds "lower", then "_left.bfm" or
// "_right.bfm" by whether it holds "_left".
QString zlBestFitOutputName(const QString& projectFilePath, const QString& sourcePath);

// Reads a pattern and then measurements chosen in dialogs and writes their gap file; the tree
// rebuild runs after a write attempt.
void zlReadBestFitPatternByDialog(zlNetScene& scene, const QString& projectFolder,
                                  const std::function<void()>& rebuildTree);
// Fills a measurement file from "bfLeftRight.cwb" and "bfLeftRight.owb" beside the pattern and
// writes its gap file.
void zlFillBestFitDataByDialog(zlNetScene& scene, const std::function<void()>& rebuildTree);
// Resets the initial gaps from a chosen ".bfg" file; true when they were reset.
bool zlResetGapWithBestFitByDialog(zlNetScene& scene, const QString& projectFolder,
                                   const std::function<void()>& rebuildTree);
