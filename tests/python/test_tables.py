"""The package's record classes are checked against the extension's output tables at import."""

import dataclasses
import subprocess
import sys
import textwrap

import pytest

import liquidity_vfi as lv
from liquidity_vfi._tables import check_fields

POLICY = [f.name for f in dataclasses.fields(lv.Policy)]


@pytest.mark.parametrize("names, named", [
    (POLICY[:-1], "the extension's field 'choice_at_mean' is missing"),
    (POLICY + ["extra"], "field 'extra' is none of the extension's"),
    ([POLICY[1], POLICY[0]] + POLICY[2:], "field 0 is 'defprob_now', the extension's is 'defthresh'"),
], ids=["missing", "extra", "out of order"])
def test_a_class_that_differs_from_its_table_is_an_import_error_naming_the_field(names, named):
    cls = dataclasses.make_dataclass("Policy", [(name, object) for name in names])
    with pytest.raises(ImportError) as raised:
        check_fields(cls, "policy")
    assert str(raised.value) == f"liquidity_vfi.Policy does not match the extension's policy fields: {named}"


def test_the_package_does_not_import_against_an_extension_with_another_field():
    # The extension is loaded alone and given a moment more before the
    # package's own modules import; a fresh interpreter, so nothing here is
    # left half imported.
    code = textwrap.dedent("""
        import importlib.machinery, importlib.util, pathlib, sys
        folder = pathlib.Path(importlib.util.find_spec("liquidity_vfi").submodule_search_locations[0])
        path = str(next(folder.glob("_core*" + importlib.machinery.EXTENSION_SUFFIXES[0])))
        spec = importlib.util.spec_from_file_location("liquidity_vfi._core", path)
        core = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(core)
        real = core.output_fields
        sys.modules["liquidity_vfi._core"] = type(sys)("liquidity_vfi._core")
        sys.modules["liquidity_vfi._core"].__dict__.update(core.__dict__)
        sys.modules["liquidity_vfi._core"].output_fields = (
            lambda output: real(output) + [("new_moment", "real", [])] if output == "moments" else real(output))
        import liquidity_vfi
    """)
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert result.returncode != 0
    assert ("ImportError: liquidity_vfi.Moments does not match the extension's moments fields: the extension's "
            "field 'new_moment' is missing") in result.stderr
