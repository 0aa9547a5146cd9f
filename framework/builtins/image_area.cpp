// plugin:image|...: images made from encoded bytes (any format gdk-pixbuf reads), from an image file or from
// RGBA pixels, and their pixels and size. An image is a resource of the page that made it.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/arguments.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/images.h"
#include "framework/builtins/resources.h"
#include "platform/os_error.h"

namespace kavro::framework::builtins {

namespace {

using nlohmann::json;

constexpr std::size_t max_file_bytes = 64u << 20;

struct Decoding {
    bool too_large = false;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_image_pixels) {
        static_cast<Decoding*>(data)->too_large = true;
        gdk_pixbuf_loader_set_size(loader, 1, 1);  // keep the loader from making the huge image
    }
}

// The first frame of the encoded image, as RGBA pixels. The failure never quotes the bytes.
Result<ImageResource> decode(std::span<const std::uint8_t> bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    Decoding decoding;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &decoding);
    GError* error = nullptr;
    bool written = bytes.empty() || gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    g_clear_error(&error);
    bool closed = gdk_pixbuf_loader_close(loader, &error) != FALSE;
    g_clear_error(&error);
    Result<ImageResource> result =
        std::unexpected(std::string("the bytes are not an image this shell reads"));
    if (decoding.too_large) {
        result = std::unexpected("the image has more than " + std::to_string(max_image_pixels) + " pixels");
    } else if (written && closed && !bytes.empty()) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) result = image_of_pixbuf(pixbuf);
    }
    g_signal_handlers_disconnect_by_data(loader, &decoding);
    g_object_unref(loader);
    return result;
}

CommandResult answer_image(const PageCall& call, Result<ImageResource> image) {
    if (!image) return std::unexpected(image.error());
    auto rid = add_resource(call, std::make_shared<ImageResource>(std::move(*image)));
    if (!rid) return std::unexpected(rid.error());
    return json(*rid);
}

CommandResult from_bytes(const PageCall& call) {
    auto bytes = args::bytes(call, "bytes");
    if (!bytes) return std::unexpected(bytes.error());
    return answer_image(call, decode(*bytes));
}

// The whole of a regular file, refusing what is not one (a pipe or a device would never end) and what is
// larger than any image this shell takes.
Result<std::vector<std::uint8_t>> read_image_file(const std::string& path) {
    auto fail = [&path](const char* what, int code) {
        return std::unexpected("the file `" + path + "` " + what +
                               (code != 0 ? ": " + platform::os_error_text(code) : std::string()));
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail("cannot be opened", errno);
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail("cannot be read", errno);
    if (!S_ISREG(info.st_mode)) return fail("is not a regular file", 0);
    if (static_cast<std::uint64_t>(info.st_size) > max_file_bytes)
        return fail("is too large for an image", 0);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail("cannot be read", errno);
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > max_file_bytes) {
            return fail("is too large for an image", 0);
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

CommandResult from_path(const PageCall& call) {
    auto path = args::text(call, "path");
    if (!path) return std::unexpected(path.error());
    if (path->find('\0') != std::string::npos) return std::unexpected(std::string("a path holds a NUL"));
    auto bytes = read_image_file(*path);
    if (!bytes) return std::unexpected(bytes.error());
    auto image = decode(*bytes);
    if (!image && image.error().starts_with("the bytes")) {
        return std::unexpected("the file `" + *path + "` is not an image this shell reads");
    }
    return answer_image(call, std::move(image));
}

CommandResult new_image(const PageCall& call) {
    auto rgba = args::bytes(call, "rgba");
    if (!rgba) return std::unexpected(rgba.error());
    auto width = args::count(call, "width");
    if (!width) return std::unexpected(width.error());
    auto height = args::count(call, "height");
    if (!height) return std::unexpected(height.error());
    if (*width == 0 || *height == 0) return std::unexpected(std::string("an image is at least 1 x 1 pixels"));
    if (*width > max_image_pixels / *height) {
        return std::unexpected("the image has more than " + std::to_string(max_image_pixels) + " pixels");
    }
    const std::uint64_t expected = *width * *height * 4;
    if (rgba->size() != expected) {
        return std::unexpected("the pixels are " + std::to_string(rgba->size()) + " bytes; a " +
                               std::to_string(*width) + " x " + std::to_string(*height) + " RGBA image has " +
                               std::to_string(expected));
    }
    return answer_image(call,
                        ImageResource{static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)});
}

Result<std::shared_ptr<ImageResource>> image_argument(const PageCall& call) {
    auto rid = args::count(call, "rid");
    if (!rid) return std::unexpected(rid.error());
    return find_resource<ImageResource>(call, *rid, "an image");
}

CommandResult rgba(const PageCall& call) {
    auto image = image_argument(call);
    if (!image) return std::unexpected(image.error());
    return json((*image)->rgba);
}

CommandResult size(const PageCall& call) {
    auto image = image_argument(call);
    if (!image) return std::unexpected(image.error());
    return json{{"width", (*image)->width}, {"height", (*image)->height}};
}

constexpr BuiltinEntry entries[] = {
    {"from_bytes", from_bytes}, {"from_path", from_path}, {"new", new_image}, {"rgba", rgba}, {"size", size},
};

}  // namespace

std::span<const BuiltinEntry> image_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
