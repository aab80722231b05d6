"""Drops files on a window as a file manager does: an X client of its own owns the drag's
selection and speaks the XDND protocol (enter, position, drop) to the program's top-level
window at a point of the screen, then hands over the files as a text/uri-list when the
program asks for them."""

import time
import urllib.parse

from Xlib import X, Xatom, display as xdisplay, protocol

import quillmar_e2e
from quillmar_e2e import StepFailed

XDND_VERSION = 5


class FileDrag:
    """One drag of `paths` onto the X window `target` at the screen point (x, y)."""

    def __init__(self, paths):
        self.x = xdisplay.Display()
        screen = self.x.screen()
        self.source = screen.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                X.InputOnly, X.CopyFromParent)
        self.atom = self.x.intern_atom
        self.uri_list = self.atom("text/uri-list")
        self.data = "".join("file://%s\r\n" % urllib.parse.quote(path)
                            for path in paths).encode()
        self.finished = False

    def _send(self, target, name, data):
        event = protocol.event.ClientMessage(window=target, client_type=self.atom(name),
                                             data=(32, data))
        target.send_event(event, event_mask=0, propagate=False)
        self.x.flush()

    def _answer_request(self, event):
        """The program asks for the dropped files: they go into the property it names."""
        prop = event.property or event.target
        if event.target == self.uri_list:
            event.requestor.change_property(prop, self.uri_list, 8, self.data)
        elif event.target == self.atom("TARGETS"):
            event.requestor.change_property(prop, Xatom.ATOM, 32, [self.uri_list])
        else:
            prop = X.NONE
        notify = protocol.event.SelectionNotify(time=event.time, requestor=event.requestor,
                                                selection=event.selection,
                                                target=event.target, property=prop)
        event.requestor.send_event(notify)
        self.x.flush()

    def _events_until(self, wanted, what):
        """Handles the X events for the source until `wanted(event)` holds; that event."""
        while True:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == X.SelectionRequest:
                    self._answer_request(event)
                    continue
                if event.type == X.ClientMessage and wanted(event):
                    return event
            if time.monotonic() > quillmar_e2e._case_deadline:
                raise StepFailed("the drop target did not answer: %s" % what)
            time.sleep(0.02)

    def _client_message(self, name):
        kind = self.atom(name)
        return lambda event: event.client_type == kind

    def drop_on(self, target_id, x, y):
        """Drags to (x, y) over the window with X id `target_id` and drops; whether the
        program took the drop."""
        target = self.x.create_resource_object("window", target_id)
        self.source.set_selection_owner(self.atom("XdndSelection"), X.CurrentTime)
        self.x.flush()
        source = self.source.id
        self._send(target, "XdndEnter", [source, XDND_VERSION << 24, self.uri_list, 0, 0])
        self._send(target, "XdndPosition",
                   [source, 0, (x << 16) | y, X.CurrentTime, self.atom("XdndActionCopy")])
        status = self._events_until(self._client_message("XdndStatus"), "XdndStatus")
        if not status.data[1][1] & 1:
            self._send(target, "XdndLeave", [source, 0, 0, 0, 0])
            return False
        self._send(target, "XdndDrop", [source, 0, X.CurrentTime, 0, 0])
        finished = self._events_until(self._client_message("XdndFinished"), "XdndFinished")
        # Version 5: bit 0 of the second word tells whether the drop was taken.
        return bool(finished.data[1][1] & 1)

    def close(self):
        self.source.destroy()
        self.x.close()


def top_level_window(run, node):
    """The X id of the top-level window holding the accessible `node`, found by its title."""
    frame = node
    while frame is not None and frame.getRoleName() != "frame":
        frame = frame.parent
    if frame is None:
        raise StepFailed("no window holds %s" % node.name)
    window = run.wait_for(lambda: run.viewable_x_window(frame.name), "the window's X window")
    # The top-level window the window manager would give the drop: the client window itself
    # under Xvfb, which runs without one.
    return window.id


def drop_files(run, paths, onto):
    """Drops `paths` on the middle of the accessible `onto` (a row or a table), as a person
    dragging them from a file manager; fails when the program refuses the drop."""
    extents = onto.queryComponent().getExtents(quillmar_e2e.pyatspi.DESKTOP_COORDS)
    x = extents.x + extents.width // 2
    y = extents.y + extents.height // 2
    drag = FileDrag(paths)
    try:
        if not drag.drop_on(top_level_window(run, onto), x, y):
            raise StepFailed("the program refused the drop of %d items" % len(paths))
    finally:
        drag.close()
