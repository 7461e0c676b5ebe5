// One session an install: a second `nelvo run` on the same install must not
// boot the shell under the first one's feet.
#pragma once

#include <filesystem>

namespace startup {

// Takes the lock of the install on root (drive C:) for the rest of this
// process; a lock held elsewhere gives false at once. The lock is a file
// only this user can open ($XDG_RUNTIME_DIR/nelvo, else ~/.cache/nelvo), so
// another user who can read the install cannot hold it. The folder root is
// made when missing; nothing in it is touched.
bool LockInstall(const std::filesystem::path& root);

}  // namespace startup
