// The file chooser on GTK 3's native dialog.
#include <gtk/gtk.h>

#include "platform/filedialog.h"
#include "platform/platform.h"

namespace plat {

// Blocks in GTK's own loop until the person answers; every way out without an accepted file name
// returns the empty string.
std::string ShowFileDialog(bool open, const std::vector<FileDialogFilter>& filters,
                           const std::string& initialDir) {
    if (Unattended()) return "";
    // GTK is started at the first attended call and the outcome kept, so after a failure later
    // calls return at once.
    static const bool ready = gtk_init_check(nullptr, nullptr);
    if (!ready) return "";
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        open ? "Open" : "Save", nullptr,
        open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (!initialDir.empty()) gtk_file_chooser_set_current_folder(chooser, initialDir.c_str());
    for (const FileDialogFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.description.c_str());
        for (const std::string& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
    }
    std::string result;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // GTK gives null for a choice with no local path; otherwise the string is the caller's to
        // free.
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            result = name;
            g_free(name);
        }
    }
    // Destroying closes the dialog and the unref drops the reference from its creation; the loop
    // then handles the events still queued before returning.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return result;
}

}  // namespace plat
