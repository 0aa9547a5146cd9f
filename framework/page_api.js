// The shell's page API, given to the top frame of every page before the page's own scripts.
//
// The framework calls this function with the per-launch call key. The key lives only in this closure: every
// call carries it, and the native side refuses calls without it, so frames that post to the message handler
// directly (iframes get no page API) are refused. builtinAreas (page_api_areas.js) makes the functions of the
// built-in command areas around this closure's invoke.
(function (callKey, builtinAreas) {
  "use strict";

  const channel = window.webkit.messageHandlers.kavro;
  const post = channel.postMessage.bind(channel);

  // A call travels as one JSON text each way: WebKit then carries a single string instead of converting
  // every value of the arguments and of the answer. Raw bytes (a Uint8Array or an ArrayBuffer) travel as an
  // array of numbers marked raw.
  function message(cmd, args) {
    if (args instanceof ArrayBuffer) args = new Uint8Array(args);
    const raw = args instanceof Uint8Array;
    const payload = raw ? Array.from(args) : args === undefined ? {} : args;
    return JSON.stringify({ key: callKey, cmd: String(cmd), raw, payload });
  }

  function failureText(failure) {
    return failure && failure.message !== undefined ? String(failure.message) : String(failure);
  }

  // A call resolves with the command's JSON value or rejects with its plain error text.
  function invoke(cmd, args) {
    let sent;
    try {
      sent = post(message(cmd, args));
    } catch (failure) {
      return Promise.reject(failureText(failure));  // arguments JSON cannot carry
    }
    return sent.then(
      (text) => {
        const reply = JSON.parse(text);
        if (reply.ok === true) return reply.value;
        throw typeof reply.error === "string" ? reply.error : String(reply.error);
      },
      (failure) => {
        throw failureText(failure);
      });
  }

  // Event listeners of this page by id; the native side knows the ids and event names, not the functions.
  const listeners = new Map();
  let nextListenerId = 1;

  function unlistenId(event, id) {
    if (!listeners.delete(id)) return Promise.resolve();
    return invoke("plugin:event|unlisten", { event, eventId: id });
  }

  // Resolves with a function that removes this listener again.
  function listen(event, handler) {
    const id = nextListenerId++;
    listeners.set(id, { event: String(event), handler });
    return invoke("plugin:event|listen", { event: String(event), handler: id }).then(
      () => () => unlistenId(String(event), id),
      (failure) => {
        listeners.delete(id);
        throw failure;
      });
  }

  // Removes every listener of `event` that calls `handler`.
  function unlisten(event, handler) {
    const removals = [];
    for (const [id, entry] of listeners) {
      if (entry.event === String(event) && entry.handler === handler) removals.push(unlistenId(entry.event, id));
    }
    return Promise.all(removals).then(() => undefined);
  }

  // Called by the native side with an event for some of this page's listeners.
  function dispatchEvent(message) {
    for (const id of message.handlers) {
      const entry = listeners.get(id);
      if (entry === undefined || entry.event !== message.event) continue;
      try {
        entry.handler({ event: message.event, id, payload: message.payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  const shell = Object.freeze({
    core: Object.freeze({ invoke }),
    event: Object.freeze({ listen, unlisten }),
    ...builtinAreas(invoke),
  });
  const internals = Object.freeze({ invoke, dispatchEvent });
  window.__KAVRO_SHELL__ = shell;
  window.__KAVRO_SHELL_INTERNALS__ = internals;
})
