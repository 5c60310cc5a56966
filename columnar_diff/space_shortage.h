// DuckDB's failures for want of memory or of room in its temporary folder, told to the user
// as such. Beyond its memory limit DuckDB writes blocks to the temporary folder; it fails
// with "Out of Memory Error" when neither has room (its cap on the folder is most of the
// free disk) and with an IO error when the disk fills up under it or a file-size limit
// stops a write. Pure functions.
#pragma once

#include <string>

namespace zt::columnar {

// True when DuckDB's message `error` says memory or temporary disk space ran out.
bool isSpaceShortage(const std::string& error);

// For such a failure, "Not enough memory or temporary disk space to <action>: <detail>",
// the detail being the first line of DuckDB's message without its error kind (the lines
// after it suggest settings the user cannot reach); any other message comes back unchanged.
std::string explainSpaceShortage(const std::string& action, const std::string& error);

}  // namespace zt::columnar
