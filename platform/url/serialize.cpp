// The URL serializer, the origin and the getters of the URL class.
#include "platform/url/internal.h"
#include "platform/url/url.h"

namespace kavro::url {
namespace {

std::string path_text(const Url& url) {
    if (url.has_opaque_path) return url.path.empty() ? std::string() : url.path[0];
    std::string out;
    for (const std::string& segment : url.path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string host_and_port(const Url& url) {
    std::string out = url.host.value_or(std::string());
    if (url.port) {
        out.push_back(':');
        out += std::to_string(*url.port);
    }
    return out;
}

}  // namespace

std::string href(const Url& url) {
    std::string out;
    out.reserve(url.scheme.size() + 16 + url.username.size() + url.password.size() +
                (url.host ? url.host->size() : 0) + (url.query ? url.query->size() : 0) +
                (url.fragment ? url.fragment->size() : 0));
    out += url.scheme;
    out.push_back(':');
    if (url.host) {
        out += "//";
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out.push_back(':');
                out += url.password;
            }
            out.push_back('@');
        }
        out += host_and_port(url);
    } else if (!url.has_opaque_path && url.path.size() > 1 && url.path[0].empty()) {
        // Keeps "//" at the start of the path from reading as an authority.
        out += "/.";
    }
    out += path_text(url);
    if (url.query) {
        out.push_back('?');
        out += *url.query;
    }
    if (url.fragment) {
        out.push_back('#');
        out += *url.fragment;
    }
    return out;
}

std::string origin(const Url& url) {
    if (url.scheme == "blob") {
        const auto inner = parse(path_text(url), nullptr);
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return origin(*inner);
        return "null";
    }
    if (url.scheme == "ftp" || url.scheme == "http" || url.scheme == "https" || url.scheme == "ws" ||
        url.scheme == "wss") {
        return url.scheme + "://" + host_and_port(url);
    }
    return "null";
}

std::string protocol(const Url& url) {
    return url.scheme + ":";
}
std::string username(const Url& url) {
    return url.username;
}
std::string password(const Url& url) {
    return url.password;
}
std::string host(const Url& url) {
    return url.host ? host_and_port(url) : std::string();
}
std::string hostname(const Url& url) {
    return url.host.value_or(std::string());
}
std::string port(const Url& url) {
    return url.port ? std::to_string(*url.port) : std::string();
}
std::string pathname(const Url& url) {
    return path_text(url);
}

std::string search(const Url& url) {
    if (!url.query || url.query->empty()) return std::string();
    return "?" + *url.query;
}

std::string hash(const Url& url) {
    if (!url.fragment || url.fragment->empty()) return std::string();
    return "#" + *url.fragment;
}

}  // namespace kavro::url
