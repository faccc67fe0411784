#!/usr/bin/env python3
"""Serves the web page's folder on 127.0.0.1 with the two headers that make
it cross-origin isolated, so that the browser lets the threaded module share
memory between threads.

    python3 web/serve.py SITE_DIR [PORT]      (PORT 8000 if not given)
    python3 web/serve.py --plain SITE_DIR [PORT]   (without the headers)
"""
import functools
import http.server
import os
import sys

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main(arguments):
    plain = arguments[:1] == ["--plain"]
    if plain:
        arguments = arguments[1:]
    if not 1 <= len(arguments) <= 2:
        print("usage: serve.py [--plain] SITE_DIR [PORT]", file=sys.stderr)
        return 2
    port = arguments[1] if len(arguments) == 2 else "8000"
    if not port.isdigit() or not 0 < int(port) < 65536:
        print(f"serve.py: the port must be a number from 1 to 65535, not '{port}'", file=sys.stderr)
        return 2
    if not os.path.isfile(os.path.join(arguments[0], "index.html")):
        print(f"serve.py: no web page in '{arguments[0]}' (./setup.sh web builds it)", file=sys.stderr)
        return 1
    port = int(port)
    handler = functools.partial(type("Handler", (SiteHandler,), {"isolated": not plain}), directory=arguments[0])
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        print(f"cannot serve on 127.0.0.1:{port}: {error.strerror}", file=sys.stderr)
        return 1
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
