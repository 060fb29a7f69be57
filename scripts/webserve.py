#!/usr/bin/env python3
"""Serves the web build's site folder on this machine only (127.0.0.1), for ./run.sh --web and the
page's tests: static files with the types a browser needs (application/wasm lets it compile the game
while it downloads), never cached, so a rebuilt site is what the next reload gets. Only regular files
inside the folder are served (a link that leads out of it is not followed), no folder is listed, a
client that sends nothing for a while is dropped, and every answer says `nosniff`, so a browser takes
each file as the type given.

Usage: webserve.py [--port N] [--quiet] [--stdin] [--timeout SECONDS] SITE-DIR
(port 0: any free one; the first line printed has the URL. --stdin: serve until standard input
closes, so a test's server ends with the test however the test ends.)
"""
import argparse
import functools
import http.server
import os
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
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        super().end_headers()

    def send_head(self):
        # A folder stands for its index.html; whatever the path names must, links resolved, be a
        # regular file inside the site.
        path = self.translate_path(self.path)
        target = os.path.join(path, 'index.html') if os.path.isdir(path) else path
        root = os.path.realpath(self.directory)
        real = os.path.realpath(target)
        if os.path.commonpath([root, real]) != root or not os.path.isfile(real):
            self.send_error(404, 'File not found')
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(404, 'File not found')
        return None

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        if self.server.quiet:
            return
        super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description='Serve the web build on 127.0.0.1.')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--quiet', action='store_true', help='no line for each request')
    parser.add_argument('--stdin', action='store_true', help='stop when standard input closes')
    parser.add_argument('--timeout', type=float, default=20,
                        help='seconds a client may send nothing before it is dropped')
    parser.add_argument('site')
    args = parser.parse_args()
    # The socket's timeout: a request that stops half way does not hold its thread for ever.
    Handler.timeout = args.timeout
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
