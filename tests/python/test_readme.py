"""The README's examples run as printed and converge: the Python quick start,
the Python sweep as a script, and the Octave sweeps, side by side in a
scratch folder each."""

import os
import re
import signal
import subprocess
import sys
import textwrap

from conftest import BUILD, ROOT


def readme_block(language, containing):
    """The README's one code block in `language` that contains `containing`."""
    blocks = re.findall(rf"^```{language}\n(.*?)^```", (ROOT / "README.md").read_text(), re.S | re.M)
    found = [b for b in blocks if containing in b]
    assert len(found) == 1, f"{len(found)} {language} blocks with {containing!r}"
    return found[0]


QUICK_START_CHECK = """
assert out.converged and out.info.stop_reason == "converged", out.info.farthest
print("QUICK START CONVERGED", out.iter)
"""


def test_the_readme_examples_converge_as_printed(tmp_path):
    quick_start = readme_block("python", "lv.solve(p, device=0")
    sweep_script = readme_block("python", "def main():")
    assert 'if __name__ == "__main__":' in sweep_script
    # The script's table, checked after it ran, from its own out_dir (under
    # the guard too: the workers import the script).
    sweep_script += textwrap.dedent("""
        if __name__ == "__main__":
            import pandas
            table = pandas.read_csv("sweep/sweep.csv")
            assert len(table) == 4 and table.converged.all() and table.error.isna().all(), table
            print("SWEEP CONVERGED")
        """)
    octave_sweeps = readme_block("matlab", "sweepLiquidityModel(")
    # Every sweep of the block converges: no NotConverged warning at its end.
    octave_sweeps = (f"addpath('{BUILD / 'cpu'}', '{ROOT / 'toolbox'}');\nlastwarn('');\n"
                     + octave_sweeps.replace(");\n", ");\n[~, id] = lastwarn(); assert(~strcmp(id, "
                                             "'sweepLiquidityModel:NotConverged'));\n")
                     + "printf('OCTAVE SWEEPS CONVERGED\\n');\n")
    runs = {}
    for name, command, source in (
            ("quick start", [sys.executable, "example.py"], quick_start + QUICK_START_CHECK),
            ("sweep script", [sys.executable, "example.py"], sweep_script),
            ("octave sweeps", ["octave-cli", "--no-gui", "--norc", "--quiet", "--no-window-system", "-H",
                               "example.m"], octave_sweeps)):
        folder = tmp_path / name.replace(" ", "_")
        folder.mkdir()
        (folder / command[-1]).write_text(source)
        # Four threads a solve for the two hosts' single solves, one per
        # worker process for the sweep.
        env = {**os.environ, "OMP_NUM_THREADS": "1" if name == "sweep script" else "4"}
        runs[name] = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True,
                                      preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    printed = {}
    try:
        for name, run in runs.items():
            printed[name] = run.communicate(timeout=600)[0]
            assert run.returncode == 0, f"{name}:\n{printed[name]}"
    finally:
        for run in runs.values():
            run.kill()
    assert "QUICK START CONVERGED 2431" in printed["quick start"], printed["quick start"]
    assert "SWEEP CONVERGED" in printed["sweep script"], printed["sweep script"]
    assert "OCTAVE SWEEPS CONVERGED" in printed["octave sweeps"], printed["octave sweeps"]
    # The resumed Octave sweep solved nothing again.
    assert printed["octave sweeps"].count("finished before, read from OutDir") == 4
