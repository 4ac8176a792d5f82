"""A small driver for headless Chromium over its DevTools pipe.

Chromium started with --remote-debugging-pipe reads DevTools commands from
file descriptor 3 and writes replies and events to descriptor 4, each message
one JSON text ended by a NUL byte. That is all a test needs to open a page,
collect its console errors, ask the DOM questions and take a screenshot, with
nothing but Debian's chromium and the Python standard library.
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import time


def find_chromium():
    """The browser named by $CHROMIUM, else chromium on PATH."""
    named = os.environ.get("CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise SystemExit("chromium not found: install Debian's chromium or set CHROMIUM")


class BrowserError(Exception):
    pass


class Chromium:
    """One headless browser with a fresh profile; use as a context manager."""

    def __init__(self, binary=None, width=1280, height=900):
        self.binary = binary or find_chromium()
        self.width = width
        self.height = height
        self.profile = tempfile.mkdtemp(prefix="merovant-chromium-")
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.session = None

    def __enter__(self):
        command_read, command_write = os.pipe()
        reply_read, reply_write = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--remote-debugging-pipe",
                 "--user-data-dir=" + self.profile,
                 "--window-size=%d,%d" % (self.width, self.height)]
        # The sandbox cannot start as root; anyone else keeps it.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def hand_over_pipes():
            # Out of the way first, so that neither end is overwritten when
            # one of them already is descriptor 3 or 4.
            commands = fcntl.fcntl(command_read, fcntl.F_DUPFD, 10)
            replies = fcntl.fcntl(reply_write, fcntl.F_DUPFD, 10)
            os.dup2(commands, 3)
            os.dup2(replies, 4)

        self.process = subprocess.Popen(
            [self.binary] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=hand_over_pipes, pass_fds=(3, 4))
        os.close(command_read)
        os.close(reply_write)
        self.to_browser = os.fdopen(command_write, "wb", buffering=0)
        self.from_browser = reply_read
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page.enable", "Runtime.enable", "Log.enable"):
            self.call(domain)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": self.width, "height": self.height, "deviceScaleFactor": 1,
                   "mobile": False})
        return self

    def __exit__(self, *exc):
        try:
            self.to_browser.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise BrowserError("chromium did not answer in time")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("chromium closed its DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session and not method.startswith("Target."):
            message["sessionId"] = self.session
        self.to_browser.write(json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for_event(self, method, timeout=60):
        for k, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[k]
                return event
        deadline = time.monotonic() + timeout
        while True:
            event = self._read_message(deadline)
            if event.get("method") == method:
                return event
            self.events.append(event)

    def open(self, path, painted=True):
        """Loads a file and waits until it is loaded and (unless scripts are
        off, which stops frame callbacks too) two frames are painted;
        returns the seconds that took."""
        start = time.monotonic()
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path)})
        self.wait_for_event("Page.loadEventFired")
        if painted:
            self.evaluate("new Promise(function(done){requestAnimationFrame(function(){"
                          "requestAnimationFrame(function(){done(0);});});})")
        return time.monotonic() - start

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise BrowserError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def errors(self):
        """Console errors, uncaught exceptions and error log entries so far."""
        self.evaluate("0")  # lets queued events arrive
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append("exception: %s" % params.get("exceptionDetails", {}).get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console.%s: %s" % (params["type"], params.get("args")))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                found.append("log: %s" % params["entry"].get("text"))
        return found

    def print_pdf(self):
        """The page printed with its own @page size, as PDF bytes."""
        data = self.call("Page.printToPDF", {"preferCSSPageSize": True,
                                             "printBackground": False})["data"]
        return base64.b64decode(data)

    def screenshot(self, clip=None):
        """The viewport, or the page's region clip = (x, y, width, height)
        in CSS pixels, as PNG bytes."""
        params = {"format": "png"}
        if clip:
            x, y, width, height = clip
            params.update({"clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1},
                           "captureBeyondViewport": True})
        data = self.call("Page.captureScreenshot", params)["data"]
        return base64.b64decode(data)
