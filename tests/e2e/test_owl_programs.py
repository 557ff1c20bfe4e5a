"""skiff and reel end to end: the real executable on a private X display.

Usage: test_owl_programs.py PROGRAM_PATH ART_BACKGROUND WIDTH HEIGHT
"""

import subprocess
import sys
import time
import unittest

from xsession import XSession, wait_exit

PROGRAM, BACKGROUND, WIDTH, HEIGHT = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

# The background stretched to the screen, nearest neighbour, as the program's own stretch does.
def stretched_background(width, height):
    rgb = subprocess.run(["convert", BACKGROUND, "-filter", "point", "-resize", f"{width}x{height}!",
                          "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    return rgb


def text_area(x, y):
    return (538 <= x < 810 and 294 <= y < 506) or (540 <= y < 575)


class OwlProgramTest(unittest.TestCase):
    def background_match(self, shot, expected):
        """Sampled pixels outside the text areas that match the stretched background, and not."""
        same = differ = 0
        for yy in range(0, HEIGHT, 4):
            for xx in range(0, WIDTH, 4):
                if text_area(xx, yy):
                    continue
                i = 3 * (yy * WIDTH + xx)
                a = shot.rgb[i:i + 3]
                b = expected[i:i + 3]
                if max(abs(a[k] - b[k]) for k in range(3)) <= 8:
                    same += 1
                else:
                    differ += 1
        return same, differ

    @staticmethod
    def teletype_green(shot):
        return sum(1 for yy in range(315, 480) for xx in range(545, 800)
                   if (lambda p: p[1] > 150 and p[0] < 80 and p[2] < 80)(shot.pixel(xx, yy)))

    def test_runs_animates_and_ends_on_click(self):
        expected = stretched_background(WIDTH, HEIGHT)
        with XSession(WIDTH, HEIGHT) as x:
            proc = x.start([PROGRAM])
            # However long the start takes on a busy machine: the first shot with the scene.
            first = None
            deadline = time.time() + 15
            while time.time() < deadline:
                time.sleep(0.5)
                self.assertIsNone(proc.poll(), proc.stderr.read().decode() if proc.poll() is not None else "")
                shot = x.screenshot()
                same, differ = self.background_match(shot, expected)
                if same / (same + differ) > 0.85:
                    first = shot
                    break
            # The background covers the screen.
            self.assertIsNotNone(first, f"background match {same}/{same + differ}")
            # The sprites cover a small part of it, but not at every instant: with two sprites
            # both may be inside the text areas left out of the comparison, on top of each other,
            # or broken up after a collision. So they must show in one of the shots that follow.
            most_sprite = differ

            # The teletype types for about four of every 4.3 seconds.
            green, shot = self.teletype_green(first), first
            deadline = time.time() + 6
            while (green <= 50 or most_sprite <= 40) and time.time() < deadline:
                time.sleep(0.3)
                shot = x.screenshot()
                green = max(green, self.teletype_green(shot))
                most_sprite = max(most_sprite, self.background_match(shot, expected)[1])
            self.assertGreater(green, 50, "no teletype text")
            self.assertGreater(most_sprite, 40, "no sprites visible over the background")

            first = shot
            time.sleep(1.0)
            second = x.screenshot()
            moved = first.region_differs(second, 0, 0, WIDTH, min(HEIGHT, 520))
            self.assertGreater(moved, 200, "nothing moved between the screenshots")

            x.click(WIDTH // 3, HEIGHT // 3, 3)  # a right click does nothing
            time.sleep(0.3)
            self.assertIsNone(proc.poll())
            x.click(WIDTH // 3, HEIGHT // 3, 1)
            status = wait_exit(proc, 3.0)
            if status is None:
                proc.kill()
            self.assertEqual(status, 0, proc.stderr.read().decode())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
