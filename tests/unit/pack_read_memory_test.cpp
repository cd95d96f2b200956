// Reading a pack allocates at most a fixed multiple of the file's size,
// whatever counts and lengths it declares. This program replaces the global
// allocation functions to measure the peak of live bytes during a read.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "pack/pack_format.h"
#include "support/pack_bytes.h"

namespace {

std::size_t g_live = 0;
std::size_t g_peak = 0;

// Each block carries its size in front, so frees can be counted too.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  g_live += size;
  if (g_live > g_peak) g_peak = g_live;
  return block + kHeader;
}

void Free(void* p) {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  g_live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace {

// A read keeps the file's bytes (once) and, for every entry, its place (16
// bytes) and at most four slots of the look-up index (16 bytes); the
// smallest entry takes 5 bytes of file, so at most 1 + 32 / 5 bytes per byte.
// The fixed part is the two maps' own storage.
constexpr std::size_t kBytesPerFileByte = 8;
constexpr std::size_t kFixedOverhead = 2048;

struct MemoryCase {
  const char* name;
  Bytes file;
};

Bytes WithZeros(const char* layout, std::size_t zeros) {
  Bytes file = PackBytes(layout);
  file.resize(file.size() + zeros, 0);
  return file;
}

Bytes RealisticPack(int pairs) {
  Bytes file = PackBytes("01 00  01 00  00 00 00  01 00 01 00 01 00 01 00  04 'true' 06 'inRunA'  00 00");
  file[file.size() - 2] = static_cast<unsigned char>(pairs & 0xFF);
  file[file.size() - 1] = static_cast<unsigned char>(pairs >> 8);
  file.push_back(static_cast<unsigned char>(pairs & 0xFF));
  file.push_back(static_cast<unsigned char>(pairs >> 8));
  for (int k = 1; k <= pairs; ++k) {
    file.push_back(static_cast<unsigned char>(k & 0xFF));
    file.push_back(static_cast<unsigned char>(k >> 8));
    for (int text = 0; text < 3; ++text) {
      file.push_back(40);
      file.insert(file.end(), 40, static_cast<unsigned char>('a' + text));
    }
  }
  return file;
}

TEST(PackReadMemory, StaysWithinAMultipleOfTheFileSize) {
  const MemoryCase cases[] = {
      {"header map of 4 billion zero entries", WithZeros("FF FF FF FF FF FF", 4096)},
      {"pair map of 4 billion zero entries", WithZeros("00 00 FF FF FF FF FF FF", 4096)},
      {"pair map of 65534 entries, one there", WithZeros("00 00 FE FF 01 00 00 00", 1)},
      {"a string of 4 GiB - 1", WithZeros("01 00 01 00 FF FF FF FF FF FF FF", 100)},
      {"a string of 65533", WithZeros("01 00 01 00 FF FD FF", 100)},
      {"a wide string of 4 GiB - 1 units", WithZeros("01 00 01 00 FF FE FF FF FF FF FF FF FF FF", 100)},
      {"a wide string of 2 GiB units", WithZeros("01 00 01 00 FF FE FF FF FF FF 00 00 00 80", 100)},
      {"an image name of 4 GiB - 1", WithZeros("00 00 01 00 01 00 FF FF FF FF FF FF FF", 100)},
      {"a realistic pack", RealisticPack(1000)},
      {"two empty maps", PackBytes("00 00 00 00")},
  };
  for (const MemoryCase& c : cases) {
    PackMap<PackHeader> headers;
    PackMap<PackPair> pairs;
    g_live = g_peak = 0;
    ReadPackMaps(c.file, headers, pairs);
    EXPECT_LE(g_peak, kBytesPerFileByte * c.file.size() + kFixedOverhead)
        << c.name << ": " << g_peak << " bytes for a file of " << c.file.size();
  }
}

}  // namespace
