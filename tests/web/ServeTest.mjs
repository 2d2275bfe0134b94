// `make web-serve`'s server (scripts/web-serve.mjs) run as that command runs it, on the browser build: each
// precompressed file is sent in the encoding the request ranks first and decodes to the file itself; a
// request it cannot read gets 400, and the server answers the next one as before. On a folder of the test's
// own: links out of the folder are refused, foreign Host values too, and 200 large downloads at once leave
// the server's memory far below the bytes they carry. Its start fails with one line and status 1 on a busy
// or bad port and on a missing folder.
// Usage: node tests/web/ServeTest.mjs WEB_FOLDER
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { tmpdir } from "node:os";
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
// Starts the server on FOLDER: the process and the port it prints.
async function start(folder) {
  const child = spawn(process.execPath, [script, folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((done, fail) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const found = /127\.0\.0\.1:(\d+)\//.exec(text);
      if (found) done(Number(found[1]));
    });
    child.once("exit", (code) => fail(new Error(`the server ended (${code}) before it listened`)));
  });
  return { child, port };
}
// Runs the server with ARGS to its end, which must come by itself within 10 s (stretched by
// LUMIVANE_TIMEOUT_SCALE, 1 to 20): its status (null when it had to be stopped) and standard error.
const timeoutScale = ((s) => (s >= 1 && s <= 20 ? s : 1))(Number(process.env.LUMIVANE_TIMEOUT_SCALE ?? 1));
const refused = (args) => new Promise((done) => {
  const child = spawn(process.execPath, [script, ...args], { stdio: ["ignore", "ignore", "pipe"] });
  let text = "";
  const timer = setTimeout(() => child.kill("SIGKILL"), 10000 * timeoutScale);
  child.stderr.on("data", (c) => { text += c; });
  child.once("exit", (code) => { clearTimeout(timer); done({ code, text }); });
});
const { child: server, port: webPort } = await start(webFolder);
let port = webPort;
let own;
const scratch = mkdtempSync(join(tmpdir(), "lumivane-serve-test-"));

// GET PATH with the given headers: status, headers and the body as received.
const get = (path, headers = {}, method = "GET") => new Promise((done, fail) => {
  request({ host: "127.0.0.1", port, path, headers, method, agent: false }, (response) => {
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

  // Which Host values it answers: its loopback names with its own port, nothing else.
  const hostRows = [
    [`127.0.0.1:${port}`, 200], [`localhost:${port}`, 200], [`[::1]:${port}`, 200], [`LOCALHOST:${port}`, 200],
    [`attacker.example:${port}`, 421], ["127.0.0.1", 421], [`127.0.0.1:${port + 1}`, 421],
  ];
  for (const [host, expected] of hostRows) {
    const r = await get("/index.html", { Host: host });
    check(r.status === expected, `Host "${host}" gets ${expected}`, `${r.status}`);
  }
  const hostless = await raw("GET /index.html HTTP/1.0\r\n\r\n");
  check(hostless.split(" ")[1] === "421", "a request with no Host gets 421", hostless);
  const post = await get("/index.html", {}, "POST");
  check(post.status === 405 && post.headers.allow === "GET, HEAD", "a POST gets 405 with Allow: GET, HEAD",
        `${post.status}, Allow ${post.headers.allow}`);
  // Ranked q-values, and identity refused: the encoding sent, or 406 where none the request takes is here.
  const rankRows = [
    ["index.html", "gzip;q=1, br;q=0.1", 200, "gzip"],
    ["index.html", "br;q=0.5, gzip;q=0.9, identity;q=0.1", 200, "gzip"],
    ["index.html", "identity, br;q=0.5", 200, "identity"],
    ["index.html", "identity;q=0, gzip", 200, "gzip"],
    ["index.html", "identity;q=0", 406, undefined],
    ["index.html", "*;q=0", 406, undefined],
    ["favicon.png", "identity;q=0, gzip, br", 406, undefined],
    ["nothing-here.js", "identity;q=0", 404, undefined],
  ];
  for (const [file, accept, status, encoding] of rankRows) {
    const r = await get("/" + file, { "Accept-Encoding": accept });
    const got = r.status === 200 ? r.headers["content-encoding"] ?? "identity" : undefined;
    check(r.status === status && got === encoding, `${file} with Accept-Encoding "${accept}" gets ${status}${encoding ? ` as ${encoding}` : ""}`,
          `${r.status}${got ? `, ${got}` : ""}`);
  }

  // A folder of the test's own: a large file, and links out of the folder.
  const large = randomBytes(8 << 20);
  writeFileSync(join(scratch, "large.data"), large);
  writeFileSync(join(scratch, "inside.txt"), "inside\n");
  symlinkSync("/", join(scratch, "root"));
  symlinkSync("/etc/passwd", join(scratch, "passwd.txt"));
  symlinkSync("inside.txt", join(scratch, "link-inside.txt"));
  writeFileSync(join(scratch, "page.txt"), "page\n");
  symlinkSync("/etc/passwd", join(scratch, "page.txt.gz"));
  own = await start(scratch);
  port = own.port;
  const linkRows = [
    ["/root/etc/passwd", 403, undefined, "a link to / does not reach /etc/passwd"],
    ["/passwd.txt", 403, undefined, "a link to /etc/passwd is refused"],
    ["/link-inside.txt", 200, "inside\n", "a link that stays in the folder is served"],
    ["/page.txt", 200, "page\n", "a precompressed twin that links out is passed over for the file"],
  ];
  for (const [path, status, body, what] of linkRows) {
    const r = await get(path, { "Accept-Encoding": "gzip" });
    check(r.status === status && (body === undefined || r.body.toString() === body), what, `${r.status}`);
  }

  // 200 downloads of 8 MiB at once: each arrives whole, and the server's peak memory stays far below the
  // 1600 MiB they carry (it streams; reading each file whole would hold them all).
  const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(readFileSync(`/proc/${own.child.pid}/status`, "utf8"))[1]);
  const before = kib("VmRSS");
  const downloads = await Promise.all(Array.from({ length: 200 }, () => new Promise((done, fail) => {
    request({ host: "127.0.0.1", port, path: "/large.data", agent: false }, (response) => {
      let bytes = 0;
      response.on("data", (c) => { bytes += c.length; });
      response.on("end", () => done(response.statusCode === 200 ? bytes : -1));
    }).on("error", fail).end();
  })));
  const peak = kib("VmHWM");
  const whole = downloads.filter((bytes) => bytes === large.length).length;
  check(whole === 200, "200 concurrent downloads of an 8 MiB file each arrive whole", `${whole} whole`);
  const grewMiB = (peak - before) / 1024;
  console.log(`the server: ${(before / 1024).toFixed(0)} MiB before, ${(peak / 1024).toFixed(0)} MiB at its peak`);
  check(grewMiB < 1600 / 4, "the server's memory grew by far less than the bytes in flight", `${grewMiB.toFixed(0)} MiB`);
  const after = await get("/inside.txt");
  check(after.status === 200 && own.child.exitCode === null, "and it serves the next request");

  // Starts that cannot serve: one line on standard error, status 1.
  const startRows = [
    ["a busy port", [scratch, String(port)], /port \d+ on 127\.0\.0\.1 is in use/],
    ["a port that is no number", [scratch, "http"], /is not a port/],
    ["a port past 65535", [scratch, "70000"], /is not a port/],
    ["a missing folder", [join(scratch, "missing"), "0"], /is not a folder/],
  ];
  for (const [what, args, line] of startRows) {
    const r = await refused(args);
    const lines = r.text.trimEnd().split("\n");
    check(r.code === 1 && lines.length === 1 && line.test(lines[0]), `${what}: one clear line and status 1`,
          `status ${r.code}: ${r.text.trimEnd()}`);
  }
} catch (error) {
  check(false, "the test ran to its end", error.message);
} finally {
  server.kill();
  own?.child.kill();
  rmSync(scratch, { recursive: true, force: true });
}
console.log(failures === 0 ? "all checks passed" : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
