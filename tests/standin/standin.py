#!/usr/bin/env python3
"""Loopback stand-in for the web services the companion asks (tests only).

Listens on 127.0.0.1 only, on ports the system picks, and speaks the formats of the lyrics index,
the artist-picture service, the lyrics site and the update feed. The test drives it through stdin
and stdout, one line each way per command:

  start-up:  the server prints "READY <port> <tls port or 0> <certificate path or ->"
  command:   a JSON object on one line; the reply is "OK [hex payload]" or "ERR <reason>"

It ends when stdin closes (the test process went away), on {"cmd": "quit"}, and in any case after
--lifetime seconds. Texts and bytes travel in fields ending in "_hex" (hexadecimal of the bytes;
texts as UTF-8). Every request is logged raw (request line, header lines, empty line, body).
Python's standard library only (and the openssl command for the TLS certificate).
"""

import argparse
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
LOG = []                # raw requests, in arrival order
ROUTES = {}             # target prefix -> scripted answer
HOLDS = {}              # hold name -> threading.Event
INDEX = []              # lyrics index entries: id, artist, title (str), lyrics (bytes)
PICTURES = {}           # singer (str) -> (file name, bytes)
SITE = []               # lyrics site entries: title, artist (str), id (str), lyrics (bytes)
FEED = {"variant": "normal"}
STOP = threading.Event()
SESSION_COOKIE = "ORVOSESSION=s4711"
ROW_MARK = " " * 34 + "</TR>"


def unhex(obj, key, default=b""):
    value = obj.get(key)
    return bytes.fromhex(value) if value is not None else default


def text(obj, key, default=""):
    value = obj.get(key + "_hex")
    return bytes.fromhex(value).decode("utf-8") if value is not None else obj.get(key, default)


def lyrics_request_code(number, data):
    """The request code the index checks; the client computes the same."""
    h = (0x4F52564C ^ number) & 0xFFFFFFFF
    for b in data:
        signed = b - 256 if b >= 128 else b
        h = ((h ^ (signed & 0xFFFFFFFF)) * 0x01000193) & 0xFFFFFFFF
    h ^= h >> 16
    return h - (1 << 32) if h >= (1 << 31) else h


def leading_number(s):
    n = 0
    for ch in s:
        if not ch.isdigit() or not ch.isascii():
            break
        n = (n * 10 + int(ch)) & 0xFFFFFFFF
    return n


def form_fields(body):
    """A form body with GB18030 bytes percent-encoded."""
    fields = {}
    for part in body.split(b"&"):
        if not part:
            continue
        key, _, value = part.partition(b"=")
        fields[key.decode("ascii", "replace")] = urllib.parse.unquote_to_bytes(value).decode("gb18030", "replace")
    return fields


def query_fields(query):
    fields = {}
    for part in query.split("&"):
        key, _, value = part.partition("=")
        fields[key] = value
    return fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1"
    sys_version = ""

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError, OSError):
            self.close_connection = True

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def do_PUT(self):
        self.serve()

    def do_HEAD(self):
        self.serve()

    def scheme_base(self):
        scheme = "https" if self.server.secure else "http"
        return "%s://127.0.0.1:%d" % (scheme, self.server.server_address[1])

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def serve(self):
        body = self.read_body()
        raw = self.requestline.encode("latin-1") + b"\r\n"
        for name, value in self.headers.items():
            raw += ("%s: %s\r\n" % (name, value)).encode("latin-1", "replace")
        raw += b"\r\n" + body
        with LOCK:
            LOG.append(raw)
            route = None
            best = -1
            for prefix, answer in ROUTES.items():
                if self.path.startswith(prefix) and len(prefix) > best:
                    route, best = answer, len(prefix)
        if route is not None:
            self.scripted(route)
            return
        status, headers, payload = self.builtin(body)
        self.answer(status, headers, payload)

    def answer(self, status, headers, payload, pieces=1, piece_delay=0.0):
        self.send_response(status)
        names = [h[0].lower() for h in headers]
        for name, value in headers:
            self.send_header(name, value)
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(payload)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD":
            return
        pieces = max(1, pieces)
        step = max(1, (len(payload) + pieces - 1) // pieces)
        for at in range(0, len(payload), step):
            if at > 0 and piece_delay > 0:
                time.sleep(piece_delay)
            self.wfile.write(payload[at:at + step])
            self.wfile.flush()
        self.close_connection = True

    def scripted(self, route):
        if route.get("delay_ms"):
            time.sleep(route["delay_ms"] / 1000.0)
        if route.get("never"):
            STOP.wait()
            return
        hold = route.get("hold")
        if hold:
            with LOCK:
                event = HOLDS.setdefault(hold, threading.Event())
            if not event.wait(timeout=600):
                return
        headers = [tuple(h) for h in route.get("headers", [])]
        if route.get("redirect"):
            headers.append(("Location", route["redirect"]))
        status = route.get("status", 302 if route.get("redirect") else 200)
        payload = unhex(route, "body_hex")
        if route.get("builtin"):
            status, more, payload = self.builtin(b"")
            headers += more
        self.answer(status, headers, payload, route.get("pieces", 1), route.get("piece_delay_ms", 0) / 1000.0)

    def builtin(self, body):
        path, _, query = self.path.partition("?")
        html = [("Content-Type", "text/html; charset=gb2312")]
        if path == "/dll/lyricsvr.dll" and query.startswith("sh?"):
            return self.index_search(query[3:])
        if path == "/dll/lyricsvr.dll" and query.startswith("dl?"):
            return self.index_download(query[3:])
        if path == "/new/app/i/yueku.php":
            return self.portrait_query(query)
        if path.startswith("/pic/480/"):
            name = urllib.parse.unquote(path[len("/pic/480/"):])
            with LOCK:
                for file_name, data in PICTURES.values():
                    if file_name == name:
                        return 200, [("Content-Type", "application/octet-stream")], data
        if path == "/souge1.asp" and self.command == "POST":
            return self.site_search(body)
        if path == "/lrc/geci.asp":
            return self.site_page(query)
        if path == "/downlrc.asp" and self.command == "POST":
            return self.site_download(body)
        if path == "/space/detail.php":
            return self.feed_page()
        return 404, html, b"<html><body>404 Not Found</body></html>"

    def index_search(self, query):
        fields = query_fields(query)
        try:
            artist = bytes.fromhex(fields.get("Artist", "")).decode("utf-16-le")
            title = bytes.fromhex(fields.get("Title", "")).decode("utf-16-le")
        except ValueError:
            return 400, [], b"bad query"
        del artist, title  # every entry is a hit; the test reads the query from the log
        out = '<?xml version="1.0" encoding="UTF-8"?><result>'
        with LOCK:
            for e in INDEX:
                out += '<lrc id="%s" artist="%s" title="%s"></lrc>' % (
                    e["id"], e["artist"].replace("&", "&amp;"), e["title"].replace("&", "&amp;"))
        out += "</result>"
        return 200, [("Content-Type", "text/xml; charset=utf-8")], out.encode("utf-8")

    def index_download(self, query):
        fields = query_fields(query)
        ident = urllib.parse.unquote(fields.get("Id", ""))
        with LOCK:
            for e in INDEX:
                if e["id"] != ident:
                    continue
                data = e["artist"].encode("utf-8") + e["title"].encode("utf-8")
                if str(lyrics_request_code(leading_number(ident), data)) == fields.get("Code"):
                    return 200, [("Content-Type", "text/plain")], e["lyrics"]
        return 200, [("Content-Type", "text/html")], b"<html><body>Error: wrong code</body></html>"

    def portrait_query(self, query):
        fields = query_fields(query)
        singer = urllib.parse.unquote_to_bytes(fields.get("singer", "")).decode("utf-8", "replace")
        with LOCK:
            found = PICTURES.get(singer)
        if not found:
            return 200, [("Content-Type", "application/json")], b'{"status":0,"data":[]}'
        url = (self.scheme_base() + "/pic/120/" + urllib.parse.quote(found[0])).replace("/", "\\/")
        doc = '{"status":1,"data":{"singer":"%s","url":"%s","size":120}}' % ("x", url)
        return 200, [("Content-Type", "application/json")], doc.encode("utf-8")

    def site_search(self, body):
        fields = form_fields(body)
        headers = [("Content-Type", "text/html; charset=gb2312"), ("Set-Cookie", SESSION_COOKIE + "; path=/")]
        with LOCK:
            hits = [e for e in SITE if e["title"] == fields.get("gm")]
        if not hits:
            return 200, headers, "<html><body>没有找到</body></html>".encode("gb18030")
        e = hits[0]
        page = ("<html><body><table><TR><TD>歌名</TD>" + ROW_MARK + "\r\n<TR><TD>" +
                '   <a href="/lrc/geci.asp?id=%s">%s</a></TD>' % (e["id"], e["title"]) + ROW_MARK +
                "</table></body></html>")
        return 200, headers, page.encode("gb18030")

    def site_page(self, query):
        fields = query_fields(query)
        cookies = self.headers.get("Cookie") or ""
        if SESSION_COOKIE not in cookies:
            return 200, [], "<html><body>请先搜索</body></html>".encode("gb18030")
        page = '<form><input type="hidden" name="id_gc" value="%s"></form>' % fields.get("id", "")
        return 200, [], page.encode("gb18030")

    def site_download(self, body):
        fields = form_fields(body)
        with LOCK:
            for e in SITE:
                if e["id"] == fields.get("id_gc"):
                    return 200, [("Content-Type", "text/plain")], e["lyrics"]
        return 200, [], b"<html><body>Error</body></html>"

    def feed_page(self):
        variant = FEED["variant"]
        version = "9.9" if variant == "newer" else "4.0"
        if variant == "busy":
            page = "<html>您可能刷新太频繁了，请不要频繁刷新同一页面。</html>"
        elif variant == "noaddress":
            page = "<html>#v:%s@v#s:修复问题<br/>新功能@s</html>" % version
        else:
            page = "<html>#v:%s@v#s:修复问题<br/>新功能@s#url:%s/orvo.zip@url</html>" % (version, self.scheme_base())
        return 200, [("Content-Type", "text/html; charset=utf-8")], page.encode("utf-8")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.secure = context is not None
        if context is not None:
            self.socket = context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        pass


def make_certificate(folder):
    os.makedirs(folder, exist_ok=True)
    cert = os.path.join(folder, "standin-cert.pem")
    key = os.path.join(folder, "standin-key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def command(line):
    req = json.loads(line)
    cmd = req.get("cmd")
    with LOCK:
        if cmd == "count":
            return str(len(LOG))
        if cmd == "request":
            return LOG[req["n"]].hex()
        if cmd == "clear_log":
            LOG.clear()
            return ""
        if cmd == "route":
            ROUTES[req["prefix"]] = req
            return ""
        if cmd == "unroute":
            ROUTES.pop(req["prefix"], None)
            return ""
        if cmd == "release":
            HOLDS.setdefault(req["hold"], threading.Event()).set()
            return ""
        if cmd == "index_entry":
            INDEX.append({"id": text(req, "id"), "artist": text(req, "artist"), "title": text(req, "title"),
                          "lyrics": unhex(req, "lyrics_hex")})
            return ""
        if cmd == "picture":
            PICTURES[text(req, "singer")] = (text(req, "name"), unhex(req, "bytes_hex"))
            return ""
        if cmd == "site_entry":
            SITE.append({"id": text(req, "id"), "artist": text(req, "artist"), "title": text(req, "title"),
                         "lyrics": unhex(req, "lyrics_hex")})
            return ""
        if cmd == "feed":
            FEED["variant"] = req["variant"]
            return ""
        if cmd == "reset":
            for table in (LOG, ROUTES, INDEX, PICTURES, SITE):
                table.clear()
            for event in HOLDS.values():
                event.set()
            HOLDS.clear()
            return ""
    raise ValueError("unknown command %r" % cmd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--tls-dir", default="")
    args = parser.parse_args()
    # Whatever else happens, the process ends after its lifetime.
    threading.Timer(args.lifetime, lambda: os._exit(3)).start()

    plain = Server()
    servers = [plain]
    tls_port, cert = 0, "-"
    if args.tls_dir:
        cert, key = make_certificate(args.tls_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        secure = Server(context)
        servers.append(secure)
        tls_port = secure.server_address[1]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("READY %d %d %s" % (plain.server_address[1], tls_port, cert), flush=True)

    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        if line == '{"cmd":"quit"}':
            break
        try:
            print("OK " + command(line), flush=True)
        except Exception as error:  # a broken command is the test's fault: say so and go on
            print("ERR " + str(error).replace("\n", " "), flush=True)
    STOP.set()
    os._exit(0)


if __name__ == "__main__":
    main()
