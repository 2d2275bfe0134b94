// `make web-serve`'s server (scripts/web-serve.mjs) run as that command runs it, on the browser build: each
// precompressed file is sent in the encoding the request takes and decodes to the file itself; a request it
// cannot read gets 400, and the server answers the next one as before.
// Usage: node tests/web/ServeTest.mjs WEB_FOLDER
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

const [webFolder] = process.argv.slice(2);
if (!webFolder) {
  console.error("usage: node tests/web/ServeTest.mjs WEB_FOLDER");
  process.exit(2);
}
let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok" : "FAIL"} - ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
}

const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "web-serve.mjs");
const server = spawn(process.execPath, [script, webFolder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
const port = await new Promise((done, fail) => {
  let text = "";
  server.stdout.on("data", (chunk) => {
    text += chunk;
    const found = /127\.0\.0\.1:(\d+)\//.exec(text);
    if (found) done(Number(found[1]));
  });
  server.once("exit", (code) => fail(new Error(`the server ended (${code}) before it listened`)));
});

// GET PATH with the given headers: status, headers and the body as received.
const get = (path, headers = {}) => new Promise((done, fail) => {
  request({ host: "127.0.0.1", port, path, headers }, (response) => {
    const chunks = [];
    response.on("data", (c) => chunks.push(c));
    response.on("end", () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
  }).on("error", fail).end();
});
// Bytes that are not HTTP, on a connection of their own: the status line that comes back.
const raw = (bytes) => new Promise((done, fail) => {
  const socket = connect(port, "127.0.0.1", () => socket.end(bytes));
  let text = "";
  socket.on("data", (c) => { text += c; });
  socket.on("end", () => done(text.split("\r\n")[0]));
  socket.on("error", fail);
});
const decode = { br: brotliDecompressSync, gzip: gunzipSync, identity: (b) => b };

try {
  // Which encoding each Accept-Encoding gets: the better one it takes, or none.
  const rows = [
    ["gzip, deflate, br", "br"],
    ["gzip", "gzip"],
    ["br;q=0, gzip;q=0.5", "gzip"],
    ["*", "br"],
    ["gzip;q=0, br;q=0", "identity"],
    ["deflate", "identity"],
    [undefined, "identity"],
  ];
  for (const file of ["index.html", "lumivane.js", "lumivane.wasm", "lumivane.data"]) {
    const original = readFileSync(join(webFolder, file));
    check(existsSync(join(webFolder, file + ".gz")) && existsSync(join(webFolder, file + ".br")),
          `${file} has its .gz and .br beside it`);
    for (const [accept, expected] of rows) {
      const r = await get("/" + file, accept === undefined ? {} : { "Accept-Encoding": accept });
      const encoding = r.headers["content-encoding"] ?? "identity";
      const same = r.status === 200 && encoding === expected && decode[encoding](r.body).equals(original);
      check(same && (expected === "identity" || r.body.length < original.length),
            `${file} asked for with Accept-Encoding "${accept ?? ""}" comes as ${expected} and decodes to the file`,
            `status ${r.status}, ${encoding}, ${r.body.length} of ${original.length} bytes`);
    }
  }
  const wasm = await get("/lumivane.wasm", { "Accept-Encoding": "br" });
  check(wasm.headers["content-type"] === "application/wasm" && wasm.headers.vary === "Accept-Encoding",
        "the compressed wasm is still application/wasm, and the answer varies with Accept-Encoding",
        `${wasm.headers["content-type"]}, vary ${wasm.headers.vary}`);
  const icon = await get("/favicon.png", { "Accept-Encoding": "gzip, br" });
  check(icon.status === 200 && icon.headers["content-type"] === "image/png" && !icon.headers["content-encoding"],
        "the PNG icon, compressed already, comes as it is");

  // Requests it cannot read, each followed by one it can.
  const bad = [
    ["a truncated percent escape", () => get("/%E0%A4%A")],
    ["an escape that is no UTF-8", () => get("/%FF")],
    ["a NUL byte", () => get("/index.html%00.png")],
    ["bytes that are not HTTP", () => raw("GARBAGE\r\n\r\n").then((line) => ({ status: Number(line.split(" ")[1]) }))],
  ];
  for (const [name, send] of bad) {
    const r = await send();
    const next = await get("/index.html");
    check(r.status === 400 && next.status === 200, `${name} gets 400 and the next request is served`,
          `${r.status}, then ${next.status}`);
  }
  const outside = await get("/..%2f..%2fetc%2fpasswd");
  check(outside.status === 403, "a path out of the folder is refused", `${outside.status}`);
  const missing = await get("/nothing-here.js");
  check(missing.status === 404, "a file that is not there is 404", `${missing.status}`);
  check(server.exitCode === null, "the server is still running");
} catch (error) {
  check(false, "the test ran to its end", error.message);
} finally {
  server.kill();
}
console.log(failures === 0 ? "all checks passed" : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
