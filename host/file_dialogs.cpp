/*
 * Turns a DialogRequest into a native GTK file chooser, runs it and reports the result as a
 * DialogOutcome. Two helpers map the request to a chooser action and a fallback title; the main
 * function sets up the chooser, blocks until the user answers and copies the chosen path out. The
 * outcome carries a path only with the status Chosen.
 */
#include "host/file_dialogs.h"

#include "host/gobject_ref.h"

namespace zt::app {

namespace {

// Save wins over folder: a save request with folder set still gets the save action. defaultTitle
// tests in the same order, so title and action agree.
GtkFileChooserAction actionFor(const DialogRequest& request) {
  if (request.kind == DialogKind::Save) return GTK_FILE_CHOOSER_ACTION_SAVE;
  return request.folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* defaultTitle(const DialogRequest& request) {
  if (request.kind == DialogKind::Save) return "Save file";
  return request.folder ? "Select folder" : "Open file";
}

}  // namespace

DialogOutcome runFileDialog(GtkWindow* parent, const DialogRequest& request) {
  bool save = request.kind == DialogKind::Save;
  auto dialog = GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      request.title ? request.title->c_str() : defaultTitle(request), parent, actionFor(request),
      save ? "_Save" : (request.folder ? "_Select" : "_Open"), "_Cancel"));
  if (!dialog) return {DialogStatus::CreateFailed, {}};
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.defaultName) gtk_file_chooser_set_current_name(chooser, request.defaultName->c_str());
  }
  // Folder choosers take no file type choices.
  if (!request.folder) {
    for (const auto& filter : request.filters) {
      // A GtkFileFilter without patterns accepts no file, so such an entry would offer a choice
      // that shows nothing.
      if (filter.patterns.empty()) continue;
      GtkFileFilter* fileFilter = gtk_file_filter_new();  // the chooser sinks the reference
      gtk_file_filter_set_name(fileFilter, filter.name.c_str());
      for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(fileFilter, pattern.c_str());
      gtk_file_chooser_add_filter(chooser, fileFilter);
    }
  }

  gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get()));
  // Any other response, closing the dialog included, counts as a cancel.
  if (response != GTK_RESPONSE_ACCEPT) {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
    return {DialogStatus::Cancelled, {}};
  }
  // Fetched while the dialog still exists. The caller owns the returned string, hence the copy and
  // g_free below.
  gchar* filename = gtk_file_chooser_get_filename(chooser);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
  if (filename == nullptr) return {DialogStatus::Failed, {}};
  std::string path = filename;
  g_free(filename);
  if (save && request.defaultExt) path = withDefaultExtension(path, *request.defaultExt);
  return {DialogStatus::Chosen, path};
}

}  // namespace zt::app
