#!/usr/bin/python3
"""How heavy the map is on a busy coast, and over a long session.

The built program runs as a user would meet it: a real window filling an X
server of its own (Xvfb, 1600x1000 unless --size says otherwise; with no
window manager there, the bench maximises the window itself), a fresh data
folder, and a private network namespace with only loopback up, so that its
LAN probes and its calls to the maker's service reach nothing. Its one UDP
link (port 10110, the NMEA default) is fed with synthetic AIS position
reports (AIVDM type 1, armoured and checksummed as a receiver sends them) of
N vessels spread over the sea east of Nha Trang, each reporting every 10
seconds, and with the own ship's GPS (GGA, RMC, HDT once a second).
Meanwhile the PSS (smaps_rollup) and the CPU time of the program and of its
WebKit web process are read from /proc every two seconds; the figures of the
last minute of the run are printed, and those of the web process over the
whole run: its peak, the first and the last half hour, and how much it grew
over the last half hour.

With --session the page is used meanwhile, through the window, by clicks and
keys as a skipper gives them: signed in (to a stand-in for the maker's
service on loopback, stand_in_backend.py), a vessel chosen from the list (its
card and its track), the language changed every twelfth of the run through
all five, every panel opened in turn every sixth of it, and the instruments
silent twice, from a third and from three quarters of the run, each time for
a tenth of it. --without leaves parts out, to find which one costs.

Left alone instead, the window shows how the page holds up unattended: the
memory of both processes is printed every --print-every seconds, the
instruments fall silent for good after --silent-after seconds, and a run of
ten minutes or more ends with how far apart the web process's lowest and
highest samples of its last ten minutes lie. A page that keeps something of
every answer climbs through that window; the script engine's collections
make one that keeps nothing wander by a few percent.

Nothing is built here: the program's path is the first argument. Run as root
(the namespace); Python 3 from Debian, no module outside its standard library.

    bench/map_load/map_load.py build/app/halvoria-sondrel --vessels 2000 --seconds 300
    bench/map_load/map_load.py PROGRAM --vessels 2000 --seconds 90 --snapshot /tmp/map.png --zoom-in 4
    bench/map_load/map_load.py PROGRAM --vessels 805 --size 1100x720 --session --seconds 3600
    bench/map_load/map_load.py PROGRAM --vessels 800 --size 1100x720 --seconds 1800 --print-every 30
    bench/map_load/map_load.py PROGRAM --vessels 800 --size 1100x720 --seconds 1800 --print-every 30 --silent-after 240

--snapshot saves the screen at the end of the run as PNG; with --zoom-in K a
second picture (same name, "-zoom" added) is taken after K zoom steps on the
map's centre, where the own ship lies, close to the coast. --pictures saves
one after each step of the session. --smaps prints the web process's
mappings with the largest PSS at the end.
"""

import argparse
import math
import os
import random
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stand_in_backend import StandInBackend  # noqa: E402

SCREEN = (1600, 1000)
NMEA_PORT = 10110
REPORT_EVERY_S = 10.0
SAMPLE_EVERY_S = 2.0
LAST_WINDOW_S = 60.0
GROWTH_WINDOW_S = 1800.0
GROWTH_EDGE_S = 300.0
STEADY_WINDOW_S = 600.0
APP_ID = "com.halvoria.sondrel.app"

# The own ship lies in the channel off Nha Trang, between the city's beach and
# Hon Tre; the vessels keep to the open sea east of it, all inside the view
# the map centres on the own ship (zoom 9).
OWN = (12.222, 109.228)
VESSEL_BOX = ((11.35, 13.15), (109.40, 110.55))  # (lat range, lon range)


# ---- NMEA ---------------------------------------------------------------

def nmea_checksum(body):
    value = 0
    for ch in body.encode("ascii"):
        value ^= ch
    return "%02X" % value


def sentence(start, body):
    return "%s%s*%s\r\n" % (start, body, nmea_checksum(body))


class Bits:
    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, number, width):
        self.value = (self.value << width) | (number & ((1 << width) - 1))
        self.count += width

    def armoured(self):
        pad = (-self.count) % 6
        value = self.value << pad
        chars = []
        for shift in range(self.count + pad - 6, -1, -6):
            six = (value >> shift) & 0x3F
            code = six + 48
            if code > 87:
                code += 8
            chars.append(chr(code))
        return "".join(chars), pad


def position_report(mmsi, lat, lon, sog, cog, heading, second, status=0):
    """One AIVDM type 1 sentence (class A position report)."""
    bits = Bits()
    bits.put(1, 6)  # message type
    bits.put(0, 2)  # repeat
    bits.put(mmsi, 30)
    bits.put(status, 4)
    bits.put(-128, 8)  # rate of turn: not available
    bits.put(1023 if sog is None else min(1022, round(sog * 10)), 10)
    bits.put(1, 1)  # accuracy
    bits.put(round(lon * 600000), 28)
    bits.put(round(lat * 600000), 27)
    bits.put(3600 if cog is None else round(cog * 10) % 3600, 12)
    bits.put(511 if heading is None else round(heading) % 360, 9)
    bits.put(second, 6)
    bits.put(0, 2)  # manoeuvre
    bits.put(0, 3)  # spare
    bits.put(0, 1)  # RAIM
    bits.put(0, 19)  # radio status
    payload, pad = bits.armoured()
    return sentence("!", "AIVDM,1,1,,A,%s,%d" % (payload, pad))


def degrees_minutes(value, width):
    value = abs(value)
    whole = int(value)
    return "%0*d%08.5f" % (width, whole, (value - whole) * 60)


def own_ship_fix(now, lat, lon, sog, cog, heading):
    """GGA, RMC and HDT of the own ship's GPS at UTC time `now`."""
    t = time.gmtime(now)
    hms = time.strftime("%H%M%S", t) + ".00"
    dmy = time.strftime("%d%m%y", t)
    la = degrees_minutes(lat, 2) + ("," + ("N" if lat >= 0 else "S"))
    lo = degrees_minutes(lon, 3) + ("," + ("E" if lon >= 0 else "W"))
    return (sentence("$", "GPGGA,%s,%s,%s,1,09,1.0,4.0,M,0.0,M,," % (hms, la, lo)) +
            sentence("$", "GPRMC,%s,A,%s,%s,%.1f,%.1f,%s,,,A" % (hms, la, lo, sog, cog, dmy)) +
            sentence("$", "GPHDT,%.1f,T" % heading))


# ---- the fleet ----------------------------------------------------------

class Vessel:
    """A vessel on a straight course that turns back at the edge of the box.
    One in ten reports no heading (its course stands in), one in twenty lies
    still with neither (a dot on the map)."""

    def __init__(self, index, rng):
        (lat0, lat1), (lon0, lon1) = VESSEL_BOX
        self.mmsi = 574000000 + index
        self.lat = rng.uniform(lat0, lat1)
        self.lon = rng.uniform(lon0, lon1)
        kind = rng.random()
        if kind < 0.05:
            self.sog, self.cog, self.heading_known = 0.0, None, False
        else:
            self.sog = rng.uniform(2.0, 14.0)
            self.cog = rng.uniform(0.0, 360.0)
            self.heading_known = kind >= 0.15

    def advance(self, seconds):
        if not self.sog or self.cog is None:
            return
        nm = self.sog * seconds / 3600.0
        self.lat += nm / 60.0 * math.cos(math.radians(self.cog))
        self.lon += nm / 60.0 * math.sin(math.radians(self.cog)) / math.cos(math.radians(self.lat))
        (lat0, lat1), (lon0, lon1) = VESSEL_BOX
        if not (lat0 <= self.lat <= lat1 and lon0 <= self.lon <= lon1):
            self.cog = (self.cog + 180.0) % 360.0

    def report(self, now):
        heading = self.cog if self.heading_known else None
        return position_report(self.mmsi, self.lat, self.lon, self.sog, self.cog, heading, int(now) % 60)


class Feed(threading.Thread):
    """Sends every vessel's report once per 10 s, spread evenly over the
    period, and the own ship's fix once a second, one sentence group per
    datagram, until stopped. While `silent` is set the instruments say
    nothing, though the vessels go on moving."""

    def __init__(self, vessels):
        super().__init__(daemon=True)
        self.vessels = vessels
        self.stop = threading.Event()
        self.silent = threading.Event()
        self.datagrams = 0
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def send(self, text):
        if self.silent.is_set():
            return
        try:
            self.sock.sendto(text.encode("ascii"), ("127.0.0.1", NMEA_PORT))
            self.datagrams += 1
        except OSError:
            pass  # the link is not listening yet

    def run(self):
        n = len(self.vessels)
        start = time.monotonic()
        next_own = start
        sent = 0  # reports sent since start, in the order of the fleet
        while not self.stop.is_set():
            now = time.monotonic()
            if now >= next_own:
                self.send(own_ship_fix(time.time(), OWN[0], OWN[1], 0.3, 45.0, 45.0))
                next_own += 1.0
            if n:
                due = int((now - start) / REPORT_EVERY_S * n)
                while sent < due:
                    vessel = self.vessels[sent % n]
                    vessel.advance(REPORT_EVERY_S)
                    self.send(vessel.report(time.time()))
                    sent += 1
            self.stop.wait(0.02)


# ---- what /proc tells ---------------------------------------------------

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def read_stat(pid):
    """(parent pid, CPU ticks of user and system time) or None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), int(fields[11]) + int(fields[12])


def read_memory_kb(pid):
    """(PSS, private, anonymous) in kB from smaps_rollup, or None. PSS shares
    each library page among the processes that map it, so it moves with what
    else runs on the machine; so does the private part (pages no other
    process maps), by the library pages that only this process has touched
    until another WebKit program starts: some fifty megabytes. The anonymous
    part (the heaps, the script engine's among them) is the process's own
    and moves with nothing else."""
    values = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Pss", "Private_Clean", "Private_Dirty", "Anonymous"):
                    values[key] = int(rest.split()[0])
    except OSError:
        return None
    if "Pss" not in values:
        return None
    return (values["Pss"], values.get("Private_Clean", 0) + values.get("Private_Dirty", 0),
            values.get("Anonymous", 0))


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def descendants(root):
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = read_stat(int(name))
            if stat:
                parents[int(name)] = stat[0]
    found, frontier = [], [root]
    while frontier:
        pid = frontier.pop()
        for child, parent in parents.items():
            if parent == pid:
                found.append(child)
                frontier.append(child)
    return found


def web_process(root):
    for pid in descendants(root):
        if comm(pid).startswith("WebKitWebProces"):
            return pid
    return None


def top_mappings(pid, count=15):
    """The mappings with the largest PSS, named by their file or kind."""
    sizes = {}
    name = None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                head = line.split()
                if not head:
                    continue
                if "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                    name = head[5] if len(head) >= 6 else "[anonymous]"
                elif head[0] == "Pss:" and name is not None:
                    sizes[name] = sizes.get(name, 0) + int(head[1])
    except OSError:
        return []
    return sorted(sizes.items(), key=lambda item: -item[1])[:count]


# ---- pictures -----------------------------------------------------------

def xwd_to_png(xwd_path, png_path):
    """Xvfb's screen as it is now (-fbdir keeps it as an XWD file) to PNG."""
    with open(xwd_path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    if bits_per_pixel != 32:
        raise RuntimeError("unexpected XWD pixel size %d" % bits_per_pixel)
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        if byte_order == 0:  # least significant byte first: B G R X
            rgb = bytearray(width * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
        else:
            rgb = bytearray(width * 3)
            rgb[0::3] = line[1::4]
            rgb[1::3] = line[2::4]
            rgb[2::3] = line[3::4]
        rows.append(b"\x00" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
    with open(png_path, "wb") as f:
        f.write(png)


class Keyboard:
    """Clicks and keys through the XTest extension (libXtst), as a user
    gives them: for zooming the map (a click on the map gives it the focus,
    Escape closes what the click opened, '=' zooms in one step on the
    centre) and for the session's use of the panels. With no window manager
    on the X server, it also does the manager's part: placing the window
    and handing it the keyboard."""

    def __init__(self, display):
        import ctypes
        self.c = ctypes
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_uint, ctypes.c_uint]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        # Xlib ends the process on an X error by default; a refused request
        # (a window gone meanwhile) must not end the run without its clean-up.
        self.on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        self.x11.XSetErrorHandler(self.on_error)
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def focus(self, window):
        # No window manager gives the window the keyboard: it is handed over.
        self.x11.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.x11.XFlush(self.display)

    def place(self, window, x, y, width, height):
        self.x11.XMoveResizeWindow(self.display, window, x, y, width, height)
        self.x11.XFlush(self.display)

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def window_geometry(display, name="Halvoria Sondrel"):
    """(id, x, y, width, height) of the program's window: the largest
    top-level window of that name (GTK keeps a small hidden one as well)."""
    out = subprocess.run(["xwininfo", "-display", display, "-root", "-children"],
                         capture_output=True, text=True).stdout
    best = None
    for line in out.splitlines():
        line = line.strip()
        if not line.startswith("0x") or ('"%s"' % name) not in line:
            continue
        # WIDTHxHEIGHT+X+Y, where X or Y may be "+-170" (left of the screen)
        found = re.match(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)$", line.split()[-2])
        if not found:
            continue
        width, height, x, y = (int(v) for v in found.groups())
        if best is None or width * height > best[3] * best[4]:
            best = (int(line.split()[0], 16), int(x), int(y), width, height)
    if best is None:
        raise RuntimeError("no window named " + name)
    return best


def maximise_window(display, screen, wait_s=60.0):
    """Makes the program's window fill the screen, as a window manager does
    with the maximised window (there is none on this X server), and hands it
    the keyboard. Returns the window's id."""
    deadline = time.monotonic() + wait_s
    while True:
        try:
            window, _, _, width, _ = window_geometry(display)
            # GTK's small hidden window comes first; the keyboard goes only
            # to a window on the screen.
            if width > 100 and "IsViewable" in subprocess.run(
                    ["xwininfo", "-display", display, "-id", str(window)], capture_output=True, text=True).stdout:
                break
        except RuntimeError:
            pass
        if time.monotonic() > deadline:
            raise RuntimeError("the program's window was never shown")
        time.sleep(0.5)
    keys = Keyboard(display)
    try:
        keys.place(window, 0, 0, screen[0], screen[1])
        keys.focus(window)
    finally:
        keys.close()
    time.sleep(1.0)
    return window


def zoom_on_centre(display, steps):
    """Zooms the map in `steps` steps on its centre (the own ship). The map
    is the window's left part, beside the side panel; the click that gives
    it the keyboard goes to the land west of the own ship, where no vessel
    lies, half way to the map's edge, so that the popup it opens fits without
    moving the map at every window size."""
    window, x, y, width, height = window_geometry(display)
    keys = Keyboard(display)
    try:
        keys.click(x + (width - SIDE_WIDTH) // 4, y + height // 2 + 150)
        time.sleep(0.5)
        keys.focus(window)
        keys.key("Escape")
        time.sleep(0.3)
        for _ in range(steps):
            keys.key("equal")
            time.sleep(2.0)  # a step pressed while the last one still runs is dropped
    finally:
        keys.close()


# ---- a skipper's session ------------------------------------------------

# Where the page's controls lie, in pixels of the window: the header above,
# the side column (440 px) on the right with its tabs in two rows of five
# and four, the map on the left. The same at every window size, since only
# the map takes what the window gains.
SIDE_WIDTH = 440
TAB_ROWS = (("vessels", "ais", "history", "spots", "chats"), ("plans", "zones", "account", "assistant"))
TAB_ROW_Y = (75, 109)
LANGUAGE_CHOICE = (-70, 28)  # from the window's top right corner
ROW_Y = (322, 27)  # the vessel list's first row, and the height of a row
# The order of the header's language choice.
LANGUAGES = ("vi", "en", "th", "zh-CN", "zh-TW")


class Skipper:
    """Uses the page through its window as a user does, by clicks and keys."""

    def __init__(self, display, window, size):
        self.keys = Keyboard(display)
        self.window = window
        self.width, self.height = size
        self.language = 0  # the page starts in Vietnamese

    def close(self):
        self.keys.close()

    def click(self, x, y):
        self.keys.click(x, y)
        time.sleep(0.7)

    def type(self, text):
        for ch in text:
            self.keys.key(ch)
        time.sleep(0.2)

    def tab(self, name):
        for row, names in enumerate(TAB_ROWS):
            if name in names:
                width = SIDE_WIDTH / len(names)
                x = self.width - SIDE_WIDTH + int(width * (names.index(name) + 0.5))
                self.click(x, TAB_ROW_Y[row])
                return
        raise ValueError(name)

    def sign_in(self):
        """Through the account panel's form, reached with the keyboard from
        its tab (past the last tab, the form's first field), so that the
        notes above the form, of whatever height, do not matter."""
        self.tab("account")
        self.keys.key("Tab")
        self.keys.key("Tab")
        self.type("bench")
        self.keys.key("Tab")
        self.type("benchpass")
        self.keys.key("Return")
        time.sleep(2.0)

    def choose_vessel(self):
        """The list's second row: among 805 vessels the nearest one lies
        still, and the chosen vessel's track should grow over the session."""
        self.tab("vessels")
        self.click(self.width - SIDE_WIDTH + 100, ROW_Y[0] + ROW_Y[1])
        # The list holds still while the pointer is on it; the skipper
        # turns to the map, over the land west of the own ship.
        self.keys.move(100, self.height - 100)
        time.sleep(0.5)

    def next_language(self):
        """The next language of the header's choice: its list opened with a
        click, moved down (or back to the top), taken with Enter."""
        step = self.language + 1
        target = step % len(LANGUAGES)
        self.click(self.width + LANGUAGE_CHOICE[0], LANGUAGE_CHOICE[1])
        for _ in range(target - self.language if target else self.language):
            self.keys.key("Down" if target else "Up")
            time.sleep(0.1)
        self.keys.key("Return")
        self.keys.move(100, self.height - 100)
        time.sleep(1.0)
        self.language = target
        return LANGUAGES[target]


class SessionPlan:
    """What the skipper does when, over a run of `seconds`: signs in, chooses
    a vessel, changes the language every twelfth of the run (at least a
    minute), goes through the panels every sixth of it (at least two
    minutes) and comes back to the vessels; the instruments fall silent
    twice, at a third and at three quarters of the run, each time for a
    tenth of it."""

    PARTS = ("sign-in", "vessel", "language", "panels", "silence")

    def __init__(self, seconds, without=()):
        steps = []
        if "sign-in" not in without:
            steps.append((15.0, "sign in"))
        if "vessel" not in without:
            steps.append((35.0, "choose a vessel"))
        every = max(60.0, seconds / 12.0)
        at = every
        while "language" not in without and at < seconds - 10:
            steps.append((at, "language"))
            at += every
        every = max(120.0, seconds / 6.0)
        dwell = min(15.0, every / 12.0)
        at = 60.0
        while "panels" not in without and at < seconds - 10 * dwell:
            for i, name in enumerate(TAB_ROWS[0][1:] + TAB_ROWS[1] + ("vessels",)):
                steps.append((at + i * dwell, "panel " + name))
            at += every
        self.steps = sorted(steps, key=lambda step: step[0])
        self.silences = [] if "silence" in without else [
            (seconds / 3.0, seconds / 3.0 + seconds / 10.0), (seconds * 0.75, seconds * 0.75 + seconds / 10.0)]

    def due(self, elapsed):
        """The steps whose time has come, each once."""
        found = []
        while self.steps and self.steps[0][0] <= elapsed:
            found.append(self.steps.pop(0)[1])
        return found

    def silent(self, elapsed):
        return any(start <= elapsed < end for start, end in self.silences)


# ---- the run ------------------------------------------------------------

def start_xvfb(fbdir, screen):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % screen, "-nolisten", "tcp", "-noreset",
         "-fbdir", fbdir],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while True:
        ch = os.read(read_fd, 1)
        if not ch or ch == b"\n":
            break
        number += ch
    os.close(read_fd)
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number.decode()


def program_environment(home, display):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND", "DBUS_SESSION"))}
    env.update({
        "HOME": home,
        "DISPLAY": display,
        "GDK_BACKEND": "x11",
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "TMPDIR": os.path.join(home, "tmp"),
        "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
        "NO_AT_BRIDGE": "1",
    })
    for sub in ("runtime", "cache", "config", "tmp"):
        os.makedirs(os.path.join(home, sub), mode=0o700, exist_ok=True)
    data = os.path.join(home, "data", APP_ID)
    os.makedirs(data)
    # One UDP link on the NMEA port; no serial device opened, no LAN probe.
    with open(os.path.join(data, "ais-links.json"), "w") as f:
        f.write('{"autoSerial": false, "autoNetwork": false, "udpPorts": [%d]}' % NMEA_PORT)
    return env


def load_text():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def summarise(samples, label, key):
    """PSS (mean, min, max in MB), private memory (mean) and CPU (% of one
    core) over the last minute."""
    end = samples[-1]["t"]
    window = [s for s in samples if s["t"] >= end - LAST_WINDOW_S and s.get(key)]
    if len(window) < 2:
        return "%-18s no figures" % label
    pss = [s[key]["pss"] / 1024.0 for s in window]
    private = [s[key]["private"] / 1024.0 for s in window]
    first, last = window[0], window[-1]
    cpu = (last[key]["ticks"] - first[key]["ticks"]) / CLOCK_TICKS / (last["t"] - first["t"]) * 100.0
    return "%-18s PSS %6.1f MB (min %6.1f, max %6.1f), private %6.1f MB   CPU %5.1f %% of a core" % (
        label, sum(pss) / len(pss), min(pss), max(pss), sum(private) / len(private), cpu)


def over_time(samples, key="web", field="pss"):
    """The web process's PSS (or `field`, its private or anonymous memory) over the whole
    run: its peak, the first and the last half hour (the halves of a run
    shorter than an hour), and how much it grew over the last. The garbage collector makes the PSS rise and fall
    by tens of megabytes within minutes, so the growth is read off the
    least-squares line through all the samples of the last half hour, and
    the means of its first and last five minutes (a sixth of it in a
    shorter run) are given beside it."""
    points = [(s["t"], s[key][field] / 1024.0) for s in samples if s.get(key)]
    if len(points) < 10:
        return ["no figures"]
    start, end = points[0][0], points[-1][0]
    half = min(GROWTH_WINDOW_S, (end - start) / 2.0)
    edge = min(GROWTH_EDGE_S, half / 6.0)

    def mean(values):
        return sum(values) / len(values)

    def part(lo, hi):
        return [(t, pss) for t, pss in points if lo <= t <= hi]

    peak_t, peak = max(points, key=lambda p: p[1])
    lines = ["peak %.1f MB at minute %.1f" % (peak, (peak_t - start) / 60.0)]
    for name, lo, hi in (("first", start, start + half), ("last", end - half, end)):
        values = [pss for _, pss in part(lo, hi)]
        lines.append("%s %d minutes: mean %.1f MB, min %.1f, max %.1f" % (
            name, round(half / 60.0), mean(values), min(values), max(values)))
    last = part(end - half, end)
    t_mean = mean([t for t, _ in last])
    pss_mean = mean([pss for _, pss in last])
    slope = (sum((t - t_mean) * (pss - pss_mean) for t, pss in last) /
             sum((t - t_mean) ** 2 for t, _ in last))
    at_start = pss_mean + slope * (end - half - t_mean)
    at_end = pss_mean + slope * (end - t_mean)
    lines.append("growth over the last %d minutes: %+.1f %% (its line runs from %.1f MB to %.1f MB; "
                 "its first and last %.1f minutes average %.1f MB and %.1f MB)" % (
                     round(half / 60.0), (at_end - at_start) / at_start * 100.0, at_start, at_end,
                     edge / 60.0, mean([pss for _, pss in part(end - half, end - half + edge)]),
                     mean([pss for _, pss in part(end - edge, end)])))
    return lines


def steadiness(samples, key="web"):
    """The web process's PSS, private and anonymous memory over the last ten minutes
    (the last half of a shorter run): their lowest and highest samples and
    how far apart those are, in percent of the lowest; and the peak PSS of
    the whole run. A page that keeps something per answer climbs through
    that window; one that keeps nothing wanders within a few percent."""
    points = [s for s in samples if s.get(key)]
    if len(points) < 10:
        return ["no figures"]
    start, end = points[0]["t"], points[-1]["t"]
    span = min(STEADY_WINDOW_S, (end - start) / 2.0)
    last = [s for s in points if s["t"] >= end - span]
    lines = []
    for field, name in (("pss", "PSS"), ("private", "private"), ("anonymous", "anonymous")):
        values = [s[key][field] / 1024.0 for s in last]
        lines.append("%s over the last %.1f minutes: lowest %.1f MB, highest %.1f MB, %.1f %% apart" % (
            name, span / 60.0, min(values), max(values), (max(values) - min(values)) / min(values) * 100.0))
    lines.append("peak PSS over the run %.1f MB" % max(s[key]["pss"] / 1024.0 for s in points))
    return lines


def save_picture(fbdir, path):
    xwd_to_png(os.path.join(fbdir, "Xvfb_screen0"), path)


def measure(args):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    rng = random.Random(31)
    vessels = [Vessel(i, rng) for i in range(args.vessels)]
    work = tempfile.mkdtemp(prefix="sondrel-map-load-")
    fbdir = os.path.join(work, "fb")
    os.makedirs(fbdir)
    xvfb, display = start_xvfb(fbdir, args.size)
    env = program_environment(os.path.join(work, "home"), display)
    backend = None
    if args.session:
        backend = StandInBackend().start()
        env["SONDREL_BACKEND_URL"] = backend.url
    log = open(os.path.join(work, "program.log"), "w")
    program = subprocess.Popen([os.path.abspath(args.program)], env=env, stdout=log, stderr=log,
                               start_new_session=True)
    feed = Feed(vessels)
    samples = []
    load_start = load_text()
    print("program %s, %d vessels, %d s, %d cores, load at start %s" % (
        args.program, args.vessels, args.seconds, os.cpu_count(), load_start), flush=True)
    skipper = None
    try:
        window = maximise_window(display, args.size)
        if args.session:
            skipper = Skipper(display, window, args.size)
            plan = SessionPlan(args.seconds, args.without)
            print("session%s; the instruments silent from minute %s" % (
                " without " + ", ".join(args.without) if args.without else "", " and from minute ".join(
                    "%.1f to %.1f" % (a / 60.0, b / 60.0) for a, b in plan.silences) or "never"), flush=True)
        if args.pictures:
            os.makedirs(args.pictures, exist_ok=True)
        feed.start()
        started = time.monotonic()
        next_print = started + args.print_every
        steps_taken = 0
        while time.monotonic() - started < args.seconds:
            if program.poll() is not None:
                raise RuntimeError("the program ended with %s; its output is in %s" % (program.returncode, work))
            elapsed = time.monotonic() - started
            silent = (skipper is not None and plan.silent(elapsed)) or (
                args.silent_after is not None and elapsed >= args.silent_after)
            if silent != feed.silent.is_set():
                (feed.silent.set if silent else feed.silent.clear)()
                print("  %5.1f min: the instruments %s" % (elapsed / 60.0, "fall silent" if silent else "speak again"),
                      flush=True)
            if skipper:
                for step in plan.due(elapsed):
                    done = step
                    if step == "sign in":
                        skipper.sign_in()
                    elif step == "choose a vessel":
                        skipper.choose_vessel()
                    elif step == "language":
                        done = "language " + skipper.next_language()
                    else:
                        skipper.tab(step.split()[1])
                    steps_taken += 1
                    if args.pictures:
                        time.sleep(1.0)
                        save_picture(fbdir, os.path.join(args.pictures, "%03d-%s.png" % (steps_taken, done.replace(" ", "-"))))
                    web = web_process(program.pid)
                    memory = read_memory_kb(web) if web else None
                    print("  %5.1f min: %-20s web process PSS %s MB" % (
                        elapsed / 60.0, done, "%.1f" % (memory[0] / 1024.0) if memory else "-"), flush=True)
            sample = {"t": time.monotonic()}
            for key, pid in (("program", program.pid), ("web", web_process(program.pid))):
                stat = read_stat(pid) if pid else None
                memory = read_memory_kb(pid) if pid else None
                if stat and memory:
                    sample[key] = {"pss": memory[0], "private": memory[1], "anonymous": memory[2], "ticks": stat[1]}
            samples.append(sample)
            if sample["t"] >= next_print:
                print("  %5.1f min: web process PSS %s MB (private %s, anonymous %s), program PSS %s MB, load %s" % (
                    (sample["t"] - started) / 60.0,
                    "%.1f" % (sample["web"]["pss"] / 1024.0) if "web" in sample else "-",
                    "%.1f" % (sample["web"]["private"] / 1024.0) if "web" in sample else "-",
                    "%.1f" % (sample["web"]["anonymous"] / 1024.0) if "web" in sample else "-",
                    "%.1f" % (sample["program"]["pss"] / 1024.0) if "program" in sample else "-",
                    load_text()), flush=True)
                next_print += args.print_every
            time.sleep(SAMPLE_EVERY_S)
        print("last minute of %d s, %d datagrams sent, load at end %s:" % (
            args.seconds, feed.datagrams, load_text()))
        print("  " + summarise(samples, "WebKit web process", "web"))
        print("  " + summarise(samples, "program", "program"), flush=True)
        if args.seconds >= 2 * LAST_WINDOW_S:
            # The PSS gives each shared library page its share among the
            # processes mapping it: it rises when other WebKit programs on the
            # machine end, and falls when they start; the private part moves
            # with them too (read_memory_kb), the anonymous part does not.
            for field, name in (("pss", "PSS"), ("private", "private memory"), ("anonymous", "anonymous memory")):
                print("the web process's %s over the run:" % name)
                for line in over_time(samples, field=field):
                    print("  " + line)
            print("the web process, steady or not:")
            for line in steadiness(samples):
                print("  " + line)
        if args.smaps:
            web = web_process(program.pid)
            if web:
                print("  largest mappings of the web process (PSS):")
                for name, kb in top_mappings(web):
                    print("    %8.1f MB  %s" % (kb / 1024.0, name))
        if args.snapshot:
            xwd_to_png(os.path.join(fbdir, "Xvfb_screen0"), args.snapshot)
            print("  picture: " + args.snapshot)
            if args.zoom_in:
                zoom_on_centre(display, args.zoom_in)
                time.sleep(3.0)
                root, ext = os.path.splitext(args.snapshot)
                zoomed = root + "-zoom" + (ext or ".png")
                xwd_to_png(os.path.join(fbdir, "Xvfb_screen0"), zoomed)
                print("  picture after %d zoom steps: %s" % (args.zoom_in, zoomed))
    finally:
        feed.stop.set()
        if skipper:
            skipper.close()
        if backend:
            backend.stop()
        try:
            os.killpg(program.pid, 15)
            program.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            os.killpg(program.pid, 9)
            program.wait()
        xvfb.terminate()
        xvfb.wait()
        log.close()
        if not args.keep:
            subprocess.run(["rm", "-rf", work])


def screen_size(text):
    try:
        width, height = (int(v) for v in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError("a size is WIDTHxHEIGHT, as 1100x720")
    if width < 640 or height < 480:
        raise argparse.ArgumentTypeError("the screen must be at least 640x480")
    return width, height


def session_parts(text):
    parts = tuple(part.strip() for part in text.split(",") if part.strip())
    unknown = [part for part in parts if part not in SessionPlan.PARTS]
    if unknown:
        raise argparse.ArgumentTypeError("no part of the session is called " + ", ".join(unknown))
    return parts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", help="path of the built program (halvoria-sondrel)")
    parser.add_argument("--size", type=screen_size, default=SCREEN,
                        help="the screen, which the maximised window fills, as WIDTHxHEIGHT (default 1600x1000)")
    parser.add_argument("--vessels", type=int, default=2000, help="vessels around the own ship (default 2000)")
    parser.add_argument("--seconds", type=int, default=300, help="length of the run (default 300)")
    parser.add_argument("--snapshot", help="save the screen at the end as this PNG")
    parser.add_argument("--zoom-in", type=int, default=0, help="then zoom this many steps and save again")
    parser.add_argument("--smaps", action="store_true", help="print the web process's largest mappings")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder (the program's output)")
    parser.add_argument("--session", action="store_true",
                        help="use the page meanwhile: sign in (to a stand-in service on loopback), choose a vessel, "
                             "change the language, open the panels, silence the instruments twice")
    parser.add_argument("--without", type=session_parts, default=(),
                        help="leave parts out of the session, comma-separated: " + ", ".join(SessionPlan.PARTS))
    parser.add_argument("--print-every", type=float, default=60.0, metavar="SECONDS",
                        help="print the memory of both processes this often (default 60)")
    parser.add_argument("--silent-after", type=float, metavar="SECONDS",
                        help="the instruments fall silent this long after the feed starts, for the rest of the run")
    parser.add_argument("--pictures", help="save the screen after each step of the session in this folder")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.seconds < 2 * LAST_WINDOW_S and not args.inside:
        print("note: runs shorter than %d s measure the start more than the steady state" % (2 * LAST_WINDOW_S))
    if not args.inside:
        # Everything below runs in a network namespace of its own.
        os.execvp("unshare", ["unshare", "-n", sys.executable, os.path.abspath(__file__), "--inside"] + sys.argv[1:])
    measure(args)


if __name__ == "__main__":
    main()
