"""End-to-end case of the drive database: the drive information panel on an emulated drive,
and an update from a server on 127.0.0.1 that the panel shows at once."""

import http.server
import os
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from quillmar_e2e import Session, StepFailed, main  # noqa: E402


def database(version):
    """A header-only drive database: magic, format word, version, then zeros to 140 bytes."""
    return (bytes([0x88, 0x88, 0xB7, 0xBD, 0x00, 0x10]) + struct.pack("<I", version)
            + bytes(130))


class Served:
    """An HTTP server on 127.0.0.1 that answers every GET with `body`."""

    def __init__(self, body):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def url(self):
        return "http://127.0.0.1:%d/pub/support/supporteddrivedb/Vuro32.bdb" % \
            self.server.server_address[1]

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


def drive_database(options):
    served = database(299)
    with Served(served) as server:
        run = Session(options["--app"], options["--artifacts"], "drive-database",
                      defaults={"Drive Database URL": server.url()})
        installed = os.path.join(run.home, "data", "quillmar", "Vuro32.bdb")
        os.makedirs(os.path.dirname(installed))
        with open(installed, "wb") as copy:
            copy.write(database(298))
        with run:
            run.wait_for_window(run.text("New Project Title"))
            run.choose_menu_item(run.text("Recorder Menu"),
                                 run.text("Drive Information Menu Item"))
            panel = run.wait_for_window(run.text("Drive Info Title"))
            run.wait_for_control("table cell", "Model Name", panel)
            run.wait_for_control("table cell", "DVD-/+RW Speed", panel)
            described = lambda key, value: next(
                (node for node in run.find_all("label", value, panel)
                 if node.description == run.text(key)), None)
            run.wait_for(lambda: described("Drive Info BDB Label", "298"),
                         "the panel to show version 298")
            run.wait_for(lambda: described("Drive Info DDS Label", run.text("On String")),
                         "capabilities read from the drive")
            print("screenshot: %s" % run.screenshot("panel"))

            run.choose_menu_item(run.text("Recorder Menu"),
                                 run.text("Update Drive Database Menu Item"))
            updater = run.wait_for_window(run.text("Drive Updater Title"))
            run.press(run.wait_for_control("push button", run.text("Update"), updater))
            run.wait_for_control("label", run.text("BDB Updated Successfully"))
            print("screenshot: %s" % run.screenshot("updated"))
            run.wait_for(lambda: described("Drive Info BDB Label", "299"),
                         "the panel to show version 299")
            with open(installed, "rb") as copy:
                if copy.read() != served:
                    raise StepFailed("the installed database is not the served one")
            run.press(run.wait_for_control("push button", run.text("OK")))
            run.wait_until_gone("label", run.text("BDB Updated Successfully"))
            run.end_by_quit()


if __name__ == "__main__":
    sys.exit(main({"drive-database": drive_database}))
