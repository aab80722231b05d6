"""End-to-end case of a file larger than the chosen file system holds: a data project holding
a 5 GB file (sparse) is refused at Burn, before anything is written, by an alert that names
the file and the limit; the disc stays blank and the window can be used again."""

import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from burn_cases import blank_cd_r, choose_recorder, fresh_folder  # noqa: E402
from data_project_cases import ProjectSession, new_data_layout  # noqa: E402
from project_steps import sensitive  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402


def digest(path):
    with open(path, "rb") as state:
        return hashlib.sha256(state.read()).hexdigest()


def oversized_file(options):
    folder = fresh_folder(options, "oversized-file-discs")
    tree = os.path.join(folder, "tree")
    os.makedirs(tree)
    big = os.path.join(tree, "big.bin")
    with open(big, "wb") as out:
        out.truncate(5_000_000_000)
    state = blank_cd_r(options, folder)
    blank = digest(state)
    named = ("'%s' holds 5,000,000,000 bytes; ISO 9660 holds files of at most "
             "4,294,967,295 bytes." % big)
    with ProjectSession(options, "oversized-file", state) as run:
        window = new_data_layout(run, tree)  # the default format: Joliet and HFS+
        choose_recorder(run, window)
        burn = run.wait_for_control("push button", run.text("Burn"), window)
        run.wait_for(lambda: sensitive(burn), "Burn enabled")
        run.press(burn)

        def refusal():
            return next((alert for alert in run.find_all("alert")
                         if named in alert.description or any(
                             named in node.name for node in run._walk(alert))), None)

        alert = run.wait_for(refusal, "the alert naming big.bin and the ISO 9660 limit")
        if alert.name != run.text("ISO9660 Size Limitation"):
            raise StepFailed("the alert is titled %r" % alert.name)
        print("screenshot: %s" % run.screenshot("refused"))
        run.press(run.wait_for_control("push button", run.text("OK"), alert))
        run.wait_until_gone("alert", alert.name)
        run.wait_for(lambda: sensitive(burn), "Burn enabled again")
        run.end_by_quit(dont_save=True)
    if digest(state) != blank:
        raise StepFailed("the disc changed although the burn was refused")


if __name__ == "__main__":
    sys.exit(main({"oversized-file": oversized_file}))
