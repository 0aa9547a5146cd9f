// plugin:tray|...: tray icons through the desktop's status-notifier protocol, as libayatana-appindicator3
// speaks it. Its items offer the host a menu, an icon by file name, a title, an icon description (which hosts
// show as the tooltip) and a status; clicks (tray_clicks.h) and scrolls over the icon reach the page.
#include <libayatana-appindicator/app-indicator.h>

#include <glib/gstdio.h>

#include "framework/arguments.h"
#include "framework/builtins/area_inputs.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/images.h"
#include "framework/builtins/menus.h"
#include "framework/builtins/tray_clicks.h"
#include "platform/text.h"

namespace kavro::framework::builtins {

struct TrayIcon {
    ResourceId rid = 0;
    std::string id;  // the page's own name for it
    AppIndicator* indicator = nullptr;
    std::shared_ptr<MenuNode> menu;
    std::shared_ptr<ImageResource> icon;
    std::string icon_folder;  // private, made for this icon's files
    std::string icon_file;
    unsigned icon_serial = 0;
    std::string title;
    std::string tooltip;
    bool visible = true;
    bool template_icon = false;
    bool menu_on_left_click = true;
    std::string item_path;  // on the session bus
    std::weak_ptr<detail::WindowCore> owner;
    std::weak_ptr<detail::AppCore> app;
};

namespace {

using nlohmann::json;

// What a click or scroll over an icon raises to the page that made it: {"id", "rid", "event": "click",
// "button", "x", "y"} or {"id", "rid", "event": "scroll", "delta", "direction"}.
constexpr std::string_view tray_event = "kavro://tray";

std::string rid_text(ResourceId rid) {
    return std::to_string(rid);
}

Result<std::string> text_or_empty(const PageCall& call, std::string_view key) {
    auto text = args::optional_text(call, key);
    if (!text) return std::unexpected(text.error());
    return shown_text(text->value_or(""));
}

void remove_icon_file(TrayIcon& tray) {
    if (!tray.icon_file.empty()) g_unlink(tray.icon_file.c_str());
    tray.icon_file.clear();
}

// The host reads icons by name from a folder: each new image gets a new name, so no host shows a stale one.
Status write_icon(TrayIcon& tray) {
    remove_icon_file(tray);
    if (!tray.icon) {
        app_indicator_set_icon_full(tray.indicator, "image-missing", tray.tooltip.c_str());
        return {};
    }
    if (tray.icon_folder.empty()) {
        GError* error = nullptr;
        gchar* folder = g_dir_make_tmp("kavro-tray-XXXXXX", &error);
        if (folder == nullptr) {
            std::string text = std::string("cannot make the icon's folder: ") + error->message;
            g_error_free(error);
            return std::unexpected(text);
        }
        tray.icon_folder = folder;
        g_free(folder);
        app_indicator_set_icon_theme_path(tray.indicator, tray.icon_folder.c_str());
    }
    const std::string name = "icon-" + rid_text(tray.rid) + "-" + std::to_string(++tray.icon_serial);
    const std::string file = tray.icon_folder + "/" + name + ".png";
    GdkPixbuf* pixbuf = pixbuf_of_image(*tray.icon);
    if (pixbuf == nullptr) return std::unexpected(std::string("the icon cannot be drawn"));
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (saved == FALSE) {
        std::string text = std::string("cannot write the icon: ") + error->message;
        g_error_free(error);
        return std::unexpected(text);
    }
    tray.icon_file = file;
    app_indicator_set_icon_full(tray.indicator, name.c_str(), tray.tooltip.c_str());
    return {};
}

// The tray icons of the run, for the menus built again after a change.
struct TrayIcons {
    std::vector<std::weak_ptr<TrayIcon>> icons;
};

// The library exports a GTK menu; without a menu of the page's the icon offers an empty one.
void show_menu(TrayIcon& tray) {
    GtkWidget* menu = tray.menu ? build_gtk_menu(*tray.menu) : gtk_menu_new();
    gtk_widget_show_all(menu);
    app_indicator_set_menu(tray.indicator, GTK_MENU(menu));
}

void show_status(TrayIcon& tray) {
    app_indicator_set_status(tray.indicator,
                             tray.visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

struct ScrollWatch {
    std::weak_ptr<TrayIcon> tray;
};

void raise(const TrayIcon& tray, json payload) {
    auto owner = tray.owner.lock();
    if (!owner) return;
    payload["id"] = tray.id;
    payload["rid"] = tray.rid;
    detail::deliver_event(*owner, tray_event, payload.dump(-1, ' ', true, json::error_handler_t::replace));
}

void on_scroll(AppIndicator*, gint delta, GdkScrollDirection direction, gpointer data) {
    auto tray = static_cast<ScrollWatch*>(data)->tray.lock();
    if (!tray) return;
    const char* names[] = {"up", "down", "left", "right", "smooth"};
    const auto index = static_cast<std::size_t>(direction);
    raise(*tray, json{{"event", "scroll"},
                      {"delta", delta},
                      {"direction", index < std::size(names) ? names[index] : "smooth"}});
}

Result<std::shared_ptr<MenuNode>> optional_menu(const PageCall& call) {
    auto rid = args::optional_count(call, "menu");
    if (!rid) return std::unexpected(rid.error());
    if (!*rid) return std::shared_ptr<MenuNode>{};
    auto menu = find_resource<MenuNode>(call, **rid, "a menu");
    if (!menu) return menu;
    if ((*menu)->kind != MenuKind::menu)
        return std::unexpected("resource " + rid_text(**rid) + " is not a menu");
    return menu;
}

Result<std::shared_ptr<TrayIcon>> tray_resource(const PageCall& call) {
    auto rid = args::count(call, "rid");
    if (!rid) return std::unexpected(rid.error());
    return find_resource<TrayIcon>(call, *rid, "a tray icon");
}

std::shared_ptr<TrayIcon> tray_by_id(const PageCall& call, std::string_view id) {
    for (auto& [rid, resource] : page_resources(call).resources) {
        if (auto* tray = std::get_if<std::shared_ptr<TrayIcon>>(&resource); tray && (*tray)->id == id)
            return *tray;
    }
    return nullptr;
}

// {id?, icon?, menu?, title?, tooltip?, visible?, template?, menu_on_left_click?}: answers {rid, id}.
CommandResult make(const PageCall& call) {
    auto id = optional_page_id(call, "tray icon");
    if (!id) return std::unexpected(id.error());
    if (*id && tray_by_id(call, **id)) return std::unexpected("a tray icon `" + **id + "` exists already");
    auto icon = optional_image(call, "icon");
    if (!icon) return std::unexpected(icon.error());
    auto menu = optional_menu(call);
    if (!menu) return std::unexpected(menu.error());
    auto title = text_or_empty(call, "title");
    if (!title) return std::unexpected(title.error());
    auto tooltip = text_or_empty(call, "tooltip");
    if (!tooltip) return std::unexpected(tooltip.error());
    auto visible = args::optional_boolean(call, "visible");
    if (!visible) return std::unexpected(visible.error());
    auto template_icon = args::optional_boolean(call, "template");
    if (!template_icon) return std::unexpected(template_icon.error());
    auto left_click = args::optional_boolean(call, "menu_on_left_click");
    if (!left_click) return std::unexpected(left_click.error());

    auto tray = std::make_shared<TrayIcon>();
    auto rid = add_resource(call, tray);
    if (!rid) return std::unexpected(rid.error());
    tray->rid = *rid;
    tray->id = id->value_or("tray-" + rid_text(*rid));
    tray->owner = call.window->core();
    tray->app = call.app.core();
    tray->icon = std::move(*icon);
    tray->menu = std::move(*menu);
    tray->title = std::move(*title);
    tray->tooltip = std::move(*tooltip);
    tray->visible = visible->value_or(true);
    tray->template_icon = template_icon->value_or(false);
    tray->menu_on_left_click = left_click->value_or(true);
    // The item's name on the bus is the program's and the rid's: never one that another icon had.
    const std::string item_name =
        std::string(call.app.context().configuration.identifier) + "-tray-" + rid_text(*rid);
    tray->indicator =
        app_indicator_new(item_name.c_str(), "image-missing", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    g_signal_connect_data(
        tray->indicator, "scroll-event", G_CALLBACK(on_scroll), new ScrollWatch{tray},
        [](gpointer data, GClosure*) { delete static_cast<ScrollWatch*>(data); }, GConnectFlags{});
    app_indicator_set_title(tray->indicator, tray->title.c_str());
    tray->item_path = tray_item_path(item_name);
    std::weak_ptr<TrayIcon> weak = tray;
    watch_tray_clicks(
        call, tray->item_path,
        [weak](std::string_view button, int x, int y) {
            if (auto clicked = weak.lock())
                raise(*clicked, json{{"event", "click"}, {"button", button}, {"x", x}, {"y", y}});
        },
        tray->menu_on_left_click);
    if (auto written = write_icon(*tray); !written) {
        close_resource(call, *rid);
        return std::unexpected(written.error());
    }
    show_menu(*tray);
    show_status(*tray);
    call.app.manage(TrayIcons{});
    auto& icons = call.app.state<TrayIcons>()->icons;
    std::erase_if(icons, [](const auto& known) { return known.expired(); });
    icons.push_back(tray);
    return json{{"rid", *rid}, {"id", tray->id}};
}

// The rid of the page's tray icon with that id, or null.
CommandResult get_by_id(const PageCall& call) {
    auto id = args::text(call, "id");
    if (!id) return std::unexpected(id.error());
    auto tray = tray_by_id(call, *id);
    return tray ? json(tray->rid) : json(nullptr);
}

CommandResult remove_by_id(const PageCall& call) {
    auto id = args::text(call, "id");
    if (!id) return std::unexpected(id.error());
    auto tray = tray_by_id(call, *id);
    if (!tray) return std::unexpected("tray icon `" + *id + "` not found");
    close_resource(call, tray->rid);
    return json(nullptr);
}

// Answers how many were removed.
CommandResult remove_all(const PageCall& call) {
    std::vector<ResourceId> trays;
    for (auto& [rid, resource] : page_resources(call).resources) {
        if (std::holds_alternative<std::shared_ptr<TrayIcon>>(resource)) trays.push_back(rid);
    }
    for (auto rid : trays) close_resource(call, rid);
    return json(trays.size());
}

CommandResult set_icon(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto icon = optional_image(call, "icon");
    if (!icon) return std::unexpected(icon.error());
    (*tray)->icon = std::move(*icon);
    auto written = write_icon(**tray);
    if (!written) return std::unexpected(written.error());
    return json(nullptr);
}

// A template icon (drawn in the colours of the menu bar) means nothing to this desktop: kept only.
CommandResult set_icon_as_template(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto on = args::boolean(call, "template");
    if (!on) return std::unexpected(on.error());
    (*tray)->template_icon = *on;
    return json(nullptr);
}

// Icons are written only to a private folder the program makes for them: a page does not choose where the
// program writes files. The text is checked and not used.
CommandResult set_temp_dir_path(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto folder = args::optional_text(call, "path");
    if (!folder) return std::unexpected(folder.error());
    return json(nullptr);
}

CommandResult set_menu(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto menu = optional_menu(call);
    if (!menu) return std::unexpected(menu.error());
    (*tray)->menu = std::move(*menu);
    show_menu(**tray);
    return json(nullptr);
}

// Off: a left click answered as the page's, so the host shows no menu for it.
CommandResult set_show_menu_on_left_click(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto on = args::boolean(call, "on");
    if (!on) return std::unexpected(on.error());
    (*tray)->menu_on_left_click = *on;
    set_menu_on_left_click(call, (*tray)->item_path, *on);
    return json(nullptr);
}

CommandResult set_title(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto title = text_or_empty(call, "title");
    if (!title) return std::unexpected(title.error());
    (*tray)->title = std::move(*title);
    app_indicator_set_title((*tray)->indicator, (*tray)->title.c_str());
    return json(nullptr);
}

CommandResult set_tooltip(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto tooltip = text_or_empty(call, "tooltip");
    if (!tooltip) return std::unexpected(tooltip.error());
    (*tray)->tooltip = std::move(*tooltip);
    app_indicator_set_icon_full((*tray)->indicator, app_indicator_get_icon((*tray)->indicator),
                                (*tray)->tooltip.c_str());
    return json(nullptr);
}

CommandResult set_visible(const PageCall& call) {
    auto tray = tray_resource(call);
    if (!tray) return std::unexpected(tray.error());
    auto visible = args::boolean(call, "visible");
    if (!visible) return std::unexpected(visible.error());
    (*tray)->visible = *visible;
    show_status(**tray);
    return json(nullptr);
}

constexpr BuiltinEntry entries[] = {
    {"new", make},
    {"get_by_id", get_by_id},
    {"remove_by_id", remove_by_id},
    {"remove_all", remove_all},
    {"set_icon", set_icon},
    {"set_icon_as_template", set_icon_as_template},
    {"set_temp_dir_path", set_temp_dir_path},
    {"set_menu", set_menu},
    {"set_show_menu_on_left_click", set_show_menu_on_left_click},
    {"set_title", set_title},
    {"set_tooltip", set_tooltip},
    {"set_visible", set_visible},
};

}  // namespace

// Off the desktop, and its files gone.
void release_tray(TrayIcon& tray) {
    if (auto app = tray.app.lock()) unwatch_tray_clicks(app, tray.item_path);
    if (tray.indicator != nullptr) {
        app_indicator_set_status(tray.indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(tray.indicator);
        tray.indicator = nullptr;
    }
    remove_icon_file(tray);
    if (!tray.icon_folder.empty()) g_rmdir(tray.icon_folder.c_str());
    tray.icon_folder.clear();
    tray.menu.reset();
}

void refresh_tray_menus(detail::AppCore& app) {
    auto icons = AppHandle(app.shared_from_this()).state<TrayIcons>();
    if (!icons) return;
    for (const auto& weak : icons->icons) {
        auto tray = weak.lock();
        if (tray && tray->indicator != nullptr && tray->menu) show_menu(*tray);
    }
}

std::span<const BuiltinEntry> tray_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
