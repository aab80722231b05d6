"""End-to-end case of the picture CD: a person makes a picture project from the chooser, adds
a folder of JPEG files (made now, one named ".jpeg") with a text file and a PNG the picture
filter leaves out and names, burns it to
an emulated CD-R whose disc lives in a state file and saves the project; real tools then read
the disc back through the emulated drive's device node as a Joliet disc without Rock Ridge,
and the saved project holds the picture disc's format."""

import os
import plistlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import blank_cd_r_and_tree, emulated_drive, run_tool, text_of  # noqa: E402
from data_project_cases import ProjectSession, data_window  # noqa: E402
from drop_order_cases import expect_alert_naming  # noqa: E402
from project_steps import add_through_panel, burn_from_window, new_project, save_as  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402
import quillmar_e2e  # noqa: E402

PICTURES = (("red.jpg", "96x64", "xc:red"), ("Trip/sky.JPG", "96x64", "gradient:skyblue-navy"),
            ("Trip/grass.Jpg", "96x64", "plasma:green-yellow"),
            ("Trip/noise.jpg", "640x480", "xc:gray"), ("Trip/beach.jpeg", "96x64", "xc:yellow"))
# Left out by the picture filter, and named.
NOT_JPEG = ("notes.txt", "Trip/map.png")


def make_pictures(folder):
    """A folder of small JPEG files, and a text file beside them."""
    pictures = os.path.join(folder, "pictures")
    for relative, size, canvas in PICTURES:
        path = os.path.join(pictures, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        run_tool(["convert", "-size", size, "-seed", "7", canvas, "+noise", "Random",
                  "-quality", "100", path])
    with open(os.path.join(pictures, "notes.txt"), "w", encoding="utf-8") as notes:
        notes.write("not a picture\n")
    run_tool(["convert", "-size", "32x32", "xc:blue", os.path.join(pictures, "Trip", "map.png")])
    return pictures


def save_and_quit(run, project):
    """Saves the project as `project` through File > Save As, quits, and answers the record."""
    save_as(run, project)
    run.end_by_quit()
    with open(project, "rb") as saved:
        return plistlib.load(saved)


def picture_project(options):
    folder, _, state = blank_cd_r_and_tree(options, "picture-project-discs")
    pictures = make_pictures(folder)
    project = os.path.join(folder, "Holiday.qmpicture")
    with ProjectSession(options, "picture-project", state) as run:
        new_project(run, "Picture CD Copy String")
        window = data_window(run)
        add_through_panel(run, window, pictures)
        run.wait_for(lambda: any(text_of(cell) == "grass.Jpg" for cell in run._walk(window))
                     or any(text_of(cell) == "pictures" for cell in run._walk(window)),
                     "the pictures in the layout")
        expect_alert_naming(run, "Name Clash Title",
                            [os.path.join(pictures, name) for name in NOT_JPEG], "not-jpeg")
        if any(text_of(cell) in ("notes.txt", "map.png") for cell in run._walk(window)):
            raise StepFailed("the picture filter took notes.txt or map.png")
        print("screenshot: %s" % run.screenshot("picture-window"))
        # A few pictures are written faster than the progress sheet can be watched.
        done = burn_from_window(run, window, watch_writing=False)
        if not done.startswith(run.text("Burn Complete")):
            raise StepFailed("the burn's result: %r" % done)
        stored = save_and_quit(run, project)
    if stored.get("Data File Format") != 512 or "Enable Disc Span Key" in stored:
        raise StepFailed("the saved picture project: %r" % stored)
    emulated, env = emulated_drive(options, folder, state)
    device = ["-i", "/dev/sr-emu0"]
    volume = run_tool(emulated + ["isoinfo", "-d"] + device, env=env)
    if "Joliet" not in volume or "NO Rock Ridge present" not in volume:
        raise StepFailed("not a Joliet disc without Rock Ridge:\n%s" % volume)
    listing = run_tool(emulated + ["isoinfo", "-J", "-l"] + device, env=env)
    for name in ("red.jpg", "sky.JPG", "grass.Jpg", "beach.jpeg"):
        if name not in listing:
            raise StepFailed("%s is not on the disc:\n%s" % (name, listing))
    for name in NOT_JPEG:
        if os.path.basename(name) in listing:
            raise StepFailed("%s is on the disc:\n%s" % (name, listing))
    for relative, _, _ in PICTURES:
        on_disc = subprocess.run(emulated + ["isoinfo", "-J", "-x", "/pictures/" + relative]
                                 + device, env=env, capture_output=True,
                                 timeout=quillmar_e2e.remaining()).stdout
        with open(os.path.join(pictures, relative), "rb") as made:
            if on_disc != made.read():
                raise StepFailed("%s reads back different" % relative)


if __name__ == "__main__":
    sys.exit(main({"picture-project": picture_project}))
