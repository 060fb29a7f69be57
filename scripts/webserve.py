#!/usr/bin/env python3
"""Serves the web build's site folder on this machine only (127.0.0.1), for ./run.sh --web and the
page's tests: static files with the types a browser needs (application/wasm lets it compile the game
while it downloads), never cached, so a rebuilt site is what the next reload gets.

Usage: webserve.py [--port N] [--quiet] [--stdin] SITE-DIR
(port 0: any free one; the first line printed has the URL. --stdin: serve until standard input
closes, so a test's server ends with the test however the test ends.)
"""
import argparse
import functools
import http.server
import sys
import threading

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.dvr': 'application/octet-stream',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        if self.server.quiet:
            return
        super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description='Serve the web build on 127.0.0.1.')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--quiet', action='store_true', help='no line for each request')
    parser.add_argument('--stdin', action='store_true', help='stop when standard input closes')
    parser.add_argument('site')
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.site)
    try:
        server = http.server.ThreadingHTTPServer(('127.0.0.1', args.port), handler)
    except OSError as e:
        sys.exit(f'webserve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}')
    server.quiet = args.quiet
    print(f'Serving {args.site} at http://127.0.0.1:{server.server_address[1]}/', flush=True)
    if args.stdin:
        def watch():
            sys.stdin.read()
            server.shutdown()
        threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
