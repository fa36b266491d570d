"""Solutions saved as .npz and .mat and read back."""

import warnings

import numpy as np
import pytest
import scipy.io

import liquidity_vfi as lv
from conftest import assert_same_bits, small


@pytest.fixture(scope="module")
def solution():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lv.NotConvergedWarning)
        return lv.solve(small(maxiters=40), threads=2)


@pytest.mark.parametrize("suffix", [".npz", ".mat", ".MAT"])
def test_a_saved_solution_loads_back_to_the_bit(solution, suffix, tmp_path):
    path = tmp_path / f"solution{suffix}"
    lv.save_solution(solution, path)
    loaded = lv.load_solution(path)
    assert_same_bits(loaded, solution)
    assert loaded.converged is None  # a file holds the module's fields only


def test_the_mat_file_holds_the_modules_double_columns(solution, tmp_path):
    lv.save_solution(solution, tmp_path / "s.mat")
    data = scipy.io.loadmat(tmp_path / "s.mat")
    assert [k for k in data if not k.startswith("__")] == list(solution.fields())
    assert data["iter"].dtype == np.float64 and data["iter"].shape == (1, 1)
    assert data["qH_ND"].shape == (solution.qH_ND.size, 1)


def test_files_that_are_no_solution_are_refused(solution, tmp_path):
    fields = solution.fields()
    del fields["defthresh"]
    np.savez(tmp_path / "partial.npz", **fields)
    with pytest.raises(ValueError, match="lacks defthresh"):
        lv.load_solution(tmp_path / "partial.npz")
    for path in (tmp_path / "s.json", tmp_path / "s"):
        with pytest.raises(ValueError, match=r"ends in \.npz or \.mat"):
            lv.save_solution(solution, path)
