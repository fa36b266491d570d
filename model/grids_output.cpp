/*
 * Describes five arrays of a built parameter record as output fields, each with its name, its
 * extents and an accessor that picks the vector, and pairs that table with one record and its grid
 * sizes.
 */
#include "model/grids_output.h"

const OutputTable& GridsTable()
{
    using E = Extent;
    static const OutputTable table{{
        Field<Parms>("grid_mpr", FieldKind::Reals, {Layout::Column, {E::Mpr}},
                     [](const Parms& p) { return Values(p.grid_mpr); }),
        Field<Parms>("grid_y_nd", FieldKind::Reals, {Layout::Column, {E::Tfp}},
                     [](const Parms& p) { return Values(p.grid_y_nd); }),
        Field<Parms>("P_y", FieldKind::Reals, {Layout::Column, {E::Tfp, E::Tfp}},
                     [](const Parms& p) { return Values(p.P_y); }),
        Field<Parms>("P_mpr", FieldKind::Reals, {Layout::Column, {E::Mpr, E::Mpr}},
                     [](const Parms& p) { return Values(p.P_mpr); }),
        Field<Parms>("Q_y_mpr_ynext", FieldKind::Reals, {Layout::Column, {E::Tfp, E::Mpr, E::Tfp}},
                     [](const Parms& p) { return Values(p.Q_y_mpr_ynext); }),
    }};
    return table;
}

// Passes the address of `parms`, so the record must stay alive for as long as the output is in
// use.
Output GridsOutput(const Parms& parms) { return {&GridsTable(), &parms, GridSizes(parms)}; }
