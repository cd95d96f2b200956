// This user's progress folder natively: the base-directory rules' state folder.
#include <cstdlib>

#include "pack/pack_progress.h"

std::string UserProgressFolder() { return ProgressFolderPosix(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }
