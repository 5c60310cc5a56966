// Where every 512th row of each page filter starts in the diff store, so that a page at
// any offset seeks by seq instead of stepping over all earlier rows (OFFSET is linear).
// Part of the comparison state; filled during the merge, read by table.page.
// Costs 8 bytes per 512 rows and filter class; no failure modes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zt::sqlite {

enum class PageFilter { All, Diff, Changed, LeftOnly, RightOnly, Same };

class PageCheckpoints {
 public:
  static constexpr std::uint64_t kInterval = 512;

  // Called for every recorded row, in seq order.
  void noteRow(std::string_view status, std::int64_t seq);

  // For a page at `offset` of `filter`: the seq the page query may start from (rows
  // before it cannot be on the page) and the rows still to skip from there.
  struct Start {
    std::int64_t firstSeq = 1;
    std::int64_t remainingOffset = 0;
  };
  Start startFor(PageFilter filter, std::int64_t offset) const;

 private:
  struct Track {
    std::uint64_t rows = 0;
    std::vector<std::int64_t> blockStarts;  // seq of rows 0, 512, 1024, ... of this class
    void note(std::int64_t seq);
  };
  std::array<Track, 6> tracks;  // indexed by PageFilter
};

}  // namespace zt::sqlite
