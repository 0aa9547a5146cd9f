// The page bridge: lets the platform's pages, written for a browser tab and a mobile shell, use this desktop
// shell unchanged. It runs in the top frame of every document, after the page API script and before the page's
// own scripts. Three independent parts, each with its own guard or activation test: the speech bridge, the
// scope guard and the catalogue install bridge.
//
// The program calls this function with the platform's domain from its build-time settings.
(function (platformDomain) {
  "use strict";

  // Whether a host name is the platform's domain or one of its subdomains.
  function isPlatformHost(host) {
    return host === platformDomain || host.endsWith("." + platformDomain);
  }

  // Speech bridge: answers the pages' "kavro.tts." messages with the shell's speech commands. It never
  // throws into the page; failed calls are dropped, and missing native speech shows only as a missing pong.
  (function () {
    try {
      if (window.__KAVRO_DESKTOP_BRIDGE_INSTALLED__) return;
      window.__KAVRO_DESKTOP_BRIDGE_INSTALLED__ = true;
      window.__KAVRO_DESKTOP__ = true;

      const MAX_TEXT = 400;
      const DEFAULT_LANG = "fa-IR";

      // The command's promise, or null when there is no page API or calling it throws.
      function invoke(cmd, args) {
        try {
          const shell = window.__KAVRO_SHELL__;
          if (shell && shell.core && typeof shell.core.invoke === "function") {
            return Promise.resolve(shell.core.invoke(cmd, args));
          }
        } catch (error) {
          // counts as no promise
        }
        return null;
      }

      function callAndForget(cmd, args) {
        const promise = invoke(cmd, args);
        if (promise) promise.catch(() => {});
      }

      // Asked once per document; while the first probe is pending, speech counts as unavailable.
      let probed = false;
      let available = false;

      function probeNativeTts() {
        if (probed) return Promise.resolve(available);
        probed = true;
        const promise = invoke("tts_available", {});
        if (!promise) return Promise.resolve(false);
        return promise.then(
          (answer) => (available = Boolean(answer)),
          () => (available = false));
      }

      function isTrustedOrigin(origin) {
        if (origin === location.origin) return true;
        let host;
        try {
          host = new URL(origin).hostname;
        } catch (error) {
          return false;
        }
        return isPlatformHost(host) || host === "localhost" || host === "127.0.0.1";
      }

      function speak(data) {
        if (typeof data.text !== "string") return;
        let cut = data.text.slice(0, MAX_TEXT);
        // A cut through a surrogate pair would leave half a character, which the shell cannot read: the whole
        // call would fail and nothing be spoken.
        const lastUnit = cut.charCodeAt(MAX_TEXT - 1);
        if (lastUnit >= 0xd800 && lastUnit <= 0xdbff) cut = cut.slice(0, -1);
        const text = cut.trim();
        if (text === "") return;
        const lang = typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
        const rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : 1.0;
        probeNativeTts().then((ok) => {
          if (ok) callAndForget("tts_speak", { text, lang, rate });
        });
      }

      function answerPing(event) {
        probeNativeTts().then((ok) => {
          if (!ok) return;
          try {
            const target = event.source || window;
            target.postMessage({ type: "kavro.tts.pong" }, event.origin === "null" ? "*" : event.origin);
          } catch (error) {
            // the pinging window is gone or refuses the message
          }
        });
      }

      window.addEventListener("message", (event) => {
        try {
          const data = event.data;
          if (!data || typeof data !== "object") return;
          const type = data.type;
          if (typeof type !== "string" || !type.startsWith("kavro.tts.")) return;
          if (!isTrustedOrigin(event.origin)) return;
          if (type === "kavro.tts.speak") speak(data);
          else if (type === "kavro.tts.stop") {
            if (available) callAndForget("tts_stop", {});
          } else if (type === "kavro.tts.ping") answerPing(event);
        } catch (error) {
          // never into the page
        }
      });
    } catch (error) {
      // never into the page
    }
  })();

  // Scope guard: a window that strayed onto the platform's launcher page goes back to its own panel. Any
  // exception ends it without navigation.
  (function () {
    try {
      if (window.__KV_SCOPE_GUARD__) return;
      window.__KV_SCOPE_GUARD__ = true;

      const KEEP_PARAMS = ["auth", "next", "redirect", "share", "kavro_sso", "signin", "login", "ticket"];
      const LAUNCHER_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
      const EXEMPT_PANEL = "/app/browser";
      const BOUNCE_KEY = "kavro.scope.bounce";
      const BOUNCE_WINDOW_MS = 15000;
      const BOUNCE_LIMIT = 3;
      const ADDRESS_BOUNCE_LIMIT = 2;

      function isLauncherEntry(path) {
        return LAUNCHER_PATHS.includes(path);
      }

      // Opaque origins ("null") are never the same origin.
      function sameOrigin(a, b) {
        return a.origin !== "null" && a.origin === b.origin;
      }

      // The address to go back to, or "" to leave the window alone.
      function scopeTarget(start, here, referrer) {
        let startUrl;
        let hereUrl;
        try {
          startUrl = new URL(start);
          hereUrl = new URL(here);
        } catch (error) {
          return "";
        }
        if (!sameOrigin(startUrl, hereUrl)) return "";
        const panel = /^\/app\/[^/]+/.exec(startUrl.pathname);
        if (!panel) return "";
        const ownPath = panel[0];
        if (ownPath === EXEMPT_PANEL) return "";
        const path = hereUrl.pathname;
        if (path === ownPath || path.startsWith(ownPath + "/")) return "";
        if (KEEP_PARAMS.some((name) => hereUrl.searchParams.has(name))) return "";
        if (isLauncherEntry(path)) return startUrl.href;
        if (referrer) {
          try {
            const from = new URL(referrer);
            if (sameOrigin(from, startUrl) && isLauncherEntry(from.pathname)) return startUrl.href;
          } catch (error) {
            // an unreadable referrer sends nobody back
          }
        }
        return "";
      }

      window.__kvScopeTarget = scopeTarget;

      if (window.top !== window) return;
      const start = window.__KV_PANEL_URL;
      if (typeof start !== "string" || start === "") return;
      const here = String(location.href);
      let referrer = "";
      try {
        referrer = document.referrer ? String(document.referrer) : "";
      } catch (error) {
        referrer = "";
      }
      const target = scopeTarget(start, here, referrer);
      if (target === "") return;

      // The loop breaker: at most three bounces, each within 15 s of the one before, counted in the window's
      // session storage. Whether this bounce may go ahead; throws when session storage is unusable.
      function takeSessionBounce() {
        const now = Date.now();
        const stored = JSON.parse(sessionStorage.getItem(BOUNCE_KEY));
        const recent = stored !== null && typeof stored === "object" && typeof stored.t === "number" &&
          now - stored.t < BOUNCE_WINDOW_MS && typeof stored.n === "number";
        const count = recent ? stored.n | 0 : 0;
        if (count >= BOUNCE_LIMIT) return false;
        sessionStorage.setItem(BOUNCE_KEY, JSON.stringify({ n: count + 1, t: now }));
        return true;
      }

      // Without session storage the count rides in the address, as "kvb".
      function bounceByAddress() {
        const counted = /[?&]kvb=([^&#]*)/.exec(here);
        const parsed = counted ? parseInt(counted[1], 10) : 0;
        const count = Number.isNaN(parsed) ? 0 : parsed;
        if (count >= ADDRESS_BOUNCE_LIMIT) return;
        const next = new URL(target);
        next.searchParams.set("kvb", String(count + 1));
        location.replace(next.href);
      }

      let allowed;
      try {
        allowed = takeSessionBounce();
      } catch (error) {
        try {
          bounceByAddress();
        } catch (ignored) {
          // stays where it is
        }
        return;
      }
      if (allowed) location.replace(target);
    } catch (error) {
      // never into the page
    }
  })();

  // Catalogue install bridge: on the catalogue panel's page, downloads installers the page asks for and drives
  // the catalogue commands with them.
  (function () {
    const BRIDGE_PATH = "/app/korvan-desktop";
    const FLUSH_BYTES = 2 << 20;
    const SLICE_BYTES = 0x8000;
    const PROGRESS_INTERVAL_MS = 500;
    const SIZE_TOLERANCE = 4096;

    const path = location.pathname;
    if (path !== BRIDGE_PATH && !path.startsWith(BRIDGE_PATH + "/")) return;
    if (!window.__KAVRO_SHELL__ && !window.__KAVRO_SHELL_INTERNALS__) return;

    // https, any labels of letters, digits and '-', then the platform's domain and the path: no other port,
    // no user name.
    const domainPattern = platformDomain.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    const KAVRO_ADDRESS = new RegExp("^https://([a-z0-9-]+\\.)*" + domainPattern + "/", "i");

    function invoke(cmd, args) {
      const payload = args === undefined ? {} : args;
      try {
        const shell = window.__KAVRO_SHELL__;
        if (shell && shell.core && typeof shell.core.invoke === "function") {
          return Promise.resolve(shell.core.invoke(cmd, payload));
        }
        const internals = window.__KAVRO_SHELL_INTERNALS__;
        if (internals && typeof internals.invoke === "function") {
          return Promise.resolve(internals.invoke(cmd, payload));
        }
      } catch (error) {
        return Promise.reject(error);
      }
      return Promise.reject(new Error("no shell"));
    }

    function reply(fields) {
      window.postMessage(Object.assign({ kavroKorvanReply: 1 }, fields), location.origin);
    }

    // A rejected command gives its error text; an exception its message.
    function failureText(error) {
      if (error !== null && typeof error === "object" && error.message !== undefined) return String(error.message);
      return String(error);
    }

    const jobs = new Map();

    function endJob(key, job) {
      if (jobs.get(key) === job) jobs.delete(key);
    }

    // Takes the first `count` buffered bytes out of the buffer: a view into a read's own bytes when one piece
    // holds them all, else a copy of exactly `count` bytes.
    function take(buffer, count) {
      const pieces = buffer.pieces;
      let used = 0;
      let bytes;
      if (pieces[0].length >= count) {
        bytes = pieces[0].subarray(0, count);
        if (pieces[0].length === count) used = 1;
        else pieces[0] = pieces[0].subarray(count);
      } else {
        bytes = new Uint8Array(count);
        for (let at = 0; at < count;) {
          const piece = pieces[used];
          const part = Math.min(piece.length, count - at);
          bytes.set(piece.subarray(0, part), at);
          at += part;
          if (part === piece.length) used++;
          else pieces[used] = piece.subarray(part);
        }
      }
      pieces.splice(0, used);
      buffer.bytes -= count;
      return bytes;
    }

    // Sends the first `count` buffered bytes as one base64 chunk; resolves with the chunk command's answer.
    async function flush(buffer, count) {
      if (count === 0) return;
      const bytes = take(buffer, count);
      let binary = "";
      for (let i = 0; i < bytes.length; i += SLICE_BYTES) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + SLICE_BYTES));
      }
      await invoke("kavro_korvan_chunk", { data: btoa(binary) });
    }

    async function install(request) {
      const key = request.key;
      let address = request.url === undefined || request.url === null ? "" : String(request.url);
      try {
        address = new URL(address, location.href).href;
      } catch (error) {
        // stays as given, and the address test refuses it
      }
      if (!KAVRO_ADDRESS.test(address)) {
        reply({ op: "state", key, state: "failed", reason: "not a Kavro address" });
        return;
      }

      const job = {
        cancelled: false,
        abort: typeof AbortController === "function" ? new AbortController() : null,
      };
      jobs.set(key, job);
      const size = Number(request.size) || 0;

      try {
        const pathPart = address.split("?")[0];
        const segment = pathPart.slice(pathPart.lastIndexOf("/") + 1);
        const filename = segment === "" ? String(key) + ".exe" : decodeURIComponent(segment);

        reply({ op: "state", key, state: "downloading" });
        const response = await fetch(address, {
          credentials: "include",
          signal: job.abort ? job.abort.signal : undefined,
        });
        if (response.status < 200 || response.status > 299 || !response.body) {
          throw new Error("download " + response.status);
        }
        let lastTime = Date.now();
        let lastReceived = 0;
        const announced = Number(response.headers.get("Content-Length"));
        const total = Number.isFinite(announced) && announced !== 0 ? announced : size;

        await invoke("kavro_korvan_begin", { filename, total: total === 0 ? null : total });

        const reader = response.body.getReader();
        const buffer = { pieces: [], bytes: 0 };
        let received = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (job.cancelled) throw new Error("cancelled");
          if (done) break;
          buffer.pieces.push(value);
          buffer.bytes += value.length;
          received += value.length;
          const now = Date.now();
          if (now - lastTime >= PROGRESS_INTERVAL_MS) {
            const rate = ((received - lastReceived) * 1000) / (now - lastTime);
            reply({ op: "progress", key, received, total, rate });
            lastTime = now;
            lastReceived = received;
          }
          // Exactly 2 MiB a batch however much one read returned, so that neither this process nor the shell
          // holds more than a batch of text at a time. A job cancelled meanwhile sends no more; its next read
          // ends it.
          while (buffer.bytes >= FLUSH_BYTES && !job.cancelled) await flush(buffer, FLUSH_BYTES);
        }
        await flush(buffer, buffer.bytes);
        reply({ op: "progress", key, received, total: total === 0 ? received : total, rate: 0 });

        reply({ op: "state", key, state: "verifying" });
        if (size !== 0 && Math.abs(received - size) > SIZE_TOLERANCE) {
          throw new Error("size differs from the catalogue");
        }

        reply({ op: "state", key, state: "installing" });
        const answer = await invoke("kavro_korvan_install", {
          kind: request.kind === undefined ? null : request.kind,
        });
        endJob(key, job);
        if (answer && answer.exit === 0) {
          const installedPath = answer.path === undefined || answer.path === null ? "" : answer.path;
          reply({ op: "state", key, state: "installed", path: installedPath });
        } else {
          const exit = answer === undefined || answer === null || answer.exit === undefined ? "?" : answer.exit;
          reply({ op: "state", key, state: "failed", reason: "installer exit " + exit });
        }
      } catch (error) {
        const cancelled = job.cancelled;
        endJob(key, job);
        invoke("kavro_korvan_cancel", {}).catch(() => {});
        reply({ op: "state", key, state: cancelled ? "cancelled" : "failed", reason: failureText(error) });
      }
    }

    function cancel(key) {
      const job = jobs.get(key);
      if (!job) return;
      job.cancelled = true;
      try {
        if (job.abort) job.abort.abort();
      } catch (error) {
        // the download ends at its next read anyway
      }
    }

    window.addEventListener("message", (event) => {
      if (event.source !== window) return;
      const data = event.data;
      if (data === null || typeof data !== "object" || data.kavroKorvan !== 1) return;
      switch (data.op) {
        case "hello":
          reply({ op: "hello", ok: true });
          break;
        case "installed":
          invoke("kavro_korvan_installed", {}).then(
            (apps) => reply({ op: "installed", id: data.id, apps }),
            () => reply({ op: "installed", id: data.id, apps: [] }));
          break;
        case "launch":
          invoke("kavro_korvan_launch", { path: data.path }).then(
            () => reply({ op: "launched", id: data.id }),
            (error) => reply({ op: "launched", id: data.id, error: failureText(error) }));
          break;
        case "cancel":
          cancel(data.key);
          break;
        case "install":
          install(data);
          break;
        default:
          break;
      }
    });
    reply({ op: "hello", ok: true });
  })();
})
