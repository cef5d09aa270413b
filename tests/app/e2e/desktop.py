"""A small robot that uses smo-studio as a person does, through the desktop's accessibility bus.

Desktop() starts a private desktop: an X server of its own (Xvfb on a free display), the openbox
window manager, a private D-Bus session and the AT-SPI bus with its registry. Every process it
starts is ended by its process id when the desktop is closed, and also when the robot itself dies
(the kernel tells them). The program's windows and controls are found by their accessible names
and roles, as a screen reader sees them; clicks and keys go through the X server (xdotool), so
they reach the program as a real mouse and keyboard do.

Set SMO_E2E_DISPLAY=:N to use a running X server instead (to watch the robot on a visible
desktop); the robot then starts only the window manager if none runs, D-Bus and AT-SPI.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77  # the exit status ctest takes as "skipped"


class NoDisplay(Exception):
    """No X server can start here."""


class Failure(Exception):
    pass


def _die_with_parent():
    # PR_SET_PDEATHSIG: the child gets SIGTERM when the robot dies, even by SIGKILL.
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)


def _deadline(seconds):
    return time.monotonic() + seconds


def wait_for(what, probe, timeout=10.0, interval=0.1):
    """Calls probe until it returns something true; fails after timeout seconds."""
    end = _deadline(timeout)
    while True:
        try:
            value = probe()
        except Exception as error:  # a widget may vanish between two looks at it
            value = None
            last = error
        else:
            last = None
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"не дождались: {what}" + (f" ({last})" if last else ""))
        time.sleep(interval)


class Desktop:
    def __init__(self, shots, name):
        self.shots = shots
        self.name = name
        self.processes = []  # (what, Popen), ended in reverse order
        self.temp = tempfile.mkdtemp(prefix="smo-e2e-")
        self.env = dict(os.environ)
        for key in ("AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(key, None)
        runtime = os.path.join(self.temp, "runtime")
        os.mkdir(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        # The program's settings and caches stay in the throw-away folder.
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            folder = os.path.join(self.temp, key.lower())
            os.mkdir(folder)
            self.env[key] = folder
        self.env["LC_ALL"] = "C.UTF-8"
        self.env.pop("QT_QPA_PLATFORM", None)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    # -- the session ---------------------------------------------------------------------------

    def _spawn(self, what, argv, **kwargs):
        process = subprocess.Popen(argv, env=kwargs.pop("env", self.env), start_new_session=True,
                                   preexec_fn=_die_with_parent, **kwargs)
        self.processes.append((what, process))
        return process

    def _start(self):
        shown = os.environ.get("SMO_E2E_DISPLAY")
        if shown:
            self.env["DISPLAY"] = shown
        else:
            if shutil.which("Xvfb") is None:
                raise NoDisplay("Xvfb не установлен")
            read, write = os.pipe()
            xvfb = self._spawn("Xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0",
                                        "1400x900x24", "-nolisten", "tcp", "-noreset"],
                               pass_fds=[write], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            os.close(write)
            number = b""
            end = _deadline(15)
            while not number.endswith(b"\n") and time.monotonic() < end:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                number += chunk
            os.close(read)
            if not number.strip().isdigit() or xvfb.poll() is not None:
                raise NoDisplay("Xvfb не запустился")
            self.env["DISPLAY"] = ":" + number.decode().strip()
        bus = self._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork",
                                          "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        if not shown or not self._window_manager_runs():
            self._spawn("openbox", ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
            wait_for("оконный менеджер", self._window_manager_runs)
        self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher",
                                            "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        address = wait_for("шина AT-SPI", self._a11y_address)
        self.env["AT_SPI_BUS_ADDRESS"] = address
        self._spawn("at-spi2-registryd", ["/usr/libexec/at-spi2-registryd"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("реестр AT-SPI", lambda: self._has_name(address, "org.a11y.atspi.Registry"))
        # The robot's own end of the bus; pyatspi reads these at its first use.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                    "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]
        global pyatspi
        import pyatspi  # noqa: E402 (needs the bus above)

    def _window_manager_runs(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True)
        return out.returncode == 0 and "window id" in out.stdout

    def _a11y_address(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply=literal",
                              "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             env=self.env, capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else None

    def _has_name(self, address, name):
        out = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply=literal",
                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                             env=self.env, capture_output=True, text=True)
        return "true" in out.stdout

    def close(self):
        for what, process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for what, process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            if process.stdout:
                process.stdout.close()
        self.processes = []
        shutil.rmtree(self.temp, ignore_errors=True)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)

    def window_shot(self, window, path, title=22):
        """A picture of one window with the title bar the window manager draws above it."""
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        whole = os.path.join(self.temp, "screen.png")
        self.screenshot(whole)
        top = max(0, box.y - title)
        subprocess.run(["convert", whole, "-crop",
                        f"{box.width + 2}x{box.height + box.y - top + 1}+{max(0, box.x - 1)}+{top}",
                        "+repage", path], env=self.env, check=True, timeout=20)

    # -- the program ---------------------------------------------------------------------------

    def start(self, program, *arguments):
        """Starts the program and returns its application on the accessibility bus."""
        env = dict(self.env)
        # Qt finds the bus through the session bus, and with this it serves it unasked.
        env.pop("AT_SPI_BUS_ADDRESS")
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.program = self._spawn("smo-studio", [program, *arguments], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        pid = self.program.pid

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid:
                    return app
            return None

        self.app = wait_for("программа на шине AT-SPI", application, timeout=20)
        return self.app

    def wait_exit(self, timeout=10):
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("программа не завершилась")

    # -- finding -------------------------------------------------------------------------------

    def windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def window(self, title=None, starts=None, timeout=10):
        """A shown top-level window by its title (or the start of it)."""
        def look():
            for w in self.windows():
                if w is None or not showing(w):
                    continue
                if (title is not None and w.name == title) or \
                        (starts is not None and w.name.startswith(starts)):
                    return w
            return None
        return wait_for(f"окно «{title or starts}»", look, timeout)

    def message_box(self, timeout=10):
        """The shown message box: (window, its text)."""
        def look():
            for w in self.windows():
                if w is not None and showing(w) and w.getRole() == pyatspi.ROLE_ALERT:
                    texts = [n.name for n in descendants(w)
                             if n.getRole() == pyatspi.ROLE_LABEL and n.name]
                    return w, "\n".join(texts)
            return None
        return wait_for("окно сообщения", look, timeout)

    def close_message_boxes(self, button="OK", quiet=1.0):
        """Answers every box that comes within `quiet` seconds of the last one; their texts."""
        texts = []
        while True:
            try:
                box, text = self.message_box(timeout=quiet)
            except Failure:
                return texts
            texts.append(text)
            self.press(find(box, name=button, role=pyatspi.ROLE_PUSH_BUTTON))
            wait_for("окно сообщения закрылось", lambda: not showing(box) or box not in self.windows())

    # -- acting as a person --------------------------------------------------------------------

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True, timeout=20)

    def centre(self, node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise Failure(f"«{node.name}» не виден на экране")
        return box.x + box.width // 2, box.y + box.height // 2

    def click(self, node, at=None, repeat=1):
        """A click of the left button at the node's centre (or at `at`, screen pixels)."""
        x, y = at if at is not None else self.centre(node)
        # Two single clicks on one spot in quick succession make a double click, as for a person.
        last = getattr(self, "_last_click", None)
        if last and abs(last[0] - x) < 8 and abs(last[1] - y) < 8:
            time.sleep(max(0.0, last[2] + 0.7 - time.monotonic()))
        self.xdotool("mousemove", str(x), str(y))
        time.sleep(0.05)
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")
        self._last_click = (x, y, time.monotonic())
        time.sleep(0.1)

    def double_click(self, node, at=None):
        self.click(node, at, repeat=2)

    def press(self, node):
        """A click on a button once it takes clicks. The mouse, not the button's action: Qt
        answers an action only when what it started has ended, a modal window included."""
        wait_for(f"«{node.name}» доступна", lambda: enabled(node) and showing(node))
        self.click(node)

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)
        time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)
        time.sleep(0.1)

    def fill(self, node, text):
        """Clicks into a field, replaces what it holds by text, as typed."""
        self.click(node)
        wait_for(f"фокус в поле «{node.name}»",
                 lambda: node.getState().contains(pyatspi.STATE_FOCUSED))
        self.key("ctrl+a")
        self.type(text)
        wait_for(f"«{text}» в поле «{node.name}»", lambda: text_of(node) == text)


# -- reading the tree ------------------------------------------------------------------------

# Grids and lists hold many cells; they are searched only when asked.
_BIG = None


def _big_roles():
    global _BIG
    if _BIG is None:
        _BIG = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST}
    return _BIG


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def descendants(node, into_grids=False):
    found = []
    queue = [node]
    while queue:
        current = queue.pop(0)
        for child in children(current):
            found.append(child)
            if into_grids or child.getRole() not in _big_roles():
                queue.append(child)
    return found


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def find_all(root, name=None, role=None, starts=None, shown=True, into_grids=False):
    result = []
    for node in descendants(root, into_grids):
        if role is not None and node.getRole() != role:
            continue
        if name is not None and node.name != name:
            continue
        if starts is not None and not node.name.startswith(starts):
            continue
        if shown and not showing(node):
            continue
        result.append(node)
    return result


def find(root, name=None, role=None, starts=None, timeout=10, **kwargs):
    """The one shown node of that name and role under root (waits for it to come)."""
    what = f"«{name or starts or ''}» ({role if role is not None else 'любой'})"

    def look():
        nodes = find_all(root, name, role, starts, **kwargs)
        if len(nodes) > 1:
            raise Failure(f"{what}: найдено {len(nodes)}")
        return nodes[0] if nodes else None
    return wait_for(what, look, timeout)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return node.name
    return text.getText(0, -1)


def labelled_by(node):
    """The names of the labels tied to the node."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def table_cells(table):
    """The grid's texts, row by row."""
    grid = table.queryTable()
    return [[grid.getAccessibleAt(r, c).name for c in range(grid.nColumns)]
            for r in range(grid.nRows)]


def table_row_headers(table):
    grid = table.queryTable()
    return [grid.getRowHeader(r).name for r in range(grid.nRows)]


def run(scenarios, argv):
    """Runs the scenario named by argv[1] with its own bound on time; 77 when no X server."""
    name = argv[1]
    build = argv[2]
    scenario, seconds = scenarios[name]
    shots = os.path.join(build, "e2e")
    os.makedirs(shots, exist_ok=True)
    shot = os.path.join(shots, f"{name}-failure.png")
    if os.path.exists(shot):
        os.remove(shot)

    def too_long(signum, frame):
        raise Failure(f"сценарий не уложился в {seconds} с")
    signal.signal(signal.SIGALRM, too_long)
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(1))
    try:
        desktop = Desktop(shots, name)
    except NoDisplay as reason:
        print(f"пропущено: X-сервер не запускается ({reason})")
        return SKIP
    signal.alarm(seconds)
    try:
        scenario(desktop)
        print(f"{name}: пройдено")
        return 0
    except BaseException as error:
        signal.alarm(0)
        desktop.screenshot(shot)
        print(f"{name}: ОШИБКА: {error}\nснимок экрана: {shot}", file=sys.stderr)
        if not isinstance(error, (Failure, AssertionError)):
            raise
        return 1
    finally:
        signal.alarm(0)
        desktop.close()
