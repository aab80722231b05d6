"""End-to-end case of a disk that fills under an image file: a person burns a data project to
the ISO image writer on a disk that runs out of room (the program's writer told so by its test
variable); the result says the disk filled and where, and no image takes the chosen name."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import fixture_tree, fresh_folder, run_tool, text_of  # noqa: E402
from data_project_cases import ProjectSession, new_data_layout  # noqa: E402
from project_steps import choose_iso_writer, sensitive  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

ROOM_VARIABLE = "QM_TEST_DISK_ROOM"
ROOM_BYTES = 300000  # far less than the fixture's layout


def burn_image_disk_full(options):
    folder = fresh_folder(options, "burn-image-disk-full")
    tree = fixture_tree(folder)
    # No disc: the recorder stays empty, the image file is the destination.
    state = os.path.join(folder, "none.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    session = ProjectSession(options, "burn-image-disk-full", state)
    # The disk holding the home fills after ROOM_BYTES of any image written there.
    session.environment[ROOM_VARIABLE] = "%d:%s" % (ROOM_BYTES, session.home)
    with session as run:
        window = new_data_layout(run, tree)
        image = choose_iso_writer(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)
        run.wait_for(lambda: next((label for label in run.find_all("label")
                                              if text_of(label) == run.text("Burn Error")),
                                             None), "the burn's failure")
        print("screenshot: %s" % run.screenshot("disk-full-result"))
        labels = [text_of(label) for label in run.find_all("label")]
        if run.text("Image Disk Full Title") not in labels:
            raise StepFailed("the result does not say the disk is full: %r" % labels)
        where = os.path.dirname(image)
        told = [text for text in labels if where in text and image in text]
        if not told:
            raise StepFailed("the result does not name the folder %s and the image %s: %r"
                             % (where, image, labels))
        run.press(run.wait_for_control("push button", run.text("OK")))
        run.wait_for(lambda: not any(text_of(label) == run.text("Burn Error")
                                     for label in run.find_all("label")),
                     "the result sheet closed")
        if os.path.exists(image):
            raise StepFailed("a failed image took the name %s" % image)
        left = [name for name in os.listdir(where) if name.startswith("." +
                                                                      os.path.basename(image))]
        if left:
            raise StepFailed("the unfinished image was left beside it: %r" % left)
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"burn-image-disk-full": burn_image_disk_full}))
