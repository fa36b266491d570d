// What every binding of the extension reads its calls with: a parameter
// mapping's fields as the reader's view, and the OpenMP threads of a call.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>
#include <omp.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/parameter_view.h"

namespace binding {

using Values = nanobind::ndarray<const double, nanobind::ndim<1>, nanobind::c_contig, nanobind::device::cpu>;
// Each field as its name, either a contiguous float64 array or None for a
// value the reader cannot take, and for None what the value holds, in the
// MEX hosts' words ("char"), for the reader's message.
using Fields = std::vector<std::tuple<std::string, std::optional<Values>, std::string>>;

// The reader's view of the fields; it points into their arrays.
inline ParmView view_of(const Fields& fields)
{
    ParmView view;
    view.has_element = true;
    for (const auto& [name, values, kind] : fields) {
        ParmField f;
        f.name = name;
        f.numeric = values.has_value();
        if (f.numeric) {
            f.count = values->shape(0);
            f.data = f.count > 0 ? values->data() : nullptr;
        }
        f.kind = kind;
        view.fields.push_back(std::move(f));
    }
    return view;
}

// The OpenMP thread count of the calling thread for one call; 0 keeps it.
class ThreadCount {
public:
    explicit ThreadCount(int threads) : saved_(omp_get_max_threads())
    {
        if (threads > 0) omp_set_num_threads(threads);
    }
    ~ThreadCount() { omp_set_num_threads(saved_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int saved_;
};

}  // namespace binding
