// Downloads a page starts: the desktop's save dialog asks where each goes, and nothing is written without
// that choice.
#include <string>

#include "framework/detail/core.h"
#include "framework/download_name.h"

namespace kavro::framework::detail {

namespace {

// Set on a window while its save dialog is open: a page cannot stack dialogs, so what it starts meanwhile is
// cancelled.
constexpr const char* saving_key = "kavro-save-dialog-open";

struct SaveRequest {
    WebKitDownload* download;  // a reference of its own
    GtkWindow* parent;         // weak: null once the window is gone
};

void forget_parent(SaveRequest& request) {
    if (request.parent == nullptr) return;
    g_object_set_data(G_OBJECT(request.parent), saving_key, nullptr);
    g_object_remove_weak_pointer(G_OBJECT(request.parent), reinterpret_cast<gpointer*>(&request.parent));
    request.parent = nullptr;
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* request = static_cast<SaveRequest*>(data);
    GFile* chosen =
        response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
    char* path = chosen != nullptr ? g_file_get_path(chosen) : nullptr;
    if (path != nullptr) {
        // The dialog has asked before the user chose a file that exists.
        webkit_download_set_allow_overwrite(request->download, TRUE);
        webkit_download_set_destination(request->download, path);
    } else {
        webkit_download_cancel(request->download);
    }
    g_free(path);
    if (chosen != nullptr) g_object_unref(chosen);
    forget_parent(*request);
    g_object_unref(request->download);
    delete request;
    g_object_unref(dialog);
}

// The window of the webview that started the download; null when there is none.
GtkWindow* window_of(WebKitDownload* download) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (view == nullptr) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

std::string download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder != nullptr ? folder : g_get_home_dir();
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
    GtkWindow* parent = window_of(download);
    if (parent != nullptr && g_object_get_data(G_OBJECT(parent), saving_key) != nullptr) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // GTK's native chooser goes through the desktop portal where one runs, else it is GTK's own dialog.
    const std::string name = plain_file_name(suggested_name != nullptr ? suggested_name : "");
    // Titled with the name, so the user sees what is being saved.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(name.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, download_folder().c_str());
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    auto* request = new SaveRequest{WEBKIT_DOWNLOAD(g_object_ref(download)), parent};
    if (parent != nullptr) {
        g_object_set_data(G_OBJECT(parent), saving_key, request);
        g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&request->parent));
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    // The download waits, unwritten, until the dialog answers.
    return TRUE;
}

}  // namespace

void ask_where_to_save(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace kavro::framework::detail
