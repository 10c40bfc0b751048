#!/usr/bin/env python3
"""A display of its own in front of a real X server that knows each request
the client makes, and can cut the client's connection at a chosen one: both
sides closed at once and the request never passed on, as a server that
kills its client (xdotool windowkill) or goes away between two requests.

The client's bytes are read as the protocol frames them: the connection
set-up (a 12-byte header naming the byte order and the lengths of the
authorisation's name and data, each padded to 4), then requests of a
4-byte header (major opcode, a byte, the length in 4-byte units; a length
of 0 is a big request, its length in the 4 bytes that follow). An
extension's major opcode is the server's choice: the relay learns it from
the server's answer to the client's QueryExtension (the reply of that
request's sequence number: byte 8 says present, byte 9 the major opcode),
so a request is named "MIT-SHM:PutImage" or "GLX:SwapBuffers".

A cut is "the K-th request named R after the moment M", or a connection
killed between two requests when the caller says (kill_connection). The moment is the
relay's own (`map`: once a MapWindow has passed on), a line of a file (the
player's --log), or the caller's (arm()). The relay says when the moment
came, and which request (connection, sequence, name) it cut at; a cut whose
request never came is not reached, and the relay says that too.

    x_cut_relay.py REAL_DISPLAY [--tcp] [--number N] [--cut NAME] [--nth K]
                   [--after map|log:FILE:TEXT|now] [--log FILE]

As a program it prints the display it serves (":N" or "127.0.0.1:N") on its
first line once it takes connections, then one line a request to --log (or
nothing), and runs until killed.
"""
import argparse
import os
import select
import socket
import struct
import sys
import threading
import time

CORE = {
    1: "CreateWindow", 2: "ChangeWindowAttributes", 3: "GetWindowAttributes", 4: "DestroyWindow",
    5: "DestroySubwindows", 6: "ChangeSaveSet", 7: "ReparentWindow", 8: "MapWindow", 9: "MapSubwindows",
    10: "UnmapWindow", 11: "UnmapSubwindows", 12: "ConfigureWindow", 13: "CirculateWindow", 14: "GetGeometry",
    15: "QueryTree", 16: "InternAtom", 17: "GetAtomName", 18: "ChangeProperty", 19: "DeleteProperty",
    20: "GetProperty", 21: "ListProperties", 22: "SetSelectionOwner", 23: "GetSelectionOwner",
    24: "ConvertSelection", 25: "SendEvent", 26: "GrabPointer", 27: "UngrabPointer", 28: "GrabButton",
    29: "UngrabButton", 30: "ChangeActivePointerGrab", 31: "GrabKeyboard", 32: "UngrabKeyboard", 33: "GrabKey",
    34: "UngrabKey", 35: "AllowEvents", 36: "GrabServer", 37: "UngrabServer", 38: "QueryPointer",
    39: "GetMotionEvents", 40: "TranslateCoordinates", 41: "WarpPointer", 42: "SetInputFocus",
    43: "GetInputFocus", 44: "QueryKeymap", 45: "OpenFont", 46: "CloseFont", 47: "QueryFont",
    48: "QueryTextExtents", 49: "ListFonts", 50: "ListFontsWithInfo", 51: "SetFontPath", 52: "GetFontPath",
    53: "CreatePixmap", 54: "FreePixmap", 55: "CreateGC", 56: "ChangeGC", 57: "CopyGC", 58: "SetDashes",
    59: "SetClipRectangles", 60: "FreeGC", 61: "ClearArea", 62: "CopyArea", 63: "CopyPlane", 64: "PolyPoint",
    65: "PolyLine", 66: "PolySegment", 67: "PolyRectangle", 68: "PolyArc", 69: "FillPoly", 70: "PolyFillRectangle",
    71: "PolyFillArc", 72: "PutImage", 73: "GetImage", 74: "PolyText8", 75: "PolyText16", 76: "ImageText8",
    77: "ImageText16", 78: "CreateColormap", 79: "FreeColormap", 80: "CopyColormapAndFree", 81: "InstallColormap",
    82: "UninstallColormap", 83: "ListInstalledColormaps", 84: "AllocColor", 85: "AllocNamedColor",
    86: "AllocColorCells", 87: "AllocColorPlanes", 88: "FreeColors", 89: "StoreColors", 90: "StoreNamedColor",
    91: "QueryColors", 92: "LookupColor", 93: "CreateCursor", 94: "CreateGlyphCursor", 95: "FreeCursor",
    96: "RecolorCursor", 97: "QueryBestSize", 98: "QueryExtension", 99: "ListExtensions",
    100: "ChangeKeyboardMapping", 101: "GetKeyboardMapping", 102: "ChangeKeyboardControl",
    103: "GetKeyboardControl", 104: "Bell", 105: "ChangePointerControl", 106: "GetPointerControl",
    107: "SetScreenSaver", 108: "GetScreenSaver", 109: "ChangeHosts", 110: "ListHosts", 111: "SetAccessControl",
    112: "SetCloseDownMode", 113: "KillClient", 114: "RotateProperties", 115: "ForceScreenSaver",
    116: "SetPointerMapping", 117: "GetPointerMapping", 118: "SetModifierMapping", 119: "GetModifierMapping",
    127: "NoOperation",
}
# The minor requests of the extensions a windowed player speaks; another is
# named by its number ("RANDR:42").
MINOR = {
    "BIG-REQUESTS": {0: "Enable"},
    "MIT-SHM": {0: "QueryVersion", 1: "Attach", 2: "Detach", 3: "PutImage", 4: "GetImage", 5: "CreatePixmap",
                6: "AttachFd", 7: "CreateSegment"},
    "GLX": {1: "Render", 2: "RenderLarge", 3: "CreateContext", 4: "DestroyContext", 5: "MakeCurrent",
            6: "IsDirect", 7: "QueryVersion", 8: "WaitGL", 9: "WaitX", 10: "CopyContext", 11: "SwapBuffers",
            12: "UseXFont", 13: "CreateGLXPixmap", 14: "GetVisualConfigs", 15: "DestroyGLXPixmap",
            16: "VendorPrivate", 17: "VendorPrivateWithReply", 18: "QueryExtensionsString",
            19: "QueryServerString", 20: "ClientInfo", 21: "GetFBConfigs", 22: "CreatePixmap",
            23: "DestroyPixmap", 24: "CreateNewContext", 25: "QueryContext", 26: "MakeContextCurrent",
            27: "CreatePbuffer", 28: "DestroyPbuffer", 29: "GetDrawableAttributes",
            30: "ChangeDrawableAttributes", 31: "CreateWindow", 32: "DeleteWindow", 33: "SetClientInfoARB",
            34: "CreateContextAttribsARB", 35: "SetClientInfo2ARB"},
    "XKEYBOARD": {0: "UseExtension", 1: "SelectEvents", 3: "Bell", 4: "GetState", 5: "LatchLockState",
                  6: "GetControls", 7: "SetControls", 8: "GetMap", 9: "SetMap", 10: "GetCompatMap",
                  11: "SetCompatMap", 12: "GetIndicatorState", 13: "GetIndicatorMap", 14: "SetIndicatorMap",
                  15: "GetNamedIndicator", 16: "SetNamedIndicator", 17: "GetNames", 18: "SetNames",
                  19: "GetGeometry", 20: "SetGeometry", 21: "PerClientFlags", 22: "ListComponents",
                  23: "GetKbdByName", 24: "GetDeviceInfo", 25: "SetDeviceInfo", 101: "SetDebuggingFlags"},
    "RANDR": {0: "QueryVersion", 2: "SetScreenConfig", 4: "SelectInput", 5: "GetScreenInfo",
              6: "GetScreenSizeRange", 7: "SetScreenSize", 8: "GetScreenResources", 9: "GetOutputInfo",
              10: "ListOutputProperties", 11: "QueryOutputProperty", 15: "GetOutputProperty", 20: "GetCrtcInfo",
              21: "SetCrtcConfig", 22: "GetCrtcGammaSize", 23: "GetCrtcGamma", 24: "SetCrtcGamma",
              25: "GetScreenResourcesCurrent", 27: "GetCrtcTransform", 28: "GetPanning", 31: "GetOutputPrimary",
              32: "GetProviders", 42: "GetMonitors"},
    "XInputExtension": {1: "GetExtensionVersion", 2: "ListInputDevices", 3: "OpenDevice", 4: "CloseDevice",
                        6: "SelectExtensionEvent", 40: "XIQueryPointer", 41: "XIWarpPointer",
                        43: "XIChangeHierarchy", 44: "XISetClientPointer", 45: "XIGetClientPointer",
                        46: "XISelectEvents", 47: "XIQueryVersion", 48: "XIQueryDevice", 49: "XISetFocus",
                        50: "XIGetFocus", 51: "XIGrabDevice", 52: "XIUngrabDevice", 53: "XIAllowEvents",
                        54: "XIPassiveGrabDevice", 55: "XIPassiveUngrabDevice", 56: "XIListProperties",
                        57: "XIChangeProperty", 58: "XIDeleteProperty", 59: "XIGetProperty",
                        60: "XIGetSelectedEvents", 61: "XIBarrierReleasePointer"},
    "XFIXES": {0: "QueryVersion", 1: "ChangeSaveSet", 2: "SelectSelectionInput", 3: "SelectCursorInput",
               4: "GetCursorImage", 5: "CreateRegion", 10: "DestroyRegion", 22: "SetWindowShapeRegion",
               29: "HideCursor", 30: "ShowCursor", 31: "CreatePointerBarrier", 32: "DeletePointerBarrier"},
    "RENDER": {0: "QueryVersion", 1: "QueryPictFormats", 4: "CreatePicture", 7: "FreePicture",
               8: "Composite", 17: "CreateGlyphSet", 20: "AddGlyphs", 27: "CreateCursor", 31: "CreateAnimCursor"},
    "SHAPE": {0: "QueryVersion", 1: "Rectangles", 2: "Mask", 3: "Combine", 4: "Offset", 5: "QueryExtents",
              6: "SelectInput", 7: "InputSelected", 8: "GetRectangles"},
    "SYNC": {0: "Initialize", 1: "ListSystemCounters", 2: "CreateCounter", 3: "SetCounter", 4: "ChangeCounter",
             5: "QueryCounter", 6: "DestroyCounter", 7: "Await"},
    "Present": {0: "QueryVersion", 1: "Pixmap", 2: "NotifyMSC", 3: "SelectInput", 4: "QueryCapabilities"},
    "DRI3": {0: "QueryVersion", 1: "Open", 2: "PixmapFromBuffer", 3: "BufferFromPixmap", 4: "FenceFromFD",
             5: "FDFromFence", 6: "GetSupportedModifiers", 7: "PixmapFromBuffers", 8: "BuffersFromPixmap"},
    "DRI2": {0: "QueryVersion", 1: "Connect", 2: "Authenticate", 3: "CreateDrawable", 4: "DestroyDrawable",
             5: "GetBuffers", 6: "CopyRegion", 7: "GetBuffersWithFormat", 8: "SwapBuffers"},
    "Generic Event Extension": {0: "QueryVersion"},
    "XC-MISC": {0: "GetVersion", 1: "GetXIDRange", 2: "GetXIDList"},
}


def pad4(n):
    return (n + 3) & ~3


def request_name(major, minor, extensions):
    if major < 128:
        return CORE.get(major, "core-%d" % major)
    ext = extensions.get(major)
    if ext is None:
        return "ext%d:%d" % (major, minor)
    return "%s:%s" % (ext, MINOR.get(ext, {}).get(minor, str(minor)))


class Cut:
    """The K-th request named `name` after the moment `after`: "map" (the
    relay's own: once a MapWindow has been passed on), "log:FILE:TEXT" (once
    FILE holds TEXT), "now", or "armed" (once the caller calls arm())."""

    def __init__(self, name, nth=1, after="map"):
        self.name, self.nth, self.after = name, nth, after


class Relay:
    """Listens on a display of its own (`number`, proven free: on TCP its
    port bound by us alone, on a local socket both the abstract name and the
    file made by us, with the server lock of that number ours) and passes
    each connection on to `connect()`, the real server."""

    def __init__(self, connect, number, tcp=False, cut=None, log=None):
        self.connect_real, self.number, self.tcp, self.cut = connect, number, tcp, cut
        self.log_file = log
        self.lock = threading.Lock()
        self.connections = []
        self.moment = threading.Event()     # the cut's moment came
        self.cut_done = threading.Event()   # the cut was made
        self.cut_at = None                  # (connection, sequence, name, pid)
        self.moment_at = None               # the requests seen when the moment came
        self.mapped = threading.Event()
        self.requests = []                  # (connection, sequence, name, after the moment or map)
        self.after_count = {}               # name -> requests of it since the moment
        self.closing = False
        self.listeners = []
        self.lock_path = None
        self.socket_ids = []
        self._listen()
        if cut is not None and cut.after == "now":
            self._moment_came()
        if cut is not None and cut.after.startswith("log:"):
            _, path, text = cut.after.split(":", 2)
            threading.Thread(target=self._watch_log, args=(path, text), daemon=True).start()
        threading.Thread(target=self._accept_loop, daemon=True).start()

    # -- the display of its own -------------------------------------------
    def _listen(self):
        if self.tcp:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            # No SO_REUSEADDR: a port another program listens on (a server's
            # wildcard listener too) refuses the bind.
            s.bind(("127.0.0.1", 6000 + self.number))
            s.listen(16)
            self.listeners.append(s)
            self.display = "127.0.0.1:%d" % self.number
            return
        # The server lock of that number first: a server started meanwhile
        # picks another number instead of taking our socket's name.
        self.lock_path = "/tmp/.X%d-lock" % self.number
        fd = os.open(self.lock_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        path = "/tmp/.X11-unix/X%d" % self.number
        made = []
        try:
            # The client tries the abstract name before the file: both are
            # bound, so the player cannot reach another program on this number.
            for name in ("\0" + path, path):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.bind(name)
                s.listen(16)
                made.append(s)
        except OSError:
            for s in made:
                s.close()
            os.unlink(self.lock_path)
            self.lock_path = None
            raise
        self.listeners = made
        self.path = path
        st = os.stat(path)
        self.socket_ids = [(st.st_dev, st.st_ino)]
        self.display = ":%d" % self.number

    def still_own(self):
        """Whether the display is still this relay's: the socket file the one
        it made and the lock its own (on TCP: its port still listening)."""
        if self.tcp:
            return all(s.fileno() >= 0 for s in self.listeners)
        try:
            st = os.stat(self.path)
            lock = open(self.lock_path).read().strip()
        except OSError:
            return False
        return (st.st_dev, st.st_ino) in self.socket_ids and lock == str(os.getpid())

    def close(self):
        self.closing = True
        for s in self.listeners:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()
        with self.lock:
            conns = list(self.connections)
        for c in conns:
            c.close_both()
        if not self.tcp:
            try:
                st = os.stat(self.path)
                if (st.st_dev, st.st_ino) in self.socket_ids:
                    os.unlink(self.path)
            except OSError:
                pass
            try:
                if open(self.lock_path).read().strip() == str(os.getpid()):
                    os.unlink(self.lock_path)
            except OSError:
                pass

    def _accept_loop(self):
        while not self.closing:
            try:
                ready, _, _ = select.select(self.listeners, [], [], 0.5)
            except (OSError, ValueError):
                return
            for s in ready:
                try:
                    client, _ = s.accept()
                except OSError:
                    continue
                try:
                    server = self.connect_real()
                except OSError as e:
                    self._say("connection refused by the real server: %s" % e)
                    client.close()
                    continue
                with self.lock:
                    index = len(self.connections)
                    conn = Connection(self, index, client, server)
                    self.connections.append(conn)
                conn.start()

    # -- moments and the cut ----------------------------------------------
    def arm(self):
        self._moment_came()

    def kill_connection(self, index):
        """The cut made at once, on connection INDEX, between two of its
        requests (as a server that kills that client: xdotool windowkill),
        named "killed" in the account."""
        with self.lock:
            conn = self.connections[index]
            self.cut_at = (index, conn.seq, "killed", conn.pid)
            self._say("cut: connection %d killed after its request %d" % (index, conn.seq))
        self.cut_made()
        conn.close_both()

    def _moment_came(self):
        with self.lock:
            if not self.moment.is_set():
                self.moment_at = len(self.requests)
                self.moment.set()
                self._say("moment: %s reached after %d requests" % (self.cut.after if self.cut else "-",
                                                                   len(self.requests)))

    def _watch_log(self, path, text):
        while not self.moment.is_set() and not self.closing:
            try:
                with open(path, errors="replace") as f:
                    if text in f.read():
                        self._moment_came()
                        return
            except OSError:
                pass
            time.sleep(0.01)

    def _say(self, line):
        if self.log_file is not None:
            self.log_file.write(line + "\n")
            self.log_file.flush()

    def seen(self, conn, seq, name):
        """A request read whole: True when it is the one to cut at (it is
        then not passed on)."""
        with self.lock:
            after = self.moment.is_set()
            self.requests.append((conn.index, seq, name, after))
            self._say("%d %d %s%s" % (conn.index, seq, name, " *" if after else ""))
            if after:
                n = self.after_count.get(name, 0) + 1
                self.after_count[name] = n
                if (self.cut is not None and not self.cut_done.is_set() and name == self.cut.name
                        and n == self.cut.nth):
                    self.cut_at = (conn.index, seq, name, conn.pid)
                    self._say("cut: connection %d at request %d (%s, the %d. after the moment)"
                              % (conn.index, seq, name, n))
                    return True
        if name == "MapWindow" and not self.mapped.is_set():
            self.mapped.set()
            if self.cut is not None and self.cut.after == "map":
                # Counted from the next request on: the map itself has gone.
                self._moment_came()
        return False

    def cut_made(self):
        self.cut_done.set()

    def report(self):
        """The relay's account: whether the moment came and where the cut fell."""
        return {"moment": self.moment.is_set(), "cut": self.cut_at if self.cut_done.is_set() else None,
                "requests": len(self.requests), "own": self.still_own()}


class Connection:
    def __init__(self, relay, index, client, server):
        self.relay, self.index, self.client, self.server = relay, index, client, server
        self.pid = None
        if client.family == socket.AF_UNIX:
            creds = client.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i"))
            self.pid = struct.unpack("3i", creds)[0]
        self.order = "<"
        self.seq = 0
        self.extensions = {}
        self.asked = {}       # sequence & 0xffff -> the extension asked for
        self.closed = threading.Event()
        self.unix = client.family == socket.AF_UNIX and server.family == socket.AF_UNIX

    def start(self):
        threading.Thread(target=self._client_side, daemon=True).start()
        threading.Thread(target=self._server_side, daemon=True).start()

    def close_both(self):
        self.closed.set()
        shut((self.client, self.server))

    def _recv(self, s):
        """Bytes and any descriptors passed with them (a local socket may
        carry a shared-memory segment's or a fence's)."""
        if not self.unix:
            return s.recv(65536), []
        data, fds, _, _ = socket.recv_fds(s, 65536, 16)
        return data, fds

    def _send(self, s, data, fds):
        try:
            if fds:
                socket.send_fds(s, [data[:1]], fds)
                data = data[1:]
            if data:
                s.sendall(data)
        finally:
            for fd in fds:
                os.close(fd)

    def _client_side(self):
        buf = b""
        pending_fds = []
        setup = True
        try:
            while not self.closed.is_set():
                data, fds = self._recv(self.client)
                if not data:
                    break
                buf += data
                pending_fds += fds
                out = b""
                while True:
                    if setup:
                        if len(buf) < 12:
                            break
                        self.order = "<" if buf[0:1] == b"l" else ">"
                        name_len, data_len = struct.unpack(self.order + "HH", buf[6:10])
                        total = 12 + pad4(name_len) + pad4(data_len)
                        if len(buf) < total:
                            break
                        out += buf[:total]
                        buf = buf[total:]
                        setup = False
                        continue
                    if len(buf) < 4:
                        break
                    major, minor = buf[0], buf[1]
                    length, = struct.unpack(self.order + "H", buf[2:4])
                    if length == 0:
                        if len(buf) < 8:
                            break
                        length, = struct.unpack(self.order + "I", buf[4:8])
                    total = length * 4
                    if total < 4 or len(buf) < total:
                        if total < 4:
                            raise ValueError("a request of length %d" % total)
                        break
                    self.seq += 1
                    name = request_name(major, minor, self.extensions)
                    if major == 98:  # QueryExtension: its name, for the reply
                        n, = struct.unpack(self.order + "H", buf[4:6])
                        self.asked[self.seq & 0xffff] = buf[8:8 + n].decode("latin-1")
                    if self.relay.seen(self, self.seq, name):
                        # What came before it goes on; then both sides close.
                        if out:
                            self._send(self.server, out, pending_fds)
                            pending_fds = []
                        self.close_both()
                        self.relay.cut_made()
                        return
                    out += buf[:total]
                    buf = buf[total:]
                if out:
                    self._send(self.server, out, pending_fds)
                    pending_fds = []
        except (OSError, ValueError) as e:
            if not self.closed.is_set():
                self.relay._say("connection %d: client side ended: %s" % (self.index, e))
        for fd in pending_fds:
            os.close(fd)
        self.close_both()

    def _server_side(self):
        buf = b""
        setup = True
        try:
            while not self.closed.is_set():
                data, fds = self._recv(self.server)
                if not data:
                    break
                buf += data
                while True:
                    if setup:
                        if len(buf) < 8:
                            break
                        extra, = struct.unpack(self.order + "H", buf[6:8])
                        if len(buf) < 8 + extra * 4:
                            break
                        buf = buf[8 + extra * 4:]
                        setup = False
                        continue
                    if len(buf) < 32:
                        break
                    kind = buf[0] & 0x7f
                    total = 32
                    if kind == 1 or kind == 35:  # a reply, a generic event: longer
                        extra, = struct.unpack(self.order + "I", buf[4:8])
                        total += extra * 4
                    if len(buf) < total:
                        break
                    if kind == 1:
                        seq, = struct.unpack(self.order + "H", buf[2:4])
                        asked = self.asked.pop(seq, None)
                        if asked is not None and buf[8]:
                            self.extensions[buf[9]] = asked
                    buf = buf[total:]
                self._send(self.client, data, fds)
        except OSError:
            pass
        self.close_both()


def shut(sockets):
    """Shuts each socket down, then closes it: a socket only closed while a
    thread is blocked in its accept (or recv) stays open in that call, and
    a listening port stayed bound after its case, failing the next one on
    that number."""
    for s in sockets:
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            s.close()
        except OSError:
            pass


def free_number(first=100, last=900, tcp=False):
    """A display number with no server, lock, socket or port of anyone's."""
    for n in range(first, last):
        if any(os.path.exists(p % n) for p in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            continue
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            probe.bind(("127.0.0.1", 6000 + n))
        except OSError:
            continue
        finally:
            probe.close()
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.bind("\0/tmp/.X11-unix/X%d" % n)
        except OSError:
            continue
        finally:
            probe.close()
        return n
    raise RuntimeError("no free display number in %d..%d" % (first, last))


def start(real_display, tcp=False, cut=None, log=None, first=100, last=900):
    """A relay on a free number of its own in front of REAL_DISPLAY (":N"),
    trying the next number when another program takes one first."""
    real = "/tmp/.X11-unix/X%s" % real_display.lstrip(":").split(".")[0]

    def connect():
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(real)
        return s

    n = first
    while True:
        n = free_number(n, last, tcp)
        try:
            return Relay(connect, n, tcp=tcp, cut=cut, log=log)
        except OSError:
            n += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("real")
    parser.add_argument("--tcp", action="store_true")
    parser.add_argument("--number", type=int, default=100, help="the first display number to try")
    parser.add_argument("--cut")
    parser.add_argument("--nth", type=int, default=1)
    parser.add_argument("--after", default="map")
    parser.add_argument("--log")
    args = parser.parse_args()
    log = open(args.log, "w") if args.log else None
    relay = start(args.real, tcp=args.tcp, cut=Cut(args.cut, args.nth, args.after) if args.cut else None, log=log,
                  first=args.number)
    print(relay.display, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    finally:
        relay.close()


if __name__ == "__main__":
    main()
