/*
 * Parses a JSON array into a queue of dialog outcomes and hands them out from the front, one per
 * call.
 */
#include "host/scripted_dialogs.h"

#include <fstream>
#include <sstream>

namespace zt::app {

std::variant<ScriptedDialogs, std::string> ScriptedDialogs::load(const std::string& file) {
  std::ifstream input(file, std::ios::binary);
  if (!input) return "Cannot read the dialog answers file " + file + ".";
  std::ostringstream content;
  content << input.rdbuf();
  return parse(content.str());
}

std::variant<ScriptedDialogs, std::string> ScriptedDialogs::parse(const std::string& text) {
  Json document = Json::parse(text, nullptr, false);
  // Text that is not valid JSON parses to a discarded value, which is no array either, so both
  // cases end here.
  if (!document.is_array()) return std::string("The dialog answers must be a JSON array.");
  ScriptedDialogs scripted;
  for (const auto& element : document) {
    // For a non-object, end() is only a placeholder; each branch tests is_object() first, because
    // value() throws on other types.
    auto path = element.is_object() ? element.find("path") : element.end();
    // A non-empty path wins over the other keys; {"path": ""} alone is rejected as unrecognised.
    if (element.is_object() && path != element.end() && path->is_string() && !path->get_ref<const std::string&>().empty()) {
      scripted.answers.push_back({DialogStatus::Chosen, path->get<std::string>()});
    } else if (element.is_object() && element.value("cancelled", Json()) == Json(true)) {
      scripted.answers.push_back({DialogStatus::Cancelled, {}});
    } else if (element.is_object() && element.value("failure", Json()) == Json("create")) {
      scripted.answers.push_back({DialogStatus::CreateFailed, {}});
    } else if (element.is_object() && element.value("failure", Json()) == Json("error")) {
      scripted.answers.push_back({DialogStatus::Failed, {}});
    } else {
      // One bad element rejects the whole list, so later answers cannot shift to the wrong dialog.
      return "Unrecognised dialog answer: " + element.dump();
    }
  }
  return scripted;
}

DialogOutcome ScriptedDialogs::next() {
  if (answers.empty()) return {DialogStatus::Cancelled, {}};
  DialogOutcome outcome = std::move(answers.front());
  answers.pop_front();
  return outcome;
}

}  // namespace zt::app
