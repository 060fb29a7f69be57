#!/usr/bin/env python3
"""scripts/webserve.py on a small site: files and folders' index pages come with their types and
`nosniff`; paths that climb out of the site, links that lead out of it, folders without an index and
missing files give 404 with nothing of what lies outside; a client that sends half a request is
dropped after the timeout while others are served.

Usage: webserve_test.py WEBSERVE.PY
"""
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time

failures = []


def check(what, ok, detail=''):
    print(f"{'ok  ' if ok else 'FAIL'} {what}{'' if ok else ': ' + str(detail)}")
    if not ok:
        failures.append(what)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: webserve_test.py WEBSERVE.PY')
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, 'site')
        os.makedirs(os.path.join(site, 'sub'))
        os.makedirs(os.path.join(site, 'bare'))
        with open(os.path.join(site, 'index.html'), 'w') as f:
            f.write('<!doctype html><title>site</title>')
        with open(os.path.join(site, 'game.wasm'), 'wb') as f:
            f.write(b'\0asm')
        with open(os.path.join(site, 'sub', 'index.html'), 'w') as f:
            f.write('sub index')
        with open(os.path.join(site, 'bare', 'inside.txt'), 'w') as f:
            f.write('inside')
        secret = os.path.join(work, 'secret.txt')
        with open(secret, 'w') as f:
            f.write('SECRET')
        os.makedirs(os.path.join(work, 'outside'))
        with open(os.path.join(work, 'outside', 'index.html'), 'w') as f:
            f.write('SECRET index')
        os.symlink(secret, os.path.join(site, 'link.txt'))
        os.symlink(os.path.join(work, 'outside'), os.path.join(site, 'linkdir'))
        os.symlink(os.path.join(site, 'game.wasm'), os.path.join(site, 'alias.wasm'))  # stays inside

        server = subprocess.Popen([sys.executable, sys.argv[1], '--quiet', '--stdin', '--port', '0', '--timeout', '1', site],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            line = server.stdout.readline()
            port = int(line.strip().rsplit(':', 1)[1].rstrip('/'))

            def get(path):
                c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
                c.putrequest('GET', path, skip_accept_encoding=True)
                c.endheaders()
                r = c.getresponse()
                body = r.read()
                c.close()
                return r.status, r.getheader('Content-Type'), r.getheader('X-Content-Type-Options'), body

            served = [('/', 'text/html; charset=utf-8', b'<!doctype html><title>site</title>'),
                      ('/index.html?v=1', 'text/html; charset=utf-8', b'<!doctype html><title>site</title>'),
                      ('/game.wasm', 'application/wasm', b'\0asm'),
                      ('/alias.wasm', 'application/wasm', b'\0asm'),
                      ('/sub/', 'text/html; charset=utf-8', b'sub index'),
                      ('/bare/inside.txt', None, b'inside')]
            for path, kind, body in served:
                status, ctype, nosniff, got = get(path)
                check(f'{path} is served', status == 200 and got == body and (kind is None or ctype == kind),
                      f'{status} {ctype} {got[:40]!r}')
                check(f'{path} says nosniff', nosniff == 'nosniff', nosniff)
            refused = ['/../secret.txt', '/%2e%2e/secret.txt', '/sub/../../secret.txt', '/link.txt', '/linkdir/',
                       '/linkdir/index.html', '/bare/', '/bare', '/missing.js', '//etc/passwd']
            for path in refused:
                status, _, nosniff, got = get(path)
                check(f'{path} gives 404 and nothing from outside or any listing',
                      status == 404 and b'SECRET' not in got and b'inside.txt' not in got, f'{status} {got[:80]!r}')
                check(f'{path}: the refusal says nosniff too', nosniff == 'nosniff', nosniff)

            # Half a request line, then silence: the server hangs up once the timeout has passed, and
            # serves others meanwhile.
            slow = socket.create_connection(('127.0.0.1', port), timeout=10)
            slow.sendall(b'GET /index.ht')
            start = time.monotonic()
            status, _, _, _ = get('/game.wasm')
            check('another client is served while one stalls', status == 200, status)
            try:
                closed = slow.recv(1024) == b''
            except (ConnectionResetError, socket.timeout):
                closed = False
            waited = time.monotonic() - start
            check('the stalled client is dropped after the timeout', closed and waited < 8, f'closed {closed} after {waited:.1f} s')
            slow.close()
        finally:
            server.stdin.close()
            server.wait(timeout=10)
    print(f'{len(failures)} checks failed' if failures else 'all checks passed')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
