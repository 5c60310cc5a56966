/*
 * Counts rows per filter class as they are recorded, and turns a page offset into a nearby start
 * plus a short rest to skip.
 */
#include "sqlite_diff/page_checkpoints.h"

namespace zt::sqlite {

void PageCheckpoints::Track::note(std::int64_t seq) {
  if (rows % kInterval == 0) blockStarts.push_back(seq);
  ++rows;
}

void PageCheckpoints::noteRow(std::string_view status, std::int64_t seq) {
  tracks[static_cast<int>(PageFilter::All)].note(seq);
  // A status other than the three below counts as Same, which keeps the row out of Diff.
  PageFilter own = PageFilter::Same;
  if (status == "changed") own = PageFilter::Changed;
  else if (status == "leftOnly") own = PageFilter::LeftOnly;
  else if (status == "rightOnly") own = PageFilter::RightOnly;
  if (own != PageFilter::Same) tracks[static_cast<int>(PageFilter::Diff)].note(seq);
  tracks[static_cast<int>(own)].note(seq);
}

PageCheckpoints::Start PageCheckpoints::startFor(PageFilter filter, std::int64_t offset) const {
  const Track& track = tracks[static_cast<int>(filter)];
  if (offset <= 0 || track.blockStarts.empty()) return Start{1, offset < 0 ? 0 : offset};
  std::uint64_t block = static_cast<std::uint64_t>(offset) / kInterval;
  // Offset 1300 gives block 2 and 276 rows to skip. With 600 rows recorded, offset 5000 is held to
  // block 1 and leaves 4488 to skip, more than remain.
  if (block >= track.blockStarts.size()) block = track.blockStarts.size() - 1;
  return Start{track.blockStarts[block], offset - static_cast<std::int64_t>(block * kInterval)};
}

}  // namespace zt::sqlite
