#!/usr/bin/python3
"""A stand-in for the maker's online service, on loopback, for the map bench.

The program reaches the maker's service at SONDREL_BACKEND_URL (http is taken
on a loopback host). A session of the bench signs in through the page, so the
page then asks what a signed-in page asks: the session and the user, the
saved fishing zones (drawn on the map), the public catalogue of the sign-up
form and the assistant's status. This answers those with small fixed
answers in the service's envelope ("result", or "errorCode" and "message"),
accepts any login with a non-empty password, and refreshes tokens. Zones
can be drawn and archived, for the run; the assistant answers any question
with one short text, streamed over a few seconds. Sign-up is open and can
be walked through: any form is taken, and the code 123456 completes it.
Anything else is answered 404 with an error envelope, as the service would.

Standard library only; started and stopped by map_load.py, or by hand:

    bench/map_load/stand_in_backend.py 127.0.0.1 8731
"""

import http.server
import json
import sys
import threading
import time

USER = {"id": 7, "username": "bench", "email": "bench@example.invalid", "fullname": "Bench Skipper",
        "mustChangePassword": False}

# Two zones off Nha Trang, as the service keeps them: [lon, lat] rings in GeoJSON.
ZONES = [
    {"id": "zone-hon-tre", "name": "Hòn Tre", "polygonGeoJson": {"type": "Polygon", "coordinates": [[
        [109.30, 12.15], [109.45, 12.15], [109.45, 12.28], [109.30, 12.28], [109.30, 12.15]]]}},
    {"id": "zone-east", "name": "Đông Hòn Tre", "polygonGeoJson": {"type": "Polygon", "coordinates": [[
        [109.60, 12.00], [109.95, 12.05], [109.90, 12.40], [109.55, 12.35], [109.60, 12.00]]]}},
]

# The assistant's answer to any question, a word every ANSWER_WORD_S.
ANSWER = ("Gió đông bắc cấp 4 đến 5, sóng cao 1 đến 1,5 m. Ngư trường phía đông Hòn Tre "
          "nước ấm hơn, cá ngừ thường ăn mồi lúc sáng sớm.")
ANSWER_WORD_S = 0.25

# Sign-up is announced where the program reads it: "signup" → "enabled".
SIGNUP_CODE = "123456"
CATALOGUE = {"signup": {"enabled": True}, "countries": [{"code": "VN", "name": "Việt Nam"}, {"code": "TH", "name": "Thailand"}],
             "trial": None}

ACCESS_SECONDS = 900


def rfc3339(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


class Service:
    """The tokens handed out; a refresh takes the latest refresh token."""

    def __init__(self):
        self.lock = threading.Lock()
        self.serial = 0
        self.refresh_tokens = set()
        self.requests = 0
        self.zones = [dict(zone) for zone in ZONES]
        self.zone_serial = 0

    def add_zone(self, body):
        with self.lock:
            self.zone_serial += 1
            zone = {"id": "zone-%d" % self.zone_serial, "name": body.get("name", ""),
                    "polygonGeoJson": {"type": "Polygon", "coordinates": [body.get("coordinates", [])]}}
            self.zones.append(zone)
            return zone

    def archive_zone(self, zone_id):
        with self.lock:
            kept = [zone for zone in self.zones if zone["id"] != zone_id]
            found = len(kept) != len(self.zones)
            self.zones = kept
            return found

    def tokens(self):
        with self.lock:
            self.serial += 1
            refresh = "refresh-%d" % self.serial
            self.refresh_tokens.add(refresh)
            return {"accessToken": "access-%d" % self.serial, "refreshToken": refresh,
                    "accessTokenExpiresAt": rfc3339(time.time() + ACCESS_SECONDS), "user": USER}

    def refresh(self, token):
        with self.lock:
            if token not in self.refresh_tokens:
                return None
            self.refresh_tokens.discard(token)
        return self.tokens()


def make_handler(service):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def body(self):
            length = int(self.headers.get("Content-Length") or 0)
            raw = self.rfile.read(length) if length else b""
            try:
                return json.loads(raw) if raw else None
            except ValueError:
                return None

        def send(self, status, value):
            data = json.dumps(value).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def refuse(self, status, code, message):
            self.send(status, {"errorCode": code, "message": message})

        def signed_in(self):
            return self.headers.get("Authorization", "").startswith("Bearer access-")

        def route(self, method):
            service.requests += 1
            path = self.path.split("?")[0]
            body = self.body() if method in ("POST", "PUT", "PATCH") else None
            if method == "POST" and path == "/api/v1/auth/login":
                if not isinstance(body, dict) or not body.get("login") or not body.get("password"):
                    return self.refuse(401, "invalid_credentials", "")
                return self.send(200, {"result": service.tokens(), "signedOutDevices": []})
            if method == "POST" and path == "/api/v1/auth/refresh":
                answer = service.refresh(body.get("refreshToken") if isinstance(body, dict) else None)
                if answer is None:
                    return self.refuse(401, "invalid_refresh_token", "")
                return self.send(200, {"result": answer})
            if method == "POST" and path == "/api/v1/auth/logout":
                return self.send(200, {"result": True})
            # Sign-up walks through: any form is taken, a code "sent", and
            # SIGNUP_CODE completes it, signed in as after a login.
            if method == "POST" and path in ("/api/v1/auth/register", "/api/v1/auth/register/resend"):
                return self.send(200, {"result": {"expiresInSeconds": 900, "resendAfterSeconds": 60}})
            if method == "POST" and path == "/api/v1/auth/register/verify":
                if not isinstance(body, dict) or body.get("code") != SIGNUP_CODE:
                    return self.refuse(400, "invalid_signup_code", "")
                return self.send(200, {"result": service.tokens(), "signedOutDevices": []})
            if method == "GET" and path == "/api/v1/public/catalog":
                return self.send(200, {"result": CATALOGUE})
            if not self.signed_in():
                return self.refuse(401, "unauthorized", "")
            if method == "GET" and path == "/api/v1/me":
                return self.send(200, {"result": USER})
            if method == "GET" and path == "/api/v1/fishing-zones":
                return self.send(200, {"result": service.zones})
            if method == "POST" and path == "/api/v1/fishing-zones" and isinstance(body, dict):
                return self.send(200, {"result": service.add_zone(body)})
            if method == "DELETE" and path.startswith("/api/v1/fishing-zones/"):
                if service.archive_zone(path.rsplit("/", 1)[1]):
                    return self.send(200, {"result": True})
                return self.refuse(404, "not_found", "no such zone")
            if method == "POST" and path == "/api/v1/ai/responses":
                return self.stream_answer()
            if method == "GET" and path == "/api/v1/ai/status":
                return self.send(200, {"result": {"configured": True, "model": "assistant", "provider": "bench"}})
            return self.refuse(404, "not_found", "no such endpoint in the bench's stand-in")

        def stream_answer(self):
            """The AI gateway's answer: a short text streamed as server-sent
            events over a few seconds, so that it can be watched arriving."""
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True

            def event(value):
                self.wfile.write(("data: %s\n\n" % json.dumps(value, ensure_ascii=False)).encode())
                self.wfile.flush()

            try:
                for word in ANSWER.split(" "):
                    event({"type": "response.output_text.delta", "delta": word + " "})
                    time.sleep(ANSWER_WORD_S)
                event({"type": "response.completed", "response": {"model": "assistant"}})
            except OSError:
                pass  # the question was stopped

        def do_GET(self):
            self.route("GET")

        def do_POST(self):
            self.route("POST")

        def do_DELETE(self):
            self.route("DELETE")

    return Handler


class StandInBackend:
    """The service on a loopback port of its own (0 picks a free one)."""

    def __init__(self, host="127.0.0.1", port=0):
        self.service = Service()
        self.server = http.server.ThreadingHTTPServer((host, port), make_handler(self.service))
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    @property
    def url(self):
        host, port = self.server.server_address[:2]
        return "http://%s:%d" % (host, port)

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


if __name__ == "__main__":
    backend = StandInBackend(sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1",
                             int(sys.argv[2]) if len(sys.argv) > 2 else 0).start()
    print(backend.url, flush=True)
    try:
        backend.thread.join()
    except KeyboardInterrupt:
        backend.stop()
