#pragma once
// A real disk that ignores case, as the USB sticks people carry do: a small exFAT image on a
// loop device, mounted with the FUSE driver (exfatprogs and exfat-fuse, which scripts/setup
// installs). Made for one test and gone with it; a failure to make it fails the test.
#include <filesystem>
#include <string>

class CaseFoldingDisk {
  public:
    CaseFoldingDisk();
    ~CaseFoldingDisk();
    CaseFoldingDisk(const CaseFoldingDisk&) = delete;
    CaseFoldingDisk& operator=(const CaseFoldingDisk&) = delete;

    // The mounted disk's top folder.
    const std::filesystem::path& Path() const { return mounted_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path mounted_;
    std::string loop_;
};
