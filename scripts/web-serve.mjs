// Serves a folder (by default build/web, the browser build) on 127.0.0.1 as a static web server would, with
// the MIME types the page needs (a .wasm must come as application/wasm to be compiled while it downloads).
// A file with a precompressed FILE.br or FILE.gz beside it is sent as that, with its Content-Encoding, to a
// browser whose Accept-Encoding ranks it first. Files are streamed, so memory stays small however many
// requests come at once. Only what lies inside the folder once every symbolic link is resolved is served,
// and only to requests whose Host names this machine's loopback and this port (a page elsewhere cannot reach
// the server by pointing a name of its own at 127.0.0.1). A request it cannot read is answered 400, and the
// server goes on. Usage: node scripts/web-serve.mjs [FOLDER] [PORT]; the browser test imports serveFolder().
import { createServer } from "node:http";
import { open, realpath } from "node:fs/promises";
import { realpathSync, statSync } from "node:fs";
import { pipeline } from "node:stream/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};
// The encodings the folder may hold beside a file, the server's preference first where q-values tie.
const encodings = [["br", ".br"], ["gzip", ".gz"]];
const allowedMethods = "GET, HEAD";

// The encodings an Accept-Encoding header takes, best first: each named (or stood for by "*") with a q above
// 0, ranked by q, ties in the server's order. "identity" is last unless the header weighs it itself (or
// through "*"); it is left out only when refused (identity;q=0, or *;q=0 without identity named).
export function acceptedEncodings(header = "") {
  const weights = new Map();
  for (const part of header.split(",")) {
    const [name, ...parameters] = part.trim().toLowerCase().split(";").map((s) => s.trim());
    if (!name) continue;
    const q = parameters.find((p) => p.startsWith("q="));
    const weight = q === undefined ? 1 : Number(q.slice(2));
    weights.set(name, Number.isFinite(weight) ? Math.min(Math.max(weight, 0), 1) : 0);
  }
  const weightOf = (name) => (weights.has(name) ? weights.get(name) : weights.get("*"));
  const ranked = [...encodings.map(([name]) => name), "identity"]
    .map((name, order) => ({ name, order, q: weightOf(name) }))
    .filter(({ name, q }) => (name === "identity" ? q !== 0 : q > 0))
    // An identity the header leaves unweighed comes after every coding it names.
    .map((e) => ({ ...e, q: e.q ?? -1 }));
  ranked.sort((a, b) => b.q - a.q || a.order - b.order);
  return ranked.map(({ name }) => name);
}

// The file a request's path names inside the root, or a status to answer instead. The path is checked
// here as written and again once resolved (realpath, in openInside).
function fileOf(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://127.0.0.1").pathname);
  } catch {
    return { status: 400 };
  }
  if (path.includes("\0")) return { status: 400 };
  const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
  if (!inside(root, file)) return { status: 403 };
  return { file };
}

const inside = (root, path) => path === root || path.startsWith(root + sep);

// Opens FILE when it is a regular file whose real path lies inside the root: the open handle and its size,
// { outside: true } for one a link takes out of the folder, or nothing when there is no such file.
async function openInside(root, file) {
  let real;
  try {
    real = await realpath(file);
  } catch {
    return undefined;
  }
  if (!inside(root, real)) return { outside: true };
  let handle;
  try {
    handle = await open(real, "r");
    const stat = await handle.stat();
    if (stat.isFile()) return { handle, size: stat.size };
  } catch {
    // Gone or unreadable since the realpath: as if it were not there.
  }
  await handle?.close();
  return undefined;
}

const answer = (response, status, text, headers = {}) =>
  response.writeHead(status, { "Content-Type": "text/plain", ...headers }).end(text + "\n");

async function serve(root, hosts, request, response) {
  if (!hosts.has((request.headers.host ?? "").toLowerCase())) {
    return answer(response, 421, "this server answers only to 127.0.0.1, localhost or [::1] with its own port");
  }
  if (request.method !== "GET" && request.method !== "HEAD") {
    return answer(response, 405, "method not allowed", { Allow: allowedMethods });
  }
  const { file, status } = fileOf(root, request.url);
  if (!file) return answer(response, status, status === 400 ? "bad request" : "forbidden");
  const headers = { "Content-Type": types[extname(file)] ?? "application/octet-stream", "Cache-Control": "no-store",
                    "Vary": "Accept-Encoding" };
  const accepted = acceptedEncodings(request.headers["accept-encoding"]);
  let opened;
  let outside = false;
  for (const name of accepted) {
    const suffix = name === "identity" ? "" : encodings.find(([n]) => n === name)[1];
    const found = await openInside(root, file + suffix);
    outside ||= found?.outside === true;
    if (found?.handle) {
      opened = found;
      if (name !== "identity") headers["Content-Encoding"] = name;
      break;
    }
  }
  if (!opened) {
    const plain = await openInside(root, file);
    await plain?.handle?.close();
    if (outside || plain?.outside) return answer(response, 403, "forbidden");
    // The file is there, but in no encoding the request takes.
    if (plain?.handle) return answer(response, 406, "not acceptable: no encoding of this file here is one the request takes");
    return answer(response, 404, "not found");
  }
  const { handle, size } = opened;
  try {
    headers["Content-Length"] = size;
    response.writeHead(200, headers);
    if (request.method === "HEAD" || size === 0) {
      response.end();
      return;
    }
    // From the handle opened, at the size it had: a file renamed or replaced meanwhile cannot send
    // something else.
    await pipeline(handle.createReadStream({ start: 0, end: size - 1, autoClose: false }), response);
  } finally {
    await handle.close();
  }
}

// Resolves with the listening server; port 0 takes a free one (server.address().port). Rejects with an
// error whose message is one line when the folder is missing or the port cannot be had.
export async function serveFolder(folder, port = 0) {
  let root;
  try {
    root = realpathSync(resolve(folder));
    if (!statSync(root).isDirectory()) throw new Error("not a folder");
  } catch {
    throw new Error(`${folder} is not a folder (make web builds build/web)`);
  }
  const hosts = new Set();
  const server = createServer((request, response) => {
    serve(root, hosts, request, response).catch((error) => {
      // Whatever went wrong with one request (a client gone mid-stream too), the server stays up for the next.
      if (!response.headersSent) answer(response, 500, "internal error");
      else response.destroy();
      if (error.code !== "ERR_STREAM_PREMATURE_CLOSE") console.error(`web-serve: ${request.url}: ${error.message}`);
    });
  });
  // A client that sends what is not HTTP gets 400 on its connection alone.
  server.on("clientError", (error, socket) => {
    if (socket.writable) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
    else socket.destroy();
  });
  await new Promise((done, fail) => {
    server.once("error", (error) => {
      const why = { EADDRINUSE: "is in use", EACCES: "needs rights this user lacks" }[error.code] ?? `failed: ${error.message}`;
      fail(new Error(`port ${port} on 127.0.0.1 ${why}`));
    });
    server.listen(port, "127.0.0.1", done);
  });
  const own = server.address().port;
  for (const name of ["127.0.0.1", "localhost", "[::1]"]) hosts.add(`${name}:${own}`);
  return server;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? "build/web";
  const portText = process.argv[3] ?? "8000";
  const port = Number(portText);
  if (!/^[0-9]+$/.test(portText) || port > 65535) {
    console.error(`web-serve: ${portText} is not a port (a number from 0 to 65535)`);
    process.exit(1);
  }
  try {
    const server = await serveFolder(folder, port);
    console.log(`Serving ${folder} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
  } catch (error) {
    console.error(`web-serve: ${error.message}`);
    process.exit(1);
  }
}
