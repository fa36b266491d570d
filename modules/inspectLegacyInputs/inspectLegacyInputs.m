%INSPECTLEGACYINPUTS Read and print the older form of the parameters.
%   INSPECTLEGACYINPUTS(P) reads the parameter structure P in the older
%   46-key form, builds its grids and prints the parameters, one line each,
%   starting with "Parameters:". It returns nothing (asking for an output is
%   not refused, but none is set) and needs no device: the CPU and the GPU
%   folder hold the same module.
%
%   The older model has no market price of risk: TFP is its only exogenous
%   state, the ends of the log-TFP grid are given directly (tfp_lb, tfp_ub),
%   and the output cost of default depends on debt too (d_b, d_bb, d_yb).
%   No plausibility checks run.
%
%   Input:
%     P  the 46-key structure of LEGACY_PARAMETERS, which lists every key,
%        its meaning and its unit. The keys are read by the rules of
%        RUNLIQUIDITYVFI: scalar keys hold one real, full double value,
%        integer keys are truncated toward zero, array keys need their exact
%        number of elements.
%
%   Read failures print the reason, one of
%       Unable to read parameter KEY
%       Unable to read parameter KEY: expected a scalar, got N elements.
%       Unable to read parameter KEY: the grid size must be at least 1.
%       Unable to read parameter NumUpdateRegimes: the number of update regimes must be at least 1.
%       Tauchen: check input parameters.
%       Tauchen: did not produce valid transition probabilities.
%   then "Error reading parameters.", and no report. A structure of the
%   current form fails with "Unable to read parameter d_b". No error
%   is raised.
%
%   Errors (identifier, message, when):
%     legacyProbe:nrhs           "Should have exactly 1 input"
%     legacyProbe:InputNotStruc  "Input must be a structure."
%
%   Warnings:
%     legacyProbe:UnknownParameter  one warning for each field of P that is
%         not a key of the older form, naming it and the nearest key.
%         Silence it with warning('off', 'legacyProbe:UnknownParameter').
%
%   Example:
%       p = legacy_parameters();
%       p.d_yb = 0.05;
%       inspectLegacyInputs(p);
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LEGACY_PARAMETERS, INSPECTLIQUIDITYGRIDS, RUNLIQUIDITYVFI.
