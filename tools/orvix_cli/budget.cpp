#include "budget.h"

#include <windows.h>

namespace cli {

std::uint64_t Budget::OfThisProcess() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status))
    status.ullTotalVirtual = status.ullTotalPhys = std::uint64_t{2} << 30;
  // An x64 process has terabytes of address space: there the machine's memory is the bound.
  std::uint64_t room = status.ullTotalVirtual;
  if (sizeof(void*) == 8 && status.ullTotalPhys < room) room = status.ullTotalPhys;
  return room / 8 * 3;
}

Budget::Held::Held(Budget& budget, std::uint64_t need) : budget_(budget), need_(need) {
  std::unique_lock lock(budget_.mutex_);
  const std::uint64_t ticket = budget_.asked_++;
  budget_.changed_.wait(lock, [&] {
    return ticket == budget_.served_ &&
           (budget_.held_ == 0 || budget_.held_ + need_ <= budget_.total_);
  });
  budget_.held_ += need_;
  ++budget_.served_;
  budget_.changed_.notify_all();  // the next in line may fit too
}

Budget::Held::~Held() {
  std::lock_guard lock(budget_.mutex_);
  budget_.held_ -= need_;
  budget_.changed_.notify_all();
}

}  // namespace cli
