// Serves a folder (by default build/web, the browser build) on 127.0.0.1 as a static web server would, with
// the MIME types the page needs (a .wasm must come as application/wasm to be compiled while it downloads).
// A file with a precompressed FILE.br or FILE.gz beside it is sent as that, with its Content-Encoding, to a
// browser whose Accept-Encoding takes it. A request it cannot read is answered 400, and the server goes on.
// Usage: node scripts/web-serve.mjs [FOLDER] [PORT]; the browser test imports serveFolder() from here.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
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
// The encodings the folder may hold beside a file, the better first.
const encodings = [["br", ".br"], ["gzip", ".gz"]];

// The encodings an Accept-Encoding header takes: those it names (or "*" stands for) with a q above 0.
export function acceptedEncodings(header = "") {
  const weights = new Map();
  for (const part of header.split(",")) {
    const [name, ...parameters] = part.trim().toLowerCase().split(";").map((s) => s.trim());
    if (!name) continue;
    const q = parameters.find((p) => p.startsWith("q="));
    weights.set(name, q === undefined ? 1 : Number(q.slice(2)));
  }
  const takes = (name) => (weights.has(name) ? weights.get(name) : weights.get("*") ?? 0) > 0;
  return encodings.filter(([name]) => takes(name)).map(([name]) => name);
}

// The file a request's path names inside the root, or a status to answer instead.
function fileOf(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://127.0.0.1").pathname);
  } catch {
    return { status: 400 };
  }
  if (path.includes("\0")) return { status: 400 };
  const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
  if (file !== root && !file.startsWith(root + sep)) return { status: 403 };
  return { file };
}

const answer = (response, status, text) =>
  response.writeHead(status, { "Content-Type": "text/plain" }).end(text + "\n");

async function serve(root, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") return answer(response, 405, "method not allowed");
  const { file, status } = fileOf(root, request.url);
  if (!file) return answer(response, status, status === 400 ? "bad request" : "forbidden");
  const headers = { "Content-Type": types[extname(file)] ?? "application/octet-stream", "Cache-Control": "no-store",
                    "Vary": "Accept-Encoding" };
  let body;
  for (const name of acceptedEncodings(request.headers["accept-encoding"])) {
    try {
      body = await readFile(file + encodings.find(([n]) => n === name)[1]);
      headers["Content-Encoding"] = name;
      break;
    } catch {
      // Not precompressed in this encoding: the next one, or the file itself.
    }
  }
  try {
    body ??= await readFile(file);
  } catch {
    return answer(response, 404, "not found");
  }
  headers["Content-Length"] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === "HEAD" ? undefined : body);
}

// Resolves with the listening server; port 0 takes a free one (server.address().port).
export function serveFolder(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    serve(root, request, response).catch((error) => {
      // Whatever went wrong with one request, the server stays up for the next.
      if (!response.headersSent) answer(response, 500, "internal error");
      else response.destroy();
      console.error(`web-serve: ${request.url}: ${error.message}`);
    });
  });
  // A client that sends what is not HTTP gets 400 on its connection alone.
  server.on("clientError", (error, socket) => {
    if (socket.writable) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
    else socket.destroy();
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? "build/web";
  const server = await serveFolder(folder, Number(process.argv[3] ?? 8000));
  console.log(`Serving ${folder} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
}
