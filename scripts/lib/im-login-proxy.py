#!/usr/bin/env python3
"""A loopback proxy in front of the stand-in's IM service for the chat probes: every request goes
through to the service as it came, and the answer to the first login of one account is held back
for some seconds before it is given, as a slow IM service would answer it.

Usage: im-login-proxy.py UPSTREAM_PORT ACCOUNT HOLD_SECONDS
Prints "proxy on PORT" once it listens, and a line when it holds and when it gives the login answer
(with the Unix time, to the millisecond).
"""
import http.client
import http.server
import json
import sys
import threading
import time

HOST = "127.0.0.1"
upstream_port, account, hold = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
held_once = threading.Event()
MAX_BODY = 16 * 1024 * 1024


def say(text):
    print("%.3f %s" % (time.time(), text), flush=True)


class Forward(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            self.send_error(413)
            return
        body = self.rfile.read(length) if length else None
        headers = {k: v for k, v in self.headers.items() if k.lower() in ("content-type", "content-length")}
        try:
            connection = http.client.HTTPConnection(HOST, upstream_port, timeout=120)
            connection.request(self.command, self.path, body, headers)
            reply = connection.getresponse()
            data = reply.read()
            status, kind = reply.status, reply.getheader("Content-Type", "application/json")
            connection.close()
        except (OSError, http.client.HTTPException):
            self.send_error(502)
            return
        if self.path.split("?")[0].endswith("/login") and not held_once.is_set():
            try:
                who = json.loads(body or b"{}").get("username")
            except ValueError:
                who = None
            if who == account:
                held_once.set()
                say("holding the first login of %s for %g s" % (account, hold))
                time.sleep(hold)
                say("giving the login answer (%d)" % status)
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = forward
    do_POST = forward


server = http.server.ThreadingHTTPServer((HOST, 0), Forward)
server.daemon_threads = True
print("proxy on %d" % server.server_address[1], flush=True)
server.serve_forever()
