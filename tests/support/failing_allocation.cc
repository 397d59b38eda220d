#include "failing_allocation.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <new>

namespace kestrix {
namespace {

// Allocations left before they fail; below 0 when none is made to fail.
long allocations_left = -1;
bool refused = false;
// Only the one allocation fails: those after it succeed again.
bool refusing_one = false;

void* Allocate(std::size_t size) {
  if (allocations_left == 0) {
    refused = true;
    if (refusing_one) allocations_left = -1;
    throw std::bad_alloc();
  }
  if (allocations_left > 0) --allocations_left;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

FailingAllocation::FailingAllocation(long succeeding) {
  refused = false;
  allocations_left = succeeding;
}

FailingAllocation::~FailingAllocation() { allocations_left = -1; }

bool FailingAllocation::Refused() const { return refused; }

OneFailingAllocation::OneFailingAllocation(long succeeding) {
  refused = false;
  refusing_one = true;
  allocations_left = succeeding;
}

OneFailingAllocation::~OneFailingAllocation() {
  allocations_left = -1;
  refusing_one = false;
}

bool OneFailingAllocation::Refused() const { return refused; }

#ifndef _WIN32
int NextDescriptor() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}
#endif

}  // namespace kestrix

// Every form of operator new and delete that does not ask for an
// alignment, so each allocation and its release meet in malloc and free.
void* operator new(std::size_t size) { return kestrix::Allocate(size); }
void* operator new[](std::size_t size) { return kestrix::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return kestrix::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return kestrix::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
