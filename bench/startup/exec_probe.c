// Ends at once after exec: what starting a process costs for the libraries it is linked with. Built twice,
// with the bare window's libraries (GTK 3, WebKitGTK) and with libcurl on top (EXEC_PROBE_CURL), so that the
// difference is what the HTTP client's libraries add to every start of the program: mapping, relocating and
// running the constructors of libcurl and what it pulls in.
//   exec_probe [tls] [client] [memory]
// "tls" loads GIO's TLS backend (glib-networking's GnuTLS), as a WebKitGTK UI process does once its first
// HTTPS page commits: the bare window pays for GnuTLS there, while libcurl has mapped it at exec already.
// "client" sets up the HTTP client as before its first request: libcurl's global set-up; nothing in the
// build without libcurl, whose client would be libsoup (mapped by WebKitGTK already, its TLS the GIO
// backend). "memory" prints the process's resident, proportional and private set sizes, and its private
// dirty pages alone, before it ends.
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

#ifdef EXEC_PROBE_CURL
#include <curl/curl.h>
#endif

static void print_memory(void) {
    FILE* rollup = fopen("/proc/self/smaps_rollup", "r");
    if (rollup == NULL) return;
    char line[256];
    long rss = 0, pss = 0, private_clean = 0, private_dirty = 0;
    while (fgets(line, sizeof line, rollup) != NULL) {
        sscanf(line, "Rss: %ld kB", &rss);
        sscanf(line, "Pss: %ld kB", &pss);
        sscanf(line, "Private_Clean: %ld kB", &private_clean);
        sscanf(line, "Private_Dirty: %ld kB", &private_dirty);
    }
    fclose(rollup);
    printf("RSS %ld KiB, PSS %ld KiB, USS %ld KiB, private dirty %ld KiB\n", rss, pss,
           private_clean + private_dirty, private_dirty);
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "tls") == 0) {
            if (!g_tls_backend_supports_tls(g_tls_backend_get_default())) return 1;
        } else if (strcmp(argv[i], "client") == 0) {
#ifdef EXEC_PROBE_CURL
            if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
#endif
        } else if (strcmp(argv[i], "memory") == 0) {
            print_memory();
        } else {
            fprintf(stderr, "usage: %s [tls] [client] [memory]\n", argv[0]);
            return 2;
        }
    }
    return 0;
}
