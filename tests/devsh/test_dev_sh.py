"""tools/dev.sh's own answers: usage for help, refusals that say what exists. None of these
cases installs or builds anything.

Usage: test_dev_sh.py SOURCE_DIR
"""

import subprocess
import sys
import unittest

DEV = sys.argv[1] + "/tools/dev.sh"


def run(*args):
    return subprocess.run(["bash", DEV, *args], capture_output=True, text=True, timeout=60)


class DevSh(unittest.TestCase):
    def test_help_in_every_spelling(self):
        texts = set()
        for args in ([], ["help"], ["-h"], ["--help"]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, "")
                self.assertTrue(r.stdout.startswith("Usage: tools/dev.sh COMMAND"), r.stdout)
                self.assertNotIn("#", r.stdout)
                for command in ("run PROGRAM", "test", "build", "bench", "package", "fuzz"):
                    self.assertIn(command, r.stdout)
                texts.add(r.stdout)
        self.assertEqual(len(texts), 1)

    def test_unknown_command_and_program(self):
        r = run("frob")
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith("tools/dev.sh: unknown command 'frob'\nUsage:"), r.stderr)
        r = run("run", "sloop")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, "tools/dev.sh: no program 'sloop'; the programs are: "
                                   "glimmer skiff reel\n")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
