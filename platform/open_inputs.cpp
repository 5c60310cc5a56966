/*
 * A process-wide table of callbacks, each able to say whether a file identity is one of its
 * inputs. InputRegistration adds an entry and erases it by key when destroyed, and a move passes
 * the key on. refusalToOverwriteInput turns the path into an identity once and asks the callbacks
 * in turn.
 */
#include "platform/open_inputs.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zt::platform {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<unsigned long long, InputNamer> namers;  // guarded by mutex
  unsigned long long nextKey = 1;                   // guarded by mutex
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

InputRegistration::InputRegistration(InputNamer namer) {
  Registry& all = registry();
  std::lock_guard<std::mutex> lock(all.mutex);
  // Keys start at 1 and grow, which keeps 0 free to mean no registration.
  key = all.nextKey++;
  all.namers.emplace(key, std::move(namer));
}

InputRegistration::~InputRegistration() {
  if (key == 0) return;
  Registry& all = registry();
  std::lock_guard<std::mutex> lock(all.mutex);
  all.namers.erase(key);
}

InputRegistration::InputRegistration(InputRegistration&& other) noexcept : key(std::exchange(other.key, 0)) {}

InputRegistration& InputRegistration::operator=(InputRegistration&& other) noexcept {
  if (this != &other) {
    // Takes over the old key and erases its entry when the block ends, after the new key is in
    // place.
    InputRegistration released(std::move(*this));
    key = std::exchange(other.key, 0);
  }
  return *this;
}

bool isSameFile(const std::filesystem::path& path, const FileIdentity& file) {
  if (path.empty()) return false;
  std::optional<FileIdentity> identity = fileIdentity(path);
  return identity && *identity == file;
}

std::optional<std::string> refusalToOverwriteInput(const std::filesystem::path& path) {
  std::optional<FileIdentity> identity = fileIdentity(path);
  if (!identity) return std::nullopt;
  // The answerers are copied out, so none runs under the lock (one may register another).
  std::vector<InputNamer> namers;
  {
    Registry& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const auto& [key, namer] : all.namers) namers.push_back(namer);
  }
  // The map is ordered by key, so the earliest registration that recognises the file supplies the
  // name.
  for (const InputNamer& namer : namers)
    if (std::optional<std::string> input = namer(*identity)) return "Refusing to overwrite " + *input + ": " + path.string();
  return std::nullopt;
}

}  // namespace zt::platform
