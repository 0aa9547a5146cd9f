// The baseline of the start-up and download benchmarks: a bare WebKitGTK window with the engine settings the
// program uses (its two rendering switches, the web-process sandbox), showing the address given as its first
// argument.
//
// With three more arguments, MODE SCRIPT OUTPUT, it is the download benchmark's baseline: the text of the
// file SCRIPT runs in the top frame at document start, and two script-message handlers with reply stand in
// for the program's download commands:
//   "bench_begin" empties OUTPUT and answers its path;
//   "bench_chunk" takes one base64 text: in MODE "reply" it answers at once without reading the text, in MODE
//   "decode-write" it converts the text to UTF-8, decodes it with g_base64_decode and appends the bytes to
//   OUTPUT (opened, written and closed for each text, as the program's chunk command does), then answers the
//   number of bytes written so far.
#include <errno.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

typedef struct {
    gboolean decode;
    const char* output;
    guint64 written;
} Download;

static gboolean write_all(int fd, const guchar* bytes, gsize length) {
    while (length > 0) {
        ssize_t done = write(fd, bytes, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return FALSE;
        bytes += done;
        length -= (gsize)done;
    }
    return TRUE;
}

static void reply_error(WebKitScriptMessageReply* reply, const char* what) {
    g_printerr("bare window: %s: %s\n", what, g_strerror(errno));
    webkit_script_message_reply_return_error_message(reply, what);
}

static gboolean on_begin(WebKitUserContentManager* manager, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
    (void)manager;
    Download* download = data;
    int fd = open(download->output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || close(fd) != 0) {
        reply_error(reply, "cannot create the output");
        return TRUE;
    }
    download->written = 0;
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), download->output);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

static gboolean on_chunk(WebKitUserContentManager* manager, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
    (void)manager;
    Download* download = data;
    if (download->decode) {
        char* text = jsc_value_to_string(message);
        gsize length = 0;
        guchar* bytes = g_base64_decode(text, &length);
        g_free(text);
        int fd = open(download->output, O_WRONLY | O_APPEND | O_CLOEXEC);
        gboolean written = fd >= 0 && write_all(fd, bytes, length);
        if (fd >= 0 && close(fd) != 0) written = FALSE;
        g_free(bytes);
        if (!written) {
            reply_error(reply, "cannot append to the output");
            return TRUE;
        }
        download->written += length;
    }
    JSCValue* answer = jsc_value_new_number(jsc_value_get_context(message), (double)download->written);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// Adds SCRIPT to the top frame's documents and connects the two handlers.
static gboolean add_download_handlers(WebKitUserContentManager* manager, const char* script_file,
                                      Download* download) {
    char* script = NULL;
    GError* error = NULL;
    if (!g_file_get_contents(script_file, &script, NULL, &error)) {
        g_printerr("bare window: %s\n", error->message);
        g_error_free(error);
        return FALSE;
    }
    WebKitUserScript* user_script =
        webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    g_free(script);
    webkit_user_content_manager_add_script(manager, user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench_begin", NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench_chunk", NULL);
    g_signal_connect(manager, "script-message-with-reply-received::bench_begin", G_CALLBACK(on_begin),
                     download);
    g_signal_connect(manager, "script-message-with-reply-received::bench_chunk", G_CALLBACK(on_chunk),
                     download);
    return TRUE;
}

int main(int argc, char** argv) {
    gboolean with_download = argc == 5;
    if ((argc != 2 && !with_download) ||
        (with_download && strcmp(argv[2], "reply") != 0 && strcmp(argv[2], "decode-write") != 0)) {
        g_printerr("usage: %s ADDRESS [reply|decode-write SCRIPT OUTPUT]\n", argv[0]);
        return 2;
    }
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    Download download = {.decode = with_download && strcmp(argv[2], "decode-write") == 0,
                         .output = with_download ? argv[4] : NULL,
                         .written = 0};
    if (with_download && !add_download_handlers(manager, argv[3], &download)) return 2;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(manager);
    g_object_unref(context);
    return 0;
}
