// A question a long reading asks now and then: stop here? The readers put
// it at each refill of their buffers, so that a caller can end a reading
// that has no end of its own (/dev/zero, a pipe that never closes) from
// outside it, for example when the user presses Ctrl-C. A reading stopped
// so ends as a read error (EINTR).
#pragma once

struct Stop_poll {
  bool (*stop)(void* context) = nullptr;  // true: stop reading
  void* context = nullptr;

  bool operator()() const { return stop != nullptr && stop(context); }
};
