// A small file system of its own for a test body, to see writers meet a full disk: a tmpfs
// mounted over a folder in a forked child, in a mount namespace of the child alone.
#pragma once

#include <QString>

#include <functional>

// The exit status of a child with no small disk to give (no tmpfs can be mounted here).
constexpr int zlNoSmallDisk = 125;

// Runs the body in a forked child, where the folder is a fresh tmpfs of the given size; the
// result is the body's return value, or zlNoSmallDisk. Nothing the body does reaches the parent.
int zlOnSmallDisk(const QString& folder, int kilobytes, const std::function<int()>& body);
// Fills the folder's file system with one file of that name until no byte more fits; false
// when it ends for another reason.
bool zlFillDisk(const QString& fileName);
