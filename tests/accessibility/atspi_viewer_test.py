#!/usr/bin/python3
"""The viewer as desktop automation and screen readers meet it (AT-SPI).

Starts an Xvfb, a private D-Bus session bus (dbus-run-session) and the
accessibility bus (at-spi-bus-launcher) for itself, then the real viewer with
Qt's accessibility on:

1. on an empty card: the tool bar's buttons are found by their names (the
   tooltips' texts); nothing can be played, so only Browse (and CSV when the
   card allows it) is enabled;
2. on a card written by kolvista-mkcard --tiny: once the first recording is
   shown, the buttons are enabled as the tool bar's rules say for a paused
   recording on a card; Play pressed through its action starts playback: the
   position slider's value rises and the button becomes Pause; the close
   button ends the viewer, which exits with status 0.

Every wait has a deadline. A missing tool or package fails the test with a
message naming it. The tree of accessible objects found is printed (names,
roles, states) and kept in OUT/atspi-tree-*.txt.

    atspi_viewer_test.py --viewer PATH --mkcard PATH --out DIR
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.abspath(__file__)

# The tool bar from left to right: the tooltip's text (the accessible name
# adds the key in brackets, e.g. "再生 (Space)").
TOOL_BAR = [
    ("first", "先頭"),
    ("previous", "前"),
    ("play", "再生"),
    ("slower", "スロー"),
    ("faster", "早送り"),
    ("next", "次"),
    ("snapshot", "静止画"),
    ("join", "結合"),
    ("zoom", "拡大"),
    ("mirror", "正像/鏡像"),
    ("map", "マップ表示切替"),
    ("browse", "参照"),
    ("delete", "削除"),
    ("settings", "設定"),
    ("csv", "CSV"),
    ("view", "表示切替"),
]
PAUSE = "一時停止"
CLOSE = "閉じる"
POSITION_SLIDER = "再生位置"
VOLUME_SLIDER = "音量"
RECORDING_LIST = "録画ファイル"
FOLDER_TREE = "フォルダー"

START_LIMIT_S = 40  # the viewer's first window under the sanitizers
WAIT_LIMIT_S = 20  # any other condition
EXIT_LIMIT_S = 20


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def wait_until(what, condition, limit=WAIT_LIMIT_S, step=0.1, required=True):
    """condition() until it gives something true, at most limit seconds; then
    a failure, or (not required) the last value for a check that says more."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            if not required:
                return value
            fail(f"waited {limit} s for {what}")
        time.sleep(step)


def need_program(path_or_name, package):
    found = shutil.which(path_or_name) if os.sep not in path_or_name else (
        path_or_name if os.access(path_or_name, os.X_OK) else None)
    if not found:
        fail(f"{path_or_name} is missing: install {package} (tools/install-deps.sh)")
    return found


BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


# ---------------------------------------------------------------------------
# Outside the session bus: the display, then this script again inside
# dbus-run-session.


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1200x24", "-nolisten",
         "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    os.set_blocking(read_end, False)
    text = b""
    deadline = time.monotonic() + WAIT_LIMIT_S
    while not text.endswith(b"\n"):
        if xvfb.poll() is not None:
            fail(f"Xvfb ended at start (status {xvfb.returncode})")
        if time.monotonic() >= deadline:
            xvfb.kill()
            fail("Xvfb gave no display number within the limit")
        try:
            chunk = os.read(read_end, 64)
            if chunk:
                text += chunk
                continue
        except BlockingIOError:
            pass
        time.sleep(0.05)
    os.close(read_end)
    return xvfb, ":" + text.decode().strip()


def stop(process, name, limit=5):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(limit)
    except subprocess.TimeoutExpired:
        print(f"atspi: {name} did not end on SIGTERM; killed", file=sys.stderr)
        process.kill()
        process.wait(limit)


def outer(args):
    need_program("Xvfb", "xvfb")
    need_program("dbus-run-session", "dbus-daemon")
    need_program(BUS_LAUNCHER, "at-spi2-core")
    need_program(args.viewer, "the kolvista target (build it)")
    need_program(args.mkcard, "the kolvista-mkcard target (build it)")
    probe = subprocess.run([sys.executable, "-c", "import pyatspi"], capture_output=True,
                           text=True, timeout=WAIT_LIMIT_S)
    if probe.returncode != 0:
        fail(f"{sys.executable} cannot import pyatspi: install python3-pyatspi "
             f"(tools/install-deps.sh)\n{probe.stderr}")
    xvfb, display = start_xvfb()
    try:
        # The buses' sockets in a runtime folder of the test's own.
        with tempfile.TemporaryDirectory(prefix="kv-atspi-run-") as runtime:
            env = dict(os.environ)
            env["DISPLAY"] = display
            env["XDG_RUNTIME_DIR"] = runtime
            for name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
                env.pop(name, None)
            inner = subprocess.run(
                ["dbus-run-session", "--", sys.executable, HERE, "--inner", "--viewer",
                 args.viewer, "--mkcard", args.mkcard, "--out", args.out], env=env,
                timeout=130)
            return inner.returncode
    finally:
        stop(xvfb, "Xvfb")


# ---------------------------------------------------------------------------
# Inside the session bus.


def start_accessibility_bus():
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    from gi.repository import Gio, GLib

    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def address():
        if launcher.poll() is not None:
            fail(f"at-spi-bus-launcher ended at start: {launcher.stderr.read().decode()}")
        try:
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
        except GLib.Error:
            return None
        return reply.unpack()[0]

    bus = wait_until("the accessibility bus", address)
    print(f"atspi: accessibility bus at {bus}")
    return launcher


def make_card(mkcard, folder):
    result = subprocess.run([mkcard, "--tiny", "--out", folder], capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0:
        fail(f"kolvista-mkcard failed ({result.returncode}): {result.stderr}")


def make_empty_card(folder):
    for sub in ("Normal/Front", "Normal/Rear"):
        os.makedirs(os.path.join(folder, sub))


def start_viewer(viewer, card, work, log_name):
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "TZ": "JST-9",
        # A Japanese desktop: the controls are found by their Japanese names.
        "LC_ALL": "ja_JP.UTF-8",
        "LANG": "ja_JP.UTF-8",
        # Settings and repaired copies in the test's own folders.
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
        "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1"),
        "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"),
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    log = open(os.path.join(work, log_name), "w")
    process = subprocess.Popen([viewer, card], cwd=work, env=env, stdout=log,
                               stderr=subprocess.STDOUT)
    process.log_path = log.name
    return process


def viewer_log(process):
    with open(process.log_path, errors="replace") as f:
        return f.read()[-4000:]


class Tree:
    """The accessible objects of one application, read afresh on each call."""

    def __init__(self, pyatspi, app):
        self.pyatspi = pyatspi
        self.app = app

    def walk(self, node=None, depth=0, limit=14):
        node = node or self.app
        yield node, depth
        if depth >= limit:
            return
        try:
            count = node.childCount
        except Exception:
            return
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                yield from self.walk(child, depth + 1, limit)

    @staticmethod
    def fresh(node):
        node.clear_cache()
        return node

    def states(self, node):
        names = []
        state = self.fresh(node).getState()
        for s in state.getStates():
            names.append(self.pyatspi.stateToString(s) if hasattr(self.pyatspi, "stateToString")
                         else str(s).split("_", 1)[-1].lower())
        return names

    def describe(self, node, depth):
        node = self.fresh(node)
        interesting = [s for s in self.states(node)
                       if s in ("enabled", "checked", "checkable", "pressed", "read-only",
                                "sensitive", "focusable")]
        text = f"{'  ' * depth}[{node.getRoleName()}] \"{node.name}\" {{{', '.join(interesting)}}}"
        try:
            value = node.queryValue()
            text += f" value={value.currentValue:g} of {value.minimumValue:g}..{value.maximumValue:g}"
        except NotImplementedError:
            pass
        try:
            action = node.queryAction()
            text += " actions=" + ",".join(action.getName(i) for i in range(action.nActions))
        except NotImplementedError:
            pass
        return text

    def dump(self, path):
        lines = []
        for node, depth in self.walk():
            try:
                role = node.getRoleName()
            except Exception:
                continue
            # Rows and cells of the lists and the map's page make the tree
            # long; they are kept in the file, not printed.
            lines.append((role, self.describe(node, depth)))
        with open(path, "w") as f:
            f.write("\n".join(line for _, line in lines) + "\n")
        return [line for role, line in lines if role not in ("table cell", "list item")]

    def find(self, role, name_test):
        found = []
        for node, _ in self.walk():
            try:
                if node.getRoleName() == role and name_test(self.fresh(node).name):
                    found.append(node)
            except Exception:
                continue
        return found


def tool_name_matches(tip):
    return lambda name: name == tip or name.startswith(tip + " (")


def find_application(pyatspi, pid):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None

    return look


def find_tool_bar(tree):
    """The sixteen tool-bar buttons in order, once all of them are there."""
    buttons = {}
    pushes = tree.find("push button", lambda name: bool(name))
    for key, tip in TOOL_BAR:
        matching = [b for b in pushes if tool_name_matches(tip)(tree.fresh(b).name)]
        # "拡大" is also the caption's maximise button, which has no key in
        # its name: the tool bar's zoom is the one with a key.
        with_key = [b for b in matching if b.name != tip]
        matching = with_key or matching
        if len(matching) != 1:
            return None
        buttons[key] = matching[0]
    return buttons


def enabled(tree, node):
    return "enabled" in tree.states(node)


def check_tool_bar(tree, buttons, expected, when):
    seen = {key: enabled(tree, buttons[key]) for key, _ in TOOL_BAR}
    wrong = [f"{key} ({tip}): {'enabled' if seen[key] else 'disabled'}, expected "
             f"{'enabled' if expected[key] else 'disabled'}"
             for key, tip in TOOL_BAR if seen[key] != expected[key]]
    if wrong:
        fail(f"tool bar {when}:\n  " + "\n  ".join(wrong))
    print(f"atspi: tool bar {when} as the rules say: enabled "
          + ", ".join(key for key, _ in TOOL_BAR if seen[key]))


def press(node, action_name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if action_name not in names:
        fail(f"\"{node.name}\" has no action {action_name} (it has {names})")
    action.doAction(names.index(action_name))


def one(tree, role, name):
    nodes = tree.find(role, lambda n: n == name)
    if len(nodes) != 1:
        fail(f"expected one {role} named \"{name}\", found {len(nodes)}")
    return nodes[0]


def top_window(node):
    """The window a control sits in: the application's child above it."""
    while node.parent is not None and node.parent.getRoleName() != "application":
        node = node.parent
    return node


def end_viewer(tree, viewer, buttons):
    """The caption's close button ends the viewer like a user's click (the
    satellites' close buttons have the same name, in windows of their own)."""
    window = top_window(buttons["play"])
    close = [b for b in tree.find("push button", lambda n: n == CLOSE)
             if top_window(b) == window]
    if len(close) != 1:
        fail(f"expected one close button (閉じる) in the main window, found {len(close)}")
    if not enabled(tree, close[0]):
        fail("the main window's close button is disabled")
    press(close[0], "Press")
    try:
        status = viewer.wait(EXIT_LIMIT_S)
    except subprocess.TimeoutExpired:
        fail(f"the viewer did not end within {EXIT_LIMIT_S} s of its close button")
    if status != 0:
        fail(f"the viewer ended with status {status}:\n{viewer_log(viewer)}")


def run_viewer_on(pyatspi, args, work, card, label):
    viewer = start_viewer(args.viewer, card, work, f"viewer-{label}.log")
    try:
        app = wait_until("the viewer on the accessibility bus",
                         find_application(pyatspi, viewer.pid), limit=START_LIMIT_S, step=0.25)
        tree = Tree(pyatspi, app)
        buttons = wait_until("the sixteen tool-bar buttons by name", lambda: find_tool_bar(tree),
                             limit=START_LIMIT_S, step=0.25)
        return viewer, tree, buttons
    except BaseException:
        stop(viewer, "the viewer")
        print(viewer_log(viewer), file=sys.stderr)
        raise


def print_tree(tree, path, lines_shown=70):
    lines = tree.dump(path)
    print(f"atspi: accessible objects of the viewer ({path}):")
    for line in lines[:lines_shown]:
        print("  " + line)
    if len(lines) > lines_shown:
        print(f"  ... {len(lines) - lines_shown} more lines in the file")


def empty_card_journey(pyatspi, args, work):
    card = os.path.join(work, "empty-card")
    make_empty_card(card)
    viewer, tree, buttons = run_viewer_on(pyatspi, args, work, card, "empty")
    try:
        # Nothing to play: the rules leave Browse, and CSV as the source allows
        # (a card without recordings allows no list export).
        expected = {key: key == "browse" for key, _ in TOOL_BAR}
        wait_until("the tool bar of an empty card",
                   lambda: all(enabled(tree, buttons[k]) == v for k, v in expected.items()))
        check_tool_bar(tree, buttons, expected, "on an empty card")
        print_tree(tree, os.path.join(args.out, "atspi-tree-empty-card.txt"), lines_shown=0)
        end_viewer(tree, viewer, buttons)
    finally:
        stop(viewer, "the viewer")


def tiny_card_journey(pyatspi, args, work):
    card = os.path.join(work, "card")
    make_card(args.mkcard, card)
    viewer, tree, buttons = run_viewer_on(pyatspi, args, work, card, "card")
    try:
        # The first recording opens by itself after a moment and is shown
        # paused at its start (Play enabled once its telemetry is read).
        wait_until("Play enabled after the first recording opened",
                   lambda: enabled(tree, buttons["play"]), limit=START_LIMIT_S)
        recordings = one(tree, "table", RECORDING_LIST)
        rows = tree.fresh(recordings).queryTable().nRows
        if rows < 2:
            fail(f"the tiny card's first folder lists {rows} recordings; the journey needs two")
        # The rules for the first of several recordings on a card, opened with
        # its telemetry held and both cameras open but not yet played: no
        # Previous, no Go to start (it needs playing or paused), no speed
        # buttons (not playing), everything else.
        expected = {key: True for key, _ in TOOL_BAR}
        expected.update(first=False, previous=False, slower=False, faster=False)
        # The buttons follow the open as the engines report it: give them
        # the moment the window takes, then check.
        wait_until("the tool bar of the first recording shown",
                   lambda: all(enabled(tree, buttons[k]) == v for k, v in expected.items()),
                   required=False)
        check_tool_bar(tree, buttons, expected, "with the first recording shown")

        slider = one(tree, "slider", POSITION_SLIDER)
        one(tree, "slider", VOLUME_SLIDER)
        one(tree, "tree", FOLDER_TREE)
        start = tree.fresh(slider).queryValue().currentValue
        print_tree(tree, os.path.join(args.out, "atspi-tree-card.txt"))

        press(buttons["play"], "Press")
        moved = wait_until("the position slider to move after Play",
                           lambda: tree.fresh(slider).queryValue().currentValue > start)
        print(f"atspi: position slider {start:g} -> {moved and slider.queryValue().currentValue:g}"
              " after Play")
        wait_until("Play to become Pause",
                   lambda: tool_name_matches(PAUSE)(tree.fresh(buttons["play"]).name))
        # Playing at normal speed: Go to start and both speed buttons join in.
        expected.update(first=True, slower=True, faster=True)
        wait_until("the speed buttons while playing",
                   lambda: enabled(tree, buttons["slower"]) and enabled(tree, buttons["faster"]))
        check_tool_bar(tree, buttons, expected, "while playing")
        end_viewer(tree, viewer, buttons)
    except BaseException:
        print(viewer_log(viewer), file=sys.stderr)
        raise
    finally:
        stop(viewer, "the viewer")


def inner(args):
    launcher = start_accessibility_bus()
    try:
        import pyatspi
        from gi.repository import Atspi

        # The viewer answers slowly under the sanitizers.
        Atspi.set_timeout(10000, 30000)
        os.makedirs(args.out, exist_ok=True)
        with tempfile.TemporaryDirectory(prefix="kv-atspi-") as work:
            empty_card_journey(pyatspi, args, work)
            tiny_card_journey(pyatspi, args, work)
        return 0
    finally:
        stop(launcher, "at-spi-bus-launcher")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--mkcard", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--inner", action="store_true")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        status = inner(args) if args.inner else outer(args)
    except Failure as failure:
        print(f"atspi: FAIL: {failure}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as timeout:
        print(f"atspi: FAIL: {timeout}", file=sys.stderr)
        return 1
    if not args.inner and status == 0:
        print("atspi: passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
