#pragma once
// A small tmpfs mounted on a fresh folder, for what a full disk does to a
// write. Mounting needs root (or a namespace that allows it); ok() is false
// when the mount was not permitted, and the test skips.
#include <sys/mount.h>

#include <string>

#include "support/temp_dir.h"

class SmallDisk {
 public:
  explicit SmallDisk(const char* size) {
    std::string options = std::string("size=") + size + ",mode=0777";
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return mounted_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  bool mounted_ = false;
};
