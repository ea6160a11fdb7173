// Host queues: records of a fixed size, in the order they were added.
#include <vector>

#include "hostrt.h"

namespace host {

namespace {
std::vector<char>& Entries(void* p) { return *static_cast<std::vector<char>*>(p); }
}  // namespace

QueueBase::QueueBase(std::size_t recordSize)
    : size_(recordSize), entries_(new std::vector<char>) {}

QueueBase::~QueueBase() { delete static_cast<std::vector<char>*>(entries_); }

void QueueBase::AddRecord(const void* record) {
  const char* r = static_cast<const char*>(record);
  Entries(entries_).insert(Entries(entries_).end(), r, r + size_);
}

void QueueBase::FreeAll() { Entries(entries_).clear(); }

std::size_t QueueBase::Records() const { return size_ ? Entries(entries_).size() / size_ : 0; }

void QueueBase::GetRecord(std::size_t index, void* record) const {
  if (index < Records()) std::memcpy(record, Entries(entries_).data() + index * size_, size_);
}

}  // namespace host
