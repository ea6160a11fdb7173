// The memory a batch's workers share. A 32-bit process holds a few large pictures at once, not
// one per processor: each file reserves what its conversion will hold before it decodes, and
// waits while the others' reservations leave no room for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace cli {

class Budget {
 public:
  explicit Budget(std::uint64_t bytes) : total_(bytes) {}
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

  // The bytes of pictures this process holds at once with room to spare: a share of its address
  // space. Measured here in a large-address-aware process of 4 GB: six 8000 x 6000 JPEGs
  // resized at once (336 MB each, 2.0 GB) always converted, seven (2.35 GB) not always, so
  // three quarters of those six: 3/8 of the address space, 1.5 GB of 4 GB. On x64, 3/8 of the
  // address space or of the machine's memory, whichever is smaller.
  static std::uint64_t OfThisProcess();

  std::uint64_t total() const { return total_; }

  // A reservation, released with its end. It waits, in the order the reservations were asked
  // for, until need fits beside what the others hold, or until no other holds any (so that a
  // need larger than the whole budget is met alone). Alone: need at least total() waits for
  // every other reservation to end and keeps the next ones waiting.
  class Held {
   public:
    Held(Budget& budget, std::uint64_t need);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    Budget& budget_;
    std::uint64_t need_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint64_t total_;
  std::uint64_t held_ = 0, asked_ = 0, served_ = 0;
};

}  // namespace cli
