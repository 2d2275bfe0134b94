// The browser build in a real browser: serves build/web on 127.0.0.1, opens it in headless Chromium (Debian's
// own, driven through playwright-core) as a desktop at densities 1 and 2 and as a phone with touch, and checks
// that the canvas fills the page at the device's density, the drawing against the snapshot tool's frames, the
// animation, the button under the pointer and the finger, a change of density alone, that a hidden tab draws
// nothing, the end of the program on Escape, the keys the page takes, axe-core's accessibility rules, what the
// page says when the program cannot start, and that the page fails no request and logs no error.
// Usage: node tests/web/PageTest.mjs WEB_FOLDER SNAPSHOT_TOOL [CHROMIUM]
import { execFile, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { delimiter, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { PNG } from "pngjs";
import { serveFolder } from "../../scripts/web-serve.mjs";

const [webFolder, snapshotTool, chromiumPath = "chromium"] = process.argv.slice(2);
if (!webFolder || !snapshotTool) {
  console.error("usage: node tests/web/PageTest.mjs WEB_FOLDER SNAPSHOT_TOOL [CHROMIUM]");
  process.exit(2);
}
const scratch = mkdtempSync(join(tmpdir(), "lumivane-web-test-"));
let failures = 0;

function check(ok, what, detail = "") {
  console.log(`${ok ? "ok" : "FAIL"} - ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Every deadline stretches by LUMIVANE_TIMEOUT_SCALE (1 to 20, as harness/Patience.h reads it), for a busy
// machine.
const timeoutScale = ((s) => (s >= 1 && s <= 20 ? s : 1))(Number(process.env.LUMIVANE_TIMEOUT_SCALE ?? 1));
// Polls PROBE until it gives something true or the deadline passes: the last value it gave.
async function until(probe, ms = 10000) {
  const deadline = Date.now() + ms * timeoutScale;
  let value;
  do {
    value = await probe();
    if (value) return value;
    await sleep(50);
  } while (Date.now() < deadline);
  return value;
}

// ---- pictures: RGBA pixels, as pngjs reads them ----
const decodePng = (bytes) => PNG.sync.read(bytes);
const pixel = (image, x, y) => [...image.data.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 3)];
const word = (image, x, y) => image.data.readUInt32BE((y * image.width + x) * 4);

// ---- the reference: the snapshot tool's frames, and the pixels that stay the same while the scene moves ----
let snapshots = 0;
function snapshot({ width, height, scale = 1, time = 0, flags = [] }) {
  const file = join(scratch, `snapshot-${snapshots++}.png`);
  const args = ["--output", file, "--width", String(width), "--height", String(height), "--scale", String(scale),
                "--time", String(time), ...flags];
  return new Promise((done, fail) => {
    execFile(snapshotTool, args, (error) => (error ? fail(error) : done(decodePng(readFileSync(file)))));
  });
}
// Times every 0.65 s over the animation's 20π-second loop, so that each moving shape passes nearly every pixel
// it ever covers in one of them (it moves by far less than its own size between two). The button does not move,
// so which pixels stay still does not depend on its state. Found at one pixel per scene unit; a scene unit is
// still at any scale when it is at this one.
const referenceTimes = Array.from({ length: 97 }, (_, i) => i * 0.65);
const stillCache = new Map();
async function stillUnits(width, height) {
  const key = `${width}x${height}`;
  if (stillCache.has(key)) return stillCache.get(key);
  const moving = new Uint8Array(width * height);
  let first;
  for (let i = 0; i < referenceTimes.length; i += 8) {
    const frames = await Promise.all(referenceTimes.slice(i, i + 8).map((time) => snapshot({ width, height, time })));
    first ??= frames[0];
    for (const f of frames) {
      for (let p = 0; p < width * height; p++) {
        if (f.data.readUInt32BE(p * 4) !== first.data.readUInt32BE(p * 4)) moving[p] = 1;
      }
    }
  }
  // Samples of the loop can agree by chance at the edge of a moving shape, and miss a sliver where it turns:
  // a unit counts as still only when nothing within three units of it moved.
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
  const result = { width, height, still };
  stillCache.set(key, result);
  return result;
}
// The snapshot tool's frame for a scene and a state of the button, with the units that do not move.
const reference = async (scene, scale, flags = []) =>
  ({ frame: await snapshot({ width: scene.width, height: scene.height, scale, flags }), scale, units: scene });
const stillAt = (ref, x, y) => ref.units.still[Math.floor(y / ref.scale) * ref.units.width + Math.floor(x / ref.scale)];

// Compares a box (in scene units) of the page's frame with the reference at the pixels that do not move: how
// many differ, and by how much at most.
function compare(page, ref, box) {
  let differing = 0, compared = 0, largest = 0;
  const s = ref.scale;
  for (let y = Math.round(box.y0 * s); y < Math.round(box.y1 * s); y++) {
    for (let x = Math.round(box.x0 * s); x < Math.round(box.x1 * s); x++) {
      if (!stillAt(ref, x, y)) continue;
      compared++;
      const a = pixel(page, x, y), b = pixel(ref.frame, x, y);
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
function keepPictures(name, page, ref) {
  const { width, height } = ref.frame;
  const side = new PNG({ width: width * 3, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const out = (column) => (y * width * 3 + column * width + x) * 4;
      page.data.copy(side.data, out(0), i, i + 4);
      ref.frame.data.copy(side.data, out(1), i, i + 4);
      const still = stillAt(ref, x, y);
      const same = page.data.readUInt32BE(i) === ref.frame.data.readUInt32BE(i);
      const grey = still ? 0 : 60;
      side.data.set([...(same ? [grey, grey, grey] : still ? [255, 0, 0] : [90, 90, 90]), 255], out(2));
    }
  }
  mkdirSync(failureFolder, { recursive: true });
  const file = join(failureFolder, `${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
  writeFileSync(file, PNG.sync.write(side));
  return file;
}
const describe = (r) => `${r.differing} of ${r.compared} still pixels differ, by up to ${r.largest}`;
// Checks a box pixel for pixel (or within TOLERANCE of 255), leaving pictures when it does not match.
function checkMatch(what, page, ref, box, tolerance = 0) {
  const r = compare(page, ref, box);
  const ok = r.compared > 0 && r.largest <= tolerance;
  check(ok, what, describe(r) + (ok ? "" : `; see ${keepPictures(what, page, ref)}`));
  return ok;
}

// Polls the page's frame until a box of it matches the reference (within TOLERANCE of 255) or the deadline
// passes, and checks the last frame, leaving pictures when it does not match.
async function checkShows(what, page, g, ref, box, tolerance = 0, ms = 10000) {
  let shot;
  await until(async () => {
    shot = await screenshot(page, g);
    return shot.width === ref.frame.width && shot.height === ref.frame.height &&
           compare(shot, ref, box).largest <= tolerance;
  }, ms);
  if (shot.width !== ref.frame.width || shot.height !== ref.frame.height) {
    check(false, what, `the page's frame is ${shot.width}x${shot.height}, the reference ${ref.frame.width}x${ref.frame.height}`);
    return false;
  }
  return checkMatch(what, shot, ref, box, tolerance);
}

function changedPixels(a, b, box, scale) {
  let changed = 0;
  for (let y = Math.round(box.y0 * scale); y < Math.round(box.y1 * scale); y++) {
    for (let x = Math.round(box.x0 * scale); x < Math.round(box.x1 * scale); x++) {
      if (word(a, x, y) !== word(b, x, y)) changed++;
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

// Where things are in a scene of W x H units: the scene's layout rules.
const layout = ({ width: w, height: h }) => {
  const bx = w - 150, by = h / 2;
  return {
    heading: { x0: w / 2 - 190, y0: 4, x1: w / 2 + 30, y1: 40 },
    footer: { x0: 10, y0: h - 40, x1: 130, y1: h - 10 },
    label: { x0: bx - 30, y0: by - 16, x1: bx + 30, y1: by + 12 },
    buttonBox: { x0: bx - 80, y0: by - 80, x1: bx + 80, y1: by + 86 },
    body: { x0: bx - 50, y0: by - 50, x1: bx + 50, y1: by + 50 },
    button: { x: bx, y: by },
    whole: { x0: 0, y0: 0, x1: w, y1: h },
    orangeCard: [w - 100, 100],
    greenCard: [w - 200, 190],
  };
};

// ---- the browser: Debian's Chromium, started here, driven by playwright over the DevTools protocol ----
// Playwright's own launch emulates focus on every page, which keeps a background tab visible: the browser is
// started here instead, and playwright attaches to it without its default overrides on the first tab.
const commonFlags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--force-color-profile=srgb", "--enable-unsafe-swiftshader"];
const profile = join(scratch, "profile");
const browserProcess = spawn(chromiumPath, [
  "--headless", ...commonFlags, `--user-data-dir=${profile}`, "--remote-debugging-port=0",
  ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "about:blank",
], { stdio: ["ignore", "ignore", "pipe"], detached: true });
// The same Chromium by path, for playwright's own launch.
const chromiumExecutable = () => (chromiumPath.includes("/") ? chromiumPath
  : (process.env.PATH ?? "").split(delimiter).map((d) => join(d, chromiumPath)).find((f) => existsSync(f)));
let browserLog = "";
const endpoint = new Promise((done, fail) => {
  browserProcess.on("error", (error) => fail(new Error(`cannot start ${chromiumPath}: ${error.message}`)));
  browserProcess.on("exit", (code, signal) => fail(new Error(`${chromiumPath} ended (${signal ?? code})`)));
  browserProcess.stderr.on("data", (chunk) => {
    browserLog = (browserLog + chunk).slice(-4000);
    const found = /DevTools listening on (ws:\/\/\S+)/.exec(browserLog);
    if (found) done(found[1]);
  });
});

// The answers the server sent whole, by path: how many of them no browser has yet called aborted.
const sentWhole = new Map();
// Everything a page does wrong that it should not: uncaught exceptions, failed requests, answers of 400 and
// more, and errors and warnings on the console other than the software WebGL's own performance notes.
// Chromium, on a busy machine, at times reports a fetch whose body the page has read to its end as aborted
// (net::ERR_ABORTED after a 200): such a request counts as failed only when the server did not send it whole.
function watch(page) {
  const problems = [];
  page.on("pageerror", (error) => problems.push(`uncaught: ${error.message}`));
  page.on("requestfailed", async (request) => {
    const path = new URL(request.url()).pathname;
    const status = (await request.response().catch(() => null))?.status();
    if (request.failure()?.errorText === "net::ERR_ABORTED" && status === 200 && sentWhole.get(path) > 0) {
      sentWhole.set(path, sentWhole.get(path) - 1);
      return;
    }
    problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`);
  });
  page.on("response", (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
  page.on("console", (message) => {
    if ((message.type() === "error" || message.type() === "warning") && !message.text().startsWith("[.WebGL-")) {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  return problems;
}
// Each frame is one texture upload through WebGL: counting them counts the frames the page draws.
const countUploads = () => {
  window.lumivaneUploads = 0;
  for (const gl of [WebGLRenderingContext, WebGL2RenderingContext]) {
    const upload = gl.prototype.texSubImage2D;
    gl.prototype.texSubImage2D = function (...args) { window.lumivaneUploads++; return upload.apply(this, args); };
  }
};
const uploads = (page) => page.evaluate(() => window.lumivaneUploads);
// Waits until the page has drawn N more frames: whatever happened before is in the last of them.
async function framesLater(page, n = 2) {
  const start = await uploads(page);
  return until(async () => (await uploads(page)) >= start + n, 5000);
}
// Opens the page and waits for the program's first frames; false if it never starts.
async function open(page, url) {
  await page.addInitScript(countUploads);
  await page.goto(url);
  return until(() => page.evaluate(() => document.getElementById("status").textContent === "" &&
                                         window.lumivaneUploads > 1), 30000);
}
const geometry = (page) => page.evaluate(() => {
  const c = document.getElementById("canvas").getBoundingClientRect();
  const header = document.querySelector("header").getBoundingClientRect();
  const canvas = document.getElementById("canvas");
  return { x: c.x, y: c.y, cssWidth: c.width, cssHeight: c.height, width: canvas.width, height: canvas.height,
           headerBottom: header.bottom, innerWidth, innerHeight, dpr: devicePixelRatio };
});
// The canvas as the device shows it, one picture pixel per device pixel. A screenshot has the density of the
// DevTools session that set it: a page whose density a test session has changed is taken through that one.
const densitySessions = new WeakMap();
async function screenshot(page, g) {
  const clip = { x: g.x, y: g.y, width: g.cssWidth, height: g.cssHeight };
  if (!densitySessions.has(page)) return decodePng(await page.screenshot({ clip, scale: "device" }));
  const { data } = await densitySessions.get(page).send("Page.captureScreenshot", { format: "png", clip: { ...clip, scale: 1 } });
  return decodePng(Buffer.from(data, "base64"));
}

// axe-core's rules over the page as it stands: the violations, one line each with the elements they name.
const axeScript = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
async function axeViolations(page) {
  await page.addScriptTag({ path: axeScript });
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ["violations"] })).violations
    .map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`));
}

// ---- the rows ----
const rows = [
  { name: "desktop 1280x800 at DPR 1", viewport: { width: 1280, height: 800 }, dpr: 1, all: true },
  { name: "desktop 1280x800 at DPR 2", viewport: { width: 1280, height: 800 }, dpr: 2 },
  { name: "tablet 1024x768 at DPR 1, touch", viewport: { width: 1024, height: 768 }, dpr: 1, touch: true },
  // Canvases the layout does not fit, or far larger than it: the 800x600 scene is fitted into them.
  { name: "phone 390x844 at DPR 3, touch", viewport: { width: 390, height: 844 }, dpr: 3, touch: true, fit: true },
  { name: "phone on its side 844x390 at DPR 3, touch", viewport: { width: 844, height: 390 }, dpr: 3, touch: true,
    fit: true },
  { name: "screen 2560x1440 at DPR 1", viewport: { width: 2560, height: 1440 }, dpr: 1, fit: true },
];

async function row(browser, url, view) {
  console.log(`# ${view.name}`);
  const context = await browser.newContext({ viewport: view.viewport, deviceScaleFactor: view.dpr,
                                             isMobile: !!view.touch, hasTouch: !!view.touch });
  const page = await context.newPage();
  const problems = watch(page);
  try {
    const started = await open(page, url);
    check(started, `${view.name}: the program starts in the page within 30 s`);
    if (!started) return;

    // The canvas takes the page below the header, whole CSS pixels, and its backing store has every device pixel.
    const g = await geometry(page);
    const fills = g.x === 0 && g.y === g.headerBottom && g.cssWidth === view.viewport.width &&
                  g.y + g.cssHeight === view.viewport.height && Number.isInteger(g.cssHeight) &&
                  g.innerWidth === view.viewport.width && g.dpr === view.dpr;
    check(fills, `${view.name}: the canvas fills the width and the height below the header`, JSON.stringify(g));
    check(g.width === g.cssWidth * view.dpr && g.height === g.cssHeight * view.dpr,
          `${view.name}: the canvas's backing store is its CSS size times the density`, `${g.width}x${g.height}`);
    const violations = await axeViolations(page);
    check(violations.length === 0, `${view.name}: axe-core finds no violation`, violations.join("; "));
    if (view.fit) {
      await fitted(page, context, g, view);
      return;
    }
    const scene = await stillUnits(g.cssWidth, g.cssHeight);
    const at = layout(scene);
    const rest = await reference(scene, view.dpr);
    await checkShows(`${view.name}: the heading matches the snapshot tool's frame at that scale pixel for pixel`, page, g,
                     rest, at.heading);
    const first = await screenshot(page, g);
    if (view.all) await everything(page, context, g, scene, at, rest, first, view);
    if (view.dpr === 2) {
      // The pointer hits the button where it is drawn at this density.
      await page.mouse.move(g.x + at.button.x, g.y + at.button.y);
      await checkShows(`${view.name}: under the pointer the button is lit as the snapshot tool draws it`, page, g,
                       await reference(scene, view.dpr, ["--hover"]), at.buttonBox, 2);
      await preferences(page, g, scene, at, view);
    }
    if (view.touch) await touch(page, context, g, scene, at, view);
  } finally {
    check(problems.length === 0, `${view.name}: no failed request, uncaught exception, console error or warning`,
          problems.join("; "));
    await context.close();
  }
}

// Where the page puts the scene, by the rule of src/drawing/SceneFit.h: a canvas the 500x495 layout fits, up
// to one where the fitted scene would be 1.5 times its size, is the scene; any other shows the 800x600 scene
// scaled to fit and centred on whole device pixels.
function sceneFit(cssWidth, cssHeight, dpr) {
  const fit = Math.min(cssWidth / 800, cssHeight / 600);
  if (cssWidth >= 500 && cssHeight >= 495 && fit < 1.5) return null;
  const scale = dpr * fit;
  return { scale, x: Math.round((cssWidth * dpr - 800 * scale) / 2), y: Math.round((cssHeight * dpr - 600 * scale) / 2) };
}
// A box of PICTURE from (X, Y), W x H pixels, as a picture of its own.
function crop(picture, x, y, w, h) {
  const out = new PNG({ width: w, height: h });
  for (let row = 0; row < h; row++) {
    picture.data.copy(out.data, row * w * 4, ((y + row) * picture.width + x) * 4, ((y + row) * picture.width + x + w) * 4);
  }
  return out;
}

// A canvas the layout does not fit: the whole 800x600 scene is drawn inside it, nothing cut and nothing over
// anything else, where the heading, the cards and the button land being those of the snapshot tool's frame
// at the fitted scale; the margins are the background; the footer names a tap where the pointer is a finger;
// and a tap (a click without touch) on the scaled button recolours it.
async function fitted(page, context, g, view) {
  const s = view.dpr;
  const fit = sceneFit(g.cssWidth, g.cssHeight, s);
  check(fit !== null, `${view.name}: the canvas (${g.cssWidth}x${g.cssHeight}) is one the scene is fitted into`);
  if (!fit) return;
  const w = Math.round(800 * fit.scale), h = Math.round(600 * fit.scale);
  check(fit.x >= 0 && fit.y >= 0 && fit.x + w <= g.width && fit.y + h <= g.height,
        `${view.name}: the fitted scene (${w}x${h} at ${fit.x},${fit.y}) lies inside the ${g.width}x${g.height} canvas`);
  const units = await stillUnits(800, 600);
  const flags = view.touch ? ["--tap-hint"] : [];
  const rest = await reference(units, fit.scale, flags);
  const at = layout(units);
  // The scene's part of the page's frame, in the reference's pixels.
  const sceneOf = async () => crop(await screenshot(page, g), fit.x, fit.y, w, h);
  // Shapes match the snapshot tool's pixels; text, which the browser's FreeType hints otherwise at a
  // fractional scale, is checked by where its ink lies.
  const { x: bx0, y: by0 } = at.button;
  const shapes = [["the orange card", { x0: 560, y0: 60, x1: 740, y1: 140 }],
                  ["the green card, left of the button", { x0: 560, y0: 180, x1: 575, y1: 260 }],
                  ["the panel", { x0: 60, y0: 60, x1: 240, y1: 190 }],
                  ["the button above its label", { x0: bx0 - 80, y0: by0 - 80, x1: bx0 + 80, y1: by0 - 18 }],
                  ["the button below its label", { x0: bx0 - 80, y0: by0 + 14, x1: bx0 + 80, y1: by0 + 86 }],
                  ["the footer's plate left of its text", { x0: 11, y0: 562, x1: 18, y1: 588 }]];
  let shot;
  await until(async () => compare(shot = await sceneOf(), rest, shapes[0][1]).largest <= 2);
  for (const [part, box] of shapes) {
    checkMatch(`${view.name}: ${part} is drawn where and as the snapshot tool draws it at scale ${fit.scale.toFixed(4)}`,
               shot, rest, box, 2);
  }
  // The box of the pixels in BOX (scene units) lighter than LEVEL in every channel, in pixels.
  const ink = (picture, box, level) => {
    let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
    for (let y = Math.round(box.y0 * fit.scale); y < Math.round(box.y1 * fit.scale); y++) {
      for (let x = Math.round(box.x0 * fit.scale); x < Math.round(box.x1 * fit.scale); x++) {
        if (pixel(picture, x, y).every((v) => v > level)) {
          x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
        }
      }
    }
    return { x0, y0, x1, y1 };
  };
  const sameInk = (a, b) => a.x1 >= 0 && ["x0", "y0", "x1", "y1"].every((k) => Math.abs(a[k] - b[k]) <= 3);
  const texts = [["the heading", at.heading, 180], ["the button's label", at.label, 200],
                 ["the footer's hint", { x0: 18, y0: 562, x1: 129, y1: 588 }, 120]];
  for (const [part, box, level] of texts) {
    const got = ink(shot, box, level), expected = ink(rest.frame, box, level);
    check(sameInk(got, expected), `${view.name}: ${part}'s ink lies where the snapshot tool puts it`,
          `${JSON.stringify(got)} against ${JSON.stringify(expected)}`);
  }
  const whole = await screenshot(page, g);
  const margins = [[0, 0], [g.width - 1, g.height - 1], [fit.x > 0 ? fit.x - 1 : 0, fit.y > 0 ? fit.y - 1 : 0]];
  for (const [x, y] of margins) {
    const got = pixel(whole, x, y);
    check(got.every((v, c) => v === background[c]), `${view.name}: the canvas around the scene is the background at (${x}, ${y})`,
          `got ${got}`);
  }
  if (view.touch) {
    // "Tap the button" is shorter than "Press ESC to exit".
    const hintBox = { x0: 18, y0: 562, x1: 129, y1: 588 };
    const escape = ink((await reference(units, fit.scale)).frame, hintBox, 120), got = ink(shot, hintBox, 120);
    check(escape.x1 - got.x1 > 5 * fit.scale, `${view.name}: the footer names a tap, not Escape`,
          `its hint ends at ${got.x1}, Escape's at ${escape.x1}`);
  }
  // The button's centre as drawn, in CSS pixels of the page.
  const bx = g.x + (fit.x + at.button.x * fit.scale) / s, by = g.y + (fit.y + at.button.y * fit.scale) / s;
  const body = { x0: at.body.x0, y0: at.body.y0, x1: at.body.x1, y1: at.body.y1 };
  const before = await sceneOf();
  if (view.touch) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: bx, y: by }] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  } else {
    await page.mouse.click(bx, by);
  }
  const recoloured = await until(async () => changedPixels(await sceneOf(), before, body, fit.scale) > 1000 * fit.scale * fit.scale);
  check(!!recoloured, `${view.name}: a ${view.touch ? "tap" : "click"} on the scaled button gives it a new colour`);
  const picture = join(webFolder, "..", `web-test-${view.viewport.width}x${view.viewport.height}.png`);
  writeFileSync(picture, await page.screenshot());
  console.log(`# the page as it looks: ${picture}`);
}

// The desktop row at density 1 checks all of the drawing and the mouse, then the browser's own events.
async function everything(page, context, g, scene, at, rest, first, view) {
  const s = view.dpr;
  // The whole page as a visitor sees it, kept beside the web folder for a person to look at.
  const pagePicture = join(webFolder, "..", "web-test-page.png");
  writeFileSync(pagePicture, await page.screenshot());
  console.log(`# the page as it looks: ${pagePicture}`);

  checkMatch("the footer matches the snapshot tool's frame pixel for pixel", first, rest, at.footer);
  checkMatch("the button's label matches the snapshot tool's frame pixel for pixel", first, rest, at.label);
  checkMatch("every pixel that stays still matches the snapshot tool's frame within 2 of 255", first, rest, at.whole, 2);
  const points = [
    ["the background", [5, 5], background],
    ["the orange card", at.orangeCard, over([1.0, 0.5, 0.2, 0.8], background)],
    ["the green card", at.greenCard, over([0.2, 1.0, 0.5, 0.8], background)],
  ];
  for (const [name, [x, y], expected] of points) {
    const got = pixel(first, x * s, y * s);
    check(got.every((v, c) => v === expected[c]), `${name} at (${x}, ${y}) has the colour the drawing rules give`,
          `got ${got}, expected ${expected}`);
  }

  // The animation runs: a second later the moving shapes are elsewhere, the still ones where they were.
  const before = await uploads(page);
  const counted = Date.now();
  const moved = await until(async () => {
    if (Date.now() - counted < 1000) return 0;
    return changedPixels(first, await screenshot(page, g), at.whole, s) > 1000;
  });
  const rate = ((await uploads(page)) - before) / ((Date.now() - counted) / 1000);
  console.log(`# frames presented a second: ${rate.toFixed(1)}`);
  check(moved, "the scene moves: a second later many pixels differ");
  check(compare(await screenshot(page, g), rest, at.heading).differing === 0, "the heading stays still");

  // A larger browser window: the canvas follows, and the button sits 150 units from the new right edge. (With
  // a canvas 940 high, headless Chromium's screenshot differs from the frame the program uploads by up to 12
  // at horizontal edges near the bottom; at 840 it does not.)
  await page.setViewportSize({ width: 1400, height: 900 });
  const resized = await until(async () => {
    const r = await geometry(page);
    return r.cssWidth === 1400 && r.y + r.cssHeight === 900 && r.width === 1400 * s && r.height === r.cssHeight * s ? r : null;
  });
  check(!!resized, "a larger browser window makes the canvas as large", JSON.stringify(resized ?? await geometry(page)));
  if (resized) {
    const larger = await stillUnits(resized.cssWidth, resized.cssHeight);
    const moved = await until(async () => overTheButton(await elementBox(page), resized, layout(larger)));
    check(moved, "and the button element follows the drawn button", JSON.stringify(await elementBox(page)));
    await checkShows("and the button and the footer are drawn where the snapshot tool draws them at that size", page,
                     resized, await reference(larger, s),
                     { x0: 0, y0: layout(larger).buttonBox.y0, x1: larger.width, y1: larger.height }, 2);
  }
  await page.setViewportSize(view.viewport);
  const restored = await until(async () => (await geometry(page)).width === g.width);
  check(restored, "back at its size, the canvas is as it was");

  // The button under the pointer, as on the desktop: hover, press (sunk, no shadow), click (a new colour).
  const pointer = (x, y) => page.mouse.move(g.x + x, g.y + y);
  const { x: bx, y: by } = at.button;
  const hoverReference = await reference(scene, s, ["--hover"]);
  const shows = (ref, what) => checkShows(what, page, g, ref, at.buttonBox, 2);
  await pointer(bx, by);
  await shows(hoverReference, "hovered, the button is lit as the snapshot tool draws it");
  await pointer(400, 60);
  await shows(rest, "with the pointer gone, the button rests again");
  await pointer(bx, by);
  await page.mouse.down();
  await shows(await reference(scene, s, ["--hover", "--press"]),
              "pressed, the button sinks and loses its shadow as the snapshot tool draws it");
  await page.mouse.up();
  const recoloured = await until(async () => changedPixels(await screenshot(page, g), hoverReference.frame, at.body, s) > 2000);
  check(recoloured, "a click gives the button a new colour");
  await framesLater(page);
  const clicked = await screenshot(page, g);
  await page.mouse.down();
  await page.mouse.up();
  const again = await until(async () => changedPixels(await screenshot(page, g), clicked, at.body, s) > 2000);
  check(again, "a second click gives it another colour");
  await framesLater(page);
  const twice = await screenshot(page, g);
  // A press that starts off the button is no click, wherever it ends.
  await pointer(400, 60);
  await page.mouse.down();
  await pointer(bx, by);
  await page.mouse.up();
  await framesLater(page, 3);
  const kept = changedPixels(await screenshot(page, g), twice, at.body, s);
  check(kept === 0, "a press begun off the button and released on it keeps the colour", `${kept} pixels changed`);

  // A change of density alone (the window moved to another screen) fires no resize; the page follows it all
  // the same, and draws at the new density.
  const cdp = await context.newCDPSession(page);
  densitySessions.set(page, cdp);
  for (const dpr of [2, 1]) {
    await cdp.send("Emulation.setDeviceMetricsOverride", { ...view.viewport, deviceScaleFactor: dpr, mobile: false });
    const followed = await until(async () => {
      const r = await geometry(page);
      return r.dpr === dpr && r.width === g.cssWidth * dpr && r.height === g.cssHeight * dpr ? r : null;
    });
    check(!!followed, `a change of density alone to ${dpr} gives the canvas a backing store of that density`,
          JSON.stringify(followed ?? await geometry(page)));
    await checkShows(`and the heading is drawn crisp at density ${dpr}`, page, g, await reference(scene, dpr), at.heading);
    check(overTheButton(await elementBox(page), g, at), `and the button element stays over the drawn button`,
          JSON.stringify(await elementBox(page)));
  }

  await keys(page, g);
  await pageButton(page, g, at, s);
  // Escape ends the loop; the page says the program has ended and how to start it again, instead of showing
  // its last frame and instructions for a program that no longer runs.
  await page.locator("#canvas").focus();
  await page.keyboard.press("Escape");
  const ended = await until(() => page.evaluate(() => {
    const s = document.getElementById("status");
    return s.dataset.exitStatus === undefined ? null
         : { status: s.dataset.exitStatus, text: s.textContent, canvasHidden: document.getElementById("canvas").hidden,
             instructionsHidden: document.getElementById("controls").hidden };
  }), 5000);
  check(ended !== null && ended.status === "0" && ended.canvasHidden && ended.instructionsHidden &&
        /has ended\. Reload the page to start it again/.test(ended.text),
        "Escape ends the program with status 0 and the page says so and how to start again in place of the frame",
        JSON.stringify(ended));
}

// The page takes Escape alone, and only while the program's part of it has the focus: every other key does
// what the browser does with it, and Tab moves on past the canvas. A link in the header (added here) is
// somewhere for the focus to go.
async function keys(page, g) {
  await page.evaluate(() => {
    const link = Object.assign(document.createElement("a"), { href: "#somewhere", textContent: "a link" });
    link.id = "test-link";
    // Beside the heading, out of the flow: the header, and so the canvas, keep their sizes.
    Object.assign(link.style, { position: "absolute", top: "6px", right: "12px" });
    document.querySelector("header").append(link);
    // Every key, as the window sees it first; whether anyone took it is read once it has been handled.
    window.keysSeen = [];
    addEventListener("keydown", (e) => window.keysSeen.push(e), true);
  });
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  const seen = () => page.evaluate(() => window.keysSeen.splice(0)
    .map((e) => `${e.key}:${e.defaultPrevented ? "taken" : "left"}`).join(" "));
  const running = async () => (await page.evaluate(() => document.getElementById("status").dataset.exitStatus)) === undefined;

  await page.mouse.click(g.x + 400, g.y + 60);
  check((await focused()) === "canvas", "a click on the canvas gives it the focus", await focused());
  const cases = [["ArrowDown", "left"], ["a", "left"], ["Enter", "left"], [" ", "left"], ["Backspace", "left"]];
  for (const [key] of cases) await page.keyboard.press(key === " " ? "Space" : key);
  const expected = cases.map(([key, what]) => `${key}:${what}`).join(" ");
  const got = await seen();
  check(got === expected, "with the canvas focused, keys other than Escape are left to the browser", got);
  check(await running(), "and the program runs on");

  await page.keyboard.press("Shift+Tab");
  check((await seen()) === "Shift:left Tab:left", "nor are Shift and Tab taken");
  check((await focused()) === "test-link", "Shift+Tab moves the focus from the canvas to the header's link",
        await focused());
  await page.keyboard.press("Escape");
  check((await seen()) === "Escape:left" && (await framesLater(page)) && await running(),
        "Escape with the focus elsewhere on the page is not taken and ends nothing");
}

// What the user asks of the page's look: more contrast draws the button as the snapshot tool does with
// --more-contrast; less motion holds the scene still, and a click still recolours the button; both undone,
// the page is as before. The pointer is over the button.
async function preferences(page, g, scene, at, view) {
  const s = view.dpr;
  await page.emulateMedia({ contrast: "more" });
  await checkShows(`${view.name}: asked for more contrast, the button is drawn as the snapshot tool draws it`, page, g,
                   await reference(scene, s, ["--hover", "--more-contrast"]), at.buttonBox, 2);
  await page.emulateMedia({ contrast: "no-preference" });
  await checkShows(`${view.name}: and without, as before`, page, g, await reference(scene, s, ["--hover"]), at.buttonBox, 2);

  await page.emulateMedia({ reducedMotion: "reduce" });
  await framesLater(page);
  const held = await screenshot(page, g);
  await framesLater(page, 30);
  const moved = changedPixels(held, await screenshot(page, g), at.whole, s);
  check(moved === 0, `${view.name}: asked for less motion, the scene holds still over 30 frames`, `${moved} pixels changed`);
  await page.mouse.down();
  await page.mouse.up();
  const recoloured = await until(async () => changedPixels(await screenshot(page, g), held, at.body, s) > 2000 * s * s);
  check(recoloured, `${view.name}: and a click still gives the button a new colour`);
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await framesLater(page);
  const still = await screenshot(page, g);
  const movesAgain = await until(async () => changedPixels(still, await screenshot(page, g), at.whole, s) > 1000);
  check(movesAgain, `${view.name}: without, the scene moves again`);

  // Escape reaches the program from the button element too, which is in the program's part of the page.
  await page.locator("#button").focus();
  await page.keyboard.press("Escape");
  const ended = await until(() => page.evaluate(() => document.getElementById("status").dataset.exitStatus ?? null), 5000);
  check(ended === "0", `${view.name}: Escape with the button element focused ends the program with status 0`, ended);
}

// The page's button element over the drawn one, where its box is (CSS pixels), or null.
const buttonName = "Change colour";
const elementBox = async (page) => page.getByRole("button", { name: buttonName }).boundingBox({ timeout: 1000 }).catch(() => null);
const overTheButton = (box, g, at) => !!box && [box.x - (g.x + at.button.x - 60), box.y - (g.y + at.button.y - 60),
  box.width - 120, box.height - 120].every((d) => Math.abs(d) < 0.5);
// The bright outer band of the focus ring, at the top of the face: (1, 0.84, 0), from 3 to 6 units outside
// the radius, so the pixel 5 units above the face's top is wholly inside it. The ring sinks with the face,
// by the layout's 2 units (buttonSink): then that pixel lies past the band, and the one 2 units lower in it.
const ringColour = [1, 0.84, 0].map(channel);
const sinkUnits = 2;
async function ringShown(page, g, at, s, sunk = false) {
  const shot = await screenshot(page, g);
  const y = at.button.y - 65 + (sunk ? sinkUnits : 0);
  return pixel(shot, Math.round(at.button.x * s), Math.round(y * s)).every((v, c) => v === ringColour[c]);
}

// The button element: found by its role and name, over the drawn button, reached by Tab; its focus shows the
// ring in the canvas; Enter recolours the button, a Space held sinks it, ring and all, and its release
// recolours it; neither leaves it lit; a click on the canvas takes the focus, and the ring, away. The focus starts on the header's link (keys() put it there).
async function pageButton(page, g, at, s) {
  const box = await elementBox(page);
  check(overTheButton(box, g, at), "the button element, found by its role and name, lies over the drawn button",
        JSON.stringify(box));
  const described = await page.evaluate(() => {
    const b = document.getElementById("button");
    return { name: b.textContent, description: document.getElementById(b.getAttribute("aria-describedby"))?.textContent };
  });
  check(described.description === "Gives the button a new random colour", "and is described as the Linux tree describes it",
        JSON.stringify(described));
  check(!(await ringShown(page, g, at, s)), "no focus ring while the focus is elsewhere");
  await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => document.activeElement?.id);
  check(focused === "button", "Tab from the header's link moves the focus to the button", focused);
  check(!!(await until(() => ringShown(page, g, at, s))), "with the focus on it, the ring shows in the canvas");
  for (const key of ["Enter", "Space"]) {
    await framesLater(page);
    const before = await screenshot(page, g);
    await page.keyboard.down(key);
    if (key === "Space") {
      check(!!(await until(async () => await ringShown(page, g, at, s, true) && !(await ringShown(page, g, at, s)))),
            "a Space held on the focused button sinks it, ring and all, as a held key does on the desktop");
    }
    await page.keyboard.up(key);
    const recoloured = await until(async () => changedPixels(await screenshot(page, g), before, at.body, s) > 2000);
    check(recoloured, `${key} on the focused button gives it a new colour`);
    check(!!(await until(async () => await ringShown(page, g, at, s) && !(await ringShown(page, g, at, s, true)))),
          `after ${key} the button stands up again, its ring with it`);
  }
  // Nothing lit: the mouse over the button and off it again gives the same pixels back.
  await framesLater(page);
  const after = await screenshot(page, g);
  await page.mouse.move(g.x + at.button.x, g.y + at.button.y);
  await framesLater(page);
  await page.mouse.move(g.x + 400, g.y + 60);
  await framesLater(page);
  const unlit = compare(after, { frame: await screenshot(page, g), scale: s, units: await stillUnits(g.cssWidth, g.cssHeight) },
                        at.buttonBox);
  check(unlit.largest === 0 && unlit.compared > 0, "and leave it unlit, with its ring", describe(unlit));
  await page.mouse.click(g.x + 400, g.y + 60);
  check(!!(await until(async () => !(await ringShown(page, g, at, s)))), "a click on the canvas takes the focus and the ring away");
}

// The phone: a finger held on the button sinks it; lifted, it has clicked, and leaves no glow behind.
async function touch(page, context, g, scene, at, view) {
  const s = view.dpr;
  const cdp = await context.newCDPSession(page);
  const finger = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  const { x: bx, y: by } = at.button;
  const pressed = await reference(scene, s, ["--hover", "--press"]);
  await finger("touchStart", [{ x: g.x + bx, y: g.y + by }]);
  await checkShows(`${view.name}: a finger held on the button sinks it as a pressed pointer does`, page, g, pressed,
                   at.buttonBox, 2);
  await finger("touchEnd", []);
  await framesLater(page);
  const tapped = await screenshot(page, g);
  // Neither the resting nor the lit button of the colour it had: a new one.
  const asBefore = await Promise.all([[], ["--hover"]].map(async (flags) =>
    changedPixels(tapped, (await reference(scene, s, flags)).frame, at.body, s)));
  check(Math.min(...asBefore) > 2000 * s * s, `${view.name}: a tap gives the button a new colour`,
        `${asBefore.join(" and ")} pixels differ from the old colour at rest and lit`);
  // The same colour lit and unlit, by a mouse over the button and off it: the tapped button must be the unlit one.
  await page.mouse.move(g.x + bx, g.y + by);
  await framesLater(page);
  const lit = await screenshot(page, g);
  await page.mouse.move(g.x + 20, g.y + 60);
  await framesLater(page);
  const unlit = await screenshot(page, g);
  const still = { frame: unlit, scale: s, units: scene };
  const asUnlit = compare(tapped, still, at.buttonBox);
  const asLit = compare(tapped, { ...still, frame: lit }, at.buttonBox);
  check(asUnlit.largest <= 2 && asLit.largest > 2, `${view.name}: the lifted finger leaves the button unlit`,
        `against the unlit button: ${describe(asUnlit)}; against the lit one: ${describe(asLit)}`);
}

// A hidden tab draws nothing: the browser calls no frame for it, and the program draws only in those calls.
async function hiddenTab(browser, url) {
  const context = browser.contexts()[0];
  const page = context.pages()[0] ?? await context.newPage();
  const problems = watch(page);
  try {
    check(await open(page, url), "the program starts in a plain tab");
    const other = await context.newPage();
    await other.bringToFront();
    const hidden = await until(() => page.evaluate(() => document.visibilityState === "hidden"));
    check(hidden, "a tab brought to the front hides the program's tab");
    const start = await uploads(page);
    await sleep(1500);
    const drawn = (await uploads(page)) - start;
    check(drawn === 0, "a hidden tab draws no frame in 1.5 s", `${drawn} frames`);
    await page.bringToFront();
    check(await framesLater(page, 5), "shown again, it draws again");
    await other.close();
  } finally {
    check(problems.length === 0, "the plain tab: no failed request, uncaught exception, console error or warning",
          problems.join("; "));
  }
}

// A browser without WebGL: SDL falls back to its software renderer, which draws into the canvas's 2D context,
// and the frame is the same.
async function withoutWebGL(url) {
  const plain = await chromium.launch({ executablePath: chromiumExecutable(), chromiumSandbox: process.getuid?.() !== 0,
    args: [...commonFlags, "--disable-webgl", "--disable-3d-apis"] });
  try {
    const page = await plain.newPage({ viewport: rows[0].viewport });
    const problems = watch(page);
    await page.goto(url);
    const started = await until(() => page.evaluate(() => document.getElementById("status").textContent === ""), 30000);
    check(started, "without WebGL, the program starts in the page");
    if (!started) return;
    const g = await geometry(page);
    const scene = await stillUnits(g.cssWidth, g.cssHeight);
    await checkShows("without WebGL, every still pixel matches the snapshot tool's frame within 2 of 255", page, g,
                     await reference(scene, 1), layout(scene).whole, 2);
    check(problems.length === 0, "without WebGL: no failed request, uncaught exception, console error or warning",
          problems.join("; "));
  } finally {
    await plain.close();
  }
}

// Whatever keeps the program from starting, the page says what went wrong, in its status line, within a few
// seconds: never "Loading…" for ever. Each case in a context of its own.
const cannotStart = [
  { name: "JavaScript off", context: { javaScriptEnabled: false }, says: /needs JavaScript/ },
  { name: "no WebAssembly", init: () => { delete globalThis.WebAssembly; }, says: /does not run WebAssembly/ },
  { name: "lumivane.js missing", route: ["lumivane.js", 404], says: /lumivane\.js\) could not be loaded/ },
  { name: "lumivane.data missing", route: ["lumivane.data", 404], says: /lumivane\.data\) could not be loaded/ },
  { name: "lumivane.wasm missing", route: ["lumivane.wasm", 404], says: /lumivane\.wasm\) could not be loaded/ },
  { name: "lumivane.wasm cut off by the network", route: ["lumivane.wasm", "failed"],
    says: /lumivane\.wasm\) could not be loaded/ },
  { name: "the page opened from disk", file: true, says: /opened from disk \(file:\/\/\)/ },
];
async function failuresShown(browser, url) {
  for (const c of cannotStart) {
    const context = await browser.newContext({ viewport: rows[0].viewport, ...c.context });
    try {
      const page = await context.newPage();
      if (c.init) await page.addInitScript(c.init);
      if (c.route) {
        const [file, answer] = c.route;
        await page.route(`**/${file}`, (r) => (answer === "failed" ? r.abort("failed") : r.fulfill({ status: answer })));
      }
      await page.goto(c.file ? pathToFileURL(resolve(webFolder, "index.html")).href : url);
      // With JavaScript off the <noscript> text is all there is; otherwise the status line says it.
      const where = c.context ? page.locator("main") : page.getByRole("status");
      const shown = await until(async () => {
        const text = await where.innerText({ timeout: 1000 }).catch(() => "");
        return c.says.test(text) ? text : null;
      }, 5000);
      check(!!shown, `${c.name}: the page says what went wrong`, shown ?? await page.locator("body").innerText());
    } finally {
      await context.close();
    }
  }
}

let server;
let browser;
try {
  server = await serveFolder(webFolder);
  server.on("request", (request, response) => response.on("finish", () => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    if (response.statusCode === 200) sentWhole.set(path, (sentWhole.get(path) ?? 0) + 1);
  }));
  const url = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.connectOverCDP(await endpoint, { noDefaults: true });
  for (const view of rows) await row(browser, url, view);
  await hiddenTab(browser, url);
  await withoutWebGL(url);
  await failuresShown(browser, url);
} catch (error) {
  check(false, "the test ran to its end", `${error.message}; the browser's last lines: ${browserLog.trim().split("\n").slice(-5).join(" | ")}`);
} finally {
  server?.close();
  await browser?.close().catch(() => {});
  // The browser is ours, in a process group of its own: it and its helpers get five seconds after SIGTERM.
  const groupAlive = () => { try { process.kill(-browserProcess.pid, 0); return true; } catch { return false; } };
  if (browserProcess.pid !== undefined && groupAlive()) {
    process.kill(-browserProcess.pid, "SIGTERM");
    for (let i = 0; i < 50 && groupAlive(); i++) await sleep(100);
    if (groupAlive()) process.kill(-browserProcess.pid, "SIGKILL");
  }
  // The browser's helpers may still be writing to the profile for a moment after it has gone.
  rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
console.log(failures === 0 ? "all checks passed" : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
