// The page API's functions for the framework's built-in command areas. The page API calls this function
// with its invoke and adds the area objects it gives to window.__KAVRO_SHELL__. Each function is only an
// invoke of its command; the README lists every command's arguments and answer.
(function (invoke) {
  "use strict";

  const objectFreeze = Object.freeze;
  const keys = Object.keys;
  // An area and each of its functions, fixed as the page API's own are.
  const freeze = (area) => {
    for (const key of keys(area)) objectFreeze(area[key]);
    return objectFreeze(area);
  };
  const arrayFrom = Array.from;
  const isBytes = (value) => value instanceof Uint8Array || value instanceof ArrayBuffer;
  const labelled = (area, name) => (label) => invoke(`plugin:${area}|${name}`, label === undefined ? {} : { label });
  const onResource = (area, name, key) => (rid, value) =>
    invoke(`plugin:${area}|${name}`, key === undefined ? { rid } : { rid, [key]: value });

  const windowReads = [
    "current_monitor", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
    "inner_bounds", "outer_bounds", "title", "theme", "is_focused", "is_maximized", "is_minimized",
    "is_fullscreen", "is_visible", "is_decorated", "is_resizable", "is_enabled", "is_always_on_top",
    "is_maximizable", "is_minimizable", "is_closable",
  ];
  const camel = (name) => name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
  const windowArea = {
    getAllWindows: () => invoke("plugin:window|get_all_windows", {}),
    availableMonitors: () => invoke("plugin:window|available_monitors", {}),
    primaryMonitor: () => invoke("plugin:window|primary_monitor", {}),
    monitorFromPoint: (x, y) => invoke("plugin:window|monitor_from_point", { x, y }),
    cursorPosition: () => invoke("plugin:window|cursor_position", {}),
    toggleMaximize: labelled("window", "internal_toggle_maximize"),
  };
  for (const name of windowReads) windowArea[camel(name)] = labelled("window", name);

  const menuSetters = { setText: ["set_text", "text"], setIcon: ["set_icon", "icon"],
    setAccelerator: ["set_accelerator", "accelerator"], setChecked: ["set_checked", "checked"],
    setEnabled: ["set_enabled", "enabled"] };
  const menuArea = {
    new: (kind, options) => invoke("plugin:menu|new", { ...options, kind }),
    createDefault: () => invoke("plugin:menu|create_default", {}),
    append: (rid, items) => invoke("plugin:menu|append", { rid, items }),
    prepend: (rid, items) => invoke("plugin:menu|prepend", { rid, items }),
    insert: (rid, items, position) => invoke("plugin:menu|insert", { rid, items, position }),
    remove: (rid, item) => invoke("plugin:menu|remove", { rid, item }),
    removeAt: (rid, position) => invoke("plugin:menu|remove_at", { rid, position }),
    items: onResource("menu", "items"),
    get: (rid, id) => invoke("plugin:menu|get", { rid, id }),
    text: onResource("menu", "text"),
    isChecked: onResource("menu", "is_checked"),
    isEnabled: onResource("menu", "is_enabled"),
    popup: (rid, options) => invoke("plugin:menu|popup", { ...options, rid }),
    setAsAppMenu: (rid) => invoke("plugin:menu|set_as_app_menu", { rid }),
    setAsWindowMenu: (rid, label) => invoke("plugin:menu|set_as_window_menu", label === undefined ? { rid } : { rid, label }),
    setAsWindowsSubmenu: (rid) => invoke("plugin:menu|set_as_windows_submenu", { rid }),
    setAsHelpSubmenu: (rid) => invoke("plugin:menu|set_as_help_submenu", { rid }),
  };
  for (const [fn, [name, key]] of Object.entries(menuSetters)) menuArea[fn] = onResource("menu", name, key);

  const traySetters = { setIcon: ["set_icon", "icon"], setIconAsTemplate: ["set_icon_as_template", "template"],
    setTempDirPath: ["set_temp_dir_path", "path"], setMenu: ["set_menu", "menu"],
    setShowMenuOnLeftClick: ["set_show_menu_on_left_click", "on"], setTitle: ["set_title", "title"],
    setTooltip: ["set_tooltip", "tooltip"], setVisible: ["set_visible", "visible"] };
  const trayArea = {
    new: (options) => invoke("plugin:tray|new", { ...options }),
    getById: (id) => invoke("plugin:tray|get_by_id", { id }),
    removeById: (id) => invoke("plugin:tray|remove_by_id", { id }),
    removeAll: () => invoke("plugin:tray|remove_all", {}),
  };
  for (const [fn, [name, key]] of Object.entries(traySetters)) trayArea[fn] = onResource("tray", name, key);

  return {
    app: freeze({
      name: () => invoke("plugin:app|name", {}),
      identifier: () => invoke("plugin:app|identifier", {}),
      version: () => invoke("plugin:app|version", {}),
      packageKind: () => invoke("plugin:app|package_kind", {}),
      shellVersion: () => invoke("plugin:app|shell_version", {}),
      supportsMultipleWindows: () => invoke("plugin:app|supports_multiple_windows", {}),
      registerListener: (event) => invoke("plugin:app|register_listener", { event }),
      removeListener: (id) => invoke("plugin:app|remove_listener", { id }),
    }),
    window: freeze(windowArea),
    webview: freeze({
      getAllWebviews: () => invoke("plugin:webview|get_all_webviews", {}),
      webviewPosition: labelled("webview", "webview_position"),
      webviewSize: labelled("webview", "webview_size"),
      toggleDevtools: labelled("webview", "internal_toggle_devtools"),
    }),
    path: freeze({
      basename: (path, ext) => invoke("plugin:path|basename", ext === undefined ? { path } : { path, ext }),
      dirname: (path) => invoke("plugin:path|dirname", { path }),
      extname: (path) => invoke("plugin:path|extname", { path }),
      isAbsolute: (path) => invoke("plugin:path|is_absolute", { path }),
      join: (...paths) => invoke("plugin:path|join", { paths }),
      normalize: (path) => invoke("plugin:path|normalize", { path }),
      resolve: (...paths) => invoke("plugin:path|resolve", { paths }),
      resolveDirectory: (directory, path) =>
        invoke("plugin:path|resolve_directory", path === undefined ? { directory } : { directory, path }),
    }),
    image: freeze({
      fromBytes: (bytes) => invoke("plugin:image|from_bytes", isBytes(bytes) ? bytes : { bytes }),
      fromPath: (path) => invoke("plugin:image|from_path", { path }),
      new: (rgba, width, height) =>
        invoke("plugin:image|new", { rgba: isBytes(rgba) ? arrayFrom(new Uint8Array(rgba)) : rgba, width, height }),
      rgba: onResource("image", "rgba"),
      size: onResource("image", "size"),
    }),
    menu: freeze(menuArea),
    tray: freeze(trayArea),
    resources: freeze({ close: (rid) => invoke("plugin:resources|close", { rid }) }),
  };
})
