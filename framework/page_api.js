// The shell's page API, given to the top frame of every page before the page's own scripts.
//
// The framework calls this function with the per-launch call key. The key lives only in this closure: every
// call carries it, and the native side refuses calls without it, so frames that post to the message handler
// directly (iframes get no page API) are refused. builtinAreas (page_api_areas.js) makes the functions of the
// built-in command areas around this closure's invoke.
//
// The key must stay a secret from every page script, and a page may replace any built-in after this script
// has run. So everything here uses the built-ins as they were when it ran, taken below, and the key only ever
// meets primitive texts: the call's text is written here by concatenation, never by handing an object that
// holds the key to anything a page can reach (the array a call with long texts is posted as is made and
// filled here and goes only to the message handler's own postMessage).
(function (callKey, builtinAreas) {
  "use strict";

  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const ownDescriptor = Object.getOwnPropertyDescriptor;
  const prototypeOf = Object.getPrototypeOf;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const fromCharCode = String.fromCharCode;
  const isArray = Array.isArray;
  const encodeBase64 = btoa;
  const PromiseType = Promise;
  const promiseThen = Promise.prototype.then;
  const MapType = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const mapForEach = Map.prototype.forEach;
  const Bytes = Uint8Array;
  const typedArray = prototypeOf(Uint8Array.prototype);
  const typedArrayName = ownDescriptor(typedArray, Symbol.toStringTag).get;
  const typedArrayBuffer = ownDescriptor(typedArray, "buffer").get;
  const typedArrayOffset = ownDescriptor(typedArray, "byteOffset").get;
  const typedArrayLength = ownDescriptor(typedArray, "byteLength").get;
  const bufferLength = ownDescriptor(ArrayBuffer.prototype, "byteLength").get;
  const bytesToBase64 = Uint8Array.prototype.toBase64;
  const logError = console.error;
  const consoleObject = console;
  const channel = window.webkit.messageHandlers.kavro;
  const postMessage = channel.postMessage;

  function rejected(reason) {
    return new PromiseType((resolve, reject) => reject(reason));
  }

  // The callbacks of `promise`, without the page's Promise.prototype.then.
  function whenSettled(promise, onValue, onFailure) {
    apply(promiseThen, promise, [onValue, onFailure]);
  }

  // A Uint8Array, or a new view of an ArrayBuffer; null for anything else. Told by the values' internal slots,
  // which a page cannot fake the way it can fake a prototype or Symbol.hasInstance.
  function rawBytes(args) {
    if (args === null || typeof args !== "object") return null;
    if (apply(typedArrayName, args, []) === "Uint8Array") return args;
    try {
      apply(bufferLength, args, []);
    } catch {
      return null;
    }
    return new Bytes(args);
  }

  // Standard base64 with padding. The fallback encodes slices whose length is a multiple of 3, so the pieces
  // join without padding in between.
  const encodingSlice = 3 * 10922;
  function base64Of(bytes) {
    if (bytesToBase64 !== undefined) return apply(bytesToBase64, bytes, []);
    const buffer = apply(typedArrayBuffer, bytes, []);
    const offset = apply(typedArrayOffset, bytes, []);
    const length = apply(typedArrayLength, bytes, []);
    let text = "";
    for (let at = 0; at < length; at += encodingSlice) {
      const part = new Bytes(buffer, offset + at, length - at < encodingSlice ? length - at : encodingSlice);
      text += encodeBase64(apply(fromCharCode, null, part));
    }
    return text;
  }

  // A new own element of an array of ours, set without passing through any setter a page put on a prototype.
  function putAt(array, index, value) {
    defineProperty(array, index, { __proto__: null, value, writable: true, enumerable: true, configurable: true });
  }

  // A call travels as one JSON text each way: WebKit then carries a single string instead of converting
  // every value of the arguments and of the answer. The text always begins with this prefix, which the native
  // side checks before it reads anything else. Raw bytes (a Uint8Array or an ArrayBuffer) travel as base64
  // text marked raw. The long texts among the arguments' own members (a chunk of a download) leave the JSON
  // text and travel beside it as they are, the call's text first and these in the order its "bulk" list names
  // them, so that neither side has to write or read them as JSON.
  const prefix = '{"key":"' + callKey + '","cmd":';
  const bulkLength = 65536;
  function callMessage(cmd, args) {
    const name = stringify(toText(cmd));
    const bytes = rawBytes(args);
    if (bytes !== null) return prefix + name + ',"raw":true,"payload":"' + base64Of(bytes) + '"}';
    if (args === undefined) return prefix + name + ',"raw":false,"payload":{}}';
    const names = [];
    const texts = [];
    let moved = 0;
    let root;
    let atRoot = true;
    const payload = stringify(args, function (key, value) {
      if (atRoot) {
        atRoot = false;
        root = value;
      } else if (this === root && typeof value === "string" && value.length >= bulkLength && !isArray(root)) {
        putAt(names, moved, key);
        putAt(texts, moved, value);
        moved++;
        return undefined;
      }
      return value;
    });
    // Values JSON has no text for (a function, a symbol) arrive as null.
    const written = typeof payload === "string" ? payload : "null";
    if (moved === 0) return prefix + name + ',"raw":false,"payload":' + written + "}";
    let list = "";
    for (let i = 0; i < moved; i++) list += (i === 0 ? "" : ",") + stringify(names[i]);
    const message = [prefix + name + ',"raw":false,"bulk":[' + list + '],"payload":' + written + "}"];
    for (let i = 0; i < moved; i++) putAt(message, i + 1, texts[i]);
    return message;
  }

  function failureText(failure) {
    return failure && failure.message !== undefined ? toText(failure.message) : toText(failure);
  }

  // A call resolves with the command's JSON value or rejects with its plain error text.
  function invoke(cmd, args) {
    let text;
    try {
      text = callMessage(cmd, args);
    } catch (failure) {
      return rejected(failureText(failure)); // arguments JSON cannot carry
    }
    return new PromiseType((resolve, reject) => {
      let sent;
      try {
        sent = apply(postMessage, channel, [text]);
      } catch (failure) {
        reject(failureText(failure));
        return;
      }
      whenSettled(
        sent,
        (replyText) => {
          const reply = parse(replyText);
          if (reply.ok === true) resolve(reply.value);
          else reject(typeof reply.error === "string" ? reply.error : toText(reply.error));
        },
        (failure) => reject(failureText(failure)));
    });
  }

  // Event listeners of this page by id; the native side knows the ids and event names, not the functions.
  const listeners = new MapType();
  let nextListenerId = 1;

  function unlistenId(event, id) {
    if (!apply(mapDelete, listeners, [id])) return new PromiseType((resolve) => resolve(undefined));
    return invoke("plugin:event|unlisten", { event, eventId: id });
  }

  // Resolves with a function that removes this listener again.
  function listen(event, handler) {
    const name = toText(event);
    const id = nextListenerId++;
    apply(mapSet, listeners, [id, { event: name, handler }]);
    return new PromiseType((resolve, reject) => {
      whenSettled(
        invoke("plugin:event|listen", { event: name, handler: id }),
        () => resolve(freeze(() => unlistenId(name, id))),
        (failure) => {
          apply(mapDelete, listeners, [id]);
          reject(failure);
        });
    });
  }

  // Removes every listener of `event` that calls `handler`.
  function unlisten(event, handler) {
    const name = toText(event);
    return new PromiseType((resolve, reject) => {
      let waiting = 1;
      const done = () => {
        if (--waiting === 0) resolve(undefined);
      };
      apply(mapForEach, listeners, [
        (entry, id) => {
          if (entry.event !== name || entry.handler !== handler) return;
          waiting++;
          whenSettled(unlistenId(name, id), done, reject);
        },
      ]);
      done();
    });
  }

  // Called by the native side with an event for some of this page's listeners.
  function dispatchEvent(message) {
    const handlers = message.handlers;
    for (let i = 0; i < handlers.length; i++) {
      const id = handlers[i];
      const entry = apply(mapGet, listeners, [id]);
      if (entry === undefined || entry.event !== message.event) continue;
      try {
        entry.handler({ event: message.event, id, payload: message.payload });
      } catch (error) {
        apply(logError, consoleObject, [error]);
      }
    }
  }

  for (const exposed of [invoke, listen, unlisten, dispatchEvent]) freeze(exposed);
  const shell = freeze({
    core: freeze({ invoke }),
    event: freeze({ listen, unlisten }),
    ...builtinAreas(invoke),
  });
  const internals = freeze({ invoke, dispatchEvent });
  // Fixed globals: the native side reaches dispatchEvent through them, so a page cannot put its own in.
  defineProperty(window, "__KAVRO_SHELL__", { value: shell, enumerable: true });
  defineProperty(window, "__KAVRO_SHELL_INTERNALS__", { value: internals, enumerable: true });
})
