// The browser build in a real browser: serves build/web on 127.0.0.1, opens it in headless Chromium through
// the DevTools protocol (over --remote-debugging-pipe, so no WebSocket library is needed) and checks the
// canvas, the drawing against the snapshot tool's frames, the animation, the button under the pointer, the
// end of the program on Escape and that the page throws nothing.
// Usage: node tests/web/PageTest.mjs WEB_FOLDER SNAPSHOT_TOOL [CHROMIUM]
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync, inflateSync } from "node:zlib";
import { serveFolder } from "../../scripts/web-serve.mjs";

const [webFolder, snapshotTool, chromium = "chromium"] = process.argv.slice(2);
if (!webFolder || !snapshotTool) {
  console.error("usage: node tests/web/PageTest.mjs WEB_FOLDER SNAPSHOT_TOOL [CHROMIUM]");
  process.exit(2);
}
const width = 800;
const height = 600;
const scratch = mkdtempSync(join(tmpdir(), "lumivane-web-test-"));
let failures = 0;

function check(ok, what, detail = "") {
  console.log(`${ok ? "ok" : "FAIL"} - ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
}

// ---- PNG: 8-bit RGB or RGBA, not interlaced (what Chromium and Cairo write), to RGBA pixels ----
function decodePng(bytes) {
  let offset = 8;
  let w = 0, h = 0, channels = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error("unsupported PNG");
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = w * channels;
  const rows = Buffer.alloc(stride * h);
  for (let y = 0; y < h; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const c = i >= channels ? up[i - channels] : 0;
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(w * h * 4, 0xff);
  for (let i = 0; i < w * h; i++) {
    rgba[i * 4] = rows[i * channels];
    rgba[i * 4 + 1] = rows[i * channels + 1];
    rgba[i * 4 + 2] = rows[i * channels + 2];
  }
  return { width: w, height: h, rgba };
}

// RGBA pixels to an 8-bit RGBA PNG (filter 0 on every row), for the pictures a failed comparison leaves.
function encodePng(image) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => { let c = 0xffffffff; for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, body) => {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(type, 4, "latin1");
    body.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(image.width, 0);
  header.writeUInt32BE(image.height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((image.width * 4 + 1) * image.height);
  for (let y = 0; y < image.height; y++) image.rgba.copy(rows, y * (image.width * 4 + 1) + 1, y * image.width * 4, (y + 1) * image.width * 4);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

const pixel = (image, x, y) => [...image.rgba.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 3)];

// ---- the reference: the snapshot tool's frames, and the pixels that stay the same while the scene moves ----
let snapshots = 0;
function snapshot(time, flags = []) {
  const file = join(scratch, `snapshot-${snapshots++}.png`);
  return new Promise((done, fail) => {
    execFile(snapshotTool, ["--output", file, "--time", String(time), ...flags], (error) =>
      error ? fail(error) : done(decodePng(readFileSync(file))));
  });
}
// Times every 0.65 s over the animation's 20π-second loop, so that each moving shape passes nearly every pixel
// it ever covers in one of them (it moves by far less than its own size between two). The button does not move,
// so which pixels stay still does not depend on its state.
const referenceTimes = Array.from({ length: 97 }, (_, i) => i * 0.65);
async function stillPixels() {
  const frames = [];
  for (let i = 0; i < referenceTimes.length; i += 4) {
    frames.push(...await Promise.all(referenceTimes.slice(i, i + 4).map((t) => snapshot(t))));
  }
  const moving = new Uint8Array(width * height);
  for (let i = 0; i < width * height; i++) {
    moving[i] = frames.some((f) => f.rgba.readUInt32BE(i * 4) !== frames[0].rgba.readUInt32BE(i * 4)) ? 1 : 0;
  }
  // Samples of the loop can agree by chance at the edge of a moving shape, and miss a sliver where it turns:
  // a pixel counts as still only when nothing within three pixels of it moved.
  const still = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let near = 0;
      for (let dy = -3; dy <= 3 && !near; dy++) {
        for (let dx = -3; dx <= 3 && !near; dx++) {
          const u = x + dx, v = y + dy;
          near = u >= 0 && v >= 0 && u < width && v < height ? moving[v * width + u] : 0;
        }
      }
      still[y * width + x] = near ? 0 : 1;
    }
  }
  return still;
}
// The snapshot tool's frame for a state of the button, with the pixels to compare.
const reference = async (still, flags = []) => ({ frame: await snapshot(0, flags), still });

// Compares a box of the page's frame with the reference at the pixels that do not move: how many differ,
// and by how much at most.
function compare(page, reference, box) {
  let differing = 0, compared = 0, largest = 0;
  for (let y = box.y0; y < box.y1; y++) {
    for (let x = box.x0; x < box.x1; x++) {
      const i = y * width + x;
      if (!reference.still[i]) continue;
      compared++;
      const a = pixel(page, x, y), b = pixel(reference.frame, x, y);
      const diff = Math.max(...a.map((v, c) => Math.abs(v - b[c])));
      if (diff > 0) differing++;
      largest = Math.max(largest, diff);
    }
  }
  return { differing, compared, largest };
}
// A failed comparison leaves the page's frame, the reference and their difference (red where a still pixel
// differs) side by side in one picture beside the web folder.
const failureFolder = join(webFolder, "..", "web-test-failures");
function keepPictures(name, page, reference) {
  const side = { width: width * 3, height, rgba: Buffer.alloc(width * 3 * height * 4, 0xff) };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      page.rgba.copy(side.rgba, (y * width * 3 + x) * 4, i, i + 4);
      reference.frame.rgba.copy(side.rgba, (y * width * 3 + width + x) * 4, i, i + 4);
      const same = page.rgba.readUInt32BE(i) === reference.frame.rgba.readUInt32BE(i);
      const grey = reference.still[y * width + x] ? 0 : 60;
      side.rgba.set(same ? [grey, grey, grey] : reference.still[y * width + x] ? [255, 0, 0] : [90, 90, 90],
                    (y * width * 3 + 2 * width + x) * 4);
    }
  }
  mkdirSync(failureFolder, { recursive: true });
  const file = join(failureFolder, `${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
  writeFileSync(file, encodePng(side));
  return file;
}
const describe = (r) => `${r.differing} of ${r.compared} still pixels differ, by up to ${r.largest}`;

function changedPixels(a, b, box) {
  let changed = 0;
  for (let y = box.y0; y < box.y1; y++) {
    for (let x = box.x0; x < box.x1; x++) {
      if (a.rgba.readUInt32BE((y * width + x) * 4) !== b.rgba.readUInt32BE((y * width + x) * 4)) changed++;
    }
  }
  return changed;
}

// The drawing rules' arithmetic in 8 bits, as Cairo and pixman do it: a colour channel becomes
// round(v * 65535) >> 8, sources are premultiplied before that, and OVER adds dst * (255 - alpha) / 255 with
// pixman's rounding.
const channel = (v) => Math.floor(v * 65535 + 0.5) >> 8;
const mulUn8 = (a, b) => { const t = a * b + 0x80; return ((t >> 8) + t) >> 8; };
const over = ([r, g, b, a], dst) => [r * a, g * a, b * a].map((v, c) => channel(v) + mulUn8(dst[c], 255 - channel(a)));
const background = [0.1, 0.1, 0.15].map(channel);

// ---- the browser, through the DevTools protocol on file descriptors 3 (commands) and 4 (replies) ----
const profile = join(scratch, "profile");
const flags = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--remote-debugging-pipe",
  "--force-device-scale-factor=1", "--force-color-profile=srgb",
  ...(process.getuid() === 0 ? ["--no-sandbox"] : []), "about:blank",
];
// In a process group of its own, so that its helper processes can be waited for when it has gone.
let nextId = 1;
const pending = new Map();
const browser = spawn(chromium, flags, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"], detached: true });
let browserLog = "";
browser.on("error", (error) => { browserLog += `\ncannot start ${chromium}: ${error.message}`; });
// A browser that has gone answers nothing more: every command still waiting fails at once.
browser.stdio[3].on("error", () => {});
browser.on("exit", (code, signal) => {
  for (const { fail, method } of pending.values()) fail(new Error(`${method}: the browser ended (${signal ?? code})`));
  pending.clear();
});
browser.stdio[2].on("data", (chunk) => { browserLog = (browserLog + chunk).slice(-4000); });
const listeners = [];
let incoming = Buffer.alloc(0);
browser.stdio[4].on("data", (chunk) => {
  incoming = Buffer.concat([incoming, chunk]);
  let end;
  while ((end = incoming.indexOf(0)) >= 0) {
    const message = JSON.parse(incoming.toString("utf8", 0, end));
    incoming = incoming.subarray(end + 1);
    if (message.id && pending.has(message.id)) {
      const { done, fail, method } = pending.get(message.id);
      pending.delete(message.id);
      message.error ? fail(new Error(`${method}: ${message.error.message}`)) : done(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  }
});
function send(method, params = {}, sessionId) {
  if (browser.pid === undefined || browser.exitCode !== null) return Promise.reject(new Error(`${method}: no browser`));
  const id = nextId++;
  browser.stdio[3].write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + "\0");
  return new Promise((done, fail) => {
    pending.set(id, { done, fail, method });
    setTimeout(() => fail(new Error(`${method}: no answer within 30 s`)), 30000).unref();
  });
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

let server;
async function main() {
  server = await serveFolder(webFolder);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const { targetInfos } = await send("Target.getTargets");
  const target = targetInfos.find((t) => t.type === "page");
  const { sessionId } = await send("Target.attachToTarget", { targetId: target.targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  const evaluate = async (expression) =>
    (await page("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true })).result.value;

  const exceptions = [];
  const consoleErrors = [];
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === "Runtime.exceptionThrown") exceptions.push(m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text);
    if (m.method === "Runtime.consoleAPICalled" && m.params.type === "error") consoleErrors.push(m.params.args.map((a) => a.value ?? a.description).join(" "));
  });
  await page("Runtime.enable");
  await page("Page.enable");
  // A viewport the whole page fits in (a headless window's own viewport is smaller than the window).
  const viewport = { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false };
  await page("Emulation.setDeviceMetricsOverride", viewport);
  // Each frame is one texture upload through WebGL: counting them gives the page's frame rate.
  await page("Page.addScriptToEvaluateOnNewDocument", { source: `
      window.lumivaneUploads = 0;
      for (const gl of [WebGLRenderingContext, WebGL2RenderingContext]) {
        const upload = gl.prototype.texSubImage2D;
        gl.prototype.texSubImage2D = function (...args) { window.lumivaneUploads++; return upload.apply(this, args); };
      }` });
  await page("Page.navigate", { url });

  // Running once the runtime is up and the first frames have been drawn.
  let started = false;
  for (let i = 0; i < 300 && !started; i++) {
    await sleep(100);
    started = await evaluate(`document.getElementById("status").textContent === ""`);
  }
  check(started, "the program starts in the page within 30 s");
  if (!started) return;
  await sleep(500);

  const canvas = await evaluate(`(() => { const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      return { x: r.x, y: r.y, cssWidth: r.width, cssHeight: r.height, width: c.width, height: c.height }; })()`);
  check(canvas.width === width && canvas.height === height && canvas.cssWidth === width && canvas.cssHeight === height,
        "the canvas is 800x600, in pixels and on the page", JSON.stringify(canvas));
  const screenshot = async () => decodePng(Buffer.from((await page("Page.captureScreenshot", {
    format: "png", clip: { x: canvas.x, y: canvas.y, width, height, scale: 1 } })).data, "base64"));
  const pointer = (type, x, y, extra = {}) =>
    page("Input.dispatchMouseEvent", { type, x: canvas.x + x, y: canvas.y + y, ...extra });
  // A frame is drawn every 16 ms plus the drawing; this leaves several for each change to show.
  const settle = () => sleep(300);

  // The whole page as a visitor sees it, kept beside the web folder for a person to look at.
  const pagePicture = join(webFolder, "..", "web-test-page.png");
  writeFileSync(pagePicture, Buffer.from((await page("Page.captureScreenshot", { format: "png" })).data, "base64"));
  console.log(`# the page as it looks: ${pagePicture}`);

  // The resting frame.
  const still = await stillPixels();
  const rest = await reference(still);
  const first = await screenshot();
  const heading = { x0: 210, y0: 4, x1: 430, y1: 40 };
  const footer = { x0: 10, y0: 560, x1: 130, y1: 590 };
  const label = { x0: 620, y0: 284, x1: 680, y1: 312 };
  for (const [name, box] of [["heading", heading], ["footer", footer], ["button's label", label]]) {
    const r = compare(first, rest, box);
    const ok = r.compared > 0 && r.differing === 0;
    check(ok, `the ${name} matches the snapshot tool's frame pixel for pixel`,
          describe(r) + (ok ? "" : `; see ${keepPictures(name, first, rest)}`));
  }
  const whole = compare(first, rest, { x0: 0, y0: 0, x1: width, y1: height });
  check(whole.largest <= 2, "every pixel that stays still matches the snapshot tool's frame within 2 of 255",
        describe(whole) + (whole.largest <= 2 ? "" : `; see ${keepPictures("whole frame", first, rest)}`));
  const points = [
    ["the background", [5, 5], background],
    ["the orange card", [700, 100], over([1.0, 0.5, 0.2, 0.8], background)],
    ["the green card", [600, 190], over([0.2, 1.0, 0.5, 0.8], background)],
  ];
  for (const [name, [x, y], expected] of points) {
    const got = pixel(first, x, y);
    check(got.every((v, c) => v === expected[c]), `${name} at (${x}, ${y}) has the colour the drawing rules give`,
          `got ${got}, expected ${expected}`);
  }

  // The animation runs: a second later the moving shapes are elsewhere, the still ones where they were.
  const uploads = await evaluate("window.lumivaneUploads");
  const counted = Date.now();
  await sleep(1000);
  const later = await screenshot();
  const rate = ((await evaluate("window.lumivaneUploads")) - uploads) / ((Date.now() - counted) / 1000);
  console.log(`# frames presented a second: ${rate.toFixed(1)}`);
  const moved = changedPixels(first, later, { x0: 0, y0: 0, x1: width, y1: height });
  check(moved > 1000, "the scene moves: a second later many pixels differ", `${moved} pixels`);
  check(compare(later, rest, heading).differing === 0, "the heading stays still");

  // The button under the pointer, as on the desktop: hover, press (sunk, no shadow), click (a new colour).
  const buttonBox = { x0: 570, y0: 220, x1: 730, y1: 386 };
  const body = { x0: 600, y0: 250, x1: 700, y1: 350 };
  const hoverReference = await reference(still, ["--hover"]);
  await pointer("mouseMoved", 650, 300);
  await settle();
  const hovered = compare(await screenshot(), hoverReference, buttonBox);
  check(hovered.largest <= 2, "hovered, the button is lit as the snapshot tool draws it", describe(hovered));
  await pointer("mouseMoved", 400, 60);
  await settle();
  const left = compare(await screenshot(), rest, buttonBox);
  check(left.largest <= 2, "with the pointer gone, the button rests again", describe(left));
  await pointer("mouseMoved", 650, 300);
  await pointer("mousePressed", 650, 300, { button: "left", buttons: 1, clickCount: 1 });
  await settle();
  const pressed = compare(await screenshot(), await reference(still, ["--hover", "--press"]), buttonBox);
  check(pressed.largest <= 2, "pressed, the button sinks and loses its shadow as the snapshot tool draws it", describe(pressed));
  await pointer("mouseReleased", 650, 300, { button: "left", buttons: 0, clickCount: 1 });
  await settle();
  const clicked = await screenshot();
  const recoloured = changedPixels(clicked, hoverReference.frame, body);
  check(recoloured > 2000, "a click gives the button a new colour", `${recoloured} of the body's pixels changed`);
  await pointer("mousePressed", 650, 300, { button: "left", buttons: 1, clickCount: 1 });
  await pointer("mouseReleased", 650, 300, { button: "left", buttons: 0, clickCount: 1 });
  await settle();
  const twice = await screenshot();
  const again = changedPixels(twice, clicked, body);
  check(again > 2000, "a second click gives it another colour", `${again} pixels changed`);
  // A press that starts off the button is no click, wherever it ends.
  await pointer("mouseMoved", 400, 60);
  await pointer("mousePressed", 400, 60, { button: "left", buttons: 1, clickCount: 1 });
  await pointer("mouseMoved", 650, 300, { buttons: 1 });
  await pointer("mouseReleased", 650, 300, { button: "left", buttons: 0, clickCount: 1 });
  await settle();
  const kept = changedPixels(await screenshot(), twice, body);
  check(kept === 0, "a press begun off the button and released on it keeps the colour", `${kept} pixels changed`);

  // The page is laid out at a fixed size: a larger browser window leaves the canvas and the frame as they are.
  await page("Emulation.setDeviceMetricsOverride", { ...viewport, width: 1400, height: 1000 });
  await settle();
  const resized = await evaluate(`[document.getElementById("canvas").width, document.getElementById("canvas").height]`);
  check(resized[0] === width && resized[1] === height, "a larger browser window leaves the canvas at 800x600", `${resized}`);
  await page("Emulation.setDeviceMetricsOverride", viewport);

  // Escape ends the loop; the page says the program has ended instead of showing its last frame.
  await page("Input.dispatchKeyEvent", { type: "keyDown", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
  await page("Input.dispatchKeyEvent", { type: "keyUp", key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 });
  let ended = null;
  for (let i = 0; i < 50 && !ended; i++) {
    await sleep(100);
    ended = await evaluate(`(() => { const s = document.getElementById("status");
        return s.dataset.exitStatus === undefined ? null
             : { status: s.dataset.exitStatus, text: s.textContent, canvasHidden: document.getElementById("canvas").hidden }; })()`);
  }
  check(ended !== null && ended.status === "0" && ended.canvasHidden && /has ended/.test(ended.text),
        "Escape ends the program with status 0 and the page says so in place of the frame", JSON.stringify(ended));

  check(exceptions.length === 0, "no uncaught exception on the page", exceptions.join("; "));
  check(consoleErrors.length === 0, "nothing written to the console as an error", consoleErrors.join("; "));
}

try {
  await main();
} catch (error) {
  check(false, "the test ran to its end", `${error.message}; the browser's last lines: ${browserLog.trim().split("\n").slice(-5).join(" | ")}`);
} finally {
  server?.close();
  if (browser.pid !== undefined) await Promise.race([send("Browser.close").catch(() => {}), sleep(3000)]);
  const running = () => browser.pid !== undefined && browser.exitCode === null && browser.signalCode === null;
  if (running()) browser.kill("SIGTERM");
  if (running()) await Promise.race([new Promise((done) => browser.once("exit", done)), sleep(5000)]);
  if (running()) browser.kill("SIGKILL");
  // The group is the browser's own (its id is the browser's pid, which was ours to spawn): its helpers get
  // five seconds to follow it before they are stopped.
  const groupAlive = () => { try { process.kill(-browser.pid, 0); return true; } catch { return false; } };
  for (let i = 0; i < 50 && browser.pid && groupAlive(); i++) await sleep(100);
  if (browser.pid && groupAlive()) process.kill(-browser.pid, "SIGKILL");
  // The browser's helpers may still be writing to the profile for a moment after it has gone.
  rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
console.log(failures === 0 ? "all checks passed" : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
