"""End-to-end cases of controls worked through the accessibility tree alone, as a screen
reader's user works them: tick boxes toggled by their Toggle action make the window react as a
click does (the data window's spanning switch enables the disc sizes, the MP3 window's autorun
switch the play list), and the burn options' write-speed slider takes a value set through its
Value interface as a move of its knob."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quillmar_e2e  # noqa: E402
from burn_cases import blank_cd_r_and_tree, burn_when_ready, text_of  # noqa: E402
from data_project_cases import ProjectSession, new_data_layout  # noqa: E402
from mp3_project_cases import new_project_of_songs, sources  # noqa: E402
from project_steps import sensitive  # noqa: E402
from quillmar_e2e import StepFailed, main  # noqa: E402


def toggle(control):
    """The control's own Toggle action, as assistive tools give it: no click."""
    actions = control.queryAction()
    names = [actions.getName(i).lower() for i in range(actions.nActions)]
    if "toggle" not in names:
        raise StepFailed("\"%s\" offers no toggle (%s)" % (control.name, names))
    actions.doAction(names.index("toggle"))


def checked(control):
    return control.getState().contains(quillmar_e2e.pyatspi.STATE_CHECKED)


def toggle_and_see(run, switch, on, reacting, what):
    """Toggles `switch` to `on` and waits for `reacting` to be sensitive exactly when on."""
    toggle(switch)
    run.wait_for(lambda: checked(switch) == on, "\"%s\" %s" % (switch.name, "on" if on else "off"))
    run.wait_for(lambda: sensitive(reacting) == on,
                 "%s %s" % (what, "enabled" if on else "disabled again"))
    print("%s toggled %s: %s %s" % (switch.name, "on" if on else "off", reacting.name,
                                    "enabled" if on else "disabled"))


def speed_label(run, sheet, position):
    speed = "%dx" % (1 if position == 0 else 2 * position)
    return run.wait_for(lambda: next((label for label in run.find_all("label", root=sheet)
                                      if text_of(label) == speed), None),
                        "the speed label %s" % speed)


def data_controls(options):
    _, tree, state = blank_cd_r_and_tree(options, "accessible-data-controls")
    with ProjectSession(options, "accessible-data-controls", state) as run:
        window = new_data_layout(run, tree)

        # The write speed, set through the slider's value.
        run.press(burn_when_ready(run, window))
        sheet = run.wait_for_window(run.text("Burn Options Title"))
        slider = run.wait_for_control("slider", run.text("Write Speed Label"), sheet)
        value = slider.queryValue()
        low, high, before = value.minimumValue, value.maximumValue, value.currentValue
        print("slider: %g to %g, at %g" % (low, high, before))
        if high <= low:
            raise StepFailed("the slider offers one speed only (%g to %g)" % (low, high))
        wanted = low if before != low else high
        value.currentValue = wanted
        run.wait_for(lambda: slider.queryValue().currentValue == wanted, "the knob moved")
        label = speed_label(run, sheet, int(wanted))
        recommended = run.wait_for_control("check box", run.text("Recommended Speed"), sheet)
        if checked(recommended):
            raise StepFailed("a speed set through the slider left the recommended speed on")
        print("speed set through the slider: %s" % label.name)
        print("screenshot: %s" % run.screenshot("speed-set"))
        run.press(run.wait_for_control("push button", run.text("Cancel"), sheet))
        run.wait_until_gone("dialog", run.text("Burn Options Title"))

        # The spanning switch enables the disc sizes.
        switch = run.wait_for_control("check box", run.text("Disc Spanning"), window)
        run.wait_for(lambda: sensitive(switch), "spanning offered for the recorder")
        # The disc sizes stand beside the switch; a pop-up is named by the item it shows.
        sizes = run.wait_for(lambda: next((node for node in run._walk(switch.parent)
                                           if node.getRoleName() == "combo box"), None),
                             "the disc size pop-up beside the switch")
        if sensitive(sizes):
            raise StepFailed("the disc sizes are offered with spanning off")
        toggle_and_see(run, switch, True, sizes, "the disc sizes")
        print("screenshot: %s" % run.screenshot("spanning-toggled"))
        toggle_and_see(run, switch, False, sizes, "the disc sizes")
        run.end_by_quit(dont_save=True)


def mp3_controls(options):
    _, songs, state = sources(options, "accessible-mp3-controls")
    with ProjectSession(options, "accessible-mp3-controls", state) as run:
        # The play list needs songs in the layout.
        window = new_project_of_songs(run, songs)
        run.press(run.wait_for_control("push button", run.text("Options"), window))
        autorun = run.wait_for_control("check box", run.text("Autorun MP3 CD Switch"))
        organize = run.wait_for_control("push button", run.text("Organize Play List"))
        on = not checked(autorun)
        toggle_and_see(run, autorun, on, organize, "Organize Play List")
        toggle_and_see(run, autorun, not on, organize, "Organize Play List")
        run.end_by_quit(dont_save=True)


if __name__ == "__main__":
    sys.exit(main({"accessible-data-controls": data_controls,
                   "accessible-mp3-controls": mp3_controls}))
