// plugin:menu|...: menus, items, check items, separators and submenus; pop-ups, the application menu, window
// menu bars and the windows and help submenus. An activated item raises menu_event to the page that made it.
#include <algorithm>
#include <cmath>

#include "framework/arguments.h"
#include "framework/builtins/accelerators.h"
#include "framework/builtins/area_inputs.h"
#include "framework/builtins/builtin_table.h"
#include "framework/builtins/menus.h"
#include "framework/builtins/target_window.h"
#include "platform/text.h"

namespace kavro::framework::builtins {

namespace {

using nlohmann::json;

std::string_view kind_name(MenuKind kind) {
    switch (kind) {
        case MenuKind::menu:
            return "menu";
        case MenuKind::submenu:
            return "submenu";
        case MenuKind::item:
            return "item";
        case MenuKind::check:
            return "check";
        case MenuKind::separator:
            return "separator";
    }
    return "item";
}

std::optional<MenuKind> kind_of(std::string_view name) {
    for (auto kind :
         {MenuKind::menu, MenuKind::submenu, MenuKind::item, MenuKind::check, MenuKind::separator}) {
        if (kind_name(kind) == name) return kind;
    }
    return std::nullopt;
}

bool holds_items(const MenuNode& node) {
    return node.kind == MenuKind::menu || node.kind == MenuKind::submenu;
}

std::string rid_text(ResourceId rid) {
    return std::to_string(rid);
}

Result<std::shared_ptr<MenuNode>> menu_resource(const PageCall& call, std::string_view key) {
    auto rid = args::count(call, key);
    if (!rid) return std::unexpected(rid.error());
    return find_resource<MenuNode>(call, *rid, "a menu or menu item");
}

Result<std::shared_ptr<MenuNode>> menu_with_items(const PageCall& call) {
    auto menu = menu_resource(call, "rid");
    if (!menu) return menu;
    if (!holds_items(**menu)) {
        return std::unexpected("resource " + rid_text((*menu)->rid) + " is a " +
                               std::string(kind_name((*menu)->kind)) + ", not a menu or submenu");
    }
    return menu;
}

Result<std::shared_ptr<MenuNode>> menu_of_kind(const PageCall& call, MenuKind kind) {
    auto menu = menu_resource(call, "rid");
    if (!menu) return menu;
    if ((*menu)->kind != kind) {
        return std::unexpected("resource " + rid_text((*menu)->rid) + " is a " +
                               std::string(kind_name((*menu)->kind)) + ", not a " +
                               std::string(kind_name(kind)));
    }
    return menu;
}

Result<std::optional<std::string>> optional_shown_text(const PageCall& call, std::string_view key) {
    auto text = args::optional_text(call, key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<std::string>{};
    auto shown = shown_text(std::move(**text));
    if (!shown) return std::unexpected(shown.error());
    return std::optional<std::string>(std::move(*shown));
}

Result<std::optional<std::string>> optional_accelerator(const PageCall& call) {
    auto text = args::optional_text(call, "accelerator");
    if (!text) return std::unexpected(text.error());
    if (*text && !parse_accelerator(**text)) {
        return std::unexpected(
            "invalid accelerator `" +
            std::string(platform::cut_code_points(platform::decode_utf8_lossy(**text), 64)) + "`");
    }
    return *text;
}

json describe(const MenuNode& node) {
    json out{{"rid", node.rid},
             {"id", node.id},
             {"kind", kind_name(node.kind)},
             {"text", node.text},
             {"enabled", node.enabled},
             {"checked", node.checked},
             {"accelerator", node.accelerator ? json(*node.accelerator) : json(nullptr)},
             {"icon", node.icon != nullptr}};
    if (holds_items(node)) out["items"] = node.items.size();
    if (!node.role.empty()) out["role"] = node.role;
    return out;
}

bool is_within(const MenuNode& node, const MenuNode* candidate) {
    for (const MenuNode* at = &node; at != nullptr;) {
        if (at == candidate) return true;
        auto parent = at->parent.lock();
        at = parent.get();
    }
    return false;
}

// The items named under `items`, each free to go into `menu`: made by this page, not a top menu, in no menu
// yet, not `menu` or one that holds it, and named once.
Result<std::vector<std::shared_ptr<MenuNode>>> items_for(const PageCall& call, const MenuNode& menu) {
    auto rids = args::count_list(call, "items");
    if (!rids) return std::unexpected(rids.error());
    std::vector<std::shared_ptr<MenuNode>> items;
    for (auto rid : *rids) {
        auto item = find_resource<MenuNode>(call, rid, "a menu item");
        if (!item) return std::unexpected(item.error());
        const std::string name = "item " + rid_text(rid);
        if ((*item)->kind == MenuKind::menu)
            return std::unexpected(name + " is a menu; only its items go in menus");
        if (!(*item)->parent.expired())
            return std::unexpected(name + " is in a menu already; remove it first");
        if (is_within(menu, item->get())) return std::unexpected(name + " holds the menu it would go into");
        if (std::ranges::find(items, *item) != items.end()) return std::unexpected(name + " is named twice");
        items.push_back(std::move(*item));
    }
    return items;
}

void refresh(const PageCall& call) {
    refresh_menu_bars(*call.app.core());
}

void put_items(const std::shared_ptr<MenuNode>& menu, std::size_t position,
               std::vector<std::shared_ptr<MenuNode>> items) {
    for (auto& item : items) item->parent = menu;
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(position), items.begin(),
                       items.end());
}

CommandResult add_items(const PageCall& call, std::optional<std::uint64_t> position) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    auto items = items_for(call, **menu);
    if (!items) return std::unexpected(items.error());
    std::size_t at = position.value_or((*menu)->items.size());
    put_items(*menu, at, std::move(*items));
    refresh(call);
    return json(nullptr);
}

CommandResult append(const PageCall& call) {
    return add_items(call, std::nullopt);
}

CommandResult prepend(const PageCall& call) {
    return add_items(call, 0);
}

Result<std::size_t> position_in(const PageCall& call, const MenuNode& menu, std::size_t limit) {
    auto position = args::count(call, "position");
    if (!position) return std::unexpected(position.error());
    if (*position > limit) {
        return std::unexpected("menu " + rid_text(menu.rid) + " has " + std::to_string(menu.items.size()) +
                               " items; there is no position " + std::to_string(*position));
    }
    return static_cast<std::size_t>(*position);
}

CommandResult insert(const PageCall& call) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    auto position = position_in(call, **menu, (*menu)->items.size());
    if (!position) return std::unexpected(position.error());
    return add_items(call, *position);
}

void take_out(MenuNode& menu, std::size_t position) {
    menu.items[position]->parent.reset();
    menu.items.erase(menu.items.begin() + static_cast<std::ptrdiff_t>(position));
}

CommandResult remove(const PageCall& call) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    auto item = menu_resource(call, "item");
    if (!item) return std::unexpected(item.error());
    auto found = std::ranges::find((*menu)->items, *item);
    if (found == (*menu)->items.end()) {
        return std::unexpected("item " + rid_text((*item)->rid) + " is not in menu " +
                               rid_text((*menu)->rid));
    }
    take_out(**menu, static_cast<std::size_t>(found - (*menu)->items.begin()));
    refresh(call);
    return json(nullptr);
}

// Answers the rid of the item taken out.
CommandResult remove_at(const PageCall& call) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    if ((*menu)->items.empty()) {
        return std::unexpected("menu " + rid_text((*menu)->rid) + " has 0 items; there is nothing to remove");
    }
    auto position = position_in(call, **menu, (*menu)->items.size() - 1);
    if (!position) return std::unexpected(position.error());
    const ResourceId taken = (*menu)->items[*position]->rid;
    take_out(**menu, *position);
    refresh(call);
    return json(taken);
}

CommandResult items(const PageCall& call) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    json out = json::array();
    for (const auto& item : (*menu)->items) out.push_back(describe(*item));
    return out;
}

const MenuNode* find_by_id(const MenuNode& menu, std::string_view id) {
    for (const auto& item : menu.items) {
        if (item->id == id) return item.get();
        if (const MenuNode* inner = find_by_id(*item, id)) return inner;
    }
    return nullptr;
}

// The first item with that id in the menu or its submenus, or null.
CommandResult get(const PageCall& call) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    auto id = args::text(call, "id");
    if (!id) return std::unexpected(id.error());
    const MenuNode* found = find_by_id(**menu, *id);
    return found != nullptr ? describe(*found) : json(nullptr);
}

Result<std::shared_ptr<MenuNode>> not_separator(const PageCall& call) {
    auto item = menu_resource(call, "rid");
    if (!item) return item;
    if ((*item)->kind == MenuKind::separator) {
        return std::unexpected("item " + rid_text((*item)->rid) + " is a separator");
    }
    return item;
}

CommandResult text(const PageCall& call) {
    auto item = not_separator(call);
    if (!item) return std::unexpected(item.error());
    return json((*item)->text);
}

CommandResult set_text(const PageCall& call) {
    auto item = not_separator(call);
    if (!item) return std::unexpected(item.error());
    auto value = args::text(call, "text");
    if (!value) return std::unexpected(value.error());
    auto shown = shown_text(std::move(*value));
    if (!shown) return std::unexpected(shown.error());
    (*item)->text = std::move(*shown);
    refresh(call);
    return json(nullptr);
}

CommandResult set_icon(const PageCall& call) {
    auto item = not_separator(call);
    if (!item) return std::unexpected(item.error());
    auto icon = optional_image(call, "icon");
    if (!icon) return std::unexpected(icon.error());
    (*item)->icon = std::move(*icon);
    refresh(call);
    return json(nullptr);
}

CommandResult set_accelerator(const PageCall& call) {
    auto item = not_separator(call);
    if (!item) return std::unexpected(item.error());
    auto accelerator = optional_accelerator(call);
    if (!accelerator) return std::unexpected(accelerator.error());
    (*item)->accelerator = std::move(*accelerator);
    refresh(call);
    return json(nullptr);
}

Result<std::shared_ptr<MenuNode>> check_item(const PageCall& call) {
    auto item = menu_resource(call, "rid");
    if (!item) return item;
    if ((*item)->kind != MenuKind::check) {
        return std::unexpected("item " + rid_text((*item)->rid) + " is not a check item");
    }
    return item;
}

CommandResult is_checked(const PageCall& call) {
    auto item = check_item(call);
    if (!item) return std::unexpected(item.error());
    return json((*item)->checked);
}

CommandResult set_checked(const PageCall& call) {
    auto item = check_item(call);
    if (!item) return std::unexpected(item.error());
    auto checked = args::boolean(call, "checked");
    if (!checked) return std::unexpected(checked.error());
    (*item)->checked = *checked;
    refresh(call);
    return json(nullptr);
}

CommandResult is_enabled(const PageCall& call) {
    auto item = not_separator(call);
    if (!item) return std::unexpected(item.error());
    return json((*item)->enabled);
}

CommandResult set_enabled(const PageCall& call) {
    auto item = not_separator(call);
    if (!item) return std::unexpected(item.error());
    auto enabled = args::boolean(call, "enabled");
    if (!enabled) return std::unexpected(enabled.error());
    (*item)->enabled = *enabled;
    refresh(call);
    return json(nullptr);
}

Result<std::shared_ptr<MenuNode>> made(const PageCall& call, MenuKind kind, std::string text) {
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    node->text = std::move(text);
    node->owner = call.window->core();
    node->app = call.app.core();
    auto rid = add_resource(call, node);
    if (!rid) return std::unexpected(rid.error());
    node->rid = *rid;
    node->id = rid_text(*rid);
    return node;
}

// {kind, id?, text?, enabled?, checked?, accelerator?, icon?, items?}: answers {rid, id}.
CommandResult make(const PageCall& call) {
    auto kind_text = args::text(call, "kind");
    if (!kind_text) return std::unexpected(kind_text.error());
    auto kind = kind_of(*kind_text);
    if (!kind) {
        return std::unexpected(
            std::string("the menu kind is one of menu, submenu, item, check and separator"));
    }
    auto id = optional_page_id(call, "menu item");
    if (!id) return std::unexpected(id.error());
    auto text = optional_shown_text(call, "text");
    if (!text) return std::unexpected(text.error());
    auto enabled = args::optional_boolean(call, "enabled");
    if (!enabled) return std::unexpected(enabled.error());
    auto checked = args::optional_boolean(call, "checked");
    if (!checked) return std::unexpected(checked.error());
    auto accelerator = optional_accelerator(call);
    if (!accelerator) return std::unexpected(accelerator.error());
    auto icon = optional_image(call, "icon");
    if (!icon) return std::unexpected(icon.error());
    const auto* object = std::get_if<json>(&call.payload);
    const bool with_items = object != nullptr && object->is_object() && object->contains("items") &&
                            !object->at("items").is_null();
    if (with_items && *kind != MenuKind::menu && *kind != MenuKind::submenu) {
        return std::unexpected(std::string("only a menu or submenu holds items"));
    }
    auto node = made(call, *kind, text->value_or(""));
    if (!node) return std::unexpected(node.error());
    if (*id) (*node)->id = std::move(**id);
    (*node)->enabled = enabled->value_or(true);
    (*node)->checked = *kind == MenuKind::check && checked->value_or(false);
    (*node)->accelerator = std::move(*accelerator);
    (*node)->icon = std::move(*icon);
    if (with_items) {
        auto items = items_for(call, **node);
        if (!items) {
            close_resource(call, (*node)->rid);
            return std::unexpected(items.error());
        }
        put_items(*node, 0, std::move(*items));
    }
    return json{{"rid", (*node)->rid}, {"id", (*node)->id}};
}

// A menu holding the submenus "Window" and "Help", marked as the windows and help submenus.
CommandResult create_default(const PageCall& call) {
    auto menu = made(call, MenuKind::menu, "");
    if (!menu) return std::unexpected(menu.error());
    std::vector<std::shared_ptr<MenuNode>> submenus;
    for (auto [text, role] : {std::pair{"Window", "windows"}, std::pair{"Help", "help"}}) {
        auto submenu = made(call, MenuKind::submenu, text);
        if (!submenu) {
            for (const auto& made_one : submenus) close_resource(call, made_one->rid);
            close_resource(call, (*menu)->rid);
            return std::unexpected(submenu.error());
        }
        (*submenu)->role = role;
        submenus.push_back(std::move(*submenu));
    }
    put_items(*menu, 0, std::move(submenus));
    return json{{"rid", (*menu)->rid}, {"id", (*menu)->id}};
}

void destroy_later(GtkMenuShell* menu, gpointer) {
    // The item's activation follows the menu's deactivation: the menu goes once both are done.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(data));
            return G_SOURCE_REMOVE;
        },
        menu, nullptr);
}

Result<int> place(const PageCall& call, std::string_view key, int fallback) {
    auto value = args::optional_number(call, key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return fallback;
    if (!std::isfinite(**value) || std::fabs(**value) > 1e6) {
        return std::unexpected("`" + std::string(key) + "` is not a place in the window");
    }
    return static_cast<int>(std::lround(**value));
}

// {rid, label?, x?, y?}: shows the menu in the window at the point given in logical pixels of its client
// area, else where the pointer is.
CommandResult popup(const PageCall& call) {
    auto menu = menu_with_items(call);
    if (!menu) return std::unexpected(menu.error());
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET((*window)->gtk_window));
    if (surface == nullptr) return std::unexpected("window `" + (*window)->label + "` is not shown");
    int pointer_x = 0;
    int pointer_y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    if (GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr) {
        gdk_window_get_device_position(surface, pointer, &pointer_x, &pointer_y, nullptr);
    }
    auto x = place(call, "x", pointer_x);
    if (!x) return std::unexpected(x.error());
    auto y = place(call, "y", pointer_y);
    if (!y) return std::unexpected(y.error());
    GtkWidget* shown = build_gtk_menu(**menu);
    gtk_menu_attach_to_widget(GTK_MENU(shown), GTK_WIDGET((*window)->gtk_window), nullptr);
    g_signal_connect(shown, "deactivate", G_CALLBACK(destroy_later), nullptr);
    const GdkRectangle at{*x, *y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(shown), surface, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
    return json(nullptr);
}

CommandResult set_as_app_menu(const PageCall& call) {
    auto menu = menu_of_kind(call, MenuKind::menu);
    if (!menu) return std::unexpected(menu.error());
    call.app.manage(MenuBars{});
    call.app.state<MenuBars>()->app_menu = *menu;
    refresh(call);
    return json(nullptr);
}

// {rid, label?}: the menu bar of the window named, else of the calling window.
CommandResult set_as_window_menu(const PageCall& call) {
    auto menu = menu_of_kind(call, MenuKind::menu);
    if (!menu) return std::unexpected(menu.error());
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    call.app.manage(MenuBars{});
    call.app.state<MenuBars>()->window_menus[(*window)->label] = *menu;
    refresh(call);
    return json(nullptr);
}

// The desktops this shell runs on give these submenus nothing of their own: the mark is kept and read back.
CommandResult mark_submenu(const PageCall& call, std::string_view role) {
    auto submenu = menu_of_kind(call, MenuKind::submenu);
    if (!submenu) return std::unexpected(submenu.error());
    (*submenu)->role = role;
    return json(nullptr);
}

CommandResult set_as_windows_submenu(const PageCall& call) {
    return mark_submenu(call, "windows");
}

CommandResult set_as_help_submenu(const PageCall& call) {
    return mark_submenu(call, "help");
}

constexpr BuiltinEntry entries[] = {
    {"new", make},
    {"create_default", create_default},
    {"append", append},
    {"prepend", prepend},
    {"insert", insert},
    {"remove", remove},
    {"remove_at", remove_at},
    {"items", items},
    {"get", get},
    {"text", text},
    {"set_text", set_text},
    {"set_icon", set_icon},
    {"set_accelerator", set_accelerator},
    {"is_checked", is_checked},
    {"set_checked", set_checked},
    {"is_enabled", is_enabled},
    {"set_enabled", set_enabled},
    {"popup", popup},
    {"set_as_app_menu", set_as_app_menu},
    {"set_as_window_menu", set_as_window_menu},
    {"set_as_windows_submenu", set_as_windows_submenu},
    {"set_as_help_submenu", set_as_help_submenu},
};

}  // namespace

// Out of every menu that holds it, out of the menu bars, and its items free to go elsewhere.
void release_menu(MenuNode& node) {
    if (auto parent = node.parent.lock()) {
        std::erase_if(parent->items, [&](const auto& item) { return item.get() == &node; });
    }
    node.parent.reset();
    for (auto& item : node.items) item->parent.reset();
    node.items.clear();
    auto app = node.app.lock();
    if (!app) return;
    auto bars = AppHandle(app).state<MenuBars>();
    if (!bars) return;
    if (bars->app_menu.get() == &node) bars->app_menu.reset();
    std::erase_if(bars->window_menus, [&](const auto& entry) { return entry.second.get() == &node; });
    // The node may have been shown in a bar, as the bar itself or inside it.
    refresh_menu_bars(*app);
}

std::span<const BuiltinEntry> menu_builtins() {
    return entries;
}

}  // namespace kavro::framework::builtins
