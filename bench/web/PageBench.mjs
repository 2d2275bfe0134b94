// The browser build's figures, not a test: for each build folder given, in headless Chromium (Debian's own,
// software WebGL) at a desktop's and a phone's viewport, the time from navigation to the first frame and the
// frames drawn a second, medians of three page loads; then the page's files, raw and as gzip and brotli send
// them. Usage: node bench/web/PageBench.mjs LABEL=WEB_FOLDER... (e.g. rAF=build/web); `make web-bench` runs it.
import { existsSync, readdirSync, statSync } from "node:fs";
import { delimiter, join } from "node:path";
import { serveFolder } from "../../scripts/web-serve.mjs";
// playwright-core comes from the page test's pinned packages (tests/web/package-lock.json).
import { chromium } from "../../tests/web/node_modules/playwright-core/index.mjs";

const builds = process.argv.slice(2).map((a) => a.split("="));
if (builds.length === 0 || builds.some((b) => b.length !== 2)) {
  console.error("usage: node bench/web/PageBench.mjs LABEL=WEB_FOLDER...");
  process.exit(2);
}
const views = [
  { name: "desktop 1280x800, DPR 1", viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
  { name: "phone 390x844, DPR 3", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
];
const loads = 3;
const seconds = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Debian's Chromium, the one on PATH.
const executablePath = (process.env.PATH ?? "").split(delimiter).map((d) => join(d, "chromium")).find(existsSync);
const browser = await chromium.launch({
  executablePath, chromiumSandbox: process.getuid?.() !== 0,
  args: ["--disable-gpu", "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--no-first-run"],
});
try {
  console.log("build      view                       first frame   frames/s");
  for (const [label, folder] of builds) {
    const server = await serveFolder(folder);
    const url = `http://127.0.0.1:${server.address().port}/`;
    for (const view of views) {
      const firsts = [], rates = [];
      for (let i = 0; i < loads; i++) {
        const context = await browser.newContext(view);
        const page = await context.newPage();
        // Each frame is one texture upload through WebGL; the first one's time is the first frame's.
        await page.addInitScript(() => {
          window.frames_ = [];
          for (const gl of [WebGLRenderingContext, WebGL2RenderingContext]) {
            const upload = gl.prototype.texSubImage2D;
            gl.prototype.texSubImage2D = function (...args) { window.frames_.push(performance.now()); return upload.apply(this, args); };
          }
        });
        await page.goto(url);
        await page.waitForFunction(() => window.frames_.length > 0, null, { timeout: 60000 });
        firsts.push(await page.evaluate(() => window.frames_[0]));
        await page.waitForTimeout(1000);
        const [from, count0] = await page.evaluate(() => [performance.now(), window.frames_.length]);
        await page.waitForTimeout(seconds * 1000);
        const [to, count1] = await page.evaluate(() => [performance.now(), window.frames_.length]);
        rates.push((count1 - count0) / ((to - from) / 1000));
        await context.close();
      }
      console.log(`${label.padEnd(10)} ${view.name.padEnd(26)} ${median(firsts).toFixed(0).padStart(8)} ms ${median(rates).toFixed(1).padStart(10)}`);
    }
    server.close();
  }
} finally {
  await browser.close();
}

// The page's files: what a browser fetches (the page, the program, its data and the icon it picks).
const fetched = ["index.html", "lumivane.js", "lumivane.wasm", "lumivane.data", "favicon.svg"];
for (const [label, folder] of builds) {
  console.log(`\n${label} (${folder})        raw      gzip    brotli`);
  const size = (file) => (existsSync(join(folder, file)) ? statSync(join(folder, file)).size : NaN);
  const total = [0, 0, 0];
  for (const file of readdirSync(folder).filter((f) => !/\.(gz|br)$/.test(f)).sort()) {
    const sizes = [size(file), size(file + ".gz"), size(file + ".br")];
    if (fetched.includes(file)) sizes.forEach((s, i) => { total[i] += s; });
    console.log(`${file.padEnd(22)} ${sizes.map((s) => (Number.isNaN(s) ? "-" : `${(s / 1000).toFixed(1)} kB`).padStart(9)).join(" ")}`);
  }
  console.log(`${"the page as fetched".padEnd(22)} ${total.map((s) => (Number.isNaN(s) ? "-" : `${(s / 1000).toFixed(1)} kB`).padStart(9)).join(" ")}`);
}
