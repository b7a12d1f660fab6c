#!/usr/bin/env python3
"""Feeds for bench/refresh-stalls on loopback: FEEDS feeds of ITEMS items each, spread over HOSTS
addresses 127.0.0.2, 127.0.0.3, ... on one port, each feed at http://<host>:<port>/feed/<n>.xml.
Every feed answers with an ETag and a Last-Modified and gives 304 to a request that names them.
The texts are made up of words drawn by Zipf's law from a fixed seed, so every run serves the
same bytes. Prints "ready" and a common word of the texts once every address listens.
Usage: feed-server.py PORT FEEDS ITEMS HOSTS"""
import http.server
import random
import socketserver
import sys
import threading

port, feeds, items, hosts = (int(a) for a in sys.argv[1:5])

rng = random.Random(7)
WORDS = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(4 + rng.randrange(6))) + str(n % 10)
         for n in range(20000)]
WEIGHTS = [1.0 / (n + 1) for n in range(len(WORDS))]
ETAG = '"v1"'
MODIFIED = "Mon, 30 Nov 2026 00:00:00 GMT"


def feed_body(n):
    r = random.Random(n)
    def text(count):
        return " ".join(r.choices(WORDS, WEIGHTS, k=count))
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<rss version="2.0"><channel>',
           f"<title>Feed {n}</title><link>http://example.com/{n}/</link><description>{text(12)}</description>"]
    for i in range(items):
        day = 1 + (i % 28)
        out.append(f"<item><title>{text(8)}</title><link>http://example.com/{n}/story/{i}</link>"
                   f"<guid>http://example.com/{n}/story/{i}</guid><category>Section {i % 7}</category>"
                   f"<pubDate>Mon, {day:02d} Nov 2026 {i % 24:02d}:{i % 60:02d}:00 GMT</pubDate>"
                   f"<description>&lt;p&gt;{text(120)} &lt;b&gt;{text(5)}&lt;/b&gt;&lt;/p&gt;</description></item>")
    out.append("</channel></rss>\n")
    return "".join(out).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        try:
            n = int(self.path.split("/")[-1].split(".")[0])
        except ValueError:
            n = -1
        if not self.path.startswith("/feed/") or not 0 <= n < feeds:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.headers.get("If-None-Match") == ETAG or self.headers.get("If-Modified-Since") == MODIFIED:
            self.send_response(304)
            self.send_header("ETag", ETAG)
            self.end_headers()
            return
        body = feed_body(n)
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", ETAG)
        self.send_header("Last-Modified", MODIFIED)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


servers = [Server((f"127.0.0.{2 + h}", port), Handler) for h in range(hosts)]
for s in servers:
    threading.Thread(target=s.serve_forever, daemon=True).start()
print("ready", WORDS[20], flush=True)  # a common word, for a search
threading.Event().wait()
