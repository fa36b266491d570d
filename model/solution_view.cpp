/*
 * Turns a caller's result structure into checked pointers and numbers for the analyses.
 * ReadAnalysisInput reads the parameters first, because their grid sizes give the element counts
 * that ReadSolution expects; ReadSolution then sets the view's pointers, compares the grids and
 * checks the debt indices. Last, the errors stored in the result are tested, which can only
 * produce a warning. ReadSolution stops at its first failure, once the reason is printed, and the
 * caller gets a short refusal. Only the scalars are copied, so the view depends on the host's
 * arrays.
 */
#include "model/solution_view.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/console.h"

namespace {

// The field's numbers, or null after printing why there are none of the
// expected count.
const double* field_data(const ParmView& result, const char* name, size_t count, const char* sizes)
{
    const ParmField* f = result.find(name);
    if (!f || !f->numeric) {
        console::print("The result has no numeric field %s: it is not a runLiquidityVfi result.\n", name);
        return nullptr;
    }
    // The count must match before the pointer is handed out, since callers index it up to the
    // expected count without looking at the field again.
    if (f->count != count) {
        console::print("Field %s of the result has %zu elements; the grids of the parameters give %zu (%s): the "
                       "result belongs to other grids.\n",
                       name, f->count, count, sizes);
        return nullptr;
    }
    return f->data;
}

// The grids the result carries must be the ones the parameters build: the
// same code built both, so they agree to rounding.
bool same_grid(const ParmView& result, const char* name, const std::vector<double>& built, const char* sizes)
{
    const double* data = field_data(result, name, built.size(), sizes);
    if (!data) return false;
    for (size_t i = 0; i < built.size(); ++i) {
        // The bound is absolute near 0 and relative for large values: 1e-12 for a built value of
        // 0, about 1e-10 for 99. Negating the comparison makes a NaN in the result fail.
        if (!(std::fabs(data[i] - built[i]) <= 1e-12 * (1.0 + std::fabs(built[i])))) {
            console::print("Field %s of the result differs from the one the parameters build (element %zu: %g, "
                           "expected %g): the result belongs to other grids.\n",
                           name, i + 1, data[i], built[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

int ReadSolution(const ParmView& result, const Parms& parms, SolutionView& s)
{
    if (!result.has_element) {
        console::print("The result is not a structure with an element: it is not a runLiquidityVfi result.\n");
        return 1;
    }
    const size_t ny = static_cast<size_t>(parms.gridsize_tfp);
    const size_t nmpr = static_cast<size_t>(parms.gridsize_mpr);
    // The factors are widened to size_t before multiplying, so the product is not formed in int32.
    const size_t n = static_cast<size_t>(parms.gridsize_b) * nmpr * ny;
    const char* state = "gridsize_b*gridsize_mpr*gridsize_tfp";

    // The seven iterated arrays, which the analyses read, hold finite numbers
    // in every solve (as an initial guess must); the threshold may be
    // infinite where the m shock is not truncated.
    struct StateField {
        const char* name;
        const double** data;
        bool finite;
    };
    const StateField states[] = {{"CVD", &s.CVD, true},           {"CVND", &s.CVND, true},
                                 {"qH_ND", &s.qH_ND, true},       {"qL_ND", &s.qL_ND, true},
                                 {"qH_D", &s.qH_D, true},         {"qL_D", &s.qL_D, true},
                                 {"defprob", &s.defprob, true},   {"defthresh", &s.defthresh, false},
                                 {"idx_bchoice", &s.idx_bchoice, false}};
    // The pointer is stored in the view before it is tested, so after a failure the view is partly
    // filled and must not be used.
    for (const StateField& f : states) {
        if (!(*f.data = field_data(result, f.name, n, state))) return 1;
        // With f.finite false the loop ends at once, which exempts defthresh and idx_bchoice; the
        // indices get their own test at the end.
        for (size_t i = 0; f.finite && i < n; ++i)
            if (!std::isfinite((*f.data)[i])) {
                console::print("Field %s of the result holds %s at element %zu: a solution holds finite numbers.\n",
                               f.name, std::isnan((*f.data)[i]) ? "NaN" : "an infinity", i + 1);
                return 1;
            }
    }

    struct ScalarField {
        const char* name;
        double* value;
    };
    const ScalarField scalars[] = {{"iter", &s.iter},           {"err_qH_ND", &s.err_qH_ND},
                                   {"err_qL_ND", &s.err_qL_ND}, {"err_qH_D", &s.err_qH_D},
                                   {"err_qL_D", &s.err_qL_D},   {"err_defprob", &s.err_defprob},
                                   {"err_CVD", &s.err_CVD},     {"err_CVND", &s.err_CVND}};
    // These scalars are not tested for finiteness here; a NaN error is left to SolutionConverged,
    // which counts it as not converged.
    for (const ScalarField& f : scalars) {
        const double* data = field_data(result, f.name, 1, "a scalar");
        if (!data) return 1;
        *f.value = *data;
    }

    // The chain short-circuits, so only the first grid or matrix that differs is reported.
    if (!same_grid(result, "prob_y", parms.P_y, "gridsize_tfp^2") ||
        !same_grid(result, "prob_mpr", parms.P_mpr, "gridsize_mpr^2") ||
        !same_grid(result, "prob_RN_y_mpr_ynext", parms.Q_y_mpr_ynext, "gridsize_tfp^2*gridsize_mpr") ||
        !same_grid(result, "grid_y_nd", parms.grid_y_nd, "gridsize_tfp") ||
        !same_grid(result, "grid_y_d", parms.grid_y_d, "gridsize_tfp") ||
        !same_grid(result, "grid_mpr", parms.grid_mpr, "gridsize_mpr"))
        return 1;

    // A debt index outside the grid would be read as an array position later.
    const double nb = parms.gridsize_b;
    for (size_t i = 0; i < n; ++i) {
        const double k = s.idx_bchoice[i];
        // With nb = 50 the whole numbers -1 to 49 pass, while 50, 3.5 and NaN fail. The value -1
        // is admitted although it is no grid position, so code that indexes with it must test for
        // it first.
        if (!(k >= -1 && k < nb && k == std::floor(k))) {
            console::print("Field idx_bchoice of the result holds %g at element %zu, which is no debt index: it is "
                           "not a runLiquidityVfi result.\n",
                           k, i + 1);
            return 1;
        }
    }
    return 0;
}

bool SolutionConverged(const SolutionView& s, const Parms& parms)
{
    return MeetsTolerances(parms, s.err_qH_ND, s.err_qL_ND, s.err_qH_D, s.err_qL_D, s.err_defprob, s.err_CVD,
                           s.err_CVND);
}

Refusal ReadCheckedParms(const ParmView& params, Parms& parms)
{
    if (ReadParms(parms, params, GridLimits::Solver)) return ParametersUnreadable();
    // The solver's checks, silent when they pass: an analysis runs them on
    // every call.
    if (CheckParms(parms, false)) return {"CheckParms", "Error with parameter(s)."};
    return {};
}

Refusal ReadAnalysisInput(const ParmView& params, const ParmView& result, Parms& parms, SolutionView& solution,
                          std::string& warning)
{
    // Cleared first, so a caller that reuses the string never sees the warning of an earlier call
    // beside a refusal.
    warning.clear();
    if (Refusal r = ReadCheckedParms(params, parms)) return r;
    if (ReadSolution(result, parms, solution))
        return {"BadSolution", "Input[1] is not a runLiquidityVfi result of these parameters."};
    // Lack of convergence fills the warning but still returns an empty refusal, so the caller has
    // to look at both.
    if (!SolutionConverged(solution, parms))
        warning = "The solution did not converge (its errors exceed errtolQ or errtolV); the results follow its last "
                  "iterate.";
    return {};
}
