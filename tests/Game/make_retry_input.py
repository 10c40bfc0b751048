#!/usr/bin/env python3
# Writes the repeated-race input script from the recorded demo (demo.input,
# tools/record_demo.sh): the demo's race, a second race from the title
# screen, RACES further races each steered left into a wall and retried,
# and a last race; the second and the last are left through the pause
# screen's RETRY, so that the loads after them follow the same way out.
#   make_retry_input.py DEMO_INPUT RACES
# Prints the script; its last line is a comment with the frame after the
# last race's RETRY has loaded the next race ("# frames N").
import sys

SECOND_PLAY = 2240
CYCLE = 800


def click(frame, x, y):
    return ["%d mouse-down %d %d 0" % (frame, x, y), "%d mouse-up %d %d 0" % (frame + 3, x, y)]


def pause_retry(frame):
    # The pause button, then RETRY on the pause screen: on the results
    # screen neither press lands on a button.
    return click(frame, 160, 34) + click(frame + 40, 160, 238)


def main():
    demo, races = sys.argv[1], int(sys.argv[2])
    lines = ["# Written by make_retry_input.py from demo.input: the demo, a second race from",
             "# the title screen, %d races steered into a wall and retried, a last race." % races]
    lines += [l.rstrip("\n") for l in open(demo) if l.strip() and not l.startswith("#")]
    # RACE on the title screen, vehicle 1 and its PLAY (no tutorial the
    # second time); the race is left through the pause screen.
    lines += click(2100, 160, 218) + click(2180, 232, 212) + click(SECOND_PLAY, 160, 398)
    at = SECOND_PLAY + 500
    lines += pause_retry(at)
    at += 40
    for _ in range(races):
        # Left into a wall, then RETRY on the results screen; a race whose
        # world let it run on (the worlds are drawn at random) is retried
        # from the pause screen first.
        lines += ["%d key-down left" % (at + 250), "%d tilt -0.5 0 -1" % (at + 250),
                  "%d key-up left" % (at + 650), "%d tilt 0 0 -1" % (at + 650)]
        lines += pause_retry(at + 700) + click(at + 780, 50, 418)
        at += CYCLE
    lines += pause_retry(at + 500)
    lines.append("# frames %d" % (at + 540 + 400))
    print("\n".join(lines))


main()
