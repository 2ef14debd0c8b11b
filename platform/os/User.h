// The user the program runs as: the ids that name its private folders and sessions, and
// whether it has the rights of the superuser.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vix::os {

// The effective user id (the one that owns what the program makes).
uid_t userId();
// The real user id (the one who started the program).
uid_t realUserId();
// The program runs with the superuser's rights (effective id 0).
bool isSuperUser();
// What the password database holds for a user id; empty when it has no entry for it.
struct PasswordEntry {
  std::string name;
  std::string home;
};
std::optional<PasswordEntry> passwordEntry(uid_t pUser);
// The home folder that the password database gives the effective user (as GLib's
// g_get_home_dir falls back to), or empty when it names none or only a relative one.
std::string passwordHome();

}  // namespace vix::os
