// Links of a scheme the webview does not show: the user is asked, naming the address, and on yes the
// desktop's handler of the scheme gets it. No, a closed question or no handler: nothing happens.
#include <string>

#include "framework/desktop_address.h"
#include "framework/detail/core.h"

namespace kavro::framework::detail {

namespace {

// Set on a window while its question is open: a page cannot stack questions, so what it follows meanwhile is
// dropped.
constexpr const char* asking_key = "kavro-other-scheme-question-open";
constexpr const char* address_key = "kavro-other-scheme-address";

void on_answer(GtkDialog* dialog, gint response, gpointer) {
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    const auto* address = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), address_key));
    if (response == GTK_RESPONSE_YES && address != nullptr) {
        // No handler for the scheme, or one that fails to start: the page stays, and nothing else happens.
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(parent, address, GDK_CURRENT_TIME, &error)) g_clear_error(&error);
    }
    if (parent != nullptr) g_object_set_data(G_OBJECT(parent), asking_key, nullptr);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void ask_to_open_elsewhere(WebKitWebView* view, const char* address) {
    if (address == nullptr || !may_hand_to_desktop(address)) return;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    if (parent != nullptr && g_object_get_data(G_OBJECT(parent), asking_key) != nullptr) return;
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", "Open this address in another application?");
    // Plain text, never markup: the address is the page's. The title names it too, for the window list.
    const std::string shown = shown_address(address);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", shown.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), shown.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
    g_object_set_data_full(G_OBJECT(dialog), address_key, g_strdup(address), g_free);
    if (parent != nullptr) g_object_set_data(G_OBJECT(parent), asking_key, dialog);
    g_signal_connect(dialog, "response", G_CALLBACK(on_answer), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace kavro::framework::detail
