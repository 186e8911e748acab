// mwc._mwc: the graph store and the exact run (exact::solve_graph) in the
// Python process. Graphs come in as integer buffers (numpy arrays, array
// module arrays, any object with the buffer protocol) or from a graph file;
// the pure-Python layer (mwc/__init__.py) turns networkx graphs and lists
// into buffers and maps results back to node labels.
//
// The solve runs in a worker thread with the GIL released; the calling
// thread wakes every 100 ms to run Python's signal handlers
// (PyErr_CheckSignals), and when one raises (Ctrl-C: KeyboardInterrupt) it
// sets the run's stop flag, waits for the worker and raises that exception.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "exact/pipeline.h"
#include "graph/from_arrays.h"
#include "graph/graph.h"
#include "formats/format_table.h"
#include "formats/formats.h"
#include "io/thread_start.h"

namespace py = pybind11;

namespace {

// A graph handed to Python: built from arrays (vertex v of the graph is
// index v - 1 of the arrays) or read from a file (vertex numbers as there).
// Only the exact run reads it, so it is laid out without reverse positions.
struct Graph_handle {
  Graph graph;
  std::string warning;  // the reader's warning, empty when none
  bool consumed = false;
};

uint64_t edge_count(const Graph& g) {
  uint64_t ends = 0;
  for (Vertex v = 1; v <= g.n; ++v) ends += g.adj_len_loaded[v];
  return ends / 2;
}

// The integers of a buffer as int64, whatever their width and layout; a
// C-contiguous native int64 buffer is used in place. Unsigned values above
// INT64_MAX become INT64_MAX, which every range check refuses.
class Int64_view {
 public:
  Int64_view(const py::buffer& object, const char* what) : info_(object.request()) {
    std::string format = info_.format;
    if (!format.empty() && (format[0] == '@' || format[0] == '=')) format.erase(0, 1);
    if (format.size() != 1 || std::strchr("bBhHiIlLqQnN", format[0]) == nullptr)
      throw py::value_error(std::string(what) + " must be an array of integers, not of format '" + info_.format +
                            "'");
    kind_ = format[0];
    count_ = 1;
    for (py::ssize_t d : info_.shape) count_ *= size_t(d);
    const bool signed_kind = std::strchr("bhilqn", kind_) != nullptr;
    bool contiguous = true;
    py::ssize_t step = info_.itemsize;
    for (size_t d = info_.shape.size(); d-- > 0;) {
      if (info_.shape[d] != 1 && info_.strides[d] != step) contiguous = false;
      step *= info_.shape[d];
    }
    if (contiguous && signed_kind && info_.itemsize == 8) {
      data_ = static_cast<const int64_t*>(info_.ptr);
      return;
    }
    copy_.resize(count_);
    std::vector<py::ssize_t> index(info_.shape.size(), 0);
    for (size_t i = 0; i < count_; ++i) {
      const char* p = static_cast<const char*>(info_.ptr);
      for (size_t d = 0; d < index.size(); ++d) p += index[d] * info_.strides[d];
      copy_[i] = load(p, signed_kind);
      for (size_t d = index.size(); d-- > 0;) {
        if (++index[d] < info_.shape[d]) break;
        index[d] = 0;
      }
    }
    data_ = copy_.data();
  }

  const int64_t* data() const { return data_; }
  size_t size() const { return count_; }
  const py::buffer_info& info() const { return info_; }

 private:
  int64_t load(const char* p, bool signed_kind) const {
    switch (info_.itemsize) {
      case 1: return signed_kind ? int64_t(*reinterpret_cast<const int8_t*>(p)) : int64_t(*reinterpret_cast<const uint8_t*>(p));
      case 2: return signed_kind ? int64_t(read<int16_t>(p)) : int64_t(read<uint16_t>(p));
      case 4: return signed_kind ? int64_t(read<int32_t>(p)) : int64_t(read<uint32_t>(p));
      case 8:
        if (signed_kind) return read<int64_t>(p);
        {
          const uint64_t u = read<uint64_t>(p);
          return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
        }
      default: throw py::value_error("integers of " + std::to_string(info_.itemsize) + " bytes are not supported");
    }
  }
  template <class T>
  static T read(const char* p) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
  }

  py::buffer_info info_;
  char kind_ = 0;
  size_t count_ = 0;
  const int64_t* data_ = nullptr;
  std::vector<int64_t> copy_;
};

// A reader's or builder's error that says memory ran out ("out of memory",
// after the file's name where there is one) is raised as MemoryError.
bool says_out_of_memory(const std::string& error) {
  const size_t colon = error.rfind(": ");
  const size_t at = colon == std::string::npos ? 0 : colon + 2;
  return error.compare(at, 13, "out of memory") == 0;
}

[[noreturn]] void raise_memory_error(const std::string& error) {
  PyErr_SetString(PyExc_MemoryError, error.c_str());
  throw py::error_already_set();
}

// (graph or None, error, vertex the error is about or -1)
using Build_result = std::tuple<py::object, std::string, int64_t>;

Build_result build(uint64_t n, const int64_t* weights, const int64_t* ends, size_t end_count) {
  auto handle = std::make_unique<Graph_handle>();
  From_arrays_report r;
  {
    py::gil_scoped_release release;
    r = graph_from_arrays(n, weights, ends, end_count, handle->graph, false);
  }
  if (says_out_of_memory(r.error)) raise_memory_error(r.error);
  if (!r.error.empty()) return Build_result(py::none(), r.error, r.vertex);
  return Build_result(py::cast(std::move(handle)), "", -1);
}

const int64_t* weights_of(const py::object& weights, uint64_t n, std::unique_ptr<Int64_view>& view) {
  if (weights.is_none()) return nullptr;
  view = std::make_unique<Int64_view>(weights.cast<py::buffer>(), "weights");
  if (view->info().ndim != 1 || view->size() != n)
    throw py::value_error("weights must be a one-dimensional array of " + std::to_string(n) + " integers, not of " +
                          std::to_string(view->size()));
  return view->data();
}

// From n, an edge array ((m, 2), or flat with 2m entries) and weights.
Build_result from_arrays(int64_t n, const py::buffer& edges, const py::object& weights) {
  if (n < 0) throw py::value_error("negative vertex count " + std::to_string(n));
  Int64_view ends(edges, "edges");
  const py::buffer_info& info = ends.info();
  const bool pairs = info.ndim == 2 && info.shape[1] == 2;
  const bool flat = info.ndim == 1 && info.shape[0] % 2 == 0;
  if (!pairs && !flat)
    throw py::value_error("edges must be an array of shape (m, 2) or a flat array of 2m vertex numbers");
  std::unique_ptr<Int64_view> w;
  const int64_t* wp = weights_of(weights, uint64_t(n), w);
  return build(uint64_t(n), wp, ends.data(), ends.size());
}

// From adjacency lists: degrees[i] neighbors of vertex i, one list after
// the other in `neighbors`, every edge in both lists (as a networkx
// graph holds it); each edge is kept once, from its lower end.
Build_result from_adjacency(const py::buffer& degrees, const py::buffer& neighbors, const py::object& weights) {
  Int64_view deg(degrees, "degrees"), nbr(neighbors, "neighbors");
  const uint64_t n = deg.size();
  std::unique_ptr<Int64_view> w;
  const int64_t* wp = weights_of(weights, n, w);
  std::vector<int64_t> ends;
  {
    py::gil_scoped_release release;
    ends.reserve(nbr.size());
    size_t at = 0;
    for (uint64_t u = 0; u < n; ++u) {
      const int64_t d = deg.data()[u];
      if (d < 0 || uint64_t(d) > nbr.size() - at)
        throw py::value_error("the degrees do not add up to the number of neighbors");
      for (const int64_t* p = nbr.data() + at, *end = p + d; p != end; ++p) {
        if (*p > int64_t(u)) {
          ends.push_back(int64_t(u));
          ends.push_back(*p);
        } else if (*p < 0) {
          ends.push_back(int64_t(u));  // refused by the range check, with its number
          ends.push_back(*p);
        }
      }
      at += size_t(d);
    }
    if (at != nbr.size()) throw py::value_error("the degrees do not add up to the number of neighbors");
  }
  return build(n, wp, ends.data(), ends.size());
}

// A graph file in any format mwc-convert reads; format and weights as its
// --format and --weights take them ("" for the defaults: the format from
// the file name, the file's own weights when it has them).
std::unique_ptr<Graph_handle> read_file(const std::string& path, const std::string& format_text,
                                        const std::string& weights_text) {
  Format format = Format::guess;
  if (!format_text.empty() && !format_from_name(format_text, format))
    throw py::value_error("unknown format '" + format_text + "' (" + joined(format_names(), ", ", " or ") + ")");
  Weight_option weights;
  if (weights_text.empty()) weights.source = Weight_source::automatic;
  else if (weights_text == "own") weights.source = Weight_source::own;
  else if (weights_text == "mod200") weights.source = Weight_source::mod200;
  else if (weights_text == "unit") weights.source = Weight_source::unit;
  else if (weights_text.compare(0, 5, "file:") == 0 && weights_text.size() > 5) {
    weights.source = Weight_source::file;
    weights.path = weights_text.substr(5);
  } else {
    throw py::value_error("unknown weights '" + weights_text + "' (own, mod200, unit or file:PATH)");
  }
  auto handle = std::make_unique<Graph_handle>();
  std::string error;
  bool ok;
  // Python's signal handlers run between reads of the file: Ctrl-C stops
  // a long read (standard input, /dev/zero) with KeyboardInterrupt.
  struct Raised {
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  } raised;
  Read_interrupt interrupt;
  interrupt.context = &raised;
  interrupt.interrupted = [](void* context) {
    Raised& r = *static_cast<Raised*>(context);
    if (r.type != nullptr) return true;
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() == 0) return false;
    PyErr_Fetch(&r.type, &r.value, &r.trace);
    return true;
  };
  {
    py::gil_scoped_release release;
    ok = read_graph(path, format, weights, handle->graph, error, &handle->warning, interrupt, false);
  }
  if (raised.type != nullptr) {
    PyErr_Restore(raised.type, raised.value, raised.trace);
    throw py::error_already_set();
  }
  if (!ok && says_out_of_memory(error)) raise_memory_error(error);
  if (!ok) throw py::value_error(error);
  return handle;
}

// The graph with every weight 1 (a copy), for weight=None on a read graph.
Graph unit_weights(const Graph& g) {
  Graph u = g;
  for (Vertex v = 1; v <= u.n; ++v) {
    u.vertex_weight[v] = 1;
    u.vertex_neighbor_weight[v] = Weight(u.adj_len[v]);  // below 2^32
  }
  return u;
}

// Runs the solve in a worker thread while this thread, without the GIL,
// wakes every 100 ms to let Python's signal handlers run, and to call
// `progress` (when not None) with the best weight and the bound when either
// has changed; an exception it raises stops the solve as a signal's does.
exact::Pipeline_result run_solve(Graph graph, exact::Pipeline_options options, const py::object& progress) {
  std::atomic<bool> stop{false};
  options.stop = &stop;
  exact::Progress live;
  options.progress = &live;
  exact::Weight shown_best = -1, shown_bound = -1;
  exact::Pipeline_result result;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  {
    py::gil_scoped_release release;
    // started as io/thread_start.h says, so that its first exception
    // cannot abort the interpreter
    if (!room_for_a_thread()) throw std::bad_alloc();
    Start_gate gate;
    std::thread worker([&] {
      gate.enter();
      try {
        result = exact::solve_graph(std::move(graph), options);
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
      finished.notify_one();
    });
    gate.wait_for(1);
    gate.open();
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
      if (type != nullptr) continue;  // stopping: only wait
      lock.unlock();
      {
        py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) {
          PyErr_Fetch(&type, &value, &trace);
          stop.store(true);
        }
        const exact::Weight best = live.best.load(), bound = live.upper_bound.load();
        if (type == nullptr && !progress.is_none() && (best != shown_best || bound != shown_bound)) {
          shown_best = best;
          shown_bound = bound;
          try {
            progress(best, bound);
          } catch (py::error_already_set& e) {
            e.restore();
            PyErr_Fetch(&type, &value, &trace);
            stop.store(true);
          }
        }
      }
      lock.lock();
    }
    lock.unlock();
    worker.join();
  }
  if (type != nullptr) {
    PyErr_Restore(type, value, trace);
    throw py::error_already_set();
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

// time_limit: seconds (None: none); threads: 0 for all cores.
py::dict solve(Graph_handle& handle, bool consume, bool unit, py::object time_limit, int threads, uint64_t seed,
               py::object progress) {
  if (handle.consumed) throw py::value_error("this graph has been handed to a solve already");
  exact::Pipeline_options options;
  options.threads = threads;
  options.seed = seed;
  if (!time_limit.is_none()) {
    const double limit = time_limit.cast<double>();
    if (!(limit >= 0)) throw py::value_error("time_limit must be a number of seconds, 0 or more");
    // infinity, or any limit beyond the clock's range, is no limit
    options.deadline = exact::deadline_after(std::chrono::steady_clock::now(), limit);
  }
  Graph graph;
  if (unit)
    graph = unit_weights(handle.graph);
  else if (consume)
    graph = std::move(handle.graph);
  else
    graph = handle.graph;
  if (consume) {
    handle.graph = Graph();
    handle.consumed = true;
  }
  const exact::Pipeline_result r = run_solve(std::move(graph), options, progress);
  if (r.out_of_memory) raise_memory_error(r.error);
  if (!r.ok) throw std::runtime_error("internal error: " + r.error);
  py::dict out;
  out["clique"] = r.clique;
  out["weight"] = r.weight;
  out["proven"] = r.proven;
  out["upper_bound"] = r.upper_bound;
  out["seconds"] = r.seconds;
  py::list history;
  for (const exact::Improvement& i : r.history) history.append(py::make_tuple(i.seconds, i.weight));
  out["history"] = history;
  return out;
}

}  // namespace

PYBIND11_MODULE(_mwc, m) {
  m.doc() = "The maximum weight clique solver in this process (see the mwc package).";
  py::class_<Graph_handle>(m, "Graph", "A graph in the solver's store, as mwc.read gives it.")
      .def_property_readonly("n", [](const Graph_handle& h) { return h.graph.n; }, "number of vertices")
      .def_property_readonly("m", [](const Graph_handle& h) { return edge_count(h.graph); },
                             "number of edges (a repeated edge counted each time)")
      .def_property_readonly("warning", [](const Graph_handle& h) -> py::object {
        if (h.warning.empty()) return py::none();
        return py::str(h.warning);
      }, "the reader's warning (the file was not read to its end, or its edge count differs), or None")
      .def_property_readonly("consumed", [](const Graph_handle& h) { return h.consumed; })
      .def("__repr__", [](const Graph_handle& h) {
        return "<mwc.Graph with " + std::to_string(h.graph.n) + " vertices and " +
               std::to_string(edge_count(h.graph)) + " edges>";
      });
  m.def("from_arrays", &from_arrays, py::arg("n"), py::arg("edges"), py::arg("weights"));
  m.def("from_adjacency", &from_adjacency, py::arg("degrees"), py::arg("neighbors"), py::arg("weights"));
  m.def("read", &read_file, py::arg("path"), py::arg("format"), py::arg("weights"));
  m.def("solve", &solve, py::arg("graph"), py::arg("consume"), py::arg("unit_weights"), py::arg("time_limit"),
        py::arg("threads"), py::arg("seed"), py::arg("progress"));
}
