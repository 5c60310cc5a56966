// writeSavedFile: writes page-made bytes (base64) to a file the user chose in this
// process's own save dialog, replacing it in one step. The check runs where the message
// arrives; the write blocks on the disk, so the host runs it on the request worker.
// Failures are error replies ("INVALID_PARAMS", "PATH_REFUSED", "WRITE_FAILED").
#pragma once

#include <string>
#include <variant>

#include "protocol/parameter_reader.h"
#include "protocol/protocol.h"
#include "host/dialog_choices.h"

namespace zt::app {

struct SavedFileWrite {
  Json id;
  std::string path;
  std::string dataBase64;
};

// The write a request asks for, or the error reply when its "path" or "dataBase64" is not
// a string ("INVALID_PARAMS", the reader's fault) or the path was not chosen in a save
// dialog of `choices`.
std::variant<SavedFileWrite, Json> savedFileWriteOf(ParameterReader& parameters, const Json& id,
                                                    const DialogChoices& choices);

// Decodes and writes; {"type":"savedFileWritten","id","path","size"} with the number of
// bytes written, or "WRITE_FAILED" with the system's reason (the old file then unchanged).
Json writeSavedFile(const SavedFileWrite& write);

}  // namespace zt::app
