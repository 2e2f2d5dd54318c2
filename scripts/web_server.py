#!/usr/bin/env python3
"""Serves the browser build on the loopback address with the headers it needs.

The game runs threads, which browsers allow only on a cross-origin isolated page: every response
carries Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy. Files go out gzip-compressed
to a browser that accepts it, as any web server would send them.
"""
import argparse
import functools
import gzip
import http.server
import os
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".svg": "image/svg+xml",
}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    compressed = {}
    compressed_lock = threading.Lock()

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

    @classmethod
    def gzipped(cls, path):
        stat = os.stat(path)
        key = (path, stat.st_mtime_ns, stat.st_size)
        with cls.compressed_lock:
            body = cls.compressed.get(key)
            if body is None:
                with open(path, "rb") as source:
                    body = gzip.compress(source.read(), compresslevel=9, mtime=0)
                cls.compressed[key] = body
        return body

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or not os.path.isfile(path):
            return super().send_head()
        body = PageHandler.gzipped(os.path.realpath(path))
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return _Body(body)

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


class _Body:
    """What send_head returns: copyfile() reads it like a file."""

    def __init__(self, data):
        self.data = data
        self.offset = 0

    def read(self, size=-1):
        end = len(self.data) if size < 0 else self.offset + size
        chunk = self.data[self.offset:end]
        self.offset += len(chunk)
        return chunk

    def close(self):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", help="the page's directory (build/web/page)")
    parser.add_argument("--port", type=int, default=8024, help="0 picks a free port")
    parser.add_argument("--verbose", action="store_true", help="log every request")
    parser.add_argument("--port-file", help="write the port chosen here once listening")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        sys.exit(f"web_server: no index.html in {args.directory}; build the page first")
    # Compressed once before the address is given, so the first visit does not wait for it.
    for name in sorted(os.listdir(args.directory)):
        path = os.path.join(args.directory, name)
        if os.path.isfile(path):
            PageHandler.gzipped(os.path.realpath(path))
    handler = functools.partial(PageHandler, directory=args.directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.verbose = args.verbose
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as out:
            out.write(f"{port}\n")
        os.replace(args.port_file + ".tmp", args.port_file)
    print(f"Sortie is served at http://127.0.0.1:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
