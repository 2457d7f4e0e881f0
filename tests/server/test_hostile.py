"""The service against hostile pictures and requests, on either store: form headers that would
cost gigabytes, bytes that are not PNG by FTP, picture bombs, clients behind a front, codes asked
for again, refusals before the body, and deletion ids kept out of the log."""

import contextlib
import ftplib
import http.client
import json
import os
import re
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from tests.server import harness
from tests.server.harness import DELID, HOST, PASSWORD_1_3, REAL_SERVICE, KeyedService, Service
from tests.server.pngs import chunk, picture

# No request may grow the worker by more than this.
MEMORY_AIM_KIB = 200 * 1024


def setUpModule():
    harness.setUpModule()


def tearDownModule():
    harness.tearDownModule()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line for line in f if line.startswith("VmRSS")).split()[1])


def request(service, method, path, body=None, headers=None, source=None):
    """(status, headers as a dict of lower-case names, body) of one request."""
    conn = http.client.HTTPConnection(HOST, service.http_port, timeout=30,
                                      source_address=source and (source, 0))
    with contextlib.closing(conn):
        conn.request(method, path, body, headers or {})
        response = conn.getresponse()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()


def form(part_head, data, boundary="hostile-boundary"):
    """(content type, body) of a form with one part: its header lines, then DATA."""
    body = f"--{boundary}\r\n{part_head}\r\n\r\n".encode() + data + f"\r\n--{boundary}--\r\n".encode()
    return f"multipart/form-data; boundary={boundary}", body


def big_png(width, height, colour, depth=8, last_filter=0):
    """A whole PNG of one colour, made a row at a time: a 1-bit or grey (colour 0) or RGBA
    (colour 6) picture. LAST_FILTER: the filter byte of its last row (over 4, a row that no
    decoder can read, though every byte the header promises is there)."""
    channels = {0: 1, 6: 4}[colour]
    row = bytes((width * channels * depth + 7) // 8)
    packer = zlib.compressobj(9)
    idat = b"".join(packer.compress(b"\0" + row) for _ in range(height - 1))
    idat += packer.compress(bytes([last_filter]) + row) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def api_upload(service, data, headers=None, source=None, query=""):
    status, _, answer = request(service, "POST", "/api/upload" + query, data,
                                {"Content-Type": "image/png", **(headers or {})}, source)
    return status, json.loads(answer)


def put(service, code, data, headers=None):
    return request(service, "PUT", f"/upload/{code}.png", data,
                   {"X-Quiblo-Password": PASSWORD_1_3, **(headers or {})})[0]


def stored_thumbnail(service, code):
    """The thumbnail the store keeps for CODE: None, or its bytes (empty: none can be made)."""
    if harness.DATABASE:
        rows = harness.DATABASE.query(service.data, "SELECT data FROM thumbnails WHERE code = %s", (code,))
    else:
        import sqlite3
        with contextlib.closing(sqlite3.connect(os.path.join(service.data, "quiblo.sqlite3"))) as db:
            rows = db.execute("SELECT data FROM thumbnails WHERE code = ?", (code,)).fetchall()
    return bytes(rows[0][0]) if rows else None


class HostileBodyTest(unittest.TestCase):
    def setUp(self):
        self.service = Service()
        self.addCleanup(self.service.cleanup)

    def test_forms_that_would_cost_gigabytes_or_recurse_are_refused_in_little_memory(self):
        s = self.service
        before = rss_kib(s.proc.pid)
        words = "=?utf-8?q?a?=" * 40_000  # 520,000 bytes of encoded words, under the size cap
        hostile = [
            form(f'Content-Disposition: form-data; name="file"; filename="{words}"\r\n'
                 "Content-Type: image/png", picture(1)),
            form('Content-Disposition: form-data; name="file"\r\nX-Padding: ' + "a" * 8000, picture(1)),
            ("multipart/form-data; boundary=b", b"".join(
                b'--b\r\nContent-Disposition: form-data; name="f%d"\r\n\r\nx\r\n' % n for n in range(40))
                + b"--b--\r\n"),
        ]
        for content_type, body in hostile:
            with self.subTest(body=body[:60]):
                status, _, answer = request(s, "POST", "/api/upload", body, {"Content-Type": content_type})
                self.assertEqual(status, 400, answer)
        # A form nested 3000 deep is one field's bytes: not a picture, and nothing recurses.
        nested = picture(2)
        for depth in range(3000):
            nested = (f"--n{depth}\r\nContent-Type: multipart/mixed; boundary=n{depth + 1}\r\n\r\n".encode()
                      + nested + f"\r\n--n{depth}--".encode())
        content_type, body = form('Content-Disposition: form-data; name="file"\r\n'
                                  "Content-Type: multipart/mixed; boundary=n0", nested)
        self.assertEqual(request(s, "POST", "/api/upload", body, {"Content-Type": content_type})[0], 415)
        self.assertLess(rss_kib(s.proc.pid) - before, MEMORY_AIM_KIB)
        # The same form with a plain file name is taken: the bounds refuse only what is hostile.
        content_type, body = form('Content-Disposition: form-data; name="file"; filename="a.png"', picture(3))
        self.assertEqual(request(s, "POST", "/api/upload", body, {"Content-Type": content_type})[0], 200)
        self.assertNotIn("Traceback", s.complaints())

    def test_a_length_that_is_not_ascii_digits_is_a_400(self):
        for length in ("²", "1_000", "+5", " ", "٣"):
            with self.subTest(length=length), socket.create_connection((HOST, self.service.http_port), 10) as sock:
                sock.sendall(f"PUT /upload/{'1' * 18}.png HTTP/1.1\r\nHost: x\r\n".encode()
                             + f"X-Quiblo-Password: {PASSWORD_1_3}\r\nContent-Length: {length}\r\n\r\n"
                             .encode("utf-8"))
                self.assertRegex(sock.recv(4096), rb"^HTTP/1\.[01] 400 ")
        self.assertNotIn("Traceback", self.service.complaints())


class NotPngByFtpTest(unittest.TestCase):
    def test_webp_gif_and_eps_are_refused_and_only_a_png_is_kept(self):
        s = Service()
        self.addCleanup(s.cleanup)
        webp = b"RIFF\x1e\x00\x00\x00WEBPVP8L\x11\x00\x00\x00\x2f\xd7\xb2\xc3\x2f" + bytes(12)  # 13000x13000
        gif = b"GIF89a\x10\x00\x10\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x10\x00\x10\x00" \
              b"\x00\x02\x02D\x01\x00;"
        eps = b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n(x) print quit\n"
        cut = picture(4)[:-30] + picture(4)[-12:]
        for name, data in (("webp", webp), ("gif", gif), ("eps", eps), ("cut", cut)):
            with self.subTest(name=name):
                code = s.new_code()
                with self.assertRaisesRegex(ftplib.error_perm, "^550 Only whole PNG"):
                    s.upload(data, code=code)
                self.assertIsNone(s.stored(code))
                self.assertEqual(s.recode(code, "FTPBOMB")[:2], ["error", "NOT_UPLOADED"])
                self.assertEqual(s.get(f"/thumb/{code}.png")[0], 404)
        code = s.upload(picture(5))
        self.assertEqual(s.recode(code, "FTPBOMB")[0], "success")
        self.assertEqual(s.get(f"/thumb/{code}.png")[:2], (200, "image/png"))


class PictureBombTest(unittest.TestCase):
    def setUp(self):
        self.service = Service()
        self.addCleanup(self.service.cleanup)

    def test_bombs_get_no_thumbnail_cost_the_worker_little_and_are_decoded_once(self):
        s = self.service
        # 196 megapixels in 24 KB, and 25 megapixels of RGBA (100 MB decoded) whose last row no
        # decoder reads: each passes the intake, which counts every byte the header promises.
        huge = big_png(14000, 14000, 0, depth=1)
        broken = big_png(5000, 5000, 6, last_filter=7)
        codes = {}
        for name, data in (("huge", huge), ("broken", broken)):
            status, answer = api_upload(s, data)
            self.assertEqual(status, 200, answer)
            codes[name] = answer["image_url"].rsplit("/", 1)[1][:-4]
        before = rss_kib(s.proc.pid)
        results = []

        def ask(code):
            results.append(s.get(f"/thumb/{code}.png", timeout=60)[0])
        threads = [threading.Thread(target=ask, args=(code,)) for code in codes.values() for _ in range(3)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [404] * 6)
        self.assertLess(rss_kib(s.proc.pid) - before, MEMORY_AIM_KIB)
        for name, code in codes.items():
            with self.subTest(name=name):
                self.assertEqual(stored_thumbnail(s, code), b"")  # remembered: never decoded again
                self.assertEqual(s.get(f"/thumb/{code}.png")[0], 404)
                self.assertEqual(s.get(f"/img/{code}.png")[0], 200)  # the picture itself is served
                view = s.get(f"/view.cgi?{code}")
                self.assertEqual(view[0], 200)
                embed = json.loads(s.get("/oembed?url=" + re.search(rb'<meta property="og:url" content="([^"]+)"',
                                                                      view[2]).group(1).decode())[2])
                self.assertEqual(embed["type"], "photo")
                self.assertNotIn("thumbnail_url", embed)
        self.assertNotIn("Traceback", s.complaints())


class FrontTest(unittest.TestCase):
    """Through a front on 127.0.0.1 that names its clients; 127.0.0.2 is not a front."""

    def setUp(self):
        self.service = Service("--trusted-proxies", "127.0.0.1, ::1", "--max-uploads", "1",
                               "--max-http-connections-per-address", "2")
        self.addCleanup(self.service.cleanup)

    def delete(self, code, delid, client, source=None):
        status, _, body = request(self.service, "GET", f"/delete2.cgi?op=del&pngcode={code}&delid={delid}",
                                  headers={"X-Forwarded-For": f"{client}, 127.0.0.1"}, source=source)
        return body.decode("cp932").split("|")[:2]

    def test_each_client_behind_the_front_is_counted_as_itself(self):
        s = self.service
        code = s.upload()
        s.recode(code, "FRONT")
        for _ in range(20):
            self.assertEqual(self.delete(code, "99999999999999", "203.0.113.5"), ["error", "DELID_MISMATCH"])
        self.assertEqual(self.delete(code, DELID, "203.0.113.5"), ["error", "TOO_MANY_ATTEMPTS"])
        # The guesser is blocked; the owner, behind the same front, is not.
        self.assertEqual(self.delete(code, DELID, "198.51.100.7"), ["success", "DELETE_SUCCESS"])
        # Without keys each address has its own quota, as counted behind the front.
        for client, expected in (("203.0.113.5", 200), ("203.0.113.5", 429), ("198.51.100.7", 200)):
            self.assertEqual(api_upload(s, picture(6), {"Forwarded": f'for="{client}";proto=https'})[0],
                             expected)
        # The front holds many clients' connections: the cap per address does not count it.
        with contextlib.ExitStack() as stack:
            for _ in range(4):
                stack.enter_context(socket.create_connection((HOST, s.http_port), timeout=5))
            self.assertEqual(s.get("/")[0], 200)

    def test_an_untrusted_peer_is_counted_as_itself_whatever_it_claims(self):
        s = self.service
        code = s.upload()
        s.recode(code, "FRONT")
        for n in range(20):
            self.delete(code, "99999999999999", f"203.0.113.{n}", source="127.0.0.2")
        self.assertEqual(self.delete(code, DELID, "198.51.100.7", source="127.0.0.2"),
                         ["error", "TOO_MANY_ATTEMPTS"])
        self.assertEqual(self.delete(code, DELID, "198.51.100.7"), ["success", "DELETE_SUCCESS"])
        # A chain whose nearest entry is not an address counts as the front, never as a pick.
        self.assertEqual(api_upload(s, picture(7), {"X-Forwarded-For": "198.51.100.9, junk"})[0], 200)
        self.assertEqual(api_upload(s, picture(8), {"X-Forwarded-For": "other, also-junk"})[0], 429)


class CodeOnceTest(unittest.TestCase):
    def test_a_code_deleted_or_swept_is_never_taken_again(self):
        s = Service("--keep-days", "1", "--no-ftp")
        self.addCleanup(s.cleanup)
        deleted, swept = s.new_code(), s.new_code()
        for code in (deleted, swept):
            self.assertEqual(put(s, code, picture(1)), 201)
            self.assertEqual(s.recode(code, "ONCE")[0], "success")
        self.assertEqual(s.delete(deleted)[:2], ["success", "DELETE_SUCCESS"])
        s.control(action="clock", offset=2 * 86400)
        self.assertIn(swept, s.control(action="sweep")["swept"])
        for code in (deleted, swept):
            with self.subTest(code=code):
                self.assertEqual(put(s, code, picture(2)), 409)
                self.assertEqual(s.recode(code, "ONCE")[:2], ["error", "NOT_UPLOADED"])
                self.assertEqual(s.get(f"/img/{code}.png")[0], 404)
        restarted = Service("--keep-days", "1", data=s.data)  # with FTP, and read from the store
        self.addCleanup(restarted.cleanup)
        with self.assertRaisesRegex(ftplib.error_perm, "^550"):
            restarted.upload(picture(3), code=deleted)


class RefusedBeforeTheBodyTest(unittest.TestCase):
    def refusal_without_a_body(self, service, headers):
        """The status line that answers an API upload whose body is never sent."""
        with socket.create_connection((HOST, service.http_port), timeout=10) as sock:
            sock.sendall(b"POST /api/upload HTTP/1.1\r\nHost: x\r\nContent-Type: image/png\r\n"
                         b"Content-Length: 500000\r\n" + headers + b"\r\n")
            return sock.recv(4096).split(b"\r\n")[0]

    def test_the_limit_and_the_key_are_decided_before_a_byte_is_read(self):
        keys = os.path.join(self.enterContext(tempfile.TemporaryDirectory()), "keys")
        with open(keys, "w") as f:
            f.write("team team-key-0123456789abcdef\n")
        s = KeyedService(keys, "--max-uploads", "1")
        self.addCleanup(s.cleanup)
        key = b"Authorization: Bearer team-key-0123456789abcdef\r\n"
        self.assertEqual(api_upload(s, picture(1), {"Authorization": key[15:-2].decode()})[0], 200)
        self.assertRegex(self.refusal_without_a_body(s, key), rb" 429 ")
        self.assertRegex(self.refusal_without_a_body(s, b"Authorization: Bearer wrong-key-0123456789\r\n"),
                         rb" 401 ")


class SecretsAndAddressesTest(unittest.TestCase):
    def test_deletion_ids_never_reach_the_log(self):
        s = Service("--verbose")
        self.addCleanup(s.cleanup)
        status, answer = api_upload(s, picture(1))
        deletion = answer["deletion_url"].split("/", 3)[3]
        code = s.upload()
        s.recode(code, "LOG")
        request(s, "GET", "/" + deletion)
        request(s, "POST", "/" + deletion, b"", {"Content-Type": "application/x-www-form-urlencoded"})
        s.delete(code)
        deadline = time.monotonic() + 10  # a request is logged once its answer is sent
        while "/delete2.cgi" not in s.complaints() and time.monotonic() < deadline:
            time.sleep(0.05)
        log = s.complaints()
        self.assertIn(f"/delete2.cgi?op=del&pngcode={code}&delid=-", log)  # logged, masked
        self.assertNotIn(deletion.rsplit("/", 1)[1], log)
        self.assertNotIn(DELID, log)

    def test_client_config_gives_no_dead_address_and_no_key_in_plain_text(self):
        keys = os.path.join(self.enterContext(tempfile.TemporaryDirectory()), "keys")
        with open(keys, "w") as f:
            f.write("team team-key-0123456789abcdef\n")

        def config(*options):
            return subprocess.run([REAL_SERVICE, "client-config", "--upload-keys", keys, "--key", "team",
                                   *options], capture_output=True, text=True, timeout=30)
        for options in (["--host", "0.0.0.0"], ["--host", "::"], ["--public-url", "http://192.0.2.7:8780"]):
            with self.subTest(options=options):
                refused = config(*options)
                self.assertEqual(refused.returncode, 1)
                self.assertNotIn("team-key", refused.stdout + refused.stderr)
                self.assertEqual(len(refused.stderr.strip().splitlines()), 1, refused.stderr)
        self.assertIn("public-url", config("--host", "0.0.0.0").stderr)
        for options in (["--public-url", "http://192.0.2.7:8780", "--plain-text"],
                        ["--public-url", "https://shots.example.org"], []):
            with self.subTest(options=options):
                self.assertIn("team-key-0123456789abcdef", config(*options).stdout)

    def test_a_picture_kept_for_ever_is_cached_at_most_five_minutes(self):
        s = Service("--keep-days", "0")
        self.addCleanup(s.cleanup)
        status, answer = api_upload(s, picture(1), query="?expires=99999d")
        self.assertEqual(status, 200, answer)
        _, headers, _ = request(s, "GET", "/img/" + answer["image_url"].rsplit("/", 1)[1])
        self.assertLessEqual(int(re.search(r"max-age=(\d+)", headers["cache-control"]).group(1)), 300)


if __name__ == "__main__":
    unittest.main()
