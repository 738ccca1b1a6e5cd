// A test body run as a user who is not root: a forked child that takes user and group ids of no
// account, so that permissions count as they do for the program's users.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include <sys/types.h>

// The exit status of a child that could not take the ids (the test is not run as root).
constexpr int zlNoOtherUser = 124;

// Ids of no account on a test machine: the owner of shared files, the user who saves them, the
// group they share and the saver's own group.
constexpr uid_t zlTEST_OWNER = 4242;
constexpr uid_t zlTEST_SAVER = 4244;
constexpr gid_t zlTEST_SHARED_GROUP = 4343;
constexpr gid_t zlTEST_SAVER_GROUP = 4245;

// Runs the body in a forked child with the user id, the group id and the further groups given;
// the result is the body's return value, or zlNoOtherUser. Nothing the body does to the process
// reaches the parent.
int zlAsOtherUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body);
// zlAsOtherUser for the saver, a member of the shared group.
int zlAsSaver(const std::function<int()>& body);
// Gives the file or folder that owner, group and permission bits (-1 keeps an id as it is);
// false when the process may not.
bool zlSetAttributes(const QString& fileName, uid_t owner, gid_t group, mode_t bits);
