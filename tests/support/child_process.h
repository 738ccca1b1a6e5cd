// A test body run in a forked child, so that what it does to the process (ids, mounts, a scene
// opened fresh, an end by _exit) stays out of the test.
#pragma once

#include <functional>

// Runs the body in a forked child; its return value (or the status it ended with), 128 plus the
// signal when a signal ended it, -1 when no child could be made.
int zlRunInChild(const std::function<int()>& body);

// One byte through a pipe between a test and its children, retried when interrupted: the byte
// read, 0 once every writing end is closed.
char zlReadByte(int fd);
void zlWriteByte(int fd, char c);
