// Host queues: records of a fixed size, in the order they were added.
#include <vector>

#include "internal.h"

namespace host {

namespace {
std::vector<char>& Entries(void* p) { return *static_cast<std::vector<char>*>(p); }
}  // namespace

// Without memory for its list the queue stays empty: every addition fails, nothing throws.
QueueBase::QueueBase(std::size_t recordSize)
    : size_(recordSize), entries_(new (std::nothrow) std::vector<char>) {}

QueueBase::~QueueBase() { delete static_cast<std::vector<char>*>(entries_); }

void QueueBase::AddRecord(const void* record) try {
  if (!entries_) return SetError(8);
  const char* r = static_cast<const char*>(record);
  Entries(entries_).insert(Entries(entries_).end(), r, r + size_);
} catch (...) {
  Failed();
}

void QueueBase::FreeAll() {
  if (entries_) Entries(entries_).clear();
}

std::size_t QueueBase::Records() const {
  return size_ && entries_ ? Entries(entries_).size() / size_ : 0;
}

void QueueBase::GetRecord(std::size_t index, void* record) const {
  if (index < Records()) std::memcpy(record, Entries(entries_).data() + index * size_, size_);
}

}  // namespace host
