"""End-to-end case of a large layout: a person adds a folder of 50,000 files to a data project
from the chooser and burns it to an ISO image file; the window answers all along (the stall
probe's budget), and xorriso finds every file in the image."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import fresh_folder, run_tool  # noqa: E402
from data_project_cases import ProjectSession, layout_shown, new_data_layout  # noqa: E402
from project_steps import burn_to_iso_image  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402

FOLDERS = 50
FILES_PER_FOLDER = 1000


def large_tree(folder):
    """50 folders of 1,000 files each under `folder`/tree; each folder's first file holds a
    line, the others are empty (the planning of the names is what is large, not the data)."""
    tree = os.path.join(folder, "tree")
    for index in range(FOLDERS):
        sub = os.path.join(tree, "folder%02d" % index)
        os.makedirs(sub)
        for number in range(FILES_PER_FOLDER):
            with open(os.path.join(sub, "file%04d.txt" % number), "w", encoding="utf-8") as out:
                if number == 0:
                    out.write("the first file of folder %d\n" % index)
    return tree


def burn_image_50000(options):
    folder = fresh_folder(options, "burn-image-50000-files")
    tree = large_tree(folder)
    # No disc: the recorder stays empty, the image file is the destination.
    state = os.path.join(folder, "none.state")
    run_tool([options["--imagetool"], "medium", "new", "cd-r", state])
    with ProjectSession(options, "burn-image-50000", state) as run:
        window = new_data_layout(run, tree)
        layout_shown(run, window)
        image, result = burn_to_iso_image(run, window)
        if not result.startswith(run.text("Burn Complete")):
            raise StepFailed("the burn did not complete: %r" % result)
        listing = run_tool(["xorriso", "-indev", "stdio:" + image, "-find", "/tree",
                            "-type", "f"])
        run.end_by_quit(dont_save=True)
    files = [line for line in listing.splitlines() if line.strip()]
    if len(files) != FOLDERS * FILES_PER_FOLDER:
        raise StepFailed("the image holds %d files, not %d" % (len(files),
                                                              FOLDERS * FILES_PER_FOLDER))
    for index in (0, FOLDERS - 1):
        name = "'/tree/folder%02d/file%04d.txt'" % (index, FILES_PER_FOLDER - 1)
        if name not in listing and name.strip("'") not in listing:
            raise StepFailed("%s is not in the image" % name)


if __name__ == "__main__":
    sys.exit(main({"burn-image-50000": burn_image_50000}))
